// The web page in headless Chromium against the capture tool: with the page's clock stepped by the
// test, its picture at a moment equals the capture tool's PNG of the same virtual moment, pixel for
// pixel, and so does the picture it saves; keys typed on the page do what they do on the PC; the end
// shows the last page; the speaker's changes rendered by WebAudio click as the machine's timeline
// says; before the start the title screen is its poster; and what a screen reader is told, read
// from Chromium's accessibility tree.
// The cases run the page's test build (build/web-test/: a stepped clock, the test build of the
// module); one checks that the page people open (build/web/) has no such mode.
//   node page_test.js CASE   (QUORVALE_WEB_DIR: build/web-test; QUORVALE_PAGE_DIR: build/web;
//                             QUORVALE_CAPTURE: the capture tool)
'use strict';
const assert = require('assert');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { findChromium, launch } = require('./chromium_pipe');
const { decodePng, readPng } = require('./png_pixels');
const { serve } = require('../../tools/web_server');

const webDir = process.env.QUORVALE_WEB_DIR;
const pageDir = process.env.QUORVALE_PAGE_DIR;
const captureTool = process.env.QUORVALE_CAPTURE;
const startTime = '21:00:00.00';
const startCentiseconds = 21 * 3600 * 100;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-page-'));
const boardPhone = fs.readFileSync(path.join(__dirname, '../../app/board_phone.h'), 'utf8').match(/#define BOARD_PHONE_TEXT "(.*)"/)[1];

// ---- the capture tool's pictures ---------------------------------------------------------------

// The capture tool's PNG at virtual time atMs (rounded down to a microsecond), with keys given as
// [{atMs, name}], on the adapter.
function capturePicture(atMs, keys = [], adapter = 'vga') {
  const file = path.join(scratch, 'capture-' + Math.random().toString(36).slice(2) + '.png');
  const at = atMs === 'exit' ? 'exit' : Math.floor(atMs * 1000) + 'us';
  const script = keys.length ? ['--keys', keyScript(keys)] : [];
  const until = atMs === 'exit' ? [] : ['--until', at];
  // Stopped by --until, the tool says so and exits with its own status: the picture is what counts.
  const run = spawnSync(captureTool, ['--time', startTime, '--adapter', adapter, ...script, ...until, '--png', at + '=' + file]);
  if (!fs.existsSync(file)) throw new Error('the capture tool made no picture: ' + run.stderr);
  return readPng(file);
}

// Durations add up in a key script.
function keyScript(keys) {
  let script = '', previousUs = 0;
  for (const key of keys) {
    const atUs = Math.round(key.atMs * 1000);
    script += (atUs - previousUs) + 'us ' + key.name + ' ';
    previousUs = atUs;
  }
  return script.trim();
}

function capturedRgb(capture) {
  const rgb = Buffer.alloc(capture.width * capture.height * 3);
  capture.pixels.forEach((pixel, i) => rgb.writeUIntBE(pixel, i * 3, 3));
  return rgb;
}

function assertSamePicture(page, capture, what) {
  assert.deepStrictEqual([page.width, page.height], [capture.width, capture.height], what + ': size');
  let differing = 0, first = -1;
  for (let i = 0; i < capture.width * capture.height; ++i) {
    const same = ((page.data[i * 4] << 16) | (page.data[i * 4 + 1] << 8) | page.data[i * 4 + 2]) === capture.pixels[i];
    if (!same && differing++ === 0) first = i;
  }
  if (differing && process.env.QUORVALE_KEEP_PICTURES) {
    fs.writeFileSync(process.env.QUORVALE_KEEP_PICTURES + '/page.rgba', Buffer.from(page.data));
    fs.writeFileSync(process.env.QUORVALE_KEEP_PICTURES + '/capture.rgb', capturedRgb(capture));
  }
  assert.strictEqual(differing, 0, what + ': ' + differing + ' pixels differ, the first at x ' +
    (first % capture.width) + ', y ' + Math.floor(first / capture.width));
}

// ---- the page ---------------------------------------------------------------------------------------

let browser = null, server = null;

async function openPage(query = '', { file = false, width, height } = {}) {
  browser = await launch({ width, height });
  let url;
  if (file) url = 'file://' + path.join(webDir, 'quorvale.html') + '?time=' + startCentiseconds + query;
  else {
    server = await serve({ '/': webDir });
    url = 'http://127.0.0.1:' + server.address().port + '/?time=' + startCentiseconds + query;
  }
  const page = await browser.openPage(url);
  await page.waitFor('performance.getEntriesByName("quorvale-ready").length > 0 || document.body.classList.contains("failed")');
  assert.strictEqual(await page.evaluate('document.getElementById("failure").textContent'), '');
  return page;
}

async function start(page) {
  assert.ok(await page.evaluate('getComputedStyle(document.getElementById("begin")).display !== "none"'),
    'the start control shows before the machine runs');
  await clickOn(page, '#start');
  await page.waitFor('quorvaleTest.state() === "waiting"');
}

async function clickOn(page, selector) {
  const box = await page.evaluate(`(() => { const r = document.querySelector('${selector}').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
}

// Moves the page's clock on to about atMs and gives the picture with the virtual time it shows.
async function pictureAt(page, atMs) {
  await page.evaluate(`quorvaleTest.advance(${atMs} - quorvaleTest.now())`);
  const shot = await page.evaluate(`(() => { const p = quorvaleTest.picture();
    return { width: p.width, height: p.height, data: Array.from(p.data), atMs: quorvaleTest.shownMs() }; })()`);
  return shot;
}

async function shownPicture(page) {
  return page.evaluate(`(() => { const p = quorvaleTest.picture(); return { width: p.width, height: p.height, data: Array.from(p.data) }; })()`);
}

// Chromium's accessibility tree of the page, as a screen reader gets it: the nodes it does not
// leave out, by role, their names, and the text under one.
async function accessibilityTree(page) {
  const { nodes } = await page.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const role = (node) => node.role && node.role.value;
  const name = (node) => (node.name && node.name.value) || '';
  const textUnder = (node) => (node.ignored ? '' : role(node) === 'StaticText' ? name(node) :
    (node.childIds || []).map((id) => (byId.has(id) ? textUnder(byId.get(id)) : '')).join(''));
  const withRole = (wanted) => nodes.filter((node) => !node.ignored && role(node) === wanted);
  return { nodes, name, textUnder, withRole };
}

// The one node of that role.
function theOne(tree, role) {
  const found = tree.withRole(role);
  assert.strictEqual(found.length, 1, 'one ' + role + ' in the accessibility tree: ' + found.map(tree.name).join(' | '));
  return found[0];
}

// A key as Chromium's input gives it to the page.
async function typeKey(page, key, code, text) {
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text, unmodifiedText: text });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code });
}

// The speaker's changes as the page placed them, rendered offline by WebAudio: the clicks found in
// the samples (sound with no silence of 5 ms or more inside), their lengths and spacing in ms, and
// the tone each one holds.
async function renderedClicks(page) {
  return page.evaluate(`(async () => {
      const log = quorvaleTest.speakerLog();
      const rate = 48000, seconds = 5;
      const context = new OfflineAudioContext(1, rate * seconds, rate);
      const voice = quorvaleTest.speakerVoice(context);
      for (const entry of log) {
        if (entry.kind === 'change') voice.change(entry.time, entry.hz, entry.audible);
        else voice.hold(entry.time);
      }
      const samples = (await context.startRendering()).getChannelData(0);
      // A click: a stretch of sound with no silence of 5 ms or more inside it.
      const clicks = [];
      let start = -1, lastLoud = -1;
      for (let i = 0; i < samples.length; ++i) {
        if (Math.abs(samples[i]) < 0.01) continue;
        if (start < 0 || i - lastLoud > rate * 0.005) {
          if (start >= 0) clicks.push([start, lastLoud]);
          start = i;
        }
        lastLoud = i;
      }
      if (start >= 0) clicks.push([start, lastLoud]);
      const lengths = clicks.map(([a, b]) => (b - a + 1) / rate * 1000);
      const gaps = clicks.slice(1).map(([a], i) => (a - clicks[i][0]) / rate * 1000);
      // The tone each click holds (the gate opens a few microseconds before the divisor is set).
      const changes = log.filter((entry) => entry.kind === 'change');
      const hz = changes.filter((c, i) => c.audible && i + 1 < changes.length && changes[i + 1].time - c.time > 0.001).map((c) => c.hz);
      return { changes: changes.length, clicks: clicks.length, lengths, gaps, hz };
    })()`);
}

// Run in the page before its own script: when each audio context is made, and how often a sound
// is scheduled (a gain set to something between silence and full).
const WatchAudio = `window.watchedAudio = { contexts: [], soundsScheduled: 0 };
  const MadeContext = window.AudioContext;
  window.AudioContext = class extends MadeContext {
    constructor(...options) { super(...options); window.watchedAudio.contexts.push(performance.now()); }
  };
  const setValueAtTime = AudioParam.prototype.setValueAtTime;
  AudioParam.prototype.setValueAtTime = function (value, time) {
    if (value > 0 && value < 1) ++window.watchedAudio.soundsScheduled;
    return setValueAtTime.call(this, value, time);
  };`;

// ---- the cases ----------------------------------------------------------------------------------

const cases = {
  // Keys scripted at virtual times, as the capture tool presses them: the title after its reveal
  // and the info screen (50 lines on VGA, 43 on EGA, 25 on CGA and MDA), on every card.
  async pictures() {
    for (const adapter of ['vga', 'ega', 'cga', 'mda']) {
      const page = await openPage('&adapter=' + adapter);
      await page.evaluate('quorvaleTest.scheduleKey(5000, 0x1769)');  // i
      await start(page);
      const title = await pictureAt(page, 4500);
      assertSamePicture(title, capturePicture(title.atMs, [], adapter), adapter + ' title at ' + title.atMs + ' ms');
      const info = await pictureAt(page, 6000);
      assertSamePicture(info, capturePicture(info.atMs, [{ atMs: 5000, name: 'i' }], adapter), adapter + ' info at ' + info.atMs + ' ms');
      await browser.close();
      browser = null;
      if (server) server.close();
      server = null;
    }
  },

  // The single file, opened from the disk, shows the same poster and plays the same.
  async single_file() {
    const page = await openPage('', { file: true });
    await page.waitFor('performance.getEntriesByName("quorvale-poster").length > 0');
    assertSamePicture(await shownPicture(page), capturePicture(4500), 'the single file\'s poster');
    await start(page);
    const title = await pictureAt(page, 4500);
    assertSamePicture(title, capturePicture(title.atMs), 'the single file\'s title at ' + title.atMs + ' ms');
  },

  // i and x typed on the page: the info screen, back to the title with x, then the wipe and the
  // end: the last page as the PC leaves it, the exit status, and a second play (after one that
  // failed to start).
  async keys() {
    const page = await openPage();
    await start(page);
    await pictureAt(page, 5000);
    await typeKey(page, 'i', 'KeyI', 'i');
    const info = await pictureAt(page, 7000);
    const pressed = await page.evaluate('quorvaleTest.pressed()');
    assert.deepStrictEqual(pressed.map((key) => key.code), [0x1769], 'the page gave the PC an i');
    const keys = [{ atMs: pressed[0].atMs, name: 'i' }];
    assertSamePicture(info, capturePicture(info.atMs, keys), 'the info screen after i at ' + info.atMs + ' ms');

    await typeKey(page, 'x', 'KeyX', 'x');  // back to the title
    await pictureAt(page, 9000);
    await typeKey(page, 'x', 'KeyX', 'x');  // the wipe and the credits
    const all = await page.evaluate('quorvaleTest.pressed()');
    assert.deepStrictEqual(all.map((key) => key.code), [0x1769, 0x2D78, 0x2D78]);
    const replayed = all.map((key, i) => ({ atMs: key.atMs, name: ['i', 'x', 'x'][i] }));
    // In steps shorter than the last page's redraws (50 ms), so that the page shows the moment the
    // program left it, as the capture tool's exit picture does: later, the cursor blinks on.
    for (let t = 10000; t < 60000 && await page.evaluate('quorvaleTest.state()') !== 'ended'; t += 20)
      await page.evaluate('quorvaleTest.advance(20)');
    assert.strictEqual(await page.evaluate('quorvaleTest.state()'), 'ended');
    const last = await page.evaluate(`(() => { const p = quorvaleTest.picture(); return { width: p.width, height: p.height, data: Array.from(p.data) }; })()`);
    assertSamePicture(last, capturePicture('exit', replayed), 'the last page');
    const exitStatus = (() => {
      try {
        execFileSync(captureTool, ['--time', startTime, '--keys', keyScript(replayed)], { stdio: 'ignore' });
        return 0;
      } catch (error) { return error.status; }
    })();
    assert.strictEqual(await page.evaluate('quorvaleTest.exitStatus()'), exitStatus, 'the exit status');
    assert.ok(await page.evaluate('getComputedStyle(document.getElementById("again")).display !== "none"'), 'play again shows');

    // A machine that cannot be made again: said so, the last page and the control stay.
    await page.evaluate('quorvaleTest.failNextPowerOn()');
    await clickOn(page, '#again');
    await page.waitFor('document.getElementById("failure").textContent !== ""');
    assert.match(await page.evaluate('document.getElementById("failure").textContent'), /^The advertisement cannot start again: ./);
    assert.strictEqual(await page.evaluate('quorvaleTest.state()'), 'ended');
    assert.ok(await page.evaluate('getComputedStyle(document.getElementById("again")).display !== "none"'), 'play again still shows');

    await clickOn(page, '#again');
    await page.waitFor('quorvaleTest.state() === "waiting"');
    assert.ok(await page.evaluate('quorvaleTest.virtualMs() < 100'), 'a fresh machine');
    assert.strictEqual(await page.evaluate('quorvaleTest.pressed().length'), 0);
    assert.strictEqual(await page.evaluate('document.getElementById("failure").textContent'), '', 'the failure is gone');
  },

  // Keys as Chromium's input gives them (code, key, text, modifiers) against the BIOS words a PC
  // stores: the page's key codes and the keyboard map it shares with the window.
  async keymap() {
    const page = await openPage();
    await start(page);
    await pictureAt(page, 100);
    const Alt = 1, Ctrl = 2, Shift = 8;
    const table = [
      ['a', 'KeyA', 'a', 0, 0x1E61], ['A', 'KeyA', 'A', Shift, 0x1E41], ['c', 'KeyC', '', Ctrl, 0x2E03],
      ['x', 'KeyX', '', Alt, 0x2D00], ['1', 'Digit1', '', Alt, 0x7800], ['Enter', 'Enter', '\r', 0, 0x1C0D],
      ['Escape', 'Escape', '', 0, 0x011B], ['Backspace', 'Backspace', '', 0, 0x0E08], ['Tab', 'Tab', '', Shift, 0x0F00],
      ['ArrowUp', 'ArrowUp', '', 0, 0x4800], ['ArrowLeft', 'ArrowLeft', '', Ctrl, 0x7300], ['Home', 'Home', '', 0, 0x4700],
      ['PageDown', 'PageDown', '', 0, 0x5100], ['Delete', 'Delete', '', 0, 0x5300], ['F1', 'F1', '', 0, 0x3B00],
      ['F10', 'F10', '', Shift, 0x5D00], ['F12', 'F12', '', 0, 0x8600], [' ', 'Space', ' ', 0, 0x3920],
      // A character beyond ASCII comes as if typed with Alt on the keypad; the keypad without Num
      // Lock (Chromium's input leaves it off) is the cursor block.
      ['/', 'Slash', '/', 0, 0x352F], ['é', 'KeyE', 'é', 0, 0x0082], ['7', 'Numpad7', '7', 0, 0x4700],
    ];
    for (const [key, code, text, modifiers] of table) {
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text, unmodifiedText: text, modifiers });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers });
    }
    await pictureAt(page, 200);
    const codes = (await page.evaluate('quorvaleTest.pressed()')).map((pressed) => pressed.code);
    const hex = (code) => code.toString(16).padStart(4, '0');
    assert.deepStrictEqual(codes.map(hex), table.map((row) => hex(row[4])));
    // Alt+Enter is the page's own (full screen): the PC never sees it.
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', modifiers: Alt });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', modifiers: Alt });
    await pictureAt(page, 300);
    assert.strictEqual((await page.evaluate('quorvaleTest.pressed()')).length, table.length);
  },

  // The reveal's clicks: the speaker's changes as the page places them, rendered offline by
  // WebAudio, against the machine's timeline.
  async sound() {
    const page = await openPage();
    await start(page);
    await page.evaluate('quorvaleTest.advance(4500)');
    const stats = await renderedClicks(page);
    const timeline = spawnSync(captureTool, ['--time', startTime, '--until', '4.5s', '--events', '-']).stdout.toString();
    const ons = timeline.split('\n').filter((line) => / speaker on$/.test(line)).map((line) => Number(line.split(' ')[0]) / 1000);
    assert.strictEqual(stats.clicks, ons.length, 'clicks rendered against the timeline');
    for (const length of stats.lengths) assert.ok(length > 19 && length < 21, 'a click of ' + length + ' ms');
    ons.slice(1).forEach((at, i) => {
      const gap = at - ons[i];
      assert.ok(Math.abs(stats.gaps[i] - gap) < 0.1, 'click ' + (i + 1) + ' comes ' + stats.gaps[i] + ' ms after the last, the timeline says ' + gap);
    });
    assert.strictEqual(stats.hz.length, ons.length);
    for (const hz of stats.hz) assert.ok(Math.abs(hz - 500) < 1, 'a tone of ' + hz + ' Hz');
  },

  // A hidden tab's timers come late: the clock jumps a second in the middle of the reveal. The
  // machine catches up and keeps time as a PC does; the clicks it made meanwhile are not played in a
  // burst, the one sounding when the page stalled stops by itself, and those after keep their length.
  async away() {
    const page = await openPage();
    await start(page);
    await page.evaluate('quorvaleTest.advance(1000)');
    await page.evaluate('quorvaleTest.jump(1000)');
    const caughtUp = await page.evaluate('quorvaleTest.virtualMs() - quorvaleTest.now()');
    assert.ok(caughtUp >= 0 && caughtUp < 20, 'the machine keeps time: ' + caughtUp + ' ms ahead of the clock');
    await page.evaluate('quorvaleTest.advance(2500)');
    const stats = await renderedClicks(page);
    const timeline = spawnSync(captureTool, ['--time', startTime, '--until', '4.5s', '--events', '-']).stdout.toString();
    const ons = timeline.split('\n').filter((line) => / speaker on$/.test(line)).map((line) => Number(line.split(' ')[0]) / 1000);
    const missed = ons.filter((at) => at > 1000 && at < 2000).length;
    assert.ok(missed >= 15, 'the timeline has clicks in the second away: ' + missed);
    // Played: the clicks outside the second away, the one sounding when the page stalled (cut
    // short by the hold), and those placed just ahead of the catching up: not the second's twenty.
    const outside = ons.length - missed;
    assert.ok(stats.clicks >= outside && stats.clicks <= outside + 2, stats.clicks + ' clicks played, ' + outside + ' outside the second away');
    const long = stats.lengths.filter((length) => length > 21);
    assert.ok(long.length <= 1 && long.every((length) => length < 170), 'only the stalled click is longer: ' + long);
    for (const length of stats.lengths) assert.ok(length > 18.5, 'a click of ' + length + ' ms');
  },

  // The page people open, here the single file from a disk with ?test in its address: no test
  // mode (the module has no test hooks, the script no test interface), it plays in real time.
  async normal_page() {
    const module = new WebAssembly.Module(fs.readFileSync(path.join(pageDir, 'quorvale.wasm')));
    const testHooks = WebAssembly.Module.exports(module).map((item) => item.name).filter((name) => name.startsWith('web_test_'));
    assert.deepStrictEqual(testHooks, [], 'the module\'s exports');
    assert.ok(!fs.readFileSync(path.join(pageDir, 'quorvale.js'), 'utf8').includes('quorvaleTest'), 'the script has no test interface');
    browser = await launch({});
    const page = await browser.openPage('file://' + path.join(pageDir, 'quorvale.html') + '?test&mute');
    await page.waitFor('performance.getEntriesByName("quorvale-ready").length > 0 || document.body.classList.contains("failed")');
    assert.strictEqual(await page.evaluate('document.getElementById("failure").textContent'), '');
    await clickOn(page, '#start');
    await page.waitFor('performance.getEntriesByName("quorvale-first-picture").length > 0');
    assert.strictEqual(await page.evaluate('typeof window.quorvaleTest'), 'undefined');
    assert.ok(await page.evaluate('document.body.classList.contains("running")'));
  },

  // The page people open, with sound: the first picture is painted before the audio context is
  // made (which holds the page up for tens of milliseconds), and the reveal's clicks still reach it.
  async sound_after_first_picture() {
    browser = await launch({});
    server = await serve({ '/': pageDir });
    const page = await browser.openPage('http://127.0.0.1:' + server.address().port + '/', { beforeScripts: [WatchAudio] });
    await page.waitFor('performance.getEntriesByName("quorvale-ready").length > 0');
    await clickOn(page, '#start');
    await page.waitFor('window.watchedAudio.contexts.length > 0 && window.watchedAudio.soundsScheduled > 0', 10000);
    const { contexts } = await page.evaluate('window.watchedAudio');
    const firstPicture = await page.evaluate('performance.getEntriesByName("quorvale-first-picture")[0]?.startTime');
    assert.strictEqual(contexts.length, 1, 'one audio context');
    assert.ok(firstPicture !== undefined && contexts[0] > firstPicture,
      'the audio context is made at ' + contexts[0] + ' ms, the first picture painted at ' + firstPicture + ' ms');
  },

  // The page's icon, made from the title screen: the page served as files names favicon.png and
  // the server has it (no request of the page's is answered 404), and the single file carries the
  // same picture in its own address.
  async icon() {
    const iconFile = fs.readFileSync(path.join(pageDir, 'favicon.png'));
    browser = await launch({});
    server = await serve({ '/': pageDir });
    const page = await browser.openPage('http://127.0.0.1:' + server.address().port + '/', {
      beforeScripts: [`new PerformanceObserver((list) => { for (const entry of list.getEntries())
        if (entry.responseStatus >= 400) (window.failedRequests = window.failedRequests || []).push(entry.name); })
        .observe({ type: 'resource', buffered: true });`],
    });
    const served = await page.evaluate(`(async () => {
      const href = document.querySelector('link[rel="icon"]')?.href;
      if (!href) return { href };
      const response = await fetch(href);
      const bitmap = await createImageBitmap(await response.blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height), context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const lit = context.getImageData(0, 0, bitmap.width, bitmap.height).data.filter((value, i) => i % 4 < 3 && value > 64).length;
      return { href, status: response.status, type: response.headers.get('content-type'), width: bitmap.width,
               height: bitmap.height, lit, failed: window.failedRequests || [] };
    })()`);
    assert.ok(served.href && served.href.endsWith('/favicon.png'), 'the page names its icon: ' + served.href);
    assert.deepStrictEqual([served.status, served.type, served.width, served.height], [200, 'image/png', 64, 64]);
    assert.ok(served.lit > 64 * 64 / 4, 'the icon shows the logo: ' + served.lit + ' bright channels');
    assert.deepStrictEqual(served.failed, [], 'requests answered 400 or more');

    const single = fs.readFileSync(path.join(pageDir, 'quorvale.html'), 'utf8');
    const inline = single.match(/<link rel="icon" type="image\/png" href="data:image\/png;base64,([A-Za-z0-9+/=]+)">/);
    assert.ok(inline, 'the single file carries its icon');
    assert.ok(Buffer.from(inline[1], 'base64').equals(iconFile), 'the single file\'s icon is favicon.png');
  },

  // A phone: the picture at 4:3 as wide as the page, a tap on it is a key (Enter), the small i
  // control the info screen's key.
  async phone() {
    const page = await openPage('', { width: 390, height: 844 });
    await page.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await page.evaluate('window.dispatchEvent(new Event("resize"))');
    await start(page);
    await pictureAt(page, 4600);
    const size = await page.evaluate('quorvaleTest.display()');
    assert.strictEqual(size.cssWidth, 390);
    assert.ok(Math.abs(size.cssWidth / size.cssHeight - 4 / 3) < 0.01, 'at 4:3: ' + JSON.stringify(size));
    assert.ok(size.width >= 390 * 3 && size.width % 720 === 0, 'drawn sharp at whole multiples: ' + JSON.stringify(size));
    await clickOn(page, '#info');
    await pictureAt(page, 4800);
    await clickOn(page, '#display');
    await pictureAt(page, 5000);
    const codes = (await page.evaluate('quorvaleTest.pressed()')).map((key) => key.code);
    assert.deepStrictEqual(codes, [0x1769, 0x1C0D]);
  },

  // The page before its start: the capture tool's title screen as its poster, pixel for pixel,
  // dimmed under the start control and the line of what this is, the board's name and number in
  // the page's title; the single file carries the same poster inline. On another card, whose title
  // looks otherwise, the screen stays black until the start, and its name says so.
  async poster() {
    const page = await openPage();
    await page.waitFor('performance.getEntriesByName("quorvale-poster").length > 0');
    assertSamePicture(await shownPicture(page), capturePicture(4500), 'the poster');
    const title = await page.evaluate('document.title');
    assert.ok(title.includes('quorvale') && title.includes(boardPhone), 'the page\'s title: ' + title);

    // Dimmed: the brightest pixel shown on the screen, away from the line, the controls and the test
    // build's note, against the poster's own white.
    const shot = decodePng(Buffer.from((await page.send('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
    const boxes = await page.evaluate(`['screen', 'about', 'start', 'controls', 'test-note'].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left * devicePixelRatio, top: r.top * devicePixelRatio, right: r.right * devicePixelRatio, bottom: r.bottom * devicePixelRatio };
    })`);
    const inside = (box, x, y) => x >= box.left - 4 && x < box.right + 4 && y >= box.top - 4 && y < box.bottom + 4;
    let brightest = 0;
    for (let y = 0; y < shot.height; ++y)
      for (let x = 0; x < shot.width; ++x) {
        if (!inside(boxes[0], x, y) || boxes.slice(1).some((box) => inside(box, x, y))) continue;
        const pixel = shot.pixels[y * shot.width + x];
        brightest = Math.max(brightest, pixel >> 16, (pixel >> 8) & 255, pixel & 255);
      }
    assert.ok(brightest > 40 && brightest < 128, 'the poster\'s white shows dimmed, at ' + brightest + ' of 255');

    const poster = fs.readFileSync(path.join(pageDir, 'poster.png'));
    const single = fs.readFileSync(path.join(pageDir, 'quorvale.html'), 'utf8');
    const inline = single.match(/<img id="poster" src="data:image\/png;base64,([A-Za-z0-9+/=]+)"/);
    assert.ok(inline && Buffer.from(inline[1], 'base64').equals(poster), 'the single file carries poster.png');
    await browser.close();
    server.close();

    const ega = await openPage('&adapter=ega');
    await ega.evaluate('document.getElementById("poster").decode()');
    const black = await shownPicture(ega);
    assert.ok(black.data.every((value, i) => i % 4 === 3 || value === 0), 'no poster on the EGA');
    const tree = await accessibilityTree(ega);
    assert.strictEqual(tree.name(theOne(tree, 'image')), 'the PC\'s screen, black until the start');
  },

  // What a screen reader is told, from Chromium's accessibility tree: before the start, the page's
  // title, the line of what it is and the canvas named as the poster; then the canvas's text
  // alternative and the live region follow the screen's phases (the title's words with the board's
  // name and number, the info screen's text, the credits), told once each, not at the status row's
  // flashes. The view of the screen's text: its characters, selectable, the keys typed in it (Ctrl+C
  // among them) kept from the PC, Escape closing it.
  async accessibility() {
    const page = await openPage();
    await page.send('Accessibility.enable');
    await page.evaluate(`window.toldWords = [];
      new MutationObserver((records) => { for (const record of records) for (const node of record.addedNodes) toldWords.push(node.textContent); })
        .observe(document.getElementById('screen-words'), { childList: true, characterData: true, subtree: true })`);
    let tree = await accessibilityTree(page);
    const root = theOne(tree, 'RootWebArea');
    assert.ok(tree.name(root).includes('quorvale') && tree.name(root).includes(boardPhone), 'the page\'s name: ' + tree.name(root));
    assert.ok(tree.withRole('StaticText').some((node) => /quorvale, a dial-up bulletin board/.test(tree.name(node))), 'the line of what it is');
    assert.ok(tree.withRole('button').some((node) => /Start/.test(tree.name(node))), 'the start control');
    assert.strictEqual(tree.name(theOne(tree, 'image')), 'quorvale\'s title screen, dimmed under the start control');

    const status = 'quorvale, ' + boardPhone + ', plimt whq, morbanta whq, halcyrex whq.';
    const reveal = 'while lamers found their way to the internet.';
    const title = 'legends found a board better then sex. ' + status;
    const credits = 'coded by ombrastelle/halcyrex. ' + status;
    const told = async () => {
      const now = await accessibilityTree(page);
      const said = now.textUnder(theOne(now, 'status'));
      assert.strictEqual(now.name(theOne(now, 'image')), said, 'the canvas\'s text alternative is what was told');
      return said;
    };
    for (const [atMs, name] of [[10000, 'i'], [11000, 'x'], [16000, 'x']])
      await page.evaluate(`quorvaleTest.scheduleKey(${atMs}, ${{ i: 0x1769, x: 0x2D78 }[name]})`);
    await start(page);
    await page.evaluate('quorvaleTest.advance(4500)');
    assert.strictEqual(await told(), title);
    const statusRow = async () => (await shownPicture(page)).data.slice(720 * 384 * 4);
    const rowBefore = await statusRow();
    await page.evaluate('quorvaleTest.advance(5000)');
    assert.notDeepStrictEqual(await statusRow(), rowBefore, 'the status row flashed meanwhile');
    assert.strictEqual(await told(), title, 'nothing new told in the status cycle');
    await page.evaluate('quorvaleTest.advance(1000)');
    const info = await told();
    for (const sentence of ['plimt world headquarters.', 'sysops: nightjar and ombrastelle.', 'dial ' + boardPhone + ' at 28.800 bps.'])
      assert.ok(info.includes(sentence), 'the info screen\'s words have "' + sentence + '": ' + info);

    // The view of the screen's text, on the info screen: its rows as the characters they show.
    await clickOn(page, '#text');
    tree = await accessibilityTree(page);
    const region = tree.withRole('region').find((node) => tree.name(node) === 'the screen\'s text');
    assert.ok(region, 'the view of the screen\'s text');
    const shownText = tree.textUnder(region);
    assert.ok(shownText.includes('sysops: nightjar and ombrastelle') && shownText.includes('( ( ):)'), 'the view has the screen\'s characters: ' + shownText);
    for (const [key, code, commands] of [['a', 'KeyA', ['selectAll']], ['c', 'KeyC', ['copy']]]) {
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, modifiers: 2, commands });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers: 2 });
    }
    assert.ok((await page.evaluate('getSelection().toString()')).includes('dial ' + boardPhone + ' at 28.800 bps'), 'the text is selected');
    await typeKey(page, 'Escape', 'Escape', '');
    tree = await accessibilityTree(page);
    assert.ok(!tree.withRole('region').some((node) => tree.name(node) === 'the screen\'s text'), 'Escape closes the view');
    await page.evaluate('quorvaleTest.advance(100)');
    assert.deepStrictEqual(await page.evaluate('quorvaleTest.pressed()'), [], 'the keys in the view stayed out of the PC');

    for (let t = 10600; t < 40000 && await page.evaluate('quorvaleTest.state()') !== 'ended'; t += 1000)
      await page.evaluate('quorvaleTest.advance(1000)');
    assert.strictEqual(await page.evaluate('quorvaleTest.state()'), 'ended');
    assert.strictEqual(await told(), credits);
    assert.deepStrictEqual(await page.evaluate('toldWords'), [reveal, title, info, reveal, title, credits], 'each phase told once');
  },

  // The picture saved by its control: a PNG at the card's size with the same pixels as the capture
  // tool's of that moment (not the scaled canvas), named as the window's F12 names it.
  async save_picture() {
    for (const [adapter, keys, atMs] of [['vga', [{ atMs: 5000, name: 'i' }], 6000], ['cga', [], 4500]]) {
      const page = await openPage('&adapter=' + adapter);
      const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
      await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      for (const key of keys) await page.evaluate(`quorvaleTest.scheduleKey(${key.atMs}, 0x1769)`);
      await start(page);
      await page.evaluate(`quorvaleTest.advance(${atMs})`);
      const shownMs = await page.evaluate('quorvaleTest.shownMs()');
      await clickOn(page, '#save');
      let saved = [];
      for (const until = Date.now() + 20000; saved.length === 0 && Date.now() < until;) {
        await new Promise((resolve) => setTimeout(resolve, 50));
        saved = fs.readdirSync(downloads).filter((name) => name.endsWith('.png'));
      }
      assert.strictEqual(saved.length, 1, adapter + ': one picture saved: ' + fs.readdirSync(downloads));
      assert.match(saved[0], /^quorvale-\d{4}-\d\d-\d\d-\d{6}\.png$/);
      const picture = readPng(path.join(downloads, saved[0]));
      const capture = capturePicture(shownMs, keys, adapter);
      const data = new Uint8Array(picture.width * picture.height * 4);
      picture.pixels.forEach((pixel, i) => data.set([pixel >> 16, (pixel >> 8) & 255, pixel & 255, 255], i * 4));
      assertSamePicture({ width: picture.width, height: picture.height, data }, capture, adapter + ' saved at ' + shownMs + ' ms');
      await browser.close();
      browser = null;
      server.close();
      server = null;
    }
  },
};

(async () => {
  const name = process.argv[2];
  if (!cases[name]) throw new Error('no case ' + name + '; the cases: ' + Object.keys(cases).join(', '));
  if (!webDir || !pageDir || !captureTool) throw new Error('QUORVALE_WEB_DIR, QUORVALE_PAGE_DIR and QUORVALE_CAPTURE must be set');
  if (!findChromium()) {
    // Skipped (77: CTest's skip), but where CI is set every tool is installed and it is a failure.
    const inCi = process.env.CI !== undefined;
    console.log('page_test ' + name + ': no Chromium (Debian\'s package chromium; CHROMIUM names another)' +
                (inCi ? ': CI is set, so a missing tool is a failure' : ': skipped'));
    fs.rmSync(scratch, { recursive: true, force: true });
    process.exit(inCi ? 1 : 77);
  }
  try {
    await cases[name]();
  } finally {
    if (browser) await browser.close();
    if (server) server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log('page_test ' + name + ': passed');
})().catch((error) => {
  console.error('page_test ' + process.argv[2] + ': ' + (error.stack || error));
  process.exit(1);
});
