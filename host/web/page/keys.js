// The keyboard: every key event goes to the game's keyboard map first.
import * as game from './game.js';
import { startAudio } from './audio.js';
import { toggleFullScreen, isPaused, showNote, barKey } from './controls.js';

// The browser's zoom keys stay the browser's: Ctrl with plus, minus or 0.
function isZoomKey(e) {
  return (e.ctrlKey || e.metaKey) && !e.altKey &&
      (['+', '=', '-', '_', '0'].includes(e.key) ||
       ['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0'].includes(e.code));
}

// The bonus game runs (the arrow keys are trapped) from this notice to the run's end.
let bonusGame = false;
export function arrowKeysTrapped() {
  bonusGame = true;
}

// Hidden while the trail or the burst runs, the game is paused by its own pause key, as
// a player would pause it; the next key goes on, as after any pause. Elsewhere the pause
// key would end a timed wait (the title's), so nothing is pressed there.
function hidden() {
  game.releaseKeys();
  if (!bonusGame || isPaused() || !game.running()) return;
  game.pressPause();
  showNote('Paused while the page was hidden. Press a key, or tap the picture, to go on.', 0, 'hidden');
}

function keyFlags(e, down) {
  const state = (name) => (e.getModifierState ? e.getModifierState(name) : false);
  return (down ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.ctrlKey ? 4 : 0) | (e.altKey ? 8 : 0) |
      (state('AltGraph') ? 16 : 0) | (e.metaKey ? 32 : 0) | (state('NumLock') ? 64 : 0) |
      (state('CapsLock') ? 128 : 0);
}

// The keyboard side's entry points, for key events and for on-screen keys and typed
// text: a physical key by its KeyboardEvent.code (with the text it types, or ''), and
// text that came without keys. keyEvent answers 0 when the key is the browser's, 1 when
// it is the game's, 2 for full screen.
export function keyEvent(code, key, flags) {
  if (!game.running()) return 0;
  if (flags & 1) startAudio();
  return game.key(code, key, flags);
}
export const typeText = (text) => game.typeText(text);

function onKey(e, down) {
  if (down && isZoomKey(e)) return;
  if (barKey(e, down)) return;  // F10, and the keys of the bar while it has the focus
  const use = keyEvent(e.code || '', e.key || '', keyFlags(e, down));
  if (use === 0) return;
  e.preventDefault();
  e.stopPropagation();
  if (use === 2 && down && !e.repeat) toggleFullScreen();
}

// Held keys are released when the page loses the focus or is hidden.
export function listen() {
  window.addEventListener('keydown', (e) => onKey(e, true), true);
  window.addEventListener('keyup', (e) => onKey(e, false), true);
  window.addEventListener('blur', game.releaseKeys);
  document.addEventListener('visibilitychange', () => { if (document.hidden) hidden(); });
}
