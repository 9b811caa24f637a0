// The web page's figures: the sizes of what a server sends (raw and gzipped), page load to the
// start control and from the click to the first picture, and the tab's CPU while the status cycle
// runs, from Chromium's own metrics (the renderer's main-thread task time and each process's CPU).
//   node page_figures.js WEB_DIR [SECONDS]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { launch } = require('../../tests/web/chromium_pipe');
const { serve } = require('../../tools/web_server');

const webDir = process.argv[2];
const seconds = Number(process.argv[3] || 20);
const SizeTargetBytes = 100 * 1000;

function sizes() {
  const gzipped = (file) => zlib.gzipSync(fs.readFileSync(path.join(webDir, file)), { level: 9 }).length;
  const raw = (file) => fs.statSync(path.join(webDir, file)).size;
  let pageTotal = 0;
  for (const file of ['index.html', 'quorvale.js', 'quorvale.wasm']) {
    console.log(`${file}: ${raw(file)} bytes, ${gzipped(file)} gzipped`);
    pageTotal += gzipped(file);
  }
  const verdict = (bytes) => (bytes < SizeTargetBytes ? '' : ': MISSED');
  console.log(`the page (index.html, quorvale.js, quorvale.wasm): ${pageTotal} bytes gzipped (target < ${SizeTargetBytes})${verdict(pageTotal)}`);
  const single = gzipped('quorvale.html');
  console.log(`quorvale.html, one file: ${raw('quorvale.html')} bytes, ${single} gzipped (target < ${SizeTargetBytes})${verdict(single)}`);
}

async function cpuTimes(browser) {
  const { processInfo } = await browser.send('SystemInfo.getProcessInfo');
  const byType = {};
  for (const process of processInfo) byType[process.type] = (byType[process.type] || 0) + process.cpuTime;
  return byType;
}

async function live() {
  const server = await serve({ '/': webDir });
  const browser = await launch();
  try {
    const page = await browser.openPage('http://127.0.0.1:' + server.address().port + '/' + (process.env.PAGE_QUERY || ''));
    await page.waitFor('performance.getEntriesByName("quorvale-ready").length > 0');
    const ready = await page.evaluate('performance.getEntriesByName("quorvale-ready")[0].startTime');
    const clicked = await page.evaluate('(document.getElementById("start").click(), performance.now())');
    await page.waitFor('performance.getEntriesByName("quorvale-first-picture").length > 0');
    const first = await page.evaluate('performance.getEntriesByName("quorvale-first-picture")[0].startTime');
    console.log(`page load to the start control ready: ${ready.toFixed(1)} ms; click to the first picture: ${(first - clicked).toFixed(1)} ms`);

    await new Promise((resolve) => setTimeout(resolve, 6000));  // the reveal is over: the status cycle
    await page.send('Performance.enable', { timeDomain: 'timeTicks' });
    const metric = async () => Object.fromEntries((await page.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metric(), cpuBefore = await cpuTimes(browser);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const after = await metric(), cpuAfter = await cpuTimes(browser);
    const elapsed = after.Timestamp - before.Timestamp;
    const percent = (value) => (100 * value / elapsed).toFixed(3) + '%';
    console.log(`status cycle over ${elapsed.toFixed(1)} s: the page's main thread busy ${percent(after.TaskDuration - before.TaskDuration)}` +
      ` (script ${percent(after.ScriptDuration - before.ScriptDuration)})`);
    console.log('CPU by process kind: ' + Object.keys(cpuAfter).map((type) => `${type} ${percent(cpuAfter[type] - (cpuBefore[type] || 0))}`).join(', '));
  } finally {
    await browser.close();
    server.close();
  }
}

(async () => {
  sizes();
  await live();
})().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
