#include "host/pictures/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace {

size_t PageBytes(const DisplayState& display) { return size_t(display.columns) * display.rows * 2; }
size_t GlyphBytes(const DisplayState& display) { return size_t(256) * display.glyphStride; }

// Cells firstColumn to lastColumn of the row changed.
void Include(PictureChange& change, int row, int firstColumn, int lastColumn) {
  if (change.lastRow < change.firstRow) {
    change.firstRow = change.lastRow = row;
    change.firstColumn = firstColumn;
    change.lastColumn = lastColumn;
    return;
  }
  change.firstRow = std::min(change.firstRow, row);
  change.lastRow = std::max(change.lastRow, row);
  change.firstColumn = std::min(change.firstColumn, firstColumn);
  change.lastColumn = std::max(change.lastColumn, lastColumn);
}

void IncludeDifferences(PictureChange& change, const uint8_t* before, const uint8_t* now, int columns, int row) {
  int first = 0, last = columns - 1;
  while (first < columns && before[first * 2] == now[first * 2] && before[first * 2 + 1] == now[first * 2 + 1]) ++first;
  if (first == columns) return;
  while (before[last * 2] == now[last * 2] && before[last * 2 + 1] == now[last * 2 + 1]) --last;
  Include(change, row, first, last);
}

void IncludeBlinking(PictureChange& change, const uint8_t* cells, int columns, int row) {
  int first = -1, last = -1;
  for (int column = 0; column < columns; ++column) {
    if (!(cells[column * 2 + 1] & 0x80)) continue;
    if (first < 0) first = column;
    last = column;
  }
  if (first >= 0) Include(change, row, first, last);
}

}  // namespace

PictureTracker::Cursor PictureTracker::CursorOf(const DisplayState& display) {
  Cursor cursor;
  cursor.visible = display.cursorShown && display.cursorBlinkOn && display.cursorRow >= 1 &&
                   display.cursorRow <= display.rows && display.cursorColumn >= 1 &&
                   display.cursorColumn <= display.columns;
  if (!cursor.visible) return cursor;
  cursor.column = display.cursorColumn;
  cursor.row = display.cursorRow;
  cursor.start = display.cursorStart;
  cursor.end = display.cursorEnd;
  return cursor;
}

bool PictureTracker::SameShape(const DisplayState& display) const {
  const DisplayState& s = shape_;
  return s.mode == display.mode && s.columns == display.columns && s.rows == display.rows &&
         s.characterSet == display.characterSet && s.glyphHeight == display.glyphHeight &&
         s.glyphStride == display.glyphStride && s.cellWidth == display.cellWidth &&
         s.scanLines == display.scanLines && s.monochrome == display.monochrome &&
         std::memcmp(glyphs_.data(), display.glyphs, glyphs_.size()) == 0;
}

void PictureTracker::Keep(const DisplayState& display) {
  seen_ = true;
  shape_ = display;
  page_.assign(display.page, display.page + PageBytes(display));
  glyphs_.assign(display.glyphs, display.glyphs + GlyphBytes(display));
  cursor_ = CursorOf(display);
}

PictureChange PictureTracker::Update(const DisplayState& display) {
  PictureChange change;
  if (!seen_ || !SameShape(display)) {
    change.whole = true;
    change.firstRow = change.firstColumn = 0;
    change.lastRow = display.rows - 1;
    change.lastColumn = display.columns - 1;
    Keep(display);
    return change;
  }
  const size_t rowBytes = size_t(display.columns) * 2;
  for (int row = 0; row < display.rows; ++row) {
    const uint8_t* before = page_.data() + row * rowBytes;
    const uint8_t* now = display.page + row * rowBytes;
    if (std::memcmp(before, now, rowBytes) != 0) IncludeDifferences(change, before, now, display.columns, row);
  }
  if (display.blinkVisible != shape_.blinkVisible)
    for (int row = 0; row < display.rows; ++row) IncludeBlinking(change, display.page + row * rowBytes, display.columns, row);
  Cursor cursor = CursorOf(display);
  if (!(cursor == cursor_)) {
    if (cursor_.visible) Include(change, cursor_.row - 1, cursor_.column - 1, cursor_.column - 1);
    if (cursor.visible) Include(change, cursor.row - 1, cursor.column - 1, cursor.column - 1);
  }
  if (change.Any()) std::memcpy(page_.data(), display.page, page_.size());
  shape_ = display;
  cursor_ = cursor;
  return change;
}
