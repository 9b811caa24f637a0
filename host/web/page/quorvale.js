// The advertisement in a web page: the virtual PC (quorvale.wasm) run in real time from the
// browser's clock, its picture on a canvas at 4:3, its speaker through WebAudio, the page's keys as
// a PC's. The module is built with Asyncify: a wait of the machine's unwinds its stack to here, and
// a timer or a key winds it back. A classic script, so that the page also works opened from a file
// (then the module comes inline, as QUORVALE_WASM_BASE64).
(function () {
  'use strict';

  const params = new URLSearchParams(location.search);
  const testMode = params.has('test');  // the clock is stepped by a test, and no sound plays
  const adapterNames = ['vga', 'ega', 'cga', 'mda'];
  const adapter = Math.max(0, adapterNames.indexOf((params.get('adapter') || 'vga').toLowerCase()));

  // ---- the clock: the browser's, or one a test steps -------------------------------------------
  const clock = testMode ? steppedClock() : {
    now: () => performance.now(),
    after(deadline, wake) {
      const id = setTimeout(wake, Math.max(0, deadline - performance.now()));
      return () => clearTimeout(id);
    },
  };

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

  // ---- the picture ------------------------------------------------------------------------------
  const screen = document.getElementById('screen');
  const display = document.getElementById('display');
  const displayContext = display.getContext('2d');
  const picture = document.createElement('canvas');  // the raster, one pixel a dot
  const pictureContext = picture.getContext('2d', { willReadFrequently: testMode });
  let drawQueued = false;

  let pictureShown = false;
  function showPicture(rgba, width, height, firstLine, lastLine) {
    if (!pictureShown) {
      pictureShown = true;
      performance.mark('quorvale-first-picture');
    }
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
      fitScreen();
    }
    const lines = lastLine - firstLine + 1;
    const bytes = new Uint8ClampedArray(memory.buffer, rgba + firstLine * width * 4, lines * width * 4);
    pictureContext.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, lines), 0, firstLine);
    queueDraw(firstLine, lastLine);
  }

  // Lines of the picture changed since the display was last drawn (from firstDirty to lastDirty).
  let firstDirty = Infinity, lastDirty = -1;

  function queueDraw(firstLine = 0, lastLine = picture.height - 1) {
    firstDirty = Math.min(firstDirty, firstLine);
    lastDirty = Math.max(lastDirty, lastLine);
    if (drawQueued) return;
    drawQueued = true;
    requestAnimationFrame(() => {
      drawQueued = false;
      drawDisplay(firstDirty, lastDirty);
      firstDirty = Infinity;
      lastDirty = -1;
    });
  }

  // Sharp at any size: each dot blown up by whole numbers to at least the size shown, then the
  // browser's smooth scaling brings it down the last bit, so no column comes out wider than another.
  // Only the lines that changed are drawn again.
  function drawDisplay(firstLine = 0, lastLine = picture.height - 1) {
    if (!picture.width || lastLine < firstLine) return;
    const scale = display.height / picture.height;
    displayContext.imageSmoothingEnabled = false;
    displayContext.drawImage(picture, 0, firstLine, picture.width, lastLine - firstLine + 1,
      0, firstLine * scale, display.width, (lastLine - firstLine + 1) * scale);
  }

  function fitScreen() {
    const roomWidth = window.innerWidth, roomHeight = window.innerHeight;
    const cssWidth = Math.floor(Math.min(roomWidth, roomHeight * 4 / 3));
    const cssHeight = Math.floor(cssWidth * 3 / 4);
    screen.style.width = cssWidth + 'px';
    screen.style.height = cssHeight + 'px';
    const ratio = window.devicePixelRatio || 1;
    const sourceWidth = picture.width || 720, sourceHeight = picture.height || 400;
    const width = sourceWidth * Math.max(1, Math.ceil(cssWidth * ratio / sourceWidth));
    const height = sourceHeight * Math.max(1, Math.ceil(cssHeight * ratio / sourceHeight));
    if (display.width !== width || display.height !== height) {
      display.width = width;
      display.height = height;
    }
    drawDisplay();
  }
  window.addEventListener('resize', fitScreen);

  // ---- the speaker --------------------------------------------------------------------------------
  const LatencySeconds = 0.05;  // ahead of what the audio device plays
  const SilenceMs = 500;        // after this much silence the next sound is placed anew
  // A sound goes silent by itself this long after the machine was last heard from, so a page that
  // stalls (a hidden tab's late timers) never leaves a click sounding until it comes back.
  const HoldSeconds = LatencySeconds + 0.1;
  const Volume = 0.12;

  // The speaker's square wave on an audio context: each change at the time it is given, a sound
  // held only until shortly after the machine's present.
  function speakerVoice(context) {
    const oscillator = context.createOscillator();
    oscillator.type = 'square';
    const gain = context.createGain();
    gain.gain.value = 0;
    oscillator.connect(gain).connect(context.destination);
    oscillator.start();
    let audible = false;
    return {
      change(time, hz, nowAudible) {
        audible = nowAudible;
        gain.gain.cancelScheduledValues(time);
        oscillator.frequency.setValueAtTime(hz, time);
        gain.gain.setValueAtTime(audible ? Volume : 0, time);
        if (audible) gain.gain.setValueAtTime(0, time + HoldSeconds);
      },
      // The machine has got to time with the sound still on.
      hold(time) {
        if (!audible) return;
        gain.gain.cancelScheduledValues(time);
        gain.gain.setValueAtTime(Volume, time);
        gain.gain.setValueAtTime(0, time + HoldSeconds);
      },
    };
  }

  // Where a moment of virtual time falls on the audio clock: the first change after a silence a
  // fixed latency ahead of the device, each later moment by its virtual distance from that one. A
  // moment that has passed (the page was away and the machine catches up) is taken as now, so a
  // burst of changes leaves only the last: no burst of clicks.
  function speakerPlacement() {
    let placed = false, placedAudio = 0, placedVirtualMs = 0, lastChangeMs = -Infinity;
    return (atMs, audioNow, isChange) => {
      if (isChange && (!placed || atMs - lastChangeMs > SilenceMs)) {
        placed = true;
        placedAudio = audioNow + LatencySeconds;
        placedVirtualMs = atMs;
      }
      if (isChange) lastChangeMs = atMs;
      const time = placedAudio + (atMs - placedVirtualMs) / 1000;
      return time < audioNow ? audioNow : time;
    };
  }

  let audioContext = null, voice = null, place = speakerPlacement();
  const speakerLog = [];  // in test mode: what the voice was told, for the test to render
  let restTimer = 0;

  function speakerChange(atMs, hz, audible) {
    if (testMode) {
      speakerLog.push({ kind: 'change', time: place(atMs, clock.now() / 1000, true), hz, audible: !!audible });
      return;
    }
    if (!voice) return;
    // The audio device rests through a silence (a running context costs the machine even when it
    // plays nothing); its clock stands still meanwhile, so a change placed on waking keeps its spacing.
    if (audioContext.state === 'suspended') audioContext.resume();
    clearTimeout(restTimer);
    if (!audible) restTimer = setTimeout(() => audioContext.suspend(), SilenceMs + 200);
    voice.change(place(atMs, audioContext.currentTime, true), hz, audible);
  }

  function speakerHeld(atMs) {
    if (testMode) {
      speakerLog.push({ kind: 'hold', time: place(atMs, clock.now() / 1000, false) });
      return;
    }
    if (voice) voice.hold(place(atMs, audioContext.currentTime, false));
  }

  function startSound() {
    if (testMode || params.has('mute') || audioContext) return;
    try {
      audioContext = new AudioContext({ latencyHint: 'interactive' });
      voice = speakerVoice(audioContext);
    } catch (error) {
      audioContext = null;  // no audio: the advertisement plays silent
    }
  }

  // ---- the machine --------------------------------------------------------------------------------
  let machine = null;  // the module's exports while a run is on
  let memory = null;
  let waiting = null;  // { cancel } while the program is suspended in a wait
  let wokenEarly = false, rewinding = false, leaving = false, ended = false;
  let unwindData = 0;
  let endedAt = 0, lastPageTimer = 0;

  function wasiShim() {
    const decoder = new TextDecoder();
    let pendingText = '';
    return {
      fd_write(fd, iovs, iovCount, written) {
        const view = new DataView(memory.buffer);
        let total = 0;
        for (let i = 0; i < iovCount; ++i) {
          const base = view.getUint32(iovs + 8 * i, true), length = view.getUint32(iovs + 8 * i + 4, true);
          pendingText += decoder.decode(new Uint8Array(memory.buffer, base, length));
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

  async function moduleBytes() {
    if (window.QUORVALE_WASM_BASE64) {
      const text = atob(window.QUORVALE_WASM_BASE64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return bytes;
    }
    const response = await fetch('quorvale.wasm');
    if (!response.ok) throw new Error('quorvale.wasm: ' + response.status);
    return new Uint8Array(await response.arrayBuffer());
  }
  // Compiled while the start control shows, so that the click starts the machine at once.
  const modulePromise = moduleBytes().then((bytes) => WebAssembly.compile(bytes));
  modulePromise.then(() => performance.mark('quorvale-ready'), () => {});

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
        return early ? 1 : 0;
      }
      startUnwind();
      waiting = { cancel: clock.after(deadline, resume) };
      return 0;
    },
    leave_run() {
      leaving = true;
      startUnwind();
    },
    show_picture: showPicture,
    speaker_change: speakerChange,
    speaker_held: speakerHeld,
  };

  // Runs the program until it waits or leaves.
  function enter() {
    machine.web_run();
    if (machine.asyncify_get_state() === 1) machine.asyncify_stop_unwind();  // 1: unwinding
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

  async function powerOn() {
    const module = await modulePromise;
    const instance = await WebAssembly.instantiate(module, {
      quorvale: pageImports,
      wasi_snapshot_preview1: wasiShim(),
    });
    machine = instance.exports;
    memory = machine.memory;
    machine._initialize();
    unwindData = machine.web_unwind_buffer();
    waiting = null;
    wokenEarly = rewinding = leaving = ended = false;
    place = speakerPlacement();
    const now = new Date();
    const centiseconds = testMode ? Number(params.get('time') || 7560000)
      : ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 + Math.floor(now.getMilliseconds() / 10);
    machine.web_power_on(adapter, centiseconds);
    if (testMode) machine.web_keep_pressed_keys();
    for (const key of scriptedKeys) machine.web_schedule_key(key.atMs, key.code, key.ctrlBreak ? 1 : 0);
    document.body.classList.remove('ended');
    document.body.classList.add('running');
    enter();
  }

  // ---- the end ------------------------------------------------------------------------------------
  let exitStatus = null;

  function finish() {
    ended = true;
    exitStatus = machine.web_after_run();
    endedAt = clock.now();
    document.body.classList.remove('running');
    document.body.classList.add('ended');
    document.getElementById('again').focus();
    keepLastPage();
  }

  // The PC goes on showing the page the program left, its cursor blinking.
  function keepLastPage() {
    if (!ended) return;
    machine.web_show_last_page_at(clock.now() - endedAt);
    lastPageTimer = clock.after(clock.now() + 50, keepLastPage);
  }

  function playAgain() {
    if (lastPageTimer) lastPageTimer();
    lastPageTimer = 0;
    ended = false;
    powerOn();
  }

  // ---- keys ------------------------------------------------------------------------------------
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

  let altLeftHeld = false, altRightHeld = false;
  const encoder = new TextEncoder();

  function keyEvent(kind, event) {
    if (!machine || ended) return false;
    if (event.code === 'AltLeft') altLeftHeld = kind === 0;
    if (event.code === 'AltRight') altRightHeld = kind === 0;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const alt = event.altKey && !altGraph;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGraph ? 2 : 0) | (alt ? 4 : 0) |
      (alt && altRightHeld && !altLeftHeld ? 8 : 0) | (event.getModifierState && event.getModifierState('NumLock') ? 16 : 0);
    const typed = [...event.key].length === 1 ? event.key : '';
    const layoutKey = typed ? typed.toLowerCase().codePointAt(0) : 0;
    const text = encoder.encode(typed);
    const buffer = machine.web_text_buffer();
    const target = new Uint8Array(memory.buffer, buffer, 64);
    target.fill(0);
    target.set(text.subarray(0, 63));
    const own = machine.web_key_event(kind, usageOfCode[event.code] || 0, layoutKey, modifiers);
    if (own) toggleFullScreen();
    else wake();
    return true;
  }

  window.addEventListener('keydown', (event) => {
    if (event.metaKey || !document.body.classList.contains('running')) return;  // the host's own
    if (event.repeat) { event.preventDefault(); return; }  // the PC's keyboard repeats by itself
    if (keyEvent(0, event)) event.preventDefault();
  });
  window.addEventListener('keyup', (event) => {
    if (document.body.classList.contains('running') && keyEvent(1, event)) event.preventDefault();
  });
  window.addEventListener('blur', () => {
    altLeftHeld = altRightHeld = false;
    if (machine && !ended) { machine.web_key_event(2, 0, 0, 0); wake(); }
  });

  // A tap on the picture is a key (Enter), the small i the info screen's key: for a phone.
  function pressKey(code, key) {
    if (!machine || ended) return;
    keyEvent(0, { code, key, altKey: false, ctrlKey: false, shiftKey: false, metaKey: false });
    keyEvent(1, { code, key, altKey: false, ctrlKey: false, shiftKey: false, metaKey: false });
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  }

  // ---- controls -----------------------------------------------------------------------------------
  const scriptedKeys = [];
  document.getElementById('start').addEventListener('click', () => {
    startSound();
    powerOn().catch(showFailure);
  });
  document.getElementById('again').addEventListener('click', () => playAgain());
  document.getElementById('full').addEventListener('click', toggleFullScreen);
  document.getElementById('info').addEventListener('click', () => pressKey('KeyI', 'i'));
  display.addEventListener('click', () => {
    if (document.body.classList.contains('running')) pressKey('Enter', 'Enter');
  });
  screen.addEventListener('dblclick', (event) => event.preventDefault());

  function showFailure(error) {
    document.body.classList.add('failed');
    document.getElementById('failure').textContent = 'The advertisement cannot start here: ' + error.message;
  }
  modulePromise.catch(showFailure);
  fitScreen();

  // ---- for the page's tests ---------------------------------------------------------------------------
  if (testMode) {
    window.quorvaleTest = {
      advance: (ms) => clock.advance(ms),
      jump: (ms) => clock.jump(ms),
      now: () => clock.now(),
      // A key at a virtual time, set before the start, as the capture tool's scripts press them.
      scheduleKey: (atMs, code) => scriptedKeys.push({ atMs, code }),
      virtualMs: () => machine.web_virtual_ms(),
      shownMs: () => machine.web_shown_ms(),  // the virtual moment the canvas shows
      pressed() {
        const keys = [];
        for (let i = 0; i < machine.web_pressed_count(); ++i)
          keys.push({ atMs: machine.web_pressed_at_ms(i), code: machine.web_pressed_code(i) });
        return keys;
      },
      state: () => ended ? 'ended' : machine ? (waiting ? 'waiting' : 'running') : 'off',
      exitStatus: () => exitStatus,
      picture: () => {
        const image = pictureContext.getImageData(0, 0, picture.width, picture.height);
        return { width: picture.width, height: picture.height, data: image.data };
      },
      display: () => ({ width: display.width, height: display.height, cssWidth: screen.clientWidth, cssHeight: screen.clientHeight }),
      speakerLog: () => speakerLog.slice(),
      speakerVoice,
      LatencySeconds,
    };
  }
})();
