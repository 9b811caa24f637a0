#include "host/web/web_pacer.h"

#include "host/live/pacing_step.h"
#include "host/web/web_imports.h"

namespace {

const uint64_t ShortestWaitNs = 1000000;  // closer than this to the deadline, carry on

uint64_t PageNowNs() { return uint64_t(PageNowMs() * 1e6); }

}  // namespace

void WebPacer::Start(uint64_t virtualNs) { startPageNs_ = PageNowNs() - virtualNs; }

bool WebPacer::Pace(uint64_t virtualNs) {
  uint64_t now = PageNowNs();
  PacingStep step = NextPacingStep(startPageNs_, virtualNs, now, CatchUpLimitNs, ShortestWaitNs);
  if (step.kind == PacingStep::Kind::CarryOnFromNow) startPageNs_ = now - virtualNs;
  if (step.kind != PacingStep::Kind::Wait) return false;
  return PageWaitUntil(double(step.deadlineNs) / 1e6);  // true: woken early by input
}

void WebPacer::TakeAsNow(uint64_t virtualNs) { startPageNs_ = PageNowNs() - virtualNs; }
