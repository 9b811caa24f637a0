// The capture tool's MP4 as a page that posts it plays it, in Chromium's <video>: it shows its first
// frame at once, then frames only at the times the file gives them (a frame for each change), for
// the run's length; and a moment of it drawn from the video is the capture tool's picture of that
// moment, scaled sharp, in the card's colours.
//   node mp4_in_chromium_test.js   (QUORVALE_CAPTURE names the capture tool; CHROMIUM may name the browser)
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { findChromium, launch } = require('../web/chromium_pipe');
const { readPng } = require('../web/png_pixels');

const captureTool = process.env.QUORVALE_CAPTURE;
const PeriodSeconds = 0.014268167;  // a refresh of the VGA card
const RunSeconds = 6.80 + 3.0;  // "5s x": the program's end at 6.80 s, its last page held 3 s
const TitleAt = 4.5;  // the title after its reveal

function installed(program) {
  try {
    execFileSync('sh', ['-c', 'command -v ' + program], { stdio: 'ignore' });
    return true;
  } catch (error) {
    return false;
  }
}

// The frames' times as the file gives them, in seconds.
function frameTimes(mp4) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v', '-show_entries', 'packet=pts_time',
    '-of', 'csv=p=0', mp4]).toString();
  return out.split('\n').filter((line) => line.trim() !== '').map(Number).sort((a, b) => a - b);
}

// Two files over HTTP from 127.0.0.1, so that the page may read the video's pixels back.
function serve(files) {
  const server = http.createServer((request, response) => {
    const file = files[request.url];
    if (!file) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': file.type, 'Cache-Control': 'no-store' });
    response.end(fs.readFileSync(file.path));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const Page = `<!doctype html><body><video muted playsinline></video><script>
  const video = document.querySelector('video');
  // The frames the browser presents while it plays, by their times in the media; then when it ends.
  window.played = new Promise((resolve, reject) => {
    const presented = [];
    video.onerror = () => reject(new Error('the video: ' + (video.error && video.error.message)));
    // At its own pace until the first frame is shown (the first lasts 0.11 s), then faster.
    const seen = (now, frame) => {
      presented.push(frame.mediaTime);
      video.playbackRate = 4;
      video.requestVideoFrameCallback(seen);
    };
    video.requestVideoFrameCallback(seen);
    video.onended = () => resolve({ presented, duration: video.duration, endedAt: video.currentTime });
    video.src = 'run.mp4';
    video.play().catch(reject);
  });
  // The picture at a moment, as RGB numbers of 1440x1080.
  window.pictureAt = (seconds) => new Promise((resolve) => {
    video.onseeked = () => {
      const canvas = document.createElement('canvas');
      canvas.width = video.videoWidth;
      canvas.height = video.videoHeight;
      const context = canvas.getContext('2d');
      context.drawImage(video, 0, 0);
      const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const rgb = [];
      for (let i = 0; i < rgba.length; i += 4) rgb.push((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
      resolve({ width: canvas.width, height: canvas.height, rgb });
    };
    video.currentTime = seconds;
  });
</script></body>`;

// Where the capture tool's picture has a dot whose eight neighbours share its colour, the video's
// pixel under that dot's centre is that colour: no scaling mixes it, only H.264's loss touches it.
function expectThePicture(shown, png) {
  assert.strictEqual(shown.width, 1440);
  assert.strictEqual(shown.height, 1080);
  let inside = 0, close = 0;
  for (let y = 1; y < png.height - 1; ++y) {
    for (let x = 1; x < png.width - 1; ++x) {
      const colour = png.pixels[y * png.width + x];
      let patch = true;
      for (let dy = -1; dy <= 1 && patch; ++dy)
        for (let dx = -1; dx <= 1 && patch; ++dx) patch = png.pixels[(y + dy) * png.width + x + dx] === colour;
      if (!patch) continue;
      ++inside;
      const got = shown.rgb[Math.floor((y + 0.5) * 1080 / png.height) * 1440 + Math.floor((x + 0.5) * 1440 / png.width)];
      let worst = 0;
      for (const shift of [16, 8, 0]) worst = Math.max(worst, Math.abs(((got >> shift) & 0xFF) - ((colour >> shift) & 0xFF)));
      if (worst <= 12) ++close;
    }
  }
  assert.ok(inside > 10000, 'dots inside patches of one colour: ' + inside);
  assert.ok(close / inside > 0.97, `the video's pixels within 12 of the picture's colour: ${close} of ${inside}`);
}

async function test(scratch) {
  const mp4 = path.join(scratch, 'run.mp4'), title = path.join(scratch, 'title.png');
  execFileSync(captureTool, ['--time', '21:00:00.00', '--keys', '5s x', '--mp4', mp4, '--png', `${TitleAt}s=${title}`]);
  const times = frameTimes(mp4);
  const server = await serve({
    '/': { path: path.join(scratch, 'index.html'), type: 'text/html' },
    '/run.mp4': { path: mp4, type: 'video/mp4' },
  });
  fs.writeFileSync(path.join(scratch, 'index.html'), Page);
  const browser = await launch();
  try {
    const page = await browser.openPage(`http://127.0.0.1:${server.address().port}/`);
    const played = await page.evaluate('window.played');
    assert.ok(Math.abs(played.duration - RunSeconds) < PeriodSeconds, 'the video lasts the run: ' + played.duration);
    assert.ok(Math.abs(played.endedAt - played.duration) < PeriodSeconds, 'played to its end: ' + played.endedAt);
    assert.strictEqual(played.presented[0], 0, 'the first frame shown at once');
    for (const at of played.presented)
      assert.ok(times.some((time) => Math.abs(time - at) < 0.000002), `a frame shown at ${at} s, where the file has none`);
    assert.ok(played.presented.length > 10, 'frames shown while it played: ' + played.presented.length);
    expectThePicture(await page.evaluate(`window.pictureAt(${TitleAt})`), readPng(title));
  } finally {
    await browser.close();
    server.close();
  }
}

(async () => {
  if (!captureTool) throw new Error('QUORVALE_CAPTURE must name the capture tool');
  const missing = [!findChromium() && 'Chromium (Debian\'s package chromium; CHROMIUM names another)',
    !installed('ffmpeg') && 'ffmpeg (Debian\'s package ffmpeg)'].filter(Boolean);
  if (missing.length) {
    // Skipped (77: CTest's skip), but where CI is set every tool is installed and it is a failure.
    const inCi = process.env.CI !== undefined;
    console.log('mp4_in_chromium_test: no ' + missing.join(', no ') + (inCi ? ': CI is set, so a missing tool is a failure' : ': skipped'));
    process.exit(inCi ? 1 : 77);
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-mp4-chromium-'));
  try {
    await test(scratch);
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log('mp4_in_chromium_test: passed');
})().catch((error) => {
  console.error('mp4_in_chromium_test: ' + (error.stack || error));
  process.exit(1);
});
