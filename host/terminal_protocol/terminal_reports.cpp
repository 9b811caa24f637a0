/*
 * Recognises the terminal's reports among complete control and application strings and turns each
 * into a TerminalInput of the matching kind. The final byte and the intermediates choose the
 * report, and NumberList reads its parameters. A sequence that does not fit gives nothing, so the
 * caller can try it as something else.
 */
#include "host/terminal_protocol/terminal_reports.h"

#include <vector>

namespace {

// Bounds the list a terminal can make this hold: a semicolon that would start a 33rd number
// refuses the whole list.
const size_t MostAttributes = 32;
// CTerm's answer to the device attributes query begins with "CTerm" in decimal; its version follows.
const char CtermAttributes[] = "=67;84;101;114;109";

// Numbers separated by ';', an empty one as 0; nothing when anything else is in the list.
std::optional<std::vector<int>> NumberList(std::string_view text) {
  // Starting with one zero makes an empty text the list 0, and "4;;7" the list 4, 0, 7.
  std::vector<int> numbers(1, 0);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Digits past the sixth are dropped, so a number stays at 999999 or below and cannot
      // overflow.
      if (numbers.back() < 100000) numbers.back() = numbers.back() * 10 + (c - '0');
    } else if (c == ';' && numbers.size() < MostAttributes) {
      numbers.push_back(0);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

}  // namespace

std::optional<TerminalInput> ReportOfControlSequence(std::string_view parameters, std::string_view intermediates,
                                                     char final) {
  if (final == 'y' && intermediates == "$" && !parameters.empty() && parameters[0] == '?') {
    auto numbers = NumberList(parameters.substr(1));
    if (!numbers || numbers->size() != 2) return std::nullopt;
    TerminalInput input;
    input.kind = TerminalInput::Kind::ModeReport;
    input.mode = (*numbers)[0];
    input.modeState = (*numbers)[1];
    return input;
  }
  // The mode report above is the one form with an intermediate; the rest must have none.
  if (!intermediates.empty()) return std::nullopt;
  if (final == 'c' && parameters.rfind(CtermAttributes, 0) == 0) {
    TerminalInput input;
    input.kind = TerminalInput::Kind::DeviceAttributes;
    input.cterm = true;
    return input;
  }
  if (final == 'c' && !parameters.empty() && parameters[0] == '?') {
    auto attributes = NumberList(parameters.substr(1));
    if (!attributes) return std::nullopt;
    // The size test keeps a lone 0, so the list is not left empty.
    if (attributes->size() > 1 && attributes->back() == 0) attributes->pop_back();  // "62;" as kitty ends it
    TerminalInput input;
    input.kind = TerminalInput::Kind::DeviceAttributes;
    input.attributes = *attributes;
    return input;
  }
  if (final == 't') {
    auto numbers = NumberList(parameters);
    if (!numbers || numbers->size() != 3 || ((*numbers)[0] != 4 && (*numbers)[0] != 6)) return std::nullopt;
    TerminalInput input;
    input.kind = TerminalInput::Kind::WindowReport;
    input.report = (*numbers)[0];
    input.height = (*numbers)[1];
    input.width = (*numbers)[2];
    return input;
  }
  return std::nullopt;
}

std::optional<TerminalInput> ReportOfApplicationString(std::string_view text) {
  // The empty test must precede the look at the first byte.
  if (text.empty() || text[0] != 'G') return std::nullopt;
  TerminalInput input;
  input.kind = TerminalInput::Kind::GraphicsAnswer;
  input.graphics = std::string(text.substr(1));
  return input;
}
