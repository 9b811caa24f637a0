// SyncTERM, the bulletin-board terminal, as the tests and benchmarks run it on an X server of their
// own: a home folder of its own (its settings go there) with the pixel-exact look (80x25 cells of
// 8x16, square pixels, scaled twice), a dialing list with one entry that calls 127.0.0.1 on a port,
// and ALSA's file sink, which writes what it plays to a WAV file there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "x_session.h"

class SynctermSession {
 public:
  // SyncTERM as the build was given it (given, where it runs), else on PATH; empty for none.
  static std::string Program(const std::string& given);

  enum class Connection { Telnet, Raw };
  SynctermSession(const std::string& program, int port, Connection connection);
  ~SynctermSession();  // ends it and removes its home
  SynctermSession(const SynctermSession&) = delete;

  // Starts it calling, on x; its window, at the top left and whole on the screen, or 0.
  Window Start(XSession& x);
  ChildProcess& Process() { return *process_; }
  const std::string& Home() const { return home_; }

  // The first channel of what it played, at rate samples a second (empty when nothing was written).
  // The file sink writes its header's sizes only when ALSA closes it; read before, the data is taken
  // to run to the end of the file.
  std::vector<int16_t> Sound(int& rate) const;

 private:
  std::string program_, home_, wav_;
  std::unique_ptr<ChildProcess> process_;
};
