#include "host/common/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace {

size_t PageBytes(const DisplayState& display) { return size_t(display.columns) * display.rows * 2; }
size_t GlyphBytes(const DisplayState& display) { return size_t(256) * display.glyphStride; }

void Include(PictureChange& change, int row) {
  if (change.lastRow < change.firstRow) {
    change.firstRow = change.lastRow = row;
    return;
  }
  change.firstRow = std::min(change.firstRow, row);
  change.lastRow = std::max(change.lastRow, row);
}

bool RowBlinks(const uint8_t* page, int columns, int row) {
  for (int column = 0; column < columns; ++column)
    if (page[(row * columns + column) * 2 + 1] & 0x80) return true;
  return false;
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
    Keep(display);
    return change;
  }
  const size_t rowBytes = size_t(display.columns) * 2;
  for (int row = 0; row < display.rows; ++row)
    if (std::memcmp(page_.data() + row * rowBytes, display.page + row * rowBytes, rowBytes) != 0) Include(change, row);
  if (display.blinkVisible != shape_.blinkVisible)
    for (int row = 0; row < display.rows; ++row)
      if (RowBlinks(display.page, display.columns, row)) Include(change, row);
  Cursor cursor = CursorOf(display);
  if (!(cursor == cursor_)) {
    if (cursor_.visible) Include(change, cursor_.row - 1);
    if (cursor.visible) Include(change, cursor.row - 1);
  }
  if (change.Any()) std::memcpy(page_.data(), display.page, page_.size());
  shape_ = display;
  cursor_ = cursor;
  return change;
}
