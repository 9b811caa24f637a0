// quorvale --terminal (--graphics auto) inside a real tmux: tmux answers for itself and passes no
// picture on, so quorvale must ask nothing of kitty's and send no sixel, and the page is text in
// tmux's pane. quorvale's own output is kept by a script(1) between it and the pane.
//   node tmux_test.js   (QUORVALE_PROGRAM: the program)
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const program = process.env.QUORVALE_PROGRAM;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-tmux-'));
const socket = path.join(scratch, 'socket');

const tmux = (...args) => spawnSync('tmux', ['-S', socket, '-f', '/dev/null', ...args], { encoding: 'utf8' });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  if (!program) throw new Error('QUORVALE_PROGRAM must be set');
  if (spawnSync('sh', ['-c', 'command -v tmux']).status !== 0) {
    // Skipped (77: CTest's skip), but where CI is set every tool is installed and it is a failure.
    const inCi = process.env.CI !== undefined;
    console.log('tmux_test: no tmux (Debian\'s package tmux)' + (inCi ? ': CI is set, so a missing tool is a failure' : ': skipped'));
    process.exit(inCi ? 1 : 77);
  }
  const sent = path.join(scratch, 'sent');
  // script(1) keeps the bytes and gives quorvale a pty of its own inside the pane (a pipe to tee
  // would not be a terminal).
  const run = `QUORVALE_TIME=21:00:00.00 QUORVALE_KEYS='6s x' QUORVALE_UNTIL=5s '${program}' --terminal --mute`;
  const command = `script -q -f -c "${run}" '${sent}'; sleep 30`;
  const started = tmux('new-session', '-d', '-x', '80', '-y', '25', command);
  if (started.status !== 0) throw new Error('tmux did not start: ' + started.stderr);
  try {
    await sleep(4500);  // the title after the reveal
    const pane = tmux('capture-pane', '-p').stdout;
    const bytes = fs.readFileSync(sent).toString('latin1');
    if (bytes.length < 1000) throw new Error('quorvale wrote ' + bytes.length + ' bytes in tmux');
    if (bytes.includes('\x1b_G')) throw new Error('quorvale sent kitty\'s graphics query or an image inside tmux');
    if (/\x1bP[0-9;]*q/.test(bytes)) throw new Error('quorvale sent sixel inside tmux');
    for (const question of ['\x1b[14t', '\x1b[16t']) if (bytes.includes(question)) throw new Error('quorvale asked ' + JSON.stringify(question) + ' inside tmux');
    // The title's top line, as text in the pane.
    const lines = pane.split('\n');
    if (!/legends found a board/.test(pane) || lines.filter((line) => line.trim()).length < 15)
      throw new Error('tmux\'s pane does not show the title as text:\n' + pane);
  } finally {
    tmux('kill-server');
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log('tmux_test: passed');
}

main().catch((error) => {
  console.error('tmux_test: ' + (error.stack || error));
  process.exit(1);
});
