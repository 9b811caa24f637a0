#include "host/web/screen_description.h"

#include <cstring>

#include "host/text/cp437.h"

namespace {

const int StatusRow = 25;  // of a 25-row page: the status row, whose slots the status cycle rewrites

bool IsBlank(uint8_t code) { return code == 0x00 || code == 0x20 || code == 0xFF; }

// Digits and letters, code page 437's accented ones (80h-A5h) and its sharp s among them.
bool IsLetterOrDigit(uint8_t code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
         (code >= 0x80 && code <= 0xA5) || code == 0xE1;
}

// The marks text puts beside its letters. Any other character in a run ($, _, quotes, brackets,
// box drawing) makes the run art.
bool IsTextMark(uint8_t code) { return code != 0 && std::strchr(".,:;!?'-+/%&@", code) != nullptr; }

// The words of a row as they are gathered: those next to each other a blank apart, those art
// stands between a comma apart.
struct RowWords {
  std::string words;
  bool artBetween = false;
  int letters = 0;
};

// A piece at cells [begin, end) of a row, each step-th cell of it, is a word when it holds a letter
// or a digit and nothing but them and text's marks.
bool IsWord(const uint8_t* cells, int begin, int end, int step) {
  bool hasLetter = false;
  for (int column = begin; column < end; column += step) {
    uint8_t code = cells[column * 2];
    if (IsLetterOrDigit(code)) hasLetter = true;
    else if (!IsTextMark(code)) return false;
  }
  return hasLetter;
}

// The piece of the row at cells [begin, end), each step-th cell of it (2: a letter-spaced word).
void AddPiece(RowWords& row, const uint8_t* cells, int begin, int end, int step) {
  if (!IsWord(cells, begin, end, step)) {
    row.artBetween = !row.words.empty();
    return;
  }
  if (!row.words.empty()) row.words += row.artBetween ? ", " : " ";
  row.artBetween = false;
  for (int column = begin; column < end; column += step) {
    row.letters += IsLetterOrDigit(cells[column * 2]);
    AppendUtf8(row.words, Cp437ToUnicode(cells[column * 2]));
  }
}

// A stretch of the row is what lies between wider gaps than a blank. Where it is three or more
// single characters a blank apart, it is a letter-spaced word ("p l i m t"); otherwise each run of
// it between its blanks is a piece.
void AddStretch(RowWords& row, const uint8_t* cells, int begin, int end) {
  bool letterSpaced = end - begin >= 5;
  for (int column = begin; column < end && letterSpaced; ++column)
    letterSpaced = IsBlank(cells[column * 2]) == ((column - begin) % 2 == 1);
  if (letterSpaced) {
    AddPiece(row, cells, begin, end, 2);
    return;
  }
  for (int column = begin; column < end;) {
    int runEnd = column;
    while (runEnd < end && !IsBlank(cells[runEnd * 2])) ++runEnd;
    AddPiece(row, cells, column, runEnd, 1);
    column = runEnd + 1;
  }
}

// Fewer letters and digits than this in a row are a mark in the art (an artist's tag), not text.
const int FewestLettersOfText = 4;

std::string WordsOfRow(const uint8_t* cells, int columns) {
  RowWords row;
  for (int column = 0; column < columns;) {
    while (column < columns && IsBlank(cells[column * 2])) ++column;
    if (column == columns) break;
    int end = column + 1;  // past the stretch: up to a gap of two blanks, or the row's end
    while (end < columns && !(IsBlank(cells[end * 2]) && (end + 1 == columns || IsBlank(cells[(end + 1) * 2])))) ++end;
    AddStretch(row, cells, column, end);
    column = end;
  }
  return row.letters < FewestLettersOfText ? "" : row.words;
}

// Each row is told as a sentence: a row that ends in a comma or a semicolon (a headline run on to
// the next) ends in a full stop instead.
void AppendSentence(std::string& told, std::string words) {
  if (words.empty()) return;
  if (words.back() == ',' || words.back() == ';') words.pop_back();
  if (!told.empty()) told += ' ';
  told += words;
  if (!std::strchr(".:!?", words.back())) told += '.';
}

// The rows that make the screen's phase: all but a 25-row page's status row.
int LastPhaseRow(const DisplayState& display) { return display.rows == StatusRow ? StatusRow - 1 : display.rows; }

}  // namespace

std::string ScreenWords(const DisplayState& display, int firstRow, int lastRow) {
  std::string told;
  for (int row = firstRow; row <= lastRow; ++row)
    AppendSentence(told, WordsOfRow(display.page + (row - 1) * display.columns * 2, display.columns));
  return told;
}

ScreenDescription::ScreenDescription(const std::string& statusLine) : statusLine_(statusLine) {
  std::vector<uint8_t> cells;
  for (char character : statusLine) cells.insert(cells.end(), {uint8_t(character), 0});
  statusWords_ = WordsOfRow(cells.data(), int(statusLine.size()));
}

// The row has the status line's brackets where the program paints them: the slots between them
// hold what the cycle last flashed there. (While the reveal pushes the line in, and on a screen
// whose row 25 is something else, it has not.)
bool ScreenDescription::ShowsStatusLine(const uint8_t* cells, int columns) const {
  if (int(statusLine_.size()) > columns) return false;
  bool bracketSeen = false;
  for (size_t column = 0; column < statusLine_.size(); ++column) {
    char character = statusLine_[column];
    if (character != '(' && character != ')') continue;
    if (cells[column * 2] != uint8_t(character)) return false;
    bracketSeen = true;
  }
  return bracketSeen;
}

bool ScreenDescription::Update(const DisplayState& display) {
  const int lastPhaseRow = LastPhaseRow(display);
  const size_t phaseBytes = size_t(lastPhaseRow) * size_t(display.columns) * 2;
  if (phaseCells_.size() == phaseBytes && std::memcmp(phaseCells_.data(), display.page, phaseBytes) == 0)
    return false;
  phaseCells_.assign(display.page, display.page + phaseBytes);
  std::string phaseWords = ScreenWords(display, 1, lastPhaseRow);
  if (phaseWords.empty() || phaseWords == phaseWords_) return false;
  phaseWords_ = phaseWords;
  words_ = phaseWords;
  if (lastPhaseRow < display.rows && ShowsStatusLine(display.page + lastPhaseRow * display.columns * 2, display.columns))
    AppendSentence(words_, statusWords_);
  return true;
}
