// The picture composer every host that draws the picture itself shares: what it draws at
// whole and other factors, in each pixel format, and the box a change touches.
#include "host/compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/palette.h"

namespace quorvane::host {
namespace {

// The whole picture of a frame, 0xRRGGBB, one uint32_t an output pixel.
std::vector<uint32_t> Picture(Composer& composer, const std::vector<uint8_t>& frame) {
  const Rect& r = composer.layout().rect;
  std::vector<uint32_t> out(static_cast<size_t>(r.w) * r.h, 0xDEADBEEF);
  composer.Compose(frame.data(), {0, 0, r.w, r.h}, reinterpret_cast<uint8_t*>(out.data()), r.w * 4);
  return out;
}

std::vector<uint8_t> Pattern(int w, int h) {
  std::vector<uint8_t> frame(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i * 7 + i / w) % 16);
  return frame;
}

TEST(Composer, WholeFactorsRepeatEachPixelAndBlendNothing) {
  constexpr int kW = 8, kH = 6;
  const std::vector<uint8_t> frame = Pattern(kW, kH);
  for (int factor : {1, 2, 3}) {
    SCOPED_TRACE(factor);
    Composer composer;
    composer.Lay(kW, kH, kW * factor, kH * factor, PixelFormat{});
    ASSERT_EQ(composer.layout().rect.w, kW * factor);
    const std::vector<uint32_t> picture = Picture(composer, frame);
    for (int y = 0; y < kH * factor; ++y) {
      for (int x = 0; x < kW * factor; ++x) {
        const uint8_t colour = frame[static_cast<size_t>(y / factor) * kW + x / factor];
        ASSERT_EQ(picture[static_cast<size_t>(y) * kW * factor + x], pc::kPalette[colour])
            << x << ", " << y;
      }
    }
  }
}

TEST(Composer, AnOtherFactorBlendsOnlyAtThePixelsEdges) {
  // Black and white columns, enlarged twice and smoothed to 3: the middle column is the
  // even mix of the two, the others are their pixel's own colour.
  Composer composer;
  composer.Lay(2, 3, 3, 4, PixelFormat{});  // 3 wide: a 3x2 picture, centred
  const Rect& r = composer.layout().rect;
  ASSERT_EQ(r.w, 3);
  ASSERT_EQ(r.h, 2);
  const std::vector<uint8_t> frame = {0, 15, 0, 15, 0, 15};
  const std::vector<uint32_t> picture = Picture(composer, frame);
  for (int y = 0; y < r.h; ++y) {
    EXPECT_EQ(picture[static_cast<size_t>(y) * 3 + 0], 0x000000u);
    EXPECT_EQ(picture[static_cast<size_t>(y) * 3 + 1], Mix(0x000000, 0xFFFFFF, 128));
    EXPECT_EQ(picture[static_cast<size_t>(y) * 3 + 2], 0xFFFFFFu);
  }
  EXPECT_EQ(Mix(0x000000, 0xFFFFFF, 128), 0x808080u);
  EXPECT_EQ(Mix(0xAA5500, 0xAA5500, 77), 0xAA5500u);  // equal colours stay themselves
}

// The box a change touches holds every output pixel that changes, and composing only
// it over the old picture gives the new picture, at whole and other sizes.
TEST(Composer, TheBoxOfAChangeHoldsAllItChangesAndRedrawsItExactly) {
  constexpr int kW = 32, kH = 24;
  struct Case {
    int out_w, out_h;
    FrameBox change;
  };
  const Case cases[] = {
      {64, 48, {5, 3, 6, 4}},     {50, 37, {5, 3, 6, 4}},   {97, 80, {0, 0, 1, 1}},
      {97, 80, {31, 23, 32, 24}}, {45, 45, {10, 2, 20, 9}}, {32, 24, {7, 7, 8, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
    Composer composer;
    composer.Lay(kW, kH, c.out_w, c.out_h, PixelFormat{});
    const Rect& r = composer.layout().rect;
    const std::vector<uint8_t> before = Pattern(kW, kH);
    std::vector<uint8_t> after = before;
    for (int y = c.change.y0; y < c.change.y1; ++y) {
      for (int x = c.change.x0; x < c.change.x1; ++x) {
        uint8_t& p = after[static_cast<size_t>(y) * kW + x];
        p = static_cast<uint8_t>((p + 5) % 16);
      }
    }
    std::vector<uint32_t> picture = Picture(composer, before);
    const std::vector<uint32_t> wanted = Picture(composer, after);
    const Rect box = composer.PictureBoxOf(c.change);
    ASSERT_FALSE(box.empty());
    for (int y = 0; y < r.h; ++y) {
      for (int x = 0; x < r.w; ++x) {
        const size_t at = static_cast<size_t>(y) * r.w + x;
        const bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
        if (!inside) {
          ASSERT_EQ(picture[at], wanted[at]) << "changed outside the box at " << x << ", " << y;
        }
      }
    }
    composer.Compose(
        after.data(), box,
        reinterpret_cast<uint8_t*>(picture.data() + static_cast<size_t>(box.y) * r.w + box.x),
        r.w * 4);
    EXPECT_EQ(picture, wanted);
  }
  Composer composer;
  composer.Lay(kW, kH, 64, 48, PixelFormat{});
  EXPECT_TRUE(composer.PictureBoxOf(FrameBox{}).empty());
}

TEST(Composer, PixelFormatsOfOtherByteOrdersAndDepths) {
  struct Case {
    const char* name;
    PixelFormat format;
    std::vector<uint8_t> red;  // the bytes of colour 4, red, as the output holds them
  };
  PixelFormat rgba;  // a canvas's ImageData: R, G, B, A in memory on a little-endian machine
  rgba.red_shift = 0, rgba.green_shift = 8, rgba.blue_shift = 16, rgba.always = 0xFF000000;
  PixelFormat rgb565;
  rgb565.bytes = 2, rgb565.red_shift = 11, rgb565.green_shift = 5, rgb565.blue_shift = 0;
  rgb565.red_loss = 3, rgb565.green_loss = 2, rgb565.blue_loss = 3;
  PixelFormat rgb24;
  rgb24.bytes = 3;
  const Case cases[] = {
      {"xrgb", PixelFormat{}, {0x00, 0x00, 0xAA, 0x00}},
      {"rgba", rgba, {0xAA, 0x00, 0x00, 0xFF}},
      {"rgb565", rgb565, {0x00, 0xA8}},  // 0xAA >> 3 = 21, at bit 11: 0xA800
      {"rgb24", rgb24, {0x00, 0x00, 0xAA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Composer composer;
    composer.Lay(4, 3, 4, 3, c.format);
    const std::vector<uint8_t> frame(12, 4);
    std::vector<uint8_t> out(12 * c.format.bytes + 4, 0x5A);  // one row's slack at the end
    composer.Compose(frame.data(), {0, 0, 4, 3}, out.data(), 4 * c.format.bytes);
    for (int p = 0; p < 12; ++p) {
      ASSERT_EQ(0, std::memcmp(out.data() + p * c.format.bytes, c.red.data(), c.red.size()))
          << "pixel " << p;
    }
    for (size_t i = 12 * c.format.bytes; i < out.size(); ++i) EXPECT_EQ(out[i], 0x5A);
  }
}

TEST(Composer, NoFrameLaysOutNothing) {
  Composer composer;
  composer.Lay(0, 0, 1280, 960, PixelFormat{});
  EXPECT_TRUE(composer.layout().rect.empty());
  EXPECT_TRUE(composer.columns().empty());
  EXPECT_TRUE(composer.PictureBoxOf({0, 0, 4, 4}).empty());
}

}  // namespace
}  // namespace quorvane::host
