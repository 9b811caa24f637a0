// What the terminfo database says of a terminal's cursor addressing (its cup capability).
#pragma once

enum class CursorAddressing { Has, Lacks, Unknown };  // Unknown: no entry for the name, or no database

CursorAddressing CursorAddressingOf(const char* term);
