// The game's module: which build the page runs (the threaded one where the page may
// share memory with a worker, the Asyncify one elsewhere), its start, and the functions
// it exports to the page. What the game tells the page goes to the handlers start() is
// given.
// "?build=asyncify" asks for the single-threaded build where both could run.
export const threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function' &&
    new URLSearchParams(location.search).get('build') !== 'asyncify';
export const build = threaded ? 'threads' : 'asyncify';

let module = null;  // the game's module, once its functions are there
let started = false;  // main has been called
let ended = false;
let failure = '';

// The game runs and takes keys: its functions are there and the run has not ended.
let runtimeReady = false;  // the module's functions work
export const running = () => started && !ended;
export const hasEnded = () => ended;
export const failureText = () => failure;
// The game failed before its run began: its files, its code or its worker.
export const failedLoading = () => ended && failure !== '' && !started;

// Two short strings handed to the game's functions, in memory of its own. (ccall would
// do it on the stack, but in the Asyncify build it answers with a promise.)
const kStringBytes = 128;
let strings = 0;
function cString(text, slot) {
  if (!strings) strings = module._malloc(2 * kStringBytes);
  const at = strings + slot * kStringBytes;
  module.stringToUTF8(text || '', at, kStringBytes);
  return at;
}

// A physical key by its KeyboardEvent.code, with the text it types (or '') and the
// flags of keys.js: 0 when the key is the browser's, 1 when it is the game's, 2 for
// full screen.
export function key(code, text, flags) {
  if (!running()) return 0;
  return module._quorvane_key(cString(code, 0), cString(text, 1), flags);
}

// Whether the game waits for any key ("Press any key to continue", "Hit any key to
// return to system"): a tap on the picture is then that key.
export const anyKeyWaited = () => running() && module._quorvane_any_key_waited() !== 0;

// A key that stands for "any key": one the game takes as a key, that types nothing and
// does nothing in an entry. It ends a key wait or a pause as any key does.
export function pressAnyKey() {
  key('F1', 'F1', 1);
  key('F1', 'F1', 0);
}

// Text that came without keys.
export function typeText(text) {
  if (!running() || !text) return;
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  module.stringToUTF8(text, at, size);
  module._quorvane_text(at, size - 1);  // whole: a NUL in it is a character too
  module._free(at);
}

// Before the module's runtime is there its functions are stand-ins that fail: no key
// can be held yet either.
export function releaseKeys() {
  if (runtimeReady) module._quorvane_release_keys();
}
// A game controller's reading (the controller map's PadButton bits and the left stick
// from -32768 to 32767): the module sends the keys, and answers the controls held.
export const padRead = (index, buttons, x, y) => (running() ? module._quorvane_pad(index, buttons, x, y) : 0);
export function padGone(index) {
  if (runtimeReady) module._quorvane_pad_gone(index);
}
export function pressBreak() {
  if (running()) module._quorvane_press_break();
}
export function pressPause() {
  if (running()) module._quorvane_press_pause();
}

// What changed since the last take, or null: the frame's size, the rows [first, end)
// named as changed, whether the display is still the game's, and those rows' colour
// numbers (a view of the module's memory, valid until the next take). `watching`: the
// page takes again at its next animation frame, so the game need not tell it.
export function takeFrame(watching) {
  if (!module || !module._quorvane_take_frame) return null;
  const at = module._quorvane_take_frame(watching ? 1 : 0);
  if (!at) return null;
  const words = module.HEAP32, i = at >> 2;
  const width = words[i], height = words[i + 1], first = words[i + 2], end = words[i + 3];
  const pixels = words[i + 5];
  return { width, height, first, end, visible: words[i + 4] !== 0,
           named: module.HEAPU8.subarray(pixels + first * width, pixels + end * width) };
}

// The PC's 16 colours as the game draws them, 0xRRGGBB by colour number.
export function palette() {
  const at = module._quorvane_palette() >> 2;
  return Array.from(module.HEAPU32.subarray(at, at + 16));
}

// The beep every host plays: { hertz, seconds }.
export const beepTone = () => ({ hertz: module._quorvane_beep_hertz(), seconds: module._quorvane_beep_ms() / 1000 });

// When the game last presented a change, on the page's performance.now() clock.
export function lastChangeAt() {
  return module && module._quorvane_last_change_ms ? module._quorvane_last_change_ms() - performance.timeOrigin : 0;
}

// The line entry reading keys: 0 none, 1 text (a name), 2 a number (an answer).
export const lineEntryKind = () => (running() ? module._quorvane_line_entry_active() : 0);
export const lineEntryActive = () => lineEntryKind() !== 0;
export const takeLineEntry = () => module._quorvane_take_line_entry();

// The arrow-keys setting: whether the cursor block's arrows steer as the keypad's
// 8, 4, 6 and 2. Kept until the module's runtime is there, then given at once.
let steer = false;
export function setCursorArrowsSteer(on) {
  steer = on;
  if (runtimeReady) module._quorvane_set_cursor_arrows_steer(on ? 1 : 0);
}

// The sound-guide setting, given as the arrow-keys one is; each step's cue as the
// module computed it; the guide's sounds and its pitch for a way `ahead` pixels long.
let guide = false;
export function setSoundGuide(on) {
  guide = on;
  if (runtimeReady) module._quorvane_set_sound_guide(on ? 1 : 0);
}
export function takeGuide() {
  const at = module._quorvane_take_guide();
  if (!at) return null;
  const i = at >> 2, words = module.HEAP32, floats = module.HEAPF32;
  return { steps: words[i], active: words[i + 1] !== 0, turns: words[i + 2], turn: words[i + 3],
           ahead: words[i + 4], pitch: floats[i + 5], pulses: floats[i + 6], left: floats[i + 7],
           right: floats[i + 8] };
}
export function guideSounds() {
  const at = module._quorvane_guide_sounds() >> 2;
  const [sideHz, clickHz, clickMs, toneLevel, sideLevel, clickLevel] = module.HEAPF32.subarray(at, at + 6);
  return { sideHz, clickHz, clickMs, toneLevel, sideLevel, clickLevel };
}
export const guidePitch = (ahead) => module._quorvane_guide_pitch(ahead);

// The lines printed since the last take: records of "1" (the line stays open for an
// entry) or "0", then the text, each ended by a newline.
export const takeTranscript = () => module.UTF8ToString(module._quorvane_take_transcript());

// How long the game may take from its start to its first frame before the page says it
// could not start: a worker that never answers leaves nothing else to go by.
const kStartMs = 10000;
let framed = false;
let watchdog = 0;
let failWith = null;  // ends the run with a failure's one line

// Loads the game's build, ready to run: `handlers` are frameReady(), beep(),
// transcriptReady(), lineEntryChanged(), paused(on), arrowKeysTrapped(),
// cursorArrowsIgnored(), guideReady(), and ended(failure) once, with '' for a run that ended as the
// game ends it; progress(fraction) follows the download of the game's code, given its
// size in bytes where the page knows it (a server that compresses names only the
// compressed size): a promise of a map of file names to sizes. ended's second argument
// is true for a failure before the run began (failedLoading()).
// Answers a promise of the module ready; it fails when the game cannot be loaded.
export function load(handlers, progress, sizes = Promise.resolve({})) {
  const end = (why) => {
    if (ended) return;
    ended = true;
    failure = why || '';
    clearTimeout(watchdog);
    handlers.ended(failure, failedLoading());
  };
  failWith = end;
  // A failure anywhere in the game's scripts (a worker that could not load, a runtime
  // abort) ends the run with one line, not a frozen picture.
  const failed = (what) => end('The game stopped: ' + what);
  window.addEventListener('error', (e) => {
    failed(e.error instanceof Error ? e.error.message : 'a part of it could not be loaded.');
  });
  // A worker's failure (its script refused, an error inside it) reaches only the Worker
  // object: the game's worker is watched from its start.
  // One that cannot even be created (a Trusted Types or other policy refusing it) throws
  // in the module's start: that failure is named below.
  let refused = null;
  if (threaded && typeof Worker === 'function') {
    const Native = Worker;
    self.Worker = class extends Native {
      constructor(...args) {
        try {
          super(...args);
        } catch (error) {
          refused = error;
          throw error;
        }
        this.addEventListener('error', (e) => {
          end('The game could not start: ' + (e.message || 'its worker could not be loaded.'));
        });
      }
    };
  }
  window.addEventListener('unhandledrejection', (e) => {
    failed(e.reason && e.reason.message ? e.reason.message : String(e.reason));
  });
  // The options object becomes the module: its callbacks are there before main runs.
  const options = {
    locateFile: (path) => path,
    noInitialRun: true,
    instantiateWasm: (imports, receive) => {
      instantiate(`quorvane-${build}.wasm`, imports, progress, sizes).then(
          ({ instance, module: compiled }) => receive(instance, compiled),
          (error) => end('The game could not be loaded: ' + error.message));
      return {};
    },
    quorvaneFrameReady: () => {
      if (!framed) {
        framed = true;
        clearTimeout(watchdog);
      }
      handlers.frameReady();
    },
    quorvaneBeep: () => {
      module._quorvane_took_beep();
      handlers.beep();
    },
    quorvanePaused: handlers.paused,
    quorvaneGuide: handlers.guideReady,
    quorvaneArrowKeysTrapped: handlers.arrowKeysTrapped,
    quorvaneCursorArrowsIgnored: () => {
      module._quorvane_took_cursor_arrows_ignored();
      handlers.cursorArrowsIgnored();
    },
    onRuntimeInitialized: () => {
      runtimeReady = true;
      setCursorArrowsSteer(steer);
      setSoundGuide(guide);
    },
    onAbort: (what) => failed(what || 'the module aborted'),
    quorvaneTranscriptReady: handlers.transcriptReady,
    quorvaneLineEntryChanged: handlers.lineEntryChanged,
    quorvaneEnded: end,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };
  module = options;
  let imported = false;
  return import(`./quorvane-${build}.js`).then((loaded) => {
    imported = true;
    return loaded.default(options);
  }).then(() => {
    if (ended) throw new Error(failure);
    return options;
  }, (error) => {
    const what = error && error.message ? error.message : String(error);
    if (refused) end(`The game could not start: its worker could not be created (${refused.message}).`);
    else if (!imported) end('The game could not be loaded.');
    else end('The game could not start: ' + what);
    throw error;
  });
}

// How long the game's code may go without a byte arriving before the page gives up on
// it (a stalled connection, a proxy that holds it): counted from the request and again
// from each part of it.
const kStallMs = 20000;

// The game's code, compiled as it arrives, its bytes counted on the way; it fails when
// no byte comes for kStallMs.
function instantiate(url, imports, progress, sizes) {
  const abort = new AbortController();
  let timer = 0, stalled = null;
  const stall = new Promise((resolve, reject) => {
    stalled = () => {
      abort.abort();
      reject(new Error(`${url} stopped arriving (nothing for ${kStallMs / 1000} s)`));
    };
  });
  // A byte came; or, given false, the last one did.
  const alive = (more = true) => {
    clearTimeout(timer);
    if (more) timer = setTimeout(stalled, kStallMs);
  };
  alive();
  const compiled = compileArriving(url, imports, progress, sizes, abort.signal, alive);
  compiled.catch(() => {});  // once stalled, its own failure (the abort) says nothing new
  return Promise.race([compiled, stall]).finally(() => clearTimeout(timer));
}

async function compileArriving(url, imports, progress, sizes, signal, alive) {
  const response = await fetch(url, { credentials: 'same-origin', signal });
  alive();
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const named = response.headers.get('content-encoding') ? 0 : Number(response.headers.get('content-length'));
  const total = named || (await sizes.catch(() => ({})))[url] || 0;
  let received = 0;
  const reader = response.body.getReader();
  const counted = new ReadableStream({
    async pull(controller) {
      const { done, value } = await reader.read();
      if (done) {
        alive(false);
        progress(1);
        controller.close();
        return;
      }
      alive();
      received += value.byteLength;
      if (total) progress(Math.min(received / total, 1));
      controller.enqueue(value);
    },
  });
  return WebAssembly.instantiateStreaming(
      new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }), imports);
}

// Runs the loaded game: its title comes at once.
export function run() {
  if (started || ended || !module || !module.callMain) return;
  started = true;
  watchdog = setTimeout(() => failWith('The game could not start: it did not answer.'), kStartMs);
  module.callMain([]);
}
