// The beep: the game's short square tone (its pitch and length from the module). The
// audio context starts with the first key (the browser allows sound only after one)
// and sleeps between beeps.
import { beepTone } from './game.js';

let audio = null;
let audioIdle = 0;

// What tests and the benchmarks read.
export const stats = {
  beeps: 0,  // beeps the game asked for
  tones: 0,  // tones that went to the audio output
};

export function startAudio() {
  if (audio) return;
  try {
    audio = new AudioContext();
    audio.suspend();
  } catch (e) {
    audio = null;
  }
}

export function beep() {
  stats.beeps++;
  if (!audio) return;
  clearTimeout(audioIdle);
  audio.resume().then(() => {
    stats.tones++;
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    const { hertz, seconds } = beepTone();
    tone.type = 'square';
    tone.frequency.value = hertz;
    gain.gain.value = 0.15;
    tone.connect(gain).connect(audio.destination);
    const now = audio.currentTime;
    tone.start(now);
    tone.stop(now + seconds);
    audioIdle = setTimeout(() => audio.suspend(), 300);
  });
}
