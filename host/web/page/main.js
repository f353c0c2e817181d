// The page: the game's picture, keyboard, touch controls, buttons, live region and beep,
// put together and handed the game's module.
import * as game from './game.js';
import * as picture from './picture.js';
import * as keys from './keys.js';
import * as touch from './touch.js';
import * as controls from './controls.js';
import * as live from './live.js';
import * as audio from './audio.js';
import * as cover from './cover.js';

// What tests and the benchmarks read.
window.quorvane = {
  build: game.build,
  get cover() { return cover.shown(); },  // the cover is up
  get shown() { return picture.stats.shown; },
  get ended() { return game.hasEnded(); },
  get failure() { return game.failureText(); },
  get framesDrawn() { return picture.stats.framesDrawn; },
  get firstFrameAt() { return picture.stats.firstFrameAt; },  // performance.now() of the first picture
  get lastFrameReadyAt() { return picture.stats.lastFrameReadyAt; },
  get beeps() { return audio.stats.beeps; },
  get tones() { return audio.stats.tones; },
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

picture.watchSize();
cover.listen();  // first: the key that starts the run goes no further
keys.listen();
touch.listen();
controls.listen();
// Laid out: the picture and the controls are shown where they stay.
document.body.classList.remove('laying-out');

const ready = game.load({
  frameReady: picture.frameReady,
  beep: audio.beep,
  transcriptReady: live.transcriptReady,
  lineEntryChanged: touch.lineEntryChanged,
  ended: (failure) => {
    cover.hide();
    controls.showEnded(failure);
  },
}, cover.progress);
ready.then(cover.loaded, () => {});
let chosen;
if (cover.askedAgain()) {
  cover.hide();
  chosen = Promise.resolve();
} else {
  chosen = cover.play();
}
Promise.all([ready, chosen]).then(() => {
  audio.startAudio();
  cover.hide();
  game.run();
}, () => {});
