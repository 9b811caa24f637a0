#include "bench/caller/syncterm_call.h"

#include <memory>

#include "app/advertisement.h"
#include "app/status_row.h"
#include "host/run/run_setup.h"

const char CtermAnswer[] = "\x1b[=67;84;101;114;109;1;332c";

bool CallAsSyncterm(TelnetTestClient& caller) {
  if (!caller.AnswerUntil("syncterm", 80, 25, "\x1b[c", 10000)) return false;
  caller.Send(CtermAnswer);
  return caller.AnswerUntil("syncterm", 80, 25, "$$$$", 10000);
}

namespace {

class RevealWatch : public MachineHost {
 public:
  void OnSync(VirtualPc& machine) override {
    const uint8_t* row25 = machine.Display().page + 24 * 160;
    for (size_t i = 0; i < StatusLineText.length; ++i)
      if (row25[2 * i] != uint8_t(StatusLineText.characters[i])) return;
    endNs = machine.NowNs();
    machine.Stop();
  }
  uint64_t endNs = 0;
};

}  // namespace

double RevealEndSeconds() {
  RunSetup setup;
  setup.untilUs = 20000000;
  std::unique_ptr<VirtualPc> machine = PowerOn(setup, RunHistory::NotKept);
  RevealWatch watch;
  machine->Run(ProgramEntry, &watch, nullptr);
  return double(watch.endNs) / 1e9;
}
