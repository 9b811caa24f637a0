// Preloaded into DOSBox for the harness's runs.
//
// SDL's clock as a count that moves a millisecond each time it is read and by what SDL_Delay asks
// for, and SDL_Delay returning at once. DOSBox emulates whenever its clock has moved on, so it runs as
// fast as the host can emulate, each of its milliseconds still the fixed number of cycles: the same
// run as in real time, sooner. (A clock that only SDL_Delay moved would stop DOSBox's start-up
// picture, which waits on the clock without sleeping.)
//
// Keys on DOSBox's own keyboard, for its screenshots and sound recordings: QUORVALE_SHIM_KEYS lists
// SDL key numbers with the milliseconds after which each is pressed, "286@4530 287@0", counted from
// when the file QUORVALE_SHIM_MARK appears (DOSRUN.COM makes it as the program starts).
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::atomic<uint32_t> nowMs{0};

struct PendingKey {
  int sdlKey;
  uint32_t afterMs;
  bool pressed;
};

struct Keys {
  std::mutex lock;
  bool read = false;
  std::string mark;
  std::vector<PendingKey> pending;
  uint32_t lastLookMs = 0;
  bool started = false;
  uint32_t startMs = 0;
};

Keys& TheKeys() {
  static Keys keys;
  return keys;
}

// SDL 1.2's keyboard event, as its header lays it out.
struct KeyEvent {
  uint8_t type, which, state, padding;
  uint8_t scancode, padding2[3];
  int32_t sym, mod;
  uint16_t unicode, padding3;
};

void Push(int sdlKey) {
  using PushEvent = int (*)(void*);
  static PushEvent push = reinterpret_cast<PushEvent>(dlsym(RTLD_DEFAULT, "SDL_PushEvent"));
  if (!push) return;
  for (uint8_t type : {uint8_t(2), uint8_t(3)}) {  // down, then up
    alignas(8) uint8_t event[64] = {};
    KeyEvent key = {};
    key.type = type;
    key.state = type == 2 ? 1 : 0;
    key.sym = sdlKey;
    std::memcpy(event, &key, sizeof key);
    push(event);
  }
}

void PressDueKeys(uint32_t now) {
  thread_local bool inside = false;  // SDL_PushEvent may read the clock itself
  if (inside) return;
  inside = true;
  struct Leave {
    ~Leave() { inside = false; }
  } leave;
  Keys& keys = TheKeys();
  std::lock_guard<std::mutex> guard(keys.lock);
  if (!keys.read) {
    keys.read = true;
    const char* mark = std::getenv("QUORVALE_SHIM_MARK");
    const char* list = std::getenv("QUORVALE_SHIM_KEYS");
    if (mark && list) {
      keys.mark = mark;
      for (const char* at = list; *at;) {
        char* end;
        long key = std::strtol(at, &end, 10);
        if (end == at || *end != '@') break;
        long after = std::strtol(end + 1, &end, 10);
        keys.pending.push_back({int(key), uint32_t(after), false});
        while (*end == ' ') ++end;
        at = end;
      }
    }
  }
  if (keys.pending.empty()) return;
  if (!keys.started) {
    if (now - keys.lastLookMs < 2) return;
    keys.lastLookMs = now;
    struct stat info;
    if (stat(keys.mark.c_str(), &info) != 0) return;
    keys.started = true;
    keys.startMs = now;
  }
  for (PendingKey& key : keys.pending) {
    if (!key.pressed && now - keys.startMs >= key.afterMs) {
      key.pressed = true;
      Push(key.sdlKey);
    }
  }
}

}  // namespace

extern "C" uint32_t SDL_GetTicks() {
  uint32_t now = nowMs.fetch_add(1);
  PressDueKeys(now);
  return now;
}

extern "C" void SDL_Delay(uint32_t ms) { nowMs.fetch_add(ms == 0 ? 1 : ms); }
