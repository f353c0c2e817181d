// The page: the game's picture, keyboard, touch controls, buttons, live region and beep,
// put together and handed the game's module.
import * as game from './game.js';
import * as picture from './picture.js';
import * as keys from './keys.js';
import * as touch from './touch.js';
import * as controls from './controls.js';
import * as live from './live.js';
import * as audio from './audio.js';
import * as gamepad from './gamepad.js';
import * as cover from './cover.js';
import * as install from './install.js';
import * as guide from './guide.js';

// What tests and the benchmarks read.
window.quorvane = {
  build: game.build,
  get cover() { return cover.shown(); },  // the cover is up
  version: '',  // the build's, once read
  loaded: false,  // the game's module is ready
  get shown() { return picture.stats.shown; },
  get ended() { return game.hasEnded(); },
  get failure() { return game.failureText(); },
  get framesDrawn() { return picture.stats.framesDrawn; },
  get firstFrameAt() { return picture.stats.firstFrameAt; },  // performance.now() of the first picture
  get lastFrameReadyAt() { return picture.stats.lastFrameReadyAt; },
  get beeps() { return audio.stats.beeps; },
  get tones() { return audio.stats.tones; },
  get mostTonesAtOnce() { return audio.stats.mostAtOnce; },
  get paused() { return controls.isPaused(); },
  get waitsForAnyKey() { return game.anyKeyWaited(); },
  get anyKeyTaps() { return touch.stats.anyKeyTaps; },
  get guide() { return guide.view(); },
  lastChangeAt: game.lastChangeAt,
  frame: picture.frameRead,
  picture: picture.pictureRead,
  pictureImage: picture.pictureImage,
  patchShown: picture.patchShown,
  palette: picture.paletteRead,
  redraw: picture.redraw,
  keyEvent: keys.keyEvent,
  typeText: keys.typeText,
};

cover.listen();  // first: the key that starts the run goes no further
keys.listen();
touch.listen();
controls.listen();
gamepad.listen();
install.listen();
guide.listen();
// Sized once the controls are laid out (the keypad shown by itself on a touch screen).
picture.watchSize();
// Laid out: the picture and the controls are shown where they stay.
document.body.classList.remove('laying-out');

// The build's version and its code's sizes, asked of the network first (through the
// service worker, which answers from its cache offline).
const stamp = fetch('version.json', { cache: 'no-cache' }).then((r) => r.json());
stamp.then((v) => { window.quorvane.version = v.version || ''; }, () => {});

const ready = game.load({
  frameReady: () => {
    controls.runGoing();
    picture.frameReady();
  },
  beep: audio.beep,
  transcriptReady: live.transcriptReady,
  lineEntryChanged: touch.lineEntryChanged,
  paused: controls.pauseChanged,
  arrowKeysTrapped: () => {
    keys.arrowKeysTrapped();
    guide.trailStarts();
  },
  guideReady: guide.guideReady,
  cursorArrowsIgnored: controls.cursorArrowsIgnored,
  ended: (failure, loading) => {
    if (loading && loadAfresh()) return;
    cover.hide();
    controls.showEnded(failure);
  },
}, cover.progress, stamp.then((v) => v.sizes || {}));
ready.then(() => {
  forgetFresh();
  window.quorvane.loaded = true;
  cover.loaded();
}, () => {});
let chosen;
if (cover.askedAgain()) {
  cover.hide();
  chosen = Promise.resolve();
} else {
  chosen = cover.play();
}
Promise.all([ready, chosen]).then(() => {
  game.run();
  cover.hide();
  // Opening the audio output can hold the page a tenth of a second: it waits until the
  // title's first frame has been drawn. (The player's start lets it sound from then.)
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(audio.startAudio, 0)));
}, () => {});

// Offline: the service worker keeps this build's files. Registered once the game has
// loaded, so it takes nothing from the first download. A new build's worker taking
// over while the cover is still up loads the page again, all of the new build.
if ('serviceWorker' in navigator) {
  const controlled = navigator.serviceWorker.controller !== null;
  ready.then(() => navigator.serviceWorker.register('sw.js').catch(() => {}), () => {});
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (controlled && (cover.shown() || game.failedLoading())) location.reload();
  });
}

// The game failed to load on a page the service worker answered: what it kept may be
// what is wrong (an error page a proxy gave in place of the code, kept by an older
// build's worker). The worker and its files go, and the page loads once more, all from
// the network. Once only: a second failure is shown. Answers whether it loads again.
const kFresh = 'quorvane-fresh-load';
function loadAfresh() {
  if (!('serviceWorker' in navigator) || navigator.serviceWorker.controller === null) return false;
  try {
    if (sessionStorage.getItem(kFresh) === '1') return false;
    sessionStorage.setItem(kFresh, '1');
  } catch (e) {
    return false;  // no storage: nothing to stop a second try from being a third
  }
  const dropped = navigator.serviceWorker.getRegistrations()
      .then((all) => Promise.all(all.map((r) => r.unregister())))
      .then(() => caches.keys())
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quorvane-')).map((k) => caches.delete(k))));
  dropped.catch(() => {}).then(() => location.reload());
  return true;
}
function forgetFresh() {
  try {
    sessionStorage.removeItem(kFresh);
  } catch (e) {
    // nothing kept
  }
}
