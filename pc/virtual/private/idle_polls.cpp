// A program that waits for a key by polling (the status cycle) runs the same pass over and over
// between two ticks of the clock: it reads the same time, draws the same slot and writes the same
// cells. Running every one of those passes costs the host a core's worth of work for nothing, so the
// machine watches what each pass does. When a poll finds no key, and the pass since the last such
// poll changed nothing (no byte of memory took a new value, the BIOS data area and the program's own
// values are as they were, no device was touched, no service that changes memory was called) and
// read nothing that moves between ticks (the CRT status, the speaker gate), the passes to come would
// all be that same pass: the clock moves on at once to the next moment anything can change, the
// next tick, key or requested sync, or the next frame at which the picture changes by itself (a
// blink or cursor phase, when something blinks or the cursor shows).
//
// The host is not woken for that moment itself. The program makes its pass there first; if the pass
// shows something new (most ticks draw nothing), the host's time catches up and it is shown the
// result in one wake, else the machine goes on to its next moment. So a live host wakes a few times
// a second while the program waits, and at least as often as its pacer asks (often, when only a sync
// lets it see keys; once a second, when a key or a signal ends its waits by itself).
//
// Every page and event falls where it would have; only the passes nobody can tell apart are not run.
// (A loop that counted its own passes in a register would see fewer; the program's loops that
// measure time watch the tick byte and do not poll the keyboard.)
#include "pc/virtual/private/idle_polls.h"

#include <algorithm>
#include <cstring>

#include "pc/virtual/private/program_image.h"

namespace {

// The video part of the BIOS data area (mode, columns, page, cursors, rows): what the display shows
// depends on it; the tick count and the keyboard ring beside it do not change the picture.
bool SameVideoData(const std::vector<uint8_t>& before, const uint8_t* now) {
  if (before.size() != 256) return false;
  return std::memcmp(&before[0x49], now + 0x49, 0x67 - 0x49) == 0 &&
         std::memcmp(&before[0x84], now + 0x84, 0x8B - 0x84) == 0;
}

// How often, in frames, the displayed picture changes with nothing written: every 8 frames with the
// cursor shown on the page, every 16 with a blinking character on it, never (0) otherwise.
int PictureChangeFrames(const DisplayState& display) {
  if (display.cursorShown && display.cursorRow >= 1 && display.cursorRow <= display.rows &&
      display.cursorColumn >= 1 && display.cursorColumn <= display.columns)
    return 8;
  for (int cell = 0; cell < display.rows * display.columns; ++cell)
    if (display.page[cell * 2 + 1] & 0x80) return 16;
  return 0;
}

}  // namespace

IdlePolls::Verdict IdlePolls::EmptyPollSeen(const uint8_t* biosData, const DisplayState& display, uint64_t nowNs,
                                           uint64_t longestAheadNs, bool skipping) {
  bool idle = skipping && !passChanged_ && biosDataAtPoll_.size() == 256 &&
              std::memcmp(biosDataAtPoll_.data(), biosData, 256) == 0 && ProgramStateIs(programStateAtPoll_);
  bool pictureChanged = !idle && (memoryChanged_ || !SameVideoData(biosDataAtPoll_, biosData));
  if (pictureChanged) {
    frameOwed_ = true;  // shown at the next frame, as ever
    pictureChangeFrames_ = PictureChangeFrames(display);
  }
  passChanged_ = false;
  memoryChanged_ = false;
  biosDataAtPoll_.assign(biosData, biosData + 256);
  CopyProgramState(programStateAtPoll_);

  // The pass at the moment woken for has run. If it changed the picture, or the moment was one at
  // which the picture changes by itself, or the host has not been synced for a while, the host's
  // time catches up now and it takes its input and is shown the result. Otherwise the machine goes
  // on to its next moment without waking the host at all.
  bool syncHost = false;
  if (aheadOfHost_) {
    aheadOfHost_ = false;
    syncHost = pictureChanged || wokeToShow_ || nowNs >= lastHostSyncNs_ + longestAheadNs;
  }
  return {syncHost, idle};
}

// While the program only waits: the next tick, key or sync, the next frame if something changed
// since the last one, or the next frame that shows something new by itself. Frames between show the
// same picture, so the host is not woken for them.
uint64_t IdlePolls::NextWake(const Clock& clock) {
  uint64_t atNs = clock.nextDueNs;
  bool showsSomething = false;
  if (pictureChangeFrames_ > 0) {
    uint64_t period = clock.framePeriodNs;
    uint64_t frame = (clock.nowNs + period - 1) / period;
    frame = (frame + pictureChangeFrames_ - 1) / pictureChangeFrames_ * pictureChangeFrames_;
    if (frame * period <= atNs) atNs = frame * period, showsSomething = true;
  }
  if (frameOwed_ && clock.nextFrameNs <= atNs) atNs = clock.nextFrameNs, showsSomething = true;
  // What falls due then (the tick, keys) is taken; the host's own frame waits for the program's pass
  // at that moment, and is left out if the pass shows nothing new.
  wokeToShow_ = showsSomething;
  aheadOfHost_ = true;
  return std::max(atNs, clock.nowNs);
}
