#include "host/recording/timed_frames.h"

namespace {

// An element's number as EBML has it (the marker of its length in its own first byte).
std::string Id(uint32_t id) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8)
    if (id >> shift || !bytes.empty()) bytes += char((id >> shift) & 0xFF);
  return bytes;
}

// A size in EBML's eight-byte form, which holds any size a frame has.
std::string Size(uint64_t size) {
  std::string bytes(1, char(0x01));
  for (int shift = 48; shift >= 0; shift -= 8) bytes += char((size >> shift) & 0xFF);
  return bytes;
}

std::string Element(uint32_t id, const std::string& data) { return Id(id) + Size(data.size()) + data; }

std::string Unsigned(uint32_t id, uint64_t value) {
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8)
    if (value >> shift || !bytes.empty() || shift == 0) bytes += char((value >> shift) & 0xFF);
  return Element(id, bytes);
}

// Matroska's element numbers.
enum : uint32_t {
  Ebml = 0x1A45DFA3, EbmlVersion = 0x4286, EbmlReadVersion = 0x42F7, EbmlMaxIdLength = 0x42F2,
  EbmlMaxSizeLength = 0x42F3, DocType = 0x4282, DocTypeVersion = 0x4287, DocTypeReadVersion = 0x4285,
  Segment = 0x18538067, Info = 0x1549A966, TimestampScale = 0x2AD7B1, MuxingApp = 0x4D80, WritingApp = 0x5741,
  Tracks = 0x1654AE6B, TrackEntry = 0xAE, TrackNumber = 0xD7, TrackUid = 0x73C5, TrackType = 0x83, CodecId = 0x86,
  DefaultDuration = 0x23E383, Video = 0xE0, PixelWidth = 0xB0, PixelHeight = 0xBA, ColourSpace = 0x2EB524,
  Colour = 0x55B0, MatrixCoefficients = 0x55B1, Range = 0x55B9, TransferCharacteristics = 0x55BA, Primaries = 0x55BB,
  Cluster = 0x1F43B675, Timestamp = 0xE7, SimpleBlock = 0xA3,
};

}  // namespace

std::string TimedFramesHeader(int width, int height, uint64_t framePeriodNs) {
  std::string header = Element(Ebml, Unsigned(EbmlVersion, 1) + Unsigned(EbmlReadVersion, 1) +
                                         Unsigned(EbmlMaxIdLength, 4) + Unsigned(EbmlMaxSizeLength, 8) +
                                         Element(DocType, "matroska") + Unsigned(DocTypeVersion, 4) +
                                         Unsigned(DocTypeReadVersion, 2));
  // The segment's size is unknown (all ones): it goes on until the stream ends.
  header += Id(Segment) + std::string(1, char(0x01)) + std::string(7, char(0xFF));
  header += Element(Info, Unsigned(TimestampScale, 1) + Element(MuxingApp, "quorvale") + Element(WritingApp, "quorvale"));
  std::string video = Unsigned(PixelWidth, uint64_t(width)) + Unsigned(PixelHeight, uint64_t(height)) +
                      Element(ColourSpace, "I420") +
                      // BT.709 (1 in each of H.273's lists) in TV range (1: "broadcast").
                      Element(Colour, Unsigned(MatrixCoefficients, 1) + Unsigned(Range, 1) +
                                          Unsigned(TransferCharacteristics, 1) + Unsigned(Primaries, 1));
  header += Element(Tracks, Element(TrackEntry, Unsigned(TrackNumber, 1) + Unsigned(TrackUid, 1) +
                                                    Unsigned(TrackType, 1) + Element(CodecId, "V_UNCOMPRESSED") +
                                                    Unsigned(DefaultDuration, framePeriodNs) + Element(Video, video)));
  return header;
}

std::string TimedFrameLead(uint64_t atNs, uint64_t frameBytes) {
  // The block: track 1, no offset from the cluster's time, a key frame (every raw frame is one).
  const std::string block = {char(0x81), 0, 0, char(0x80)};
  std::string timestamp = Unsigned(Timestamp, atNs);
  const uint64_t blockSize = block.size() + frameBytes;
  return Id(Cluster) + Size(timestamp.size() + Id(SimpleBlock).size() + 8 + blockSize) + timestamp + Id(SimpleBlock) +
         Size(blockSize) + block;
}
