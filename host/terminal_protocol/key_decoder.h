// What a terminal sends for keys, turned into key strokes as a standard PC keyboard's BIOS stores
// them: the character in the low byte and the scan code in the high byte, extended keys with a
// character of 0. Ctrl-C becomes Ctrl-Break. A lone Esc is told from the start of an escape
// sequence by a short timeout; sequences that name no PC key are dropped, never passed on.
//
// Strings are taken whole and dropped, whatever their length, without being held: OSC (ESC ]) up to
// BEL or ST (ESC \), DCS, SOS, PM and APC (ESC P, ESC X, ESC ^, ESC _) up to ST, and a control
// sequence too long to be a key up to its final byte. CAN and SUB cancel a sequence or a string; an
// ESC inside a string that is not ST ends the string and starts a sequence of its own, so the Esc
// key gets out of a string that never ends. Ctrl-C is the break wherever it comes, as the terminal
// driver's interrupt character would be: it ends a string too. Where a string's introducer comes
// alone, the timeout tells the Alt key it also is (Alt-P, Alt-X) from a string.
//
// The terminal's answers to the front end's queries come through the same bytes and are returned as
// reports, so that they never reach the program as keys (terminal_reports.h reads them).
//
// Bulletin-board terminals (SyncTERM's CTerm and its kind) send End as CSI K, PgUp and PgDn as CSI V
// and CSI U, Ins as CSI @, which no other terminal sends for anything else: they are taken from any
// terminal. What differs by terminal is in KeyForms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/virtual/machine_types.h"

struct TerminalInput {
  enum class Kind { Key, ModeReport, DeviceAttributes, WindowReport, GraphicsAnswer };
  Kind kind = Kind::Key;
  KeyStroke key;       // Kind::Key
  int mode = 0;        // Kind::ModeReport: CSI ? mode ; state $ y
  int modeState = 0;   // 0 not recognised, 1 set, 2 reset, 3 permanently set, 4 permanently reset
  std::vector<int> attributes;  // Kind::DeviceAttributes: CSI ? class ; attribute ; ... c
  // Kind::WindowReport: CSI 4 ; height ; width t (the text area) or CSI 6 ; height ; width t (a cell), in pixels.
  int report = 0, height = 0, width = 0;
  std::string graphics;  // Kind::GraphicsAnswer: what kitty's APC answer holds after its G, up to ST
  bool cterm = false;  // Kind::DeviceAttributes: CTerm's answer, CSI = 67;84;101;114;109;... c
};

// How a terminal sends what is not the same in every terminal: characters beyond ASCII as UTF-8, or
// as code page 437's own bytes (a bulletin board's terminal); the DEL byte as Backspace (xterm's
// kind), or as the Delete key (CTerm, which sends Backspace as 08h).
struct KeyForms {
  bool cp437Bytes = false;
  bool delIsDelete = false;
};

// A parser in the shape of the DEC terminal's state diagram (ground, escape, control sequence entry,
// parameter, intermediate and ignore, the strings), fed one byte at a time: key_decoder.cpp holds
// its states and their transitions as a table, with one small function per action; what a finished
// sequence means is looked up in key_sequences.h and terminal_reports.h. It holds no more than a
// control sequence's first bytes and an application string's, whatever comes.
class KeyDecoder {
 public:
  static constexpr uint64_t DefaultEscTimeoutUs = 50000;

  explicit KeyDecoder(uint64_t escTimeoutUs = DefaultEscTimeoutUs) : escTimeoutUs_(escTimeoutUs) {}

  void UseForms(KeyForms forms) { forms_ = forms; }

  // Bytes that arrived at atUs; what they complete is appended to out.
  void Feed(std::string_view bytes, uint64_t atUs, std::vector<TerminalInput>& out);
  // Time has passed: an Esc, or a sequence left unfinished, older than the timeout is settled now
  // (a lone Esc is the Esc key; an unfinished sequence is dropped).
  void Settle(uint64_t nowUs, std::vector<TerminalInput>& out);
  // Whether something unfinished waits on more bytes or on the timeout. A string, or a control
  // sequence too long to be a key, waits on neither: it goes on until its end, however late.
  bool Waiting() const;

  enum class State : uint8_t;  // key_decoder.cpp

  // The longest control sequence read as a whole, ESC [ and the final byte with the parameters and
  // intermediates between; a longer one is passed over up to its final byte.
  static constexpr size_t LongestSequence = 64;
  static constexpr size_t LongestAnswer = 64;  // of an application string: what is kept of it

 private:
  State Step(State state, uint8_t byte);
  void Emit(uint16_t code);
  void Emit(TerminalInput&& input);

  // The actions, one a transition (key_decoder.cpp tells which); those that return a state may go
  // elsewhere than the transition's.
  void Clear(uint8_t byte);
  void TypeControl(uint8_t byte);
  void TypeBreak(uint8_t byte);
  void TypePrintable(uint8_t byte);
  void TypeDel(uint8_t byte);
  void TypeCp437(uint8_t byte);
  void BeginUtf8(uint8_t byte);
  void ContinueUtf8(uint8_t byte);
  void EndUtf8(uint8_t byte);
  void TypeEsc();
  void TypeAlt(uint8_t byte);
  State CollectParameter(uint8_t byte, State to);
  State Collect(uint8_t byte, State to);
  void DispatchControlSequence(uint8_t byte);
  void DispatchLinuxConsole(uint8_t byte);
  State CollectModifier(uint8_t byte, State to);
  void DispatchSingleShift(uint8_t byte);
  void NoteIntroducer(uint8_t byte);
  void KeepApplicationByte(uint8_t byte);
  void DispatchApplicationString(uint8_t byte);
  // What the timeout settles, where it is not just dropped or the Esc key: the Alt key a string's
  // introducer also is, Alt-O.
  void TimeOutIntroducer();
  void TimeOutSingleShift();

  uint64_t escTimeoutUs_;
  KeyForms forms_;
  State state_{};                 // the ground
  uint64_t feedUs_ = 0;           // when the bytes being fed arrived
  uint64_t sequenceSinceUs_ = 0;  // when what is unfinished began: its ESC, or its first UTF-8 byte
  std::vector<TerminalInput>* out_ = nullptr;

  // The control sequence under way: its parameters, then its intermediates.
  char collected_[LongestSequence - 3] = {};
  uint8_t collectedLength_ = 0, parametersLength_ = 0;
  int modifier_ = 0;  // ESC O's modifier digits
  uint8_t modifierDigits_ = 0;
  char32_t character_ = 0;  // UTF-8's bits so far
  uint8_t introducer_ = 0;  // ] P X ^ or _
  char applicationString_[LongestAnswer] = {};
  uint8_t applicationLength_ = 0;
};
