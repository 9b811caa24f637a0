// A web page's caller for real: xterm.js with its attach add-on (npm's, at the versions of
// tests/graphics/xtermjs/package-lock.json) in headless Chromium, its WebSocket opened on
// ws://127.0.0.1:PORT of `quorvale --serve`, as a board's web terminal does. The terminal's buffer
// must show the capture tool's title page (the picture's rows, and the status row's frame), a key
// typed into the page must end the call (the wipe, the credits, the close), and the service must
// log the call.
//   node web_caller_test.js   (QUORVALE_PROGRAM, QUORVALE_CAPTURE: the programs; XTERMJS_DIR: the npm
//                              packages' folder, .deps/xtermjs; CHROMIUM: a browser other than PATH's)
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { freePort, missingToolExit, scratchFolder } = require('./caller_harness');
const { findChromium, launch } = require('../../web/chromium_pipe');

const program = process.env.QUORVALE_PROGRAM;
const captureTool = process.env.QUORVALE_CAPTURE;
const packagesDir = process.env.XTERMJS_DIR;
const startTime = '21:00:00.00';
const scratch = scratchFolder('quorvale-web-caller-');
const missingTool = missingToolExit('web_caller_test', scratch);

function checkPackages() {
  const lock = fs.readFileSync(path.join(__dirname, '../../graphics/xtermjs/package-lock.json'));
  const stamp = path.join(packagesDir, 'installed-from.json');
  const attach = path.join(packagesDir, 'node_modules/@xterm/addon-attach/lib/addon-attach.js');
  if (!fs.existsSync(stamp) || !fs.readFileSync(stamp).equals(lock) || !fs.existsSync(attach))
    missingTool('xterm.js\'s npm packages are not in ' + packagesDir + ' at the lock file\'s versions ' +
                '(bash tools/install-dependencies.sh test installs them)');
}

// The capture tool's page at a moment as rows of text (its characters, as the caller's UTF-8 gets them).
function captureRows(moment) {
  const run = spawnSync(captureTool, ['--time', startTime, '--text', moment + '=-'], { encoding: 'utf8' });
  const lines = run.stdout.split('\n');
  return lines.slice(1, 26).map((line) => line.replace(/\s+$/, ''));
}

function pageHtml(port) {
  const modules = path.join(packagesDir, 'node_modules', '@xterm');
  return `<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="file://${modules}/xterm/css/xterm.css"></head><body><div id="terminal"></div>
<script src="file://${modules}/xterm/lib/xterm.js"></script>
<script src="file://${modules}/addon-attach/lib/addon-attach.js"></script>
<script>
  window.term = new Terminal({ cols: 80, rows: 25, fontFamily: 'monospace', fontSize: 16 });
  term.open(document.getElementById('terminal'));
  window.socketClosed = null;
  const socket = new WebSocket('ws://127.0.0.1:${port}/', ['telnet']);
  socket.binaryType = 'arraybuffer';
  socket.addEventListener('close', (event) => { window.socketClosed = { code: event.code, clean: event.wasClean }; });
  term.loadAddon(new AttachAddon.AttachAddon(socket));
  window.protocol = () => socket.protocol;
  window.rows = () => {
    const rows = [];
    for (let y = 0; y < term.rows; ++y) rows.push(term.buffer.active.getLine(term.buffer.active.viewportY + y).translateToString(true));
    return rows;
  };
</script></body></html>`;
}

async function main() {
  if (!program || !captureTool || !packagesDir) throw new Error('QUORVALE_PROGRAM, QUORVALE_CAPTURE and XTERMJS_DIR must be set');
  if (!findChromium()) missingTool('no Chromium (Debian\'s package chromium; CHROMIUM names another)');
  checkPackages();
  const expected = captureRows('5s');
  const port = await freePort();
  const service = spawn(program, ['--serve', '127.0.0.1:' + port, '--lines', '2'],
                        { env: { ...process.env, QUORVALE_TIME: startTime }, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  service.stderr.on('data', (chunk) => { log += chunk; });
  const serviceEnded = new Promise((resolve) => service.on('exit', resolve));
  const waitForLog = async (text, timeoutMs) => {
    const start = Date.now();
    while (!log.includes(text) && Date.now() - start < timeoutMs) await new Promise((resolve) => setTimeout(resolve, 20));
    return log.includes(text);
  };
  const browser = await launch({ width: 1000, height: 700 });
  try {
    if (!(await waitForLog('taking calls', 10000))) throw new Error('the service did not start: ' + log);
    const pageFile = path.join(scratch, 'caller.html');
    fs.writeFileSync(pageFile, pageHtml(port));
    const page = await browser.openPage('file://' + pageFile);
    await page.waitFor('window.term && window.rows', 10000);
    // The picture's rows stand from the reveal's end on; the status row flashes, its frame stays.
    const matches = `(() => { const rows = window.rows(); const want = ${JSON.stringify(expected)};
      return rows.slice(0, 24).every((row, i) => row.replace(/\\s+$/, '') === want[i]) && rows[24].includes(') (') })()`;
    try {
      await page.waitFor(matches, 20000);
    } catch (error) {
      const shown = await page.evaluate('window.rows()');
      throw new Error('the terminal does not show the title page; it shows:\n' + shown.join('\n') + '\nwanted:\n' +
                      expected.join('\n') + '\nthe log: ' + log);
    }
    const protocol = await page.evaluate('window.protocol()');
    if (protocol !== 'telnet') throw new Error('the service took the subprotocol ' + JSON.stringify(protocol));
    console.log('web_caller_test: xterm.js shows the title page through ws://127.0.0.1:' + port + ' (' + protocol + ')');
    // A key typed into the page: the wipe, the credits, and the call closed (a key at the credits too).
    await page.evaluate('term.input("x")');
    await page.waitFor('window.rows().some((row) => row.includes("%% coded by ombrastelle/halcyrex."))', 20000);
    await page.evaluate('term.input(" ")');
    await page.waitFor('window.socketClosed !== null', 10000);
    const closed = await page.evaluate('window.socketClosed');
    if (closed.code !== 1000 || !closed.clean)
      throw new Error('the WebSocket closed with ' + JSON.stringify(closed) + ', not cleanly with 1000');
    if (!(await waitForLog(': exit status 0, ', 10000))) throw new Error('the service logged no call that ended with 0: ' + log);
    if (!/call from 127\.0\.0\.1:\d+: exit status 0, /.test(log)) throw new Error('the log does not name the caller: ' + log);
    console.log('web_caller_test: a key ended the call; the log: ' + log.trim().split('\n').pop());
  } finally {
    await browser.close();
    service.kill('SIGTERM');
    await Promise.race([serviceEnded, new Promise((resolve) => setTimeout(resolve, 15000))]);
    service.kill('SIGKILL');
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log('web_caller_test: passed');
}

main().catch((error) => {
  console.error('web_caller_test: ' + (error.stack || error));
  process.exit(1);
});
