// A page as an ANSi file: code page 437 bytes in the colours of a bulletin board's terminal (the
// same encoding the callers' screens get), row after row, then a SAUCE record. It carries no font
// and no palette: viewers draw it in their own.
//
// Each row is written up to its last cell with something to see and ends with CR LF, but for a
// row of all 80 columns: writing the last column already takes the cursor to the next row in the
// viewers (ansilove, ANSI.SYS), and terminals that hold the cursor at the edge wrap at the next
// character, so a CR LF there would leave a blank row in the one kind or not in the other. A row
// after a full one therefore always starts with a character (a blank one gets a space), and so
// does a blank last row, so that every viewer shows all the page's rows. Colours go back to the
// terminal's own before every line end and at the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/scene/scene_page.h"

std::vector<uint8_t> AnsFile(const ScenePage& page, const std::string& sauceDate);

// The rows alone, as a terminal is sent them: the file without its SAUCE record.
std::string AnsText(const ScenePage& page);
