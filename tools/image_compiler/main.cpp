// image_compiler: turns the pictures and the character set in images/art/ into the program's three
// constant tables.
//
//   image_compiler --title images/art/title_image.txt --info images/art/info_image.txt
//                  --font images/art/screen_font.txt --phone "+46-8-5550199" --out tables.cpp
//
// The info picture holds the placeholder {board-phone}, 13 characters wide, where the board's number
// goes; --phone gives the number (BoardPhone, from app/board_phone.h), so that it is set in one place.
// Every rule that a picture or the character set breaks is reported, with the file, the rule and the
// place; then nothing is written and the exit code is 1.
#include <stdint.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "font_rules.h"
#include "font_sheet.h"
#include "screen_art.h"

namespace {

const char* const PhonePlaceholder = "{board-phone}";
const size_t PhoneLength = 13;

const char* const Usage =
    "usage: image_compiler --title TITLE.txt --info INFO.txt --font FONT.txt --phone NUMBER --out OUT.cpp\n";

std::string ByteTable(const char* declaration, const std::vector<uint8_t>& bytes, bool glyphs) {
  std::ostringstream out;
  out << declaration << " = {\n";
  const size_t perLine = 16;
  for (size_t i = 0; i < bytes.size(); i += perLine) {
    out << "   ";
    for (size_t k = i; k < i + perLine && k < bytes.size(); ++k) {
      char number[8];
      std::snprintf(number, sizeof number, glyphs ? " 0x%02X," : " %u,", bytes[k]);
      out << number;
    }
    if (glyphs) out << "  // " << i / perLine;
    out << "\n";
  }
  out << "};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if ((key == "--title" || key == "--info" || key == "--font" || key == "--phone" || key == "--out") &&
        i + 1 < argc) {
      options[key] = argv[++i];
    } else {
      std::cerr << "image_compiler: unknown argument \"" << key << "\"\n" << Usage;
      return 1;
    }
  }
  for (const char* key : {"--title", "--info", "--font", "--phone", "--out"}) {
    if (!options.count(key)) {
      std::cerr << "image_compiler: " << key << " is missing\n" << Usage;
      return 1;
    }
  }

  std::vector<std::string> problems;
  const std::string& phone = options["--phone"];
  bool phoneFits = phone.size() == PhoneLength;
  for (char c : phone) {
    if (c < 32 || c > 126 || (c >= 'A' && c <= 'Z')) phoneFits = false;
  }
  if (!phoneFits) {
    problems.push_back("--phone \"" + phone + "\": the board's telephone number is exactly 13 characters, "
                       "printable and without capitals (it has " + std::to_string(phone.size()) + ")");
  }

  ScreenArt title = ReadScreenArt(options["--title"], problems);
  std::vector<uint8_t> titleImage;
  if (problems.empty()) {
    titleImage = CrunchScreenArt(title);
    for (const std::string& problem : CheckTitleImage(title.name, titleImage)) problems.push_back(problem);
  }

  size_t before = problems.size();
  ScreenArt info = ReadScreenArt(options["--info"], problems);
  if (problems.size() == before && phoneFits) FillPlaceholder(info, PhonePlaceholder, phone, problems);
  std::vector<uint8_t> infoImage;
  if (problems.size() == before && phoneFits) {
    infoImage = CrunchScreenArt(info);
    for (const std::string& problem : CheckInfoImage(info.name, infoImage, phone)) problems.push_back(problem);
  }

  std::array<uint8_t, 4096> font{};
  try {
    font = ReadFontSheet(options["--font"]);
    for (const std::string& problem : CheckFontRules(font)) problems.push_back(options["--font"] + ": " + problem);
  } catch (const std::runtime_error& error) {
    problems.push_back(error.what());
  }

  if (!problems.empty()) {
    for (const std::string& problem : problems) std::cerr << problem << "\n";
    std::cerr << "image_compiler: " << problems.size() << (problems.size() == 1 ? " problem" : " problems")
              << "; " << options["--out"] << " not written\n";
    return 1;
  }

  std::ostringstream out;
  out << "// The program's two crunched pictures and its character set, made by image_compiler from\n"
      << "// " << options["--title"] << ", " << options["--info"] << " and " << options["--font"] << ".\n"
      << "// Do not edit: change the pictures or the character set and build again.\n"
      << "#include \"images/screen_tables.h\"\n\n"
      << ByteTable("const uint8_t TitleImage[TitleImageLength]", titleImage, false) << "\n"
      << ByteTable("const uint8_t InfoImage[InfoImageLength]", infoImage, false) << "\n"
      << "// Glyph k is the line marked k: its 16 scan lines from the top, bit 7 the leftmost pixel.\n"
      << ByteTable("const uint8_t ScreenFont[ScreenFontLength]", std::vector<uint8_t>(font.begin(), font.end()), true);

  std::ofstream file(options["--out"], std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::cerr << options["--out"] << ": cannot be written\n";
    std::remove(options["--out"].c_str());
    return 1;
  }
  return 0;
}
