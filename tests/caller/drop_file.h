// DOOR32.SYS files for the tests, as a board writes them for a door.
#pragma once

#include <string>

// A new file in the temporary folder (the test's own) holding text; its path, empty when it could not be written.
std::string WriteDropFile(const std::string& text);
