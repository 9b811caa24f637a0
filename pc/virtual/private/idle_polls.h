// Idle polling: a program that waits for a key by polling runs the same pass over and over between
// two ticks of the clock. This part watches what each pass does and tells the machine when the
// passes to come would all be that same pass, where to move its clock to instead, and when its host
// is owed a sync (idle_polls.cpp says how).
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>
#include <vector>

#include "pc/virtual/machine_types.h"

class IdlePolls {
 public:
  // What the program did since the last empty poll, as the machine sees it.
  void NoteChange() { passChanged_ = true; }  // a device written, or read where it moves between ticks
  void NoteMemoryChange() { passChanged_ = memoryChanged_ = true; }

  struct Verdict {
    bool syncHost;  // the host's time is to catch up now: it takes its input and is shown the pass
    bool idle;      // the passes to come would all be this one: the clock may move on to NextWake
  };
  // A keyboard poll found no key. biosData is the whole BIOS data area, display the page as it
  // stands; longestAheadNs how long the host may go without a sync while the program idles.
  Verdict EmptyPollSeen(const uint8_t* biosData, const DisplayState& display, uint64_t nowNs,
                        uint64_t longestAheadNs, bool skipping);

  struct Clock {
    uint64_t nowNs;
    uint64_t nextDueNs;  // the next tick, key (scripted or a person's) or requested sync
    uint64_t framePeriodNs;
    uint64_t nextFrameNs;
  };
  // While the program idles: the moment to move the clock to. The machine is ahead of its host from
  // there until a pass shows something new.
  uint64_t NextWake(const Clock& clock);

  // The host was synced: it has seen the picture as it stands.
  void HostSynced(uint64_t nowNs) {
    frameOwed_ = false;
    aheadOfHost_ = false;
    lastHostSyncNs_ = nowNs;
  }

 private:
  // Since the last keyboard poll that found nothing: whether the program changed anything or read a
  // device that moves between ticks, and what the BIOS data area and its own values were then.
  bool passChanged_ = true;
  bool memoryChanged_ = true;  // a byte of memory took a new value, or a service that writes memory ran
  std::vector<uint8_t> biosDataAtPoll_;
  std::vector<char> programStateAtPoll_;
  bool frameOwed_ = true;  // a pass changed the picture since the host's last sync
  // Woken from idling, the machine is ahead of its host until a pass shows something new.
  bool aheadOfHost_ = false;
  bool wokeToShow_ = false;  // ... woken for a frame that shows something by itself
  uint64_t lastHostSyncNs_ = 0;
  int pictureChangeFrames_ = 8;  // as PictureChangeFrames found it after the last pass that changed anything
};
