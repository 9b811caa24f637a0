// What a service (the video and keyboard BIOS, DOS, the mouse driver) may ask of the machine it runs
// on: its memory, its clock, the interrupt vectors and the services at them, the ports, and the
// waits of the keyboard. The machine's core (machine_core.h) is the one bus; a test of a service on
// its own hands it one of its own.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>

#include "pc/machine.h"
#include "pc/virtual/timeline.h"

class MachineObserver;
class MemoryImage;

class ServiceBus {
 public:
  virtual ~ServiceBus() = default;

  // The memory image (vectors, BIOS data area, text memory): a service reads and writes it directly,
  // at no cost in time, as the BIOS's own code does within the time its call costs.
  virtual MemoryImage& Memory() = 0;

  // The clock. AdvanceClock is time a service's own work takes (a beep the BIOS waits out, DOS's
  // dispatcher): what falls due meanwhile (the tick, keys, the host's sync) is run.
  virtual uint64_t NowNs() const = 0;
  virtual void AdvanceClock(uint64_t costNs) = 0;
  // An event on the run's timeline at the present moment.
  virtual void Record(TimelineEvent::Kind kind, uint32_t value) = 0;

  // An interrupt through its vector, as a service raises one (Ctrl-Break's 1Bh, Ctrl-C's 23h): a
  // handler of the program's, or the BIOS's bare iret.
  virtual void RunVector(uint8_t number) = 0;
  // The service at a vector, called by another one (DOS writing through the video BIOS): no time of
  // its own and nothing the observer sees. False where no service offers that function.
  virtual bool CallService(uint8_t vector, Registers& registers) = 0;

  // A port write as the program's own: it costs an access's time and the observer sees it.
  virtual void PortOut(uint16_t port, uint8_t value) = 0;
  // What a read of the port gives now, costing no time.
  virtual uint8_t PortValue(uint16_t port) const = 0;

  // The interrupt flag.
  virtual bool InterruptsEnabled() const = 0;
  virtual void SetInterruptsEnabled(bool enabled) = 0;

  // A keyboard poll found no key: the machine may move its clock on past passes that would all be
  // the same (idle_polls.h), or owe its host a sync.
  virtual void KeyPollFoundNothing() = 0;
  // Halted until the next interrupt, as the BIOS waits for a key: the clock moves to whatever falls
  // due next and that runs. Where no key can come any more, the run ends instead.
  virtual void HaltForKey() = 0;

  // The program's end, with its exit code.
  [[noreturn]] virtual void EndProcess(uint8_t exitCode) = 0;

  // A test's observer (nullptr: none).
  virtual MachineObserver* Observer() const = 0;
};
