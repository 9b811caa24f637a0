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
#include <algorithm>
#include <cstring>

#include "pc/virtual/program_image.h"
#include "pc/virtual/virtual_pc.h"

namespace {

// The video part of the BIOS data area (mode, columns, page, cursors, rows): what the display shows
// depends on it; the tick count and the keyboard ring beside it do not change the picture.
bool SameVideoData(const std::vector<uint8_t>& before, const uint8_t* now) {
  if (before.size() != 256) return false;
  return std::memcmp(&before[0x49], now + 0x49, 0x67 - 0x49) == 0 &&
         std::memcmp(&before[0x84], now + 0x84, 0x8B - 0x84) == 0;
}

}  // namespace

void VirtualPc::SkipAheadIfIdle() {
  const uint8_t* biosData = &memory_[0x400];
  bool idle = options_.skipIdlePolls && !passChanged_ && biosDataAtPoll_.size() == 256 &&
              std::memcmp(biosDataAtPoll_.data(), biosData, 256) == 0 && ProgramStateIs(programStateAtPoll_);
  bool pictureChanged = !idle && (memoryChanged_ || !SameVideoData(biosDataAtPoll_, biosData));
  if (pictureChanged) {
    frameOwed_ = true;  // shown at the next frame, as ever
    pictureChangeFrames_ = PictureChangeFrames();
  }
  passChanged_ = false;
  memoryChanged_ = false;
  biosDataAtPoll_.assign(biosData, biosData + 256);
  CopyProgramState(programStateAtPoll_);

  if (aheadOfHost_) {
    // The pass at the moment woken for has run. If it changed the picture, or the moment was one
    // at which the picture changes by itself, or the host has not been synced for a while, the
    // host's time catches up now and it takes its input and is shown the result. Otherwise the
    // machine goes on to its next moment without waking the host at all.
    aheadOfHost_ = false;
    uint64_t longestAheadNs = pacer_ ? pacer_->LongestAheadNs() : FastForwardSyncNs;
    if (pictureChanged || wokeToShow_ || nowNs_ >= lastHostSyncNs_ + longestAheadNs) {
      if (pacer_) pacer_->Pace(nowNs_);  // before the host is shown anything
      requestedSyncs_.insert(requestedSyncs_.begin(), nowNs_);
      nextServiceNs_ = nowNs_;
      Service();
    }
  }
  if (!idle) return;

  ++idlePollsSkipped_;
  IdleWake wake = NextIdleWake();
  if (wake.atNs > nowNs_) nowNs_ = wake.atNs;
  wokeToShow_ = wake.showsSomething;
  // What falls due then (the tick, keys) is taken; the host's own frame waits for the program's pass
  // at that moment, and is left out if the pass shows nothing new.
  aheadOfHost_ = true;
  nextFrameNs_ = (nowNs_ / FramePeriodNs() + 1) * FramePeriodNs();
  Service();
}

// Services that may change memory beyond the BIOS data area (which is compared as a whole), or
// what the host sees.
bool VirtualPc::ServiceChangesMemory(uint8_t number, const Registers& r) {
  uint8_t function = HighByte(r.ax);
  switch (number) {
    case 0x10:  // video BIOS: the cursor's shape and place, reads and queries touch the data area at most
      switch (function) {
        case 0x01: case 0x02: case 0x03: case 0x08: case 0x0F: case 0x12: case 0x1A: case 0x1C: return false;
        default: return true;
      }
    case 0x16: return false;  // keyboard BIOS: the ring lives in the data area
    case 0x21: return function != 0x2C && function != 0x35;  // DOS: all but the time and a vector read
    default: return true;     // the mouse driver, the program's own handlers
  }
}

// While the program only waits: the next tick, key or sync, the next frame if something changed
// since the last one, or the next frame that shows something new by itself. Frames between show the
// same picture, so the host is not woken for them.
VirtualPc::IdleWake VirtualPc::NextIdleWake() const {
  if (!pressedKeys_.empty()) return {nowNs_, false};
  IdleWake wake{nextTickNs_, false};
  if (nextScheduledKey_ < scheduledKeys_.size()) wake.atNs = std::min(wake.atNs, scheduledKeys_[nextScheduledKey_].atNs);
  if (!requestedSyncs_.empty()) wake.atNs = std::min(wake.atNs, requestedSyncs_.front());
  if (pictureChangeFrames_ > 0) {
    uint64_t period = card_.FramePeriodNs();
    uint64_t frame = (nowNs_ + period - 1) / period;
    frame = (frame + pictureChangeFrames_ - 1) / pictureChangeFrames_ * pictureChangeFrames_;
    if (frame * period <= wake.atNs) wake = {frame * period, true};
  }
  if (frameOwed_ && nextFrameNs_ <= wake.atNs) wake = {nextFrameNs_, true};
  wake.atNs = std::max(wake.atNs, nowNs_);
  return wake;
}

// How often, in frames, the displayed picture changes with nothing written: every 8 frames with the
// cursor shown on the page, every 16 with a blinking character on it, never (0) otherwise.
int VirtualPc::PictureChangeFrames() const {
  DisplayState display = Display();
  if (display.cursorShown && display.cursorRow >= 1 && display.cursorRow <= display.rows &&
      display.cursorColumn >= 1 && display.cursorColumn <= display.columns)
    return 8;
  for (int cell = 0; cell < display.rows * display.columns; ++cell)
    if (display.page[cell * 2 + 1] & 0x80) return 16;
  return 0;
}
