// The visible page as text: a header line, the characters of each row, then the attributes of each row.
//
//   mode=3 rows=25 cursor=80,25 hidden font=user
//   <one line per row: its 80 characters from code page 437 as UTF-8>
//   <one line per row: its 80 attributes as two hex digits each>
#pragma once

#include <string>

#include "pc/virtual/machine_types.h"

std::string FormatPageText(const DisplayState& display);
std::string CharacterSetName(CharacterSet set);
