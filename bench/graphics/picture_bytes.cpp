// Bytes the picture encoders send for the advertisement's title screen after the reveal and for
// each of the next 20 status changes, for kitty (its payload as zlib'd RGB and as PNG) and sixel, at
// text areas a terminal commonly has (for sixel also xterm.js's, whose cells are a fraction of a
// pixel); and the time to encode the whole picture. Target: a status
// change costs a few kilobytes (under 8 KB), not a screen.
// Usage: bench_graphics_bytes
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_target.h"
#include "host/graphics/kitty_encoder.h"
#include "host/graphics/sixel_encoder.h"
#include "title_displays.h"

namespace {

const size_t StatusTargetBytes = 8 * 1024;

struct Shape {
  const char* name;
  TextArea area;
};
const Shape Shapes[] = {
    {"80x25 of 9x16 (720x400)", {80, 25, 9, 16}},
    {"111x42 of 9x18 (999x756)", {111, 42, 9, 18}},
    {"160x40 of 6x13 (960x520)", {160, 40, 6, 13}},
    {"213x56 of 9x19 (1917x1064)", {213, 56, 9, 19}},
};
// xterm.js's cells a fraction of a pixel wide, which only sixel reaches: every image from column 1.
const Shape SixelOnlyShapes[] = {
    {"80x25 of 9.6375x19 (771x475)", {80, 25, 10, 19, 771, 0}},
};

struct Protocol {
  const char* name;
  std::function<std::unique_ptr<PictureEncoder>()> make;
  bool sixel = false;
};

}  // namespace

int main() {
  const TitleRun run = RunTitle(20);
  const Protocol protocols[] = {
      {"kitty, zlib'd RGB", [] { return std::make_unique<KittyEncoder>(KittyFormat::ZlibRgb); }},
      {"kitty, PNG", [] { return std::make_unique<KittyEncoder>(KittyFormat::Png); }},
      {"sixel, 16 colours", [] { return std::make_unique<SixelEncoder>(); }, true},
  };
  std::printf("The title screen after the reveal, then %zu status changes (VGA, --time %s):\n",
              run.statusChanges.size(), TitleRunTime);
  for (const Protocol& protocol : protocols) {
    std::printf("%s\n", protocol.name);
    std::vector<Shape> shapes(std::begin(Shapes), std::end(Shapes));
    if (protocol.sixel) shapes.insert(shapes.end(), std::begin(SixelOnlyShapes), std::end(SixelOnlyShapes));
    for (const Shape& shape : shapes) {
      std::unique_ptr<PictureEncoder> encoder = protocol.make();
      encoder->SetTextArea(shape.area, 0);
      auto start = std::chrono::steady_clock::now();
      size_t whole = encoder->Frame(run.title.Display(), 0).size();
      double wholeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      size_t total = 0, most = 0;
      for (const HeldDisplay& change : run.statusChanges) {
        size_t bytes = encoder->Frame(change.Display(), change.atUs * 1000).size();
        total += bytes;
        most = std::max(most, bytes);
      }
      double average = run.statusChanges.empty() ? 0 : double(total) / double(run.statusChanges.size());
      std::printf("  %-29s whole %8zu bytes in %6.1f ms; a status change %6.0f bytes on average, %5zu at most%s\n",
                  shape.name, whole, wholeMs, average, most,
                  AgainstTarget(most < StatusTargetBytes, "< 8 KB").c_str());
    }
  }
  return 0;
}
