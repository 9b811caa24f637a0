// The page's server (tools/web_server.js) against clients that send the same request a thousand
// times down one connection and read nothing: its resident memory before, at most while they
// hold on, and after they have hung up.
//   node bench/web/server_memory.js FOLDER [FILE] [REQUESTS] [CONNECTIONS]   (default /quorvale.wasm, 1000, 3)
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');

const [folder, file = '/quorvale.wasm', requests = '1000', connections = '3'] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node bench/web/server_memory.js FOLDER [FILE] [REQUESTS] [CONNECTIONS]');
  process.exit(2);
}
const server = path.join(__dirname, '../../tools/web_server.js');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function memoryMb(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'latin1');
  const kb = (name) => Number(status.match(new RegExp(name + ':\\s+(\\d+) kB'))[1]);
  return { now: kb('VmRSS') / 1024, peak: kb('VmHWM') / 1024 };
}

(async () => {
  const script = `require(${JSON.stringify(server)}).serve({ '/': ${JSON.stringify(path.resolve(folder))} })` +
                 '.then((s) => console.log(s.address().port));';
  const child = spawn(process.execPath, ['-e', script], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve) => child.stdout.once('data', (chunk) => resolve(Number(String(chunk)))));
  const size = fs.statSync(path.join(folder, file)).size;
  const before = memoryMb(child.pid);
  const sockets = [];
  for (let i = 0; i < Number(connections); i++) {
    const socket = net.connect(port, '127.0.0.1');
    socket.pause();
    await new Promise((resolve) => socket.once('connect', resolve));
    socket.write(`GET ${file} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`.repeat(Number(requests)));
    sockets.push(socket);
  }
  await sleep(5000);
  const during = memoryMb(child.pid);
  for (const socket of sockets) socket.destroy();
  await sleep(2000);
  const after = memoryMb(child.pid);
  child.kill();
  console.log(`${connections} connections x ${requests} requests of ${file} (${(size / 1024).toFixed(0)} KB), none read:`);
  console.log(`  the server's memory: ${before.now.toFixed(0)} MB before, ${during.peak.toFixed(0)} MB at most, ` +
              `${after.now.toFixed(0)} MB after they hung up`);
})();
