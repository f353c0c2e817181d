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
  const context = canvas.getContext('2d', { alpha: false });
  // The frame one pixel a PC pixel, then enlarged by whole factors (nearest neighbour);
  // the canvas shows that smoothed to its own size, the desktop's sharp 4:3 rule.
  const frameCanvas = document.createElement('canvas');
  const frameContext = frameCanvas.getContext('2d', { alpha: false, willReadFrequently: true });
  const bigCanvas = document.createElement('canvas');
  const bigContext = bigCanvas.getContext('2d', { alpha: false });
  let image = null;
  const layout = { width: 0, height: 0, kx: 1, ky: 1, exact: true };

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
    // The frame as the page holds it: colour numbers, width x height.
    frame() { return indexed(frameContext, frameCanvas.width, frameCanvas.height); },
    // The canvas as shown; a pixel that blends two colours reads -1.
    picture() { return indexed(context, canvas.width, canvas.height); },
  };
  window.quorvane = api;

  function indexed(ctx, width, height) {
    const pixels = new Array(width * height);
    if (width === 0 || height === 0) return { width, height, pixels };
    const data = ctx.getImageData(0, 0, width, height).data;
    const lookup = new Map(kPalette.map((rgb, i) => [rgb, i]));
    for (let i = 0; i < pixels.length; ++i) {
      const rgb = (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2];
      const index = lookup.get(rgb);
      pixels[i] = index === undefined ? -1 : index;
    }
    return { width, height, pixels };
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
    if (width !== canvas.width || height !== canvas.height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    layout.width = width;
    layout.height = height;
    const fw = frameCanvas.width, fh = frameCanvas.height;
    if (image) {
      layout.kx = Math.max(1, Math.ceil(width / fw));
      layout.ky = Math.max(1, Math.ceil(height / fh));
      if (bigCanvas.width !== fw * layout.kx || bigCanvas.height !== fh * layout.ky) {
        bigCanvas.width = fw * layout.kx;
        bigCanvas.height = fh * layout.ky;
      }
      layout.exact = bigCanvas.width === width && bigCanvas.height === height;
      bigContext.imageSmoothingEnabled = false;
      context.imageSmoothingEnabled = !layout.exact;
      context.imageSmoothingQuality = 'low';
    }
    if (api.shown) drawRows(0, fh, true); else blank();
  }

  function blank() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  // Redraws what frame rows [first, end) show: the enlarged rows, then the picture's
  // rows that sample them, blends included.
  function drawRows(first, end, whole) {
    if (!image) return blank();
    const fw = frameCanvas.width, fh = frameCanvas.height;
    const { kx, ky, width, height } = layout;
    bigContext.drawImage(frameCanvas, 0, first, fw, end - first, 0, first * ky, fw * kx, (end - first) * ky);
    if (layout.exact) {
      context.drawImage(bigCanvas, 0, first * ky, width, (end - first) * ky, 0, first * ky, width, (end - first) * ky);
      return;
    }
    const y0 = whole ? 0 : Math.max(0, Math.floor(first * height / fh) - 1);
    const y1 = whole ? height : Math.min(height, Math.ceil(end * height / fh) + 1);
    context.save();
    context.beginPath();
    context.rect(0, y0, width, y1 - y0);
    context.clip();
    context.drawImage(bigCanvas, 0, 0, bigCanvas.width, bigCanvas.height, 0, 0, width, height);
    context.restore();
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
    const visible = words[i + 4] !== 0, rgba = words[i + 5];
    let resized = false;
    if (width > 0 && (width !== frameCanvas.width || height !== frameCanvas.height || !image)) {
      frameCanvas.width = width;
      frameCanvas.height = height;
      image = new ImageData(width, height);
      resized = true;
    }
    const changed = end > first;
    if (changed) {
      image.data.set(module.HEAPU8.subarray(rgba + first * width * 4, rgba + end * width * 4), first * width * 4);
      frameContext.putImageData(image, 0, 0, 0, first, width, end - first);
    }
    if (resized) {
      api.shown = true;
      relayout();
    } else if (changed || (visible && !api.shown)) {
      const whole = !api.shown;
      api.shown = true;
      drawRows(whole ? 0 : first, whole ? height : end, whole);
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
    if (!audio) return;
    clearTimeout(audioIdle);
    audio.resume().then(() => {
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

  // The keyboard side: every key event goes to the game's keyboard map first.
  function keyFlags(e, down) {
    const state = (name) => (e.getModifierState ? e.getModifierState(name) : false);
    return (down ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.ctrlKey ? 4 : 0) | (e.altKey ? 8 : 0) |
        (state('AltGraph') ? 16 : 0) | (e.metaKey ? 32 : 0) | (state('NumLock') ? 64 : 0) |
        (state('CapsLock') ? 128 : 0);
  }
  function onKey(e, down) {
    if (!module || !module._quorvane_key || api.ended) return;
    if (down) startAudio();
    const use = module.ccall('quorvane_key', 'number', ['string', 'string', 'number'],
                             [e.code || '', e.key || '', keyFlags(e, down)]);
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

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (screenBox.requestFullscreen) {
      screenBox.requestFullscreen().catch(() => {});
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
  window.addEventListener('resize', relayout);  // also a change of the device pixel ratio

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
    window.dispatchEvent(new CustomEvent('quorvane-module', { detail: { module, startAudio } }));
    QuorvaneModule(options).catch((error) => ended('The game could not start: ' + error));
  };
  script.onerror = () => ended('The game could not be loaded.');
  document.head.appendChild(script);
})();
