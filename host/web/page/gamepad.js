// A game controller through the Gamepad API, read only while one is connected: its
// directional pad (or its left stick) is the keypad's 8, 4, 6 and 2 with Num Lock off,
// as the on-screen keypad is; its south button (A, Cross) is Enter while a line entry
// reads keys and elsewhere a key that types nothing; Start is the pause key. On the
// page's own buttons (Play, "Play again") the south button and Start press them.
import * as game from './game.js';
import { keyEvent } from './keys.js';

const kDeadZone = 0.5;
// The standard mapping's buttons.
const kSouth = 0, kStart = 9, kUp = 12, kDown = 13, kLeft = 14, kRight = 15;
// A key the game takes as a key but that types nothing and does nothing in an entry:
// it ends the title, a key wait or a pause as any key does.
const kNothingKey = ['F1', 'F1'];

const directions = [
  { code: 'Numpad8', key: 'ArrowUp', on: (b, x, y) => b[kUp] || y < -kDeadZone },
  { code: 'Numpad4', key: 'ArrowLeft', on: (b, x) => b[kLeft] || x < -kDeadZone },
  { code: 'Numpad6', key: 'ArrowRight', on: (b, x) => b[kRight] || x > kDeadZone },
  { code: 'Numpad2', key: 'ArrowDown', on: (b, x, y) => b[kDown] || y > kDeadZone },
];

// What each pad held at the last look, by its index.
const before = new Map();
let polling = false;

function press(code, key) {
  keyEvent(code, key, 1);
  keyEvent(code, key, 0);
}

// The page's own button the pad presses, if one stands in the game's place.
function pageButton() {
  if (document.body.classList.contains('ended')) return document.getElementById('new-run');
  const cover = document.getElementById('cover');
  return cover && !cover.hidden ? document.getElementById('play') : null;
}

function look(pad) {
  const pressed = pad.buttons.map((b) => b.pressed);
  const [x = 0, y = 0] = pad.axes;
  const held = directions.map((d) => Boolean(d.on(pressed, x, y)));
  const last = before.get(pad.index) || { pressed: [], held: [false, false, false, false] };
  before.set(pad.index, { pressed, held });
  const wentDown = (i) => pressed[i] && !last.pressed[i];

  const button = pageButton();
  if (button && (wentDown(kSouth) || wentDown(kStart))) {
    button.click();
    return;
  }
  if (!game.running()) return;
  held.forEach((on, i) => {
    if (on !== last.held[i]) keyEvent(directions[i].code, directions[i].key, on ? 1 : 0);
  });
  if (wentDown(kSouth)) {
    if (game.lineEntryActive()) press('Enter', 'Enter'); else press(...kNothingKey);
  }
  if (wentDown(kStart)) game.pressPause();
}

function connectedPads() {
  const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
  return pads.filter((p) => p && p.connected);
}

function poll() {
  const pads = connectedPads();
  if (pads.length === 0) {
    polling = false;  // no pad, no cost: the next connection starts again
    for (const { held } of before.values()) {
      held.forEach((on, i) => { if (on) keyEvent(directions[i].code, directions[i].key, 0); });
    }
    before.clear();
    return;
  }
  for (const pad of pads) look(pad);
  requestAnimationFrame(poll);
}

function startPolling() {
  if (polling) return;
  polling = true;
  requestAnimationFrame(poll);
}

export function listen() {
  window.addEventListener('gamepadconnected', startPolling);
  if (connectedPads().length > 0) startPolling();
}
