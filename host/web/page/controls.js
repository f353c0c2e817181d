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

// The buttons never keep the focus from a click or a tap, so Space and Enter stay the
// game's; reached by F10, they keep it until Escape gives the keys back.
function button(id, action) {
  const b = document.getElementById(id);
  b.addEventListener('mousedown', (e) => e.preventDefault());
  b.addEventListener('click', () => {
    if (!barFocused) b.blur();
    startAudio();
    action(b);
  });
}

// The keyboard's way to the buttons: F10, as for a desktop program's menu bar, moves the
// focus to the first control by the picture, Tab then moves between them; Escape or
// F10 again gives the keys back to the game. Outside that the game takes every key.
const controlsBox = document.getElementById('controls');
let barFocused = false;
const seen = (c) => (c.checkVisibility ? c.checkVisibility({ visibilityProperty: true })
                                      : c.offsetParent !== null && getComputedStyle(c).visibility === 'visible');
const reachable = () => [...controlsBox.querySelectorAll('button, input:not(#typing)')].filter(seen);
function focusBar() {
  game.releaseKeys();
  if (noteKind === 'hint') hideHint();
  const controls = reachable();
  if (controls.length === 0) return;
  barFocused = true;
  for (const c of controls) c.tabIndex = 0;
  // The bar's first (Break, or the note's Go on), the on-screen keypad after it by Tab.
  const bar = document.getElementById('bar');
  (controls.find((c) => bar.contains(c)) || controls[0]).focus();
}
function leaveBar() {
  if (!barFocused) return;
  barFocused = false;
  for (const c of controlsBox.querySelectorAll('[tabindex="0"]')) c.tabIndex = -1;
  if (controlsBox.contains(document.activeElement)) document.activeElement.blur();
}
export const barHasFocus = () => barFocused;
// Before the game sees a key: true when the key is the bar's (or the browser's while
// the bar has the focus), so the game must not see it.
export function barKey(e, down) {
  if (e.code === 'F10' && !e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey && game.running()) {
    e.preventDefault();
    if (down && !e.repeat) {
      if (barFocused) leaveBar(); else focusBar();
    }
    return true;
  }
  if (!barFocused) return false;
  if (down && e.key === 'Escape') {
    e.preventDefault();
    leaveBar();
  }
  return true;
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
      if (!barFocused) box.blur();
    });
    box.addEventListener('mousedown', (e) => e.preventDefault());
  }
}

// A note in the bar, in the buttons' place and of the bar's size, outside the picture:
// the arrow keys' hint, or the pause and how to go on. `ms`: how long it stays (0: until
// taken away); `kind`: 'hint', 'pause', or 'hidden' for a pause made by hiding the page.
let noteTimer = 0;
let noteKind = '';
function hideHint() {
  clearTimeout(noteTimer);
  noteKind = '';
  document.body.classList.remove('hinting');
}
export function showNote(text, ms = 0, kind = 'hint') {
  if (game.hasEnded()) return;
  document.getElementById('hint').textContent = text;
  document.body.classList.add('hinting');
  noteKind = kind;
  clearTimeout(noteTimer);
  if (ms > 0) noteTimer = setTimeout(hideHint, ms);
  // A control the note stands over cannot keep the focus: the note's own button takes it.
  if (barFocused) focusBar();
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

// The game paused or went on: said aloud, shown in the bar with the way to go on, and
// in the page's title; the picture stays as the game left it.
const kPausedText = 'Paused. Press a key, or tap the picture, to go on.';
let paused = false;
export const isPaused = () => paused;
export function pauseChanged(on) {
  paused = on;
  say(on ? kPausedText : 'Going on.');
  document.body.classList.toggle('paused', on);
  document.title = on ? 'Quorvane (paused)' : 'Quorvane';
  if (on && noteKind !== 'hidden') showNote(kPausedText, 0, 'pause');
  if (!on) hideHint();
}
function goOn() {
  if (paused) game.pressAnyKey();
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
  button('go-on', goOn);
  // Paused, the note stands where Pause was: a tap there goes on, as on Pause again.
  document.getElementById('note').addEventListener('click', (e) => {
    if (e.target.id !== 'go-on') goOn();
  });
  controlsBox.addEventListener('focusout', (e) => {
    if (barFocused && !controlsBox.contains(e.relatedTarget)) leaveBar();
  });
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
  leaveBar();
  document.body.classList.remove('paused');
  document.title = 'Quorvane';
  const text = failure || 'The game has ended.';
  document.getElementById('ended-text').textContent = text;
  document.body.classList.add('ended');
  document.getElementById('new-run').focus();
}
