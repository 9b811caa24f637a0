#include "host/caller/telnet_line.h"

#include <chrono>
#include <cstddef>  // libtelnet.h uses size_t without including it

#include <libtelnet.h>

namespace {

// What the server does itself (us) and asks the caller to do (him); options missing here are
// refused both ways.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {-1, 0, 0}};

// Printable ASCII only, at most MaxTerminalType characters.
std::string CleanTerminalType(const char* name) {
  std::string type;
  for (; *name && type.size() < TelnetLine::MaxTerminalType; name++) {
    unsigned char character = static_cast<unsigned char>(*name);
    if (character > ' ' && character < 127) type += char(character);
  }
  return type;
}

// 0 is "not known" (RFC 1073); anything past the limit is taken as the limit.
int SaneSize(int value, int limit) { return value > limit ? limit : value; }

}  // namespace

TelnetLine::TelnetLine(int socketFd, Negotiation negotiation, const LineOptions& options, StreamFraming* framing)
    : DescriptorLine(socketFd, socketFd, options), framing_(framing) {
  telnet_ = telnet_init(Options, OnTelnetEvent, 0, this);
  if (negotiation == Negotiation::Offer) {
    asked_ = true;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
  }
}

TelnetLine::~TelnetLine() { telnet_free(telnet_); }

void TelnetLine::Send(std::string_view bytes) {
  if (!framing_) {
    telnet_send(telnet_, bytes.data(), bytes.size());
    return;
  }
  // One frame for what one Send encodes, however libtelnet cuts it (at each doubled IAC).
  std::string encoded;
  sending_ = &encoded;
  telnet_send(telnet_, bytes.data(), bytes.size());
  sending_ = nullptr;
  QueueStream(encoded);
}

void TelnetLine::QueueStream(std::string_view bytes) {
  if (!framing_) {
    Queue(bytes);
    return;
  }
  if (bytes.empty()) return;
  std::string framed = framing_->Wrap(bytes);
  if (!framed.empty()) Queue(framed);
}

void TelnetLine::SayGoodbye() {
  if (!framing_) return;
  std::string goodbye = framing_->Goodbye();
  if (!goodbye.empty()) Queue(goodbye);
}

void TelnetLine::DecodeReceived(const char* bytes, size_t size, std::string& typed) {
  std::string unwrapped;
  if (framing_) {
    framing_->Unwrap(bytes, size, unwrapped);
    std::string replies = framing_->TakeReplies();
    if (!replies.empty()) Queue(replies);
    if (framing_->Ended()) {
      EndsFromTheOtherSide();
      return;
    }
    bytes = unwrapped.data();
    size = unwrapped.size();
  }
  guarded_.clear();
  guard_.Feed(bytes, size, guarded_);
  typed_ = &typed;
  telnet_recv(telnet_, guarded_.data(), guarded_.size());
  typed_ = nullptr;
  if (guard_.Refused(TELNET_TELOPT_TTYPE)) typeSettled_ = true;
  if (guard_.Refused(TELNET_TELOPT_NAWS)) sizeSettled_ = true;
}

void TelnetLine::AwaitFacts(int timeoutMs) {
  if (!asked_) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!FactsSettled() && !HungUp() && !StopAsked()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitForInput(int(left.count()))) break;
    ReadIntoHeld();
  }
}

bool TelnetLine::FactsSettled() const { return typeSettled_ && sizeSettled_; }

void TelnetLine::OnTelnetEvent(telnet_t*, telnet_event_t* event, void* line) {
  static_cast<TelnetLine*>(line)->OnEvent(*event);
}

void TelnetLine::OnEvent(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      if (typed_) typed_->append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_SEND:
      if (sending_) sending_->append(event.data.buffer, event.data.size);
      else QueueStream(std::string_view(event.data.buffer, event.data.size));
      break;
    case TELNET_EV_WILL:
      if (event.neg.telopt == TELNET_TELOPT_TTYPE && asked_ && !typeSettled_) telnet_ttype_send(telnet_);
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_IS && !typeSettled_) {
        facts_.type = CleanTerminalType(event.ttype.name);
        typeSettled_ = true;
      }
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == TELNET_TELOPT_NAWS) TakeWindowSize(event.sub.buffer, event.sub.size);
      break;
    default:  // the rest (warnings of malformed input among them) changes nothing
      break;
  }
}

void TelnetLine::TakeWindowSize(const char* bytes, size_t size) {
  if (size != 4) return;
  auto word = [bytes](int at) { return int(uint8_t(bytes[at])) << 8 | uint8_t(bytes[at + 1]); };
  facts_.columns = SaneSize(word(0), MaxColumns);
  facts_.rows = SaneSize(word(2), MaxRows);
  sizeSettled_ = true;
}
