// What happened on the machine's virtual timeline: keys, speaker changes, mode sets, the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TimelineEvent {
  enum class Kind { Key, Tone, SpeakerOn, SpeakerOff, Mode, Exit };
  uint64_t atUs;
  Kind kind;
  uint32_t value;  // key: the BIOS word; tone: Hz; mode: BIOS mode; exit: the code
};

class Timeline {
 public:
  void Record(uint64_t atNs, TimelineEvent::Kind kind, uint32_t value) {
    if (recording_) events_.push_back({atNs / 1000, kind, value});
  }
  void SetRecording(bool on) { recording_ = on; }
  bool Recording() const { return recording_; }
  const std::vector<TimelineEvent>& Events() const { return events_; }

 private:
  std::vector<TimelineEvent> events_;
  bool recording_ = true;
};

// One line per event: "T_US key 1769", "T_US tone 500", "T_US speaker on", "T_US mode 3", "T_US exit 0".
std::string FormatEvent(const TimelineEvent& event);
