// The web page's figures: the sizes of what a server sends (raw and gzipped), page load to the
// start control and from the click to the first picture painted (with sound and muted), and what
// the status cycle costs: the renderer's main-thread task time and each process's CPU from
// Chromium's own metrics, and the CPU and wakes of all of Chromium's processes together (from
// /proc: their threads' run time and voluntary context switches, each the end of a sleep) against
// 1.0% of a core and 80 wakes a second, beside a blank page in the same browser and a bare canvas
// drawn as often in the same way (what any page that shows those changes pays).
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
  for (const file of ['index.html', 'favicon.png', 'poster.png', 'quorvale.js', 'quorvale.wasm']) {
    console.log(`${file}: ${raw(file)} bytes, ${gzipped(file)} gzipped`);
    pageTotal += gzipped(file);
  }
  const verdict = (bytes) => (bytes < SizeTargetBytes ? '' : ': MISSED');
  console.log(`the page (index.html, favicon.png, poster.png, quorvale.js, quorvale.wasm): ${pageTotal} bytes gzipped (target < ${SizeTargetBytes})${verdict(pageTotal)}`);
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
// same size, drawn as the page draws (desynchronized, a strip of lines through a canvas of their
// own), a strip of it anew each time a timer fires, as often as the page's picture changes in the
// status cycle.
const FloorPage = `<!doctype html><body style="margin:0;background:#000"><canvas width="WIDTH" height="HEIGHT"
  style="width:100vw;height:75vw"></canvas><script>
  const context = document.querySelector('canvas').getContext('2d', { desynchronized: true });
  const lines = document.createElement('canvas');
  lines.width = 720;
  lines.height = 16;
  const linesContext = lines.getContext('2d');
  let n = 0;
  setInterval(() => {
    linesContext.putImageData(new ImageData(new Uint8ClampedArray(720 * 16 * 4).fill(n++ & 1 ? 255 : 0), 720, 16), 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(lines, 0, 0, 720, 16, 0, HEIGHT * 384 / 400, WIDTH, HEIGHT * 16 / 400);
  }, 1000 / DRAWS);
</script></body>`;

// All of Chromium's processes (the browser's process group): their threads' CPU seconds and the
// times they went to sleep, each ended by a wake.
function chromiumTotals(browserPid) {
  let cpuNs = 0, wakes = 0;
  for (const pid of fs.readdirSync('/proc').filter((name) => /^[0-9]+$/.test(name))) {
    let tasks;
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]) !== browserPid) continue;
      tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch (error) {
      continue;  // gone meanwhile
    }
    for (const tid of tasks) {
      try {
        cpuNs += Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
        wakes += Number(fs.readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8').match(/^voluntary_ctxt_switches:\s*(\d+)/m)[1]);
      } catch (error) { /* gone meanwhile */ }
    }
  }
  return { cpuNs, wakes };
}

async function chromiumOver(browser, seconds) {
  const before = chromiumTotals(browser.pid), start = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = chromiumTotals(browser.pid), elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  return { percent: 100 * (after.cpuNs - before.cpuNs) / 1e9 / elapsed, wakes: (after.wakes - before.wakes) / elapsed };
}

const CpuTargetPercent = 1.0, WakesTarget = 80;
function chromiumLine(figures, judged) {
  const line = `${figures.percent.toFixed(3)}% of a core, ${figures.wakes.toFixed(1)} wakes a second`;
  if (!judged) return line;
  const met = figures.percent <= CpuTargetPercent && figures.wakes <= WakesTarget;
  return line + ` (target <= ${CpuTargetPercent}% and <= ${WakesTarget} wakes a second${met ? ')' : ': MISSED)'}`;
}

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
    await page.evaluate(`(() => { window.__draws = 0; const draw = CanvasRenderingContext2D.prototype.drawImage;
      CanvasRenderingContext2D.prototype.drawImage = function (...args) { ++window.__draws; return draw.apply(this, args); }; })()`);
    const [cycle, chromium] = await Promise.all([busyOver(page, browser, seconds), chromiumOver(browser, seconds)]);
    console.log('the status cycle: ' + cycle);
    console.log('  all of Chromium\'s processes: ' + chromiumLine(chromium, true));
    const draws = await page.evaluate('window.__draws') / seconds;
    const size = await page.evaluate('({ width: document.getElementById("display").width, height: document.getElementById("display").height })');
    await page.send('Page.close');

    const blank = await browser.openPage('about:blank');
    await new Promise((resolve) => setTimeout(resolve, 5000));
    console.log('a blank page in the same browser: all of Chromium\'s processes ' + chromiumLine(await chromiumOver(browser, seconds)));
    await blank.send('Page.close');

    fs.writeFileSync(path.join(floorDir, 'index.html'),
      FloorPage.replace(/DRAWS/g, draws.toFixed(2)).replace(/WIDTH/g, size.width).replace(/HEIGHT/g, size.height));
    const floor = await browser.openPage('http://127.0.0.1:' + server.address().port + '/floor/');
    await new Promise((resolve) => setTimeout(resolve, 5000));
    const [floorCycle, floorChromium] = await Promise.all([busyOver(floor, browser, seconds), chromiumOver(browser, seconds)]);
    console.log(`a bare ${size.width}x${size.height} canvas drawn ${draws.toFixed(1)} times a second (the floor): ` + floorCycle);
    console.log('  all of Chromium\'s processes: ' + chromiumLine(floorChromium));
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
