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

#include "host/common/quiet_standard_error.h"
#include "host/sdl/sdl_library.h"

namespace {

const SdlLibrary* sdl = nullptr;  // once loaded

const int WantedRate = 48000;
const int BufferSamples = 1024;  // 21 ms: well inside the latency, with a frame to spare

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Is there anything SDL could play through: a sound card, an OSS device, or a sound server's
// socket? Without one, SDL2 and the fifty libraries it brings are not loaded at all. A driver
// chosen in SDL_AUDIODRIVER is always tried.
bool SoundOutputLikely() {
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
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
  SDL_AudioDeviceID id = 0;
};

namespace {

void Callback(void* user, uint8_t* stream, int length) {
  SpeakerAudio::Device& device = *static_cast<SpeakerAudio::Device*>(user);
  std::lock_guard<std::mutex> lock(device.mutex);
  if (device.wave) device.wave->Render(reinterpret_cast<int16_t*>(stream), size_t(length) / sizeof(int16_t));
  else std::memset(stream, 0, size_t(length));
}

// On one of SDL's own threads: SDL keeps per-thread data (its error texts) that only its own
// threads give back when they end.
int OpenDevice(void* user) {
  SpeakerAudio::Device& device = *static_cast<SpeakerAudio::Device*>(user);
  sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl->setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "quorvale");
  if (sdl->initSubSystem(SDL_INIT_AUDIO) != 0) {
    sdl->quitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_AudioSpec wanted, obtained;
  std::memset(&wanted, 0, sizeof wanted);
  wanted.freq = WantedRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = BufferSamples;
  wanted.callback = Callback;
  wanted.userdata = &device;
  SDL_AudioDeviceID id = sdl->openAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    sdl->quitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  std::unique_lock<std::mutex> lock(device.mutex);
  if (device.abandoned) {  // too late: the run is over
    lock.unlock();
    sdl->closeAudioDevice(id);
    sdl->quitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  device.wave.emplace(obtained.freq);
  device.id = id;
  device.ready = true;
  lock.unlock();
  sdl->pauseAudioDevice(id, 0);
  return 0;
}

void Open(const std::shared_ptr<SpeakerAudio::Device>& device) {
  // Signals from outside are the main thread's business; SDL's threads, started from here, keep
  // this mask. A fault stays deliverable here, so that its handler gives the terminal back.
  sigset_t outside;
  sigfillset(&outside);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigdelset(&outside, fault);
  pthread_sigmask(SIG_BLOCK, &outside, nullptr);
  QuietStandardError quiet;
  std::string error;
  sdl = LoadSdl(error);
  if (sdl) {
    if (SDL_Thread* thread = sdl->createThread(OpenDevice, "quorvale-audio", device.get()))
      sdl->waitThread(thread, nullptr);
  }
  std::lock_guard<std::mutex> lock(device->mutex);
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

void SpeakerAudio::Feed(const std::vector<SpeakerChannel::Change>& changes, uint64_t nowNs) {
  Device& device = *device_;
  if (!device.ready) return;
  std::unique_lock<std::mutex> lock(device.mutex);
  SpeakerWave& wave = *device.wave;
  const int rate = wave.SampleRate();
  // After a silence the sound is placed anew, so that drift between the device's clock and the
  // host's never adds up; within a sound, edges keep their virtual spacing exactly. Through a long
  // silence the device rests.
  uint64_t silenceSamples = SilenceNs * uint64_t(rate) / 1000000000ull;
  bool silent = !wave.Pending() && !wave.Audible() && wave.Position() >= wave.LastChangeAt() + silenceSamples;
  if (changes.empty()) {
    if (silent && !resting_) {
      lock.unlock();
      sdl->pauseAudioDevice(device.id, 1);
      resting_ = true;
    }
    return;
  }
  if (silent) placed_ = false;
  if (resting_) {
    lock.unlock();
    sdl->pauseAudioDevice(device.id, 0);
    resting_ = false;
    lock.lock();
  }
  for (const SpeakerChannel::Change& change : changes) {
    if (!placed_) {
      placed_ = true;
      placedNs_ = nowNs;
      placedSample_ = wave.Position() + LatencyNs * uint64_t(rate) / 1000000000ull;
    }
    int64_t offsetNs = int64_t(change.atNs) - int64_t(placedNs_);
    int64_t sample = int64_t(placedSample_) + std::llround(double(offsetNs) * rate / 1e9);
    sample = std::max({sample, int64_t(wave.Position()), int64_t(lastQueued_)});
    lastQueued_ = uint64_t(sample);
    wave.Add(SpeakerWave::Edge{uint64_t(sample), change.divisor, change.audible});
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
  sdl->closeAudioDevice(device_->id);  // waits for the callback to be done
  sdl->quitSubSystem(SDL_INIT_AUDIO);  // the audio only: a window of the same process stays
}
