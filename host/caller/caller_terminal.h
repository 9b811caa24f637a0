// What the caller's terminal is, from what it told (telnet's terminal type and window size, its
// answer to the device attributes query) and what the command line forces: the dialect the screen
// writes in, the forms its keys come in, and what more it can do.
#pragma once

#include <optional>
#include <string>

#include "host/terminal_protocol/key_decoder.h"
#include "host/terminal_protocol/screen_renderer.h"

struct CallerTerminal {
  Charset charset = Charset::Cp437;
  ColourDepth depth = ColourDepth::AnsiBbs;
  KeyForms keys;
  bool cterm = false;     // loadable fonts and ANSI music
  TerminalSize size;      // the caller's window; 80x25 where it is not known
};

// How the terminal answered the device attributes query.
enum class AttributesAnswer { None, Cterm, Other };

// A bulletin board's terminal (ANSI-BBS: code page 437's bytes, the PC's colours as bold and blink):
// one that answered as CTerm, or gave a type such terminals give ("ansi", "syncterm" and the like),
// or none and no xterm-like answer either, as a board's door is called. Any other (xterm-256color,
// a door run in a terminal that answered as xterm's kind) gets UTF-8 and the colours its type names.
// forced (--charset) decides the characters whatever the terminal.
CallerTerminal ChooseCallerTerminal(const std::string& type, int columns, int rows, AttributesAnswer answer,
                                    std::optional<Charset> forced);

// "cp437", "utf8" or "ascii" (--charset); nothing for another name.
std::optional<Charset> CharsetFromName(const std::string& name);
extern const char CharsetNameList[];
