#include "host/capture/capture_outputs.h"
#include "host/text/message_text.h"

#include <map>

namespace {

struct Named {
  const char* option;
  const std::string& path;
  OutputFile& file;
};


const char* OptionOf(RecordingRequest::Kind kind) {
  return kind == RecordingRequest::Kind::Gif ? "--gif" : kind == RecordingRequest::Kind::Wav ? "--wav" : "--mp4";
}

}  // namespace

bool CaptureOutputs::Begin(const CaptureOptions& options, std::string& error) {
  shots_ = std::vector<OutputFile>(options.shots.size());
  recordings_ = std::vector<OutputFile>(options.recordings.size());
  std::vector<Named> files;
  for (size_t i = 0; i < options.shots.size(); ++i)
    if (options.shots[i].path != StandardOutputPath)
      files.push_back({OptionName(options.shots[i].kind), options.shots[i].path, shots_[i]});
  if (!options.eventsPath.empty() && options.eventsPath != StandardOutputPath)
    files.push_back({"--events", options.eventsPath, events_});
  for (size_t i = 0; i < options.recordings.size(); ++i)
    files.push_back({OptionOf(options.recordings[i].kind), options.recordings[i].path, recordings_[i]});

  // One file each: two outputs into one would leave a mixture of both.
  std::map<std::string, const Named*> places;
  for (const Named& named : files) {
    auto [earlier, first] = places.emplace(OutputFile::PlaceOf(named.path), &named);
    if (first) continue;
    error = QuotedForMessage(named.path) + " is named by " + earlier->second->option + " and by " + named.option +
            ": each output needs a file of its own";
    return false;
  }
  for (const Named& named : files)
    if (!named.file.Begin(named.path, error)) return false;
  return true;
}
