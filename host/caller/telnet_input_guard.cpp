#include "host/caller/telnet_input_guard.h"

namespace {

const uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
const uint8_t TerminalTypeOption = 24, WindowSizeOption = 31;

void AppendBytes(std::string& out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) out += char(byte);
}

}  // namespace

void TelnetInputGuard::Feed(const char* bytes, size_t size, std::string& out) {
  for (size_t i = 0; i < size; i++) {
    uint8_t byte = uint8_t(bytes[i]);
    switch (state_) {
      case State::Data:
        if (byte == Iac) state_ = State::Command;
        else out += char(byte);
        break;
      case State::Command:
        TakeCommand(byte, out);
        break;
      case State::Negotiation:
        AppendBytes(out, {Iac, negotiation_, byte});
        if (negotiation_ == Wont) refused_[byte] = true;
        state_ = State::Data;
        break;
      case State::SubnegotiationOption:
        keepSubnegotiation_ = byte == TerminalTypeOption || byte == WindowSizeOption;
        subnegotiationLength_ = 0;
        if (keepSubnegotiation_) AppendBytes(out, {Iac, Sb, byte});
        state_ = State::Subnegotiation;
        break;
      case State::Subnegotiation:
        if (byte == Iac) {
          state_ = State::SubnegotiationCommand;
        } else if (keepSubnegotiation_ && subnegotiationLength_ < MaxSubnegotiation) {
          out += char(byte);
          subnegotiationLength_++;
        }
        break;
      case State::SubnegotiationCommand:
        if (byte == Iac) {  // a 255 among the subnegotiation's bytes
          if (keepSubnegotiation_ && subnegotiationLength_ < MaxSubnegotiation) {
            AppendBytes(out, {Iac, Iac});
            subnegotiationLength_++;
          }
          state_ = State::Subnegotiation;
        } else {
          EndSubnegotiation(out);
          if (byte != Se) TakeCommand(byte, out);  // a subnegotiation left unfinished by a command
        }
        break;
    }
  }
}

// The byte after an IAC, outside a subnegotiation.
void TelnetInputGuard::TakeCommand(uint8_t byte, std::string& out) {
  state_ = State::Data;
  if (byte == Iac) {
    AppendBytes(out, {Iac, Iac});  // a 255 in the typing
  } else if (byte == Will || byte == Wont || byte == Do || byte == Dont) {
    negotiation_ = byte;
    state_ = State::Negotiation;
  } else if (byte == Sb) {
    state_ = State::SubnegotiationOption;
  }
}

void TelnetInputGuard::EndSubnegotiation(std::string& out) {
  if (keepSubnegotiation_) AppendBytes(out, {Iac, Se});
  state_ = State::Data;
}
