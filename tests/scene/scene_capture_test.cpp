// The capture tool's art files as others read them: Debian's ansilove draws each XBin, BIN and
// ANSi, and its pictures must be the capture tool's own PNG of the same moment, pixel for pixel; a
// terminal shows the ANSi as the capture tool's page; and the options' bad paths and late moments,
// as --png and --text take them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "caller_terminal_model.h"
#include "tests/support/child_process.h"
#include "host/scene/ans_file.h"
#include "host/scene/bin_file.h"
#include "host/scene/sauce_record.h"
#include "host/scene/xbin_file.h"
#include "png_file.h"
#include "tests/support/installed_program.h"
#include "tests/support/missing_tool.h"
#include "tests/support/read_file.h"

namespace {

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "scene_" + std::to_string(getpid()) + "_" + name;
}

struct Outcome {
  int status;
  std::string output, errors;
};

Outcome Run(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {}) {
  ChildProcess child(program, arguments, environment);
  if (!child.WaitForExit(120000)) return {-1, "", program + " did not end"};
  return {ExitStatusOf(child.WaitStatus()), child.Output(), child.Errors()};
}

// A fixed date in every SAUCE record, so that two files of one page are the same bytes.
const std::vector<std::string> FixedDate = {"SOURCE_DATE_EPOCH=788918400"};

Outcome Capture(const std::vector<std::string>& arguments) { return Run(CAPTURE_TOOL, arguments, FixedDate); }

// ansilove's picture of an art file, read back as colours; empty, with a failure, when it draws none.
PngColours Ansilove(const std::string& file, std::vector<std::string> options) {
  std::string picture = file + ".ansilove.png";
  options.insert(options.end(), {"-q", "-o", picture, file});
  Outcome drawn = Run(InstalledProgram("ansilove"), options);
  EXPECT_EQ(drawn.status, 0) << "ansilove " << file << ": " << drawn.errors << drawn.output;
  std::string error;
  PngColours colours = ReadPngColours(picture, error);
  EXPECT_TRUE(error.empty()) << error;
  return colours;
}

bool SameColour(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

std::string Hex(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

// A cell by its column and row from 1; {0, 0} for none.
struct Cell {
  int column = 0, row = 0;
};

// Where the text page's header puts a cursor that is shown ("cursor=80,25 shown"), or none.
Cell ShownCursor(const std::string& page) {
  std::string header = page.substr(0, page.find('\n'));
  Cell cursor;
  size_t at = header.find("cursor=");
  if (at == std::string::npos || header.find(" shown") == std::string::npos) return cursor;
  std::sscanf(header.c_str() + at, "cursor=%d,%d", &cursor.column, &cursor.row);
  return cursor;
}

// Where two pictures differ: up to a few cells by row and column, or empty where they agree. The
// cell passed over is the cursor's, which no art format holds.
std::string Differences(const PngColours& expected, const PngColours& actual, int cellHeight, Cell passedOver = {}) {
  if (expected.width != actual.width || expected.height != actual.height)
    return "sizes " + std::to_string(expected.width) + "x" + std::to_string(expected.height) + " and " +
           std::to_string(actual.width) + "x" + std::to_string(actual.height);
  std::ostringstream out;
  std::set<std::pair<int, int>> cells;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      Rgb a = expected.pixels[size_t(y) * expected.width + x], b = actual.pixels[size_t(y) * actual.width + x];
      Cell cell{x / 8 + 1, y / cellHeight + 1};
      bool passed = cell.row == passedOver.row && cell.column == passedOver.column;
      if (SameColour(a, b) || passed || !cells.insert({cell.row, cell.column}).second) continue;
      if (cells.size() <= 5)
        out << " row " << cell.row << " column " << cell.column << " (" << x << "," << y << ": " << Hex(a)
            << " against " << Hex(b) << ")";
    }
  return cells.empty() ? "" : std::to_string(cells.size()) + " cells differ:" + out.str();
}

// The capture tool's picture at 8-dot cells: each cell's ninth column left out, as the art's
// viewers draw the cells; the lines below the page's last row, which the page does not reach,
// left out too once they are seen to be black.
PngColours AtEightDots(const PngColours& picture, int cellWidth, int pageLines, std::string& problem) {
  PngColours narrow;
  narrow.width = picture.width / cellWidth * 8;
  narrow.height = pageLines;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      Rgb colour = picture.pixels[size_t(y) * picture.width + x];
      if (y >= pageLines) {
        if (!SameColour(colour, Rgb{0, 0, 0})) problem = "the lines below the page are not black";
      } else if (x % cellWidth < 8) {
        narrow.pixels.push_back(colour);
      }
    }
  return narrow;
}

struct Moment {
  const char* name;
  const char* adapter;
  const char* keys;
  const char* at;
  int rows, glyphHeight, cellWidth;
};

// The title after the reveal, the info screen and the last page, on each card that shows them.
const Moment Moments[] = {
    {"VGA title", "vga", "5s x", "4.5s", 25, 16, 9},  {"VGA info", "vga", "5s i", "6s", 50, 8, 9},
    {"VGA last page", "vga", "5s x", "exit", 25, 16, 9}, {"EGA title", "ega", "5s x", "4.5s", 21, 16, 8},
    {"EGA info", "ega", "5s i", "6s", 43, 8, 8},      {"EGA last page", "ega", "5s x", "exit", 25, 14, 8},
    {"CGA title", "cga", "5s x", "4.5s", 25, 8, 8},   {"CGA info", "cga", "5s i", "6s", 25, 8, 8},
    {"CGA last page", "cga", "5s x", "exit", 25, 8, 8}, {"MDA last page", "mda", "5s x", "exit", 25, 14, 9},
};

class AnsiloveReads : public testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("ansilove")) SKIP_FOR_MISSING_TOOL() << "no ansilove (Debian's package ansilove)";
  }
};

TEST_F(AnsiloveReads, TheXbinAsTheCaptureToolDrawsTheSameMoment) {
  for (const Moment& moment : Moments) {
    std::string stem = TempPath(std::string(moment.adapter) + "_" + moment.at);
    Outcome captured = Capture({"--time", "21:00:00.00", "--adapter", moment.adapter, "--keys", moment.keys,
                                "--until", "8s", "--xbin", std::string(moment.at) + "=" + stem + ".xb", "--png",
                                std::string(moment.at) + "=" + stem + ".png", "--text",
                                std::string(moment.at) + "=" + stem + ".txt"});
    ASSERT_TRUE(captured.status == 0 || captured.status == 124) << moment.name << ": " << captured.errors;
    std::string error;
    PngColours capture = ReadPngColours(stem + ".png", error);
    ASSERT_TRUE(error.empty()) << error;
    std::string problem;
    PngColours expected = AtEightDots(capture, moment.cellWidth, moment.rows * moment.glyphHeight, problem);
    EXPECT_EQ(problem, "") << moment.name;
    PngColours drawn = Ansilove(stem + ".xb", {"-b", "8"});
    EXPECT_EQ(Differences(expected, drawn, moment.glyphHeight, ShownCursor(ReadFile(stem + ".txt"))), "") << moment.name;
  }
}

// ansilove's own character set, read back from its picture of a BIN that holds every code once in
// white on black, 32 codes a row: a glyph's dot is set where the picture shows the foreground.
std::vector<uint8_t> AnsiloveFont(const std::string& fontOption, int glyphHeight) {
  ScenePage codes;
  codes.columns = 32;
  codes.rows = 8;
  codes.cellWidth = 8;
  for (int code = 0; code < 256; ++code) codes.cells.insert(codes.cells.end(), {uint8_t(code), 0x0F});
  std::string path = TempPath("codes_" + fontOption + ".bin");
  std::vector<uint8_t> file = BinFile(codes, "19950101");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
  PngColours picture = Ansilove(path, {"-c", "32", "-b", "8", "-f", fontOption});
  std::vector<uint8_t> font;
  if (picture.width != 32 * 8 || picture.height != 8 * glyphHeight) {
    ADD_FAILURE() << "ansilove's picture of 256 codes is " << picture.width << "x" << picture.height;
    return font;
  }
  Rgb foreground = picture.pixels[size_t(0xDB / 32 * glyphHeight) * picture.width + (0xDB % 32) * 8];  // the full block
  for (int code = 0; code < 256; ++code)
    for (int line = 0; line < glyphHeight; ++line) {
      uint8_t bits = 0;
      for (int dot = 0; dot < 8; ++dot) {
        int x = (code % 32) * 8 + dot, y = (code / 32) * glyphHeight + line;
        if (SameColour(picture.pixels[size_t(y) * picture.width + x], foreground)) bits |= uint8_t(0x80 >> dot);
      }
      font.push_back(bits);
    }
  return font;
}

TEST_F(AnsiloveReads, TheAnsiAndTheBinAsAnXbinOfTheSamePageInAnsilovesOwnCharacterSet) {
  // An ANSi and a BIN carry no font: a viewer draws them in its own. The same cells in an XBin that
  // carries that font (and the VGA palette) must then come out the same: the BIN's cells, width and
  // rows are what the page holds, and the ANSi's rows land where the page has them.
  struct Case {
    const char* name;
    const char* keys;
    const char* at;
    int rows, glyphHeight;
    const char* fontOption;  // ansilove's font for the BIN's font name
  } cases[] = {
      {"the title", "5s x", "4.5s", 25, 16, "80x25"},
      {"the info screen on 50 rows", "5s i", "6s", 50, 8, "80x50"},
      {"the last page", "5s x", "exit", 25, 16, "80x25"},
  };
  for (const Case& c : cases) {
    std::string stem = TempPath(std::string("bin_") + c.at);
    Outcome captured = Capture({"--time", "21:00:00.00", "--keys", c.keys, "--until", "8s", "--bin",
                                std::string(c.at) + "=" + stem + ".bin", "--ans", std::string(c.at) + "=" + stem + ".ans"});
    ASSERT_TRUE(captured.status == 0 || captured.status == 124) << c.name << ": " << captured.errors;
    std::string bin = ReadFile(stem + ".bin");
    size_t cellBytes = size_t(80) * c.rows * 2;
    ASSERT_EQ(bin.size(), cellBytes + 1 + SauceRecordSize) << c.name << ": the cells, 1Ah and the record";

    ScenePage page;
    page.rows = c.rows;
    page.glyphHeight = c.glyphHeight;
    page.cells.assign(bin.begin(), bin.begin() + long(cellBytes));
    page.font = AnsiloveFont(c.fontOption, c.glyphHeight);
    ASSERT_EQ(page.font.size(), size_t(256) * c.glyphHeight) << c.name;
    std::vector<uint8_t> xbin = XbinFile(page, "19950101");
    std::ofstream(stem + ".xb", std::ios::binary).write(reinterpret_cast<const char*>(xbin.data()), long(xbin.size()));

    PngColours fromBin = Ansilove(stem + ".bin", {"-c", "80", "-b", "8", "-f", c.fontOption});
    PngColours fromXbin = Ansilove(stem + ".xb", {"-b", "8"});
    PngColours fromAnsi = Ansilove(stem + ".ans", {"-b", "8", "-f", c.fontOption});
    EXPECT_EQ(fromBin.height, c.rows * c.glyphHeight) << c.name;
    EXPECT_EQ(Differences(fromBin, fromXbin, c.glyphHeight), "") << c.name << ": BIN and XBin";
    EXPECT_EQ(Differences(fromBin, fromAnsi, c.glyphHeight), "") << c.name << ": BIN and ANSi";
  }
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

TEST_F(AnsiloveReads, FullRowsAndBlankRowsOfAnAnsiLandWhereThePageHasThem) {
  // No page of the advertisement fills a row to its 80th column: a page made for it does. Rows full
  // to the edge, a blank row after one, a blank row last; ansilove moves on at the last column, a
  // terminal at the next character, and both must show the page's rows.
  ScenePage page;
  page.rows = 6;
  page.cellWidth = 8;
  const char* rows[] = {"full", "", "full", "short", "full", ""};
  for (int row = 0; row < page.rows; ++row)
    for (int column = 0; column < 80; ++column) {
      bool full = std::string(rows[row]) == "full";
      bool text = full || (std::string(rows[row]) == "short" && column < 10);
      page.cells.insert(page.cells.end(), {uint8_t(text ? 'A' + (column + row) % 26 : ' '),
                                           uint8_t(full && column == 79 ? 0x4E : 0x07)});
    }
  std::string stem = TempPath("full_rows");
  WriteBytes(stem + ".ans", AnsFile(page, "19950101"));
  WriteBytes(stem + ".bin", BinFile(page, "19950101"));
  PngColours fromBin = Ansilove(stem + ".bin", {"-c", "80", "-b", "8", "-f", "80x25"});
  PngColours fromAnsi = Ansilove(stem + ".ans", {"-b", "8", "-f", "80x25"});
  EXPECT_EQ(fromBin.height, 6 * 16);
  EXPECT_EQ(Differences(fromBin, fromAnsi, 16), "") << "ansilove";

  CallerTerminalModel terminal(80, 8, CallerTerminalModel::Bytes::Cp437);
  terminal.Write(AnsText(page));
  Page shown = terminal.Shown(6);
  for (int row = 0; row < page.rows; ++row) {
    std::string expected, got;
    for (int column = 0; column < 80; ++column) {
      expected += char(page.cells[size_t(row * 80 + column) * 2]);
      got += shown.characters[size_t(row)][size_t(column)];
    }
    EXPECT_EQ(got, expected) << "the terminal's row " << row + 1;
  }
}

// ansilove's reading of a file's SAUCE record (-s), as "Field: value" lines, the values trimmed.
std::vector<std::string> SauceAsAnsiloveReadsIt(const std::string& file) {
  Outcome read = Run(InstalledProgram("ansilove"), {"-s", file});
  std::vector<std::string> fields;
  std::istringstream lines(read.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": ") == std::string::npos || line.rfind("Processed", 0) == 0) continue;
    line.erase(line.find_last_not_of(' ') + 1);
    fields.push_back(line);
  }
  return fields;
}

TEST_F(AnsiloveReads, TheSauceRecordsFields) {
  // BIN: FileType is half the width; ansilove takes the width from TInfo1 instead, which binary
  // text leaves zero, so its pictures here are drawn with -c 80.
  struct Case {
    const char* name;
    const char* adapter;
    const char* keys;
    const char* at;
    const char* option;
    std::vector<std::string> fields;
  } cases[] = {
      {"VGA title as XBin", "vga", "5s x", "4.5s", "--xbin",
       {"Datatype: 6", "Filetype: 0", "Tinfo1: 80", "Tinfo2: 25", "Tinfos:"}},
      {"EGA title as XBin", "ega", "5s x", "4.5s", "--xbin",
       {"Datatype: 6", "Filetype: 0", "Tinfo1: 80", "Tinfo2: 21", "Tinfos:"}},
      {"VGA title as BIN", "vga", "5s x", "4.5s", "--bin",
       {"Datatype: 5", "Filetype: 40", "Flags: 0b00001100", "Tinfos: IBM VGA"}},
      {"VGA info as BIN", "vga", "5s i", "6s", "--bin",
       {"Datatype: 5", "Filetype: 40", "Flags: 0b00001100", "Tinfos: IBM VGA50"}},
      {"EGA info as BIN", "ega", "5s i", "6s", "--bin",
       {"Datatype: 5", "Filetype: 40", "Flags: 0b00001010", "Tinfos: IBM EGA43"}},
      {"EGA last page as BIN", "ega", "5s x", "exit", "--bin",
       {"Datatype: 5", "Filetype: 40", "Flags: 0b00001010", "Tinfos: IBM EGA"}},
      {"CGA last page as BIN", "cga", "5s x", "exit", "--bin",
       {"Datatype: 5", "Filetype: 40", "Flags: 0b00001010", "Tinfos:"}},
      {"VGA title as ANSi", "vga", "5s x", "4.5s", "--ans",
       {"Datatype: 1", "Filetype: 1", "Flags: 0b00001100", "Tinfo1: 80", "Tinfo2: 25", "Tinfos: IBM VGA"}},
      {"VGA info as ANSi", "vga", "5s i", "6s", "--ans",
       {"Datatype: 1", "Filetype: 1", "Flags: 0b00001100", "Tinfo1: 80", "Tinfo2: 50", "Tinfos: IBM VGA50"}},
      {"EGA info as ANSi", "ega", "5s i", "6s", "--ans",
       {"Datatype: 1", "Filetype: 1", "Flags: 0b00001010", "Tinfo1: 80", "Tinfo2: 43", "Tinfos: IBM EGA43"}},
      {"MDA last page as ANSi", "mda", "5s x", "exit", "--ans",
       {"Datatype: 1", "Filetype: 1", "Flags: 0b00001100", "Tinfo1: 80", "Tinfo2: 25", "Tinfos:"}},
  };
  for (const Case& c : cases) {
    std::string path = TempPath(std::string("sauce_") + c.adapter + "_" + c.at + (c.option + 1));
    Outcome captured = Capture({"--time", "21:00:00.00", "--adapter", c.adapter, "--keys", c.keys, "--until", "8s",
                                c.option, std::string(c.at) + "=" + path});
    ASSERT_TRUE(captured.status == 0 || captured.status == 124) << c.name << ": " << captured.errors;
    std::vector<std::string> expected = {"Id: SAUCE v00", "Title: quorvale", "Author:", "Group:", "Date: 19950101"};
    expected.insert(expected.end(), c.fields.begin(), c.fields.end());
    EXPECT_EQ(SauceAsAnsiloveReadsIt(path), expected) << c.name;
  }
}

// A page as it is seen: a blank cell shows its background only, whatever its foreground.
Page AsSeen(Page page) {
  for (size_t row = 0; row < page.characters.size(); ++row)
    for (size_t column = 0; column < page.characters[row].size(); ++column)
      if (page.characters[row][column] == " " && column < page.attributes[row].size())
        page.attributes[row][column] = page.attributes[row][column].substr(0, 1) + "-";
  return page;
}

TEST(SceneCapture, ATerminalShowsTheAnsiAsTheCaptureToolsPage) {
  // A terminal (libvterm) holds the cursor at the edge after the last column, where ansilove moves
  // it on at once: the ANSi's rows must land the same in both. The MDA's page is written in the
  // colours it shows, so it is left out here.
  for (const Moment& moment : Moments) {
    if (std::string(moment.adapter) == "mda") continue;
    std::string stem = TempPath(std::string("terminal_") + moment.adapter + "_" + moment.at);
    Outcome captured = Capture({"--time", "21:00:00.00", "--adapter", moment.adapter, "--keys", moment.keys, "--until",
                                "8s", "--ans", std::string(moment.at) + "=" + stem + ".ans", "--text",
                                std::string(moment.at) + "=" + stem + ".txt"});
    ASSERT_TRUE(captured.status == 0 || captured.status == 124) << moment.name << ": " << captured.errors;
    std::string ansi = ReadFile(stem + ".ans");
    ASSERT_GT(ansi.size(), 1 + SauceRecordSize) << moment.name;
    ansi.resize(ansi.size() - 1 - SauceRecordSize);
    CallerTerminalModel terminal(80, moment.rows + 1, CallerTerminalModel::Bytes::Cp437);
    terminal.Write(ansi);
    EXPECT_EQ(CellDifferences(AsSeen(ParsePage(ReadFile(stem + ".txt"))), AsSeen(terminal.Shown(moment.rows))), "")
        << moment.name;
  }
}

// A path the capture tool cannot write: a missing folder, a folder, a full device.
const char* const UnwritablePaths[] = {"/nonexistent-folder/page", "/tmp", "/dev/full"};

TEST(SceneCapture, AnUnwritablePathGetsWhatPngGets) {
  for (const char* path : UnwritablePaths) {
    Outcome png = Capture({"--time", "21:00:00.00", "--keys", "5s x", "--png", std::string("1s=") + path});
    ASSERT_NE(png.status, 0) << path;
    for (const char* option : {"--ans", "--xbin", "--bin"}) {
      Outcome art = Capture({"--time", "21:00:00.00", "--keys", "5s x", option, std::string("1s=") + path});
      EXPECT_EQ(art.status, png.status) << option << " " << path;
      EXPECT_EQ(art.errors, png.errors) << option << " " << path;
      EXPECT_EQ(std::count(art.errors.begin(), art.errors.end(), '\n'), 1) << option << " " << path << ": " << art.errors;
    }
  }
}

TEST(SceneCapture, AMomentAfterTheEndWritesThePageTheProgramLeft) {
  // The run ends at about 6.8 s; 60 s is after it, as --text takes such a moment.
  for (const char* option : {"--ans", "--xbin", "--bin"}) {
    std::string late = TempPath(std::string("late") + (option + 1)), last = TempPath(std::string("last") + (option + 1));
    Outcome captured = Capture({"--time", "21:00:00.00", "--keys", "5s x", option, "60s=" + late, option, "exit=" + last});
    EXPECT_EQ(captured.status, 0) << option << ": " << captured.errors;
    EXPECT_EQ(captured.errors, "") << option;
    std::string lateFile = ReadFile(late);
    EXPECT_FALSE(lateFile.empty()) << option;
    EXPECT_EQ(lateFile, ReadFile(last)) << option;
  }
}

TEST(SceneCapture, BadMomentsGetOneLineAndStatusTwo) {
  for (const char* value : {"soon=a.xb", "4s=", "4s"})
    for (const char* option : {"--ans", "--xbin", "--bin"}) {
      Outcome outcome = Capture({option, value});
      EXPECT_EQ(outcome.status, 2) << option << " " << value;
      EXPECT_NE(outcome.errors.find(std::string(option) + " '" + value + "'"), std::string::npos) << outcome.errors;
      EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    }
}

}  // namespace
