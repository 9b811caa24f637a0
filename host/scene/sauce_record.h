// SAUCE, the 128-byte record the scene's viewers, editors and boards read at the end of an art file
// (its title, the kind of data, the size and how to show it), after an end-of-file byte 1Ah that
// stops DOS's TYPE and the boards' display before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t SauceRecordSize = 128;
constexpr uint8_t SauceEndOfFile = 0x1A;

// The kinds of data, as DataType holds them.
enum class SauceDataType : uint8_t { Character = 1, BinaryText = 5, XBin = 6 };
// Character data's file type for ANSI-coloured text.
constexpr uint8_t SauceFileTypeAnsi = 1;

// The flags of character and binary text (TFlags): non-blink (iCE colours), the letter spacing of
// 8 or 9 dots, and whether the picture was made for the stretched pixels of a PC monitor.
constexpr uint8_t SauceNonBlink = 0x01;
constexpr uint8_t SauceLetterSpacing8 = 0x02;
constexpr uint8_t SauceLetterSpacing9 = 0x04;
constexpr uint8_t SauceAspectLegacy = 0x08;

struct SauceFields {
  std::string title;  // code page 437, at most 35 characters; author and group stay blank
  std::string date;   // CCYYMMDD, or empty for none
  SauceDataType dataType = SauceDataType::BinaryText;
  uint8_t fileType = 0;
  uint16_t typeInfo[4] = {0, 0, 0, 0};  // TInfo1-4
  uint8_t flags = 0;                    // TFlags
  std::string fontName;                 // TInfoS: at most 21 characters, zero-filled
};

// The file's contents followed by 1Ah and the record, whose FileSize is the contents' size.
void AppendSauce(std::vector<uint8_t>& contents, const SauceFields& fields);

// Today's date as CCYYMMDD: the host's local date, or that of SOURCE_DATE_EPOCH (seconds since
// 1970, in UTC) where it is set, for files that come out the same on every run.
std::string SauceDateToday();
