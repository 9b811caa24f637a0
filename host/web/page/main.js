// The page as people open it: the browser's clock, WebAudio (?mute plays silent) and the time of day.
import { PageTimeOfDay } from './page_interface.js';
import { browserClock } from './clock.js';
import { webAudioSpeaker } from './speaker.js';
import { startPage } from './page.js';

function timeOfDay() {
  const now = new Date();
  const seconds = (now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds();
  return seconds * PageTimeOfDay.UnitsPerSecond + Math.floor(now.getMilliseconds() * PageTimeOfDay.UnitsPerSecond / 1000);
}

startPage({
  clock: browserClock,
  speaker: webAudioSpeaker({ muted: new URLSearchParams(location.search).has('mute') }),
  timeOfDay,
});
