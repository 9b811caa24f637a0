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

bool IsWord(const std::string& run) {
  bool hasLetter = false;
  for (char character : run) {
    uint8_t code = uint8_t(character);
    if (IsLetterOrDigit(code)) hasLetter = true;
    else if (!IsTextMark(code)) return false;
  }
  return hasLetter;
}

// A row's runs of characters between blanks, in order. Where three or more runs of one character
// stand a single blank apart, between wider gaps, they are a letter-spaced word ("p l i m t"), taken
// as one run.
std::vector<std::string> RunsOfRow(const uint8_t* cells, int columns) {
  std::vector<std::string> runs;
  int column = 0;
  while (column < columns) {
    while (column < columns && IsBlank(cells[column * 2])) ++column;
    if (column == columns) break;
    // A stretch of runs a single blank apart.
    std::vector<std::string> stretch;
    bool letterSpaced = true;
    for (;;) {
      std::string run;
      while (column < columns && !IsBlank(cells[column * 2])) run.push_back(char(cells[column++ * 2]));
      letterSpaced = letterSpaced && run.size() == 1;
      stretch.push_back(run);
      bool oneBlank = column + 1 < columns && IsBlank(cells[column * 2]) && !IsBlank(cells[(column + 1) * 2]);
      if (!oneBlank) break;
      ++column;
    }
    if (letterSpaced && stretch.size() >= 3) {
      std::string word;
      for (const std::string& letter : stretch) word += letter;
      runs.push_back(word);
    } else {
      runs.insert(runs.end(), stretch.begin(), stretch.end());
    }
  }
  return runs;
}

// Fewer letters and digits than this in a row are a mark in the art (an artist's tag), not text.
const int FewestLettersOfText = 4;

// The row's words: those next to each other a blank apart, those art stands between a comma apart.
std::string RowWords(const uint8_t* cells, int columns) {
  std::string words;
  bool artBetween = false;
  int letters = 0;
  for (const std::string& run : RunsOfRow(cells, columns)) {
    if (!IsWord(run)) {
      artBetween = !words.empty();
      continue;
    }
    if (!words.empty()) words += artBetween ? ", " : " ";
    artBetween = false;
    for (char character : run) {
      letters += IsLetterOrDigit(uint8_t(character));
      AppendUtf8(words, Cp437ToUnicode(uint8_t(character)));
    }
  }
  return letters < FewestLettersOfText ? "" : words;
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
    AppendSentence(told, RowWords(display.page + (row - 1) * display.columns * 2, display.columns));
  return told;
}

ScreenDescription::ScreenDescription(const std::string& statusLine) : statusLine_(statusLine) {
  std::vector<uint8_t> cells;
  for (char character : statusLine) cells.insert(cells.end(), {uint8_t(character), 0});
  statusWords_ = RowWords(cells.data(), int(statusLine.size()));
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
