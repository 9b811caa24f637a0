// The page's controls: start (and then the sound), play again, full screen, the info
// screen's key, saving the picture, a tap on the picture as Enter; and what is said when the
// machine cannot start or the picture cannot be saved.
function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
}

// then() runs once the next frame is painted (after the frame's own drawing).
function afterNextPaint(then) {
  requestAnimationFrame(() => setTimeout(then, 0));
}

function showFailure(what, error) {
  document.body.classList.add('failed');
  document.getElementById('failure').textContent = what + ': ' + error.message;
}

function clearFailure() {
  document.body.classList.remove('failed');
  document.getElementById('failure').textContent = '';
}

// The saved picture's name, as the window's F12 names it: quorvale-2026-11-01-213000.png in the
// local time (the browser adds a number where its downloads have that name already).
function pictureFileName(date) {
  const two = (value) => String(value).padStart(2, '0');
  return `quorvale-${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-` +
    `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}.png`;
}

// machine: powerOn(), running(); picture: png(); powerOnOptions(): what powerOn is given;
// pressKey(code, key).
export function setUpControls({ machine, picture, speaker, powerOnOptions, pressKey }) {
  let starting = false;  // a click while the machine is being powered on does nothing more
  let savedAddress = null;  // the last saved picture's, let go at the next (its download has begun by then)

  // The picture of the moment of the click, downloaded.
  async function savePicture() {
    const name = pictureFileName(new Date());
    try {
      const blob = await picture.png();
      if (savedAddress) URL.revokeObjectURL(savedAddress);
      savedAddress = URL.createObjectURL(blob);
      const link = document.createElement('a');
      link.href = savedAddress;
      link.download = name;
      link.click();
    } catch (error) {
      showFailure('The picture cannot be saved', error);
    }
  }

  // True once the machine runs.
  async function start(what) {
    if (starting) return false;
    starting = true;
    try {
      await machine.powerOn(powerOnOptions());
      return true;
    } catch (error) {
      showFailure(what, error);  // the control stays, to try again
      return false;
    } finally {
      starting = false;
    }
  }

  // The sound starts once the first picture is on the screen: the page's first audio context takes
  // the browser 50-100 ms to make, which would hold the picture back that long. The click lets it
  // play all the same (a browser asks for a recent one), and the reveal's first click comes about
  // 110 ms after power-on.
  document.getElementById('start').addEventListener('click', async () => {
    if (await start('The advertisement cannot start here')) afterNextPaint(() => speaker.start());
  });
  document.getElementById('again').addEventListener('click', () => start('The advertisement cannot start again'));
  document.getElementById('full').addEventListener('click', toggleFullScreen);
  document.getElementById('info').addEventListener('click', () => pressKey('KeyI', 'i'));
  document.getElementById('save').addEventListener('click', savePicture);
  document.getElementById('display').addEventListener('click', () => {
    if (document.body.classList.contains('running')) pressKey('Enter', 'Enter');
  });
  document.getElementById('screen').addEventListener('dblclick', (event) => event.preventDefault());
  machine.compiled.catch((error) => showFailure('The advertisement cannot start here', error));

  return {
    toggleFullScreen,
    // A fresh machine is about to run.
    started() {
      clearFailure();
      document.body.classList.remove('ended');
      document.body.classList.add('running');
    },
    // The program has left: its last page shows, with the control to play again.
    ended() {
      document.body.classList.remove('running');
      document.body.classList.add('ended');
      document.getElementById('again').focus();
    },
  };
}
