// Playing without a keyboard: the on-screen keypad presses and releases the keypad's
// real keys, a tap on the picture during a line entry brings up the device's keyboard
// and where the game waits for any key is that key, and touches give nothing else (no
// scrolling, zooming or menus).
import * as game from './game.js';
import { keyEvent, typeText } from './keys.js';
import { startAudio } from './audio.js';
import { isPaused, barHasFocus } from './controls.js';

// A key as a keyboard without modifiers (Num Lock off) gives it, through the same map.
const key = (code, name, down) => keyEvent(code, name, down ? 1 : 0);
function press(code, name) {
  key(code, name, true);
  key(code, name, false);
}
const type = (text) => typeText(text);

const field = document.getElementById('typing');

// What tests read: taps on the picture taken as "any key".
export const stats = { anyKeyTaps: 0 };

// The entry ended: the device's keyboard goes away.
export function lineEntryChanged() {
  if (!game.takeLineEntry() && document.activeElement === field) field.blur();
}

export function listen() {
  // The keypad: a key goes down with the first finger on it and up with the last, each
  // finger on its own, so two keys can be held at once.
  const keypad = document.getElementById('keypad');
  const releases = [];
  for (const b of keypad.querySelectorAll('button')) {
    const held = new Set();
    const { code, key: name } = b.dataset;
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (held.size === 0) key(code, name, true);
      held.add(e.pointerId);
      b.classList.add('held');
      try {
        b.setPointerCapture(e.pointerId);
      } catch (error) {
        // a pointer already gone: its up comes anyway
      }
    });
    const lift = (e) => {
      if (!held.delete(e.pointerId) || held.size > 0) return;
      key(code, name, false);
      b.classList.remove('held');
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) b.addEventListener(type, lift);
    // A screen reader or a keyboard activating the button: one press.
    b.addEventListener('click', (e) => {
      if (e.detail === 0 && held.size === 0) press(code, name);
    });
    releases.push(() => {
      held.clear();
      b.classList.remove('held');
    });
  }
  // The page's keys are all released when it loses the focus; so are the keypad's.
  const releaseAll = () => releases.forEach((r) => r());
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });

  // Shown by itself on touch screens, and on request.
  const toggle = document.getElementById('keypad-toggle');
  function showKeypad(on) {
    document.body.classList.toggle('keypad', on);
    toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  const coarse = window.matchMedia('(pointer: coarse)');
  showKeypad(coarse.matches);
  coarse.addEventListener('change', () => showKeypad(coarse.matches));
  toggle.addEventListener('mousedown', (e) => e.preventDefault());
  toggle.addEventListener('click', () => {
    if (!barHasFocus()) toggle.blur();
    showKeypad(!document.body.classList.contains('keypad'));
  });

  // Typing through the device's keyboard. A tap on the picture during a line entry
  // focuses a text field off the picture; what it is given reaches the entry as typed
  // keys. Keys a keyboard names go through the page's key handler before this field
  // sees them; a soft keyboard's keys come unnamed ("Unidentified", key code 229) and
  // their text follows in input or composition events.
  const canvas = document.getElementById('picture');
  // One character stays in the field, so a Backspace always has something to delete: a
  // space, or in a number field (which takes only a number) a 0.
  let kRest = ' ';
  let composing = false;
  const restore = () => {
    field.value = kRest;
    try {
      field.setSelectionRange(kRest.length, kRest.length);
    } catch (e) {
      // a number field has no selection: its caret stays at its end
    }
  };
  restore();
  // The device's keyboard for the entry: for an answer the keyboard a number field
  // brings up, with digits, the point and the minus sign on every device (a decimal
  // keypad lacks the sign on some, and level 1's answers go down to -29); for the name
  // the letters.
  const fitEntry = (kind) => {
    const number = kind === 2;
    if (field.type !== (number ? 'number' : 'text')) field.type = number ? 'number' : 'text';
    if (number) field.removeAttribute('inputmode'); else field.inputMode = 'text';
    kRest = number ? '0' : ' ';
  };

  // Where each finger (or the mouse) went down on the picture: a swipe is no tap.
  const downAt = new Map();
  const kTapSlop = 16;  // CSS pixels a tap may move
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    downAt.set(e.pointerId, [e.clientX, e.clientY]);
  });
  canvas.addEventListener('pointercancel', (e) => downAt.delete(e.pointerId));
  canvas.addEventListener('mousedown', (e) => e.preventDefault());
  canvas.addEventListener('pointerup', (e) => {
    const [x, y] = downAt.get(e.pointerId) || [e.clientX, e.clientY];
    downAt.delete(e.pointerId);
    const tapped = Math.hypot(e.clientX - x, e.clientY - y) <= kTapSlop;
    // Where the game waits for any key, or paused for the next, a tap is that key.
    if (game.anyKeyWaited() || (isPaused() && game.running())) {
      if (!tapped) return;
      stats.anyKeyTaps++;
      startAudio();
      game.pressAnyKey();
      return;
    }
    const kind = game.lineEntryKind();
    if (kind === 0) return;  // outside an entry, nothing
    fitEntry(kind);
    restore();
    field.focus({ preventScroll: true });
  });

  field.addEventListener('keydown', (e) => {
    if (e.defaultPrevented || composing || e.isComposing) return;  // taken by the page's key handler
    if (e.key === 'Enter' || e.key === 'Backspace') {
      e.preventDefault();
      press(e.key, e.key);
    }
  });
  field.addEventListener('beforeinput', (e) => {
    if (composing || e.isComposing || /Composition/.test(e.inputType)) return;
    const t = e.inputType;
    if (t === 'insertText' || t === 'insertReplacementText') {
      type(e.data !== null ? e.data : e.dataTransfer ? e.dataTransfer.getData('text/plain') : '');
    } else if (t === 'insertLineBreak' || t === 'insertParagraph') {
      press('Enter', 'Enter');
    } else if (t.startsWith('delete') && t.endsWith('Backward')) {
      press('Backspace', 'Backspace');
    } else if (t.startsWith('delete') && t.endsWith('Forward')) {
      press('Delete', 'Delete');
    } else if (t === 'insertFromPaste' || t === 'insertFromDrop') {
      type(e.dataTransfer ? e.dataTransfer.getData('text/plain') : e.data || '');
    }
    e.preventDefault();
  });
  // Where a browser would not let the edit be cancelled, the field changed: what it
  // gained is typed, what it lost is a Backspace each.
  field.addEventListener('input', (e) => {
    if (composing || e.isComposing || /Composition/.test(e.inputType || '')) return;
    const value = field.value;
    if (value.startsWith(kRest)) {
      type(value.slice(kRest.length));
    } else {
      for (let n = kRest.length - value.length; n > 0; --n) press('Backspace', 'Backspace');
    }
    restore();
  });
  field.addEventListener('compositionstart', () => { composing = true; });
  field.addEventListener('compositionend', (e) => {
    composing = false;
    type(e.data || '');
    // A browser may still put the composed text into the field after this event.
    setTimeout(restore, 0);
  });


  // Long presses open no menu and touches select nothing anywhere on the game.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('selectstart', (e) => { if (e.target !== field) e.preventDefault(); });
  // No double-tap zoom where touch-action is not heeded.
  document.addEventListener('dblclick', (e) => e.preventDefault(), { passive: false });
}
