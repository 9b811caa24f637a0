// What the page tells people who cannot see its canvas: the words on the screen, told again only
// when the screen's phase changes (the title, the info screen, the credits), never at a flash of the
// status row. The words are the screen's readable text: its art (the logo, rules, frames) left out,
// a letter-spaced word as the word, the pieces of a row that art keeps apart divided by commas,
// each row a sentence.
//
// A phase is what the screen shows outside its status row (row 25 of a 25-row page), whose slots the
// status cycle keeps rewriting: when the words there change, the words of the whole screen are told,
// the status row's as the program paints it (the board's name and number among them) where the row
// has the status line's brackets. A screen without words there (the blank page at power-on, the last step of the wipe)
// tells nothing, so the words told before stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"

// The readable text of rows firstRow to lastRow (from 1), as told; empty where they have none.
std::string ScreenWords(const DisplayState& display, int firstRow, int lastRow);

class ScreenDescription {
 public:
  // statusLine: the status row as the program paints it, before the cycle flashes its slots (code
  // page 437), told for the row whatever it flashes.
  explicit ScreenDescription(const std::string& statusLine);

  // True when the screen entered a new phase: its words are then in Words().
  bool Update(const DisplayState& display);
  const std::string& Words() const { return words_; }

 private:
  bool ShowsStatusLine(const uint8_t* cells, int columns) const;

  const std::string statusLine_;
  std::vector<uint8_t> phaseCells_;  // the cells outside the status row, when last looked at
  std::string phaseWords_;                // their words, when last told
  std::string words_;                     // the whole screen's, when last told
  std::string statusWords_;               // the status line's
};
