// The picture of an indexed frame at any output size, for every host that draws it
// itself: the 4:3 layout, the sharp scaling's taps, the blend, and the box of the
// picture a change of the frame touches. Plain C++: no SDL, no browser.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

namespace quorvane::host {

// A rectangle of output pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// Where a frame goes in the output, and the whole-number factors of the sharp pass.
struct ScreenLayout {
  Rect rect;        // the 4:3 picture, centred; the rest is black
  int scale_x = 1;  // nearest-neighbour factors into the enlarged image
  int scale_y = 1;
};

// The picture keeps the original monitor's 4:3 shape whatever the frame's size. The frame
// is first enlarged by whole factors to at least the picture's size, then smoothed down
// to it: integer scales stay exact, any other scale blends at most one output pixel at
// each edge, so every PC pixel keeps the same size on screen.
ScreenLayout ComputeLayout(int frame_width, int frame_height, int output_width, int output_height,
                           int max_texture_size);

// A box of frame pixels: x0 and y0 inclusive, x1 and y1 exclusive.
struct FrameBox {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  void Add(const FrameBox& other);
};

// Copies the pixels of rows first_row to end_row - 1 of a width-wide frame that differ
// from `target`'s into it, and returns the box around them. An unchanged row costs one
// memcmp; rows outside the range are not looked at.
FrameBox CopyChanges(const uint8_t* source, int width, int first_row, int end_row, uint8_t* target);

// One output column's (or row's) sample of that pipeline: the two frame pixels it falls
// between and the second one's weight in 256ths. Where the output pixel lies wholly
// inside one PC pixel, the weight is 0 and both name that pixel.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;
  bool operator==(const Tap& other) const {
    return first == other.first && second == other.second && weight == other.weight;
  }
};

// The taps of `output` pixels showing `frame` pixels enlarged `factor` times, then
// smoothed linearly to the output's size, as a GPU's linear filter samples.
std::vector<Tap> ComputeTaps(int frame, int factor, int output);

// Mixes two 0xRRGGBB colours, `weight` 256ths of the second; red and blue go together.
inline uint32_t Mix(uint32_t a, uint32_t b, int weight) {
  const uint32_t w = static_cast<uint32_t>(weight), v = 256 - w;
  const uint32_t rb = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8;
  const uint32_t g = ((a & 0xFF00) * v + (b & 0xFF00) * w + 0x8000) >> 8;
  return (rb & 0xFF00FF) | (g & 0xFF00);
}

// How an output pixel holds a colour: each channel's top bits, shifted into place, and
// the bits always set (an opaque alpha). The default is 0xRRGGBB.
struct PixelFormat {
  int bytes = 4;  // 1 to 4 bytes a pixel, in the machine's byte order
  int red_shift = 16, green_shift = 8, blue_shift = 0;
  int red_loss = 0, green_loss = 0, blue_loss = 0;  // low bits dropped
  uint32_t always = 0;
  uint32_t Map(uint32_t rgb) const {
    const uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return ((r >> red_loss) << red_shift) | ((g >> green_loss) << green_shift) |
           ((b >> blue_loss) << blue_shift) | always;
  }
};

// The picture of frames of one size at one output size.
class Composer {
 public:
  // Lays frames of frame_width x frame_height out in an output of the given size (no
  // frame: nothing but black) and makes the taps; the palette goes into `format`.
  void Lay(int frame_width, int frame_height, int output_width, int output_height,
           const PixelFormat& format, int max_texture_size = INT_MAX);
  const ScreenLayout& layout() const { return layout_; }
  const std::vector<Tap>& columns() const { return columns_; }
  const std::vector<Tap>& rows() const { return rows_; }

  // The picture's columns and rows (picture coordinates, inside layout().rect) that
  // show any pixel of the frame box, blends included; empty for an empty box.
  Rect PictureBoxOf(const FrameBox& changed) const;

  // Computes the box `box` (picture coordinates) of the picture of `frame` (of the
  // laid-out size) into `out`, the place of the box's top left pixel, `pitch` bytes a
  // row, in the laid-out format.
  void Compose(const uint8_t* frame, const Rect& box, uint8_t* out, int pitch);

 private:
  int frame_width_ = 0;
  int frame_height_ = 0;
  PixelFormat format_;
  ScreenLayout layout_;
  std::vector<Tap> columns_;  // one per picture column
  std::vector<Tap> rows_;     // one per picture row
  uint32_t mapped_[16] = {};  // the palette in the output's format
  std::vector<uint32_t> line_;
};

}  // namespace quorvane::host
