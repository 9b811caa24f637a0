// The page's keys as a PC's: each browser key event goes to the module by where the key is (its USB
// usage), what the layout names it, the modifiers held and the text it types; the keyboard map
// there makes the BIOS words of them. The page's own keys (full screen) come back.
import { PageKeyKind, PageModifier } from './page_interface.js';

const usageOfCode = (() => {
  const table = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46, BracketLeft: 47,
    BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54, Period: 55,
    Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74,
    PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81,
    ArrowUp: 82, NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87,
    NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100, ContextMenu: 101,
    ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, MetaLeft: 227, ControlRight: 228, ShiftRight: 229,
    AltRight: 230, MetaRight: 231,
  };
  for (let i = 0; i < 26; ++i) table['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) table['Digit' + i] = 29 + i;
  table.Digit0 = 39;
  for (let i = 1; i <= 12; ++i) table['F' + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) table['Numpad' + i] = 88 + i;
  return table;
})();

// machine: running(), keyEvent(), wake(); onOwnKey: the page's own key (full screen) was pressed;
// leftAlone(event): a key event the PC is not given (one in the view of the screen's text).
export function listenToKeys({ machine, onOwnKey, leftAlone }) {
  let altLeftHeld = false, altRightHeld = false;
  const encoder = new TextEncoder();

  function keyEvent(kind, event) {
    if (!machine.running()) return false;
    if (event.code === 'AltLeft') altLeftHeld = kind === PageKeyKind.Down;
    if (event.code === 'AltRight') altRightHeld = kind === PageKeyKind.Down;
    const has = (state) => !!(event.getModifierState && event.getModifierState(state));
    const altGraph = has('AltGraph');
    const alt = event.altKey && !altGraph;
    const modifiers = (event.shiftKey ? PageModifier.Shift : 0) | (event.ctrlKey && !altGraph ? PageModifier.Control : 0) |
      (alt ? PageModifier.Alt : 0) | (alt && altRightHeld && !altLeftHeld ? PageModifier.RightAltOnly : 0) |
      (has('NumLock') ? PageModifier.NumLock : 0);
    const typed = [...event.key].length === 1 ? event.key : '';
    const layoutKey = typed ? typed.toLowerCase().codePointAt(0) : 0;
    if (machine.keyEvent(kind, usageOfCode[event.code] || 0, layoutKey, modifiers, encoder.encode(typed))) onOwnKey();
    else machine.wake();
    return true;
  }

  const running = () => document.body.classList.contains('running');
  window.addEventListener('keydown', (event) => {
    if (event.metaKey || !running() || leftAlone(event)) return;  // the host's own
    if (event.repeat) { event.preventDefault(); return; }  // the PC's keyboard repeats by itself
    if (keyEvent(PageKeyKind.Down, event)) event.preventDefault();
  });
  window.addEventListener('keyup', (event) => {
    if (running() && !leftAlone(event) && keyEvent(PageKeyKind.Up, event)) event.preventDefault();
  });
  window.addEventListener('blur', () => {
    altLeftHeld = altRightHeld = false;
    if (!machine.running()) return;
    machine.keyEvent(PageKeyKind.Blur, 0, 0, 0);
    machine.wake();
  });

  // A key pressed and let go, for the page's own controls: a tap on the picture, the i control.
  return function pressKey(code, key) {
    for (const kind of [PageKeyKind.Down, PageKeyKind.Up])
      keyEvent(kind, { code, key, altKey: false, ctrlKey: false, shiftKey: false, metaKey: false });
  };
}
