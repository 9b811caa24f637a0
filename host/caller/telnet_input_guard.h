// What a telnet caller sends, made safe before libtelnet sees it: a subnegotiation is kept only for
// the options the line reads (TTYPE, NAWS) and only its first bytes, so that a terminal type of any
// length costs bounded memory and none of it spills into the typing; the rest (COMPRESS2, which
// would make libtelnet inflate what follows; ENVIRON, ZMP, MSSP) is dropped, as are commands the
// line does not answer (NOP, GA, AYT, ...). An IAC inside a subnegotiation followed by anything but
// IAC or SE ends it and starts a command. What comes out is well formed and at most a third longer
// than what went in (the IAC SE that closes a subnegotiation cut short by a command).
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

class TelnetInputGuard {
 public:
  // The bytes of a kept subnegotiation that pass, after the option (unescaped).
  static constexpr size_t MaxSubnegotiation = 64;

  // Appends the safe form of bytes to out; a command may be split anywhere between calls.
  void Feed(const char* bytes, size_t size, std::string& out);
  // Whether the caller has said WONT to option since the line began.
  bool Refused(uint8_t option) const { return refused_[option]; }

 private:
  enum class State { Data, Command, Negotiation, SubnegotiationOption, Subnegotiation, SubnegotiationCommand };
  void TakeCommand(uint8_t byte, std::string& out);
  void EndSubnegotiation(std::string& out);

  State state_ = State::Data;
  uint8_t negotiation_ = 0;  // WILL, WONT, DO or DONT, waiting for its option
  bool keepSubnegotiation_ = false;
  size_t subnegotiationLength_ = 0;
  std::bitset<256> refused_;
};
