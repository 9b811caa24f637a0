// The program's two pictures: read from the files in images/art/, crunched into the streams that the
// program unpacks, and checked against what the title and info screens need of them.
//
// THE PICTURE FILES (the files themselves explain this again in their headers)
//
//   Lines starting with '#' are comments, and so are blank lines outside the two layers.
//   "opening colour: X"  the foreground (one hex digit) that the stream sets first of all.
//   "[characters]"       the character layer follows: one line per screen row, from row 1 on, each
//                        written "RR|cells": the row number right-aligned in two places, a bar, and
//                        the row's cells from column 1 on, code page 437 written as UTF-8 (─ is 196,
//                        ☺ is 1, ² is 253). What stands after the last visible cell does not count.
//   "[colours]"          the colour layer: the same rows in the same order, "RR|digits" with one hex
//                        digit (the foreground, 0-f) under every visible cell and a blank under every
//                        blank one; or "RR=X": every visible cell of the row has foreground X.
//
// THE CRUNCH RULE
//
// One picture gives exactly one stream, so that its length follows from the art alone: to make a
// picture hit its length, change the art.
//
//   - The stream opens with SetForeground(opening colour) and SetBackground(black): X, 16.
//   - Every row of the character layer, blank or not, is written and then ended with one NextRow
//     (24): a layer of n rows leaves the row start at row n + 1. A blank row is a NextRow alone.
//   - A row is written from column 1 up to its last visible cell; the blanks after it are never
//     written. Its cells are taken in runs of one character (and, for visible cells, one colour):
//       blanks:           3 or more are SpaceRun 25,n (n + 1 blanks); 1 or 2 are literal 32s;
//       characters 32-255: 4 or more are CharRun 26,n,c; 1 to 3 are literals;
//       characters 0-31:  always CharRun, 26,0,c for a single cell.
//     A run longer than 256 cells is cut into pieces of 256 from its start, and what is left over
//     follows the same rule.
//   - SetForeground(c) stands just before a run of visible cells whose colour c differs from the
//     stream's current foreground, and nowhere else: blanks show no foreground, so they never
//     change it, and the colour carries on across rows.
//   - SetBackground, ToggleBlink and the codes 28-31 are never written after the opening.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

const uint8_t BlankCharacter = ' ';

struct ArtCell {
  uint8_t character = BlankCharacter;
  uint8_t colour = 0;  // 0-15; a blank has none and keeps 0
};

struct ScreenArt {
  std::string name;  // what messages call it: the path of its file
  uint8_t openingColour = 0;
  std::vector<std::vector<ArtCell>> rows;  // row 1 first; each row ends at its last visible cell
};

// Reads the text of a picture file. Every fault goes into problems as "<name>: ...", with the row
// and column where there is one; the art returned is then not to be used.
ScreenArt ParseScreenArt(const std::string& name, const std::string& text,
                         std::vector<std::string>& problems);
ScreenArt ReadScreenArt(const std::string& path, std::vector<std::string>& problems);

// Puts text (ASCII) over the cells of the one place where the layer holds placeholder, in the
// placeholder's colours. Both have the same length; a placeholder found other than once is a fault.
void FillPlaceholder(ScreenArt& art, const std::string& placeholder, const std::string& text,
                     std::vector<std::string>& problems);

// The crunched stream of the art, by the rule above.
std::vector<uint8_t> CrunchScreenArt(const ScreenArt& art);

// A stream read back code by code, the way the program's decoder reads it, with every cell it
// writes on a page of 80 columns.
enum class CodeKind { SetForeground, SetBackground, NextRow, SpaceRun, CharRun, ToggleBlink, Unused, Literal };

struct StreamCode {
  size_t offset;   // of the code's first byte
  CodeKind kind;
  uint8_t value;   // the colour, the run's count byte, or the literal
  int row;         // the row whose start the code runs from (row 1 at the stream's start)
};

struct WrittenCell {
  int row, column;  // both from 1; a cell past column 80 lands in column 1 of the row below
  uint8_t character, attribute;
  size_t codeIndex;  // into DecodedStream::codes
  bool spilled;      // lies past the 80th column of the row it was written from
};

struct DecodedStream {
  std::vector<StreamCode> codes;
  std::vector<WrittenCell> cells;
  bool endsOnWholeCode = true;
  int finalRowStart = 1;  // the row where the row start stands at the end
};

DecodedStream DecodeStream(const std::vector<uint8_t>& stream);

// What the title and the info screen need of their pictures (the tables of picture_facts.h): every
// rule broken gives one message "<name>: ...". Empty when the stream may go into the program.
std::vector<std::string> CheckTitleImage(const std::string& name, const std::vector<uint8_t>& stream);
std::vector<std::string> CheckInfoImage(const std::string& name, const std::vector<uint8_t>& stream,
                                        const std::string& phone);
