// Before the page's modules have come (a slow connection), the cover is already up: a
// key, a click or a tap on it then is kept here, and the cover's script takes it as the
// press that starts the run. A plain script in the page's head, so nothing is drawn
// before it listens.
'use strict';
(function keepEarlyPress() {
  const early = { pressed: false, held: new Set(), taken: false };
  window.quorvaneEarly = early;
  // The browser's keys stay the browser's, as on the cover (cover.js).
  const isBrowsers = (e) => e.key === 'Tab' || e.ctrlKey || e.altKey || e.metaKey || /^F\d+$/.test(e.key);
  const onSetting = (node) => {
    const settings = document.getElementById('settings');
    return Boolean(settings && node && settings.contains(node) && node !== settings);
  };
  function press() {
    if (early.pressed) return;
    early.pressed = true;
    const status = document.getElementById('loading-text');
    if (status) status.textContent = 'Starts once loaded\u2026';
  }
  window.addEventListener('keydown', (e) => {
    if (early.taken || isBrowsers(e) || onSetting(document.activeElement)) return;
    e.preventDefault();
    if (e.code) early.held.add(e.code);  // its repeats and its release are not the game's
    press();
  }, true);
  window.addEventListener('keyup', (e) => {
    if (!early.taken) early.held.delete(e.code);
  }, true);
  window.addEventListener('blur', () => {
    if (!early.taken) early.held.clear();
  });
  window.addEventListener('click', (e) => {
    const cover = document.getElementById('cover');
    if (early.taken || !cover || !cover.contains(e.target) || onSetting(e.target)) return;
    press();
  }, true);
})();
