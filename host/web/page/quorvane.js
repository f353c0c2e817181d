// The page's side of the browser host: loads the game (the threaded build where the
// page may share memory with a worker, the Asyncify build elsewhere), draws its frames
// on the canvas, and hands it the keyboard and the buttons.
'use strict';
(function () {
  const threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  const build = threaded ? 'threads' : 'asyncify';

  // The PC palette, as the canvas shows it; the index of each colour for read-backs.
  const kPalette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];

  const screenBox = document.getElementById('screen');
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });

  // The frame as the game gave it, one colour number a PC pixel.
  let frame = new Uint8Array(0);
  let frameWidth = 0, frameHeight = 0;
  // The picture: the canvas's own pixels, computed here and handed over as the
  // rectangle that changed. The desktop's sharp 4:3 rule: the frame enlarged by whole
  // factors (nearest neighbour), then smoothed linearly to the picture's size.
  // Where the picture is a whole multiple of the frame, the smoothing does nothing:
  // the canvas then holds the frame itself and the browser enlarges it, pixelated,
  // which costs a quarter of the copying at twice the size and more beyond. Elsewhere
  // each picture column and row samples at most two frame pixels ("taps"), so only
  // the part that samples a changed frame pixel is computed again.
  let picture = null;
  let pictureWords = null;  // the picture's pixels, little-endian 0xAABBGGRR
  let columns = [], rows = [];
  let direct = false;       // the canvas holds the frame, one pixel a PC pixel
  const rgbOf = kPalette;
  const wordOf = Uint32Array.from(kPalette,
      (rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >>> 16) & 0xff)) >>> 0);

  let module = null;  // the game's module, once its functions are there
  let drawScheduled = false;

  // What tests and the benchmarks read.
  const api = {
    build,
    shown: false,       // the picture is on the canvas (false before it and once given back)
    ended: false,
    failure: '',
    framesDrawn: 0,
    firstFrameAt: 0,    // performance.now() when the first picture was drawn
    lastFrameReadyAt: 0,
    beeps: 0,           // beeps the game asked for
    tones: 0,           // tones that went to the audio output
    // When the game last presented a change, on the page's performance.now() clock.
    lastChangeAt() {
      return module && module._quorvane_last_change_ms ? module._quorvane_last_change_ms() - performance.timeOrigin : 0;
    },
    // The frame as the page holds it, one hex digit a pixel.
    frame() {
      let pixels = '';
      for (let i = 0; i < frame.length; i += 4096) {
        pixels += Array.from(frame.subarray(i, i + 4096), (p) => p.toString(16)).join('');
      }
      return { width: frameWidth, height: frameHeight, pixels };
    },
    // The canvas as shown; a pixel of no palette colour (a blend) reads "x".
    picture() {
      const width = canvas.width, height = canvas.height;
      const data = context.getImageData(0, 0, width, height).data;
      const lookup = new Map(kPalette.map((rgb, i) => [rgb, i.toString(16)]));
      const pixels = new Array(width * height);
      for (let i = 0; i < pixels.length; ++i) {
        pixels[i] = lookup.get((data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2]) || 'x';
      }
      return { width, height, pixels: pixels.join('') };
    },
    // Draws the whole frame again, as after a resize.
    redraw() {
      if (api.shown) drawArea(0, frameHeight, 0, frameWidth);
    },
  };
  window.quorvane = api;
  api.keyEvent = (code, key, flags) => keyEvent(code, key, flags);
  api.typeText = (text) => typeText(text);

  // The taps of `output` pixels showing `count` frame pixels enlarged `factor` times and
  // smoothed linearly to the output's size, as a linear filter samples: the two frame
  // pixels and the second one's weight in 256ths.
  function taps(count, factor, output) {
    const enlarged = count * factor;
    const out = new Array(output);
    for (let o = 0; o < output; ++o) {
      const u = (o + 0.5) * enlarged / output - 0.5;
      const below = Math.floor(u);
      const i0 = Math.min(Math.max(below, 0), enlarged - 1);
      const i1 = Math.min(Math.max(below + 1, 0), enlarged - 1);
      let first = Math.floor(i0 / factor), second = Math.floor(i1 / factor);
      let weight = Math.round((u - below) * 256);
      if (weight >= 256) first = second;
      if (weight === 0 || weight >= 256 || first === second) {
        second = first;
        weight = 0;
      }
      out[o] = { first, second, weight };
    }
    return out;
  }

  // Mixes two 0xRRGGBB colours, `weight` 256ths of the second.
  function mix(a, b, weight) {
    const v = 256 - weight;
    const rb = (((a & 0xff00ff) * v + (b & 0xff00ff) * weight + 0x800080) >>> 8) & 0xff00ff;
    const g = (((a & 0xff00) * v + (b & 0xff00) * weight + 0x8000) >>> 8) & 0xff00;
    return rb | g;
  }

  function relayout() {
    const ratio = window.devicePixelRatio || 1;
    const outWidth = Math.max(1, Math.round(screenBox.clientWidth * ratio));
    const outHeight = Math.max(1, Math.round(screenBox.clientHeight * ratio));
    let width = outWidth;
    let height = Math.floor(outWidth * 3 / 4);
    if (height > outHeight) {
      height = outHeight;
      width = Math.floor(outHeight * 4 / 3);
    }
    const factor = frameWidth > 0 ? width / frameWidth : 0;
    direct = Number.isInteger(factor) && factor >= 1 && height === frameHeight * factor;
    const canvasWidth = direct ? frameWidth : width, canvasHeight = direct ? frameHeight : height;
    if (canvasWidth !== canvas.width || canvasHeight !== canvas.height) {
      canvas.width = canvasWidth;
      canvas.height = canvasHeight;
    }
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.imageRendering = direct ? 'pixelated' : '';
    if (!picture || picture.width !== canvasWidth || picture.height !== canvasHeight) {
      picture = context.createImageData(canvasWidth, canvasHeight);
      pictureWords = new Uint32Array(picture.data.buffer);
    }
    if (frameWidth > 0 && !direct) {
      columns = taps(frameWidth, Math.ceil(width / frameWidth), width);
      rows = taps(frameHeight, Math.ceil(height / frameHeight), height);
    }
    if (api.shown) drawArea(0, frameHeight, 0, frameWidth); else blank();
  }

  function blank() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  // The first of `taps` whose second frame pixel is at or past `from`, and the first
  // after it whose first frame pixel is at or past `to`: both taps grow along the
  // picture, so the picture pixels that sample frame pixels [from, to) are one run.
  function run(taps, from, to) {
    let a = 0;
    while (a < taps.length && taps[a].second < from) ++a;
    let b = a;
    while (b < taps.length && taps[b].first < to) ++b;
    return [a, b];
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
      context.putImageData(picture, 0, 0, left, first, right - left, end - first);
      return;
    }
    const [y0, y1] = run(rows, first, end);
    const [x0, x1] = run(columns, left, right);
    const width = picture.width;
    let previous = null;
    for (let y = y0; y < y1; ++y) {
      const row = rows[y];
      const at = y * width;
      if (previous && previous.first === row.first && previous.second === row.second &&
          previous.weight === row.weight) {
        data.copyWithin(at + x0, at - width + x0, at - width + x1);  // a whole factor repeats the row above
        continue;
      }
      previous = row;
      const a = row.first * frameWidth, b = row.second * frameWidth;
      for (let x = x0; x < x1; ++x) {
        const c = columns[x];
        let rgb = rgbOf[frame[a + c.first]];
        if (c.weight) rgb = mix(rgb, rgbOf[frame[a + c.second]], c.weight);
        if (row.weight) {
          let under = rgbOf[frame[b + c.first]];
          if (c.weight) under = mix(under, rgbOf[frame[b + c.second]], c.weight);
          rgb = mix(rgb, under, row.weight);
        }
        data[at + x] = 0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >>> 16) & 0xff);
      }
    }
    if (y1 > y0 && x1 > x0) context.putImageData(picture, 0, 0, x0, y0, x1 - x0, y1 - y0);
  }

  function frameReady() {
    api.lastFrameReadyAt = performance.now();
    if (!drawScheduled) {
      drawScheduled = true;
      requestAnimationFrame(draw);
    }
  }

  // At most once an animation frame: takes what changed and draws only that.
  function draw() {
    drawScheduled = false;
    if (!module || !module._quorvane_take_frame) return;
    const at = module._quorvane_take_frame();
    if (!at) return;
    const words = module.HEAP32, i = at >> 2;
    const width = words[i], height = words[i + 1], first = words[i + 2], end = words[i + 3];
    const visible = words[i + 4] !== 0, pixels = words[i + 5];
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
      const named = module.HEAPU8.subarray(pixels + first * width, pixels + end * width);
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
      api.shown = true;
      relayout();
    } else if (changed || (visible && !api.shown)) {
      const whole = !api.shown;
      api.shown = true;
      if (whole) drawArea(0, height, 0, width); else drawArea(first, end, left, right);
    }
    if (changed || resized) {
      api.framesDrawn++;
      if (!api.firstFrameAt) api.firstFrameAt = performance.now();
    }
    if (!visible) {
      // Given back: the last frame stays one animation frame on the screen first.
      if (changed || resized) {
        drawScheduled = true;
        requestAnimationFrame(draw);
      } else if (api.shown) {
        api.shown = false;
        blank();
      }
    }
  }

  // The beep: a short 800 Hz tone. The audio context starts with the first key (the
  // browser allows sound only after one) and sleeps between beeps.
  let audio = null;
  let audioIdle = 0;
  function startAudio() {
    if (audio) return;
    try {
      audio = new AudioContext();
      audio.suspend();
    } catch (e) {
      audio = null;
    }
  }
  function beep() {
    if (module && module._quorvane_took_beep) module._quorvane_took_beep();
    api.beeps++;
    if (!audio) return;
    clearTimeout(audioIdle);
    audio.resume().then(() => {
      api.tones++;
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      gain.gain.value = 0.15;
      tone.connect(gain).connect(audio.destination);
      const now = audio.currentTime;
      tone.start(now);
      tone.stop(now + 0.12);
      audioIdle = setTimeout(() => audio.suspend(), 300);
    });
  }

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

  // The keyboard side: every key event goes to the game's keyboard map first.
  function keyFlags(e, down) {
    const state = (name) => (e.getModifierState ? e.getModifierState(name) : false);
    return (down ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.ctrlKey ? 4 : 0) | (e.altKey ? 8 : 0) |
        (state('AltGraph') ? 16 : 0) | (e.metaKey ? 32 : 0) | (state('NumLock') ? 64 : 0) |
        (state('CapsLock') ? 128 : 0);
  }
  // The keyboard side's entry points, for key events and for on-screen keys and typed
  // text: a physical key by its KeyboardEvent.code (with the text it types, or ''), and
  // text that came without keys. keyEvent answers 0 when the key is the browser's, 1 when
  // it is the game's, 2 for full screen.
  function keyEvent(code, key, flags) {
    if (!module || !module._quorvane_key || api.ended) return 0;
    if (flags & 1) startAudio();
    return module._quorvane_key(cString(code, 0), cString(key, 1), flags);
  }
  function typeText(text) {
    if (!module || !module._quorvane_text || api.ended || !text) return;
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    module._quorvane_text(at, size - 1);
    module._free(at);
  }
  function onKey(e, down) {
    const use = keyEvent(e.code || '', e.key || '', keyFlags(e, down));
    if (use === 0) return;
    e.preventDefault();
    e.stopPropagation();
    if (use === 2 && down && !e.repeat) toggleFullScreen();
  }
  function releaseKeys() {
    if (module && module._quorvane_release_keys) module._quorvane_release_keys();
  }
  window.addEventListener('keydown', (e) => onKey(e, true), true);
  window.addEventListener('keyup', (e) => onKey(e, false), true);
  window.addEventListener('blur', releaseKeys);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseKeys(); });

  // The whole page goes full screen, so the buttons stay under the picture.
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // The buttons, for keys a keyboard may lack. They never keep the focus, so Space and
  // Enter stay the game's.
  function button(id, action) {
    const b = document.getElementById(id);
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => {
      b.blur();
      startAudio();
      action();
    });
  }
  button('break', () => { if (module && !api.ended) module._quorvane_press_break(); });
  button('pause', () => { if (module && !api.ended) module._quorvane_press_pause(); });
  button('fullscreen', toggleFullScreen);
  document.getElementById('new-run').addEventListener('click', () => location.reload());

  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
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

  function ended(failure) {
    api.ended = true;
    api.failure = failure || '';
    document.getElementById('ended-text').textContent = failure || 'The game has ended.';
    document.getElementById('ended').classList.add('shown');
    document.getElementById('new-run').focus();
  }

  relayout();
  const options = {
    locateFile: (path) => path,
    quorvaneFrameReady: frameReady,
    quorvaneBeep: beep,
    quorvaneEnded: ended,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };
  const script = document.createElement('script');
  script.src = 'quorvane-' + build + '.js';
  script.onload = () => {
    // The options object becomes the module: its functions are there before main runs.
    module = options;
    // The page's other parts (live.js, touch.js) add their callbacks before main runs.
    window.dispatchEvent(new CustomEvent('quorvane-module', { detail: { module } }));
    QuorvaneModule(options).catch((error) => ended('The game could not start: ' + error));
  };
  script.onerror = () => ended('The game could not be loaded.');
  document.head.appendChild(script);
})();
