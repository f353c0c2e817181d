// The buttons under the picture, for keys a keyboard may lack, the arrow-keys setting
// with its hint, and the end panel.
import * as game from './game.js';
import { startAudio } from './audio.js';
import { say } from './live.js';
import { playAgain } from './cover.js';

// The whole page goes full screen, so the buttons stay under the picture.
export function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}

// The button says which way it goes.
function labelFullScreen() {
  document.getElementById('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
}

// The buttons never keep the focus, so Space and Enter stay the game's.
function button(id, action) {
  const b = document.getElementById(id);
  b.addEventListener('mousedown', (e) => e.preventDefault());
  b.addEventListener('click', () => {
    b.blur();
    startAudio();
    action(b);
  });
}

// Break ends the run: it takes a second press within a few seconds.
const kBreakArmedMs = 3000;
let breakDisarm = 0;
function disarmBreak() {
  clearTimeout(breakDisarm);
  const b = document.getElementById('break');
  b.classList.remove('armed');
  b.textContent = 'Break';
}
function breakPressed(b) {
  if (b.classList.contains('armed')) {
    disarmBreak();
    game.pressBreak();
    return;
  }
  b.classList.add('armed');
  b.textContent = 'Press again to break';
  say('Press Break again to end the run.');
  breakDisarm = setTimeout(disarmBreak, kBreakArmedMs);
}

// The arrow-keys setting, remembered by the browser; every checkbox of it (the bar's,
// the cover's) shows the same choice, and a change reaches the game at once.
const kSteerKey = 'quorvane.arrowKeys';
function remembered() {
  try {
    return localStorage.getItem(kSteerKey) === 'on';
  } catch (e) {
    return false;  // storage refused: the faithful rule
  }
}
function chooseSteer(on) {
  try {
    localStorage.setItem(kSteerKey, on ? 'on' : 'off');
  } catch (e) {
    // kept for this page only
  }
  for (const box of document.querySelectorAll('input[data-setting="arrow-keys"]')) box.checked = on;
  game.setCursorArrowsSteer(on);
  if (on) hideHint();
}
export function watchSettings(root = document) {
  for (const box of root.querySelectorAll('input[data-setting="arrow-keys"]')) {
    box.checked = remembered();
    box.addEventListener('change', () => {
      chooseSteer(box.checked);
      box.blur();
    });
    box.addEventListener('mousedown', (e) => e.preventDefault());
  }
}

// A note in the bar beside the setting, outside the picture: the arrow keys' hint, or
// a pause made by hiding the page. `ms`: how long it stays (0: until taken away).
let noteTimer = 0;
function hideHint() {
  clearTimeout(noteTimer);
  document.body.classList.remove('hinting');
}
export function showNote(text, ms = 0) {
  if (game.hasEnded()) return;
  document.getElementById('hint').textContent = text;
  document.body.classList.add('hinting');
  clearTimeout(noteTimer);
  if (ms > 0) noteTimer = setTimeout(hideHint, ms);
}

// A cursor arrow was pressed in the bonus game under the faithful rule.
const kHintMs = 8000;
let hinted = false;
export function cursorArrowsIgnored() {
  const text = 'The keypad\'s 8, 4, 6 and 2 steer. To steer with the arrow keys, tick "Arrow keys steer".';
  showNote(text, kHintMs);
  if (!hinted) say(text);  // read once; shown again at each arrow
  hinted = true;
}

// The game paused or went on: said aloud.
let paused = false;
export const isPaused = () => paused;
export function pauseChanged(on) {
  paused = on;
  say(on ? 'Paused. Press a key to go on.' : 'Going on.');
  if (!on) hideHint();
}

// While a run goes on, reloading or closing the tab asks first.
function guard(e) {
  e.preventDefault();
  e.returnValue = '';
}
let guarded = false;
export function runGoing() {
  if (guarded || game.hasEnded()) return;
  guarded = true;
  window.addEventListener('beforeunload', guard);
}

export function listen() {
  button('break', breakPressed);
  button('pause', game.pressPause);
  button('fullscreen', toggleFullScreen);
  document.addEventListener('fullscreenchange', labelFullScreen);
  labelFullScreen();
  watchSettings();
  game.setCursorArrowsSteer(remembered());
  document.getElementById('new-run').addEventListener('click', playAgain);
  document.getElementById('picture').addEventListener('contextmenu', (e) => e.preventDefault());
}

// The run ended: the last picture stays; under it the panel says how, with the button
// for a new run, in place of Break and Pause.
export function showEnded(failure) {
  window.removeEventListener('beforeunload', guard);
  disarmBreak();
  hideHint();
  const text = failure || 'The game has ended.';
  document.getElementById('ended-text').textContent = text;
  document.body.classList.add('ended');
  document.getElementById('new-run').focus();
}
