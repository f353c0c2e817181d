// The console's printed text, line by line as redirected output gets it, in a live
// region beside the picture: what a screen reader reads aloud.
import { takeTranscript } from './game.js';

const log = document.getElementById('transcript');
const kKept = 300;  // lines; the oldest go
let open = null;    // the line an entry stands on, until it ends

function line(text, isOpen) {
  if (open) {
    // The next line given is that line, ended.
    open.textContent = text;
    open = null;
    if (!isOpen) return;
  }
  if (text === '' && !isOpen) return;  // an empty row says nothing
  const item = document.createElement('div');
  item.textContent = text;
  log.appendChild(item);
  if (isOpen) open = item;
  while (log.childElementCount > kKept) log.firstElementChild.remove();
}

export function transcriptReady() {
  for (const r of takeTranscript().split('\n')) if (r) line(r.slice(1), r[0] === '1');
}
