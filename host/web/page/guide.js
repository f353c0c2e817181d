// The sound guide: the bonus game by ear, for a player who cannot see the screen. The
// module's C++ gives each step's cue (the desktop plays the same); one audio graph, built
// once on the page's audio context, plays it: a tone whose pitch and pulse say how far the
// way ahead is free, a hum in the ear of a side that is close, a click at each turn. The
// setting, on the cover and in the bar, is remembered by the browser.
import * as game from './game.js';
import { context, holdAwake } from './audio.js';
import { say } from './live.js';

const kSetting = 'quorvane.soundGuide';
const kGlide = 0.004;  // seconds to a new cue: no zipper from a step's change
const kMeaning = 'Sound guide on: the tone ahead rises and quickens as the way closes; ' +
    'a low hum in one ear means something close on that side; a click is a turn to that side.';

let on = false;
let graph = null;
let sounding = false;
let turnsHeard = 0;
const stats = { steps: 0, cues: 0, clicks: 0 };

// Oscillators run from the start; their gains are the cue's. Nothing is made per step.
function build(audio) {
  const sounds = game.guideSounds();
  const osc = (hz) => {
    const o = audio.createOscillator();
    o.frequency.value = hz;
    return o;
  };
  const gain = () => {
    const g = audio.createGain();
    g.gain.value = 0;
    return g;
  };
  const ears = audio.createChannelMerger(2);
  const tone = osc(220), swell = osc(2), toneLevel = gain(), swellDepth = gain();
  tone.connect(toneLevel);
  swell.connect(swellDepth).connect(toneLevel.gain);  // the pulse, added to the level
  toneLevel.connect(ears, 0, 0);
  toneLevel.connect(ears, 0, 1);
  const hum = osc(sounds.sideHz), ping = osc(sounds.clickHz);
  const side = [gain(), gain()], click = [gain(), gain()];
  for (const ear of [0, 1]) {
    hum.connect(side[ear]).connect(ears, 0, ear);
    ping.connect(click[ear]).connect(ears, 0, ear);
  }
  ears.connect(audio.destination);
  // What the page plays, ear by ear, for a listener that steers by it (the tests).
  const split = audio.createChannelSplitter(2);
  ears.connect(split);
  const taps = [0, 1].map((ear) => {
    const a = audio.createAnalyser();
    a.fftSize = 2048;
    split.connect(a, ear);
    return a;
  });
  for (const o of [tone, swell, hum, ping]) o.start();
  return { audio, sounds, tone, swell, toneLevel, swellDepth, side, click, taps };
}

function silence() {
  if (!graph || !sounding) return;
  sounding = false;
  const t = graph.audio.currentTime;
  for (const g of [graph.toneLevel, graph.swellDepth, ...graph.side]) {
    g.gain.cancelScheduledValues(t);
    g.gain.setTargetAtTime(0, t, kGlide);
  }
  holdAwake(false);
}

// The module has a new cue (or the guide stopped: the pause, the crash).
export function guideReady() {
  const cue = game.takeGuide();
  if (!cue) return;
  stats.steps = cue.steps;
  stats.cues++;
  if (!on || !cue.active) {
    turnsHeard = cue.turns;
    silence();
    return;
  }
  const audio = context();
  if (!audio) return;  // no sound to be had: the game goes on silent
  if (!graph) graph = build(audio);
  if (!sounding) holdAwake(true);
  const t = audio.currentTime, { toneLevel, sideLevel, clickLevel, clickMs } = graph.sounds;
  const to = (param, value) => {
    if (sounding) {
      param.setTargetAtTime(value, t, kGlide);
    } else {
      param.cancelScheduledValues(t);
      param.setValueAtTime(value, t);  // a fresh start sounds at once
    }
  };
  to(graph.tone.frequency, cue.pitch);
  to(graph.swell.frequency, cue.pulses);
  // Between a fifth of the level and all of it.
  to(graph.toneLevel.gain, 0.6 * toneLevel);
  to(graph.swellDepth.gain, 0.4 * toneLevel);
  to(graph.side[0].gain, cue.left * sideLevel);
  to(graph.side[1].gain, cue.right * sideLevel);
  sounding = true;
  if (cue.turns !== turnsHeard) {
    turnsHeard = cue.turns;
    stats.clicks++;
    const ears = cue.turn === -1 ? [0] : cue.turn === 1 ? [1] : [0, 1];
    for (const ear of ears) {
      const g = graph.click[ear].gain;
      g.cancelScheduledValues(t);
      g.setValueAtTime(clickLevel, t);
      g.setTargetAtTime(0, t, 0.008);
      g.setValueAtTime(0, t + clickMs / 1000);
    }
  }
}

// The bonus game starts: with the guide on, the live region says what the sounds mean.
export function trailStarts() {
  if (on) say(kMeaning);
}

function remembered() {
  try {
    return localStorage.getItem(kSetting) === 'on';
  } catch (e) {
    return false;  // storage refused: off, as the game is made
  }
}

function choose(value) {
  on = value;
  try {
    localStorage.setItem(kSetting, on ? 'on' : 'off');
  } catch (e) {
    // kept for this page only
  }
  for (const box of document.querySelectorAll('input[data-setting="sound-guide"]')) box.checked = on;
  game.setSoundGuide(on);
  if (!on) silence();
}

export function listen() {
  on = remembered();
  game.setSoundGuide(on);
  for (const box of document.querySelectorAll('input[data-setting="sound-guide"]')) {
    box.checked = on;
    box.addEventListener('change', () => {
      choose(box.checked);
      box.blur();
    });
    box.addEventListener('mousedown', (e) => e.preventDefault());
  }
}

// What the tests read: the steps the guide was told, its ears (analysers of what the
// page plays) once it has sounded, and the pitch that says a way `ahead` pixels long.
export const view = () => ({
  on,
  built: graph !== null,
  steps: stats.steps,
  cues: stats.cues,
  clicks: stats.clicks,
  ears: graph ? graph.taps : null,
  sampleRate: graph ? graph.audio.sampleRate : 0,
  sounds: graph ? graph.sounds : null,
  contextState: context() ? context().state : 'none',
  pitchFor: (ahead) => game.guidePitch(ahead),
});
