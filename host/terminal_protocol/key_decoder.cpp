#include "host/terminal_protocol/key_decoder.h"

#include <algorithm>
#include <optional>

#include "host/text/cp437.h"
#include "host/keys/key_names.h"
#include "host/keys/pc_keyboard.h"
#include "host/text/utf8.h"
#include "host/terminal_protocol/terminal_reports.h"

namespace {

const uint8_t Esc = 0x1B;
const uint8_t Bell = 0x07;
const uint8_t CtrlC = 0x03;
const size_t LongestSequence = 64;    // anything longer is no key: passed over up to its final byte
const size_t LongestSingleShift = 8;  // ESC O, modifier digits and the final byte
const size_t LongestAnswer = 64;      // of an application string: what is kept of it

using namespace PcKeys;

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). Meta counts as Alt; Ctrl and
// Alt together name no key of a PC.
std::optional<uint16_t> WithModifier(const ModifiedKey& key, int modifier) {
  if (modifier < 1 || modifier > 16) return std::nullopt;
  int bits = modifier - 1;
  bool shift = bits & 1, alt = bits & (2 | 8), control = bits & 4;
  uint16_t code = key.With(shift, control, alt);
  if (code == 0) return std::nullopt;
  return code;
}

TerminalInput KeyInput(uint16_t code) {
  TerminalInput input;
  input.key = KeyStroke{code, false};
  return input;
}

// A control character typed alone: what the BIOS stores for that Ctrl combination.
std::optional<TerminalInput> ControlKey(uint8_t byte) {
  switch (byte) {
    case 0x00: return KeyInput(0x0300);  // Ctrl-2 (Ctrl-@)
    case 0x03: {                         // Ctrl-C: the break key
      TerminalInput input;
      input.key = KeyStroke{0, true};
      return input;
    }
    case 0x08: return KeyInput(0x0E08);  // Backspace as some terminals send it
    case 0x09: return KeyInput(0x0F09);  // Tab
    case 0x0A: return KeyInput(0x1C0A);  // Ctrl-Enter
    case 0x0D: return KeyInput(0x1C0D);  // Enter
    case 0x1C: return KeyInput(0x2B1C);  // Ctrl-backslash
    case 0x1D: return KeyInput(0x1B1D);  // Ctrl-]
    case 0x1E: return KeyInput(0x071E);  // Ctrl-6
    case 0x1F: return KeyInput(0x0C1F);  // Ctrl-minus
    case 0x7F: return KeyInput(0x0E08);  // Backspace
    default: break;
  }
  if (byte >= 0x01 && byte <= 0x1A)  // Ctrl with a letter: the letter's scan code, 01h-1Ah
    return KeyInput(ControlLetterKey(char('a' + byte - 1)));
  return std::nullopt;
}

struct Parameters {
  char privateMarker = 0;  // '?', '<', '=' or '>' before the numbers
  int values[4] = {0, 0, 0, 0};
  int count = 0;
  bool bad = false;
};

Parameters ReadParameters(const uint8_t* first, const uint8_t* last) {
  Parameters p;
  const uint8_t* at = first;
  if (at < last && (*at == '?' || *at == '<' || *at == '=' || *at == '>')) p.privateMarker = char(*at++);
  if (at == last) return p;
  p.count = 1;
  for (; at < last; ++at) {
    if (*at >= '0' && *at <= '9') {
      int& value = p.values[p.count - 1];
      if (value < 100000) value = value * 10 + (*at - '0');
    } else if (*at == ';') {
      if (p.count == 4) {
        p.bad = true;
        return p;
      }
      ++p.count;
    } else {
      p.bad = true;  // ':' sub-parameters and the like: nothing a key of ours sends
      return p;
    }
  }
  return p;
}

int ModifierOf(const Parameters& p) { return p.count >= 2 ? (p.values[1] == 0 ? 1 : p.values[1]) : 1; }

// A complete control sequence ESC [ parameters intermediates final.
// The final byte shared by CSI and SS3 forms: the cursor keys, Home, End and F1-F4 (P-S); F1-F4
// are made in function, which the result then points to.
const ModifiedKey* CursorOrFunctionKey(uint8_t final, ModifiedKey& function) {
  switch (final) {
    case 'A': return &Up;
    case 'B': return &Down;
    case 'C': return &Right;
    case 'D': return &Left;
    case 'H': return &Home;
    case 'F': return &End;
    case 'P': case 'Q': case 'R': case 'S':
      function = FunctionKey(final - 'P' + 1);
      return &function;
    default: return nullptr;
  }
}

// CTerm's answer to the device attributes query: "CTerm" in decimal, then its version.
bool IsCtermAttributes(std::string_view parameters, std::string_view intermediates, uint8_t final) {
  return final == 'c' && intermediates.empty() && parameters.rfind("=67;84;101;114;109", 0) == 0;
}

// The keys bulletin-board terminals send as a bare CSI and a final byte.
std::optional<TerminalInput> BbsKey(uint8_t final) {
  switch (final) {
    case 'K': return KeyInput(End.plain);
    case 'V': return KeyInput(PageUp.plain);
    case 'U': return KeyInput(PageDown.plain);
    case '@': return KeyInput(Insert.plain);
    default: return std::nullopt;
  }
}

std::optional<TerminalInput> ControlSequence(const Parameters& p, std::string_view intermediates, uint8_t final) {
  if (p.bad) return std::nullopt;
  if (p.privateMarker == 0 && p.count == 0 && intermediates.empty())
    if (auto key = BbsKey(final)) return key;
  if (p.privateMarker == '?') {
    if (intermediates == "$" && final == 'y' && p.count == 2) {  // the answer to a mode query
      TerminalInput input;
      input.kind = TerminalInput::Kind::ModeReport;
      input.mode = p.values[0];
      input.modeState = p.values[1];
      return input;
    }
    return std::nullopt;
  }
  if (p.privateMarker != 0 || !intermediates.empty()) return std::nullopt;  // mouse reports and the like
  int modifier = ModifierOf(p);
  ModifiedKey function;
  const ModifiedKey* key = CursorOrFunctionKey(final, function);  // F1-F4 with a modifier: CSI 1 ; m P
  if (!key) switch (final) {
    case 'Z':  // Shift-Tab
      if (p.count > 1) return std::nullopt;
      return KeyInput(0x0F00);
    case '~': {
      if (p.count == 0) return std::nullopt;
      int number = p.values[0];
      switch (number) {
        case 1: case 7: key = &Home; break;
        case 2: key = &Insert; break;
        case 3: key = &Delete; break;
        case 4: case 8: key = &End; break;
        case 5: key = &PageUp; break;
        case 6: key = &PageDown; break;
        case 11: case 12: case 13: case 14: case 15: function = FunctionKey(number - 10); key = &function; break;
        case 17: case 18: case 19: case 20: case 21: function = FunctionKey(number - 11); key = &function; break;
        case 23: case 24: function = FunctionKey(number - 12); key = &function; break;
        default: return std::nullopt;  // F13 and beyond, paste brackets, ...
      }
      break;
    }
    default: return std::nullopt;
  }
  // Arrows, Home and End carry the modifier as CSI 1 ; m X; a first parameter other than 1 is not a key.
  if (final != '~' && p.count >= 1 && p.values[0] > 1) return std::nullopt;
  auto code = WithModifier(*key, modifier);
  if (!code) return std::nullopt;
  return KeyInput(*code);
}

// ESC O x, as terminals send the cursor keys in application mode and F1-F4; some put a modifier
// digit before the final byte.
std::optional<TerminalInput> SingleShift(int modifier, uint8_t final) {
  ModifiedKey function;
  const ModifiedKey* key = CursorOrFunctionKey(final, function);
  if (!key) switch (final) {
    case 'M': return modifier == 1 ? std::optional<TerminalInput>(KeyInput(0x1C0D)) : std::nullopt;  // keypad Enter
    default: return std::nullopt;
  }
  auto code = WithModifier(*key, modifier);
  if (!code) return std::nullopt;
  return KeyInput(*code);
}

// A character beyond ASCII, typed as UTF-8: the code page 437 character it is, entered as Alt with
// the keypad digits enters one (scan code 0). Characters the code page lacks are dropped.
std::optional<TerminalInput> TypedCharacter(char32_t character) {
  std::optional<uint8_t> code = UnicodeToCp437(character);
  if (!code || *code < 0x80) return std::nullopt;
  return KeyInput(*code);
}

enum class Step { Consumed, NeedMore };

// CAN and SUB cancel a sequence or a string under way: it is dropped, and so are they.
bool Cancels(uint8_t byte) { return byte == 0x18 || byte == 0x1A; }

// The second byte of ESC ] (OSC), ESC P (DCS), ESC X (SOS), ESC ^ (PM) and ESC _ (APC).
bool StartsString(uint8_t byte) { return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_'; }

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, uint64_t atUs, std::vector<TerminalInput>& out) {
  if (bytes.empty()) return;
  size_t before = pending_.size();
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  // What is left unfinished started in these bytes unless it is older: its age counts from its start.
  if (Decode(out, false) >= before) pendingSinceUs_ = atUs;
}

void KeyDecoder::Settle(uint64_t nowUs, std::vector<TerminalInput>& out) {
  if (!pending_.empty() && nowUs >= pendingSinceUs_ + escTimeoutUs_) Decode(out, true);
}

size_t KeyDecoder::Skip(const uint8_t* b, size_t left, bool final, std::vector<TerminalInput>& out) {
  for (size_t i = 0; i < left; ++i) {
    const uint8_t byte = b[i];
    if (Cancels(byte)) {
      skipping_ = Skipping::Nothing;
      return i + 1;
    }
    if (skipping_ == Skipping::ControlSequence) {
      if (byte >= 0x20 && byte <= 0x3F) continue;  // more parameters and intermediates
      skipping_ = Skipping::Nothing;
      if (byte >= 0x40 && byte <= 0x7E) return i + 1;  // its final byte
      return i;  // a byte with no place in a sequence ends it and counts by itself
    }
    if (byte == CtrlC) {  // the break, wherever it comes
      skipping_ = Skipping::Nothing;
      return i;
    }
    if (byte == Bell && skipping_ == Skipping::OscString) {
      skipping_ = Skipping::Nothing;
      return i + 1;
    }
    if (byte != Esc) {
      if (skipping_ == Skipping::ApplicationString && applicationString_.size() < LongestAnswer)
        applicationString_ += char(byte);
      continue;
    }
    if (i + 1 == left && !final) return i > 0 ? i : left + 1;  // ST, or an escape of its own?
    bool application = skipping_ == Skipping::ApplicationString;
    skipping_ = Skipping::Nothing;
    if (i + 1 < left && b[i + 1] == '\\') {  // ST
      if (application) {
        if (auto answer = ReportOfApplicationString(applicationString_)) out.push_back(*answer);
      }
      return i + 2;
    }
    return i;  // not ST: the string ends, and the ESC starts what follows
  }
  return left;
}

// Takes complete keys and reports off the front of what is pending. An unfinished sequence stays
// until more bytes come, or is settled when final is set.
size_t KeyDecoder::Decode(std::vector<TerminalInput>& out, bool final) {
  size_t at = 0;
  const size_t size = pending_.size();
  auto emit = [&out](std::optional<TerminalInput> input) {
    if (input) out.push_back(*input);
  };
  while (at < size) {
    const uint8_t* b = pending_.data() + at;
    const size_t left = size - at;
    size_t used = 0;
    Step step = Step::Consumed;

    if (skipping_ != Skipping::Nothing) {
      used = Skip(b, left, final, out);
      if (used > left) break;
    } else if (b[0] == Esc) {
      if (left == 1) {
        if (final) {
          emit(KeyInput(0x011B));  // nothing followed: the Esc key
          used = 1;
        } else {
          step = Step::NeedMore;
        }
      } else if (Cancels(b[1])) {
        used = 2;  // an escape cancelled
      } else if (StartsString(b[1])) {
        if (left > 2) {
          skipping_ = b[1] == ']'   ? Skipping::OscString
                      : b[1] == '_' ? Skipping::ApplicationString
                                    : Skipping::CommandString;
          applicationString_.clear();
          used = 2;
        } else if (final) {
          auto alt = AltKey(b[1]);  // nothing followed: the Alt key (Alt-P, Alt-X)
          if (alt) emit(KeyInput(*alt));
          used = 2;
        } else {
          step = Step::NeedMore;
        }
      } else if (b[1] == '[') {
        // ESC [ parameters (30h-3Fh) intermediates (20h-2Fh) final (40h-7Eh)
        size_t i = 2;
        if (left >= 3 && b[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
          if (left == 3) {
            step = final ? Step::Consumed : Step::NeedMore;
            used = 3;
          } else {
            if (b[3] >= 'A' && b[3] <= 'E') emit(KeyInput(FunctionKey(b[3] - 'A' + 1).plain));
            used = 4;
          }
        } else {
          // Read no further than the longest sequence, so that where the bytes were split never
          // changes what they are; a longer one is passed over up to its final byte.
          const size_t end = std::min(left, LongestSequence);
          while (i < end && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
          size_t parametersEnd = i;
          while (i < end && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
          size_t intermediatesEnd = i;
          while (i < end && b[i] >= 0x20 && b[i] <= 0x3F) ++i;  // parameters after intermediates: no key's
          if (i < end && b[i] >= 0x40 && b[i] <= 0x7E) {
            if (intermediatesEnd == i) {
              std::string_view parameters(reinterpret_cast<const char*>(b + 2), parametersEnd - 2);
              std::string_view intermediates(reinterpret_cast<const char*>(b + parametersEnd), i - parametersEnd);
              if (auto report = ReportOfControlSequence(parameters, intermediates, char(b[i]))) {
                emit(report);
              } else if (IsCtermAttributes(parameters, intermediates, b[i])) {
                TerminalInput input;
                input.kind = TerminalInput::Kind::DeviceAttributes;
                input.cterm = true;
                emit(input);
              } else {
                emit(ControlSequence(ReadParameters(b + 2, b + parametersEnd), intermediates, b[i]));
              }
            }
            used = i + 1;
          } else if (i == LongestSequence) {
            skipping_ = Skipping::ControlSequence;
            used = i;
          } else if (i < end) {
            // Broken by a byte that has no place in a sequence: what came so far is dropped, and
            // the byte counts by itself unless it cancels.
            used = Cancels(b[i]) ? i + 1 : i;
          } else if (final) {
            used = left;  // never finished
          } else {
            step = Step::NeedMore;
          }
        }
      } else if (b[1] == 'O') {
        size_t i = 2;
        const size_t end = std::min(left, LongestSingleShift);
        while (i < end && b[i] >= '0' && b[i] <= '9') ++i;
        if (i < end && b[i] >= 0x40 && b[i] <= 0x7E) {
          int modifier = 1;
          if (i > 2) {
            modifier = 0;
            for (size_t d = 2; d < i && modifier < 100; ++d) modifier = modifier * 10 + (b[d] - '0');
          }
          emit(SingleShift(modifier, b[i]));
          used = i + 1;
        } else if (i < end || i == LongestSingleShift) {
          used = i < end && Cancels(b[i]) ? i + 1 : i;
        } else if (final) {
          if (left == 2) emit(KeyInput(0x1800));  // ESC O and nothing more: Alt-O
          used = left;
        } else {
          step = Step::NeedMore;
        }
      } else if (b[1] >= 0x20 && b[1] < 0x7F) {
        auto alt = AltKey(b[1]);  // ESC with a character: that key with Alt
        if (alt) emit(KeyInput(*alt));
        used = 2;
      } else {
        emit(KeyInput(0x011B));  // Esc, then whatever follows on its own
        used = 1;
      }
    } else if (b[0] == 0x7F && forms_.delIsDelete) {
      emit(KeyInput(Delete.plain));
      used = 1;
    } else if (b[0] < 0x20 || b[0] == 0x7F) {
      emit(ControlKey(b[0]));
      used = 1;
    } else if (b[0] < 0x80) {
      emit(KeyInput(PrintableKey(char(b[0]))));
      used = 1;
    } else if (forms_.cp437Bytes) {
      emit(KeyInput(b[0]));  // code page 437's character, entered as with Alt and the keypad
      used = 1;
    } else {
      Utf8Step character = DecodeUtf8Step(b, left);
      if (character.kind == Utf8Step::Kind::Character) emit(TypedCharacter(character.character));
      if (character.kind == Utf8Step::Kind::Unfinished && !final) step = Step::NeedMore;
      used = character.length;  // a broken sequence, or one cut short at the end, is dropped
    }

    if (step == Step::NeedMore) break;
    at += used;
  }
  pending_.erase(pending_.begin(), pending_.begin() + long(at));
  return at;
}
