// The beep: the game's short square tone (its pitch and length from the module). The
// audio context starts with the first key (the browser allows sound only after one)
// and sleeps between beeps. Beeps that come while a tone sounds or is starting are that
// tone, as the desktop's pending beep: a paste that overflows the key buffer asks for
// thousands.
import { beepTone } from './game.js';

let audio = null;
let audioIdle = 0;
let sounding = false;  // a tone is starting or sounding
let held = false;      // the sound guide keeps the context awake

// The page's one audio context, once the player has acted (null before, or without one).
export const context = () => audio;

// The sound guide sounds (true) or has faded out (false): the context stays awake while
// it sounds, and sleeps a little after, as after a beep.
export function holdAwake(on) {
  held = on;
  if (!audio) return;
  clearTimeout(audioIdle);
  if (on) {
    audio.resume().catch(() => {});
  } else if (!sounding) {
    audioIdle = setTimeout(() => audio.suspend().catch(() => {}), 300);
  }
}

// What tests and the benchmarks read.
export const stats = {
  beeps: 0,      // beeps the game asked for
  tones: 0,      // tones that went to the audio output
  mostAtOnce: 0, // the most tones sounding together
};
let atOnce = 0;

export function startAudio() {
  if (audio) return;
  try {
    audio = new AudioContext();
    audio.suspend().catch(() => {});
  } catch (e) {
    audio = null;
  }
}

export function beep() {
  stats.beeps++;
  if (!audio || sounding) return;
  sounding = true;
  clearTimeout(audioIdle);
  audio.resume().then(() => {
    stats.tones++;
    stats.mostAtOnce = Math.max(stats.mostAtOnce, ++atOnce);
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    const { hertz, seconds } = beepTone();
    tone.type = 'square';
    tone.frequency.value = hertz;
    gain.gain.value = 0.15;
    tone.connect(gain).connect(audio.destination);
    tone.onended = () => {
      atOnce--;
      sounding = false;
      tone.disconnect();
      if (!held) audioIdle = setTimeout(() => audio.suspend().catch(() => {}), 300);
    };
    const now = audio.currentTime;
    tone.start(now);
    tone.stop(now + seconds);
  }).catch(() => {
    sounding = false;  // no sound to be had: the game goes on silent
  });
}
