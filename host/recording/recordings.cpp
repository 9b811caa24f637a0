#include "host/recording/recordings.h"

#include <cstdio>

#include "host/recording/gif_writer.h"
#include "host/recording/mp4_writer.h"
#include "host/recording/wav_writer.h"

namespace {

uint64_t EndNs(const RecordingRequest& request, uint64_t runEndNs) {
  return request.toUs ? std::min(*request.toUs * 1000, runEndNs) : runEndNs;
}

std::string Seconds(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3fs", double(ns) / 1e9);
  return text;
}

}  // namespace

bool Recordings::Start(const std::vector<RecordingRequest>& requests, std::vector<OutputFile>& files,
                       VirtualPc& machine, std::string& error) {
  for (size_t i = 0; i < requests.size(); ++i) {
    const RecordingRequest& request = requests[i];
    if (request.kind == RecordingRequest::Kind::Wav) {
      sounds_.push_back({request, &files[i]});
      continue;
    }
    Picture picture;
    picture.request = request;
    if (request.kind == RecordingRequest::Kind::Gif) picture.sink = GifWriter::Open(files[i], error);
    else picture.sink = Mp4Writer::Open(files[i], machine.FramePeriodNs(), error);
    if (!picture.sink) return false;
    picture.file = &files[i];
    machine.RequestSync(request.fromUs);
    if (request.toUs) machine.RequestSync(*request.toUs);
    pictures_.push_back(std::move(picture));
  }
  return true;
}

void Recordings::OnSync(const VirtualPc& machine) {
  const uint64_t now = machine.NowNs();
  const uint64_t frame = now / machine.FramePeriodNs();
  for (Picture& picture : pictures_) {
    const uint64_t fromNs = picture.request.fromUs * 1000;
    if (picture.ended || now < fromNs) continue;
    if (picture.request.toUs && now >= *picture.request.toUs * 1000) {
      std::string error;
      if (!picture.begun) picture.sink->Begin(machine.Display());
      picture.begun = true;
      if (!EndPicture(picture, *picture.request.toUs * 1000, machine, error) && failure_.empty()) failure_ = error;
      continue;
    }
    if (!picture.begun) {
      picture.begun = true;
      picture.lastFrame = frame;
      picture.sink->Begin(machine.Display());
    } else if (frame > picture.lastFrame) {  // a refresh of the card, not a sync asked for between them
      picture.sink->Refresh(machine.Display(), now - fromNs, int(frame - picture.lastFrame));
      picture.lastFrame = frame;
    }
  }
}

bool Recordings::EndPicture(Picture& picture, uint64_t endNs, const VirtualPc& machine, std::string& error) {
  picture.ended = true;
  const uint64_t fromNs = picture.request.fromUs * 1000;
  RecordingEnd end{endNs - fromNs, fromNs, &machine.SpeakerChanges()};
  return picture.sink->End(end, error);
}

bool Recordings::Finish(const VirtualPc& machine, bool programEnded, std::string& error) {
  const uint64_t runEnd = machine.NowNs();
  bool good = failure_.empty();
  if (!good) error = failure_;
  const std::string tooLate = "the run ended at " + Seconds(runEnd) + ", before the recording's start";
  for (Picture& picture : pictures_) {
    if (picture.ended) continue;
    std::string failure;
    if (!picture.begun) {
      picture.ended = true;
      picture.file->Fail(tooLate);
      picture.file->Commit(failure);
    } else {
      // What the program left, shown from the end on (no refresh of the card has shown it yet).
      const uint64_t fromNs = picture.request.fromUs * 1000;
      picture.sink->Refresh(machine.Display(), runEnd - fromNs, 0);
      uint64_t endNs = programEnded ? runEnd + LastPageHoldNs : runEnd;
      if (picture.request.toUs) endNs = std::min(endNs, *picture.request.toUs * 1000);
      if (EndPicture(picture, endNs, machine, failure)) continue;
    }
    if (good) error = failure;
    good = false;
  }
  for (const Sound& sound : sounds_) {
    std::string failure;
    const uint64_t fromNs = sound.request.fromUs * 1000;
    if (fromNs >= runEnd) {
      sound.file->Fail(tooLate);
      sound.file->Commit(failure);
    } else if (WriteSpeakerWav(*sound.file, machine.SpeakerChanges(), fromNs, EndNs(sound.request, runEnd), failure)) {
      continue;
    }
    if (good) error = failure;
    good = false;
  }
  return good;
}
