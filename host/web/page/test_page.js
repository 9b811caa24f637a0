// The page's test build (build/web-test/, with the test build of the module): its clock moves only
// when a test steps it, its speaker's changes are kept for the test to render instead of played,
// and window.quorvaleTest drives and reads it. The page says what it is, since opened by a person
// it stands still. ?time=CENTISECONDS sets the time of day (21:00 unless given).
import { speakerVoice } from './speaker.js';
import { startPage } from './page.js';

function steppedClock() {
  let now = 0;
  let pending = null;
  return {
    now: () => now,
    after(deadline, wake) {
      const entry = { deadline, wake };
      pending = entry;
      return () => { if (pending === entry) pending = null; };
    },
    // Moves the clock on, waking every wait that falls due on the way.
    advance(ms) {
      const end = now + ms;
      while (pending && pending.deadline <= end) {
        const due = pending;
        pending = null;
        now = Math.max(now, due.deadline);
        due.wake();
      }
      now = end;
    },
    // The clock jumps, as for a hidden tab whose timers come late: the waits due on the way wake
    // only after it, all at once.
    jump(ms) {
      now += ms;
      while (pending && pending.deadline <= now) {
        const due = pending;
        pending = null;
        due.wake();
      }
    },
  };
}

// The audio clock is the stepped clock; what the voice would be told is kept.
function loggedSpeaker(clock) {
  const log = [];
  return {
    log,
    start() {},
    audioNow: () => clock.now() / 1000,
    change: (time, hz, audible) => log.push({ kind: 'change', time, hz, audible }),
    hold: (time) => log.push({ kind: 'hold', time }),
  };
}

function sayWhatThisIs() {
  document.title += ' (test build)';
  const note = document.createElement('div');
  note.id = 'test-note';
  note.textContent = 'The test build of the page: its clock moves only when a test steps it.';
  note.style.cssText = 'position: fixed; left: 8px; top: 8px; color: #ffff55; font-size: 12px; pointer-events: none;';
  document.body.appendChild(note);
}

const params = new URLSearchParams(location.search);
const clock = steppedClock();
const speaker = loggedSpeaker(clock);
const scriptedKeys = [];
let failNextPowerOn = false;
const { machine, picture } = startPage({
  clock,
  speaker,
  timeOfDay: () => Number(params.get('time') || 7560000),
  readBack: true,
  beforeRun(exports) {
    exports.web_test_watch();
    for (const key of scriptedKeys) exports.web_test_schedule_key(key.atMs, key.code, 0);
  },
  // A module that cannot be instantiated: what a page that fails to start again does.
  linkImports(imports) {
    if (!failNextPowerOn) return imports;
    failNextPowerOn = false;
    return {};
  },
});
sayWhatThisIs();

window.quorvaleTest = {
  advance: (ms) => clock.advance(ms),
  jump: (ms) => clock.jump(ms),
  now: () => clock.now(),
  // A key at a virtual time, set before the start, as the capture tool's scripts press them.
  scheduleKey: (atMs, code) => scriptedKeys.push({ atMs, code }),
  failNextPowerOn: () => { failNextPowerOn = true; },
  virtualMs: () => machine.exports().web_test_virtual_ms(),
  shownMs: () => machine.exports().web_test_shown_ms(),  // the virtual moment the canvas shows
  pressed() {
    const exports = machine.exports(), keys = [];
    for (let i = 0; i < exports.web_test_pressed_count(); ++i)
      keys.push({ atMs: exports.web_test_pressed_at_ms(i), code: exports.web_test_pressed_code(i) });
    return keys;
  },
  state: () => machine.state(),
  exitStatus: () => machine.exitStatus(),
  picture: () => picture.pixels(),
  display: () => picture.sizes(),
  speakerLog: () => speaker.log.slice(),
  speakerVoice,
};
