// The page's server (tools/web_server.js) against hostile requests, sent as raw bytes so that no
// client tidies their paths first: each gets 400 or 404 and nothing from outside the served folder,
// and after all of them the server is alive and serves its page. Then what the server and
// tools/run-web.sh say about a port they cannot listen on: one line naming it, and how to choose
// another.
//   node web_server_test.js CASE
'use strict';
const assert = require('assert');
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { serve } = require('../../tools/web_server');

const source = path.join(__dirname, '../..');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-server-'));
const served = path.join(scratch, 'served');
const Secret = 'the secret beside the served folder';
fs.mkdirSync(path.join(served, 'sub'), { recursive: true });
fs.writeFileSync(path.join(served, 'index.html'), '<!doctype html>the page');
fs.writeFileSync(path.join(served, 'sub', 'index.html'), 'the sub folder\'s page');
fs.writeFileSync(path.join(served, '.hidden'), Secret);
fs.writeFileSync(path.join(scratch, 'secret.txt'), Secret);

// One request line as given, and the answer's status and body.
function request(port, target, method = 'GET') {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let reply = '';
    socket.on('connect', () => socket.write(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`));
    socket.on('data', (chunk) => { reply += chunk.toString('latin1'); });
    socket.on('end', () => {
      const status = Number((reply.match(/^HTTP\/1\.1 (\d+)/) || [])[1]);
      resolve({ status, body: reply.slice(reply.indexOf('\r\n\r\n') + 4) });
    });
    socket.on('error', reject);
  });
}

const secretOutside = path.join(scratch, 'secret.txt');
const hostilePaths = [
  '/%E0%A4%A',               // an escape cut short, no UTF-8
  '/%FF',                    // a byte that starts no UTF-8
  '/%',
  '/a%00b',                  // a NUL
  '/index.html%00.png',
  '/%0aindex.html',          // a control character
  '/../secret.txt',          // out of the folder
  '/sub/../../secret.txt',
  '/%2e%2e/secret.txt',      // the same, encoded
  '/%2E%2E%2Fsecret.txt',
  '/..%2fsecret.txt',
  '/sub/%2e%2e/%2e%2e/secret.txt',
  '/..\\secret.txt',         // backslashes
  '/..%5csecret.txt',
  '/sub%5c..%5c..%5csecret.txt',
  '//' + secretOutside.slice(1),              // absolute paths
  '/%2F' + secretOutside.slice(1).replace(/\//g, '%2F'),
  secretOutside,
  'http://127.0.0.1/../secret.txt',
  '*',
  '/C:%5cWindows%5cwin.ini',
  '/.hidden',                // a hidden file in the folder
  '/./index.html',
  '/sub//index.html',
  '/no-such-file.js',
];

const cases = {
  async hostile_paths() {
    const server = await serve({ '/': served });
    const port = server.address().port;
    try {
      for (const target of hostilePaths) {
        const { status, body } = await request(port, target);
        assert.ok(status === 400 || status === 404, `${target}: status ${status}`);
        assert.ok(!body.includes(Secret), `${target}: the answer holds the secret`);
      }
      assert.strictEqual((await request(port, '/', 'DELETE')).status, 405);
      for (const [target, text] of [['/', 'the page'], ['/index.html?x=1', 'the page'], ['/sub/', 'the sub folder']]) {
        const { status, body } = await request(port, target);
        assert.strictEqual(status, 200, target + ' after the hostile paths');
        assert.ok(body.includes(text), target + ': ' + body);
      }
    } finally {
      server.close();
    }
  },

  // A port taken, one out of range, one that is no number: one line, exit status 1 (the server) or
  // 2 (run-web.sh, before it installs or builds anything).
  async ports() {
    const taken = await serve({ '/': served });
    const port = String(taken.address().port);
    try {
      const runs = [
        [['node', path.join(source, 'tools/web_server.js'), served, port], 1, 'port ' + port + ' is taken'],
        [['node', path.join(source, 'tools/web_server.js'), served, 'abc'], 1, '"abc" is no port'],
        [['node', path.join(source, 'tools/web_server.js'), served, '70000'], 1, '"70000" is no port'],
        [['bash', path.join(source, 'tools/run-web.sh'), 'abc'], 2, '"abc" is no port'],
        [['bash', path.join(source, 'tools/run-web.sh'), '0'], 2, '"0" is no port'],
      ];
      for (const [command, expectedStatus, expectedText] of runs) {
        // Asynchronous, so that the taken port's server here goes on answering meanwhile.
        const { status, stdout, stderr } = await run(command);
        const what = command.slice(1).join(' ');
        assert.strictEqual(status, expectedStatus, what + ': exit status; ' + stderr);
        assert.strictEqual(stdout, '', what + ': standard output');
        const lines = stderr.split('\n').filter((line) => line !== '');
        assert.strictEqual(lines.length, 1, what + ': one line, not ' + JSON.stringify(stderr));
        assert.ok(lines[0].includes(expectedText), what + ': ' + lines[0]);
        assert.ok(lines[0].includes('choose another: bash tools/run-web.sh PORT'), what + ': ' + lines[0]);
      }
    } finally {
      taken.close();
    }
  },
};

function run([program, ...args]) {
  return new Promise((resolve) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '', stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr });
    });
  });
}

(async () => {
  const name = process.argv[2];
  if (!cases[name]) throw new Error('no case ' + name + '; the cases: ' + Object.keys(cases).join(', '));
  try {
    await cases[name]();
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log('web_server_test ' + name + ': passed');
})().catch((error) => {
  console.error('web_server_test ' + process.argv[2] + ': ' + (error.stack || error));
  process.exit(1);
});
