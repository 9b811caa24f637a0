// What the page (page/quorvale.js) gives the machine: the browser's clock, waits that suspend the
// program until a time or a person's input, the picture's canvas, its text alternative and the
// speaker's audio.
#pragma once

#include <cstdint>

#define QUORVALE_PAGE_IMPORT(name) __attribute__((import_module("quorvale"), import_name(#name)))

extern "C" {
// The browser's monotonic clock, in milliseconds.
QUORVALE_PAGE_IMPORT(now_ms) double PageNowMs();
// Suspends the program until the clock reaches deadlineMs, or until the person does something:
// then it returns PageWaitEnd::Input (page_interface.h). The page unwinds the program's stack and winds it back (Asyncify).
QUORVALE_PAGE_IMPORT(wait_until) int PageWaitUntil(double deadlineMs);
// The program has left: the page lets its suspended stack go and asks for the last page.
QUORVALE_PAGE_IMPORT(leave_run) void PageLeaveRun();
// Lines firstLine to lastLine of the picture, width by height pixels of RGBA from rgba on.
QUORVALE_PAGE_IMPORT(show_picture) void PageShowPicture(const uint8_t* rgba, int width, int height, int firstLine, int lastLine);
// The screen entered a new phase: its words (screen_description.h), length bytes of UTF-8, for the
// canvas's text alternative.
QUORVALE_PAGE_IMPORT(screen_described) void PageScreenDescribed(const char* utf8, int length);
// The page's audio clock, in seconds: where its sound is playing now (page_sound.h places the
// speaker's changes on it).
QUORVALE_PAGE_IMPORT(audio_now) double PageAudioNow();
// From atSeconds of the audio clock on, the speaker plays a square wave of hz, or is silent.
QUORVALE_PAGE_IMPORT(speaker_change) void PageSpeakerChange(double atSeconds, double hz, int audible);
// The machine's present, with the speaker still sounding, falls at atSeconds of the audio clock:
// the page holds the sound until PageSpeaker::HoldMs after, so that a stalled page never leaves it on.
QUORVALE_PAGE_IMPORT(speaker_held) void PageSpeakerHeld(double atSeconds);
}
