// What the web callers' tests share: a scratch folder of the test's own, the way out for a tool that
// is missing (skipped, or a failure where CI is set), and a free port of 127.0.0.1.
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

function scratchFolder(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// A function that ends the test named for a missing tool, its scratch folder removed.
function missingToolExit(testName, scratch) {
  return (why) => {
    const inCi = process.env.CI !== undefined;
    console.log(testName + ': ' + why + (inCi ? ': CI is set, so a missing tool is a failure' : ': skipped'));
    fs.rmSync(scratch, { recursive: true, force: true });
    process.exit(inCi ? 1 : 77);
  };
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

module.exports = { scratchFolder, missingToolExit, freePort };
