// Headless Chromium driven through its debugging pipe (file descriptors 3 and 4, messages ended by
// a NUL), so the tests need no package of their own. No name lookups leave the machine.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The browser: CHROMIUM where it names one, else the first on PATH; '' when there is none.
function findChromium() {
  if (process.env.CHROMIUM) {
    try {
      fs.accessSync(process.env.CHROMIUM, fs.constants.X_OK);
      return process.env.CHROMIUM;
    } catch (error) {
      return '';
    }
  }
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name]).toString().trim();
    } catch (error) { /* next */ }
  }
  return '';
}

async function launch({ width = 1280, height = 960 } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-chromium-'));
  const flags = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', '--mute-audio',
    '--disable-dev-shm-usage',  // a container's /dev/shm is often too small for it
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    '--user-data-dir=' + profile, '--window-size=' + width + ',' + height, '--remote-debugging-pipe',
    'about:blank',
  ];
  if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');  // Chromium refuses root otherwise
  // A process group of its own, so that its helper processes end with it.
  const chromium = findChromium();
  if (!chromium) throw new Error('no chromium (CHROMIUM: ' + (process.env.CHROMIUM || 'unset') + ', nor on PATH)');
  // Its temporary files too go in the profile's folder (it leaves a folder of its own in the
  // temporary folder when it is killed), removed with it.
  const child = spawn(chromium, flags, {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true, env: { ...process.env, TMPDIR: profile },
  });
  let stderr = '';
  child.stdio[2].on('data', (chunk) => { stderr += chunk; });
  const toChromium = child.stdio[3], fromChromium = child.stdio[4];
  let nextId = 1, buffered = '';
  const pending = new Map();
  const listeners = [];
  fromChromium.on('data', (chunk) => {
    buffered += chunk.toString();
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { resolve, reject } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(message.error.message));
        else resolve(message.result);
      } else {
        for (const listener of listeners) listener(message);
      }
    }
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  exited.then(() => {
    for (const { reject } of pending.values()) reject(new Error('chromium ended: ' + stderr.slice(-2000)));
  });

  function send(method, params = {}, sessionId) {
    const id = nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    toChromium.write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
  }

  // A page: its own session, with Runtime for evaluation; beforeScripts run in it before the page's own.
  async function openPage(url, { beforeScripts = [] } = {}) {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const page = {
      send: (method, params) => send(method, params, sessionId),
      async evaluate(expression) {
        const result = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, sessionId);
        if (result.exceptionDetails) throw new Error('in the page: ' + JSON.stringify(result.exceptionDetails).slice(0, 800));
        return result.result.value;
      },
      async waitFor(expression, timeoutMs = 20000) {
        const until = Date.now() + timeoutMs;
        for (;;) {
          if (await page.evaluate(expression)) return;
          if (Date.now() > until) throw new Error('timed out waiting for ' + expression);
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      },
      console: [],
    };
    listeners.push((message) => {
      if (message.sessionId === sessionId && message.method === 'Runtime.consoleAPICalled')
        page.console.push(message.params.args.map((arg) => arg.value).join(' '));
      if (message.sessionId === sessionId && message.method === 'Runtime.exceptionThrown')
        page.console.push('exception: ' + JSON.stringify(message.params.exceptionDetails).slice(0, 800));
    });
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    for (const source of beforeScripts) await page.send('Page.addScriptToEvaluateOnNewDocument', { source });
    const loaded = new Promise((resolve) => listeners.push((message) => {
      if (message.sessionId === sessionId && message.method === 'Page.loadEventFired') resolve();
    }));
    await page.send('Page.navigate', { url });
    await loaded;
    return page;
  }

  async function close() {
    try { await Promise.race([send('Browser.close'), new Promise((resolve) => setTimeout(resolve, 3000))]); } catch (error) { /* gone */ }
    try { process.kill(-child.pid, 'SIGKILL'); } catch (error) { /* gone already */ }
    await exited;
    try { fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); } catch (error) { /* left in the temporary folder */ }
  }

  return { send, openPage, close, pid: child.pid };
}

module.exports = { findChromium, launch };
