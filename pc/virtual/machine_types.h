// What the virtual PC and the hosts around it share: the machine's options, a key stroke, a change
// of the speaker, and the display as it stands at a moment. Small on purpose: key names, the rasteriser and the key decoder
// need these and nothing of the machine itself.
#pragma once

#include <cstdint>
#include <optional>

// The timer's input clock (a 14.31818 MHz crystal divided by 12): the PIT's channels, and with them
// the BIOS tick of 65536 counts and every tone the speaker plays, run on it.
constexpr uint32_t TimerInputHz = 1193182;

enum class Adapter { Vga, Ega, Cga, Mda };
enum class CharacterSet { Rom8x16, Rom8x14, Rom8x8, User };

// The picture an adapter's card shows in its text modes, 80 cells across: the card is built on it,
// and a host sizes its window by it before the first picture comes.
struct DisplayGeometry {
  int cellWidth;  // dots: 9 on VGA and MDA, 8 on EGA and CGA
  int scanLines;  // of the whole display
  int PictureWidth() const { return 80 * cellWidth; }
};

constexpr DisplayGeometry GeometryOf(Adapter adapter) {
  switch (adapter) {
    case Adapter::Vga: return {9, 400};
    case Adapter::Ega: return {8, 350};
    case Adapter::Cga: return {8, 200};
    case Adapter::Mda: return {9, 350};
  }
  return {9, 400};
}

// One refresh of each card: 70.09 Hz on VGA, 60.03 on EGA, 59.92 on CGA, 49.80 on MDA.
constexpr uint64_t FramePeriodNsOf(Adapter adapter) {
  switch (adapter) {
    case Adapter::Vga: return 14268167;
    case Adapter::Ega: return 16658000;
    case Adapter::Cga: return 16688154;
    case Adapter::Mda: return 20080000;
  }
  return 14268167;
}

struct MachineOptions {
  Adapter adapter = Adapter::Vga;
  // The time of day at power-on, in hundredths of a second since midnight. The host chooses it (its
  // own local time, or a fixed one for a repeatable run); the machine reads no clock of the host's.
  uint32_t startCentiseconds = 0;
  // The machine stops itself at the first sync at or after this virtual time (empty: never), after
  // the host has seen that sync: a run's --until, whoever hosts it.
  std::optional<uint64_t> stopAtUs;
  uint8_t startAttribute = 0x07;  // the attribute the screen holds at the DOS prompt
  bool mouseInstalled = false;
  // Keep the timeline of events (the recorders and tests read it), and the speaker's changes (the
  // recorders and the live sound read them; the live front ends let them go as they play them).
  bool recordTimeline = true;
  bool recordSpeaker = true;
  // A keyboard poll that finds nothing, after a pass of the program that changed nothing, moves the
  // clock on to the next tick, key or frame (pc/virtual/private/idle_polls.cpp). Off: every pass runs.
  bool skipIdlePolls = true;
};

// One key as the keyboard BIOS stores it: scan code in the high byte, character in the low byte.
// Ctrl-Break is not a stored key: it runs the break interrupt and leaves a zero word.
struct KeyStroke {
  uint16_t biosCode = 0;
  bool ctrlBreak = false;
};

// What the speaker plays from atNs on: a square wave of TimerInputHz / divisor when audible, else
// nothing. The machine keeps every change with its virtual time, for the recorders and the live
// sound to render alike.
struct SpeakerChange {
  uint64_t atNs;
  uint32_t divisor;
  bool audible;
};

// What a front end needs to draw the display as it stands at one moment: the page, the character
// set, the cursor, and the card's own phases and look, so that whoever draws it needs nothing else.
struct DisplayState {
  uint8_t mode = 3;
  int columns = 80;
  int rows = 25;
  const uint8_t* page = nullptr;  // rows * 160 bytes of character, attribute pairs
  int cursorColumn = 1, cursorRow = 1;  // from 1
  bool cursorShown = true;
  uint8_t cursorStart = 6, cursorEnd = 7;
  CharacterSet characterSet = CharacterSet::Rom8x16;
  const uint8_t* glyphs = nullptr;  // 256 glyphs, glyphStride bytes apart, top line first
  int glyphHeight = 16;
  int glyphStride = 16;
  int cellWidth = 9;             // 9 on VGA and MDA, 8 on EGA and CGA
  int scanLines = 400;           // of the whole display
  // The card's blink counters at this moment (BlinkPhasesAt below).
  bool blinkVisible = true;
  bool cursorBlinkOn = true;
  bool monochrome = false;       // a monochrome display: intensity, underline and reverse only
};

// The card's counters, which run on its frames since power-on: blinking characters are shown 16
// frames and dark 16, the cursor is on 8 frames and off 8.
struct BlinkPhases {
  bool blinkVisible;
  bool cursorOn;
};

constexpr BlinkPhases BlinkPhasesAt(uint64_t atNs, uint64_t framePeriodNs) {
  uint64_t frame = atNs / framePeriodNs;
  return {(frame / 16) % 2 == 0, (frame / 8) % 2 == 0};
}

// The first moment after atNs at which a phase changes: the cursor's, every 8 frames (and the
// blink's with every second of those).
constexpr uint64_t NextBlinkChangeNs(uint64_t atNs, uint64_t framePeriodNs) {
  return (atNs / framePeriodNs / 8 + 1) * 8 * framePeriodNs;
}

// The display as the card shows it at a later moment when nothing is written meanwhile: only its
// phases move on. A host keeps a last page going with it once the machine has stopped.
inline DisplayState DisplayLater(DisplayState display, uint64_t atNs, uint64_t framePeriodNs) {
  BlinkPhases phases = BlinkPhasesAt(atNs, framePeriodNs);
  display.blinkVisible = phases.blinkVisible;
  display.cursorBlinkOn = phases.cursorOn;
  return display;
}

// How the card shows one attribute: colours as palette numbers (0-15), the underline of a monochrome
// display, and whether the character is hidden by the blink's dark phase (its background stays).
struct AttributeLook {
  int foreground = 7, background = 0;
  bool underline = false;
  bool blinkedOut = false;
};

// Inline: the rasteriser and the terminal renderer ask it for every cell they draw.
inline AttributeLook LookOfAttribute(uint8_t attribute, const DisplayState& display) {
  AttributeLook look;
  if (display.monochrome) {
    // A monochrome display knows dark, normal and bright, reverse video for 70h and underline for x1h.
    bool reverse = (attribute & 0x77) == 0x70;
    bool invisible = (attribute & 0x77) == 0x00 || (attribute & 0x77) == 0x77;
    look.foreground = invisible || reverse ? 0 : (attribute & 0x08) ? 15 : 7;
    look.background = reverse ? 7 : 0;
    look.underline = (attribute & 0x07) == 0x01;
  } else {
    look.foreground = attribute & 15;
    look.background = (attribute >> 4) & 7;
  }
  look.blinkedOut = (attribute & 0x80) && !display.blinkVisible;
  return look;
}
