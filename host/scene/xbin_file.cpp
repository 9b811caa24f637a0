#include "host/scene/xbin_file.h"

#include "host/pictures/page_raster.h"
#include "host/scene/sauce_record.h"
#include "host/scene/xbin_compression.h"

namespace {

void PutWord(std::vector<uint8_t>& out, int value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

// The DAC's 6 bits a channel: the VGA's 00h, 55h, AAh, FFh are 0, 21, 42, 63.
void PutPalette(std::vector<uint8_t>& out) {
  for (const Rgb& colour : VgaPalette)
    for (uint8_t channel : {colour.red, colour.green, colour.blue}) out.push_back(uint8_t(channel >> 2));
}

}  // namespace

std::vector<uint8_t> XbinFile(const ScenePage& page, const std::string& sauceDate) {
  std::vector<uint8_t> compressed = CompressXbinCells(page.cells, page.columns, page.rows);
  bool compress = compressed.size() < page.cells.size();
  // The cards show an attribute's top bit as blink, and the advertisement uses it for nothing
  // else: no page asks for non-blink (iCE colour) mode.
  uint8_t flags = XbinHasPalette | XbinHasFont | (compress ? XbinCompressed : 0);

  std::vector<uint8_t> file = {'X', 'B', 'I', 'N', 0x1A};
  PutWord(file, page.columns);
  PutWord(file, page.rows);
  file.push_back(uint8_t(page.glyphHeight));
  file.push_back(flags);
  PutPalette(file);
  file.insert(file.end(), page.font.begin(), page.font.end());
  const std::vector<uint8_t>& image = compress ? compressed : page.cells;
  file.insert(file.end(), image.begin(), image.end());

  // SAUCE's XBin entry: the width and the rows; its flags and font name stay zero, the file
  // carrying its own font.
  SauceFields sauce;
  sauce.title = "quorvale";
  sauce.date = sauceDate;
  sauce.dataType = SauceDataType::XBin;
  sauce.typeInfo[0] = uint16_t(page.columns);
  sauce.typeInfo[1] = uint16_t(page.rows);
  AppendSauce(file, sauce);
  return file;
}
