#include "host/recording/recording_request.h"

#include "host/text/durations.h"

std::optional<RecordingRequest> ParseRecordingRequest(RecordingRequest::Kind kind, const std::string& text,
                                                      std::string& error) {
  RecordingRequest request{kind, 0, std::nullopt, text};
  size_t equals = text.find('=');
  std::string span = equals == std::string::npos ? std::string() : text.substr(0, equals);
  // A file name may hold '=' itself; a stretch is told by its '-'.
  if (span.find('-') == std::string::npos) {
    if (text.empty()) {
      error = "expected FILE or FROM-TO=FILE";
      return std::nullopt;
    }
    return request;
  }
  size_t dash = span.find('-');
  auto from = ParseDurationUs(span.substr(0, dash));
  std::string to = span.substr(dash + 1);
  request.path = text.substr(equals + 1);
  if (!from || (to != "exit" && !ParseDurationUs(to)) || request.path.empty()) {
    error = "expected FROM-TO=FILE with FROM a duration (4s, 250ms) and TO a duration or 'exit'";
    return std::nullopt;
  }
  request.fromUs = *from;
  if (to != "exit") {
    request.toUs = ParseDurationUs(to);
    if (*request.toUs <= request.fromUs) {
      error = "the stretch ends before it starts";
      return std::nullopt;
    }
  }
  return request;
}
