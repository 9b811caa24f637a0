#include "syncterm_session.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/support/installed_program.h"
#include "tests/support/read_file.h"
#include "tests/support/temporary_path.h"

namespace {

const char PixelExactSettings[] =
    "[SyncTERM]\nCustomColumns=80\nCustomRows=25\nCustomFontHeight=16\nCustomAspectWidth=8\nCustomAspectHeight=5\n"
    "ScalingFactor=1\n";

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

std::string SynctermSession::Program(const std::string& given) {
  if (!given.empty() && access(given.c_str(), X_OK) == 0) return given;
  return InstalledProgram("syncterm");
}

SynctermSession::SynctermSession(const std::string& program, int port, Connection connection) : program_(program) {
  std::string folder = TemporaryPath("syncterm_home_XXXXXX");
  home_ = mkdtemp(folder.data());
  WriteFile(home_ + "/pixel-exact.ini", PixelExactSettings);
  WriteFile(home_ + "/dialing.lst", "[call]\n\tAddress=127.0.0.1\n\tPort=" + std::to_string(port) +
                                        "\n\tConnectionType=" + (connection == Connection::Raw ? "Raw" : "Telnet") +
                                        "\n\tScreenMode=Custom\n\tNoStatus=true\n\tHidePopups=true\n");
  wav_ = home_ + "/music.wav";
  WriteFile(home_ + "/.asoundrc",
            "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" + wav_ + "\"\n  format \"wav\"\n}\n");
}

SynctermSession::~SynctermSession() {
  process_.reset();
  if (!home_.empty()) OutputOf("rm -rf '" + home_ + "'");
}

Window SynctermSession::Start(XSession& x) {
  process_ = std::make_unique<ChildProcess>(
      program_,
      std::vector<std::string>{"-iX", "-q", "-s", "-n", home_ + "/pixel-exact.ini", "-b", home_ + "/dialing.lst", "call"},
      std::vector<std::string>{"HOME=" + home_, x.DisplayVariable()}, PipesInOurSession);
  for (int tries = 0; tries < 100; ++tries) {
    std::string found = OutputOf(x.DisplayVariable() + " xdotool search --onlyvisible --class syncterm 2>/dev/null");
    if (!found.empty()) {
      Window window = Window(std::stoul(found.substr(found.rfind('\n', found.size() - 2) + 1)));
      // At the top left, whole on the screen (a picture is only read of what is on it), and the
      // pointer out of it.
      x.Xdotool({"windowmove", std::to_string(window), "0", "0"});
      x.Xdotool({"mousemove", "1279", "1023"});
      return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

std::vector<int16_t> SynctermSession::Sound(int& rate) const {
  std::string wav = ReadFile(wav_);
  size_t format = wav.find("fmt "), data = wav.find("data");
  std::vector<int16_t> samples;
  rate = 0;
  if (format == std::string::npos || data == std::string::npos || wav.size() < data + 8) return samples;
  uint16_t channels;
  uint32_t samplesPerSecond;
  std::memcpy(&channels, &wav[format + 10], 2);
  std::memcpy(&samplesPerSecond, &wav[format + 12], 4);
  rate = int(samplesPerSecond);
  for (size_t at = data + 8; channels > 0 && at + 2 * channels <= wav.size(); at += 2 * channels) {
    int16_t sample;
    std::memcpy(&sample, &wav[at], 2);
    samples.push_back(sample);
  }
  return samples;
}
