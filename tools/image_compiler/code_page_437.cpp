#include "code_page_437.h"

#include <unordered_map>

#include "host/common/cp437.h"

// The table itself is the hosts' (host/common/cp437.cpp); here code 0 stands for no character, since
// a picture file cannot write it as one.
char32_t CodePage437ToUnicode(uint8_t code) { return code == 0 ? 0 : Cp437ToUnicode(code); }

std::optional<uint8_t> UnicodeToCodePage437(char32_t character) {
  static const std::unordered_map<char32_t, uint8_t> codes = [] {
    std::unordered_map<char32_t, uint8_t> table;
    for (int code = 1; code < 256; ++code) table.emplace(CodePage437ToUnicode((uint8_t)code), (uint8_t)code);
    return table;
  }();
  auto found = codes.find(character);
  if (found == codes.end()) return std::nullopt;
  return found->second;
}

std::string CodePage437ToUtf8(uint8_t code) {
  std::string text;
  AppendUtf8(text, code == 0 ? U'?' : CodePage437ToUnicode(code));
  return text;
}
