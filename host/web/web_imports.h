// What the page (page/quorvale.js) gives the machine: the browser's clock, waits that suspend the
// program until a time or a person's input, the picture's canvas and the speaker's audio.
#pragma once

#include <cstdint>

#define QUORVALE_PAGE_IMPORT(name) __attribute__((import_module("quorvale"), import_name(#name)))

extern "C" {
// The browser's monotonic clock, in milliseconds.
QUORVALE_PAGE_IMPORT(now_ms) double PageNowMs();
// Suspends the program until the clock reaches deadlineMs, or until the person does something:
// then it returns 1. The page unwinds the program's stack and winds it back (Asyncify).
QUORVALE_PAGE_IMPORT(wait_until) int PageWaitUntil(double deadlineMs);
// The program has left: the page lets its suspended stack go and asks for the last page.
QUORVALE_PAGE_IMPORT(leave_run) void PageLeaveRun();
// Lines firstLine to lastLine of the picture, width by height pixels of RGBA from rgba on.
QUORVALE_PAGE_IMPORT(show_picture) void PageShowPicture(const uint8_t* rgba, int width, int height, int firstLine, int lastLine);
// From atMs of virtual time on, the speaker plays a square wave of hz, or is silent.
QUORVALE_PAGE_IMPORT(speaker_change) void PageSpeakerChange(double atMs, double hz, int audible);
// The machine has got to atMs with the speaker still sounding: the page holds the sound until shortly
// after, so that a stalled page never leaves it on.
QUORVALE_PAGE_IMPORT(speaker_held) void PageSpeakerHeld(double atMs);
}
