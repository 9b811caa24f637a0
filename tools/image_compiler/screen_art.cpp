#include "screen_art.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/text/cp437.h"
#include "images/screen_codes.h"
#include "host/text/utf8.h"

namespace {

const uint8_t BlackBackgroundCode = FirstBackgroundCode;
const int LongestRun = 256;

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "RR|rest" or "RR=rest": the row number, the mark and the rest; nothing if the line is not a row.
struct RowLine {
  int row;
  char mark;
  std::string rest;
};

std::optional<RowLine> SplitRowLine(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == digits || i >= line.size() || (line[i] != '|' && line[i] != '=')) return std::nullopt;
  return RowLine{std::stoi(line.substr(digits, i - digits)), line[i], line.substr(i + 1)};
}

std::string CellPlace(int row, int column) {
  return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

void TrimRow(std::vector<ArtCell>& row) {
  while (!row.empty() && row.back().character == BlankCharacter) row.pop_back();
}

}  // namespace

ScreenArt ParseScreenArt(const std::string& name, const std::string& text,
                         std::vector<std::string>& problems) {
  ScreenArt art;
  art.name = name;
  enum class Part { Header, Characters, Colours } part = Part::Header;
  bool haveOpeningColour = false;
  bool haveColours = false;
  size_t colourRows = 0;
  auto fault = [&](const std::string& where, const std::string& what) {
    problems.push_back(name + ": " + where + ": " + what);
  };

  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string where = "line " + std::to_string(lineNumber);
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed == "[characters]") {
      if (part != Part::Header) fault(where, "the character layer must come first, and only once");
      part = Part::Characters;
      continue;
    }
    if (trimmed == "[colours]") {
      if (part != Part::Characters || haveColours) fault(where, "the colour layer must follow the character layer, once");
      part = Part::Colours;
      haveColours = true;
      continue;
    }
    if (part == Part::Header) {
      const std::string key = "opening colour:";
      if (trimmed.compare(0, key.size(), key) == 0) {
        std::string value = Trim(trimmed.substr(key.size()));
        if (value.size() != 1 || HexDigit(value[0]) < 0) {
          fault(where, "the opening colour must be one hex digit, 0-f");
        } else {
          art.openingColour = (uint8_t)HexDigit(value[0]);
          haveOpeningColour = true;
        }
      } else {
        fault(where, "expected \"opening colour: X\", \"[characters]\" or a comment");
      }
      continue;
    }

    std::optional<RowLine> rowLine = SplitRowLine(line);
    if (!rowLine) {
      fault(where, "expected a row, written \"RR|cells\"" +
                       std::string(part == Part::Colours ? " or \"RR=X\"" : ""));
      continue;
    }
    int row = rowLine->row;

    if (part == Part::Characters) {
      if (row != (int)art.rows.size() + 1) {
        fault(where, "row " + std::to_string(row) + " where row " + std::to_string(art.rows.size() + 1) +
                         " comes next");
      }
      if (rowLine->mark != '|') fault(where, "the character layer writes its rows \"RR|cells\"");
      std::vector<ArtCell> cells;
      int column = 0;
      for (char32_t c : DecodeUtf8(rowLine->rest)) {
        ++column;
        ArtCell cell;
        std::optional<uint8_t> code = UnicodeToCp437(c);
        if (!code) {
          fault(CellPlace(row, column), c == U'\t' ? "a tab; write the blanks out"
                                               : "a character that code page 437 does not have");
        } else {
          cell.character = *code;
        }
        cells.push_back(cell);
      }
      TrimRow(cells);
      art.rows.push_back(cells);
      continue;
    }

    // The colour layer.
    ++colourRows;
    if (row != (int)colourRows) {
      fault(where, "colour row " + std::to_string(row) + " where row " + std::to_string(colourRows) +
                       " comes next");
      continue;
    }
    if (row > (int)art.rows.size()) {
      fault(where, "colour row " + std::to_string(row) + " has no row in the character layer");
      continue;
    }
    std::vector<ArtCell>& cells = art.rows[row - 1];
    if (rowLine->mark == '=') {
      std::string value = Trim(rowLine->rest);
      if (value.size() != 1 || HexDigit(value[0]) < 0) {
        fault(where, "\"RR=X\" takes one hex digit, 0-f");
        continue;
      }
      for (ArtCell& cell : cells) {
        if (cell.character != BlankCharacter) cell.colour = (uint8_t)HexDigit(value[0]);
      }
      continue;
    }
    const std::string& digits = rowLine->rest;
    size_t width = std::max(digits.size(), cells.size());
    for (size_t i = 0; i < width; ++i) {
      char digit = i < digits.size() ? digits[i] : ' ';
      bool blank = i >= cells.size() || cells[i].character == BlankCharacter;
      int column = (int)i + 1;
      if (digit == ' ') {
        if (!blank) fault(CellPlace(row, column), "no colour under '" + Cp437ToUtf8(cells[i].character) + "'");
      } else if (HexDigit(digit) < 0) {
        std::string what = "'";
        what += digit;
        fault(CellPlace(row, column), what + "' in the colour layer; colours are hex digits 0-f");
      } else if (blank) {
        std::string what = "colour ";
        what += digit;
        fault(CellPlace(row, column), what + " under a blank cell");
      } else {
        cells[i].colour = (uint8_t)HexDigit(digit);
      }
    }
  }

  if (!haveOpeningColour) problems.push_back(name + ": no \"opening colour: X\" line");
  if (art.rows.empty()) problems.push_back(name + ": no [characters] layer with rows");
  if (!haveColours) {
    problems.push_back(name + ": no [colours] layer");
  } else if (colourRows != art.rows.size()) {
    problems.push_back(name + ": the colour layer has " + std::to_string(colourRows) +
                       " rows, the character layer " + std::to_string(art.rows.size()));
  }
  return art;
}

ScreenArt ReadScreenArt(const std::string& path, std::vector<std::string>& problems) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problems.push_back(path + ": cannot be read");
    ScreenArt art;
    art.name = path;
    return art;
  }
  std::stringstream text;
  text << file.rdbuf();
  return ParseScreenArt(path, text.str(), problems);
}

void FillPlaceholder(ScreenArt& art, const std::string& placeholder, const std::string& text,
                     std::vector<std::string>& problems) {
  if (text.size() != placeholder.size()) {
    problems.push_back(art.name + ": \"" + text + "\" has " + std::to_string(text.size()) +
                       " characters and cannot stand in for " + placeholder + ", which has " +
                       std::to_string(placeholder.size()));
    return;
  }
  int found = 0;
  for (std::vector<ArtCell>& row : art.rows) {
    for (size_t column = 0; column + placeholder.size() <= row.size(); ++column) {
      bool match = true;
      for (size_t k = 0; k < placeholder.size() && match; ++k) {
        match = row[column + k].character == (uint8_t)placeholder[k];
      }
      if (!match) continue;
      ++found;
      for (size_t k = 0; k < text.size(); ++k) row[column + k].character = (uint8_t)text[k];
    }
    TrimRow(row);
  }
  if (found != 1) {
    problems.push_back(art.name + ": the placeholder " + placeholder + " stands " + std::to_string(found) +
                       " times in the picture, must stand once");
  }
}

std::vector<uint8_t> CrunchScreenArt(const ScreenArt& art) {
  std::vector<uint8_t> stream = {art.openingColour, BlackBackgroundCode};
  uint8_t foreground = art.openingColour;
  for (const std::vector<ArtCell>& row : art.rows) {
    size_t i = 0;
    while (i < row.size()) {
      const ArtCell& first = row[i];
      bool blank = first.character == BlankCharacter;
      size_t end = i + 1;
      while (end < row.size() && row[end].character == first.character &&
             (blank || row[end].colour == first.colour)) {
        ++end;
      }
      if (!blank && first.colour != foreground) {
        stream.push_back(first.colour);
        foreground = first.colour;
      }
      int left = (int)(end - i);
      while (left > 0) {
        int piece = left > LongestRun ? LongestRun : left;
        if (blank && piece >= 3) {
          stream.insert(stream.end(), {SpaceRunCode, (uint8_t)(piece - 1)});
        } else if (!blank && (piece >= 4 || first.character < 32)) {
          stream.insert(stream.end(), {CharRunCode, (uint8_t)(piece - 1), first.character});
        } else {
          stream.insert(stream.end(), (size_t)piece, first.character);
        }
        left -= piece;
      }
      i = end;
    }
    stream.push_back(NextRowCode);
  }
  return stream;
}

DecodedStream DecodeStream(const std::vector<uint8_t>& stream) {
  DecodedStream decoded;
  uint8_t attribute = 0;
  long rowStart = 0;  // in cells from the page's start
  long position = 0;
  auto write = [&](uint8_t character, int count) {
    for (int k = 0; k < count; ++k) {
      WrittenCell cell;
      cell.row = (int)(position / 80) + 1;
      cell.column = (int)(position % 80) + 1;
      cell.character = character;
      cell.attribute = attribute;
      cell.codeIndex = decoded.codes.size() - 1;
      cell.spilled = position - rowStart >= 80;
      decoded.cells.push_back(cell);
      ++position;
    }
  };
  size_t i = 0;
  while (i < stream.size()) {
    uint8_t code = stream[i];
    StreamCode entry{i, CodeKind::Literal, code, (int)(rowStart / 80) + 1};
    if (code >= FirstCharacterCode) {
      decoded.codes.push_back(entry);
      write(code, 1);
      i += 1;
    } else if (code <= LastForegroundCode) {
      entry.kind = CodeKind::SetForeground;
      decoded.codes.push_back(entry);
      attribute = (uint8_t)((attribute & 0xF0) | code);
      i += 1;
    } else if (code <= LastBackgroundCode) {
      entry.kind = CodeKind::SetBackground;
      decoded.codes.push_back(entry);
      attribute = (uint8_t)((attribute & 0x8F) | ((code - FirstBackgroundCode) << 4));
      i += 1;
    } else if (code == NextRowCode) {
      entry.kind = CodeKind::NextRow;
      decoded.codes.push_back(entry);
      rowStart += 80;
      position = rowStart;
      i += 1;
    } else if (code == SpaceRunCode || code == CharRunCode) {
      size_t size = code == SpaceRunCode ? 2 : 3;
      if (i + size > stream.size()) {
        decoded.endsOnWholeCode = false;
        break;
      }
      entry.kind = code == SpaceRunCode ? CodeKind::SpaceRun : CodeKind::CharRun;
      entry.value = stream[i + 1];
      decoded.codes.push_back(entry);
      write(code == SpaceRunCode ? BlankCharacter : stream[i + 2], stream[i + 1] + 1);
      i += size;
    } else {
      entry.kind = code == ToggleBlinkCode ? CodeKind::ToggleBlink : CodeKind::Unused;
      decoded.codes.push_back(entry);
      if (code == ToggleBlinkCode) attribute ^= 0x80;
      i += 1;
    }
  }
  decoded.finalRowStart = (int)(rowStart / 80) + 1;
  return decoded;
}
