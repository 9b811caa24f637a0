#include "host/terminal_protocol/key_decoder.h"

#include <array>
#include <span>

#include "host/keys/pc_keyboard.h"
#include "host/terminal_protocol/key_sequences.h"
#include "host/terminal_protocol/terminal_reports.h"

// The parser's states, as the DEC terminal's state diagram names them, and what this decoder adds:
// the Linux console's ESC [ [, SS3 (ESC O) with its modifier digits, the string introducers that
// wait to be told from Alt keys, the ESC inside a string that may be ST, and UTF-8's bytes.
enum class KeyDecoder::State : uint8_t {
  Ground,
  Escape,
  CsiEntry,
  CsiParameter,
  CsiIntermediate,
  CsiIgnore,     // parameters after intermediates: no key's, dropped at the final byte
  LongSequence,  // longer than any key's: passed over up to its final byte, however long
  LinuxConsole,  // ESC [ [
  SingleShift,   // ESC O
  SingleShiftModifier,
  OscStart,      // ESC ] and nothing yet
  CommandStart,  // ESC P, ESC X or ESC ^ and nothing yet
  ApcStart,      // ESC _ and nothing yet
  OscString,
  CommandString,  // DCS, SOS and PM alike
  ApcString,
  StringEscape,  // an ESC inside OSC, DCS, SOS or PM: ST, or the start of a sequence
  ApcEscape,
  Utf8Three,  // UTF-8 with three, two or one bytes to come
  Utf8Two,
  Utf8One,
  Count
};

namespace {

using State = KeyDecoder::State;

enum class Action : uint8_t {
  Ignore,
  Reconsider,  // the byte has no place here: what was under way is dropped, and the byte is taken anew
  EscThenReconsider,  // the Esc key, then the byte taken anew
  Clear,
  TypeControl,
  TypeBreak,
  TypePrintable,
  TypeDel,
  TypeCp437,
  BeginUtf8,
  ContinueUtf8,
  EndUtf8,
  TypeAlt,
  CollectParameter,
  Collect,
  DispatchControlSequence,
  DispatchLinuxConsole,
  CollectModifier,
  DispatchSingleShift,
  NoteIntroducer,
  KeepApplicationByte,
  DispatchApplicationString,
};

struct Transition {
  State from;
  uint8_t first, last;
  Action action;
  State to;
};

const uint8_t Can = 0x18, Sub = 0x1A, Esc = 0x1B, Bell = 0x07, CtrlC = 0x03;

// Each state's transitions; where a state's rows overlap, the later row counts, so that each state
// begins with what every byte not named does. CAN and SUB cancel a sequence or a string: it is
// dropped, and so are they. Ctrl-C is the break even inside a string.
constexpr Transition Transitions[] = {
    {State::Ground, 0x00, 0xFF, Action::Ignore, State::Ground},
    {State::Ground, 0x00, 0x1F, Action::TypeControl, State::Ground},
    {State::Ground, CtrlC, CtrlC, Action::TypeBreak, State::Ground},
    {State::Ground, Esc, Esc, Action::Clear, State::Escape},
    {State::Ground, 0x20, 0x7E, Action::TypePrintable, State::Ground},
    {State::Ground, 0x7F, 0x7F, Action::TypeDel, State::Ground},
    // UTF-8's first bytes; 80h-BFh and F8h-FFh alone are no character.
    {State::Ground, 0xC0, 0xDF, Action::BeginUtf8, State::Utf8One},
    {State::Ground, 0xE0, 0xEF, Action::BeginUtf8, State::Utf8Two},
    {State::Ground, 0xF0, 0xF7, Action::BeginUtf8, State::Utf8Three},

    {State::Utf8Three, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::Utf8Three, 0x80, 0xBF, Action::ContinueUtf8, State::Utf8Two},
    {State::Utf8Two, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::Utf8Two, 0x80, 0xBF, Action::ContinueUtf8, State::Utf8One},
    {State::Utf8One, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::Utf8One, 0x80, 0xBF, Action::EndUtf8, State::Ground},

    // After ESC: a character is that key with Alt; anything else is the Esc key and then itself.
    {State::Escape, 0x00, 0xFF, Action::EscThenReconsider, State::Ground},
    {State::Escape, Can, Can, Action::Ignore, State::Ground},
    {State::Escape, Sub, Sub, Action::Ignore, State::Ground},
    {State::Escape, 0x20, 0x7E, Action::TypeAlt, State::Ground},
    {State::Escape, '[', '[', Action::Ignore, State::CsiEntry},
    {State::Escape, 'O', 'O', Action::Ignore, State::SingleShift},
    {State::Escape, ']', ']', Action::NoteIntroducer, State::OscStart},
    {State::Escape, 'P', 'P', Action::NoteIntroducer, State::CommandStart},
    {State::Escape, 'X', 'X', Action::NoteIntroducer, State::CommandStart},
    {State::Escape, '^', '^', Action::NoteIntroducer, State::CommandStart},
    {State::Escape, '_', '_', Action::NoteIntroducer, State::ApcStart},

    // ESC [ parameters (30h-3Fh) intermediates (20h-2Fh) final (40h-7Eh).
    {State::CsiEntry, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::CsiEntry, Can, Can, Action::Ignore, State::Ground},
    {State::CsiEntry, Sub, Sub, Action::Ignore, State::Ground},
    {State::CsiEntry, 0x20, 0x2F, Action::Collect, State::CsiIntermediate},
    {State::CsiEntry, 0x30, 0x3F, Action::CollectParameter, State::CsiParameter},
    {State::CsiEntry, 0x40, 0x7E, Action::DispatchControlSequence, State::Ground},
    {State::CsiEntry, '[', '[', Action::Ignore, State::LinuxConsole},

    {State::CsiParameter, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::CsiParameter, Can, Can, Action::Ignore, State::Ground},
    {State::CsiParameter, Sub, Sub, Action::Ignore, State::Ground},
    {State::CsiParameter, 0x20, 0x2F, Action::Collect, State::CsiIntermediate},
    {State::CsiParameter, 0x30, 0x3F, Action::CollectParameter, State::CsiParameter},
    {State::CsiParameter, 0x40, 0x7E, Action::DispatchControlSequence, State::Ground},

    {State::CsiIntermediate, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::CsiIntermediate, Can, Can, Action::Ignore, State::Ground},
    {State::CsiIntermediate, Sub, Sub, Action::Ignore, State::Ground},
    {State::CsiIntermediate, 0x20, 0x2F, Action::Collect, State::CsiIntermediate},
    {State::CsiIntermediate, 0x30, 0x3F, Action::Collect, State::CsiIgnore},
    {State::CsiIntermediate, 0x40, 0x7E, Action::DispatchControlSequence, State::Ground},

    {State::CsiIgnore, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::CsiIgnore, Can, Can, Action::Ignore, State::Ground},
    {State::CsiIgnore, Sub, Sub, Action::Ignore, State::Ground},
    {State::CsiIgnore, 0x20, 0x3F, Action::Collect, State::CsiIgnore},
    {State::CsiIgnore, 0x40, 0x7E, Action::Ignore, State::Ground},

    {State::LongSequence, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::LongSequence, Can, Can, Action::Ignore, State::Ground},
    {State::LongSequence, Sub, Sub, Action::Ignore, State::Ground},
    {State::LongSequence, 0x20, 0x3F, Action::Ignore, State::LongSequence},
    {State::LongSequence, 0x40, 0x7E, Action::Ignore, State::Ground},

    // The Linux console's F1-F5 are ESC [ [ A..E; whatever comes third is taken.
    {State::LinuxConsole, 0x00, 0xFF, Action::DispatchLinuxConsole, State::Ground},

    // ESC O, modifier digits, final.
    {State::SingleShift, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::SingleShift, Can, Can, Action::Ignore, State::Ground},
    {State::SingleShift, Sub, Sub, Action::Ignore, State::Ground},
    {State::SingleShift, '0', '9', Action::CollectModifier, State::SingleShiftModifier},
    {State::SingleShift, 0x40, 0x7E, Action::DispatchSingleShift, State::Ground},

    {State::SingleShiftModifier, 0x00, 0xFF, Action::Reconsider, State::Ground},
    {State::SingleShiftModifier, Can, Can, Action::Ignore, State::Ground},
    {State::SingleShiftModifier, Sub, Sub, Action::Ignore, State::Ground},
    {State::SingleShiftModifier, '0', '9', Action::CollectModifier, State::SingleShiftModifier},
    {State::SingleShiftModifier, 0x40, 0x7E, Action::DispatchSingleShift, State::Ground},

    // A string begins once a byte follows its introducer; that byte is the string's.
    {State::OscStart, 0x00, 0xFF, Action::Reconsider, State::OscString},
    {State::CommandStart, 0x00, 0xFF, Action::Reconsider, State::CommandString},
    {State::ApcStart, 0x00, 0xFF, Action::Reconsider, State::ApcString},

    {State::OscString, 0x00, 0xFF, Action::Ignore, State::OscString},
    {State::OscString, Can, Can, Action::Ignore, State::Ground},
    {State::OscString, Sub, Sub, Action::Ignore, State::Ground},
    {State::OscString, CtrlC, CtrlC, Action::Reconsider, State::Ground},
    {State::OscString, Bell, Bell, Action::Ignore, State::Ground},
    {State::OscString, Esc, Esc, Action::Clear, State::StringEscape},

    {State::CommandString, 0x00, 0xFF, Action::Ignore, State::CommandString},
    {State::CommandString, Can, Can, Action::Ignore, State::Ground},
    {State::CommandString, Sub, Sub, Action::Ignore, State::Ground},
    {State::CommandString, CtrlC, CtrlC, Action::Reconsider, State::Ground},
    {State::CommandString, Esc, Esc, Action::Clear, State::StringEscape},

    {State::ApcString, 0x00, 0xFF, Action::KeepApplicationByte, State::ApcString},
    {State::ApcString, Can, Can, Action::Ignore, State::Ground},
    {State::ApcString, Sub, Sub, Action::Ignore, State::Ground},
    {State::ApcString, CtrlC, CtrlC, Action::Reconsider, State::Ground},
    {State::ApcString, Esc, Esc, Action::Clear, State::ApcEscape},

    // ST ends the string; any other byte after its ESC ends it too, and the ESC starts a sequence.
    {State::StringEscape, 0x00, 0xFF, Action::Reconsider, State::Escape},
    {State::StringEscape, '\\', '\\', Action::Ignore, State::Ground},
    {State::ApcEscape, 0x00, 0xFF, Action::Reconsider, State::Escape},
    {State::ApcEscape, '\\', '\\', Action::DispatchApplicationString, State::Ground},
};

// Where the terminal sends code page 437's own bytes, they stand for these rows.
constexpr Transition Cp437Transitions[] = {
    {State::Ground, 0x80, 0xFF, Action::TypeCp437, State::Ground},
};

// What the timeout settles, in the states that wait on it; every other state waits on nothing.
enum class Timeout : uint8_t { None, Esc, Introducer, SingleShift, Drop };

struct StateTimeout {
  State state;
  Timeout timeout;
};

constexpr StateTimeout Timeouts[] = {
    {State::Escape, Timeout::Esc},            // nothing followed: the Esc key
    {State::StringEscape, Timeout::Esc},      // the Esc key gets out of a string that never ends
    {State::ApcEscape, Timeout::Esc},
    {State::OscStart, Timeout::Introducer},   // the Alt key (Alt-P, Alt-X), where there is one
    {State::CommandStart, Timeout::Introducer},
    {State::ApcStart, Timeout::Introducer},
    {State::SingleShift, Timeout::SingleShift},  // ESC O and nothing more: Alt-O
    {State::CsiEntry, Timeout::Drop},         // never finished
    {State::CsiParameter, Timeout::Drop},
    {State::CsiIntermediate, Timeout::Drop},
    {State::CsiIgnore, Timeout::Drop},
    {State::LinuxConsole, Timeout::Drop},
    {State::SingleShiftModifier, Timeout::Drop},
    {State::Utf8Three, Timeout::Drop},
    {State::Utf8Two, Timeout::Drop},
    {State::Utf8One, Timeout::Drop},
};

const size_t StateCount = size_t(State::Count);

// The transitions laid out by state and byte, for a lookup per byte.
struct Entry {
  Action action;
  State to;
};

using Table = std::array<std::array<Entry, 256>, StateCount>;

constexpr Table MakeTable(std::span<const Transition> extras) {
  Table table{};
  for (std::span<const Transition> rows : {std::span<const Transition>(Transitions), extras})
    for (const Transition& row : rows)
      for (int byte = row.first; byte <= row.last; ++byte) table[size_t(row.from)][byte] = Entry{row.action, row.to};
  return table;
}

constexpr Table Utf8Table = MakeTable({});
constexpr Table Cp437Table = MakeTable(Cp437Transitions);

const Table& TableFor(const KeyForms& forms) { return forms.cp437Bytes ? Cp437Table : Utf8Table; }

constexpr std::array<Timeout, StateCount> MakeTimeouts() {
  std::array<Timeout, StateCount> timeouts{};
  for (const StateTimeout& row : Timeouts) timeouts[size_t(row.state)] = row.timeout;
  return timeouts;
}

constexpr std::array<Timeout, StateCount> TimeoutOf = MakeTimeouts();

}  // namespace

// One byte through the table: the state it leaves the parser in. Most actions go where the
// transition says; a few move on where the byte alone does not tell (a sequence grown too long).
inline KeyDecoder::State KeyDecoder::Step(State state, uint8_t byte) {
  const Table& table = TableFor(forms_);
  for (;;) {
    const Entry entry = table[size_t(state)][byte];
    switch (entry.action) {
      case Action::Ignore: break;
      case Action::Reconsider: state = entry.to; continue;  // the state it went to takes the byte as its own
      case Action::EscThenReconsider:
        TypeEsc();
        state = entry.to;
        continue;
      case Action::Clear: Clear(byte); break;
      case Action::TypeControl: TypeControl(byte); break;
      case Action::TypeBreak: TypeBreak(byte); break;
      case Action::TypePrintable: TypePrintable(byte); break;
      case Action::TypeDel: TypeDel(byte); break;
      case Action::TypeCp437: TypeCp437(byte); break;
      case Action::BeginUtf8: BeginUtf8(byte); break;
      case Action::ContinueUtf8: ContinueUtf8(byte); break;
      case Action::EndUtf8: EndUtf8(byte); break;
      case Action::TypeAlt: TypeAlt(byte); break;
      case Action::CollectParameter: return CollectParameter(byte, entry.to);
      case Action::Collect: return Collect(byte, entry.to);
      case Action::DispatchControlSequence: DispatchControlSequence(byte); break;
      case Action::DispatchLinuxConsole: DispatchLinuxConsole(byte); break;
      case Action::CollectModifier: return CollectModifier(byte, entry.to);
      case Action::DispatchSingleShift: DispatchSingleShift(byte); break;
      case Action::NoteIntroducer: NoteIntroducer(byte); break;
      case Action::KeepApplicationByte: KeepApplicationByte(byte); break;
      case Action::DispatchApplicationString: DispatchApplicationString(byte); break;
    }
    return entry.to;
  }
}

void KeyDecoder::Feed(std::string_view bytes, uint64_t atUs, std::vector<TerminalInput>& out) {
  out_ = &out;
  feedUs_ = atUs;
  const Table& table = TableFor(forms_);
  State state = state_;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = at + bytes.size();
  while (at < end) {
    // What a state passes over, as a string's body, goes by in a run.
    const std::array<Entry, 256>& passing = table[size_t(state)];
    while (at < end && passing[*at].action == Action::Ignore && passing[*at].to == state) ++at;
    if (at < end) state = Step(state, *at++);
  }
  state_ = state;
  out_ = nullptr;
}

void KeyDecoder::Settle(uint64_t nowUs, std::vector<TerminalInput>& out) {
  if (!Waiting() || nowUs < sequenceSinceUs_ + escTimeoutUs_) return;
  out_ = &out;
  Timeout timeout = TimeoutOf[size_t(state_)];
  state_ = State::Ground;
  switch (timeout) {
    case Timeout::Esc: TypeEsc(); break;
    case Timeout::Introducer: TimeOutIntroducer(); break;
    case Timeout::SingleShift: TimeOutSingleShift(); break;
    case Timeout::Drop:
    case Timeout::None: break;
  }
  out_ = nullptr;
}

bool KeyDecoder::Waiting() const { return TimeoutOf[size_t(state_)] != Timeout::None; }

// Out of line: the vector's growth is not worth a copy in every action.
[[gnu::noinline]] void KeyDecoder::Emit(uint16_t code) { out_->emplace_back().key = KeyStroke{code, false}; }

[[gnu::noinline]] void KeyDecoder::Emit(TerminalInput&& input) { out_->push_back(std::move(input)); }

// ---- the actions ----------------------------------------------------------------------------------

// An ESC: a sequence begins, and its age counts from here.
void KeyDecoder::Clear(uint8_t) {
  sequenceSinceUs_ = feedUs_;
  collectedLength_ = parametersLength_ = 0;
  modifier_ = modifierDigits_ = 0;
}

void KeyDecoder::TypeControl(uint8_t byte) { Emit(KeyOfControlByte(byte)); }

void KeyDecoder::TypeBreak(uint8_t) { out_->emplace_back().key = KeyStroke{0, true}; }

void KeyDecoder::TypePrintable(uint8_t byte) { Emit(KeyOfPrintable(byte)); }

// DEL is Backspace (xterm's kind), or the Delete key (CTerm, which sends Backspace as 08h).
void KeyDecoder::TypeDel(uint8_t byte) { Emit(forms_.delIsDelete ? PcKeys::Delete.plain : KeyOfControlByte(byte)); }

// Code page 437's character, entered as with Alt and the keypad.
void KeyDecoder::TypeCp437(uint8_t byte) { Emit(byte); }

void KeyDecoder::BeginUtf8(uint8_t byte) {
  sequenceSinceUs_ = feedUs_;
  character_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
}

void KeyDecoder::ContinueUtf8(uint8_t byte) { character_ = character_ << 6 | (byte & 0x3F); }

// Characters the code page lacks are dropped.
void KeyDecoder::EndUtf8(uint8_t byte) {
  ContinueUtf8(byte);
  if (auto code = KeyOfTypedCharacter(character_)) Emit(*code);
}

void KeyDecoder::TypeEsc() { Emit(PcKeys::Escape.plain); }

void KeyDecoder::TypeAlt(uint8_t byte) {
  if (auto code = AltKey(byte)) Emit(*code);
}

KeyDecoder::State KeyDecoder::CollectParameter(uint8_t byte, State to) {
  State next = Collect(byte, to);
  parametersLength_ = collectedLength_;
  return next;
}

// No key's sequence is longer than what is kept; a longer one is passed over.
KeyDecoder::State KeyDecoder::Collect(uint8_t byte, State to) {
  if (collectedLength_ == sizeof collected_) return State::LongSequence;
  collected_[collectedLength_++] = char(byte);
  return to;
}

void KeyDecoder::DispatchControlSequence(uint8_t final) {
  std::string_view parameters(collected_, parametersLength_);
  std::string_view intermediates(collected_ + parametersLength_, collectedLength_ - parametersLength_);
  if (auto report = ReportOfControlSequence(parameters, intermediates, char(final))) {
    Emit(std::move(*report));
  } else if (auto code = KeyOfControlSequence(parameters, intermediates, char(final))) {
    Emit(*code);
  }
}

void KeyDecoder::DispatchLinuxConsole(uint8_t final) {
  if (auto code = KeyOfLinuxConsole(char(final))) Emit(*code);
}

// Six digits are more than a modifier has: the sequence is dropped there.
KeyDecoder::State KeyDecoder::CollectModifier(uint8_t digit, State to) {
  if (modifier_ < 100) modifier_ = modifier_ * 10 + (digit - '0');
  return ++modifierDigits_ == 6 ? State::Ground : to;
}

void KeyDecoder::DispatchSingleShift(uint8_t final) {
  if (auto code = KeyOfSingleShift(modifierDigits_ == 0 ? 1 : modifier_, char(final))) Emit(*code);
}

void KeyDecoder::NoteIntroducer(uint8_t byte) {
  introducer_ = byte;
  applicationLength_ = 0;
}

// An application string's first bytes: kitty answers in one.
void KeyDecoder::KeepApplicationByte(uint8_t byte) {
  if (applicationLength_ < sizeof applicationString_) applicationString_[applicationLength_++] = char(byte);
}

void KeyDecoder::DispatchApplicationString(uint8_t) {
  if (auto answer = ReportOfApplicationString(std::string_view(applicationString_, applicationLength_)))
    Emit(std::move(*answer));
}

void KeyDecoder::TimeOutIntroducer() {
  if (auto code = AltKey(introducer_)) Emit(*code);
}

void KeyDecoder::TimeOutSingleShift() {
  if (auto code = AltKey('O')) Emit(*code);
}
