// The PC speaker at a CTerm caller's as ANSI music: each sounding of the speaker becomes a note of
// its length and nearest pitch, played by the terminal in the background (CSI | ... 0Eh). The
// terminal plays its notes one after the other as they come, from when they arrive; so that the
// clicks of the status row's reveal keep their spacing exactly, each note goes out with the rest
// that follows a click (a note's string arrives before the one before it has finished), a burst of
// clicks starts a short lead after its first is known, and a longer silence is a pause of its own.
//
// At tempo 250 a whole note lasts 960 ms: L48 is 20 ms, P32 30 ms, so a click of 20 ms every 50 ms
// is L48 and P32 exactly. Pitches are CTerm's note numbers, as SyncTERM plays them in a long note:
// N33 440 Hz, twelve to the octave (N35 494 Hz, N47 988 Hz): bench_syncterm_pitch measures them in
// long notes, syncterm_test hears the clicks' pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"

class AnsiMusic {
 public:
  static constexpr uint64_t WholeNoteNs = 960000000ull;  // at tempo 250
  static constexpr uint64_t RestNs = 30000000ull;        // P32: the silence taken to follow a click
  static constexpr uint64_t LeadNs = 30000000ull;        // P32: before the first note of a burst
  static constexpr uint64_t MostLateNs = 200000000ull;   // a note later than this behind its time is dropped

  // The speaker's changes since the last call, and the present (both in the machine's time). Returns
  // the music for the notes that ended meanwhile (empty for none).
  std::string Take(const std::vector<SpeakerChange>& changes, uint64_t nowNs);
  // What was returned could not be sent: the terminal's queue is taken to be empty from now on.
  void Dropped() { queueEndNs_ = 0; }

 private:
  void Note(uint64_t startNs, uint64_t endNs, uint32_t divisor, uint64_t nowNs, std::string& out);

  bool sounding_ = false;
  uint64_t soundingSinceNs_ = 0;
  uint32_t divisor_ = 0;
  uint64_t queueEndNs_ = 0;  // when the terminal has played all it was sent, in the machine's time
  int64_t offsetNs_ = 0;     // the terminal's time of a note less the machine's, for this burst
};

// The CTerm note number (0-84) nearest a pitch; N33 is 440 Hz.
int CtermNoteNumber(double hertz);
// The pause that lasts ns as P lengths (1-64, each 960 ms / n at tempo 250), no longer than ns; the
// time they last in lasts.
std::string PausesFor(uint64_t ns, uint64_t& lasts);
