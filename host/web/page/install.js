// Installing the page as an app: the cover's Install button, there only while the
// browser offers it (beforeinstallprompt) and gone once the game is installed or runs
// as one.
const button = document.getElementById('install');
let offer = null;

const standalone = () => window.matchMedia('(display-mode: standalone)').matches;

function withdraw() {
  offer = null;
  button.hidden = true;
}

export function listen() {
  window.addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();  // the page's own button offers it, not the browser's bar
    if (standalone()) return;
    offer = e;
    button.hidden = false;
  });
  window.addEventListener('appinstalled', withdraw);
  window.matchMedia('(display-mode: standalone)').addEventListener('change', (m) => { if (m.matches) withdraw(); });
  button.addEventListener('click', (e) => {
    e.stopPropagation();  // not a press that starts the run
    if (!offer) return;
    const asked = offer;
    withdraw();  // an offer is asked once; the browser makes a new one if it is declined
    asked.prompt().catch(() => {});
  });
}
