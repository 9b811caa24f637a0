// A static file server on 127.0.0.1 for tools/run-web.sh and the page's tests: each folder given is
// served at its own prefix ('/' for the first).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };

function serve(mounts, port = 0) {
  const server = http.createServer((request, response) => {
    const url = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    for (const [prefix, root] of Object.entries(mounts)) {
      if (!url.startsWith(prefix)) continue;
      const relative = url.slice(prefix.length) || 'index.html';
      const file = path.resolve(root, relative);
      if (!file.startsWith(path.resolve(root) + path.sep)) break;  // no way out of the folder
      fs.readFile(file, (error, data) => {
        if (error) {
          response.writeHead(404);
          response.end('not found');
          return;
        }
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
        response.end(data);
      });
      return;
    }
    response.writeHead(404);
    response.end('not found');
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2], port = Number(process.argv[3] || 8080);
  serve({ '/': root }, port).then((server) => {
    console.log('quorvale: the page is at http://127.0.0.1:' + server.address().port + '/ (Ctrl-C ends)');
  });
}
