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
  bool Waiting() const { return !pending_.empty(); }

 private:
  // What is being passed over, byte by byte, without being kept.
  // An APC is a command string whose beginning is kept (kitty answers in one).
  enum class Skipping { Nothing, ControlSequence, OscString, CommandString, ApplicationString };

  size_t Decode(std::vector<TerminalInput>& out, bool final);  // the bytes it took
  // Passes over skipped bytes from b on; the bytes taken, or left + 1 when it needs more. An
  // application string's answer, at its end, goes to out.
  size_t Skip(const uint8_t* b, size_t left, bool final, std::vector<TerminalInput>& out);

  uint64_t escTimeoutUs_;
  KeyForms forms_;
  std::vector<uint8_t> pending_;  // after each Feed, no longer than the longest key's sequence
  uint64_t pendingSinceUs_ = 0;
  Skipping skipping_ = Skipping::Nothing;
  std::string applicationString_;  // its first bytes, no more than an answer's
};
