// The rules that the title screen and the info screen keep their pictures to, checked on the crunched
// stream and on the page that it unpacks to. Each picture's rows, columns, colours and characters come
// from its table (picture_facts.h); the messages are made from them.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "host/text/cp437.h"
#include "picture_facts.h"
#include "screen_art.h"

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

const char* const ColourNames[16] = {
    "black",     "blue",       "green",      "cyan",      "red",           "magenta",
    "brown",     "light grey", "dark grey",  "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow", "white"};

std::string ColourName(int colour) { return std::string(ColourNames[colour]) + " (" + std::to_string(colour) + ")"; }

// "a, b and c": the items as a sentence lists them, the last one joined by the conjunction.
std::string Listed(const std::vector<std::string>& items, const std::string& conjunction) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " " + conjunction + " " : ", ";
    text += items[i];
  }
  return text;
}

std::string RowsListed(const std::vector<int>& rows) {
  std::vector<std::string> numbers;
  for (int row : rows) numbers.push_back(std::to_string(row));
  return Listed(numbers, "and");
}

// The colours by name, with their numbers where numbered.
std::string ColoursListed(const std::vector<int>& colours, const std::string& conjunction, bool numbered) {
  std::vector<std::string> names;
  for (int colour : colours) names.push_back(numbered ? ColourName(colour) : ColourNames[colour]);
  return Listed(names, conjunction);
}

// The characters as the picture files write them, a blank between each two.
std::string CharactersListed(const std::vector<uint8_t>& characters) {
  std::string text;
  for (uint8_t c : characters) {
    if (!text.empty()) text += ' ';
    text += Cp437ToUtf8(c);
  }
  return text;
}

template <typename Item>
bool Holds(const std::vector<Item>& items, Item item) {
  return std::find(items.begin(), items.end(), item) != items.end();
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

std::string Place(const CellSpan& span) { return Place(span.row, {span.firstColumn, span.lastColumn}); }

std::string Range(const char* what, int first, int last) {
  return what + std::string(first == last ? " " : "s ") + std::to_string(first) +
         (first == last ? "" : "-" + std::to_string(last));
}

std::string Place(const CellArea& area) {
  return Range("row", area.firstRow, area.lastRow) + ", " + Range("column", area.firstColumn, area.lastColumn);
}

bool Inside(const CellArea& area, int row, int column) {
  return row >= area.firstRow && row <= area.lastRow && column >= area.firstColumn && column <= area.lastColumn;
}

bool Inside(const CellSpan& span, int row, int column) {
  return row == span.row && column >= span.firstColumn && column <= span.lastColumn;
}

void CheckShape(Findings& findings, const std::vector<uint8_t>& stream, const DecodedStream& decoded,
                const StreamFacts& shape) {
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
  if (nextRows != shape.rows) {
    findings.Add(std::to_string(nextRows) + " NextRows, must be " + std::to_string(shape.rows) +
                 " (rows in the character layer: " + std::to_string(shape.rows) + ")");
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
      findings.Add(Place(row, span) + ": written; the picture writes " + Range("row", shape.firstRow, shape.lastRow) +
                   " only");
    } else if (span.second > shape.lastColumn) {
      findings.Add(Place(row, {span.second, span.second}) + ": written; no cell right of column " +
                   std::to_string(shape.lastColumn));
    }
  }
}

// A tag's cells as its pattern has them: 'a' any lower-case letter, anything else itself.
bool Spelt(const std::string& text, const char* pattern) {
  if (text.size() != std::string(pattern).size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool letter = pattern[i] == 'a';
    if (letter ? !std::islower((unsigned char)text[i]) : text[i] != pattern[i]) return false;
  }
  return true;
}

void CheckTag(Findings& findings, const Page& page, const TagFacts& tag) {
  const CellSpan& place = tag.place;
  std::string text, shown;
  bool whole = true;
  for (int column = place.firstColumn; column <= place.lastColumn; ++column) {
    text += (char)page.Character(place.row, column);
    shown += Cp437ToUtf8(page.Character(place.row, column));
    if (!page.Visible(place.row, column)) whole = false;
    if (tag.colour >= 0 && page.Foreground(place.row, column) != tag.colour) whole = false;
  }
  if (tag.pattern && !Spelt(text, tag.pattern)) whole = false;
  if (tag.alone && (page.Visible(place.row, place.firstColumn - 1) || page.Visible(place.row, place.lastColumn + 1))) {
    whole = false;
  }
  if (whole) return;
  std::string must = Place(place) + " must hold " + tag.what + (tag.alone ? " alone" : "");
  if (tag.spelt) must += std::string(": ") + tag.spelt;
  if (tag.colour >= 0) must += ", in " + ColourName(tag.colour);
  findings.Add(must + "; they hold \"" + shown + "\"");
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

// Two or more names, each without blanks at its ends and without the separator's mark.
bool IsList(const std::string& text, const std::string& separator) {
  const char mark = separator[separator.find_first_not_of(' ')];
  size_t start = 0;
  int names = 0;
  while (true) {
    size_t end = text.find(separator, start);
    std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.find(mark) != std::string::npos) return false;
    ++names;
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  return names >= 2;
}

std::string RowName(int row) { return "row " + std::to_string(row); }

// ---------------------------------------------------------------------------------------------------
// The title picture

// What the pass over the title's cells counts, for the rules on the whole picture.
struct TitleCounts {
  int visible = 0, bodies = 0, colouredBodies = 0, onces = 0, highlights = 0, strays = 0;
  int leftmost = Columns + 1, rightmost = 0;
  std::set<uint8_t> cornersUsed, strokesUsed;
  std::set<int> coloursUsed, highlightRowsUsed, heartColoursUsed;
  bool heartBody = false;
};

std::string LogoCharacters(const TitleFacts& title) {
  std::vector<uint8_t> strokes = title.strokes;
  strokes.insert(strokes.end(), title.corners.begin(), title.corners.end());
  strokes.push_back(title.once);
  return Cp437ToUtf8(title.body) + " and the strokes " + CharactersListed(strokes);
}

bool IsStroke(const TitleFacts& title, uint8_t c) {
  return Holds(title.strokes, c) || Holds(title.corners, c) || c == title.once;
}

// The rules on one visible cell of the title, outside its tag.
void CheckTitleCell(Findings& findings, const TitleFacts& title, TitleCounts& counts, int row, int column, uint8_t c,
                    int colour) {
  const CellArea& heart = title.heart;
  if (IsStroke(title, c)) counts.strokesUsed.insert(c);
  if (c != title.body && !IsStroke(title, c)) {
    findings.AddAt("the logo's characters", row, column,
                   Quoted(c) + " is not one of the logo's characters: " + LogoCharacters(title));
  }
  if (colour == title.tag.colour) {
    findings.AddAt(ColourNames[colour], row, column,
                   ColourName(colour) + " is only for " + title.tag.what + " (" + Place(title.tag.place) + ")");
  }
  bool heartColour = colour == title.heartColour || colour == title.heartShade;
  if (Inside(heart, row, column)) {
    if (!heartColour) {
      findings.AddAt("the heart's colours", row, column,
                     ColourName(colour) + " in the heart; it is drawn in " + ColourName(title.heartColour) + " and " +
                         ColourName(title.heartShade));
    }
    counts.heartColoursUsed.insert(colour);
    if (c == title.body && colour == title.heartColour) counts.heartBody = true;
    return;
  }
  if (heartColour) {
    findings.AddAt("the heart's colours", row, column, ColourName(colour) + " outside the heart (" + Place(heart) + ")");
    return;
  }
  if (row > title.logoLastRow) {  // beside the heart: only a few of the logo's stray strokes
    ++counts.strays;
    if (c == title.body || !Holds(title.strayColours, colour)) {
      findings.AddAt("stray strokes", row, column,
                     "beside the heart stand only stray strokes of the logo, in " +
                         ColoursListed(title.strayColours, "or", false));
    }
    return;
  }
  bool highlight = Holds(title.highlightColours, colour);
  if (!highlight && !Holds(title.colours, colour)) {
    findings.AddAt("the logo's colours", row, column, ColourName(colour) + " is not one of the logo's colours");
    return;
  }
  counts.coloursUsed.insert(colour);
  counts.leftmost = std::min(counts.leftmost, column);
  counts.rightmost = std::max(counts.rightmost, column);
  if (highlight) {
    ++counts.highlights;
    counts.highlightRowsUsed.insert(row);
    if (!Holds(title.highlightRows, row)) {
      findings.AddAt("highlights", row, column,
                     ColourName(colour) + " highlight outside rows " + RowsListed(title.highlightRows));
    }
  }
  if (c == title.body && colour == title.bodyColour) ++counts.colouredBodies;
}

// The rules on the title as a whole, from what the pass over its cells counted.
void CheckTitleCounts(Findings& findings, const TitleFacts& title, const TitleCounts& counts) {
  if (counts.leftmost != title.logoFirstColumn || counts.rightmost != title.logoLastColumn) {
    findings.Add("the logo shows from column " + std::to_string(counts.leftmost) + " to column " +
                 std::to_string(counts.rightmost) + ", must show from column " + std::to_string(title.logoFirstColumn) +
                 " to column " + std::to_string(title.logoLastColumn));
  }
  int visible = counts.visible, bodies = counts.bodies;
  if (visible == 0 || bodies * 100 < visible * title.bodyLowPercent || bodies * 100 > visible * title.bodyHighPercent) {
    findings.Add(Quoted(title.body) + " is " + std::to_string(visible ? bodies * 100 / visible : 0) +
                 "% of the visible cells (" + std::to_string(bodies) + " of " + std::to_string(visible) +
                 "), must be between " + std::to_string(title.bodyLowPercent) + "% and " +
                 std::to_string(title.bodyHighPercent) + "%");
  }
  if (counts.colouredBodies * 2 <= bodies) {
    findings.Add("only " + std::to_string(counts.colouredBodies) + " of the " + std::to_string(bodies) + " " +
                 Quoted(title.body) + " are " + ColourName(title.bodyColour) + "; the letters' bodies are " +
                 ColourNames[title.bodyColour]);
  }
  for (uint8_t corner : title.corners) {
    if (!counts.cornersUsed.count(corner)) {
      findings.Add(Quoted(corner) + " (" + std::to_string(corner) + ") is never used; the logo's small curves use each of " +
                   CharactersListed(title.corners));
    }
  }
  std::string missing;
  for (uint8_t stroke : std::set<uint8_t>(title.strokes.begin(), title.strokes.end())) {
    if (counts.strokesUsed.count(stroke)) continue;
    if (!missing.empty()) missing += ' ';
    missing += Quoted(stroke);
  }
  if (!missing.empty()) {
    findings.Add("the strokes " + missing + " are never used; each of " + CharactersListed(title.strokes) +
                 " stands somewhere in the picture");
  }
  if (counts.onces != 1) {
    findings.Add(Quoted(title.once) + " (" + std::to_string(title.once) + ") stands " + std::to_string(counts.onces) +
                 " times, must stand once");
  }
  for (int colour : title.colours) {
    if (!counts.coloursUsed.count(colour)) findings.Add(ColourName(colour) + " is not used in the logo");
  }
  for (int colour : title.highlightColours) {
    if (!counts.coloursUsed.count(colour)) findings.Add("no " + ColourName(colour) + " highlight in the logo");
  }
  for (int row : title.highlightRows) {
    if (!counts.highlightRowsUsed.count(row)) {
      findings.Add(RowName(row) + ": no " + ColoursListed(title.highlightColours, "or", true) + " highlight");
    }
  }
  if (counts.highlights > title.mostHighlights) {
    findings.Add(std::to_string(counts.highlights) + " highlight cells in " +
                 ColoursListed(title.highlightColours, "and", false) + ", must be a few (at most " +
                 std::to_string(title.mostHighlights) + ")");
  }
}

void CheckHeart(Findings& findings, const TitleFacts& title, const TitleCounts& counts) {
  if (!counts.heartBody || !counts.heartColoursUsed.count(title.heartShade)) {
    findings.Add("the heart (" + Place(title.heart) + ") is drawn in " + Quoted(title.body) + " in " +
                 ColourName(title.heartColour) + ", with " + ColourName(title.heartShade));
  }
  if (counts.strays == 0 || counts.strays > title.mostStrays) {
    findings.Add(std::to_string(counts.strays) + " stray strokes beside the heart, must be a few (1-" +
                 std::to_string(title.mostStrays) + ")");
  }
}

// ---------------------------------------------------------------------------------------------------
// The info picture

// Everywhere: the picture's colours, its control characters, where its line characters may stand.
void CheckInfoCharacters(Findings& findings, const InfoFacts& info, const Page& page) {
  const std::string upperRows = Range("row", info.upperFirstRow, info.upperLastRow);
  std::vector<std::string> faceCodes;
  std::vector<int> ruleRows;
  for (uint8_t face : info.faces) faceCodes.push_back(std::to_string(face));
  for (const RowText& rule : info.rules) ruleRows.push_back(rule.row);
  int verticalLines = 0;
  for (int row = 1; row <= page.RowCount(); ++row) {
    for (int column = 1; column <= Columns; ++column) {
      if (!page.Visible(row, column)) continue;
      uint8_t c = page.Character(row, column);
      int colour = page.Foreground(row, column);
      if (!Holds(info.colours, colour)) {
        findings.AddAt("the info colours", row, column, ColourName(colour) + " is not one of the info screen's colours");
      }
      if (c < 32 && !Holds(info.faces, c)) {
        findings.AddAt("control characters", row, column,
                       "character " + std::to_string(c) + "; of codes 0-31 only the faces " + Listed(faceCodes, "and"));
      }
      if (c == info.verticalLine) {
        ++verticalLines;
        if (row < info.upperFirstRow || row > info.upperLastRow) {
          findings.AddAt("the vertical line", row, column,
                         Quoted(c) + " (" + std::to_string(c) + ") belongs in the upper banner, " + upperRows);
        }
      }
      if (c == info.ruleLine && !Holds(ruleRows, row)) {
        findings.AddAt("the rules' line", row, column, Quoted(c) + " (" + std::to_string(c) + ") belongs in the rules only");
      }
    }
  }
  if (verticalLines != 1) {
    findings.Add(Quoted(info.verticalLine) + " (" + std::to_string(info.verticalLine) + ") stands " +
                 std::to_string(verticalLines) + " times, must stand once, in the upper banner");
  }
}

void CheckBlankRows(Findings& findings, const InfoFacts& info, const DecodedStream& decoded) {
  std::map<int, std::pair<int, int>> spans = WrittenSpans(decoded);
  for (int row : info.blankRows) {
    if (spans.count(row)) {
      findings.Add(Place(row, spans[row]) + ": written; rows " + RowsListed(info.blankRows) + " stay blank");
    }
  }
}

// A rule's side from the heading outward thins out: solid next to the heading, dashes and gaps
// toward its end.
bool ThinsOut(const std::string& side, const InfoFacts& info) {
  std::string strokes = side.substr(0, side.find_last_not_of(' ') + 1);
  size_t innermost = strokes.find_first_not_of(' ');
  return innermost != std::string::npos && (uint8_t)strokes[innermost] == info.ruleLine &&
         (uint8_t)strokes.back() == info.ruleDash && strokes.find(' ', innermost) != std::string::npos;
}

void CheckRule(Findings& findings, const InfoFacts& info, const Page& page, const RowText& rule) {
  const int row = rule.row;
  const std::string heading = rule.text;
  std::string text = page.Text(row);
  size_t open = text.find('+');
  size_t close = open == std::string::npos ? std::string::npos : text.find('+', open + 1);
  if (close == std::string::npos || text.find('+', close + 1) != std::string::npos ||
      std::string(text, open + 1, close - open - 1).find_first_not_of(' ') == std::string::npos) {
    findings.Add(RowName(row) + ": must be a rule with \"" + heading + "\" between two '+' at its centre");
    return;
  }
  std::string between = text.substr(open + 1, close - open - 1);
  size_t first = between.find_first_not_of(' '), last = between.find_last_not_of(' ');
  if (between.substr(first, last - first + 1) != heading) {
    findings.Add(RowName(row) + ": the heading between the '+' reads \"" + between + "\", must read \"" + heading + "\"");
  }
  CheckCentred(findings, row, (int)open + 1, (int)close + 1, "the heading with its '+'");
  for (int column = 1; column <= (int)text.size(); ++column) {
    uint8_t c = (uint8_t)text[column - 1];
    bool inHeading = column > (int)open && column <= (int)close + 1;
    if (page.Visible(row, column) && page.Foreground(row, column) != info.ruleColour) {
      findings.AddAt("the rules' colour", row, column, "rules and headings are " + ColourName(info.ruleColour));
    }
    if (!inHeading && c != info.ruleLine && c != info.ruleDash && c != ' ') {
      findings.AddAt("the rules' characters", row, column,
                     Quoted(c) + " in a rule, which is drawn in " + Quoted(info.ruleLine) + " and " + Quoted(info.ruleDash));
    }
  }
  std::string left = text.substr(0, open), right = text.substr(close + 1);
  std::reverse(left.begin(), left.end());
  if (!ThinsOut(left, info) || !ThinsOut(right, info)) {
    findings.Add(RowName(row) + ": the rule must thin out toward both ends: solid " + Quoted(info.ruleLine) +
                 " next to the heading, " + Quoted(info.ruleDash) + " and gaps toward the ends");
  }
}

void CheckTextLine(Findings& findings, const InfoFacts& info, const Page& page, const DecodedStream& decoded, int row) {
  std::optional<std::pair<int, int>> span = VisibleSpan(page, row);
  if (!span) {
    findings.Add(RowName(row) + ": a line of text belongs here");
    return;
  }
  auto [first, last] = *span;
  CheckCentred(findings, row, first, last, "the text");
  for (int column = first; column <= last; ++column) {
    uint8_t c = page.Character(row, column);
    if (!IsLowerText(c)) {
      findings.AddAt("text characters", row, column, Quoted(c) + "; the text is lower-case letters, digits and punctuation");
    } else if (page.Visible(row, column) && page.Foreground(row, column) != info.textColour) {
      findings.AddAt("text colour", row, column, "the text is " + ColourName(info.textColour));
    }
  }
  const std::optional<WrittenCell>& lead = page.At(row, 1);
  if (!lead || decoded.codes[lead->codeIndex].kind != CodeKind::SpaceRun) {
    findings.Add(RowName(row) + ": the blanks in front of the text must be a SpaceRun");
  }
}

// What the lines of text say.
void CheckWording(Findings& findings, const InfoFacts& info, const Page& page, const std::string& phone) {
  for (const RowText& spaced : info.letterSpaced) {
    std::string text = page.Text(spaced.row);
    std::optional<std::string> plain = ReadLetterSpaced(text.substr(std::min(text.size(), text.find_first_not_of(' '))));
    if (plain != spaced.text) {
      findings.Add(RowName(spaced.row) + ": must read \"" + spaced.text +
                   "\" letter-spaced, one blank between letters and two between words");
    }
  }
  for (const RowNaming& naming : info.naming) {
    if (page.Text(naming.row).find(naming.word) == std::string::npos) {
      findings.Add(RowName(naming.row) + ": must name " + naming.what);
    }
  }
  for (int row : info.listRows) {
    std::string text = page.Text(row);
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || !IsList(text.substr(first), info.listSeparator)) {
      findings.Add(RowName(row) + ": must be a list of names separated by \"" + info.listSeparator + "\"");
    }
  }
  std::string phoneRow = page.Text(info.phoneRow);
  if (phoneRow.find(phone) == std::string::npos || phoneRow.find(info.speedUnit) == std::string::npos) {
    findings.Add(RowName(info.phoneRow) + ": must give the telephone number " + phone + " and the modem speed in " +
                 info.speedUnit);
  }
  std::string slogan = page.Text(info.sloganRow);
  if (std::any_of(slogan.begin(), slogan.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    findings.Add(RowName(info.sloganRow) + ": the slogan gives the year in words, without digits");
  }
}

void CheckUpperBanner(Findings& findings, const InfoFacts& info, const Page& page) {
  const TagFacts& tag = info.upperTag;
  std::set<uint8_t> strokesUsed, dotsUsed;
  for (int row = info.upperFirstRow; row <= info.upperLastRow; ++row) {
    for (int column = 1; column <= Columns; ++column) {
      if (!page.Visible(row, column) || Inside(tag.place, row, column)) continue;
      uint8_t c = page.Character(row, column);
      int colour = page.Foreground(row, column);
      if (Holds(info.upperStrokes, c)) {
        strokesUsed.insert(c);
        if (!Holds(info.strokeColours, colour)) {
          findings.AddAt("banner strokes", row, column,
                         "the banner's strokes are " + ColoursListed(info.strokeColours, "or", false));
        }
      } else if (Holds(info.upperDots, c)) {
        dotsUsed.insert(c);
        if (colour != info.dotColour) {
          findings.AddAt("banner texture", row, column, "the dotted texture is " + ColourName(info.dotColour));
        }
      } else {
        findings.AddAt("banner characters", row, column,
                       Quoted(c) + " in the upper banner, which is drawn with " + CharactersListed(info.upperStrokes) +
                           " and dotted with " + CharactersListed(info.upperDots));
      }
      if (colour == tag.colour) findings.AddAt(ColourNames[colour], row, column, ColourName(colour) + " is only for " + tag.what);
    }
  }
  CheckTag(findings, page, tag);
  for (uint8_t c : std::set<uint8_t>(info.upperStrokes.begin(), info.upperStrokes.end())) {
    if (!strokesUsed.count(c)) findings.Add("the upper banner never uses " + Quoted(c));
  }
  for (uint8_t c : std::set<uint8_t>(info.upperDots.begin(), info.upperDots.end())) {
    if (!dotsUsed.count(c)) findings.Add("the upper banner's texture never uses " + Quoted(c));
  }
}

// The lower banner: faces over waves at its left, two tags.
void CheckLowerBanner(Findings& findings, const InfoFacts& info, const Page& page) {
  const std::string faceRows = Range("row", info.faceFirstRow, info.faceLastRow);
  const std::string waveRow = RowName(info.waveRow);
  std::set<int> faceColumns, waveColumns;
  std::set<uint8_t> facesUsed;
  for (int row = 1; row <= page.RowCount(); ++row) {
    for (int column = 1; column <= Columns; ++column) {
      if (!page.Visible(row, column)) continue;
      uint8_t c = page.Character(row, column);
      int colour = page.Foreground(row, column);
      if (Holds(info.faces, c)) {
        facesUsed.insert(c);
        faceColumns.insert(column);
        if (row < info.faceFirstRow || row > info.faceLastRow) {
          findings.AddAt("faces", row, column, "the faces stand in " + faceRows);
        }
        if (colour != info.faceColour) findings.AddAt("faces' colour", row, column, "the faces are " + ColourName(info.faceColour));
      }
      if (c == info.wave) {
        if (row != info.waveRow) findings.AddAt("waves", row, column, Quoted(c) + " stands in " + waveRow);
        if (colour != info.waveColour) {
          findings.AddAt("waves' colour", row, column, "the " + Quoted(c) + " are " + ColourName(info.waveColour));
        }
        waveColumns.insert(column);
      }
      if (row >= info.lowerFirstRow && row <= info.lowerLastRow && !Holds(info.lowerColours, colour)) {
        findings.AddAt("lower banner colours", row, column,
                       "the lower banner is " + ColoursListed(info.lowerColours, "or", false));
      }
    }
  }
  if (facesUsed.size() != info.faces.size()) {
    std::vector<std::string> faces;
    for (uint8_t face : info.faces) faces.push_back(Cp437ToUtf8(face) + " (" + std::to_string(face) + ")");
    findings.Add(faceRows + " must hold a cluster of the faces " + Listed(faces, "and"));
  }
  for (int column : faceColumns) {
    if (!waveColumns.count(column) || column > info.facesLastColumn) {
      findings.Add("the faces stand at the banner's left, over the row of " + Quoted(info.wave) + " (" + waveRow + ")");
      break;
    }
  }
  for (const TagFacts& tag : info.lowerTags) CheckTag(findings, page, tag);
}

}  // namespace

std::vector<std::string> CheckTitleImage(const std::string& name, const std::vector<uint8_t>& stream) {
  const TitleFacts& title = TitlePicture;
  Findings findings(name);
  DecodedStream decoded = DecodeStream(stream);
  CheckShape(findings, stream, decoded, title.stream);
  Page page(decoded);

  TitleCounts counts;
  for (int row = 1; row <= page.RowCount(); ++row) {
    for (int column = 1; column <= Columns; ++column) {
      if (!page.Visible(row, column)) continue;
      uint8_t c = page.Character(row, column);
      ++counts.visible;
      if (c == title.body) ++counts.bodies;
      if (c == title.once) ++counts.onces;
      if (Holds(title.corners, c)) counts.cornersUsed.insert(c);
      if (Inside(title.tag.place, row, column)) continue;  // checked on its own below
      CheckTitleCell(findings, title, counts, row, column, c, page.Foreground(row, column));
    }
  }
  CheckTitleCounts(findings, title, counts);
  CheckTag(findings, page, title.tag);
  CheckHeart(findings, title, counts);
  return findings.Finish();
}

std::vector<std::string> CheckInfoImage(const std::string& name, const std::vector<uint8_t>& stream,
                                        const std::string& phone) {
  const InfoFacts& info = InfoPicture;
  Findings findings(name);
  DecodedStream decoded = DecodeStream(stream);
  CheckShape(findings, stream, decoded, info.stream);
  Page page(decoded);

  CheckInfoCharacters(findings, info, page);
  CheckBlankRows(findings, info, decoded);
  for (const RowText& rule : info.rules) CheckRule(findings, info, page, rule);
  for (int row : info.textRows) CheckTextLine(findings, info, page, decoded, row);
  CheckWording(findings, info, page, phone);
  CheckUpperBanner(findings, info, page);
  CheckLowerBanner(findings, info, page);
  return findings.Finish();
}
