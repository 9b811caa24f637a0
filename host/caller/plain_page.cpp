#include "host/caller/plain_page.h"

#include "host/terminal_protocol/terminal_charset.h"
#include "host/text/cp437.h"

namespace {

std::string RowText(const DisplayState& display, int row) {
  std::string text;
  const uint8_t* cells = display.page + row * display.columns * 2;
  for (int column = 0; column < display.columns; ++column) text += AsciiShape(Cp437ToUnicode(cells[column * 2]));
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

std::string PlainPage::Text(const DisplayState& display) {
  std::vector<std::string> rows;
  for (int row = 0; row < display.rows; ++row) rows.push_back(RowText(display, row));
  size_t first = 0, last = rows.size();
  while (first < last && rows[first].empty()) ++first;
  while (last > first && rows[last - 1].empty()) --last;
  std::string out;
  for (size_t row = first; row < last; ++row) out += rows[row] + "\r\n";
  return out;
}

std::vector<std::string> PlainPage::AboveLastRow(const DisplayState& display) const {
  std::vector<std::string> rows;
  for (int row = 0; row + 1 < display.rows; ++row) rows.push_back(RowText(display, row));
  return rows;
}

std::string PlainPage::Frame(const DisplayState& display, uint64_t nowNs) {
  std::vector<std::string> rows = AboveLastRow(display);
  if (rows != seen_) {
    seen_ = rows;
    seenSinceNs_ = nowNs;
    return std::string();
  }
  if (nowNs - seenSinceNs_ < SettleNs || rows == written_) return std::string();
  std::string text = Text(display);
  if (text.empty()) return std::string();
  written_ = rows;
  std::string out = wroteAny_ ? "\r\n" : "";
  wroteAny_ = true;
  return out + text;
}

std::string PlainPage::LastPage(const DisplayState& display) {
  std::string out = wroteAny_ ? "\r\n" : "";
  wroteAny_ = true;
  written_ = AboveLastRow(display);
  return out + Text(display);
}
