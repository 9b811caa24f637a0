// A static file server on 127.0.0.1 for tools/run-web.sh and the page's tests: each folder given is
// served at its own prefix ('/' for the first). Whatever a request holds, it gets an answer and the
// server goes on: a path that is no plain one gets 400, one that names no file 404.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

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

function serve(mounts, port = 0) {
  const server = http.createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') return answer(response, 405, 'only GET and HEAD');
    const { file, status } = fileOf(mounts, request.url);
    if (!file) return answer(response, status, status === 400 ? 'bad request' : 'not found');
    fs.readFile(file, (error, data) => {
      if (error) return answer(response, 404, 'not found');
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
      response.end(request.method === 'HEAD' ? undefined : data);
    });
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
