// The web page's figures: the sizes of what a server sends (raw and gzipped), page load to the
// start control and from the click to the first picture painted (with sound and muted), and the tab's CPU while the status cycle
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
  for (const file of ['index.html', 'favicon.png', 'quorvale.js', 'quorvale.wasm']) {
    console.log(`${file}: ${raw(file)} bytes, ${gzipped(file)} gzipped`);
    pageTotal += gzipped(file);
  }
  const verdict = (bytes) => (bytes < SizeTargetBytes ? '' : ': MISSED');
  console.log(`the page (index.html, favicon.png, quorvale.js, quorvale.wasm): ${pageTotal} bytes gzipped (target < ${SizeTargetBytes})${verdict(pageTotal)}`);
  const single = gzipped('quorvale.html');
  console.log(`quorvale.html, one file: ${raw('quorvale.html')} bytes, ${single} gzipped (target < ${SizeTargetBytes})${verdict(single)}`);
}

async function cpuTimes(browser) {
  const { processInfo } = await browser.send('SystemInfo.getProcessInfo');
  const byType = {};
  for (const process of processInfo) byType[process.type] = (byType[process.type] || 0) + process.cpuTime;
  return byType;
}

// What Chromium charges any page for redrawing as often: a page of nothing but a canvas of the
// same size, a strip of which is drawn anew each time a timer fires, as often as the page's picture
// changes in the status cycle.
const FloorPage = `<!doctype html><body style="margin:0;background:#000"><canvas width="720" height="400"
  style="width:100vw;height:75vw"></canvas><script>
  const context = document.querySelector('canvas').getContext('2d');
  const strip = new ImageData(720, 16);
  let n = 0;
  setInterval(() => { strip.data.fill(n++ & 1 ? 255 : 0); context.putImageData(strip, 0, 384); }, 1000 / DRAWS);
</script></body>`;

async function busyOver(page, browser, seconds) {
  await page.send('Performance.enable', { timeDomain: 'timeTicks' });
  const metric = async () => Object.fromEntries((await page.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metric(), cpuBefore = await cpuTimes(browser);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = await metric(), cpuAfter = await cpuTimes(browser);
  const elapsed = after.Timestamp - before.Timestamp;
  const percent = (value) => (100 * value / elapsed).toFixed(3) + '%';
  const kinds = Object.keys(cpuAfter).filter((type) => cpuAfter[type] - (cpuBefore[type] || 0) > 0);
  return `over ${elapsed.toFixed(1)} s the main thread busy ${percent(after.TaskDuration - before.TaskDuration)}` +
    ` (script ${percent(after.ScriptDuration - before.ScriptDuration)}); CPU by process: ` +
    kinds.map((type) => `${type} ${percent(cpuAfter[type] - (cpuBefore[type] || 0))}`).join(', ');
}

// A click on the start control as the person's (a user activation, which lets the sound start), and
// when the page took it.
async function clickStart(page) {
  await page.evaluate(`window.addEventListener('click', () => { window.clickedAt = performance.now(); }, { capture: true, once: true })`);
  const box = await page.evaluate(`(() => { const r = document.getElementById('start').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
  await page.waitFor('performance.getEntriesByName("quorvale-first-picture").length > 0');
  return page.evaluate('performance.getEntriesByName("quorvale-first-picture")[0].startTime - window.clickedAt');
}

// Page load to the start control and the click to the first picture painted, each load in a
// browser of its own (the first audio context of a browser is the one that costs), with sound and
// with ?mute.
const FirstPictureLoads = 5;
async function firstPicture(server) {
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const range = (values) => {
    const sorted = values.slice().sort((a, b) => a - b);
    return `median ${sorted[sorted.length >> 1].toFixed(1)} ms (${sorted[0].toFixed(1)}-${sorted[sorted.length - 1].toFixed(1)})`;
  };
  for (const [what, query] of [['with sound', ''], ['muted (?mute)', '?mute']]) {
    const readies = [], firsts = [];
    for (let i = 0; i < FirstPictureLoads; ++i) {
      const browser = await launch();
      try {
        const page = await browser.openPage(url + query);
        await page.waitFor('performance.getEntriesByName("quorvale-ready").length > 0');
        readies.push(await page.evaluate('performance.getEntriesByName("quorvale-ready")[0].startTime'));
        firsts.push(await clickStart(page));
      } finally {
        await browser.close();
      }
    }
    console.log(`${what}, over ${FirstPictureLoads} loads: page load to the start control ready ${range(readies)};` +
      ` click to the first picture painted ${range(firsts)}`);
  }
}

async function live() {
  const floorDir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'quorvale-floor-'));
  const server = await serve({ '/floor/': floorDir, '/': webDir });
  await firstPicture(server);
  const browser = await launch();
  try {
    const page = await browser.openPage('http://127.0.0.1:' + server.address().port + '/' + (process.env.PAGE_QUERY || ''));
    await page.waitFor('performance.getEntriesByName("quorvale-ready").length > 0');
    await clickStart(page);

    await new Promise((resolve) => setTimeout(resolve, 6000));  // the reveal is over: the status cycle
    await page.evaluate(`(() => { window.__draws = 0; const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) { ++window.__draws; return put.apply(this, args); }; })()`);
    console.log('the status cycle: ' + await busyOver(page, browser, seconds));
    const draws = await page.evaluate('window.__draws') / seconds;
    await page.send('Page.navigate', { url: 'about:blank' });

    fs.writeFileSync(path.join(floorDir, 'index.html'), FloorPage.replace('DRAWS', draws.toFixed(2)));
    const floor = await browser.openPage('http://127.0.0.1:' + server.address().port + '/floor/');
    await new Promise((resolve) => setTimeout(resolve, 2000));
    console.log(`a bare canvas drawn ${draws.toFixed(1)} times a second (the floor): ` + await busyOver(floor, browser, seconds));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(floorDir, { recursive: true, force: true });
  }
}

(async () => {
  sizes();
  await live();
})().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
