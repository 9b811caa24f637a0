#include "host/web/page_sound.h"

#include <cmath>

#include "host/web/page_interface.h"
#include "host/web/web_imports.h"

static_assert(uint64_t(PageSpeaker::RestAfterMs) * 1000000 > SpeakerPlacement::SilenceNs + SpeakerPlacement::LatencyNs,
              "the page's audio rests only after a silence that places the next sound anew");

namespace {

uint64_t Microseconds(double seconds) { return uint64_t(std::llround(seconds > 0 ? seconds * 1e6 : 0)); }
double Seconds(uint64_t microseconds) { return double(microseconds) / 1e6; }

}  // namespace

void PageSound::Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs) {
  if (changes.empty() && !audible_) return;  // nothing to tell: the audio clock is not asked
  uint64_t audioNow = Microseconds(PageAudioNow());
  for (const SpeakerChange& change : changes) {
    SpeakerPlacement::Placed placed = placement_.Place(change.atNs, change.audible, nowNs, audioNow);
    PageSpeakerChange(Seconds(placed.at), double(TimerInputHz) / double(change.divisor), placed.sounds);
    audible_ = placed.sounds;
  }
  if (audible_) PageSpeakerHeld(Seconds(placement_.Where(nowNs, audioNow)));
}
