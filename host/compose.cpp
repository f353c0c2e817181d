/*
 * Turns frames of palette indexes into output pixels. Lay fixes the 4:3 layout, one tap per
 * picture column and row, and the palette in the output's format; PictureBoxOf and Compose read
 * those, so Lay comes first and again whenever a size or the format changes. For a partial redraw,
 * the box from CopyChanges goes through PictureBoxOf to give the box that Compose draws.
 */
#include "host/compose.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "pc/palette.h"

namespace quorvane::host {
namespace {

// Rounds up, so the enlarged image is at least as large as the picture unless the texture limit
// caps it: 1440 from 640 gives 3. The factor never drops below 1, even for a frame larger than the
// limit.
int WholeFactor(int picture, int frame, int max_texture_size) {
  int factor = std::max(1, (picture + frame - 1) / frame);
  return std::min(factor, std::max(1, max_texture_size / frame));
}

void StoreLine(uint8_t* target, const uint32_t* line, int count, int bytes_per_pixel) {
  constexpr bool kLittle = std::endian::native == std::endian::little;
  switch (bytes_per_pixel) {
    case 4:
      std::memcpy(target, line, static_cast<size_t>(count) * 4);
      break;
    case 3:
      for (int i = 0; i < count; ++i) {
        const uint32_t v = line[i];
        const uint8_t low = v & 255, middle = (v >> 8) & 255, high = (v >> 16) & 255;
        target[3 * i] = kLittle ? low : high;
        target[3 * i + 1] = middle;
        target[3 * i + 2] = kLittle ? high : low;
      }
      break;
    case 2:
      for (int i = 0; i < count; ++i) {
        const uint16_t v = static_cast<uint16_t>(line[i]);
        // Copied bytewise because the target need not be aligned for a 16-bit store.
        std::memcpy(target + 2 * i, &v, 2);
      }
      break;
    default:
      for (int i = 0; i < count; ++i) target[i] = static_cast<uint8_t>(line[i]);
      break;
  }
}

// The first tap that samples frame pixel `from` or later, and the end of those that
// sample a pixel before `to`: taps only ever grow along the picture.
int FirstUsing(const std::vector<Tap>& taps, int from) {
  // Tests the second pixel, so a tap that only blends into `from` is included; EndUsing tests the
  // first for the same reason at the other end.
  return static_cast<int>(std::partition_point(taps.begin(), taps.end(),
                                               [from](const Tap& t) { return t.second < from; }) -
                          taps.begin());
}
int EndUsing(const std::vector<Tap>& taps, int to) {
  return static_cast<int>(
      std::partition_point(taps.begin(), taps.end(), [to](const Tap& t) { return t.first < to; }) -
      taps.begin());
}

}  // namespace

ScreenLayout ComputeLayout(int frame_width, int frame_height, int output_width, int output_height,
                           int max_texture_size) {
  ScreenLayout layout;
  // Leaves the rectangle empty and keeps zero sizes out of the divisions in WholeFactor.
  if (frame_width <= 0 || frame_height <= 0 || output_width <= 0 || output_height <= 0) {
    return layout;
  }
  // Tries the full width first and falls back to the full height: 1920x1080 would need 1440 rows,
  // so the picture becomes 1440x1080 with its left edge at 240.
  int width = output_width;
  int height = output_width * 3 / 4;
  if (height > output_height) {
    height = output_height;
    width = output_height * 4 / 3;
  }
  layout.rect = {(output_width - width) / 2, (output_height - height) / 2, width, height};
  layout.scale_x = WholeFactor(width, frame_width, max_texture_size);
  layout.scale_y = WholeFactor(height, frame_height, max_texture_size);
  return layout;
}

void FrameBox::Add(const FrameBox& other) {
  // An empty box must not take part in the minimum, or its zero corner would stretch the union to
  // the frame's origin.
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0), y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1), y1 = std::max(y1, other.y1);
}

FrameBox CopyChanges(const uint8_t* source, int width, int first_row, int end_row,
                     uint8_t* target) {
  FrameBox box;
  for (int y = first_row; y < end_row; ++y) {
    const uint8_t* from = source + static_cast<size_t>(y) * width;
    uint8_t* to = target + static_cast<size_t>(y) * width;
    if (std::memcmp(from, to, static_cast<size_t>(width)) == 0) continue;
    // The rows are known to differ, so both scans stop inside the row without a bounds check. A
    // single change at column 5 gives x0 = 5 and x1 = 6.
    int x0 = 0;
    while (from[x0] == to[x0]) ++x0;
    int x1 = width;
    while (from[x1 - 1] == to[x1 - 1]) --x1;
    std::memcpy(to + x0, from + x0, static_cast<size_t>(x1 - x0));
    box.Add({x0, y, x1, y + 1});
  }
  return box;
}

std::vector<Tap> ComputeTaps(int frame, int factor, int output) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(0, output)));
  const int enlarged = frame * factor;
  // Without texels the clamps below would have an upper bound under their lower one.
  if (enlarged <= 0) return taps;
  for (int o = 0; o < output; ++o) {
    // The output pixel's centre in the enlarged image, in texel units as a linear filter
    // takes it: the two texels around it and how far along it lies between them.
    const double u = (o + 0.5) * enlarged / output - 0.5;
    const double below = std::floor(u);
    // Where the output is larger than the enlarged image, the first centre can fall before texel 0
    // and the last beyond the end; clamping repeats the edge texel.
    const int i0 = std::clamp(static_cast<int>(below), 0, enlarged - 1);
    const int i1 = std::clamp(static_cast<int>(below) + 1, 0, enlarged - 1);
    Tap& tap = taps[static_cast<size_t>(o)];
    // Goes from texels back to frame pixels. With 640 pixels, factor 3 and 1440 outputs, output 1
    // lies between texels 1 and 2, both pixel 0, so nothing blends; output 2 lies between texels 2
    // and 3, pixels 0 and 1, with weight 213.
    tap.first = i0 / factor;
    tap.second = i1 / factor;
    // Rounding can reach 256, for a fraction of 0.999 say, which means the second pixel alone.
    tap.weight = static_cast<int>(std::lround((u - below) * 256));
    // A tap that does not blend names its one pixel twice, so a changed pixel redraws
    // exactly the output pixels that show it.
    if (tap.weight >= 256) tap.first = tap.second;
    if (tap.weight == 0 || tap.weight >= 256 || tap.first == tap.second) {
      tap.second = tap.first;
      tap.weight = 0;
    }
  }
  return taps;
}

void Composer::Lay(int frame_width, int frame_height, int output_width, int output_height,
                   const PixelFormat& format, int max_texture_size) {
  frame_width_ = frame_width;
  frame_height_ = frame_height;
  format_ = format;
  layout_ =
      frame_width > 0 && frame_height > 0
          ? ComputeLayout(frame_width, frame_height, output_width, output_height, max_texture_size)
          : ScreenLayout{};
  // Without a frame the rectangle is empty and so are both lists, which makes PictureBoxOf return
  // an empty box.
  columns_ = ComputeTaps(frame_width, layout_.scale_x, layout_.rect.w);
  rows_ = ComputeTaps(frame_height, layout_.scale_y, layout_.rect.h);
  // Mapped once here, so pixels that do not blend cost Compose one table lookup.
  for (int i = 0; i < 16; ++i) mapped_[i] = format.Map(pc::kPalette[i]);
}

Rect Composer::PictureBoxOf(const FrameBox& changed) const {
  if (changed.empty()) return {};
  // In the 640 to 1440 case, a change in frame column 0 touches picture columns 0 to 2, and one in
  // column 1 starts at 2 as well, since that column blends both.
  const int x0 = FirstUsing(columns_, changed.x0), x1 = EndUsing(columns_, changed.x1);
  const int y0 = FirstUsing(rows_, changed.y0), y1 = EndUsing(rows_, changed.y1);
  // In a picture much smaller than its frame, a changed pixel can lie between the taps and show
  // nowhere.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The box must lie within the laid-out picture, as its coordinates index the taps directly.
void Composer::Compose(const uint8_t* frame, const Rect& box, uint8_t* out, int pitch) {
  if (box.empty()) return;
  const int x0 = box.x, x1 = box.x + box.w;
  line_.resize(static_cast<size_t>(box.w));
  const Tap* previous = nullptr;
  for (int y = box.y; y < box.y + box.h; ++y) {
    const Tap& row = rows_[static_cast<size_t>(y)];
    // Rows of the same taps are the same: a whole factor repeats each one.
    if (!previous || !(*previous == row)) {
      // The two frame rows this output row blends; they are the same row when its weight is 0.
      const uint8_t* a = frame + static_cast<size_t>(row.first) * frame_width_;
      const uint8_t* b = frame + static_cast<size_t>(row.second) * frame_width_;
      for (int x = x0; x < x1; ++x) {
        const Tap& column = columns_[static_cast<size_t>(x)];
        uint32_t pixel;
        if (row.weight == 0 && column.weight == 0) {
          pixel = mapped_[a[column.first] & 15];
        } else {
          // Blends the palette's RGB values, across each row and then between the rows, and maps
          // to the output format last, because Mix works on 0xRRGGBB and not on packed channels.
          auto rgb = [](uint8_t index) { return pc::kPalette[index & 15]; };
          uint32_t colour = rgb(a[column.first]);
          if (column.weight) colour = Mix(colour, rgb(a[column.second]), column.weight);
          if (row.weight) {
            uint32_t below = rgb(b[column.first]);
            if (column.weight) below = Mix(below, rgb(b[column.second]), column.weight);
            colour = Mix(colour, below, row.weight);
          }
          pixel = format_.Map(colour);
        }
        line_[static_cast<size_t>(x - x0)] = pixel;
      }
    }
    previous = &row;
    // The target counts from the box's top row, not the picture's. A repeated row skips the
    // blending but is still stored, from the line kept in line_.
    uint8_t* target = out + static_cast<ptrdiff_t>(y - box.y) * pitch;
    StoreLine(target, line_.data(), box.w, format_.bytes);
  }
}

}  // namespace quorvane::host
