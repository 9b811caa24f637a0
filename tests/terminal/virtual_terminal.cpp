#include "virtual_terminal.h"

#include <vterm.h>

#include "host/text/cp437.h"

namespace {

int OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_ALTSCREEN || prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<VirtualTerminal*>(user)->NoteProperty(int(prop), value->boolean);
  return 1;
}

void OnOutput(const char* bytes, size_t length, void* user) {
  static_cast<VirtualTerminal*>(user)->NoteAnswer(bytes, length);
}

std::string Utf8Of(uint32_t character) {
  std::string text;
  AppendUtf8(text, char32_t(character));
  return text;
}

const VTermScreenCallbacks Callbacks = {
    nullptr, nullptr, nullptr, OnSetTermProp, nullptr, nullptr, nullptr, nullptr,
};

VirtualTerminal::Colour ColourOf(const VTermScreen* screen, VTermColor colour, bool background) {
  VirtualTerminal::Colour out;
  out.isDefault = background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour);
  if (VTERM_COLOR_IS_INDEXED(&colour)) out.index = colour.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen, &colour);
  out.red = colour.rgb.red;
  out.green = colour.rgb.green;
  out.blue = colour.rgb.blue;
  return out;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int columns, int rows) : columns_(columns), rows_(rows) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &Callbacks, this);
  vterm_output_set_callback(vterm_, OnOutput, this);
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vterm_); }

void VirtualTerminal::SetDefaultColours(int foregroundRgb, int backgroundRgb) {
  VTermColor foreground, background;
  vterm_color_rgb(&foreground, uint8_t(foregroundRgb >> 16), uint8_t(foregroundRgb >> 8), uint8_t(foregroundRgb));
  vterm_color_rgb(&background, uint8_t(backgroundRgb >> 16), uint8_t(backgroundRgb >> 8), uint8_t(backgroundRgb));
  vterm_state_set_default_colors(vterm_obtain_state(vterm_), &foreground, &background);
}

void VirtualTerminal::NoteProperty(int prop, bool value) {
  if (prop == VTERM_PROP_ALTSCREEN) altScreen_ = value;
  if (prop == VTERM_PROP_CURSORVISIBLE) cursorVisible_ = value;
}

void VirtualTerminal::Write(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

std::string VirtualTerminal::TakeAnswers() {
  std::string answers;
  answers.swap(answers_);
  return answers;
}

void VirtualTerminal::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(vterm_, rows, columns);
}

VirtualTerminal::Cell VirtualTerminal::CellAt(int column, int row) const {
  VTermScreenCell cell;
  VTermPos position{row - 1, column - 1};
  Cell out;
  if (!vterm_screen_get_cell(screen_, position, &cell)) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) out.text += Utf8Of(cell.chars[i]);
  if (out.text.empty()) out.text.push_back(' ');
  out.foreground = ColourOf(screen_, cell.fg, false);
  out.background = ColourOf(screen_, cell.bg, true);
  out.underline = cell.attrs.underline != 0;
  out.reverse = cell.attrs.reverse != 0;
  out.bold = cell.attrs.bold != 0;
  return out;
}

std::string VirtualTerminal::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += CellAt(column, row).text;
  return text;
}

std::vector<std::string> VirtualTerminal::ScreenText() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= rows_; ++row) rows.push_back(RowText(row));
  return rows;
}

int VirtualTerminal::CursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

int VirtualTerminal::CursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}
