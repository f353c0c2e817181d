// The buttons under the picture, for keys a keyboard may lack, and the end panel.
import * as game from './game.js';
import { startAudio } from './audio.js';
import { playAgain } from './cover.js';

// The whole page goes full screen, so the buttons stay under the picture.
export function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}

// The buttons never keep the focus, so Space and Enter stay the game's.
function button(id, action) {
  const b = document.getElementById(id);
  b.addEventListener('mousedown', (e) => e.preventDefault());
  b.addEventListener('click', () => {
    b.blur();
    startAudio();
    action();
  });
}

export function listen() {
  button('break', game.pressBreak);
  button('pause', game.pressPause);
  button('fullscreen', toggleFullScreen);
  document.getElementById('new-run').addEventListener('click', playAgain);
  document.getElementById('picture').addEventListener('contextmenu', (e) => e.preventDefault());
}

// The run ended: the panel says how, with the button for a new run.
export function showEnded(failure) {
  document.getElementById('ended-text').textContent = failure || 'The game has ended.';
  document.getElementById('ended').classList.add('shown');
  document.getElementById('new-run').focus();
}
