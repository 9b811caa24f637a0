#include "host/scene/sauce_record.h"

#include <cstdlib>
#include <ctime>

namespace {

// A character field: the text cut to its width, the rest spaces.
void PutCharacters(std::vector<uint8_t>& record, size_t offset, size_t width, const std::string& text) {
  for (size_t i = 0; i < width; ++i) record[offset + i] = i < text.size() ? uint8_t(text[i]) : uint8_t(' ');
}

void PutLittleEndian(std::vector<uint8_t>& record, size_t offset, size_t bytes, uint32_t value) {
  for (size_t i = 0; i < bytes; ++i) record[offset + i] = uint8_t(value >> (8 * i));
}

}  // namespace

void AppendSauce(std::vector<uint8_t>& contents, const SauceFields& fields) {
  std::vector<uint8_t> record(SauceRecordSize, 0);
  PutCharacters(record, 0, 5, "SAUCE");
  PutCharacters(record, 5, 2, "00");
  PutCharacters(record, 7, 35, fields.title);
  PutCharacters(record, 42, 20, "");  // author
  PutCharacters(record, 62, 20, "");  // group
  PutCharacters(record, 82, 8, fields.date);
  PutLittleEndian(record, 90, 4, uint32_t(contents.size()));
  record[94] = uint8_t(fields.dataType);
  record[95] = fields.fileType;
  for (size_t i = 0; i < 4; ++i) PutLittleEndian(record, 96 + 2 * i, 2, fields.typeInfo[i]);
  record[104] = 0;  // no comment lines
  record[105] = fields.flags;
  // A zero-terminated string: 21 characters at most, the rest zeros.
  for (size_t i = 0; i < fields.fontName.size() && i < 21; ++i) record[106 + i] = uint8_t(fields.fontName[i]);
  contents.push_back(SauceEndOfFile);
  contents.insert(contents.end(), record.begin(), record.end());
}

std::string SauceDateToday() {
  std::time_t now = std::time(nullptr);
  std::tm date{};
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  char* end = nullptr;
  long long seconds = epoch ? std::strtoll(epoch, &end, 10) : 0;
  if (epoch && *epoch && end && *end == '\0' && seconds >= 0) {
    std::time_t fixed = std::time_t(seconds);
    gmtime_r(&fixed, &date);
  } else {
    localtime_r(&now, &date);
  }
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &date);
  return text;
}
