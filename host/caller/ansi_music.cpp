#include "host/caller/ansi_music.h"

#include <algorithm>
#include <cmath>

namespace {

const double PitFrequency = 1193182.0;
const char MusicStart[] = "\x1b[|MBMLT250";  // background, legato, tempo 250
const char MusicEnd = 0x0E;
const int ShortestLength = 64;

// The length (1-64) nearest a note's time.
int LengthFor(uint64_t ns) {
  double length = double(AnsiMusic::WholeNoteNs) / double(std::max<uint64_t>(ns, 1));
  return std::clamp(int(std::lround(length)), 1, ShortestLength);
}

uint64_t LengthNs(int length) { return AnsiMusic::WholeNoteNs / uint64_t(length); }

}  // namespace

int CtermNoteNumber(double hertz) {
  if (hertz <= 0) return 0;
  return std::clamp(int(std::lround(33 + 12 * std::log2(hertz / 440.0))), 0, 84);
}

// Each letter before a number is a character ('P' + number): a one-letter string there gets a
// false -Wrestrict from g++ 12 at -O3 (GCC bug 105329).
std::string PausesFor(uint64_t ns, uint64_t& lasts) {
  std::string pauses;
  lasts = 0;
  while (ns - lasts >= LengthNs(ShortestLength)) {
    uint64_t left = ns - lasts;
    int length = int(std::min<uint64_t>((AnsiMusic::WholeNoteNs + left - 1) / left, ShortestLength));
    pauses += 'P' + std::to_string(length);
    lasts += LengthNs(length);
  }
  return pauses;
}

std::string AnsiMusic::Take(const std::vector<SpeakerChange>& changes, uint64_t nowNs) {
  std::string out;
  for (const SpeakerChange& change : changes) {
    if (change.audible) {
      if (!sounding_) soundingSinceNs_ = change.atNs;
      sounding_ = true;
      divisor_ = change.divisor;  // the tone set last while it sounds
    } else if (sounding_) {
      sounding_ = false;
      Note(soundingSinceNs_, change.atNs, divisor_, nowNs, out);
    }
  }
  return out;
}

void AnsiMusic::Note(uint64_t startNs, uint64_t endNs, uint32_t divisor, uint64_t nowNs, std::string& out) {
  if (divisor == 0 || endNs <= startNs) return;
  std::string music = MusicStart;
  uint64_t playsAt;
  if (queueEndNs_ <= nowNs) {  // the terminal has played everything: a new burst
    music += "P32";
    playsAt = nowNs + LeadNs;
    offsetNs_ = int64_t(playsAt) - int64_t(startNs);
  } else {
    uint64_t wanted = uint64_t(int64_t(startNs) + offsetNs_);
    if (wanted + MostLateNs < queueEndNs_) return;  // too far behind to be in time with the picture
    playsAt = queueEndNs_;
    if (wanted > queueEndNs_) {
      uint64_t lasts = 0;
      music += PausesFor(wanted - queueEndNs_, lasts);
      playsAt += lasts;
    }
  }
  int length = LengthFor(endNs - startNs);
  music += 'L' + std::to_string(length) + "N" + std::to_string(CtermNoteNumber(PitFrequency / divisor)) + "P32";
  music += MusicEnd;
  queueEndNs_ = playsAt + LengthNs(length) + RestNs;
  out += music;
}
