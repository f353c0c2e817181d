// The picture: the game's frames drawn on the canvas, at the size the page gives it.
import { takeFrame, palette } from './game.js';
import { layoutOf, taps, tapRun, compose } from './compose.js';

const screenBox = document.getElementById('screen');
const canvas = document.getElementById('picture');
const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });

// The frame as the game gave it, one colour number a PC pixel.
let frame = new Uint8Array(0);
let frameWidth = 0, frameHeight = 0;
// The picture: its pixels computed here. The desktop's sharp 4:3 rule: the frame
// enlarged by whole factors (nearest neighbour), then smoothed linearly to the
// picture's size. Where the picture is a whole multiple of the frame, the smoothing
// does nothing: the canvas then holds the frame itself and the browser enlarges it,
// pixelated. Elsewhere each picture column and row samples at most two frame pixels
// ("taps"), so only the part that samples a changed frame pixel is computed again; and
// since a canvas as large as the picture costs the browser a copy of it at every
// animation frame however little of it changed, the picture is shown as still bitmaps
// ("tiles", changed only when folded) under a small canvas ("patch") over the part that
// has been changing. A change outside the patch folds what is computed into the tiles it
// touched, and the patch moves to the change. A tile all black is not shown at all (the
// canvas under it is black): the browser draws every shown bitmap at every animation
// frame, and in the bonus game nearly all the picture is black.
let picture = null;
let pictureWords = null;  // the picture's pixels, little-endian 0xAABBGGRR
let columns = [], rows = [];
let direct = false;       // the canvas holds the frame, one pixel a PC pixel
let kept = false;         // given back at the run's end: the last picture stays, whole
// The smoothed picture's tiles and patch, over the canvas (which then only keeps the
// picture's place, its events and its name, in black); the patch's place in picture
// pixels; the part of the picture computed since the last fold, [x0, y0, x1, y1].
let tiles = [];  // { c, bitmap, x, y, w, h }, in picture pixels
let patch = null, patchContext = null;
const staging = new Map();  // an OffscreenCanvas by tile size
let patchX = 0, patchY = 0, patchOn = false;
let unfolded = null;
const kPatch = [640, 480];  // the patch's largest size, in picture pixels
const kTile = 240;  // a tile's largest side, in picture pixels: a whole number of CSS
                    // pixels at the usual device pixel ratios (1, 1.25, 1.5, 2, 3...)
const kBlack = 0xff000000;  // colour 0 as a canvas word
// The game's palette, 0xRRGGBB by colour number, and the same as canvas words; taken
// from the module with the first frame.
let rgbOf = [];
let wordOf = new Uint32Array(0);

// The page takes a frame at each animation frame while frames keep coming, and stops
// after a few that bring nothing; the game's notice starts it again.
const kIdleFrames = 2;
let watching = false;
let idleFrames = 0;
let noticed = false;  // the game told of the frame the next take brings

// What tests and the benchmarks read.
export const stats = {
  shown: false,       // the game has the picture (false before it and once given back)
  framesDrawn: 0,
  firstFrameAt: 0,    // performance.now() when the first picture was drawn
  lastFrameReadyAt: 0,  // performance.now() when the page learned of the latest frame
};

// The frame as the page holds it, one hex digit a pixel.
export function frameRead() {
  let pixels = '';
  for (let i = 0; i < frame.length; i += 4096) {
    pixels += Array.from(frame.subarray(i, i + 4096), (p) => p.toString(16)).join('');
  }
  return { width: frameWidth, height: frameHeight, pixels };
}

// The palette the picture is drawn with, 0xRRGGBB by colour number (empty before the
// first frame).
export const paletteRead = () => Array.from(rgbOf);

// The picture as shown, in its own pixels (RGBA): the canvas, or the tiles shown (on
// black) with the patch over them.
export function pictureImage() {
  if (direct) return context.getImageData(0, 0, canvas.width, canvas.height);
  const c = new OffscreenCanvas(picture.width, picture.height);
  const g = c.getContext('2d', { alpha: false, willReadFrequently: true });
  g.fillStyle = '#000';
  g.fillRect(0, 0, c.width, c.height);
  for (const t of tiles) if (!t.c.hidden) g.drawImage(t.c, t.x, t.y);
  if (patchOn) g.drawImage(patch, patchX, patchY);
  return g.getImageData(0, 0, c.width, c.height);
}

// Whether the smoothed picture's patch is up (for the tests).
export const patchShown = () => !direct && patchOn;

// The picture as shown; a pixel of no palette colour (a blend) reads "x".
export function pictureRead() {
  const { width, height, data } = pictureImage();
  const lookup = new Map(rgbOf.map((rgb, i) => [rgb, i.toString(16)]));
  const pixels = new Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    pixels[i] = lookup.get((data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2]) || 'x';
  }
  return { width, height, pixels: pixels.join('') };
}

// Draws the whole frame again, as after a resize.
export function redraw() {
  if (stats.shown) drawArea(0, frameHeight, 0, frameWidth);
}

function relayout() {
  const ratio = window.devicePixelRatio || 1;
  const outWidth = Math.max(1, Math.round(screenBox.clientWidth * ratio));
  const outHeight = Math.max(1, Math.round(screenBox.clientHeight * ratio));
  // The picture's 4:3 box; the factors only once there is a frame.
  const laid = layoutOf(frameWidth || 640, frameHeight || 480, outWidth, outHeight);
  const { width, height } = laid;
  const factor = frameWidth > 0 ? width / frameWidth : 0;
  direct = frameWidth === 0 || (Number.isInteger(factor) && factor >= 1 && height === frameHeight * factor);
  const canvasWidth = direct ? Math.max(frameWidth, 1) : 1, canvasHeight = direct ? Math.max(frameHeight, 1) : 1;
  if (canvasWidth !== canvas.width || canvasHeight !== canvas.height) {
    canvas.width = canvasWidth;
    canvas.height = canvasHeight;
  }
  canvas.style.width = width / ratio + 'px';
  canvas.style.height = height / ratio + 'px';
  canvas.style.imageRendering = direct ? 'pixelated' : '';
  const pictureWidth = direct ? canvasWidth : width, pictureHeight = direct ? canvasHeight : height;
  if (!picture || picture.width !== pictureWidth || picture.height !== pictureHeight) {
    picture = context.createImageData(pictureWidth, pictureHeight);
    pictureWords = new Uint32Array(picture.data.buffer);
  }
  if (direct) {
    for (const t of tiles) t.c.hidden = true;
    if (patch) patch.hidden = true;
    patchOn = false;
  } else {
    columns = taps(frameWidth, laid.factorX, width);
    rows = taps(frameHeight, laid.factorY, height);
    placeSmoothed(width, height, ratio);
  }
  if (stats.shown || kept) drawArea(0, frameHeight, 0, frameWidth); else blank();
}

function overlay() {
  const c = document.createElement('canvas');
  c.setAttribute('aria-hidden', 'true');
  // Placed by transforms, which the browser does not count as layout shifts.
  c.style.position = 'absolute';
  c.style.left = c.style.top = '0';
  c.style.pointerEvents = 'none';
  c.hidden = true;
  return c;
}

// Puts the tiles and the patch over the canvas, at the picture's size.
function placeSmoothed(width, height, ratio) {
  if (!patch) {
    patch = overlay();
    canvas.after(patch);
    patchContext = patch.getContext('2d', { alpha: false, willReadFrequently: true });
  }
  const last = tiles[tiles.length - 1];
  if (!last || last.x + last.w !== width || last.y + last.h !== height) {
    for (const t of tiles) t.c.remove();
    tiles = [];
    for (let y = 0; y < height; y += kTile) {
      for (let x = 0; x < width; x += kTile) {
        const c = overlay();
        c.width = Math.min(kTile, width - x);
        c.height = Math.min(kTile, height - y);
        patch.before(c);
        tiles.push({ c, bitmap: c.getContext('bitmaprenderer'), x, y, w: c.width, h: c.height });
      }
    }
  }
  for (const t of tiles) {
    t.c.style.transform = `translate(${canvas.offsetLeft + t.x / ratio}px, ${canvas.offsetTop + t.y / ratio}px)`;
    t.c.style.width = t.w / ratio + 'px';
    t.c.style.height = t.h / ratio + 'px';
  }
  patch.width = Math.min(kPatch[0], width);
  patch.height = Math.min(kPatch[1], height);
  patch.style.width = patch.width / ratio + 'px';
  patch.style.height = patch.height / ratio + 'px';
  patch.hidden = true;
  patchOn = false;
}

// Shows picture pixels [x0, x1) x [y0, y1), just computed.
function show(x0, y0, x1, y1) {
  if (direct) {
    context.putImageData(picture, 0, 0, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  unfolded = unfolded ? [Math.min(unfolded[0], x0), Math.min(unfolded[1], y0), Math.max(unfolded[2], x1),
                         Math.max(unfolded[3], y1)] : [x0, y0, x1, y1];
  if (!(patchOn && x0 >= patchX && y0 >= patchY && x1 <= patchX + patch.width && y1 <= patchY + patch.height)) {
    fold(x0, y0, x1, y1);
    return;
  }
  patchContext.putImageData(picture, -patchX, -patchY, x0, y0, x1 - x0, y1 - y0);
}

// What was computed since the last fold into the tiles it touches, and the patch moved
// over the change [x0, x1) x [y0, y1) when it fits there; all within one task, so
// nothing flickers.
function fold(x0, y0, x1, y1) {
  const [u0, v0, u1, v1] = unfolded || [x0, y0, x1, y1];
  unfolded = null;
  for (const t of tiles) {
    if (t.x >= u1 || t.y >= v1 || t.x + t.w <= u0 || t.y + t.h <= v0) continue;
    let black = true;
    for (let y = t.y; y < t.y + t.h && black; ++y) {
      for (let at = y * picture.width + t.x, stop = at + t.w; at < stop; ++at) {
        if (pictureWords[at] !== kBlack) {
          black = false;
          break;
        }
      }
    }
    t.c.hidden = black;
    if (black) continue;
    const size = `${t.w}x${t.h}`;
    if (!staging.has(size)) staging.set(size, new OffscreenCanvas(t.w, t.h));
    const board = staging.get(size);
    board.getContext('2d', { alpha: false }).putImageData(picture, -t.x, -t.y, t.x, t.y, t.w, t.h);
    t.bitmap.transferFromImageBitmap(board.transferToImageBitmap());
  }
  const w = patch.width, h = patch.height;
  patchOn = x1 - x0 <= w && y1 - y0 <= h && (w < picture.width || h < picture.height);
  patch.hidden = !patchOn;
  if (!patchOn) return;
  patchX = Math.min(Math.max(0, Math.round((x0 + x1 - w) / 2)), picture.width - w);
  patchY = Math.min(Math.max(0, Math.round((y0 + y1 - h) / 2)), picture.height - h);
  const ratio = window.devicePixelRatio || 1;
  patch.style.transform = `translate(${canvas.offsetLeft + patchX / ratio}px, ${canvas.offsetTop + patchY / ratio}px)`;
  patchContext.putImageData(picture, -patchX, -patchY, patchX, patchY, w, h);
}

function blank() {
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);
  if (!direct && picture) {
    pictureWords.fill(0xff000000);
    fold(0, 0, picture.width, picture.height);
  }
}

// Computes and shows the part of the picture that samples frame rows [first, end)
// and columns [left, right).
function drawArea(first, end, left, right) {
  if (frameWidth === 0) return blank();
  if (end <= first || right <= left) return;
  const data = pictureWords;
  if (direct) {
    for (let y = first; y < end; ++y) {
      for (let at = y * frameWidth + left, stop = y * frameWidth + right; at < stop; ++at) {
        data[at] = wordOf[frame[at]];
      }
    }
    show(left, first, right, end);
    return;
  }
  const [y0, y1] = tapRun(rows, first, end);
  const [x0, x1] = tapRun(columns, left, right);
  compose(frame, frameWidth, columns, rows, rgbOf, data, picture.width, x0, y0, x1, y1);
  if (y1 > y0 && x1 > x0) show(x0, y0, x1, y1);
}

export function frameReady() {
  stats.lastFrameReadyAt = performance.now();
  noticed = true;
  if (!watching) {
    watching = true;
    idleFrames = 0;
    requestAnimationFrame(draw);
  }
}

// Once an animation frame while watching: takes what changed and draws only that.
function draw() {
  const keep = idleFrames < kIdleFrames;
  const taken = takeFrame(keep);
  const told = noticed;
  noticed = false;
  if (!taken) {
    watching = false;
    return;
  }
  const { width, height, first, end, visible, named } = taken;
  if (!rgbOf.length) {
    rgbOf = palette();
    wordOf = Uint32Array.from(rgbOf,
        (rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >>> 16) & 0xff)) >>> 0);
  }
  const resized = width > 0 && (width !== frameWidth || height !== frameHeight);
  if (resized) {
    frame = new Uint8Array(width * height);
    frameWidth = width;
    frameHeight = height;
  }
  const changed = end > first;
  // The columns that changed within the rows named: the game names whole rows.
  let left = width, right = 0;
  if (changed) {
    const at = first * width;
    if (resized) {
      left = 0;
      right = width;
    } else {
      for (let i = 0; i < named.length; i += width) {
        let x = 0;
        while (x < left && named[i + x] === frame[at + i + x]) ++x;
        if (x < left) left = x;
        x = width - 1;
        while (x >= right && named[i + x] === frame[at + i + x]) --x;
        if (x + 1 > right) right = x + 1;
      }
    }
    frame.set(named, at);
  }
  if (resized) {
    stats.shown = true;
    relayout();
  } else if (changed || (visible && !stats.shown)) {
    const whole = !stats.shown;
    stats.shown = true;
    if (whole) drawArea(0, height, 0, width); else drawArea(first, end, left, right);
  }
  if (changed || resized) {
    stats.framesDrawn++;
    if (!stats.firstFrameAt) stats.firstFrameAt = performance.now();
    if (!told) stats.lastFrameReadyAt = performance.now();  // taken while watching
    idleFrames = 0;
  } else {
    idleFrames++;
  }
  // Given back at the run's end: the last picture (the burst and "Game Over!!!", a
  // break's message) stays on the canvas, so the ending is seen.
  if (!visible && stats.shown) {
    stats.shown = false;
    kept = true;
  }
  if (keep || (!visible && (changed || resized))) {
    requestAnimationFrame(draw);
  } else {
    watching = false;
  }
}

// The picture follows the size of its box and the device's pixel ratio.
export function watchSize() {
  new ResizeObserver(relayout).observe(screenBox);
  window.addEventListener('resize', relayout);
  // A change of the device pixel ratio (zoom, another screen) leaves the box's size in
  // CSS pixels as it was: it is watched on its own.
  (function watchPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      relayout();
      watchPixelRatio();
    }, { once: true });
  })();
  relayout();
}
