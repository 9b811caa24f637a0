// The BIOS and DOS services on a bus of the test's own, apart from the machine's core: what each
// answers for a function it lacks, and DOS's console writes, which reach the video BIOS only through
// the service at vector 10h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/virtual/private/display_card.h"
#include "pc/virtual/private/dos_services.h"
#include "pc/virtual/private/keyboard_bios.h"
#include "pc/virtual/private/memory_image.h"
#include "pc/virtual/private/mouse_driver.h"
#include "pc/virtual/private/service_bus.h"
#include "pc/virtual/private/video_bios.h"

namespace {

// A bus that keeps what the services ask of it.
class TestBus final : public ServiceBus {
 public:
  struct ServiceCall {
    uint8_t vector;
    Registers registers;
  };
  MemoryImage memory;
  std::vector<ServiceCall> serviceCalls;
  std::vector<uint8_t> vectorsRun;

  MemoryImage& Memory() override { return memory; }
  uint64_t NowNs() const override { return 0; }
  void AdvanceClock(uint64_t) override {}
  void Record(TimelineEvent::Kind, uint32_t) override {}
  void RunVector(uint8_t number) override { vectorsRun.push_back(number); }
  bool CallService(uint8_t vector, Registers& registers) override {
    serviceCalls.push_back({vector, registers});
    return true;
  }
  void PortOut(uint16_t, uint8_t) override {}
  uint8_t PortValue(uint16_t) const override { return 0xFF; }
  bool InterruptsEnabled() const override { return enabled_; }
  void SetInterruptsEnabled(bool enabled) override { enabled_ = enabled; }
  void KeyPollFoundNothing() override {}
  void HaltForKey() override { ADD_FAILURE() << "no case here waits for a key"; }
  [[noreturn]] void EndProcess(uint8_t) override { throw std::string("the program ended"); }
  MachineObserver* Observer() const override { return nullptr; }

 private:
  bool enabled_ = true;
};

Registers Call(uint16_t ax, uint16_t bx = 0) {
  Registers registers = {};
  registers.ax = ax;
  registers.bx = bx;
  registers.cx = 0x1234;
  registers.dx = 0x5678;
  registers.flags = 0x0202;
  return registers;
}

bool SameRegisters(const Registers& a, const Registers& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(MachineServices, AFunctionAServiceLacksIsNotHandledAndLeavesTheRegisters) {
  enum class Service { Video, Keyboard, Dos, Mouse, NoMouse };
  struct Case {
    const char* name;
    Service service;
    Adapter adapter;
    uint16_t ax, bx;
    bool handled;
  };
  const Case cases[] = {
      {"video: light pen", Service::Video, Adapter::Vga, 0x0400, 0, false},
      {"video: write pixel", Service::Video, Adapter::Vga, 0x0C00, 0, false},
      {"video: ROM 8x8 set on VGA", Service::Video, Adapter::Vga, 0x1102, 0, true},
      {"video: character generator on CGA", Service::Video, Adapter::Cga, 0x1102, 0, false},
      {"video: ROM 8x16 set on EGA", Service::Video, Adapter::Ega, 0x1104, 0, false},
      {"video: unknown generator subfunction", Service::Video, Adapter::Vga, 0x1107, 0, false},
      {"video: information on EGA", Service::Video, Adapter::Ega, 0x1200, 0x10, true},
      {"video: addressing on EGA", Service::Video, Adapter::Ega, 0x1200, 0x32, false},
      {"video: alternate select on MDA", Service::Video, Adapter::Mda, 0x1200, 0x10, false},
      {"video: display combination on VGA", Service::Video, Adapter::Vga, 0x1A00, 0, true},
      {"video: display combination on EGA", Service::Video, Adapter::Ega, 0x1A00, 0, false},
      {"video: set display combination", Service::Video, Adapter::Vga, 0x1A01, 0, false},
      {"keyboard: shift states", Service::Keyboard, Adapter::Vga, 0x0200, 0, true},
      {"keyboard: extended read", Service::Keyboard, Adapter::Vga, 0x1000, 0, false},
      {"DOS: print string", Service::Dos, Adapter::Vga, 0x0900, 0, false},
      {"DOS: version", Service::Dos, Adapter::Vga, 0x3000, 0, false},
      {"DOS: time of day", Service::Dos, Adapter::Vga, 0x2C00, 0, true},
      {"mouse: reset", Service::Mouse, Adapter::Vga, 0x0000, 0, true},
      {"mouse: position", Service::Mouse, Adapter::Vga, 0x0003, 0, false},
      {"no mouse driver: reset", Service::NoMouse, Adapter::Vga, 0x0000, 0, false},
  };
  for (const Case& c : cases) {
    TestBus bus;
    DisplayCard card(c.adapter);
    std::unique_ptr<InterruptService> service;
    switch (c.service) {
      case Service::Video: service = std::make_unique<VideoBios>(bus, card, 0x07); break;
      case Service::Keyboard: service = std::make_unique<KeyboardBios>(bus); break;
      case Service::Dos: service = std::make_unique<DosServices>(bus); break;
      case Service::Mouse: service = std::make_unique<MouseDriver>(bus, true); break;
      case Service::NoMouse: service = std::make_unique<MouseDriver>(bus, false); break;
    }
    Registers asCalled = Call(c.ax, c.bx);
    Registers registers = asCalled;
    EXPECT_EQ(service->Serve(registers), c.handled) << c.name;
    if (!c.handled) {
      EXPECT_TRUE(SameRegisters(registers, asCalled)) << c.name << ": registers changed";
    }
  }
}

// Standard output and error go through whatever serves 10h, a teletype call a byte, after a Ctrl-C
// waiting in the keyboard ring is taken; other handles show nothing.
TEST(MachineServices, DosWritesItsConsoleThroughTheServiceAtVector10h) {
  struct Case {
    const char* name;
    uint16_t handle;
    bool ctrlCWaiting;
    int teletypeCalls;
    int ctrlCRuns;
  };
  const Case cases[] = {{"standard output", 1, false, 3, 0},
                        {"standard error, a Ctrl-C waiting", 2, true, 3, 1},
                        {"a file's handle, a Ctrl-C waiting", 5, true, 0, 0}};
  for (const Case& c : cases) {
    TestBus bus;
    KeyboardBios keyboard(bus);  // powers the keyboard ring on
    DosServices dos(bus);
    if (c.ctrlCWaiting) bus.memory.BiosData().StoreKey(0x2E03);
    const char text[] = "A\a\n";
    std::memcpy(bus.memory.ByteAt(0x3000, 0x10), text, 3);
    Registers registers = Call(0x4000, c.handle);
    registers.cx = 3;
    registers.ds = 0x3000;
    registers.dx = 0x10;
    registers.flags |= CarryFlag;
    ASSERT_TRUE(dos.Serve(registers)) << c.name;

    EXPECT_EQ(registers.ax, 3) << c.name << ": the count written";
    EXPECT_FALSE(registers.flags & CarryFlag) << c.name;
    ASSERT_EQ(int(bus.serviceCalls.size()), c.teletypeCalls) << c.name;
    for (int i = 0; i < c.teletypeCalls; ++i) {
      EXPECT_EQ(bus.serviceCalls[i].vector, 0x10) << c.name;
      EXPECT_EQ(bus.serviceCalls[i].registers.ax, 0x0E00 | uint8_t(text[i])) << c.name;
    }
    EXPECT_EQ(dos.StandardOutput(), std::string(text, c.teletypeCalls)) << c.name;
    EXPECT_EQ(std::count(bus.vectorsRun.begin(), bus.vectorsRun.end(), 0x23), c.ctrlCRuns) << c.name;
    EXPECT_EQ(bus.memory.BiosData().KeyBufferEmpty(), c.ctrlCRuns == 1 || !c.ctrlCWaiting)
        << c.name << ": the Ctrl-C taken only where it was checked";
  }
}

}  // namespace
