// The advertisement in a web page: the machine with its picture, sound, keys and controls, on a
// platform that gives the clock, the speaker and the time of day (the browser's, or the test
// build's). The page's address may choose the card: ?adapter=ega (or cga, mda); VGA otherwise.
import { PageAdapter } from './page_interface.js';
import { createPicture } from './picture.js';
import { createMachine } from './machine.js';
import { listenToKeys } from './keys.js';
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
  const picture = createPicture({ readBack: !!platform.readBack });
  let controls = null;
  const machine = createMachine({
    clock: platform.clock,
    picture,
    speaker: platform.speaker,
    linkImports: platform.linkImports,
    onStart: () => controls.started(),
    onEnd: () => controls.ended(),
  });
  const pressKey = listenToKeys({ machine, onOwnKey: () => controls.toggleFullScreen() });
  controls = setUpControls({
    machine,
    speaker: platform.speaker,
    pressKey,
    powerOnOptions: () => ({ adapter: adapterOf(params), centiseconds: platform.timeOfDay(), beforeRun: platform.beforeRun }),
  });
  return { machine, picture };
}
