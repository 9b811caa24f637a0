// The integers that cross between the module and the page's script, named once. The script's own
// copy (page_interface.js) is generated from this file when the page is built
// (make_page_interface.cmake): only `namespace Name {` and `constexpr int Member = value;` lines
// make its constants, so every constant here keeps to that shape.
#pragma once

namespace PageAdapter {  // web_power_on's display card
constexpr int Vga = 0;
constexpr int Ega = 1;
constexpr int Cga = 2;
constexpr int Mda = 3;
}  // namespace PageAdapter

namespace PageTimeOfDay {  // web_power_on's time of day at power-on, in hundredths of a second
constexpr int UnitsPerSecond = 100;
constexpr int UnitsPerDay = 8640000;
}  // namespace PageTimeOfDay

namespace PageKeyKind {  // web_key_event's kind
constexpr int Down = 0;
constexpr int Up = 1;
constexpr int Blur = 2;  // the page lost the keyboard: every key is up
}  // namespace PageKeyKind

namespace PageModifier {  // web_key_event's modifier bits
constexpr int Shift = 1;
constexpr int Control = 2;
constexpr int Alt = 4;
constexpr int RightAltOnly = 8;  // AltRight held without AltLeft
constexpr int NumLock = 16;
}  // namespace PageModifier

namespace PageKeyAnswer {  // what web_key_event returns
constexpr int ToThePc = 0;
constexpr int PagesOwn = 1;  // full screen: the PC never sees it
}  // namespace PageKeyAnswer

namespace PageWaitEnd {  // what the page's wait_until returns
constexpr int Deadline = 0;
constexpr int Input = 1;  // woken early by the person
}  // namespace PageWaitEnd

namespace PageExit {  // web_after_run: the program's own exit status, or
constexpr int Stopped = 256;  // the machine was stopped before the program ended
}  // namespace PageExit

namespace PageSpeaker {  // the page's WebAudio
// A sound goes silent by itself this long after the machine's present as placed on the audio
// clock, so that a page that stalls never leaves a click sounding until it comes back.
constexpr int HoldMs = 150;
// The audio device rests this long after the speaker went quiet: longer than the placement's
// silence and latency, so that the first sound after a rest is placed anew.
constexpr int RestAfterMs = 700;
}  // namespace PageSpeaker
