// A caller's line over a telnet socket, through libtelnet (RFC 1143's way of agreeing on options).
// On a line of our own the server offers WILL BINARY, DO BINARY, WILL SGA, DO SGA, WILL ECHO (it
// echoes nothing: the caller's terminal only stops echoing locally), DO NAWS and DO TTYPE, asks
// TTYPE SEND once the caller agrees, and refuses every other option; a line a board hands over was
// agreed on already and is only decoded (IAC both ways, NAWS updates, refusals of what is asked).
// What arrives passes TelnetInputGuard first, so memory stays bounded whatever the caller sends.
// Inside a framing (a web page's WebSocket: stream_framing.h) the same stream goes in its frames.
#pragma once

#include <memory>

#include "host/caller/descriptor_line.h"
#include "host/caller/stream_framing.h"
#include "host/caller/telnet_input_guard.h"

struct telnet_t;
union telnet_event_t;

class TelnetLine : public DescriptorLine {
 public:
  enum class Negotiation { Offer, DoneByBoard };
  // The terminal type is kept to this many characters (RFC 1091's longest), and NAWS's size to this.
  static constexpr size_t MaxTerminalType = 40;
  static constexpr int MaxColumns = 1000, MaxRows = 1000;

  // framing, where given, outlives the line.
  TelnetLine(int socketFd, Negotiation negotiation, const LineOptions& options = {}, StreamFraming* framing = nullptr);
  ~TelnetLine() override;

  void Send(std::string_view bytes) override;
  // At the end of the call: the framing's own goodbye (a WebSocket's close), queued.
  void SayGoodbye();
  Terminal TerminalFacts() const override { return facts_; }
  void AwaitFacts(int timeoutMs) override;

 protected:
  void DecodeReceived(const char* bytes, size_t size, std::string& typed) override;

 private:
  static void OnTelnetEvent(telnet_t* telnet, telnet_event_t* event, void* line);
  void OnEvent(const telnet_event_t& event);
  void TakeWindowSize(const char* bytes, size_t size);
  bool FactsSettled() const;

  void QueueStream(std::string_view bytes);

  StreamFraming* framing_;
  std::string* sending_ = nullptr;  // where libtelnet's output goes while Send runs inside a framing
  telnet_t* telnet_ = nullptr;
  TelnetInputGuard guard_;
  std::string guarded_;        // what passed the guard, for libtelnet
  std::string* typed_ = nullptr;  // where libtelnet's data goes while DecodeReceived runs
  bool asked_ = false;         // whether the line asked for TTYPE and NAWS itself
  bool typeSettled_ = false, sizeSettled_ = false;
  Terminal facts_;
};
