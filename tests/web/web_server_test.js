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

// A file of some size, so that a copy of it per request shows in the server's memory.
const BigFileBytes = 8 << 20;
fs.writeFileSync(path.join(served, 'big.bin'), Buffer.alloc(BigFileBytes, 'q'));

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

// The server as a process of its own, whose memory can be read: its port once it listens.
function serverProcess() {
  const script = `require(${JSON.stringify(path.join(source, 'tools/web_server.js'))}).serve({ '/': ${JSON.stringify(served)} })` +
                 '.then((server) => console.log(server.address().port));';
  const child = spawn(process.execPath, ['-e', script], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', (chunk) => resolve({ child, port: Number(String(chunk).trim()) }));
    child.once('exit', (status) => reject(new Error('the server ended with ' + status)));
  });
}

// Its resident memory now and at its peak, in MB, from /proc.
function memoryOf(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'latin1');
  const kb = (name) => Number(status.match(new RegExp(name + ':\\s+(\\d+) kB'))[1]);
  return { now: kb('VmRSS') / 1024, peak: kb('VmHWM') / 1024 };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

  // Clients that send hundreds of requests for a large file down one connection each and read
  // nothing: the server holds a piece of the file for each, not a copy a request (200 requests of
  // 8 MB on three connections would be 4.8 GB), and gives the memory back when they hang up. A
  // client that then reads gets its answers whole and in order.
  async pipelined() {
    const { child, port } = await serverProcess();
    try {
      const before = memoryOf(child.pid);
      const requests = 'GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'.repeat(200);
      const clients = [];
      for (let i = 0; i < 3; i++) {
        const socket = net.connect(port, '127.0.0.1');
        socket.pause();
        await new Promise((resolve) => socket.once('connect', resolve));
        socket.write(requests);
        clients.push(socket);
      }
      await sleep(2000);  // as long as the server likes to take in what it was sent
      const during = memoryOf(child.pid);
      console.log(`web_server_test pipelined: the server's memory ${before.now.toFixed(0)} MB before, ` +
                  `${during.peak.toFixed(0)} MB at most with 3 x 200 requests of 8 MB unread`);
      assert.ok(during.peak - before.now < 100, `the server grew by ${(during.peak - before.now).toFixed(0)} MB`);

      // The first client reads: two whole answers, one after the other.
      const reader = clients[0];
      let received = Buffer.alloc(0);
      const answerBytes = (at) => {
        const end = received.indexOf('\r\n\r\n', at);
        return end < 0 ? -1 : end + 4 + BigFileBytes - at;
      };
      await new Promise((resolve) => {
        reader.on('data', (chunk) => {
          received = Buffer.concat([received, chunk]);
          const first = answerBytes(0);
          if (first > 0 && received.length >= first && answerBytes(first) > 0 && received.length >= first + answerBytes(first))
            resolve();
        });
        reader.resume();
      });
      const first = answerBytes(0);
      for (const at of [0, first]) {
        const head = received.subarray(at, received.indexOf('\r\n\r\n', at)).toString('latin1');
        assert.match(head, /^HTTP\/1\.1 200 /, head);
        assert.match(head, new RegExp('Content-Length: ' + BigFileBytes, 'i'), head);
        const body = received.subarray(received.indexOf('\r\n\r\n', at) + 4, at + answerBytes(at));
        assert.ok(body.length === BigFileBytes && body.every((byte) => byte === 0x71), 'an answer holds the file');
      }
      for (const socket of clients) socket.destroy();
      await sleep(1000);
      const after = memoryOf(child.pid);
      assert.ok(after.now - before.now < 50, `the server holds ${(after.now - before.now).toFixed(0)} MB more after they hung up`);
      const { status, body } = await request(port, '/');
      assert.strictEqual(status, 200);
      assert.ok(body.includes('the page'), body);
    } finally {
      child.kill('SIGKILL');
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
