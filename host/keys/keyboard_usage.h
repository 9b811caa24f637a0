// Keys by where they are on the keyboard, numbered as USB keyboards number them (the HID usage
// codes). SDL's scancodes are these numbers; a browser's key codes ("KeyA", "Numpad7") name them.
#pragma once

namespace KeyUsage {
inline constexpr int A = 4, Z = 29;
inline constexpr int Digit1 = 30, Digit9 = 38, Digit0 = 39;
inline constexpr int Enter = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44;
inline constexpr int Minus = 45, Equal = 46, BracketLeft = 47, BracketRight = 48, Backslash = 49;
inline constexpr int Semicolon = 51, Quote = 52, Backquote = 53, Comma = 54, Period = 55, Slash = 56;
inline constexpr int CapsLock = 57, F1 = 58, F12 = 69, PrintScreen = 70, ScrollLock = 71, Pause = 72;
inline constexpr int Insert = 73, Home = 74, PageUp = 75, Delete = 76, End = 77, PageDown = 78;
inline constexpr int ArrowRight = 79, ArrowLeft = 80, ArrowDown = 81, ArrowUp = 82;
inline constexpr int NumLock = 83, NumpadDivide = 84, NumpadMultiply = 85, NumpadSubtract = 86, NumpadAdd = 87;
inline constexpr int NumpadEnter = 88, Numpad1 = 89, Numpad9 = 97, Numpad0 = 98, NumpadDecimal = 99;
inline constexpr int IntlBackslash = 100, ContextMenu = 101;
inline constexpr int ControlLeft = 224, ShiftLeft = 225, AltLeft = 226, MetaLeft = 227;
inline constexpr int ControlRight = 228, ShiftRight = 229, AltRight = 230, MetaRight = 231;
}  // namespace KeyUsage
