// The virtual PC (quorvale.wasm) run in real time from a clock. The module is built with Asyncify:
// a wait of the machine's unwinds its stack to here, and a timer or a key winds it back.
import { PageKeyAnswer, PageWaitEnd } from './page_interface.js';

const Unwinding = 1;  // Asyncify's state while a stack unwinds

async function moduleBytes() {
  if (window.QUORVALE_WASM_BASE64) {  // the single file opened from a disk carries it inline
    const text = atob(window.QUORVALE_WASM_BASE64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  const response = await fetch('quorvale.wasm');
  if (!response.ok) throw new Error('quorvale.wasm: ' + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

// What the C library writes (standard error, for one) goes to the console, a line at a time.
function wasiShim(memory) {
  const decoder = new TextDecoder();
  let pendingText = '';
  return {
    fd_write(fd, iovs, iovCount, written) {
      const view = new DataView(memory().buffer);
      let total = 0;
      for (let i = 0; i < iovCount; ++i) {
        const base = view.getUint32(iovs + 8 * i, true), length = view.getUint32(iovs + 8 * i + 4, true);
        pendingText += decoder.decode(new Uint8Array(memory().buffer, base, length));
        total += length;
      }
      const lines = pendingText.split('\n');
      pendingText = lines.pop();
      for (const line of lines) console.log('quorvale: ' + line);
      view.setUint32(written, total, true);
      return 0;
    },
    fd_close: () => 0,
    fd_seek: () => 70,  // ESPIPE: nothing here can seek
  };
}

// clock: now() and after(deadline, wake); picture: show(); speaker: audioNow(), change(), hold();
// onStart() as a fresh machine starts, onEnd() when the program has left, onDescribed(words) when the
// screen enters a new phase; linkImports may change the module's imports.
export function createMachine({ clock, picture, speaker, onStart, onEnd, onDescribed, linkImports = (imports) => imports }) {
  // Compiled while the start control shows, so that the click starts the machine at once.
  const compiled = moduleBytes().then((bytes) => WebAssembly.compile(bytes));
  compiled.then(() => performance.mark('quorvale-ready'), () => {});

  let machine = null;  // the module's exports while a run is on, and after it for its last page
  let memory = null;
  let waiting = null;  // { cancel } while the program is suspended in a wait
  let wokenEarly = false, rewinding = false, leaving = false, ended = false;
  let unwindData = 0;
  let endedAt = 0, stopLastPage = null;
  let exitStatus = null;
  const decoder = new TextDecoder();

  function startUnwind() {
    const view = new Int32Array(memory.buffer);
    view[unwindData >> 2] = unwindData + 8;
    view[(unwindData >> 2) + 1] = unwindData + machine.web_unwind_buffer_size();
    machine.asyncify_start_unwind(unwindData);
  }

  const pageImports = {
    now_ms: () => clock.now(),
    wait_until(deadline) {
      if (rewinding) {  // the wait is over: the program carries on from here
        rewinding = false;
        machine.asyncify_stop_rewind();
        const early = wokenEarly;
        wokenEarly = false;
        return early ? PageWaitEnd.Input : PageWaitEnd.Deadline;
      }
      startUnwind();
      waiting = { cancel: clock.after(deadline, resume) };
      return PageWaitEnd.Deadline;
    },
    leave_run() {
      leaving = true;
      startUnwind();
    },
    show_picture(rgba, width, height, firstLine, lastLine) {
      const lineBytes = width * 4;
      picture.show(new Uint8ClampedArray(memory.buffer, rgba + firstLine * lineBytes, (lastLine - firstLine + 1) * lineBytes),
        width, height, firstLine);
    },
    screen_described: (utf8, length) => onDescribed(decoder.decode(new Uint8Array(memory.buffer, utf8, length))),
    audio_now: () => speaker.audioNow(),
    speaker_change: (atSeconds, hz, audible) => speaker.change(atSeconds, hz, !!audible),
    speaker_held: (atSeconds) => speaker.hold(atSeconds),
  };

  // Runs the program until it waits or leaves.
  function enter() {
    machine.web_run();
    if (machine.asyncify_get_state() === Unwinding) machine.asyncify_stop_unwind();
    if (leaving) finish();
  }

  function resume() {
    if (!waiting) return;
    waiting = null;
    rewinding = true;
    machine.asyncify_start_rewind(unwindData);
    enter();
  }

  // Input ends a wait at once, so the key is taken without delay.
  function wake() {
    if (!waiting) return;
    waiting.cancel();
    wokenEarly = true;
    resume();
  }

  function finish() {
    ended = true;
    exitStatus = machine.web_after_run();
    endedAt = clock.now();
    keepLastPage();
    onEnd();
  }

  // The PC goes on showing the page the program left, its cursor blinking.
  function keepLastPage() {
    machine.web_show_last_page_at(clock.now() - endedAt);
    stopLastPage = clock.after(clock.now() + 50, keepLastPage);
  }

  // A fresh machine on the adapter (a PageAdapter), its clock at centiseconds of the day; before
  // the run starts, beforeRun may ask the module's exports more. A failure leaves the machine as it was.
  async function powerOn({ adapter, centiseconds, beforeRun = () => {} }) {
    const instance = await WebAssembly.instantiate(await compiled, linkImports({
      quorvale: pageImports,
      wasi_snapshot_preview1: wasiShim(() => memory),
    }));
    if (stopLastPage) stopLastPage();
    stopLastPage = null;
    machine = instance.exports;
    memory = machine.memory;
    machine._initialize();
    unwindData = machine.web_unwind_buffer();
    waiting = null;
    wokenEarly = rewinding = leaving = ended = false;
    exitStatus = null;
    machine.web_power_on(adapter, centiseconds);
    beforeRun(machine);
    onStart();
    enter();
  }

  // A key event for the PC: the text it types goes to the module's buffer. True for the page's own
  // keys (full screen), which the PC never sees.
  function keyEvent(kind, usage, layoutKey, modifiers, text = new Uint8Array(0)) {
    const target = new Uint8Array(memory.buffer, machine.web_text_buffer(), 64);
    target.fill(0);
    target.set(text.subarray(0, 63));
    return machine.web_key_event(kind, usage, layoutKey, modifiers) === PageKeyAnswer.PagesOwn;
  }

  // The screen's characters as they stand, a line a row ('' before the first start).
  function screenText() {
    if (!machine) return '';
    const text = new Uint8Array(memory.buffer, machine.web_screen_text());
    return decoder.decode(text.subarray(0, text.indexOf(0)));
  }

  return {
    compiled,
    powerOn,
    keyEvent,
    wake,
    screenText,
    running: () => machine !== null && !ended,
    state: () => (ended ? 'ended' : machine ? (waiting ? 'waiting' : 'running') : 'off'),
    exports: () => machine,
    exitStatus: () => exitStatus,  // the program's, or PageExit.Stopped; null while it runs
  };
}
