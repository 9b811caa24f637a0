// The page's module in Node, with no browser: plays run one after another in one instance of it, as
// "play again" may run them, each from power-on to the program's end, and each leaves what the
// first left and tells the same words of its screen. The page's clock is stepped straight to every
// deadline, so a play takes a moment; the way out drops the program's stack as the page does.
//   node module_runs_test.js   (QUORVALE_WEB_DIR: build/web-test, the module's test build)
'use strict';
const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const wasm = fs.readFileSync(path.join(process.env.QUORVALE_WEB_DIR, 'quorvale.wasm'));

async function instantiate() {
  let machine = null, memory = null, unwindData = 0;
  let nowMs = 0, rewinding = false, leaving = false, waitingUntil = null;
  let lastPicture = '';
  let told = [];  // the words of the screen's phases in this play
  const startUnwind = () => {
    const view = new Int32Array(memory.buffer);
    view[unwindData >> 2] = unwindData + 8;
    view[(unwindData >> 2) + 1] = unwindData + machine.web_unwind_buffer_size();
    machine.asyncify_start_unwind(unwindData);
  };
  const imports = {
    quorvale: {
      now_ms: () => nowMs,
      wait_until(deadline) {
        if (rewinding) {
          rewinding = false;
          machine.asyncify_stop_rewind();
          return 0;
        }
        waitingUntil = deadline;
        startUnwind();
        return 0;
      },
      leave_run() {
        leaving = true;
        startUnwind();
      },
      show_picture(rgba, width, height) {
        lastPicture = crypto.createHash('sha256').update(new Uint8Array(memory.buffer, rgba, width * height * 4)).digest('hex');
      },
      screen_described(utf8, length) {
        told.push(Buffer.from(new Uint8Array(memory.buffer, utf8, length)).toString('utf8'));
      },
      audio_now: () => nowMs / 1000,
      speaker_change() {},
      speaker_held() {},
    },
    wasi_snapshot_preview1: { fd_write: () => 0, fd_close: () => 0, fd_seek: () => 70 },
  };
  const { instance } = await WebAssembly.instantiate(wasm, imports);
  machine = instance.exports;
  memory = machine.memory;
  machine._initialize();
  unwindData = machine.web_unwind_buffer();

  // One play: power on, keys at virtual times, run until the program leaves; its status and the
  // last picture shown.
  return function play(keys) {
    machine.web_power_on(0, 21 * 360000);
    for (const key of keys) machine.web_test_schedule_key(key.atMs, key.code, 0);
    leaving = false;
    told = [];
    for (let step = 0; step < 100000 && !leaving; ++step) {
      if (step > 0) {
        nowMs = Math.max(nowMs, waitingUntil);
        rewinding = true;
        machine.asyncify_start_rewind(unwindData);
      }
      machine.web_run();
      if (machine.asyncify_get_state() === 1) machine.asyncify_stop_unwind();
    }
    assert.ok(leaving, 'the program never left');
    return { status: machine.web_after_run(), picture: lastPicture, virtualMs: machine.web_test_virtual_ms(), told };
  };
}

(async () => {
  const play = await instantiate();
  const exitAfterTitle = [{ atMs: 6000, code: 0x2D78 }];  // x
  const first = play(exitAfterTitle);
  assert.strictEqual(first.status, 0, 'the first play ends with 0');
  assert.strictEqual(first.told.length, 3, 'the reveal, the title and the credits told: ' + first.told.join(' | '));
  for (let again = 1; again <= 2; ++again) {
    const next = play(exitAfterTitle);
    assert.deepStrictEqual(next, first, 'play ' + (again + 1) + ' in the same instance');
  }
  const viaInfo = play([{ atMs: 6000, code: 0x1769 }, { atMs: 9000, code: 0x2D78 }, { atMs: 12000, code: 0x2D78 }]);
  assert.strictEqual(viaInfo.status, 0, 'a play through the info screen after them');
  assert.ok(viaInfo.virtualMs > first.virtualMs, 'it ran its own course');
  assert.deepStrictEqual(play(exitAfterTitle), first, 'and the next play is the first again');
  console.log('module_runs: five plays in one instance, each as it would be alone');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
