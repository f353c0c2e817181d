// The picture's arithmetic, the same as the desktop's composer (host/compose.cpp; a
// test feeds both the same cases): the 4:3 layout, the sharp scaling's taps, the blend,
// and the picture pixels computed from the frame. No page or canvas here.

// The 4:3 picture in an output of outWidth x outHeight device pixels, and the whole
// factors the frame is enlarged by before the smoothing.
export function layoutOf(frameWidth, frameHeight, outWidth, outHeight) {
  let width = outWidth;
  let height = Math.floor(outWidth * 3 / 4);
  if (height > outHeight) {
    height = outHeight;
    width = Math.floor(outHeight * 4 / 3);
  }
  return { width, height, factorX: Math.max(1, Math.ceil(width / frameWidth)),
           factorY: Math.max(1, Math.ceil(height / frameHeight)) };
}

// The taps of `output` pixels showing `count` frame pixels enlarged `factor` times and
// smoothed linearly to the output's size, as a linear filter samples: the two frame
// pixels and the second one's weight in 256ths.
export function taps(count, factor, output) {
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
export function mix(a, b, weight) {
  const v = 256 - weight;
  const rb = (((a & 0xff00ff) * v + (b & 0xff00ff) * weight + 0x800080) >>> 8) & 0xff00ff;
  const g = (((a & 0xff00) * v + (b & 0xff00) * weight + 0x8000) >>> 8) & 0xff00;
  return rb | g;
}

// The first of `taps` whose second frame pixel is at or past `from`, and the first
// after it whose first frame pixel is at or past `to`: both taps grow along the
// picture, so the picture pixels that sample frame pixels [from, to) are one run.
export function tapRun(taps, from, to) {
  let a = 0;
  while (a < taps.length && taps[a].second < from) ++a;
  let b = a;
  while (b < taps.length && taps[b].first < to) ++b;
  return [a, b];
}

// Computes picture columns [x0, x1) of rows [y0, y1) of `frame` (frameWidth colour
// numbers a row) into `words` (`width` a row, little-endian 0xAABBGGRR as a canvas
// holds them), by the taps `columns` and `rows` and the palette `rgbOf` (0xRRGGBB).
export function compose(frame, frameWidth, columns, rows, rgbOf, words, width, x0, y0, x1, y1) {
  let previous = null;
  for (let y = y0; y < y1; ++y) {
    const row = rows[y];
    const at = y * width;
    if (previous && previous.first === row.first && previous.second === row.second &&
        previous.weight === row.weight) {
      words.copyWithin(at + x0, at - width + x0, at - width + x1);  // a whole factor repeats the row above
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
      words[at + x] = 0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >>> 16) & 0xff);
    }
  }
}
