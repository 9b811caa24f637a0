#include "host/scene/bin_file.h"

#include "host/scene/sauce_record.h"

std::vector<uint8_t> BinFile(const ScenePage& page, const std::string& sauceDate) {
  std::vector<uint8_t> file = page.cells;
  // Binary text has no file type: FileType holds half the width, and the rows follow from the size.
  // Every card here shows the blink bit as blink (no iCE colours), on a 4:3 monitor that stretches
  // its pixels.
  SauceFields sauce;
  sauce.title = "quorvale";
  sauce.date = sauceDate;
  sauce.dataType = SauceDataType::BinaryText;
  sauce.fileType = uint8_t(page.columns / 2);
  sauce.flags = uint8_t((page.cellWidth == 9 ? SauceLetterSpacing9 : SauceLetterSpacing8) | SauceAspectLegacy);
  sauce.fontName = page.fontName;
  AppendSauce(file, sauce);
  return file;
}
