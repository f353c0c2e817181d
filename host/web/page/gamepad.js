// Game controllers through the Gamepad API, once the player turns them on (the
// "Controllers" setting, remembered by the browser): from the moment a page listens for
// them the browser polls the system's controllers on a thread of its own, about half a
// per cent of a core with none connected, so a page that does not want them does not
// listen. A connected pad is read at each animation frame, while the page has the focus,
// and its reading goes to the controller map every host shares (host/controller_map, in
// the module): the directional pad or the left stick is the keypad's 8, 4, 6 and 2 with
// Num Lock off, with the desktop's hysteresis; the south button (A, Cross) is Enter
// while a line entry reads keys and elsewhere a key that types nothing; Start is the
// pause key, held while Start is. On the page's own buttons (Play, "Play again") the
// south button and Start press them.
import * as game from './game.js';

const kSettingKey = 'quorvane.gamepads';
// The standard mapping's buttons, and their bits in the map's reading (PadButton).
const kSouthBit = 1, kStartBit = 2;
const kButtonBits = [[0, kSouthBit], [9, kStartBit], [12, 4], [13, 8], [14, 16], [15, 32]];

// What tests read: the controls held over every pad, as the map last answered.
export const stats = { held: 0 };

// Each pad's buttons at the last look, by its index, and those that pressed a page
// button: the game does not see them until they are let go.
const before = new Map();
const spent = new Map();
let on = false;
let polling = false;

// A Gamepad as the controller map reads it.
export function readingOf(pad) {
  let buttons = 0;
  for (const [index, bit] of kButtonBits) {
    const b = pad.buttons[index];
    if (b && b.pressed) buttons |= bit;
  }
  const axis = (v) => Math.round(Math.max(-1, Math.min(1, Number(v) || 0)) * 32767);
  return { buttons, x: axis(pad.axes[0]), y: axis(pad.axes[1]) };
}

// The page's own button the pad presses, if one stands in the game's place.
function pageButton() {
  if (document.body.classList.contains('ended')) return document.getElementById('new-run');
  const cover = document.getElementById('cover');
  return cover && !cover.hidden ? document.getElementById('play') : null;
}

function look(pad) {
  const reading = readingOf(pad);
  const last = before.get(pad.index) || 0;
  before.set(pad.index, reading.buttons);
  const wentDown = reading.buttons & ~last;
  const used = (spent.get(pad.index) || 0) & reading.buttons;
  const button = pageButton();
  if (button && (wentDown & (kSouthBit | kStartBit))) {
    // Held on, it would reach the game that the press started.
    spent.set(pad.index, used | (wentDown & (kSouthBit | kStartBit)));
    button.click();
    return;
  }
  spent.set(pad.index, used);
  stats.held = game.padRead(pad.index, reading.buttons & ~used, reading.x, reading.y);
}

function connectedPads() {
  const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
  return pads.filter((p) => p && p.connected);
}

// Pads gone since the last look let go of what they held.
function forget(keep) {
  for (const index of [...before.keys()]) {
    if (keep.has(index)) continue;
    before.delete(index);
    spent.delete(index);
    game.padGone(index);
  }
  if (before.size === 0) stats.held = 0;
}

function poll() {
  const pads = on ? connectedPads() : [];
  forget(new Set(pads.map((p) => p.index)));
  if (pads.length === 0) {
    polling = false;  // no pad, no cost: the next connection starts again
    return;
  }
  // Without the focus nothing comes, as on the desktop; what was held was let go.
  if (document.hasFocus()) for (const pad of pads) look(pad);
  requestAnimationFrame(poll);
}

function startPolling() {
  if (polling) return;
  polling = true;
  requestAnimationFrame(poll);
}

function setListening(want) {
  if (want === on) return;
  on = want;
  if (on) {
    window.addEventListener('gamepadconnected', startPolling);
    if (connectedPads().length > 0) startPolling();
  } else {
    window.removeEventListener('gamepadconnected', startPolling);
    forget(new Set());
  }
}

function remembered() {
  try {
    return localStorage.getItem(kSettingKey) === 'on';
  } catch (e) {
    return false;  // storage refused: controllers stay off
  }
}

// Every checkbox of the setting shows the same choice, and a change counts at once.
function choose(want) {
  try {
    localStorage.setItem(kSettingKey, want ? 'on' : 'off');
  } catch (e) {
    // kept for this page only
  }
  for (const box of document.querySelectorAll('input[data-setting="gamepads"]')) box.checked = want;
  setListening(want);
}

// The setting's checkboxes, and controllers listened for if the player chose them.
export function listen() {
  const want = remembered();
  for (const box of document.querySelectorAll('input[data-setting="gamepads"]')) {
    box.checked = want;
    box.addEventListener('change', () => {
      choose(box.checked);
      box.blur();
    });
  }
  setListening(want);
}
