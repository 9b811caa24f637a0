// The scene's art files as the capture tool writes them, read back byte by byte: SAUCE's fields at
// their offsets, the XBin header, palette and character set, XBin's runs decoded again, and when
// the compressed or the plain cells are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "host/scene/ans_file.h"
#include "host/scene/bin_file.h"
#include "host/scene/sauce_record.h"
#include "host/scene/scene_page.h"
#include "host/scene/xbin_compression.h"
#include "host/scene/xbin_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A display of the given kind holding cells, its glyphs glyphStride bytes apart with a pattern
// that tells every glyph and line apart.
struct DisplayFixture {
  std::vector<uint8_t> page, glyphs;
  DisplayState display;

  DisplayFixture(int scanLines, int glyphHeight, int cellWidth, bool monochrome, int rows = 2) {
    display.rows = rows;
    display.scanLines = scanLines;
    display.glyphHeight = glyphHeight;
    display.glyphStride = 32;
    display.cellWidth = cellWidth;
    display.monochrome = monochrome;
    page.assign(size_t(rows) * 160, 0);
    for (size_t cell = 0; cell < page.size() / 2; ++cell) {
      page[2 * cell] = uint8_t(cell * 7);
      page[2 * cell + 1] = 0x07;
    }
    glyphs.assign(256 * 32, 0xEE);  // the lines past glyphHeight must stay out of the file
    for (int code = 0; code < 256; ++code)
      for (int line = 0; line < glyphHeight; ++line) glyphs[size_t(code) * 32 + line] = uint8_t(code + 17 * line);
    display.page = page.data();
    display.glyphs = glyphs.data();
  }
};

const std::string Date = "19940101";

Bytes Slice(const Bytes& file, size_t offset, size_t length) {
  return Bytes(file.begin() + long(offset), file.begin() + long(offset + length));
}

Bytes Text(const std::string& text, size_t length, uint8_t fill) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(length, fill);
  return bytes;
}

Bytes Le(uint32_t value, size_t length) {
  Bytes bytes;
  for (size_t i = 0; i < length; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
  return bytes;
}

struct Field {
  const char* name;
  size_t offset;
  Bytes expected;
};

void ExpectSauce(const Bytes& file, const std::vector<Field>& fields, const std::string& what) {
  ASSERT_GE(file.size(), 129u) << what;
  size_t record = file.size() - SauceRecordSize;
  EXPECT_EQ(file[record - 1], 0x1A) << what << ": the end-of-file byte before the record";
  for (const Field& field : fields)
    EXPECT_EQ(Slice(file, record + field.offset, field.expected.size()), field.expected) << what << ": " << field.name;
}

std::vector<Field> CommonFields(uint32_t fileSize) {
  return {{"ID", 0, Text("SAUCE", 5, ' ')},     {"Version", 5, Text("00", 2, ' ')},
          {"Title", 7, Text("quorvale", 35, ' ')}, {"Author", 42, Text("", 20, ' ')},
          {"Group", 62, Text("", 20, ' ')},       {"Date", 82, Text(Date, 8, ' ')},
          {"FileSize", 90, Le(fileSize, 4)},      {"Comments", 104, {0}}};
}

// Each format's own fields after the common ones: BIN its width halved in the file type, the spacing,
// the aspect and the mode's font; ANSi its width and rows, spacing, aspect and font; XBin its width
// and rows, its flags and font name left zero (the file holds its own font).
TEST(SauceRecord, EachFormatCarriesItsOwnFields) {
  using Writer = Bytes (*)(const ScenePage&, const std::string&);
  struct Case {
    const char* format;
    int scanLines, glyphHeight, cellWidth, rows;
    Writer write;
    std::vector<Field> fields;
  };
  const Case cases[] = {
      {"BIN", 400, 16, 9, 25, BinFile,
       {{"DataType", 94, {5}},
        {"FileType", 95, {40}},
        {"TInfo1-4", 96, Bytes(8, 0)},
        {"TFlags", 105, {0x0C}},
        {"TInfoS", 106, Text("IBM VGA", 22, 0)}}},
      {"ANSi", 350, 8, 8, 43, AnsFile,
       {{"DataType", 94, {1}},
        {"FileType", 95, {1}},
        {"TInfo1", 96, Le(80, 2)},
        {"TInfo2", 98, Le(43, 2)},
        {"TInfo3-4", 100, Bytes(4, 0)},
        {"TFlags", 105, {0x0A}},
        {"TInfoS", 106, Text("IBM EGA43", 22, 0)}}},
      {"XBin", 350, 8, 8, 43, XbinFile,
       {{"DataType", 94, {6}},
        {"FileType", 95, {0}},
        {"TInfo1", 96, Le(80, 2)},
        {"TInfo2", 98, Le(43, 2)},
        {"TInfo3-4", 100, Bytes(4, 0)},
        {"TFlags", 105, {0}},
        {"TInfoS", 106, Bytes(22, 0)}}},
  };
  for (const Case& c : cases) {
    DisplayFixture card(c.scanLines, c.glyphHeight, c.cellWidth, false, c.rows);
    Bytes file = c.write(ScenePageOf(card.display), Date);
    ASSERT_GE(file.size(), 129u) << c.format;
    std::vector<Field> fields = CommonFields(uint32_t(file.size() - 129));
    fields.insert(fields.end(), c.fields.begin(), c.fields.end());
    ExpectSauce(file, fields, c.format);
    if (c.write == BinFile) {
      EXPECT_EQ(file.size(), 80u * 25 * 2 + 129) << "BIN: the cells and the record, nothing else";
      EXPECT_EQ(Slice(file, 0, 160), Slice(card.page, 0, 160)) << "BIN: the cells come first, as the card holds them";
    }
    if (c.write == AnsFile) {
      EXPECT_EQ(std::count(file.begin(), file.end(), 0x1A), 1) << "ANSi: the end-of-file byte only";
    }
  }
}

TEST(SauceRecord, FlagsAndFontNameFollowTheCardAndTheCharacterSet) {
  struct Case {
    const char* name;
    int scanLines, glyphHeight, cellWidth;
    bool monochrome;
    uint8_t flags;  // 9-dot 04h or 8-dot 02h, always the stretched aspect 08h, never iCE 01h
    const char* fontName;
  } cases[] = {
      {"VGA, 8x16 on 25 rows", 400, 16, 9, false, 0x0C, "IBM VGA"},
      {"VGA, 8x8 on 50 rows", 400, 8, 9, false, 0x0C, "IBM VGA50"},
      {"EGA, 8x14 on 25 rows", 350, 14, 8, false, 0x0A, "IBM EGA"},
      {"EGA, 8x8 on 43 rows", 350, 8, 8, false, 0x0A, "IBM EGA43"},
      {"EGA, the program's 8x16 on 21 rows", 350, 16, 8, false, 0x0A, ""},
      {"CGA, 8x8 on 200 lines", 200, 8, 8, false, 0x0A, ""},
      {"MDA, 9x14 on 350 lines", 350, 14, 9, true, 0x0C, ""},
  };
  for (const Case& c : cases) {
    DisplayFixture fixture(c.scanLines, c.glyphHeight, c.cellWidth, c.monochrome);
    Bytes file = BinFile(ScenePageOf(fixture.display), Date);
    size_t record = file.size() - SauceRecordSize;
    EXPECT_EQ(file[record + 105], c.flags) << c.name;
    EXPECT_EQ(Slice(file, record + 106, 22), Text(c.fontName, 22, 0)) << c.name;
  }
}

TEST(SauceRecord, BlinkingAttributesStayBlinkNotIceColours) {
  // The cards show the top bit as blink; a page that uses it must not be read as bright backgrounds.
  DisplayFixture vga(400, 16, 9, false);
  for (size_t cell = 0; cell < vga.page.size() / 2; ++cell) vga.page[2 * cell + 1] = 0xCF;
  Bytes bin = BinFile(ScenePageOf(vga.display), Date);
  Bytes xbin = XbinFile(ScenePageOf(vga.display), Date);
  EXPECT_EQ(bin[bin.size() - SauceRecordSize + 105] & SauceNonBlink, 0);
  EXPECT_EQ(xbin[10] & XbinNonBlink, 0);
  EXPECT_EQ(bin[1], 0xCF) << "the attribute itself is kept";
}

TEST(SauceRecord, DateIsTodayOrThatOfSourceDateEpoch) {
  const char* saved = std::getenv("SOURCE_DATE_EPOCH");
  std::string keep = saved ? saved : "";
  struct Case {
    const char* epoch;
    const char* date;
  } cases[] = {{"0", "19700101"}, {"1700000000", "20231114"}, {"951782400", "20000229"}};
  for (const Case& c : cases) {
    setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
    EXPECT_EQ(SauceDateToday(), c.date) << c.epoch;
  }
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(SauceDateToday().size(), 8u);
  if (saved) setenv("SOURCE_DATE_EPOCH", keep.c_str(), 1);
}

TEST(XbinFile, HeaderPaletteAndTheCharacterSetInForce) {
  DisplayFixture ega(350, 14, 8, false, 25);
  Bytes file = XbinFile(ScenePageOf(ega.display), Date);
  EXPECT_EQ(Slice(file, 0, 5), (Bytes{'X', 'B', 'I', 'N', 0x1A}));
  EXPECT_EQ(Slice(file, 5, 2), Le(80, 2)) << "width";
  EXPECT_EQ(Slice(file, 7, 2), Le(25, 2)) << "height";
  EXPECT_EQ(file[9], 14) << "font size";
  EXPECT_EQ(file[10] & (XbinHasPalette | XbinHasFont | 0xF0), XbinHasPalette | XbinHasFont)
      << "palette and font, 256 characters, bits 5-7 clear";
  Bytes palette = {0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42,
                   0,  42, 42, 21, 0,  42, 42, 42, 21, 21, 21, 21, 21, 63, 21, 63,
                   21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63};
  EXPECT_EQ(Slice(file, XbinHeaderSize, XbinPaletteSize), palette);
  size_t font = XbinHeaderSize + XbinPaletteSize;
  for (int code : {0, 1, 65, 200, 255})
    for (int line : {0, 7, 13})
      EXPECT_EQ(file[font + size_t(code) * 14 + line], uint8_t(code + 17 * line)) << "glyph " << code << " line " << line;
  EXPECT_TRUE(file[10] & XbinCompressed) << "the fixture's page repeats its attribute: runs are smaller";
}

// XBin's runs decoded row by row, as a viewer reads them; a run that overruns its row, or data
// that stops short, is an error.
bool DecodeXbinCells(const Bytes& data, int columns, int rows, Bytes& cells, std::string& error) {
  size_t at = 0;
  auto next = [&](uint8_t& byte) {
    if (at >= data.size()) return false;
    byte = data[at++];
    return true;
  };
  cells.clear();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns;) {
      uint8_t counter, a, b;
      if (!next(counter)) return error = "data ends in row " + std::to_string(row), false;
      int length = (counter & 0x3F) + 1;
      if (column + length > columns) return error = "a run overruns row " + std::to_string(row), false;
      switch (counter & 0xC0) {
        case 0x00:
          for (int i = 0; i < length; ++i) {
            if (!next(a) || !next(b)) return error = "short pairs", false;
            cells.insert(cells.end(), {a, b});
          }
          break;
        case 0x40:
          if (!next(a)) return error = "short character run", false;
          for (int i = 0; i < length; ++i) {
            if (!next(b)) return error = "short attributes", false;
            cells.insert(cells.end(), {a, b});
          }
          break;
        case 0x80:
          if (!next(b)) return error = "short attribute run", false;
          for (int i = 0; i < length; ++i) {
            if (!next(a)) return error = "short characters", false;
            cells.insert(cells.end(), {a, b});
          }
          break;
        default:
          if (!next(a) || !next(b)) return error = "short pair run", false;
          for (int i = 0; i < length; ++i) cells.insert(cells.end(), {a, b});
      }
      column += length;
    }
  }
  if (at != data.size()) return error = "bytes left after the last row", false;
  return true;
}

// Rows of cells made by a rule for each column.
Bytes CellsOf(int columns, int rows, uint8_t (*character)(int, int), uint8_t (*attribute)(int, int)) {
  Bytes cells;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) cells.insert(cells.end(), {character(column, row), attribute(column, row)});
  return cells;
}

struct CompressionCase {
  const char* name;
  int columns, rows;
  Bytes cells;
  size_t expectedBytes;  // the fewest bytes the runs allow
};

std::vector<CompressionCase> CompressionCases() {
  auto blank = [](int, int) -> uint8_t { return ' '; };
  auto grey = [](int, int) -> uint8_t { return 0x07; };
  auto counting = [](int column, int row) -> uint8_t { return uint8_t(column * 3 + row * 101 + 1); };
  auto otherCounting = [](int column, int row) -> uint8_t { return uint8_t(column * 5 + row * 37 + 2); };
  auto stripes = [](int column, int) -> uint8_t { return uint8_t(column / 5); };
  return {
      // 64 + 16 cells: two pair runs of 3 bytes.
      {"a blank row", 80, 1, CellsOf(80, 1, blank, grey), 6},
      // Nothing repeats: plain pairs, a counter byte for each 64.
      {"nothing repeats", 80, 1, CellsOf(80, 1, counting, otherCounting), 1 + 128 + 1 + 32},
      {"one character in changing colours", 80, 1, CellsOf(80, 1, blank, otherCounting), 2 + 64 + 2 + 16},
      {"changing characters in one colour", 80, 1, CellsOf(80, 1, counting, grey), 2 + 64 + 2 + 16},
      // Runs of 5 equal pairs: 3 bytes each.
      {"stripes of five", 80, 1, CellsOf(80, 1, stripes, stripes), 16 * 3},
      // Each row alike: the runs start again with each row rather than carrying on.
      {"blank rows", 80, 3, CellsOf(80, 3, blank, grey), 3 * 6},
      {"a row of one cell", 1, 4, CellsOf(1, 4, counting, grey), 4 * 3},
      {"odd width past two runs", 131, 2, CellsOf(131, 2, blank, grey), 2 * 9},
  };
}

TEST(XbinCompression, RunsDecodeToTheSameCellsInTheFewestBytes) {
  for (const CompressionCase& c : CompressionCases()) {
    Bytes packed = CompressXbinCells(c.cells, c.columns, c.rows);
    Bytes decoded;
    std::string error;
    ASSERT_TRUE(DecodeXbinCells(packed, c.columns, c.rows, decoded, error)) << c.name << ": " << error;
    EXPECT_EQ(decoded, c.cells) << c.name;
    EXPECT_EQ(packed.size(), c.expectedBytes) << c.name;
  }
}

TEST(XbinCompression, MixedRowsRoundTrip) {
  // Runs of every kind next to each other and across the 64-cell limit, in rows of several widths.
  for (int columns : {2, 63, 64, 65, 80, 160}) {
    Bytes cells;
    uint32_t seed = uint32_t(columns);
    for (int cell = 0; cell < columns * 6; ++cell) {
      seed = seed * 1103515245 + 12345;
      int stretch = (cell / 9) % 4;  // runs of 9 cells: same pair, same character, same attribute, none
      uint8_t random = uint8_t(seed >> 16);
      uint8_t character = stretch == 0 || stretch == 1 ? uint8_t('A' + cell / 9 % 26) : random;
      uint8_t attribute = stretch == 0 || stretch == 2 ? uint8_t(cell / 9) : uint8_t(random ^ 0x5A);
      cells.insert(cells.end(), {character, attribute});
    }
    Bytes decoded;
    std::string error;
    ASSERT_TRUE(DecodeXbinCells(CompressXbinCells(cells, columns, 6), columns, 6, decoded, error))
        << columns << ": " << error;
    EXPECT_EQ(decoded, cells) << columns << " columns";
  }
}

TEST(XbinFile, KeepsWhicheverOfCompressedAndPlainCellsIsSmaller) {
  struct Case {
    const char* name;
    uint8_t (*character)(int, int);
    uint8_t (*attribute)(int, int);
    bool compressed;
  } cases[] = {
      {"a blank page", [](int, int) -> uint8_t { return 0; }, [](int, int) -> uint8_t { return 7; }, true},
      {"a page where nothing repeats", [](int column, int row) -> uint8_t { return uint8_t(column + 80 * row); },
       [](int column, int row) -> uint8_t { return uint8_t(column * 7 + row); }, false},
  };
  for (const Case& c : cases) {
    DisplayFixture vga(400, 16, 9, false, 3);
    vga.page = CellsOf(80, 3, c.character, c.attribute);
    vga.display.page = vga.page.data();
    Bytes file = XbinFile(ScenePageOf(vga.display), Date);
    size_t image = XbinHeaderSize + XbinPaletteSize + 256 * 16;
    Bytes stored = Slice(file, image, file.size() - 129 - image);
    EXPECT_EQ(bool(file[10] & XbinCompressed), c.compressed) << c.name;
    Bytes cells;
    std::string error;
    if (c.compressed) {
      ASSERT_TRUE(DecodeXbinCells(stored, 80, 3, cells, error)) << c.name << ": " << error;
      EXPECT_LT(stored.size(), vga.page.size()) << c.name;
    } else {
      cells = stored;
      EXPECT_LT(vga.page.size(), CompressXbinCells(vga.page, 80, 3).size()) << c.name;
    }
    EXPECT_EQ(cells, vga.page) << c.name;
  }
}

// A page of 4 columns: each row its characters, all in one attribute unless a row says otherwise.
ScenePage SmallPage(const std::vector<std::string>& rows, const std::vector<Bytes>& attributes = {}) {
  ScenePage page;
  page.columns = 4;
  page.rows = int(rows.size());
  for (size_t row = 0; row < rows.size(); ++row)
    for (size_t column = 0; column < 4; ++column) {
      uint8_t attribute = row < attributes.size() ? attributes[row][column] : 0x07;
      page.cells.insert(page.cells.end(), {uint8_t(rows[row][column]), attribute});
    }
  return page;
}

TEST(AnsText, RowsEndSoThatViewersAndTerminalsShowThemAlike) {
  // Viewers move to the next row on writing the last column; terminals wrap at the next character.
  // Either way each row lands where it belongs.
  struct Case {
    const char* name;
    ScenePage page;
    std::string text;
  } cases[] = {
      {"blanks at a row's end are left out; a blank row is a line end", SmallPage({"ab  ", "    ", "c   "}),
       "\x1b[0mab\r\n\r\nc\r\n"},
      {"a full row has no line end; a blank row after it starts with a space", SmallPage({"abcd", "    ", "e   "}),
       "\x1b[0mabcd \r\ne\r\n"},
      {"a full row, then one with something on it", SmallPage({"abcd", "ef  "}), "\x1b[0mabcdef\r\n"},
      {"a blank last row gets a space, so that the page keeps its rows", SmallPage({"a   ", "    "}),
       "\x1b[0ma\r\n \r\n"},
      {"colours go back before a line end and at the end",
       SmallPage({"a   ", "bcde"}, {{0x1E, 7, 7, 7}, {0x07, 0x07, 0x07, 0x4F}}),
       "\x1b[0m\x1b[1;33;44ma\x1b[0m\r\nbcd\x1b[1;41me\x1b[0m"},
      {"a space keeps the pen's foreground; a coloured blank is written", SmallPage({"a b ", "    "}, {{0x0C, 0x0A, 0x0C, 0x10}}),
       "\x1b[0m\x1b[1;31ma b\x1b[44m \x1b[40m \x1b[0m\r\n"},
      {"1Ah, ESC and CR are drawn by their shapes; NUL is a blank", SmallPage({"\x1a\x1b\r\0", "A   "}),
       "\x1b[0m><d\r\nA\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsText(c.page), c.text) << c.name;
}

TEST(ScenePage, MonochromeAttributesBecomeTheColoursTheyShowIn) {
  struct Case {
    uint8_t attribute, shown;
  } cases[] = {
      {0x07, 0x07}, {0x0F, 0x0F}, {0x01, 0x07}, {0x09, 0x0F},  // underline: its colours, no line
      {0x70, 0x70}, {0x78, 0x70}, {0x00, 0x00}, {0x77, 0x00},  // reverse; invisible
      {0x87, 0x87}, {0xF0, 0xF0}, {0x1F, 0x0F}, {0x0A, 0x0F},
  };
  DisplayFixture mda(350, 14, 9, true, 1);
  for (size_t i = 0; i < std::size(cases); ++i) mda.page[2 * i + 1] = cases[i].attribute;
  ScenePage page = ScenePageOf(mda.display);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(page.cells[2 * i + 1], cases[i].shown) << std::hex << int(cases[i].attribute);

  DisplayFixture vga(400, 16, 9, false, 1);
  for (size_t i = 0; i < std::size(cases); ++i) vga.page[2 * i + 1] = cases[i].attribute;
  page = ScenePageOf(vga.display);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(page.cells[2 * i + 1], cases[i].attribute) << "a colour display keeps the attribute";
}

}  // namespace
