#include "host/audio/speaker_audio.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/audio/audio_backend.h"
#include "host/files/quiet_standard_error.h"
#include "host/sdl/sdl_library.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Is there anything to play through: a sound card, an OSS device, or a sound server's socket?
// Without one, no audio library is loaded at all. A driver chosen in SDL_AUDIODRIVER or an ALSA
// configuration named in ALSA_CONFIG_PATH is always tried.
bool SoundOutputLikely() {
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("ALSA_CONFIG_PATH") || std::getenv("PULSE_SERVER")) return true;
  if (Exists("/dev/snd") || Exists("/dev/dsp") || Exists("/run/pulse/native")) return true;
  std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR")
                                                       : "/run/user/" + std::to_string(getuid());
  return Exists(runtime + "/pulse/native") || Exists(runtime + "/pipewire-0");
}

}  // namespace

struct SpeakerAudio::Device {
  std::mutex mutex;
  std::condition_variable openerEnded;
  bool openerDone = false;        // under mutex
  bool abandoned = false;         // under mutex: nobody waits for the device any more
  std::optional<SpeakerWave> wave;  // under mutex
  std::atomic<bool> ready{false};
  std::unique_ptr<AudioBackend> backend;  // set once ready
};

namespace {

void Render(void* user, int16_t* samples, size_t count) {
  SpeakerAudio::Device& device = *static_cast<SpeakerAudio::Device*>(user);
  std::lock_guard<std::mutex> lock(device.mutex);
  if (device.wave) device.wave->Render(samples, count);
  else std::memset(samples, 0, count * sizeof *samples);
}

std::unique_ptr<AudioBackend> OpenBackend(SpeakerAudio::Device& device) {
  bool sdlDriverNamed = std::getenv("SDL_AUDIODRIVER") != nullptr;
  for (AudioBackendKind kind : AudioBackendOrder(SdlLoaded(), sdlDriverNamed)) {
    std::unique_ptr<AudioBackend> backend = MakeAudioBackend(kind);
    if (backend->Open(Render, &device)) return backend;
  }
  return nullptr;
}

void Open(const std::shared_ptr<SpeakerAudio::Device>& device) {
  // Signals from outside are the main thread's business; the device's threads, started from here,
  // keep this mask. A fault stays deliverable here, so that its handler gives the terminal back.
  sigset_t outside;
  sigfillset(&outside);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigdelset(&outside, fault);
  pthread_sigmask(SIG_BLOCK, &outside, nullptr);
  QuietStandardError quiet;
  std::unique_ptr<AudioBackend> backend = OpenBackend(*device);
  std::unique_lock<std::mutex> lock(device->mutex);
  if (backend && device->abandoned) {  // too late: the run is over
    lock.unlock();
    backend->Close();
    lock.lock();
  } else if (backend) {
    device->wave.emplace(backend->SampleRate());
    device->backend = std::move(backend);
    device->ready = true;
    lock.unlock();
    device->backend->Pause(false);
    lock.lock();
  }
  device->openerDone = true;
  device->openerEnded.notify_all();
}

}  // namespace

SpeakerAudio::SpeakerAudio() : device_(std::make_shared<Device>()) {}

bool SpeakerAudio::Playing() const { return device_->ready; }

void SpeakerAudio::Start() {
  if (opener_.joinable() || device_->ready || !SoundOutputLikely()) return;
  std::shared_ptr<Device> device = device_;
  opener_ = std::thread([device] { Open(device); });
}

void SpeakerAudio::Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs) {
  Device& device = *device_;
  if (!device.ready) return;
  std::unique_lock<std::mutex> lock(device.mutex);
  SpeakerWave& wave = *device.wave;
  if (!placement_) placement_.emplace(uint64_t(wave.SampleRate()));
  // Through a long silence the device rests.
  if (changes.empty()) {
    if (placement_->DeviceQuiet(wave.Position()) && !resting_) {
      lock.unlock();
      device.backend->Pause(true);
      resting_ = true;
    }
    return;
  }
  if (resting_) {
    lock.unlock();
    device.backend->Pause(false);
    resting_ = false;
    lock.lock();
  }
  for (const SpeakerChange& change : changes) {
    SpeakerWave::Edge edge{0, change.divisor, change.audible};
    SpeakerPlacement::Placed placed = placement_->Place(change.atNs, wave.Sounds(edge), nowNs, wave.Position());
    edge.atSample = placed.at;
    edge.audible = placed.sounds;
    wave.Add(edge);
  }
}

void SpeakerAudio::Stop() {
  if (opener_.joinable()) {
    std::unique_lock<std::mutex> lock(device_->mutex);
    if (!device_->openerEnded.wait_for(lock, std::chrono::seconds(2), [this] { return device_->openerDone; })) {
      device_->abandoned = true;
      lock.unlock();
      opener_.detach();
      return;
    }
    lock.unlock();
    opener_.join();
  }
  if (!device_->ready) return;
  device_->ready = false;
  QuietStandardError quiet;
  device_->backend->Close();  // waits for the rendering to be done
}
