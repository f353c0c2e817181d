// The cover: the game's name, how to play and the settings, over the page until the
// player starts the run by the Play button, any key, a click or a tap. The key that
// starts it goes no further: the game does not see it go down, repeat or come up.
const cover = document.getElementById('cover');
const playButton = document.getElementById('play');
const settings = document.getElementById('settings');
const bar = document.getElementById('loading-bar');
const status = document.getElementById('loading-text');
const installButton = document.getElementById('install');
// What the cover stands over: nothing of it is reached or read until the run starts.
const behind = ['picture', 'transcript', 'controls'].map((id) => document.getElementById(id));
const pageHeading = document.querySelector('h1.reader-only');
// The cover's own controls that keep their keys and clicks: the settings, Install.
const isCoversOwn = (node) => Boolean(node) && node !== settings &&
    (settings.contains(node) || node === installButton);

// Keys the browser keeps while the cover is up: moving between its controls, and any
// chord with Ctrl, Alt or Meta (reload, zoom, the browser's own keys), and F1 to F12.
const isBrowsers = (e) => e.key === 'Tab' || e.ctrlKey || e.altKey || e.metaKey || /^F\d+$/.test(e.key);

let started = null;  // resolves play()'s promise
let pressedEarly = false;  // a press came before this script: it starts the run
const swallowed = new Set();  // codes of keys that started the run, until they come up

export const shown = () => !cover.hidden;

// Shows the cover with the focus on Play; answers a promise that resolves when the
// player starts.
export function play() {
  return new Promise((resolve) => {
    started = resolve;
    playButton.focus({ preventScroll: true });
    if (pressedEarly) start();
  });
}

let ready = false;

function start() {
  if (!started) return;
  const resolve = started;
  started = null;
  playButton.disabled = true;
  if (!ready) status.textContent = 'Starts once loaded\u2026';
  resolve();
}

// The loading's progress, a fraction of the game's code.
export function progress(fraction) {
  bar.value = fraction;
}

// The game is loaded and waits for the player.
export function loaded() {
  ready = true;
  bar.value = 1;
  status.textContent = started ? 'Ready.' : 'Starting\u2026';
}

export function hide() {
  if (document.activeElement && cover.contains(document.activeElement)) document.activeElement.blur();
  cover.hidden = true;
  for (const node of behind) node.inert = false;
  pageHeading.hidden = false;  // the page's one heading once the cover's has gone
}

export function listen() {
  // The press kept before this script ran, and the keys it holds down still.
  const early = window.quorvaneEarly;
  if (early) {
    early.taken = true;
    pressedEarly = early.pressed;
    for (const code of early.held) swallowed.add(code);
  }
  playButton.addEventListener('click', (e) => {
    e.stopPropagation();
    start();
  });
  cover.addEventListener('click', (e) => {
    if (!isCoversOwn(e.target) && !settings.contains(e.target)) start();
  });
  // Before the keyboard's own handler (registered later on the same target).
  window.addEventListener('keydown', (e) => {
    if (swallowed.has(e.code)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      return;
    }
    if (!shown() || isBrowsers(e)) return;
    // A key on a setting is the setting's (Space ticks a box, arrows move in a list).
    if (isCoversOwn(document.activeElement)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.code) swallowed.add(e.code);
    start();
  }, true);
  window.addEventListener('keyup', (e) => {
    if (!swallowed.delete(e.code)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
  }, true);
  // A key held when the page loses the focus comes up unseen.
  window.addEventListener('blur', () => swallowed.clear());
}

// "Play again": the page loads anew and its run starts without the cover (the click
// that asked for it lets the new page sound, as the cover's start does).
const kAgain = 'quorvane-play-again';
export function playAgain() {
  try {
    sessionStorage.setItem(kAgain, '1');
  } catch (e) {
    // no storage: the new page shows its cover
  }
  location.reload();
}
export function askedAgain() {
  try {
    const asked = sessionStorage.getItem(kAgain) === '1';
    sessionStorage.removeItem(kAgain);
    return asked;
  } catch (e) {
    return false;
  }
}
