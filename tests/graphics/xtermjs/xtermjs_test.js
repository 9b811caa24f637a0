// quorvale --terminal in xterm.js with its image add-on, in headless Chromium: the real program on a
// pty of script(1), its bytes written into the page's terminal and the terminal's answers sent back,
// so that --graphics auto asks xterm.js as it asks any terminal (the add-on answers the device
// attributes with sixel, the window options answer CSI 14 t and CSI 16 t). The page's terminal is
// xterm.js as it comes, with its DOM renderer and a monospace font whose cells are a fraction of a
// pixel wide, which it reports rounded to whole pixels. The terminal's screen, read back with
// screenshots, must be the capture tool's picture of a moment of each stretch by sixel's 16-colour
// rule: the title after the reveal, the info screen, and the title's status row after a change.
//   node xtermjs_test.js   (QUORVALE_PROGRAM, QUORVALE_CAPTURE: the programs; XTERMJS_DIR: the npm
//                           packages' folder, .deps/xtermjs; CHROMIUM: a browser other than PATH's;
//                           QUORVALE_KEEP_PICTURES: a folder for each stretch's screenshot)
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { findChromium, launch } = require('../../web/chromium_pipe');
const { decodePng, readPng } = require('../../web/png_pixels');
const { sixelComparison } = require('./sixel_rule');

const program = process.env.QUORVALE_PROGRAM;
const captureTool = process.env.QUORVALE_CAPTURE;
const packagesDir = process.env.XTERMJS_DIR;
const startTime = '21:00:00.00';
const keys = '6s i 4s x 8s x';  // the info screen from 6 s to 10 s, as the X terminals' run has it
const until = '19s', untilMs = 19000;
const columns = 80, rows = 25;
const stretches = [  // what the screen shows meanwhile, every change of it a candidate
  { name: 'the title after the reveal', fromUs: 4200000, toUs: 5900000 },
  { name: 'the info screen', fromUs: 6300000, toUs: 9900000 },
  { name: 'the title\'s status row after a change', fromUs: 10300000, toUs: 17800000, wanted: 2 },
];
const candidateStepUs = 10000;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-xtermjs-'));

function missingTool(why) {
  // Skipped (77: CTest's skip), but where CI is set every tool is installed and it is a failure.
  const inCi = process.env.CI !== undefined;
  console.log('xtermjs_test: ' + why + (inCi ? ': CI is set, so a missing tool is a failure' : ': skipped'));
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(inCi ? 1 : 77);
}

// The packages at the versions of the lock file, which tools/install-dependencies.sh test installs
// (and installs again when the lock file changes).
function checkPackages() {
  const lock = fs.readFileSync(path.join(__dirname, 'package-lock.json'));
  const installedLock = path.join(packagesDir, 'node_modules', '.package-lock.json');
  const stamp = path.join(packagesDir, 'installed-from.json');
  if (!fs.existsSync(installedLock) || !fs.existsSync(stamp) || !fs.readFileSync(stamp).equals(lock))
    missingTool('xterm.js\'s npm packages are not in ' + packagesDir + ' at the lock file\'s versions ' +
                '(bash tools/install-dependencies.sh test installs them)');
}

// The capture tool's pictures of each stretch, every candidateStepUs, each distinct one once.
function candidates() {
  const args = ['--time', startTime, '--keys', keys, '--until', until];
  const files = stretches.map(() => []);
  stretches.forEach((stretch, s) => {
    for (let at = stretch.fromUs; at < stretch.toUs; at += candidateStepUs) {
      files[s].push(path.join(scratch, 'candidate_' + at + '.png'));
      args.push('--png', at + 'us=' + files[s][files[s].length - 1]);
    }
  });
  const run = spawnSync(captureTool, args, { encoding: 'utf8' });
  return files.map((stretchFiles) => {
    const distinct = [];
    for (const file of stretchFiles) {
      if (!fs.existsSync(file)) throw new Error('the capture tool made no picture: ' + run.stderr);
      const picture = readPng(file);
      const last = distinct[distinct.length - 1];
      if (!last || !last.pixels.every((value, i) => value === picture.pixels[i])) distinct.push(picture);
    }
    return distinct;
  });
}

function pageHtml() {
  const modules = path.join(packagesDir, 'node_modules', '@xterm');
  return `<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="file://${modules}/xterm/css/xterm.css">
<style>html, body { margin: 0; background: #000; } #terminal { position: absolute; left: 0; top: 0; }</style>
</head><body><div id="terminal"></div>
<script src="file://${modules}/xterm/lib/xterm.js"></script>
<script src="file://${modules}/addon-image/lib/addon-image.js"></script>
<script>
  window.term = new Terminal({ cols: ${columns}, rows: ${rows}, fontFamily: 'monospace', fontSize: 16,
    cursorBlink: false, allowProposedApi: true, theme: { background: '#000000', foreground: '#aaaaaa' },
    windowOptions: { getWinSizePixels: true, getCellSizePixels: true } });
  window.images = new ImageAddon.ImageAddon({ sixelSupport: true });
  term.loadAddon(images);
  term.open(document.getElementById('terminal'));
  window.answers = [];  // what the terminal sends back, for the pty
  term.onData((data) => answers.push(data));
  term.onBinary((data) => answers.push(data));
  window.feed = (base64) => term.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
  window.screenBox = () => {
    const box = document.querySelector('.xterm-screen').getBoundingClientRect();
    return { x: box.x, y: box.y, width: box.width, height: box.height };
  };
</script></body></html>`;
}

// quorvale on script's pty at the page's size; its output goes to the page, the page's answers to it.
function startQuorvale(page) {
  const command = `stty cols ${columns} rows ${rows}; exec '${program}' --terminal --mute`;
  const child = spawn('script', ['-q', '-f', '-c', command, '/dev/null'], {
    env: { ...process.env, TERM: 'xterm-256color', TMUX: '', STY: '', QUORVALE_TIME: startTime, QUORVALE_KEYS: keys,
           QUORVALE_UNTIL: until },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const run = { child, sent: [], stderr: '', ended: new Promise((resolve) => child.on('exit', resolve)) };
  child.stderr.on('data', (chunk) => { run.stderr += chunk; });
  let writing = Promise.resolve();
  child.stdout.on('data', (chunk) => {
    run.sent.push(chunk);
    writing = writing.then(() => page.evaluate(`feed(${JSON.stringify(chunk.toString('base64'))})`)).catch(() => {});
  });
  // The answers, polled: the probe waits up to a second for them, a few ms are nothing to it.
  run.relay = setInterval(async () => {
    try {
      const answers = await page.evaluate('answers.splice(0).join("")');
      if (answers && child.stdin.writable) child.stdin.write(Buffer.from(answers, 'latin1'));
    } catch (error) { /* the page is gone */ }
  }, 5);
  return run;
}

async function screenshot(page, box) {
  const { data } = await page.send('Page.captureScreenshot',
    { format: 'png', clip: { x: box.x, y: box.y, width: box.width, height: box.height, scale: 1 } });
  return Buffer.from(data, 'base64');
}

// The terminal's answer to a report it is asked for, as numbers: CSI kind ; height ; width t.
async function windowReport(page, question, kind) {
  await page.evaluate(`feed(btoa(${JSON.stringify(question)}))`);
  await page.waitFor('answers.length > 0');
  const answer = await page.evaluate('answers.splice(0).join("")');
  const report = new RegExp('^\\x1b\\[' + kind + ';(\\d+);(\\d+)t$').exec(answer);
  if (!report) throw new Error('xterm.js answered ' + JSON.stringify(question) + ' with ' + JSON.stringify(answer));
  return { width: Number(report[2]), height: Number(report[1]) };
}

function keepPicture(name, png) {
  const folder = process.env.QUORVALE_KEEP_PICTURES;
  if (folder) fs.writeFileSync(path.join(folder, 'xtermjs_' + name.replace(/[^a-z]+/g, '_') + '.png'), png);
}

const counts = (c) => c.inside + ' inside a source pixel, ' + c.boundary + ' on a boundary, ' + c.outside +
  ' outside the picture; ' + c.differ + ' differ, ' + c.notUnderCentre + ' not the colour under their centre';
// xterm.js draws sixel's pixels one to one: each must be the one quorvale's encoder chose, not just
// one the scaler's rule allows (which a picture a pixel off would still pass at most boundaries).
const same = (c) => c.differ === 0 && c.notUnderCentre === 0;

// Until the screen shows one of the stretch's pictures (in the last, two of them: a change seen).
async function watchStretch(page, box, stretch, pictures, start) {
  while (Date.now() - start < stretch.fromUs / 1000 + 300) await new Promise((resolve) => setTimeout(resolve, 20));
  const matched = new Set();
  let closest = null, shownPng = null;
  while (matched.size < (stretch.wanted || 1) && Date.now() - start < stretch.toUs / 1000) {
    const png = await screenshot(page, box);
    const shown = decodePng(png);
    for (let c = 0; c < pictures.length; ++c) {
      const comparison = sixelComparison(shown, pictures[c], rows);
      const wrong = (x) => x.differ + x.notUnderCentre;
      if (!closest || wrong(comparison) < wrong(closest)) closest = comparison, shownPng = png;
      if (same(comparison)) {
        if (!matched.has(c)) console.log('xtermjs_test: ' + stretch.name + ': candidate ' + c + ' of ' + pictures.length +
                                         ', ' + box.width + 'x' + box.height + ' pixels: ' + counts(comparison));
        matched.add(c);
        shownPng = png;
        break;
      }
    }
  }
  if (shownPng) keepPicture(stretch.name, shownPng);
  if (matched.size < (stretch.wanted || 1))
    throw new Error('the terminal, ' + box.width + 'x' + box.height + ' pixels, does not show ' + stretch.name + ' (' +
                    pictures.length + ' pictures of that stretch, ' + matched.size + ' seen); the closest: ' +
                    (closest ? counts(closest) + ', the first by the rule at' + closest.where : 'nothing read'));
}

async function main() {
  if (!program || !captureTool || !packagesDir) throw new Error('QUORVALE_PROGRAM, QUORVALE_CAPTURE and XTERMJS_DIR must be set');
  if (!findChromium()) missingTool('no Chromium (Debian\'s package chromium; CHROMIUM names another)');
  if (spawnSync('sh', ['-c', 'command -v script']).status !== 0) missingTool('no script (Debian\'s package bsdutils)');
  checkPackages();
  const pictures = candidates();
  const pageFile = path.join(scratch, 'terminal.html');
  fs.writeFileSync(pageFile, pageHtml());
  const browser = await launch({ width: 1400, height: 1000 });
  let run = null;
  try {
    const page = await browser.openPage('file://' + pageFile);
    await page.waitFor('window.term && document.querySelector(".xterm-screen")');
    // The text area and a cell as xterm.js reports them, which is what quorvale goes by; the
    // screenshots are of that text area from the screen's top left.
    const area = await windowReport(page, '\x1b[14t', 4);
    const cell = await windowReport(page, '\x1b[16t', 6);
    const screen = await page.evaluate('screenBox()');
    console.log('xtermjs_test: xterm.js reports a text area of ' + area.width + 'x' + area.height + ' and cells of ' +
                cell.width + 'x' + cell.height + ' for ' + columns + 'x' + rows + ' cells of ' + area.width / columns +
                'x' + area.height / rows + '; its screen is ' + screen.width + 'x' + screen.height);
    if (Math.abs(screen.width - area.width) > 0.5 || Math.abs(screen.height - area.height) > 0.5)
      throw new Error('xterm.js reports a text area of ' + area.width + 'x' + area.height + ' but its screen is ' +
                      screen.width + 'x' + screen.height);
    const box = { x: screen.x, y: screen.y, width: area.width, height: area.height };
    const start = Date.now();
    run = startQuorvale(page);
    for (let s = 0; s < stretches.length; ++s) await watchStretch(page, box, stretches[s], pictures[s], start);
    const sent = Buffer.concat(run.sent).toString('latin1');
    if (!/\x1bP[0-9;]*q/.test(sent)) throw new Error('quorvale sent no sixel image; its errors: ' + run.stderr.slice(-800));
    const stopWaitMs = Math.max(untilMs - (Date.now() - start), 0) + 5000;
    const status = await Promise.race([run.ended, new Promise((resolve) => setTimeout(() => resolve('running'), stopWaitMs))]);
    if (status === 'running') throw new Error('quorvale did not stop at QUORVALE_UNTIL');
  } finally {
    if (run) {
      clearInterval(run.relay);
      run.child.kill('SIGKILL');
    }
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log('xtermjs_test: passed');
}

main().catch((error) => {
  console.error('xtermjs_test: ' + (error.stack || error));
  process.exit(1);
});
