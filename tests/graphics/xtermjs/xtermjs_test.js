// quorvale --terminal in xterm.js with its image add-on, in headless Chromium: the real program on a
// pty of script(1), its bytes written into the page's terminal and the terminal's answers sent back,
// so that --graphics auto asks xterm.js as it asks any terminal (the add-on answers the device
// attributes with sixel, the window options answer CSI 14 t and CSI 16 t). The terminal's screen,
// read back with a screenshot, must be the capture tool's picture of a moment of the title after the
// reveal by sixel's 16-colour rule.
//   node xtermjs_test.js   (QUORVALE_PROGRAM, QUORVALE_CAPTURE: the programs; XTERMJS_DIR: a folder
//                           of the build for the npm packages; CHROMIUM: a browser other than PATH's)
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { findChromium, launch } = require('../../web/chromium_pipe');
const { decodePng, readPng } = require('./png_pixels');
const { sixelDifference } = require('./sixel_rule');

const program = process.env.QUORVALE_PROGRAM;
const captureTool = process.env.QUORVALE_CAPTURE;
const packagesDir = process.env.XTERMJS_DIR;
const startTime = '21:00:00.00';
const keys = '6s i';  // the info screen at 6 s, after the stretch compared
const columns = 80, rows = 25;
const title = { fromUs: 4200000, toUs: 5900000 };  // the title after the reveal, before the key
const candidateStepUs = 10000;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-xtermjs-'));

function missingTool(why) {
  // Skipped (77: CTest's skip), but where CI is set every tool is installed and it is a failure.
  const inCi = process.env.CI !== undefined;
  console.log('xtermjs_test: ' + why + (inCi ? ': CI is set, so a missing tool is a failure' : ': skipped'));
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(inCi ? 1 : 77);
}

// The packages at the versions of the lock file, installed once into the build's folder.
function installPackages() {
  const here = __dirname;
  const lock = fs.readFileSync(path.join(here, 'package-lock.json'));
  const installedLock = path.join(packagesDir, 'node_modules', '.package-lock.json');
  const stamp = path.join(packagesDir, 'installed-from.json');
  if (fs.existsSync(installedLock) && fs.existsSync(stamp) && fs.readFileSync(stamp).equals(lock)) return;
  fs.mkdirSync(packagesDir, { recursive: true });
  for (const name of ['package.json', 'package-lock.json']) fs.copyFileSync(path.join(here, name), path.join(packagesDir, name));
  const npm = spawnSync('npm', ['install', '--no-audit', '--no-fund'], { cwd: packagesDir, encoding: 'utf8' });
  if (npm.error && npm.error.code === 'ENOENT') missingTool('no npm (Debian\'s package npm)');
  if (npm.status !== 0) missingTool('npm could not install xterm.js: ' + (npm.stderr || '').slice(-1500));
  fs.writeFileSync(stamp, lock);
}

// The capture tool's pictures of the stretch, every candidateStepUs, each distinct one once.
function candidates(stretch) {
  const args = ['--time', startTime, '--keys', keys, '--until', '7s'];
  const files = [];
  for (let at = stretch.fromUs; at < stretch.toUs; at += candidateStepUs) {
    files.push(path.join(scratch, 'candidate_' + at + '.png'));
    args.push('--png', at + 'us=' + files[files.length - 1]);
  }
  const run = spawnSync(captureTool, args, { encoding: 'utf8' });
  const distinct = [];
  for (const file of files) {
    if (!fs.existsSync(file)) throw new Error('the capture tool made no picture: ' + run.stderr);
    const picture = readPng(file);
    const last = distinct[distinct.length - 1];
    if (!last || !last.pixels.every((value, i) => value === picture.pixels[i])) distinct.push(picture);
  }
  return distinct;
}

function pageHtml() {
  const modules = path.join(packagesDir, 'node_modules', '@xterm');
  return `<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="file://${modules}/xterm/css/xterm.css">
<style>html, body { margin: 0; background: #000; } #terminal { position: absolute; left: 0; top: 0; }
  /* With the DOM renderer the rows, cells painted in their background colour, lie over the image layer. */
  .xterm-image-layer { z-index: 10; }</style>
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
  // Cells a whole number of pixels wide: xterm.js answers CSI 16 t with the cell's size rounded, and
  // the add-on places an image at the cell's real position, so a fractional cell would move the
  // picture from where quorvale means it.
  const measured = document.querySelector('.xterm-screen').getBoundingClientRect().width / ${columns};
  term.options.letterSpacing = Math.ceil(measured) - measured;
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
           QUORVALE_UNTIL: '7s' },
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
  return decodePng(Buffer.from(data, 'base64'));
}

async function main() {
  if (!program || !captureTool || !packagesDir) throw new Error('QUORVALE_PROGRAM, QUORVALE_CAPTURE and XTERMJS_DIR must be set');
  if (!findChromium()) missingTool('no Chromium (Debian\'s package chromium; CHROMIUM names another)');
  if (spawnSync('sh', ['-c', 'command -v script']).status !== 0) missingTool('no script (Debian\'s package bsdutils)');
  installPackages();
  const pictures = candidates(title);
  const pageFile = path.join(scratch, 'terminal.html');
  fs.writeFileSync(pageFile, pageHtml());
  const browser = await launch({ width: 1400, height: 1000 });
  let run = null;
  try {
    const page = await browser.openPage('file://' + pageFile);
    await page.waitFor('window.term && document.querySelector(".xterm-screen")');
    await page.waitFor(`Math.abs(screenBox().width / ${columns} - Math.round(screenBox().width / ${columns})) < 0.01`, 3000)
      .catch(() => {});  // said below, with the sizes
    // The text area as xterm.js reports it (a cell's size in whole pixels), which is what quorvale
    // fits its picture in, from the screen's top left.
    await page.evaluate('feed(btoa("\\x1b[16t"))');
    await page.waitFor('answers.length > 0');
    const answer = await page.evaluate('answers.splice(0).join("")');
    const report = /^\x1b\[6;(\d+);(\d+)t$/.exec(answer);
    if (!report) throw new Error('xterm.js answered CSI 16 t with ' + JSON.stringify(answer));
    const cell = { width: Number(report[2]), height: Number(report[1]) };
    const screen = await page.evaluate('screenBox()');
    const box = { x: screen.x, y: screen.y, width: cell.width * columns, height: cell.height * rows };
    if (Math.abs(screen.width - box.width) > 0.5 || Math.abs(screen.height - box.height) > 0.5) {
      // The add-on draws an image from a cell's real position, so with cells a fraction of a pixel
      // narrower than reported the picture lands left of where quorvale placed it: not comparable.
      console.log('xtermjs_test: skipped: ' +'xterm.js reports cells of ' + cell.width + 'x' + cell.height + ' but its screen is ' + screen.width + 'x' + screen.height +
                  ' (fractional cells); the picture cannot be compared pixel for pixel');
      process.exitCode = 77;  // CTest's skip
      return;
    }
    const start = Date.now();
    run = startQuorvale(page);
    while (Date.now() - start < title.fromUs / 1000 + 300) await new Promise((resolve) => setTimeout(resolve, 20));
    let shown = 'nothing read', matched = false;
    while (!matched && Date.now() - start < title.toUs / 1000) {
      const pixels = await screenshot(page, box);
      for (const picture of pictures) {
        shown = sixelDifference(pixels, picture, cell.height);
        if (!shown) {
          matched = true;
          break;
        }
      }
    }
    const sent = Buffer.concat(run.sent).toString('latin1');
    if (!/\x1bP[0-9;]*q/.test(sent)) throw new Error('quorvale sent no sixel image; its errors: ' + run.stderr.slice(-800));
    if (!matched)
      throw new Error('the terminal, ' + box.width + 'x' + box.height + ' pixels, does not show the title after the reveal (' +
                      pictures.length + ' pictures of that stretch): ' + shown);
    const status = await Promise.race([run.ended, new Promise((resolve) => setTimeout(() => resolve('running'), 5000))]);
    if (status === 'running') throw new Error('quorvale did not stop at QUORVALE_UNTIL');
  } finally {
    if (run) {
      clearInterval(run.relay);
      run.child.kill('SIGKILL');
    }
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  if (process.exitCode !== 77) console.log('xtermjs_test: passed');
}

main().catch((error) => {
  console.error('xtermjs_test: ' + (error.stack || error));
  process.exit(1);
});
