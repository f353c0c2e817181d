// The console's printed text, line by line as redirected output gets it, in a live
// region beside the picture: what a screen reader reads aloud.
'use strict';
(function () {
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

  window.addEventListener('quorvane-module', (e) => {
    const module = e.detail.module;
    module.quorvaneTranscriptReady = () => {
      const records = module.UTF8ToString(module._quorvane_take_transcript()).split('\n');
      for (const r of records) if (r) line(r.slice(1), r[0] === '1');
    };
  });
})();
