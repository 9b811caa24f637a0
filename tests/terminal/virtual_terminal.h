// A terminal emulator for the tests (libvterm): what the front end writes goes in, and the screen
// comes out as a person would read it, cell by cell with its colours, along with the terminal's
// modes (alternate screen, cursor) and the answers it gives to queries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

class VirtualTerminal {
 public:
  VirtualTerminal(int columns, int rows);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Write(std::string_view bytes);
  std::string TakeAnswers();  // what the terminal sent back (answers to queries)
  void Resize(int columns, int rows);
  // The terminal's own colours, where a cell names none (libvterm's: light grey on black).
  void SetDefaultColours(int foregroundRgb, int backgroundRgb);

  struct Colour {
    int red = 0, green = 0, blue = 0;
    int index = -1;         // for indexed colours: 0-255
    bool isDefault = false; // the terminal's own colour
    bool operator==(const Colour&) const = default;
  };
  struct Cell {
    std::string text;  // UTF-8; a blank cell as a space
    Colour foreground, background;
    bool underline = false, reverse = false, bold = false;
  };
  Cell CellAt(int column, int row) const;  // from 1
  std::string RowText(int row) const;      // every cell of the row, blanks as spaces
  std::vector<std::string> ScreenText() const;

  bool AltScreen() const { return altScreen_; }
  bool CursorVisible() const { return cursorVisible_; }
  int CursorColumn() const;  // from 1
  int CursorRow() const;
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // For libvterm's callbacks.
  void NoteProperty(int prop, bool value);
  void NoteAnswer(const char* bytes, size_t length) { answers_.append(bytes, length); }

 private:

  VTerm* vterm_;
  VTermScreen* screen_;
  int columns_, rows_;
  bool altScreen_ = false, cursorVisible_ = true;
  std::string answers_;
};
