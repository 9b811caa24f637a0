// A number in decimal digits appended to a control sequence being built. The renderer writes a
// few of these for every change it sends, right after the machine's wake: a loop of a few
// instructions, where the C library's formatted printing would bring its whole machinery into the
// caches each time.
#pragma once

#include <string>

inline void AppendDecimal(std::string& out, int value) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  char digits[12];
  int count = 0;
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out += digits[--count];
}
