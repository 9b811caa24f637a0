// What the title screen and the info screen need of their pictures, checked on the crunched stream
// and on the page that it unpacks to.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "host/common/cp437.h"
#include "screen_art.h"

const char* const HeadquartersGroups[3] = {"plimt", "morbanta", "halcyrex"};

namespace {

const int Columns = 80;

// Collects the messages of one picture; a rule that fails at many cells reports its first few.
class Findings {
 public:
  explicit Findings(std::string name) : name_(std::move(name)) {}

  void Add(const std::string& message) { messages_.push_back(name_ + ": " + message); }

  void AddAt(const std::string& rule, int row, int column, const std::string& message) {
    int& count = counts_[rule];
    if (++count <= ShownPerRule) {
      Add("row " + std::to_string(row) + ", column " + std::to_string(column) + ": " + message);
    }
  }

  std::vector<std::string> Finish() {
    for (const auto& [rule, count] : counts_) {
      if (count > ShownPerRule) Add("... and " + std::to_string(count - ShownPerRule) + " more cells that break: " + rule);
    }
    return messages_;
  }

 private:
  static const int ShownPerRule = 4;
  std::string name_;
  std::vector<std::string> messages_;
  std::map<std::string, int> counts_;
};

// The page as the stream leaves it: the last cell written at each place.
class Page {
 public:
  explicit Page(const DecodedStream& decoded) {
    for (const WrittenCell& cell : decoded.cells) {
      if (cell.row > (int)rows_.size()) rows_.resize(cell.row);
      rows_[cell.row - 1][cell.column - 1] = cell;
    }
  }

  const std::optional<WrittenCell>& At(int row, int column) const {
    static const std::optional<WrittenCell> none;
    if (row < 1 || row > (int)rows_.size() || column < 1 || column > Columns) return none;
    return rows_[row - 1][column - 1];
  }

  // A cell that shows something: written, and not a blank.
  bool Visible(int row, int column) const {
    const std::optional<WrittenCell>& cell = At(row, column);
    return cell && cell->character != BlankCharacter;
  }

  uint8_t Character(int row, int column) const {
    const std::optional<WrittenCell>& cell = At(row, column);
    return cell ? cell->character : BlankCharacter;
  }

  int Foreground(int row, int column) const {
    const std::optional<WrittenCell>& cell = At(row, column);
    return cell ? cell->attribute & 0x0F : 0;
  }

  int RowCount() const { return (int)rows_.size(); }

  // The row's characters from column 1 to its last visible cell.
  std::string Text(int row) const {
    std::string text;
    for (int column = 1; column <= Columns; ++column) text += (char)Character(row, column);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

 private:
  std::vector<std::array<std::optional<WrittenCell>, Columns>> rows_;
};

std::string Quoted(uint8_t character) {
  std::string text = "'";
  text += Cp437ToUtf8(character);
  text += '\'';
  return text;
}

std::string ColourName(int colour) {
  static const char* const names[16] = {
      "black",     "blue",       "green",      "cyan",      "red",           "magenta",
      "brown",     "light grey", "dark grey",  "light blue", "light green", "light cyan",
      "light red", "light magenta", "yellow", "white"};
  return std::string(names[colour]) + " (" + std::to_string(colour) + ")";
}

std::string Bytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += std::to_string(b);
  }
  return text;
}

// The first and last column that the stream writes in each row, blanks included, leaving out what
// spills over from the row above.
std::map<int, std::pair<int, int>> WrittenSpans(const DecodedStream& decoded) {
  std::map<int, std::pair<int, int>> spans;
  for (const WrittenCell& cell : decoded.cells) {
    if (cell.spilled) continue;
    auto [entry, fresh] = spans.try_emplace(cell.row, cell.column, cell.column);
    if (!fresh) {
      entry->second.first = std::min(entry->second.first, cell.column);
      entry->second.second = std::max(entry->second.second, cell.column);
    }
  }
  return spans;
}

std::string Place(int row, std::pair<int, int> columns) {
  std::string text = "row " + std::to_string(row) + ", column";
  if (columns.first == columns.second) return text + " " + std::to_string(columns.first);
  return text + "s " + std::to_string(columns.first) + "-" + std::to_string(columns.second);
}

// What both pictures share: their length, the shape of the stream, where it writes.
struct StreamShape {
  size_t length;
  std::vector<uint8_t> opening, closing;
  int closingRow, closingColumn;  // where the closing codes write their first cell
  int nextRows;
  int trailingNextRows;
  int firstRow, lastRow;  // the only rows written
  int lastColumn;         // no cell right of it
  const char* rowsText;   // "rows 2-22"
};

void CheckShape(Findings& findings, const std::vector<uint8_t>& stream, const DecodedStream& decoded,
                const StreamShape& shape) {
  if (stream.size() != shape.length) {
    long difference = (long)stream.size() - (long)shape.length;
    findings.Add("crunched length is " + std::to_string(stream.size()) + " bytes, must be " +
                 std::to_string(shape.length) + " (" + std::to_string(std::labs(difference)) +
                 (difference > 0 ? " too many)" : " too few)"));
  }
  if (!decoded.endsOnWholeCode) findings.Add("the stream ends inside the operands of a run");

  auto compareEnd = [&](const std::vector<uint8_t>& expected, bool atStart, const char* what) {
    if (stream.size() < expected.size()) {
      findings.Add(std::string("too short to ") + what + " with " + Bytes(expected));
      return;
    }
    std::vector<uint8_t> actual(atStart ? stream.begin() : stream.end() - expected.size(),
                                atStart ? stream.begin() + expected.size() : stream.end());
    if (actual != expected) {
      findings.Add(std::string(what) + "s with " + Bytes(actual) + ", must " + what + " with " + Bytes(expected));
    }
  };
  compareEnd(shape.opening, true, "open");
  compareEnd(shape.closing, false, "close");

  // The opening's blanks are runs of its own, so its cells stand where its bytes say; the closing's
  // cells stand wherever the row before them ended, and are checked here.
  if (stream.size() >= shape.closing.size()) {
    size_t closingStart = stream.size() - shape.closing.size();
    std::string characters;
    std::optional<std::pair<int, int>> columns;
    int row = 0, cells = 0;
    bool inPlace = true;
    for (const WrittenCell& cell : decoded.cells) {
      if (decoded.codes[cell.codeIndex].offset < closingStart) continue;
      characters += Cp437ToUtf8(cell.character);
      if (!columns) {
        row = cell.row;
        columns = std::make_pair(cell.column, cell.column);
      }
      columns->second = cell.column;
      if (cell.row != shape.closingRow || cell.column != shape.closingColumn + cells++) inPlace = false;
    }
    if (columns && !inPlace) {
      findings.Add(Place(row, *columns) + ": the closing codes write '" + characters + "' here; they must write it at " +
                   Place(shape.closingRow, {shape.closingColumn, shape.closingColumn + cells - 1}));
    }
  }

  int nextRows = 0, backgrounds = 0;
  for (const StreamCode& code : decoded.codes) {
    switch (code.kind) {
      case CodeKind::NextRow: ++nextRows; break;
      case CodeKind::SetBackground:
        ++backgrounds;
        if (code.offset != 1 || code.value != 16) {
          findings.Add("SetBackground " + std::to_string(code.value) + " at byte " + std::to_string(code.offset + 1) +
                       "; the background is set once, to black (16), as the 2nd byte");
        }
        break;
      case CodeKind::ToggleBlink:
        findings.Add("ToggleBlink (27) at byte " + std::to_string(code.offset + 1) + "; nothing in the picture blinks");
        break;
      case CodeKind::Unused:
        findings.Add("code " + std::to_string(code.value) + " at byte " + std::to_string(code.offset + 1) +
                     "; codes 28-31 have no place in the picture");
        break;
      default: break;
    }
  }
  if (backgrounds == 0) findings.Add("no SetBackground; the 2nd byte must set the background to black (16)");
  if (nextRows != shape.nextRows) {
    findings.Add(std::to_string(nextRows) + " NextRows, must be " + std::to_string(shape.nextRows) +
                 " (rows in the character layer: " + std::to_string(shape.nextRows) + ")");
  }
  int trailing = 0;
  for (auto code = decoded.codes.rbegin(); code != decoded.codes.rend() && code->kind == CodeKind::NextRow; ++code) {
    ++trailing;
  }
  if (trailing != shape.trailingNextRows) {
    findings.Add("ends with " + std::to_string(trailing) + " NextRows in a row, must end with " +
                 std::to_string(shape.trailingNextRows));
  }

  std::set<int> spilledRows;
  for (const WrittenCell& cell : decoded.cells) {
    if (cell.spilled) spilledRows.insert(cell.row - 1);
  }
  for (int row : spilledRows) findings.Add("row " + std::to_string(row) + ": runs on past column 80");
  for (const auto& [row, span] : WrittenSpans(decoded)) {
    if (row < shape.firstRow || row > shape.lastRow) {
      findings.Add(Place(row, span) + ": written; the picture writes " + shape.rowsText + " only");
    } else if (span.second > shape.lastColumn) {
      findings.Add(Place(row, {span.second, span.second}) + ": written; no cell right of column " +
                   std::to_string(shape.lastColumn));
    }
  }
}

bool IsLowerText(uint8_t c) { return c >= 32 && c <= 126 && !(c >= 'A' && c <= 'Z'); }

// First and last visible columns of a row; nothing when it shows nothing.
std::optional<std::pair<int, int>> VisibleSpan(const Page& page, int row) {
  int first = 0, last = 0;
  for (int column = 1; column <= Columns; ++column) {
    if (!page.Visible(row, column)) continue;
    if (!first) first = column;
    last = column;
  }
  if (!first) return std::nullopt;
  return std::make_pair(first, last);
}

void CheckCentred(Findings& findings, int row, int first, int last, const std::string& what) {
  int left = first - 1, right = Columns - last;
  if (std::abs(left - right) > 1) {
    findings.Add("row " + std::to_string(row) + ": " + what + " is not centred on the 80 columns: " +
                 std::to_string(left) + " blanks on its left, " + std::to_string(right) + " on its right");
  }
}

// Reads "p l i m t  w o r l d" as "plimt world": one blank between letters, two between words.
std::optional<std::string> ReadLetterSpaced(const std::string& text) {
  std::string plain;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') return std::nullopt;
    plain += text[i++];
    if (i == text.size()) break;
    if (text[i] != ' ') return std::nullopt;
    ++i;
    if (i < text.size() && text[i] == ' ') {
      plain += ' ';
      ++i;
    }
  }
  return plain;
}

bool IsList(const std::string& text) {
  const std::string separator = " # ";
  size_t start = 0;
  int names = 0;
  while (true) {
    size_t end = text.find(separator, start);
    std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.find('#') != std::string::npos) return false;
    ++names;
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  return names >= 2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The title picture

std::vector<std::string> CheckTitleImage(const std::string& name, const std::vector<uint8_t>& stream) {
  Findings findings(name);
  DecodedStream decoded = DecodeStream(stream);
  CheckShape(findings, stream, decoded,
             {1067, {15, 16, 24, 25, 44, 7, 95, 24, 25, 17, 95}, {12, 192, 193, 217, 4, 96, 24, 24}, 22, 25, 23, 2,
              2, 22, 74, "rows 2-22"});
  Page page(decoded);

  const int LogoLastRow = 18;
  const int TagRow = 18, TagFirstColumn = 57, TagLastColumn = 59;
  const int HeartFirstRow = 19, HeartLastRow = 22, HeartFirstColumn = 22, HeartLastColumn = 30;
  const std::set<int> HighlightRows = {6, 16, 17};
  const std::set<uint8_t> Strokes = {',', '.', '/', '\\', 'y', 'P', '?', '^', '"', '\'', ';', 'l', '!', '%',
                                     '*', 'b', 'd', '_', '`', 191, 192, 193, 217, 218, 253};
  const std::set<uint8_t> Corners = {191, 192, 193, 217, 218};
  const std::set<int> LogoColours = {15, 7, 13, 5, 14, 3};
  const std::set<int> StrayColours = {7, 13, 5};

  auto inTag = [&](int row, int column) {
    return row == TagRow && column >= TagFirstColumn && column <= TagLastColumn;
  };
  auto inHeart = [&](int row, int column) {
    return row >= HeartFirstRow && row <= HeartLastRow && column >= HeartFirstColumn && column <= HeartLastColumn;
  };

  int visible = 0, dollars = 0, whiteDollars = 0, superscripts = 0, highlights = 0, strays = 0;
  int leftmost = Columns + 1, rightmost = 0;
  std::set<uint8_t> cornersUsed, strokesUsed;
  std::set<int> logoColoursUsed, highlightRowsUsed, heartColoursUsed;
  bool heartDollar = false;
  for (int row = 1; row <= page.RowCount(); ++row) {
    for (int column = 1; column <= Columns; ++column) {
      if (!page.Visible(row, column)) continue;
      uint8_t c = page.Character(row, column);
      int colour = page.Foreground(row, column);
      ++visible;
      if (c == '$') ++dollars;
      if (c == 253) ++superscripts;
      if (Corners.count(c)) cornersUsed.insert(c);
      if (inTag(row, column)) continue;  // checked on its own below
      if (Strokes.count(c)) strokesUsed.insert(c);

      if (c != '$' && !Strokes.count(c)) {
        findings.AddAt("the logo's characters", row, column,
                       Quoted(c) + " is not one of the logo's characters: $ and the strokes , . / \\ y P ? ^ \" ' ; "
                       "l ! % * b d _ ` ┐ └ ┴ ┘ ┌ ²");
      }
      if (colour == 8) {
        findings.AddAt("dark grey", row, column, "dark grey (8) is only for the artist's tag (row 18, columns 57-59)");
      }
      if (inHeart(row, column)) {
        if (colour != 12 && colour != 4) {
          findings.AddAt("the heart's colours", row, column,
                         ColourName(colour) + " in the heart; it is drawn in light red (12) and red (4)");
        }
        heartColoursUsed.insert(colour);
        if (c == '$' && colour == 12) heartDollar = true;
        continue;
      }
      if (colour == 12 || colour == 4) {
        findings.AddAt("the heart's colours", row, column,
                       ColourName(colour) + " outside the heart (rows 19-22, columns 22-30)");
        continue;
      }
      if (row > LogoLastRow) {  // beside the heart: only a few of the logo's stray strokes
        ++strays;
        if (c == '$' || !StrayColours.count(colour)) {
          findings.AddAt("stray strokes", row, column,
                         "beside the heart stand only stray strokes of the logo, in light grey or magenta");
        }
        continue;
      }
      if (!LogoColours.count(colour)) {
        findings.AddAt("the logo's colours", row, column, ColourName(colour) + " is not one of the logo's colours");
        continue;
      }
      logoColoursUsed.insert(colour);
      leftmost = std::min(leftmost, column);
      rightmost = std::max(rightmost, column);
      if (colour == 14 || colour == 3) {
        ++highlights;
        highlightRowsUsed.insert(row);
        if (!HighlightRows.count(row)) {
          findings.AddAt("highlights", row, column,
                         ColourName(colour) + " highlight outside rows 6, 16 and 17");
        }
      }
      if (c == '$' && colour == 15) ++whiteDollars;
    }
  }

  if (leftmost != 6 || rightmost != 74) {
    findings.Add("the logo shows from column " + std::to_string(leftmost) + " to column " + std::to_string(rightmost) +
                 ", must show from column 6 to column 74");
  }
  if (visible == 0 || dollars * 100 < visible * 45 || dollars * 100 > visible * 55) {
    findings.Add("'$' is " + std::to_string(visible ? dollars * 100 / visible : 0) + "% of the visible cells (" +
                 std::to_string(dollars) + " of " + std::to_string(visible) + "), must be half (45-55%)");
  }
  if (whiteDollars * 2 <= dollars) {
    findings.Add("only " + std::to_string(whiteDollars) + " of the " + std::to_string(dollars) +
                 " '$' are white (15); the letters' bodies are white");
  }
  for (uint8_t corner : Corners) {
    if (!cornersUsed.count(corner)) {
      findings.Add(Quoted(corner) + " (" + std::to_string(corner) + ") is never used; the logo's small curves use each of ┐ └ ┴ ┘ ┌");
    }
  }
  // The corners and the superscript have rules of their own; every other stroke stands somewhere.
  std::string missing;
  for (uint8_t stroke : Strokes) {
    if (Corners.count(stroke) || stroke == 253 || strokesUsed.count(stroke)) continue;
    if (!missing.empty()) missing += ' ';
    missing += Quoted(stroke);
  }
  if (!missing.empty()) {
    findings.Add("the strokes " + missing + " are never used; each of , . / \\ y P ? ^ \" ' ; l ! % * b d _ ` stands "
                 "somewhere in the picture");
  }
  if (superscripts != 1) {
    findings.Add("'²' (253) stands " + std::to_string(superscripts) + " times, must stand once");
  }
  for (int colour : {15, 7, 13, 5}) {
    if (!logoColoursUsed.count(colour)) findings.Add(ColourName(colour) + " is not used in the logo");
  }
  for (int colour : {14, 3}) {
    if (!logoColoursUsed.count(colour)) findings.Add("no " + ColourName(colour) + " highlight in the logo");
  }
  for (int row : HighlightRows) {
    if (!highlightRowsUsed.count(row)) {
      findings.Add("row " + std::to_string(row) + ": no yellow (14) or cyan (3) highlight");
    }
  }
  if (highlights > 12) {
    findings.Add(std::to_string(highlights) + " highlight cells in yellow and cyan, must be a few (at most 12)");
  }

  std::string tag;
  bool tagGrey = true;
  for (int column = TagFirstColumn; column <= TagLastColumn; ++column) {
    tag += (char)page.Character(TagRow, column);
    if (page.Foreground(TagRow, column) != 8) tagGrey = false;
  }
  bool tagShape = tag.size() == 3 && std::islower((unsigned char)tag[0]) && std::islower((unsigned char)tag[1]) &&
                  tag[2] == '.';
  if (!tagShape || !tagGrey || page.Visible(TagRow, TagFirstColumn - 1) || page.Visible(TagRow, TagLastColumn + 1)) {
    findings.Add("row 18, columns 57-59 must hold the artist's tag alone: two lower-case letters and a full stop, "
                 "in dark grey (8); they hold \"" + tag + "\"");
  }

  if (!heartDollar || !heartColoursUsed.count(4)) {
    findings.Add("the heart (rows 19-22, columns 22-30) is drawn in '$' in light red (12), with red (4)");
  }
  if (strays == 0 || strays > 12) {
    findings.Add(std::to_string(strays) + " stray strokes beside the heart, must be a few (1-12)");
  }
  return findings.Finish();
}

// ---------------------------------------------------------------------------------------------------
// The info picture

std::vector<std::string> CheckInfoImage(const std::string& name, const std::vector<uint8_t>& stream,
                                        const std::string& phone) {
  Findings findings(name);
  DecodedStream decoded = DecodeStream(stream);
  CheckShape(findings, stream, decoded,
             {1853,
              {15, 16, 24, 24, 24, 25, 47, 3, 95, 95, 95, 11, 95, 3, 95, 95, 24},
              {92, 47, 24, 24, 24, 24, 24, 24}, 45, 75,
              50, 6, 4, 45, 79, "rows 4-45"});
  Page page(decoded);

  const std::set<int> BlankRows = {13, 21, 25, 29, 34, 37};
  const std::map<int, std::string> RuleRows = {
      {14, "headquarters"}, {22, "support"}, {26, "member"}, {30, "information"}};
  const std::set<int> TextRows = {15, 16, 17, 18, 19, 20, 23, 24, 27, 28, 31, 32, 33, 35, 36};
  const std::set<int> ListRows = {19, 20, 23, 24, 27};
  const int BannerFirstRow = 4, BannerLastRow = 12;
  const int LowerFirstRow = 38, LowerLastRow = 45;
  const std::set<uint8_t> BannerStrokes = {'_', '(', ')', '/', '\\', '|', 179};
  const std::set<uint8_t> BannerDots = {',', '.', ':', ';', '`'};
  const std::set<int> InfoColours = {3, 11, 15, 1, 7, 4};

  auto rowName = [](int row) { return "row " + std::to_string(row); };

  // Everywhere: the picture's colours, its control characters, where 179 and 196 may stand.
  int verticalLines = 0;
  for (int row = 1; row <= page.RowCount(); ++row) {
    for (int column = 1; column <= Columns; ++column) {
      if (!page.Visible(row, column)) continue;
      uint8_t c = page.Character(row, column);
      int colour = page.Foreground(row, column);
      if (!InfoColours.count(colour)) {
        findings.AddAt("the info colours", row, column, ColourName(colour) + " is not one of the info screen's colours");
      }
      if (c < 32 && c != 1 && c != 2) {
        findings.AddAt("control characters", row, column, "character " + std::to_string(c) + "; of codes 0-31 only the faces 1 and 2");
      }
      if (c == 179) {
        ++verticalLines;
        if (row < BannerFirstRow || row > BannerLastRow) {
          findings.AddAt("the vertical line", row, column, "'│' (179) belongs in the upper banner, rows 4-12");
        }
      }
      if (c == 196 && !RuleRows.count(row)) {
        findings.AddAt("the rules' line", row, column, "'─' (196) belongs in the rules only");
      }
    }
  }
  if (verticalLines != 1) {
    findings.Add("'│' (179) stands " + std::to_string(verticalLines) + " times, must stand once, in the upper banner");
  }

  std::map<int, std::pair<int, int>> spans = WrittenSpans(decoded);
  for (int row : BlankRows) {
    if (spans.count(row)) {
      findings.Add(Place(row, spans[row]) + ": written; rows 13, 21, 25, 29, 34 and 37 stay blank");
    }
  }

  // The rules.
  for (const auto& [row, heading] : RuleRows) {
    std::string text = page.Text(row);
    size_t open = text.find('+');
    size_t close = open == std::string::npos ? std::string::npos : text.find('+', open + 1);
    if (close == std::string::npos || text.find('+', close + 1) != std::string::npos ||
        std::string(text, open + 1, close - open - 1).find_first_not_of(' ') == std::string::npos) {
      findings.Add(rowName(row) + ": must be a rule with \"" + heading + "\" between two '+' at its centre");
      continue;
    }
    std::string between = text.substr(open + 1, close - open - 1);
    size_t first = between.find_first_not_of(' '), last = between.find_last_not_of(' ');
    if (between.substr(first, last - first + 1) != heading) {
      findings.Add(rowName(row) + ": the heading between the '+' reads \"" + between + "\", must read \"" + heading + "\"");
    }
    CheckCentred(findings, row, (int)open + 1, (int)close + 1, "the heading with its '+'");
    for (int column = 1; column <= (int)text.size(); ++column) {
      uint8_t c = (uint8_t)text[column - 1];
      bool inHeading = column > (int)open && column <= (int)close + 1;
      if (page.Visible(row, column) && page.Foreground(row, column) != 7) {
        findings.AddAt("the rules' colour", row, column, "rules and headings are light grey (7)");
      }
      if (!inHeading && c != 196 && c != '-' && c != ' ') {
        findings.AddAt("the rules' characters", row, column, Quoted(c) + " in a rule, which is drawn in '─' and '-'");
      }
    }
    // Thinning out: each side starts solid next to the heading and ends in a '-' after gaps.
    std::string left = text.substr(0, open), right = text.substr(close + 1);
    std::reverse(left.begin(), left.end());
    for (const std::string& side : {left, right}) {
      std::string strokes = side.substr(0, side.find_last_not_of(' ') + 1);
      size_t innermost = strokes.find_first_not_of(' ');
      bool thins = innermost != std::string::npos && (uint8_t)strokes[innermost] == 196 && strokes.back() == '-' &&
                   strokes.find(' ', innermost) != std::string::npos;
      if (!thins) {
        findings.Add(rowName(row) + ": the rule must thin out toward both ends: solid '─' next to the heading, "
                     "'-' and gaps toward the ends");
        break;
      }
    }
  }

  // The lines of text.
  for (int row : TextRows) {
    std::optional<std::pair<int, int>> span = VisibleSpan(page, row);
    if (!span) {
      findings.Add(rowName(row) + ": a line of text belongs here");
      continue;
    }
    auto [first, last] = *span;
    CheckCentred(findings, row, first, last, "the text");
    for (int column = first; column <= last; ++column) {
      uint8_t c = page.Character(row, column);
      if (!IsLowerText(c)) {
        findings.AddAt("text characters", row, column, Quoted(c) + "; the text is lower-case letters, digits and punctuation");
      } else if (page.Visible(row, column) && page.Foreground(row, column) != 3) {
        findings.AddAt("text colour", row, column, "the text is cyan (3)");
      }
    }
    const std::optional<WrittenCell>& lead = page.At(row, 1);
    if (!lead || decoded.codes[lead->codeIndex].kind != CodeKind::SpaceRun) {
      findings.Add(rowName(row) + ": the blanks in front of the text must be a SpaceRun");
    }
  }
  for (int k = 0; k < 3; ++k) {
    int row = 15 + k;
    std::string expected = std::string(HeadquartersGroups[k]) + " world headquarters";
    std::string text = page.Text(row);
    std::optional<std::string> plain = ReadLetterSpaced(text.substr(std::min(text.size(), text.find_first_not_of(' '))));
    if (plain != expected) {
      findings.Add(rowName(row) + ": must read \"" + expected +
                   "\" letter-spaced, one blank between letters and two between words");
    }
  }
  if (page.Text(18).find("european") == std::string::npos) {
    findings.Add("row 18: must name the group of which the board is european headquarters");
  }
  for (int row : ListRows) {
    std::string text = page.Text(row);
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || !IsList(text.substr(first))) {
      findings.Add(rowName(row) + ": must be a list of names separated by \" # \"");
    }
  }
  if (page.Text(28).find("development") == std::string::npos) {
    findings.Add("row 28: must name a development team");
  }
  std::string phoneRow = page.Text(33);
  if (phoneRow.find(phone) == std::string::npos || phoneRow.find("bps") == std::string::npos) {
    findings.Add("row 33: must give the telephone number " + phone + " and the modem speed in bps");
  }
  std::string slogan = page.Text(36);
  if (std::any_of(slogan.begin(), slogan.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    findings.Add("row 36: the slogan gives the year in words, without digits");
  }

  // The upper banner.
  std::set<uint8_t> strokesUsed, dotsUsed;
  for (int row = BannerFirstRow; row <= BannerLastRow; ++row) {
    for (int column = 1; column <= Columns; ++column) {
      if (!page.Visible(row, column)) continue;
      uint8_t c = page.Character(row, column);
      int colour = page.Foreground(row, column);
      bool tag = row == 11 && column >= 68 && column <= 71;
      if (tag) {
        if (colour != 4) findings.AddAt("the upper tag", row, column, "the artist's tag is red (4)");
      } else if (BannerStrokes.count(c)) {
        strokesUsed.insert(c);
        if (colour != 3 && colour != 11 && colour != 15) {
          findings.AddAt("banner strokes", row, column, "the banner's strokes are cyan, light cyan or white");
        }
      } else if (BannerDots.count(c)) {
        dotsUsed.insert(c);
        if (colour != 1) findings.AddAt("banner texture", row, column, "the dotted texture is blue (1)");
      } else {
        findings.AddAt("banner characters", row, column,
                       Quoted(c) + " in the upper banner, which is drawn with _ ( ) / \\ | │ and dotted with , . : ; `");
      }
      if (colour == 4 && !tag) findings.AddAt("red", row, column, "red (4) is only for the artist's tag");
    }
  }
  for (int column = 68; column <= 71; ++column) {
    if (!page.Visible(11, column)) {
      findings.Add("row 11, columns 68-71 must hold the artist's tag, four characters in red (4)");
      break;
    }
  }
  for (uint8_t c : BannerStrokes) {
    if (!strokesUsed.count(c)) findings.Add("the upper banner never uses " + Quoted(c));
  }
  for (uint8_t c : BannerDots) {
    if (!dotsUsed.count(c)) findings.Add("the upper banner's texture never uses " + Quoted(c));
  }

  // The lower banner: faces over waves at its left, two tags.
  std::set<int> faceColumns, waveColumns;
  std::set<uint8_t> facesUsed;
  for (int row = 1; row <= page.RowCount(); ++row) {
    for (int column = 1; column <= Columns; ++column) {
      if (!page.Visible(row, column)) continue;
      uint8_t c = page.Character(row, column);
      int colour = page.Foreground(row, column);
      if (c == 1 || c == 2) {
        facesUsed.insert(c);
        faceColumns.insert(column);
        if (row != 41 && row != 42) findings.AddAt("faces", row, column, "the faces stand in rows 41-42");
        if (colour != 15) findings.AddAt("faces' colour", row, column, "the faces are white (15)");
      }
      if (c == '~') {
        if (row != 43) findings.AddAt("waves", row, column, "'~' stands in row 43");
        if (colour != 15) findings.AddAt("waves' colour", row, column, "the '~' are white (15)");
        waveColumns.insert(column);
      }
      if (row >= LowerFirstRow && row <= LowerLastRow && colour != 15 && colour != 3 && colour != 11 && colour != 7) {
        findings.AddAt("lower banner colours", row, column, "the lower banner is white and cyan, with a few light grey cells");
      }
    }
  }
  if (facesUsed.size() != 2) findings.Add("rows 41-42 must hold a cluster of the faces ☺ (1) and ☻ (2)");
  for (int column : faceColumns) {
    if (!waveColumns.count(column) || column > 40) {
      findings.Add("the faces stand at the banner's left, over the row of '~' (row 43)");
      break;
    }
  }
  auto checkTag = [&](int first, int last, bool white, const std::string& what) {
    bool whole = !page.Visible(44, first - 1) && !page.Visible(44, last + 1);
    for (int column = first; column <= last; ++column) {
      if (!page.Visible(44, column) || (white && page.Foreground(44, column) != 15)) whole = false;
    }
    if (!whole) findings.Add("row 44, columns " + std::to_string(first) + "-" + std::to_string(last) + " must hold " + what);
  };
  checkTag(4, 8, true, "the group's tag alone, in white (15)");
  checkTag(55, 58, false, "the artist's tag alone");
  return findings.Finish();
}
