// The pitch of CTerm's notes around the speaker's 500 Hz as SyncTERM plays them: each a long note
// (1 s, legato, apart by half a second of rest), sent as ANSI music over a raw connection to SyncTERM
// on an X server of its own, heard in its WAV (ALSA's file sink) and measured by its rising zero
// crossings (the time from the first to the last, over their count; a note's first and last 50 ms
// left out). Prints each note's measured pitch beside its nominal one, and the note nearest 500 Hz
// beside the one a caller's screen plays for it.
//   bench_syncterm_pitch [FIRST LAST]   (CTerm note numbers, 33-37 by default: N33 is 440 Hz)
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_target.h"
#include "host/caller/ansi_music.h"
#include "tests/support/speaker_clicks.h"
#include "loopback_port.h"
#include "syncterm_session.h"

namespace {

const double SpeakerHertz = 500;  // the program's click
const int NoteMs = 1000, RestMs = 500;
const double EdgeMs = 50;  // left out at each end of a note

double NominalHertz(int note) { return 440.0 * std::pow(2.0, (note - 33) / 12.0); }

// At tempo 60 a quarter note lasts a second: L4 is the note, P8 the rest after it; ML legato, so
// that each sounds its whole length.
std::string Music(int first, int last) {
  std::string music = "\x1b[|MB ML T60";
  for (int note = first; note <= last; ++note) music += " L4 N" + std::to_string(note) + " P8";
  return music + "\x0e";
}

// Pitch from the rising zero crossings between from and to (sample indices), each placed between its
// two samples by interpolation.
double RisingCrossingsPitch(const std::vector<int16_t>& samples, int rate, size_t from, size_t to) {
  double firstAt = -1, lastAt = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < samples.size(); ++i) {
    if (!(samples[i - 1] <= 0 && samples[i] > 0)) continue;
    double at = double(i - 1) + double(-samples[i - 1]) / double(samples[i] - samples[i - 1]);
    if (firstAt < 0) firstAt = at;
    else crossings++;
    lastAt = at;
  }
  return crossings > 0 ? crossings * double(rate) / (lastAt - firstAt) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = argc == 3 ? std::atoi(argv[1]) : 33, last = argc == 3 ? std::atoi(argv[2]) : 37;
  if ((argc != 1 && argc != 3) || first < 0 || last > 84 || first > last) {
    std::fprintf(stderr, "usage: bench_syncterm_pitch [FIRST LAST] (CTerm note numbers 0-84)\n");
    return 2;
  }
  std::string program = SynctermSession::Program(SYNCTERM_PROGRAM);
  if (program.empty()) {
    std::fprintf(stderr, "bench_syncterm_pitch: no SyncTERM (on PATH, or configure with -DSYNCTERM_PROGRAM=)\n");
    return 1;
  }
  XSession x;
  std::string why;
  if (!x.Start(why, XSession::Manager::Absent)) {
    std::fprintf(stderr, "bench_syncterm_pitch: %s\n", why.c_str());
    return 1;
  }
  int port = 0, listening = LoopbackListener(port);
  SynctermSession syncterm(program, port, SynctermSession::Connection::Raw);
  if (syncterm.Start(x) == 0) {
    std::fprintf(stderr, "bench_syncterm_pitch: SyncTERM showed no window: %s\n", syncterm.Process().Errors().c_str());
    return 1;
  }
  pollfd calling{listening, POLLIN, 0};
  int line = poll(&calling, 1, 30000) == 1 ? accept(listening, nullptr, nullptr) : -1;
  if (line < 0) {
    std::fprintf(stderr, "bench_syncterm_pitch: SyncTERM did not call\n");
    return 1;
  }
  std::string music = Music(first, last);
  if (send(line, music.data(), music.size(), MSG_NOSIGNAL) != ssize_t(music.size())) return 1;
  int notes = last - first + 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(notes * (NoteMs + RestMs) + 2000));
  close(line);  // SyncTERM ends with the call, and ALSA closes its file
  close(listening);
  syncterm.Process().WaitForExit(30000);

  int rate = 0;
  std::vector<int16_t> samples = syncterm.Sound(rate);
  std::vector<SpeakerClick> heard = ClicksInSamples(samples, rate);
  std::vector<SpeakerClick> longNotes;
  for (const SpeakerClick& note : heard)
    if (note.lengthMs > NoteMs / 2) longNotes.push_back(note);
  if (int(longNotes.size()) != notes) {
    std::fprintf(stderr, "bench_syncterm_pitch: heard %zu long notes of %d in %zu samples at %d Hz: %s\n",
                 longNotes.size(), notes, samples.size(), rate, DescribeClicks(heard).c_str());
    return 1;
  }
  std::printf("SyncTERM's notes, %d ms each (T60 L4, legato), measured by rising zero crossings in its WAV at %d Hz:\n",
              NoteMs, rate);
  int nearest = -1;
  double nearestHertz = 0;
  for (int i = 0; i < notes; ++i) {
    const SpeakerClick& note = longNotes[size_t(i)];
    size_t from = size_t((note.startMs + EdgeMs) * rate / 1000), to = size_t((note.startMs + note.lengthMs - EdgeMs) * rate / 1000);
    double hertz = RisingCrossingsPitch(samples, rate, from, to);
    std::printf("  N%-2d  nominal %6.1f Hz  measured %6.1f Hz  (%.0f ms heard)\n", first + i, NominalHertz(first + i),
                hertz, note.lengthMs);
    if (nearest < 0 || std::fabs(hertz - SpeakerHertz) < std::fabs(nearestHertz - SpeakerHertz))
      nearest = first + i, nearestHertz = hertz;
  }
  int played = CtermNoteNumber(SpeakerHertz);
  std::printf("nearest to %.0f Hz: N%d (%.1f Hz, %+.1f Hz); a caller's screen plays %.0f Hz as N%d%s\n", SpeakerHertz,
              nearest, nearestHertz, nearestHertz - SpeakerHertz, SpeakerHertz, played,
              AgainstTarget(nearest == played, "the same note").c_str());
  return 0;
}
