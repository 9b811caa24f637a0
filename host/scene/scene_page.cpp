#include "host/scene/scene_page.h"

namespace {

uint8_t ShownAttribute(uint8_t attribute, const DisplayState& display) {
  if (!display.monochrome) return attribute;
  AttributeLook look = LookOfAttribute(attribute, display);
  return uint8_t((attribute & 0x80) | (look.background << 4) | look.foreground);
}

}  // namespace

std::string SauceFontName(const DisplayState& display) {
  if (display.monochrome) return "";
  if (display.scanLines == 400 && display.glyphHeight == 16) return "IBM VGA";
  if (display.scanLines == 400 && display.glyphHeight == 8) return "IBM VGA50";
  if (display.scanLines == 350 && display.glyphHeight == 14) return "IBM EGA";
  if (display.scanLines == 350 && display.glyphHeight == 8) return "IBM EGA43";
  return "";
}

ScenePage ScenePageOf(const DisplayState& display) {
  ScenePage page;
  page.columns = display.columns;
  page.rows = display.rows;
  page.glyphHeight = display.glyphHeight;
  page.cellWidth = display.cellWidth;
  page.fontName = SauceFontName(display);
  size_t cellCount = size_t(display.columns) * size_t(display.rows);
  page.cells.assign(display.page, display.page + 2 * cellCount);
  for (size_t cell = 0; cell < cellCount; ++cell)
    page.cells[2 * cell + 1] = ShownAttribute(page.cells[2 * cell + 1], display);
  page.font.reserve(256 * size_t(display.glyphHeight));
  for (int code = 0; code < 256; ++code) {
    const uint8_t* glyph = display.glyphs + code * display.glyphStride;
    page.font.insert(page.font.end(), glyph, glyph + display.glyphHeight);
  }
  return page;
}
