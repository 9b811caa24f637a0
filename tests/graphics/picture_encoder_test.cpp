// The encoders' bytes, read back by a small model of a terminal that shows pictures: the whole title
// screen lands where the window would draw it, and a status change sent as rectangles leaves exactly
// what a whole picture of the new display shows, for kitty and sixel at text areas of several
// shapes; kitty's payloads are cut as the protocol wants them; sixel never reaches the last row.
#include <gtest/gtest.h>

#include <functional>

#include "host/pictures/page_raster.h"
#include "host/graphics/kitty_commands.h"
#include "host/graphics/kitty_encoder.h"
#include "host/graphics/picture_encoder.h"
#include "host/graphics/sixel_encoder.h"
#include "host/text/base64.h"
#include "expected_pictures.h"
#include "picture_canvas.h"
#include "title_displays.h"
#include "window_pictures.h"

namespace {

const TitleRun& Title() {
  static const TitleRun run = RunTitle(3);
  return run;
}

struct Shape {
  const char* name;
  TextArea area;
};
const Shape Shapes[] = {
    {"80x25 of 9x16: the card's own pixels", {80, 25, 9, 16}},
    {"111x42 of 9x18", {111, 42, 9, 18}},
    {"160x40 of 6x13: wider than 4:3", {160, 40, 6, 13}},
    {"100x70 of 8x16: taller than 4:3", {100, 70, 8, 16}},
    {"80x24 of 10x20", {80, 24, 10, 20}},
};
// Terminals whose cells are a fraction of a pixel (xterm.js), which report them rounded: sixel only.
const Shape FractionalShapes[] = {
    {"80x25 of 9.6375x19, reported as 10x19 (xterm.js, 16 px monospace)", {80, 25, 10, 19, 771, 0}},
    {"80x24 of 9.5x16.5, reported as 10x17 (xterm.js at two device pixels a pixel)", {80, 24, 10, 17, 760, 396}},
    {"120x40 of 8.4x17.5, reported as 8x18", {120, 40, 8, 18, 1008, 700}},
};

std::vector<Shape> SixelShapes() {
  std::vector<Shape> shapes(std::begin(Shapes), std::end(Shapes));
  shapes.insert(shapes.end(), std::begin(FractionalShapes), std::end(FractionalShapes));
  return shapes;
}

enum class Protocol { Kitty, Sixel };
std::unique_ptr<PictureEncoder> Encoder(Protocol protocol) {
  return protocol == Protocol::Kitty ? MakeKittyEncoder() : MakeSixelEncoder();
}
const char* NameOf(Protocol protocol) { return protocol == Protocol::Kitty ? "kitty" : "sixel"; }

TEST(Base64, AsTheStandardWritesIt) {
  const std::pair<std::string_view, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                             {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {{"\xff\xfe\x00", 3}, "//4A"}};
  for (auto [bytes, text] : cases) EXPECT_EQ(Base64(bytes), text);
}

TEST(KittyCommands, PayloadsAreCutInto4096ByteChunks) {
  // Payload sizes around the chunk: 3072 bytes are exactly 4096 base64 characters.
  for (size_t size : {size_t(0), size_t(1), size_t(3071), size_t(3072), size_t(3073), size_t(6144), size_t(10000)}) {
    std::string payload(size, '\0');
    for (size_t i = 0; i < size; ++i) payload[i] = char(i * 7 + 3);
    std::string out;
    AppendKittyCommand(out, "a=t,i=5,q=2", payload);
    std::vector<std::string> controls, pieces;
    size_t at = 0;
    while (at < out.size()) {
      ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0) << size;
      size_t end = out.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos) << size;
      std::string body = out.substr(at + 3, end - at - 3);
      size_t semicolon = body.find(';');
      controls.push_back(body.substr(0, semicolon));
      pieces.push_back(semicolon == std::string::npos ? "" : body.substr(semicolon + 1));
      at = end + 2;
    }
    size_t text = (size + 2) / 3 * 4;
    size_t chunks = std::max<size_t>(1, (text + 4095) / 4096);
    ASSERT_EQ(controls.size(), chunks) << size;
    EXPECT_EQ(controls[0], chunks == 1 ? "a=t,i=5,q=2" : "a=t,i=5,q=2,m=1") << size;
    std::string joined;
    for (size_t i = 0; i < chunks; ++i) {
      if (i > 0) {
        EXPECT_EQ(controls[i], i + 1 < chunks ? "m=1" : "m=0") << size << " chunk " << i;
      }
      if (i + 1 < chunks) {
        EXPECT_EQ(pieces[i].size(), 4096u) << size << " chunk " << i;
      }
      joined += pieces[i];
    }
    EXPECT_EQ(joined, Base64(payload)) << size;
  }
}

// At the card's pixels, where the scale is a whole multiple, and elsewhere: kitty shows the
// scaler's pixels exactly as the window does, centred with black around them.
TEST(PictureEncoders, KittyShowsTheWindowsPicture) {
  for (const Shape& shape : Shapes) {
    std::unique_ptr<PictureEncoder> encoder = MakeKittyEncoder();
    encoder->SetTextArea(shape.area, 0);
    PictureCanvas canvas(shape.area);
    ASSERT_TRUE(canvas.Apply(encoder->Frame(Title().title.Display(), 0))) << shape.name << ": " << canvas.Error();
    std::vector<uint32_t> expected = ExpectedWindow(DrawDisplay(Title().title.Display()), shape.area.Width(), shape.area.Height());
    EXPECT_EQ(PictureDifference(canvas.Pixels(), expected, shape.area.Width()), "") << shape.name;
  }
}

// Sixel in the 16 colours: a pixel inside one source pixel is that pixel's colour, one on a
// boundary is the colour of one of the source pixels it covers; the last row stays free.
TEST(PictureEncoders, SixelShowsThePictureInItsOwnColours) {
  for (const Shape& shape : SixelShapes()) {
    std::unique_ptr<PictureEncoder> encoder = MakeSixelEncoder();
    encoder->SetTextArea(shape.area, 0);
    PictureCanvas canvas(shape.area);
    ASSERT_TRUE(canvas.Apply(encoder->Frame(Title().title.Display(), 0))) << shape.name << ": " << canvas.Error();
    EXPECT_EQ(canvas.ScrolledRows(), 0) << shape.name;
    EXPECT_EQ(SixelDifference(canvas.Pixels(), DrawDisplay(Title().title.Display()), shape.area), "") << shape.name;
  }
}

// The diff proves itself against a whole picture: the title, then three status changes as
// rectangles, show what a whole picture of the last display shows; and a change costs less than
// the whole picture by far.
TEST(PictureEncoders, ChangesLeaveWhatAWholePictureShows) {
  for (Protocol protocol : {Protocol::Kitty, Protocol::Sixel}) {
    for (const Shape& shape : protocol == Protocol::Sixel ? SixelShapes() : std::vector<Shape>(std::begin(Shapes), std::end(Shapes))) {
      std::unique_ptr<PictureEncoder> encoder = Encoder(protocol);
      encoder->SetTextArea(shape.area, 0);
      PictureCanvas canvas(shape.area);
      std::string whole = encoder->Frame(Title().title.Display(), 0);
      ASSERT_TRUE(canvas.Apply(whole)) << NameOf(protocol) << " " << shape.name << ": " << canvas.Error();
      ASSERT_EQ(Title().statusChanges.size(), 3u);
      for (const HeldDisplay& change : Title().statusChanges) {
        std::string part = encoder->Frame(change.Display(), change.atUs * 1000);
        ASSERT_FALSE(part.empty()) << NameOf(protocol) << " " << shape.name;
        EXPECT_LT(part.size() * 4, whole.size()) << NameOf(protocol) << " " << shape.name;
        ASSERT_TRUE(canvas.Apply(part)) << NameOf(protocol) << " " << shape.name << ": " << canvas.Error();
      }
      std::unique_ptr<PictureEncoder> fresh = Encoder(protocol);
      fresh->SetTextArea(shape.area, 0);
      PictureCanvas reference(shape.area);
      ASSERT_TRUE(reference.Apply(fresh->Frame(Title().statusChanges.back().Display(), 0)));
      EXPECT_EQ(PictureDifference(canvas.Pixels(), reference.Pixels(), shape.area.Width()), "")
          << NameOf(protocol) << " " << shape.name;
      EXPECT_EQ(canvas.ScrolledRows(), 0) << NameOf(protocol) << " " << shape.name;
      EXPECT_EQ(encoder->Frame(Title().statusChanges.back().Display(), 0), "") << "nothing changed";
    }
  }
}

// A text area as large as a 4K display's: the whole picture comes in pieces, handed to the sink
// while it is made (here once 64 KB are made), kitty's in strips of one image, sixel's as bands of
// whole rows of cells (with fractional rows beginning where their cells land in place); together
// the same bytes as without a sink, and the picture whole.
TEST(PictureEncoders, ALargeTextAreaIsSentInPiecesThatShowTheWholePicture) {
  const Shape large[] = {
      {"240x67 of 16x32 (3840x2144)", {240, 67, 16, 32}},
      {"300x140 of 9.633x20.5, reported as 10x21", {300, 140, 10, 21, 2890, 2870}},
  };
  for (Protocol protocol : {Protocol::Kitty, Protocol::Sixel}) {
    for (const Shape& shape : large) {
      if (protocol == Protocol::Kitty && !shape.area.WholeColumns()) continue;
      SCOPED_TRACE(std::string(NameOf(protocol)) + " " + shape.name);
      std::unique_ptr<PictureEncoder> encoder = Encoder(protocol);
      std::vector<std::string> pieces;
      const size_t spill = 65536;
      encoder->SetSink([&](const std::string& bytes) { pieces.push_back(bytes); }, spill);
      encoder->SetTextArea(shape.area, 0);
      std::string rest = encoder->Frame(Title().title.Display(), 0);
      std::string joined;
      for (const std::string& piece : pieces) joined += piece;
      joined += rest;
      EXPECT_FALSE(pieces.empty()) << "handed over while it was made";
      EXPECT_LT(rest.size(), joined.size());
      std::unique_ptr<PictureEncoder> whole = Encoder(protocol);
      whole->SetTextArea(shape.area, 0);
      EXPECT_TRUE(whole->Frame(Title().title.Display(), 0) == joined) << "the same bytes without a sink";
      PictureCanvas canvas(shape.area);
      ASSERT_TRUE(canvas.Apply(joined)) << canvas.Error();
      if (protocol == Protocol::Kitty) {
        std::vector<uint32_t> expected =
            ExpectedWindow(DrawDisplay(Title().title.Display()), shape.area.Width(), shape.area.Height());
        EXPECT_EQ(PictureDifference(canvas.Pixels(), expected, shape.area.Width()), "");
        continue;
      }
      EXPECT_GT(canvas.SixelImages().size(), 1u) << "bands";
      EXPECT_EQ(canvas.ScrolledRows(), 0);
      EXPECT_EQ(SixelDifference(canvas.Pixels(), DrawDisplay(Title().title.Display()), shape.area), "");
      for (const PictureCanvas::SixelImage& image : canvas.SixelImages()) {
        EXPECT_LE(int64_t(image.width) * image.height, SixelEncoder::BandPixels);
        EXPECT_EQ(SixelEncoder::ImageOf({0, shape.area.RowY(image.row), 1, 1}, shape.area).row, image.row)
            << "a band begins where its cells land in place";
      }
    }
  }
}

// The cell after the one that holds an image's last pixel, given the pixel after it.
int EndCell(int end, int pixels, int cells, const std::function<int(int)>& cellAt, const std::function<int(int)>& start) {
  if (end >= pixels) return cells;
  int cell = cellAt(end);
  return start(cell) < end ? cell + 1 : cell;
}

// Sixel draws at cells: every image starts at a cell's corner and covers whole cells (with fractional
// cells, to their last pixel or one short of it, so that it takes no further cell); the last row stays
// free.
TEST(PictureEncoders, SixelImagesCoverWholeCells) {
  for (const Shape& shape : SixelShapes()) {
    std::unique_ptr<PictureEncoder> encoder = MakeSixelEncoder();
    encoder->SetTextArea(shape.area, 0);
    PictureCanvas canvas(shape.area);
    ASSERT_TRUE(canvas.Apply(encoder->Frame(Title().title.Display(), 0)));
    for (const HeldDisplay& change : Title().statusChanges) ASSERT_TRUE(canvas.Apply(encoder->Frame(change.Display(), 0)));
    ASSERT_GT(canvas.SixelImages().size(), 1u) << shape.name;
    const TextArea& area = shape.area;
    for (const PictureCanvas::SixelImage& image : canvas.SixelImages()) {
      int endColumn = EndCell(area.ColumnX(image.column) + image.width, area.Width(), area.columns,
                              [&](int x) { return area.ColumnAt(x); }, [&](int c) { return area.ColumnX(c); });
      int endRow = EndCell(area.RowY(image.row) + image.height, area.Height(), area.rows,
                           [&](int y) { return area.RowAt(y); }, [&](int r) { return area.RowY(r); });
      int shortX = area.ColumnX(endColumn) - area.ColumnX(image.column) - image.width;
      int shortY = area.RowY(endRow) - area.RowY(image.row) - image.height;
      EXPECT_TRUE(shortX == 0 || (shortX == 1 && !area.WholeColumns())) << shape.name << ": " << image.width;
      EXPECT_TRUE(shortY == 0 || (shortY == 1 && area.Height() != area.rows * area.cellHeight)) << shape.name;
      EXPECT_LE(endRow, area.rows - 1) << shape.name;
    }
  }
}

// Where a changed rectangle's image begins and what it covers: at the rectangle's cell with whole
// cells; with fractional cells at a cell from which every cell's place is a whole number of pixels
// on as in the image (at 9.6375 the first column, at 9.5 or 16.5 every other one); and an image a
// rounding error longer than its cells (as xterm.js divides, 138 / 9.2 is a little over 15) a pixel
// shorter.
TEST(PictureEncoders, SixelImagesBeginWhereTheirCellsLandInPlace) {
  struct Case {
    const char* name;
    TextArea area;
    PixelRect rect;
    int column, row;
    PixelRect pixels;
  };
  const Case cases[] = {
      {"whole cells", {80, 25, 9, 16}, {95, 40, 10, 5}, 10, 2, {90, 32, 18, 16}},
      {"cells of 9.6375", {80, 25, 10, 19, 771, 0}, {100, 40, 20, 19}, 0, 2, {0, 38, 125, 38}},
      {"cells of 9.5 and rows of 16.5", {80, 24, 10, 17, 760, 396}, {95, 50, 10, 10}, 10, 2, {95, 33, 19, 33}},
      {"an image of 138 pixels on cells of 9.2", {80, 25, 9, 19, 736, 0}, {130, 0, 5, 19}, 0, 0, {0, 0, 137, 19}},
      {"an image of 276 pixels on rows of 18.4", {80, 40, 9, 18, 720, 736}, {0, 260, 9, 5}, 0, 0, {0, 0, 9, 275}},
  };
  for (const Case& c : cases) {
    SixelEncoder::CellImage image = SixelEncoder::ImageOf(c.rect, c.area);
    EXPECT_EQ(image.column, c.column) << c.name;
    EXPECT_EQ(image.row, c.row) << c.name;
    EXPECT_EQ(image.pixels, c.pixels) << c.name;
  }
}

TEST(PictureEncoders, ANewSizeIsDrawnOnceItHasSettled) {
  const TextArea first{80, 25, 9, 16}, passing{90, 30, 9, 16}, last{100, 40, 9, 16};
  const uint64_t Ms = 1000000;
  std::unique_ptr<PictureEncoder> encoder = MakeKittyEncoder();
  DisplayState display = Title().title.Display();
  encoder->SetTextArea(first, 0);
  EXPECT_NE(encoder->Frame(display, 0), "") << "the first size is drawn at once";
  encoder->SetTextArea(passing, 10 * Ms);
  EXPECT_EQ(encoder->Frame(display, 20 * Ms), "");
  EXPECT_TRUE(encoder->Holding(20 * Ms));
  encoder->SetTextArea(last, 100 * Ms);  // still moving: the wait starts again
  EXPECT_EQ(encoder->Frame(display, 200 * Ms), "");
  EXPECT_TRUE(encoder->Holding(200 * Ms));
  EXPECT_FALSE(encoder->Holding(100 * Ms + PictureEncoder::SettleNs));
  PictureCanvas canvas(last);
  ASSERT_TRUE(canvas.Apply(encoder->Frame(display, 100 * Ms + PictureEncoder::SettleNs))) << canvas.Error();
  EXPECT_EQ(PictureDifference(canvas.Pixels(), ExpectedWindow(DrawDisplay(display), last.Width(), last.Height()), last.Width()),
            "");
}

TEST(PictureEncoders, RepaintAllSendsTheWholePictureAgain) {
  for (Protocol protocol : {Protocol::Kitty, Protocol::Sixel}) {
    std::unique_ptr<PictureEncoder> encoder = Encoder(protocol);
    encoder->SetTextArea(Shapes[1].area, 0);
    std::string whole = encoder->Frame(Title().title.Display(), 0);
    EXPECT_EQ(encoder->Frame(Title().title.Display(), 0), "") << NameOf(protocol);
    encoder->RepaintAll();
    EXPECT_EQ(encoder->Frame(Title().title.Display(), 0), whole) << NameOf(protocol);
  }
}

// No size known (a terminal that gave no pixels), or for sixel a single row, which the picture
// keeps off: nothing is sent.
TEST(PictureEncoders, NothingWithoutAUsableArea) {
  const std::pair<Protocol, TextArea> cases[] = {
      {Protocol::Kitty, TextArea{}}, {Protocol::Kitty, TextArea{80, 25, 0, 0}}, {Protocol::Sixel, TextArea{}},
      {Protocol::Sixel, TextArea{80, 25, 0, 0}}, {Protocol::Sixel, TextArea{80, 1, 9, 16}}};
  for (auto [protocol, area] : cases) {
    std::unique_ptr<PictureEncoder> encoder = Encoder(protocol);
    encoder->SetTextArea(area, 0);
    std::string out = encoder->Frame(Title().title.Display(), 0);
    PictureCanvas canvas(area);
    EXPECT_TRUE(canvas.Apply(out)) << NameOf(protocol) << " " << canvas.Error();
    EXPECT_TRUE(canvas.KittyCommands().empty() && canvas.SixelImages().empty())
        << NameOf(protocol) << " " << area.columns << "x" << area.rows;
  }
}

TEST(PictureEncoders, KittyDeletesItsImageOnTheWayOut) {
  std::unique_ptr<PictureEncoder> encoder = MakeKittyEncoder();
  std::string expected = "\x1b_Ga=d,d=I,i=" + std::to_string(KittyEncoder::ImageId) + ",q=2\x1b\\";
  EXPECT_EQ(encoder->Finish(), expected);
}

}  // namespace
