// What the title screen and the info screen need of their pictures, as one table for each picture
// (title_picture.cpp, info_picture.cpp) that the rules in picture_rules.cpp read. Every row, column,
// colour, character and length a rule checks stands in its picture's table and nowhere else; the
// messages are made from the same numbers.
//
// The tables live with the compiler, not beside the art: they say what the program needs of a picture,
// which the artist is not to loosen while drawing it, and as C++ data every field is checked when the
// compiler is built, where a data file would need a reader and messages of its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

// Columns firstColumn..lastColumn of one row, all from 1.
struct CellSpan {
  int row, firstColumn, lastColumn;
};

// Rows firstRow..lastRow, columns firstColumn..lastColumn.
struct CellArea {
  int firstRow, lastRow, firstColumn, lastColumn;
};

// The stream as a whole: its length, its first and last codes, and where it writes.
struct StreamFacts {
  size_t length;
  std::vector<uint8_t> opening, closing;
  int closingRow, closingColumn;  // where the closing codes write their first cell
  int rows;                       // of the character layer: one NextRow each
  int trailingNextRows;           // the NextRows at its very end
  int firstRow, lastRow;          // the only rows written
  int lastColumn;                 // no cell right of it
};

// A signature: its cells all visible, in its colour where it has one, spelt as its pattern says, and
// with nothing visible beside it where it stands alone.
struct TagFacts {
  CellSpan place;
  const char* what;     // "the artist's tag"
  bool alone;
  int colour;           // -1: any colour
  const char* pattern;  // one character a cell, 'a' for any lower-case letter; nullptr: any characters
  const char* spelt;    // the pattern in words
};

struct TitleFacts {
  StreamFacts stream;

  // The logo: everything down to its last row but the tag, showing from its first to its last column.
  int logoLastRow, logoFirstColumn, logoLastColumn;
  uint8_t body;                      // the character it is mainly drawn in
  int bodyLowPercent, bodyHighPercent;  // of all visible cells
  int bodyColour;                    // of more than half of the body's cells in the logo
  std::vector<uint8_t> strokes;      // each stands somewhere outside the tag
  std::vector<uint8_t> corners;      // each stands somewhere
  uint8_t once;                      // stands exactly once
  std::vector<int> colours;          // each is used in the logo
  std::vector<int> highlightColours;  // each is used in the logo, in the highlight rows only
  std::vector<int> highlightRows;    // each has a highlight
  int mostHighlights;

  TagFacts tag;  // its colour is for it alone

  // The heart under the logo, in its colour and its shade, with the body character in its colour.
  CellArea heart;
  int heartColour, heartShade;

  // Beside the heart, below the logo: a few stray strokes, none of them the body character.
  std::vector<int> strayColours;
  int mostStrays;
};

// A row and the text it holds.
struct RowText {
  int row;
  const char* text;
};

// A row that names something: it holds the word.
struct RowNaming {
  int row;
  const char* word;
  const char* what;  // "a development team"
};

struct InfoFacts {
  StreamFacts stream;

  std::vector<int> colours;     // the only colours anywhere
  std::vector<uint8_t> faces;   // the only characters of 0-31
  std::vector<int> blankRows;

  // The rules: a heading between two '+' at the centre, in the line character and the dash, thinning
  // out toward both ends; the line character stands nowhere else.
  std::vector<RowText> rules;
  uint8_t ruleLine, ruleDash;
  int ruleColour;

  // The lines of text: centred, lower-case, behind a SpaceRun.
  std::vector<int> textRows;
  int textColour;
  std::vector<RowText> letterSpaced;  // one blank between letters, two between words
  std::vector<RowNaming> naming;
  std::vector<int> listRows;          // names separated by listSeparator
  const char* listSeparator;
  int phoneRow;                       // the board's number and the modem speed in speedUnit
  const char* speedUnit;
  int sloganRow;                      // no digits

  // The upper banner: strokes in their colours, a dotted texture in its colour, one vertical line
  // (which stands nowhere else), and a tag whose colour is for it alone there.
  int upperFirstRow, upperLastRow;
  std::vector<uint8_t> upperStrokes;  // each used
  std::vector<int> strokeColours;
  std::vector<uint8_t> upperDots;     // each used
  int dotColour;
  uint8_t verticalLine;
  TagFacts upperTag;

  // The lower banner: its colours, the faces over a row of waves at its left, two tags.
  int lowerFirstRow, lowerLastRow;
  std::vector<int> lowerColours;
  int faceFirstRow, faceLastRow, faceColour, facesLastColumn;
  uint8_t wave;
  int waveRow, waveColour;
  std::vector<TagFacts> lowerTags;
};

extern const TitleFacts TitlePicture;
extern const InfoFacts InfoPicture;
