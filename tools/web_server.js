// A static file server on 127.0.0.1 for tools/run-web.sh and the page's tests: each folder given is
// served at its own prefix ('/' for the first). Whatever a request holds, it gets an answer and the
// server goes on: a path that is no plain one gets 400, one that names no file 404. Whatever a client
// does, the server holds a piece of a file for it, never the file, and never a copy per request.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const { pipeline } = require('stream');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
};

// A name in a served path: no '.' or '..' (nor any hidden file), no backslash, no control character.
const isPlainName = (name) => name !== '' && !name.startsWith('.') && !/[\\\x00-\x1f\x7f]/.test(name);

// The file a request's target names under the mounts, or the status that answers it instead: 400
// for a target that is not a plain path (an escape that decodes to no UTF-8, a NUL, a way out of
// the folder, an absolute path), 404 for one under no mount. A folder's name gives its index.html.
function fileOf(mounts, target) {
  if (!target.startsWith('/')) return { status: 400 };
  let decoded;
  try {
    decoded = decodeURIComponent(target.split(/[?#]/, 1)[0]);
  } catch (error) {
    return { status: 400 };
  }
  for (const [prefix, root] of Object.entries(mounts)) {
    if (!decoded.startsWith(prefix)) continue;
    let relative = decoded.slice(prefix.length);
    if (relative === '' || relative.endsWith('/')) relative += 'index.html';
    const names = relative.split('/');
    if (!names.every(isPlainName)) return { status: 400 };
    const base = path.resolve(root), file = path.join(base, ...names);
    if (!file.startsWith(base + path.sep)) return { status: 400 };
    return { file };
  }
  return { status: 404 };
}

function answer(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(text + '\n');
}

// One request: its file streamed, each piece read only once the connection has taken the one
// before (the socket's backpressure), so that a client who never reads holds a piece, not the file.
function answerRequest(mounts, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') return answer(response, 405, 'only GET and HEAD');
  const { file, status } = fileOf(mounts, request.url);
  if (!file) return answer(response, status, status === 400 ? 'bad request' : 'not found');
  fs.stat(file, (error, stats) => {
    if (response.destroyed) return;
    if (error || !stats.isFile()) return answer(response, 404, 'not found');
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store',
      'Content-Length': stats.size,
    });
    if (request.method === 'HEAD') return response.end();
    // A file that went meanwhile, or a client gone: the connection ends, the file is closed.
    pipeline(fs.createReadStream(file), response, (failure) => { if (failure) response.destroy(); });
  });
}

// Requests of a connection are answered one at a time, in order: the next is begun once the one
// before has been sent or the connection has gone. A client that sends a thousand requests at once
// and reads nothing has one answer under way; Node's parser stops reading the rest of them while the
// socket takes nothing.
function serve(mounts, port = 0) {
  const waiting = new WeakMap();  // a socket's requests not yet answered, the first one under way
  const server = http.createServer((request, response) => {
    const socket = request.socket;
    let queue = waiting.get(socket);
    if (!queue) {
      queue = [];
      waiting.set(socket, queue);
      socket.once('close', () => { queue.length = 0; });
    }
    const next = () => {
      if (queue[0] !== begin) return;
      queue.shift();
      if (queue.length > 0 && !socket.destroyed) queue[0]();
    };
    const begin = () => answerRequest(mounts, request, response);
    response.once('close', next);
    queue.push(begin);
    if (queue.length === 1) begin();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

module.exports = { serve };

// Why the server cannot listen on the port, in one line.
function listenFailure(port, error) {
  const another = '; choose another: bash tools/run-web.sh PORT';
  if (error.code === 'EADDRINUSE') return `port ${port} is taken (another program listens on it)${another}`;
  if (error.code === 'EACCES') return `port ${port} is not open to this user (below 1024 only root may listen)${another}`;
  if (error.code === 'ERR_SOCKET_BAD_PORT') return `${JSON.stringify(port)} is no port (a number from 1 to 65535)${another}`;
  return `cannot listen on port ${port}: ${error.message}${another}`;
}

if (require.main === module) {
  const root = process.argv[2], portText = process.argv[3] || '8080';
  const port = /^[0-9]+$/.test(portText) ? Number(portText) : NaN;
  serve({ '/': root }, port).then((server) => {
    console.log('quorvale: the page is at http://127.0.0.1:' + server.address().port + '/ (Ctrl-C ends)');
  }, (error) => {
    console.error('quorvale: ' + listenFailure(portText, error));
    process.exit(1);
  });
}
