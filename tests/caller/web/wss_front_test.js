// The sysops guide's wss:// front for web callers, for real: Debian's HAProxy terminating TLS (a
// certificate the test makes with openssl) in TCP mode, with send-proxy-v2, in front of
// `quorvale --serve --proxy-protocol`; a client speaking TLS, the WebSocket upgrade and its frames
// (Node's tls, no WebSocket library) gets the 101 with its accept value and the title's first
// picture in binary frames, and the service's log names the client's own address and port.
//   node wss_front_test.js   (QUORVALE_PROGRAM: the program)
'use strict';
const { spawn, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { freePort, missingToolExit, scratchFolder } = require('./caller_harness');
const tls = require('tls');

const program = process.env.QUORVALE_PROGRAM;
const haproxyProgram = '/usr/sbin/haproxy';
const scratch = scratchFolder('quorvale-wss-');
const missingTool = missingToolExit('wss_front_test', scratch);

// HAProxy's configuration for the front, as the sysops guide gives it (the ports and paths the test's).
function haproxyConfig(front, box, pem) {
  return ['global', '    maxconn 100', 'defaults', '    mode tcp', '    timeout connect 5s', '    timeout client 10m',
          '    timeout server 10m', 'frontend web_callers', `    bind 127.0.0.1:${front} ssl crt ${pem}`,
          '    default_backend boxes', 'backend boxes', `    server box1 127.0.0.1:${box} send-proxy-v2`, ''].join('\n');
}

function waitFor(condition, timeoutMs) {
  return new Promise((resolve) => {
    const start = Date.now();
    const look = () => {
      if (condition()) resolve(true);
      else if (Date.now() - start > timeoutMs) resolve(false);
      else setTimeout(look, 20);
    };
    look();
  });
}

// The server's frames at the start of bytes: [{opcode, payload}], and what is left.
function takeFrames(bytes) {
  const frames = [];
  let at = 0;
  while (bytes.length - at >= 2) {
    let length = bytes[at + 1] & 0x7f, header = 2;
    if (length === 126) {
      if (bytes.length - at < 4) break;
      length = bytes.readUInt16BE(at + 2), header = 4;
    } else if (length === 127) {
      if (bytes.length - at < 10) break;
      length = Number(bytes.readBigUInt64BE(at + 2)), header = 10;
    }
    if (bytes.length - at < header + length) break;
    frames.push({ opcode: bytes[at] & 0x0f, payload: bytes.subarray(at + header, at + header + length) });
    at += header + length;
  }
  return { frames, rest: bytes.subarray(at) };
}

async function main() {
  if (!program) throw new Error('QUORVALE_PROGRAM must be set');
  if (!fs.existsSync(haproxyProgram)) missingTool('no HAProxy (Debian\'s package haproxy)');
  if (spawnSync('sh', ['-c', 'command -v openssl']).status !== 0) missingTool('no openssl (Debian\'s package openssl)');
  const key = path.join(scratch, 'key.pem'), cert = path.join(scratch, 'cert.pem'), pem = path.join(scratch, 'front.pem');
  const made = spawnSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
                                     '-keyout', key, '-out', cert, '-days', '1', '-subj', '/CN=localhost'], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error('openssl made no certificate: ' + made.stderr);
  fs.writeFileSync(pem, Buffer.concat([fs.readFileSync(cert), fs.readFileSync(key)]));
  const box = await freePort(), front = await freePort();
  const service = spawn(program, ['--serve', '127.0.0.1:' + box, '--proxy-protocol'],
                        { env: { ...process.env, QUORVALE_TIME: '21:00:00.00' }, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  service.stderr.on('data', (chunk) => { log += chunk; });
  fs.writeFileSync(path.join(scratch, 'haproxy.cfg'), haproxyConfig(front, box, pem));
  const haproxy = spawn(haproxyProgram, ['-db', '-f', path.join(scratch, 'haproxy.cfg')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let haproxyErrors = '';
  haproxy.stderr.on('data', (chunk) => { haproxyErrors += chunk; });
  const ended = (child) => new Promise((resolve) => child.on('exit', resolve));
  const serviceEnded = ended(service), haproxyEnded = ended(haproxy);
  try {
    if (!(await waitFor(() => log.includes('taking calls'), 10000))) throw new Error('the service did not start: ' + log);
    // HAProxy listens once a TLS connection to it completes.
    let socket = null;
    for (let tries = 0; tries < 100 && !socket; ++tries) {
      socket = await new Promise((resolve) => {
        const s = tls.connect({ host: '127.0.0.1', port: front, rejectUnauthorized: false, servername: 'localhost' },
                              () => resolve(s));
        s.on('error', () => resolve(null));
      });
      if (!socket) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    if (!socket) throw new Error('no TLS connection to HAProxy: ' + haproxyErrors);
    const clientPort = socket.localPort;
    const wsKey = crypto.randomBytes(16).toString('base64');
    const accept = crypto.createHash('sha1').update(wsKey + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
    socket.write('GET / HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                 'Sec-WebSocket-Key: ' + wsKey + '\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: binary\r\n\r\n');
    let received = Buffer.alloc(0), head = null, data = Buffer.alloc(0);
    const binaryOnly = { ok: true };
    socket.on('data', (chunk) => {
      received = Buffer.concat([received, chunk]);
      if (head === null) {
        const end = received.indexOf('\r\n\r\n');
        if (end < 0) return;
        head = received.subarray(0, end).toString('latin1');
        received = received.subarray(end + 4);
      }
      const { frames, rest } = takeFrames(received);
      received = rest;
      for (const frame of frames) {
        if (frame.opcode !== 2) binaryOnly.ok = false;
        data = Buffer.concat([data, frame.payload]);
      }
    });
    const headline = 'while lamers found their way to the internet,';
    if (!(await waitFor(() => data.includes(headline), 20000)))
      throw new Error('no first picture through the wss front; the answer: ' + head + '; the log: ' + log);
    if (!head.startsWith('HTTP/1.1 101 ') || !head.includes('Sec-WebSocket-Accept: ' + accept) ||
        !head.includes('Sec-WebSocket-Protocol: binary'))
      throw new Error('the answer is not the upgrade: ' + head);
    if (!binaryOnly.ok) throw new Error('a frame of the stream that is not binary');
    console.log('wss_front_test: the title\'s first picture in binary frames through HAProxy\'s TLS');
    socket.destroy();
    const logged = '127.0.0.1:' + clientPort + ': hung up';
    if (!(await waitFor(() => log.includes(logged), 15000))) throw new Error('the log does not name the client (' + logged + '): ' + log);
    console.log('wss_front_test: ' + log.trim().split('\n').pop());
  } finally {
    haproxy.kill('SIGTERM');
    service.kill('SIGTERM');
    await Promise.race([Promise.all([serviceEnded, haproxyEnded]), new Promise((resolve) => setTimeout(resolve, 15000))]);
    haproxy.kill('SIGKILL');
    service.kill('SIGKILL');
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log('wss_front_test: passed');
}

main().catch((error) => {
  console.error('wss_front_test: ' + (error.stack || error));
  process.exit(1);
});
