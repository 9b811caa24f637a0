#include "host/terminal/terminal_environment.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host/text/message_text.h"
#include "host/terminal/terminfo_cursor.h"

namespace {

bool NamesUtf8(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

// The locale the environment names for characters, as setlocale takes it: LC_ALL, LC_CTYPE, LANG.
std::string LocaleNamed() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return std::string();
}

}  // namespace

std::optional<std::string> WhyTerminalCannotPlaceTheCursor(const char* term) {
  const std::string needs = ": quorvale draws on a terminal that can place its cursor (xterm, the Linux console, ...)";
  if (!term) return "TERM is not set" + needs;
  if (!*term) return "TERM is empty" + needs;
  std::string named = "TERM=" + QuotedForMessage(term);
  if (std::string(term) == "dumb" || CursorAddressingOf(term) == CursorAddressing::Lacks)
    return named + " names a terminal without cursor addressing" + needs;
  return std::nullopt;
}

Charset CharsetOfLocale() {
  // The program's own locale stays "C": only the character set of the environment's is asked for.
  std::string before = setlocale(LC_CTYPE, nullptr);
  bool utf8;
  if (setlocale(LC_CTYPE, "")) {
    utf8 = NamesUtf8(nl_langinfo(CODESET));
    setlocale(LC_CTYPE, before.c_str());
  } else {
    utf8 = NamesUtf8(LocaleNamed());
  }
  return utf8 ? Charset::Utf8 : Charset::Ascii;
}

ColourDepth ColourDepthOfEnvironment(const char* noColor, const char* colorTerm, const char* term) {
  if (noColor && *noColor) return ColourDepth::Monochrome;
  return ColourDepthFrom(colorTerm, term);
}
