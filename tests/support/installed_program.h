// Where a program the tests run is installed: its path on PATH, or empty.
#pragma once

#include <string>

std::string InstalledProgram(const std::string& name);
inline bool Installed(const std::string& name) { return !InstalledProgram(name).empty(); }
