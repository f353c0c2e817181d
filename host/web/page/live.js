// The console's printed text, line by line as redirected output gets it, in a live
// region beside the picture: what a screen reader reads aloud. Each line is read once,
// when it is printed: an open line (a prompt, "Hit any key") when it appears, and at
// its end only what was added to it (what was typed).
import { takeTranscript } from './game.js';

const log = document.getElementById('transcript');
const kKept = 300;  // lines; the oldest go
let open = null;    // the line an entry or a key wait stands on, until it ends

// Read as the player reads the screen: the briefing's rule is no text to read, and the
// round's "?", the term to find, is said in words rather than as punctuation.
const isRule = (text) => /^-{10,}$/.test(text);
const spoken = (text) => text.replace(/^What does \?=\?/, 'What does the question mark equal?')
                             .replace(/, \?$/, ', question mark');

function add(text) {
  const item = document.createElement('div');
  item.raw = text;
  item.textContent = spoken(text);
  log.appendChild(item);
  while (log.childElementCount > kKept) log.firstElementChild.remove();
  return item;
}

function line(text, isOpen) {
  if (open) {
    // The next line given is that line, ended (or given again, open): only its new
    // part is added, so the part already read is not read again.
    const shown = open.raw;
    if (text.startsWith(shown)) {
      if (text.length > shown.length) open.appendChild(document.createTextNode(text.slice(shown.length)));
    } else {
      open.textContent = spoken(text);
    }
    open.raw = text;
    if (!isOpen) open = null;
    return;
  }
  if ((text === '' || isRule(text)) && !isOpen) return;  // an empty row says nothing
  const item = add(text);
  if (isOpen) open = item;
}

// The page's own news (a pause, its end, the hint): read as lines of their own.
export const say = (text) => { add(text); };

export function transcriptReady() {
  for (const r of takeTranscript().split('\n')) if (r) line(r.slice(1), r[0] === '1');
}
