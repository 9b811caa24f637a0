// The advertisement in a web page: the machine with its picture, sound, keys, text and controls, on
// a platform that gives the clock, the speaker and the time of day (the browser's, or the test
// build's). The page's address may choose the card: ?adapter=ega (or cga, mda); VGA otherwise,
// whose title screen is the page's poster until the start.
import { PageAdapter } from './page_interface.js';
import { createPicture } from './picture.js';
import { createMachine } from './machine.js';
import { listenToKeys } from './keys.js';
import { setUpScreenText } from './screen_text.js';
import { setUpControls } from './controls.js';

function adapterOf(params) {
  const name = (params.get('adapter') || '').toLowerCase();
  const known = Object.keys(PageAdapter).find((adapter) => adapter.toLowerCase() === name);
  return known ? PageAdapter[known] : PageAdapter.Vga;
}

// platform: clock, speaker, timeOfDay() in hundredths of a second, and optionally readBack (the
// picture is read back), beforeRun(exports) and linkImports(imports) for the machine.
export function startPage(platform) {
  const params = new URLSearchParams(location.search);
  const adapter = adapterOf(params);
  const picture = createPicture({ readBack: !!platform.readBack });
  let controls = null, screenText = null;
  const machine = createMachine({
    clock: platform.clock,
    picture,
    speaker: platform.speaker,
    linkImports: platform.linkImports,
    onStart: () => controls.started(),
    onEnd: () => controls.ended(),
    onDescribed: (words) => screenText.described(words),
  });
  // The poster is drawn once the module is compiled, so that painting it never holds up the start
  // control (it would by about 8 ms, on the page's main thread); without it the screen stays black.
  if (adapter === PageAdapter.Vga) {
    const poster = document.getElementById('poster');
    machine.compiled.then(() => poster.decode()).then(() => picture.showPoster(poster), () => {});
  }
  screenText = setUpScreenText({ screenText: machine.screenText, poster: adapter === PageAdapter.Vga });
  const pressKey = listenToKeys({ machine, onOwnKey: () => controls.toggleFullScreen(), leftAlone: screenText.inView });
  controls = setUpControls({
    machine,
    picture,
    speaker: platform.speaker,
    pressKey,
    powerOnOptions: () => ({ adapter, centiseconds: platform.timeOfDay(), beforeRun: platform.beforeRun }),
  });
  return { machine, picture };
}
