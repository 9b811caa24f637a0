#include "host/web/web_pacer.h"

#include "host/web/web_imports.h"

namespace {
const double ShortestWaitMs = 1;  // closer than this to the deadline, carry on
}

void WebPacer::Start(uint64_t virtualNs) { startPageMs_ = PageNowMs() - double(virtualNs) / 1e6; }

void WebPacer::Pace(uint64_t virtualNs) {
  double virtualMs = double(virtualNs) / 1e6;
  double deadline = startPageMs_ + virtualMs;
  double now = PageNowMs();
  if (now > deadline + CatchUpLimitMs) {
    startPageMs_ = now - virtualMs;
    return;
  }
  if (deadline < now + ShortestWaitMs) return;
  if (PageWaitUntil(deadline)) startPageMs_ = PageNowMs() - virtualMs;  // woken early by input
}
