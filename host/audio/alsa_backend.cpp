#include "host/audio/alsa_backend.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cerrno>
#include <vector>

#define QUORVALE_ALSA_FUNCTIONS(F)             \
  F(open, snd_pcm_open)                        \
  F(setParams, snd_pcm_set_params)             \
  F(writei, snd_pcm_writei)                    \
  F(recover, snd_pcm_recover)                  \
  F(drop, snd_pcm_drop)                        \
  F(prepare, snd_pcm_prepare)                  \
  F(close, snd_pcm_close)                      \
  F(setErrorHandler, snd_lib_error_set_handler)

struct AlsaLibrary {
#define QUORVALE_ALSA_MEMBER(member, function) decltype(&::function) member = nullptr;
  QUORVALE_ALSA_FUNCTIONS(QUORVALE_ALSA_MEMBER)
#undef QUORVALE_ALSA_MEMBER
};

namespace {

const char LibraryName[] = "libasound.so.2";
const unsigned LatencyUs = 1000000u * 2 * AudioBackend::BufferSamples / AudioBackend::WantedRate;  // two buffers

std::once_flag loading;
AlsaLibrary library;
bool loaded = false;

// ALSA's complaints (no card, no server) would land on the terminal the page is drawn on.
void SayNothing(const char*, int, const char*, int, const char*, ...) {}

template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

// Never closed: the plugins ALSA loads (PulseAudio's, PipeWire's) may leave threads behind.
void Load() {
  void* handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return;
  loaded = true;
#define QUORVALE_ALSA_FIND(member, function) loaded = loaded && Find(handle, #function, library.member);
  QUORVALE_ALSA_FUNCTIONS(QUORVALE_ALSA_FIND)
#undef QUORVALE_ALSA_FIND
  if (loaded) library.setErrorHandler(SayNothing);
}

const AlsaLibrary* LoadAlsa() {
  std::call_once(loading, Load);
  return loaded ? &library : nullptr;
}

}  // namespace

bool AlsaBackend::Open(Render render, void* user) {
  alsa_ = LoadAlsa();
  if (!alsa_) return false;
  if (alsa_->open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    pcm_ = nullptr;
    return false;
  }
  if (alsa_->setParams(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, WantedRate, 1, LatencyUs) < 0) {
    alsa_->close(pcm_);
    pcm_ = nullptr;
    return false;
  }
  render_ = render;
  user_ = user;
  feeder_ = std::thread([this] { Feed(); });  // started here, it keeps the caller's signal mask
  return true;
}

void AlsaBackend::Pause(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = paused;
  changed_.notify_all();
}

void AlsaBackend::Close() {
  if (!pcm_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  feeder_.join();  // a write waits a buffer's time at most
  alsa_->close(pcm_);
  pcm_ = nullptr;
}

// Writes a whole buffer, waiting for room; false when the device is gone.
bool AlsaBackend::Write(const int16_t* samples, size_t count) {
  while (count > 0) {
    snd_pcm_sframes_t written = alsa_->writei(pcm_, samples, count);
    if (written < 0) written = alsa_->recover(pcm_, int(written), 1);  // an underrun, a suspend
    if (written < 0) return false;
    samples += written;
    count -= size_t(written);
  }
  return true;
}

// While paused the device is stopped, and prepared again before the next write: nothing is written
// through a long silence.
void AlsaBackend::Feed() {
  std::vector<int16_t> buffer(BufferSamples);
  bool stopped = true, failed = false;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!closing_) {
    if (paused_ || failed) {
      if (!stopped) {
        lock.unlock();
        alsa_->drop(pcm_);
        lock.lock();
        stopped = true;
      }
      changed_.wait(lock);
      continue;
    }
    lock.unlock();
    if (stopped) {
      alsa_->prepare(pcm_);
      stopped = false;
    }
    render_(user_, buffer.data(), buffer.size());
    failed = !Write(buffer.data(), buffer.size());
    lock.lock();
  }
}
