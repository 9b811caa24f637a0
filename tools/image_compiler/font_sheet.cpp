// Reading the screen font's glyph sheet (images/art/screen_font.txt) into the 4096 bytes of the set.
#include "font_sheet.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

const int GlyphCount = 256;
const int ScanLines = 16;

std::string Trimmed(const std::string& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return line.substr(0, end);
}

std::string HeaderFor(int code) {
  char text[32];
  std::snprintf(text, sizeof text, "code %d 0x%02X", code, code);
  return text;
}

bool AllDigits(const std::string& text, bool hex) {
  if (text.empty()) return false;
  for (char c : text) {
    bool digit = c >= '0' && c <= '9';
    bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && letter)) return false;
  }
  return true;
}

// The code named by a header line "code <decimal> 0x<hex> [character]", or -1 with why in problem.
int HeaderCode(const std::string& line, std::string& problem) {
  if (line.compare(0, 5, "code ") != 0) {
    problem = "is not a glyph header";
    return -1;
  }
  size_t decimalEnd = line.find(' ', 5);
  std::string decimal = line.substr(5, decimalEnd == std::string::npos ? std::string::npos : decimalEnd - 5);
  if (!AllDigits(decimal, false) || decimal.size() > 3 || decimalEnd == std::string::npos) {
    problem = "needs a decimal code and then its hexadecimal form";
    return -1;
  }
  size_t hexEnd = line.find(' ', decimalEnd + 1);
  std::string hex = line.substr(decimalEnd + 1, hexEnd == std::string::npos ? std::string::npos : hexEnd - decimalEnd - 1);
  if (hex.size() < 3 || hex.size() > 5 || hex.compare(0, 2, "0x") != 0 || !AllDigits(hex.substr(2), true)) {
    problem = "needs the code in hexadecimal as 0x.. after the decimal one";
    return -1;
  }
  int code = std::stoi(decimal);
  if (std::stoi(hex.substr(2), nullptr, 16) != code) {
    problem = "gives " + decimal + " and " + hex + ", which are not the same code";
    return -1;
  }
  return code;
}

[[noreturn]] void Fail(const std::string& path, int lineNumber, const std::string& message) {
  throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + message);
}

}  // namespace

std::array<uint8_t, 4096> ReadFontSheet(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open the font sheet");

  std::array<uint8_t, 4096> font{};
  int code = -1;      // the glyph being read
  int lines = ScanLines;  // scan lines read of it
  int lineNumber = 0;
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNumber;
    if (lineNumber == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);  // an editor's byte order mark
    std::string line = Trimmed(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.compare(0, 5, "code ") == 0) {
      if (lines < ScanLines)
        Fail(path, lineNumber, HeaderFor(code) + " has only " + std::to_string(lines) + " of its 16 scan lines");
      std::string problem;
      int next = HeaderCode(line, problem);
      if (next < 0) Fail(path, lineNumber, "the glyph header \"" + line + "\" " + problem);
      if (next >= GlyphCount || code + 1 >= GlyphCount)
        Fail(path, lineNumber, "a glyph after code 255; the sheet holds codes 0-255 only");
      if (next != code + 1) {
        Fail(path, lineNumber, "expected the glyph \"" + HeaderFor(code + 1) + "\" next, found code " + std::to_string(next));
      }
      code = next;
      lines = 0;
      continue;
    }
    if (code < 0) Fail(path, lineNumber, "expected the first glyph \"" + HeaderFor(0) + "\", found \"" + line + "\"");
    if (lines == ScanLines)
      Fail(path, lineNumber, HeaderFor(code) + " already has its 16 scan lines; expected the glyph \"" +
                                 HeaderFor(code + 1) + "\" next, found \"" + line + "\"");
    if (line.size() != 8 || line.find_first_not_of("#.") != std::string::npos)
      Fail(path, lineNumber, "scan line " + std::to_string(lines) + " of " + HeaderFor(code) +
                                 " must be 8 characters of '#' and '.', found \"" + line + "\"");
    uint8_t bits = 0;
    for (int column = 0; column < 8; ++column)
      if (line[column] == '#') bits |= (uint8_t)(0x80 >> column);
    font[16 * code + lines] = bits;
    ++lines;
  }
  if (code < GlyphCount - 1 || lines < ScanLines) {
    std::string missing = lines < ScanLines ? HeaderFor(code) + " has only " + std::to_string(lines) + " of its 16 scan lines"
                                            : "";
    if (code < GlyphCount - 1)
      missing += std::string(missing.empty() ? "" : "; ") + "codes " + std::to_string(code + 1) + "-255 are missing";
    Fail(path, lineNumber, "the sheet ends early: " + missing);
  }
  return font;
}
