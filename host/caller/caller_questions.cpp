#include "host/caller/caller_questions.h"

#include <poll.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

uint64_t MicrosecondsSince(Clock::time_point start) {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

// Reads the caller's answer to CSI c, keeping the keys typed meanwhile.
AttributesAnswer AwaitAttributes(CallerLine& line, std::vector<KeyStroke>& typed) {
  KeyDecoder decoder;
  auto start = Clock::now(), deadline = start + std::chrono::milliseconds(AttributesAnswerWaitMs);
  AttributesAnswer answer = AttributesAnswer::None;
  while (answer == AttributesAnswer::None && !line.HungUp() && !line.StopAsked()) {
    std::vector<TerminalInput> inputs;
    decoder.Feed(line.ReadTyped(), MicrosecondsSince(start), inputs);
    for (const TerminalInput& input : inputs) {
      if (input.kind == TerminalInput::Kind::DeviceAttributes)
        answer = input.cterm ? AttributesAnswer::Cterm : AttributesAnswer::Other;
      else if (input.kind == TerminalInput::Kind::Key)
        typed.push_back(input.key);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (answer != AttributesAnswer::None || left <= 0) break;
    bool sending = line.Pending() > 0;
    pollfd watched[2] = {{line.WakeFd(), POLLIN, 0}, {sending ? line.SendFd() : -1, POLLOUT, 0}};
    poll(watched, 2, int(left));
    line.Flush();
  }
  return answer;
}

}  // namespace

CallerAnswers AskCallerTerminal(CallerLine& line, std::optional<Charset> forced, bool askAttributes) {
  CallerAnswers answers;
  line.AwaitFacts(TelnetAnswersWaitMs);
  AttributesAnswer answer = AttributesAnswer::None;
  if (askAttributes) {
    line.Send("\x1b[c");
    answer = AwaitAttributes(line, answers.typed);
  }
  CallerLine::Terminal facts = line.TerminalFacts();
  answers.terminal = ChooseCallerTerminal(facts.type, facts.columns, facts.rows, answer, forced);
  return answers;
}
