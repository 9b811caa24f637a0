// What the capture tool is asked to record: a GIF, a WAV or an MP4 of the whole run (FILE) or of a
// stretch of it (FROM-TO=FILE, TO a duration or 'exit').
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct RecordingRequest {
  enum class Kind { Gif, Wav, Mp4 } kind;
  uint64_t fromUs = 0;
  std::optional<uint64_t> toUs;  // empty: to the end of the run
  std::string path;
};

// The request, or nothing with error saying what is wrong with the text.
std::optional<RecordingRequest> ParseRecordingRequest(RecordingRequest::Kind kind, const std::string& text,
                                                      std::string& error);
