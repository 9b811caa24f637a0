#include "host/keys/key_script.h"

#include <cstdint>
#include <sstream>

#include "host/text/durations.h"
#include "host/keys/key_names.h"
#include "host/text/message_text.h"

// The quote before a string is a character ('\'' + text): a one-letter string there ("'" + text)
// gets a false -Wrestrict from g++ 12 at -O3 (GCC bug 105329).
std::optional<std::vector<ScriptedKey>> ParseKeyScript(const std::string& script, std::string& error) {
  std::vector<ScriptedKey> keys;
  uint64_t atUs = 0;
  std::istringstream items(script);
  std::string item;
  while (items >> item) {
    if (auto wait = ParseDurationUs(item)) {
      if (*wait > UINT64_MAX - atUs) {  // the script's time would wrap round to the start
        error = '\'' + QuotedForMessage(item) + "' takes the script past the longest time it can wait";
        return std::nullopt;
      }
      atUs += *wait;
    } else if (auto key = KeyByName(item)) {
      keys.push_back({atUs, *key, item});
    } else {
      error = '\'' + QuotedForMessage(item) + "' is neither a duration (250ms, 4s, 1.5s) nor a key name";
      return std::nullopt;
    }
  }
  return keys;
}
