#include "pc/virtual/timeline.h"

#include <cstdio>

std::string FormatEvent(const TimelineEvent& event) {
  char line[64];
  unsigned long long at = event.atUs;
  switch (event.kind) {
    case TimelineEvent::Kind::Key: std::snprintf(line, sizeof line, "%llu key %04X", at, event.value); break;
    case TimelineEvent::Kind::Tone: std::snprintf(line, sizeof line, "%llu tone %u", at, event.value); break;
    case TimelineEvent::Kind::SpeakerOn: std::snprintf(line, sizeof line, "%llu speaker on", at); break;
    case TimelineEvent::Kind::SpeakerOff: std::snprintf(line, sizeof line, "%llu speaker off", at); break;
    case TimelineEvent::Kind::Mode: std::snprintf(line, sizeof line, "%llu mode %u", at, event.value); break;
    case TimelineEvent::Kind::Exit: std::snprintf(line, sizeof line, "%llu exit %u", at, event.value); break;
  }
  return line;
}
