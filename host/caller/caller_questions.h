// At the start of a call, what the caller's terminal is, asked rather than guessed: telnet's terminal
// type and window size (the line's own answers), then the device attributes (CSI c), each with a
// short wait so that a terminal that answers nothing holds the call up only a moment.
#pragma once

#include <optional>
#include <vector>

#include "host/caller/caller_line.h"
#include "host/caller/caller_terminal.h"

const int TelnetAnswersWaitMs = 500;
const int AttributesAnswerWaitMs = 300;

struct CallerAnswers {
  CallerTerminal terminal;
  std::vector<KeyStroke> typed;  // keys the caller typed meanwhile, for the program
};

// askAttributes false: the terminal has no ANSI (a drop file says so), and CSI c is not sent to it.
CallerAnswers AskCallerTerminal(CallerLine& line, std::optional<Charset> forced, bool askAttributes = true);
