// What of the picture changed since it was last looked at: the cells whose look differs
// (their characters or attributes, blinking characters at a change of the blink's phase, the
// cursor's cell at a change of its own), or the whole picture when its size, mode or character set
// changed. The window and the recorders ask it at each refresh and draw only what it names.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/virtual/machine_types.h"

// The cells that changed lie in rows firstRow to lastRow and columns firstColumn to lastColumn.
struct PictureChange {
  bool whole = false;
  int firstRow = 0, lastRow = -1;  // from 0; none when lastRow < firstRow
  int firstColumn = 0, lastColumn = -1;
  bool Any() const { return whole || lastRow >= firstRow; }
};

class PictureTracker {
 public:
  // Compares the display with the one seen last and keeps it for next time. The first call, and
  // the first after Forget, report the whole picture.
  PictureChange Update(const DisplayState& display);
  void Forget() { seen_ = false; }

 private:
  struct Cursor {
    bool visible = false;
    int column = 0, row = 0;
    uint8_t start = 0, end = 0;
    bool operator==(const Cursor&) const = default;
  };
  static Cursor CursorOf(const DisplayState& display);
  bool SameShape(const DisplayState& display) const;
  void Keep(const DisplayState& display);

  bool seen_ = false;
  DisplayState shape_;  // the last display's fields; its pointers are not used
  std::vector<uint8_t> page_, glyphs_;
  Cursor cursor_;
};
