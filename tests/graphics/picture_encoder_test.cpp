// The encoders' bytes, read back by a small model of a terminal that shows pictures: the whole title
// screen lands where the window would draw it, and a status change sent as rectangles leaves exactly
// what a whole picture of the new display shows, for kitty and sixel at text areas of several
// shapes; kitty's payloads are cut as the protocol wants them; sixel never reaches the last row.
#include <gtest/gtest.h>


#include "host/common/page_raster.h"
#include "host/graphics/kitty_commands.h"
#include "host/graphics/kitty_encoder.h"
#include "host/graphics/picture_encoder.h"
#include "host/graphics/sixel_encoder.h"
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

enum class Protocol { Kitty, Sixel };
std::unique_ptr<PictureEncoder> Encoder(Protocol protocol) {
  return protocol == Protocol::Kitty ? MakeKittyEncoder() : MakeSixelEncoder();
}
const char* NameOf(Protocol protocol) { return protocol == Protocol::Kitty ? "kitty" : "sixel"; }

TEST(KittyCommands, Base64AsTheStandardWritesIt) {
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
  for (const Shape& shape : Shapes) {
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
    for (const Shape& shape : Shapes) {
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

// Sixel draws at cells: every image starts at a cell's corner and covers whole cells.
TEST(PictureEncoders, SixelImagesCoverWholeCells) {
  for (const Shape& shape : Shapes) {
    std::unique_ptr<PictureEncoder> encoder = MakeSixelEncoder();
    encoder->SetTextArea(shape.area, 0);
    PictureCanvas canvas(shape.area);
    ASSERT_TRUE(canvas.Apply(encoder->Frame(Title().title.Display(), 0)));
    for (const HeldDisplay& change : Title().statusChanges) ASSERT_TRUE(canvas.Apply(encoder->Frame(change.Display(), 0)));
    ASSERT_GT(canvas.SixelImages().size(), 1u) << shape.name;
    for (const PictureCanvas::SixelImage& image : canvas.SixelImages()) {
      EXPECT_EQ(image.width % shape.area.cellWidth, 0) << shape.name;
      EXPECT_EQ(image.height % shape.area.cellHeight, 0) << shape.name;
      EXPECT_LE(image.row + image.height / shape.area.cellHeight, shape.area.rows - 1) << shape.name;
    }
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
