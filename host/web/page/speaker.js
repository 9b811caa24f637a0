// The speaker through WebAudio. The module places each change on the audio clock (it asks for the
// clock's present); here they are only scheduled, at the times they come with.
import { PageSpeaker } from './page_interface.js';

const Volume = 0.12;
const HoldSeconds = PageSpeaker.HoldMs / 1000;

// The speaker's square wave on an audio context: each change at the time it is given, a sound held
// only until shortly after the machine's present.
export function speakerVoice(context) {
  const oscillator = context.createOscillator();
  oscillator.type = 'square';
  const gain = context.createGain();
  gain.gain.value = 0;
  oscillator.connect(gain).connect(context.destination);
  oscillator.start();
  let audible = false;
  return {
    change(time, hz, nowAudible) {
      audible = nowAudible;
      gain.gain.cancelScheduledValues(time);
      oscillator.frequency.setValueAtTime(hz, time);
      gain.gain.setValueAtTime(audible ? Volume : 0, time);
      if (audible) gain.gain.setValueAtTime(0, time + HoldSeconds);
    },
    // The machine's present, with the sound still on, falls at time.
    hold(time) {
      if (!audible) return;
      gain.gain.cancelScheduledValues(time);
      gain.gain.setValueAtTime(Volume, time);
      gain.gain.setValueAtTime(0, time + HoldSeconds);
    },
  };
}

// The page's audio, started by the person's click (a browser plays no sound before one). Without
// audio, or muted, the advertisement plays silent.
export function webAudioSpeaker({ muted }) {
  let context = null, voice = null, restTimer = 0;
  return {
    start() {
      if (muted || context) return;
      try {
        context = new AudioContext({ latencyHint: 'interactive' });
        voice = speakerVoice(context);
      } catch (error) {
        context = null;
      }
    },
    audioNow: () => (context ? context.currentTime : 0),
    change(time, hz, audible) {
      if (!voice) return;
      // The audio device rests through a silence (a running context costs the machine even when it
      // plays nothing); its clock stands still meanwhile, so a change placed on waking keeps its spacing.
      if (context.state === 'suspended') context.resume();
      clearTimeout(restTimer);
      if (!audible) restTimer = setTimeout(() => context.suspend(), PageSpeaker.RestAfterMs);
      voice.change(time, hz, audible);
    },
    hold(time) {
      if (voice) voice.hold(time);
    },
  };
}
