// The desktop's composer (host/compose) on a table of frame sizes and outputs, for the
// page's copy of it to be compared with (compose_test.js). Prints one JSON object: the
// palette (0xRRGGBB by colour number) and the cases, each the frame's and the output's
// sizes, the picture's box, the whole factors, every column's and row's taps, and a
// hash of each picture row of the frame that PatternAt draws (FNV-1a over the row's
// 0xRRGGBB words).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/compose.h"
#include "pc/palette.h"

namespace {

// Every colour number, in runs and edges of every pair of colours: the frame both
// composers are given (compose_test.js draws the same).
uint8_t PatternAt(int x, int y) {
  return static_cast<uint8_t>((x * 7 + y * 13 + ((x * y) >> 3)) & 15);
}

std::string TapsJson(const std::vector<quorvane::host::Tap>& taps) {
  std::string out = "[";
  for (size_t i = 0; i < taps.size(); ++i) {
    if (i) out += ",";
    out += "[" + std::to_string(taps[i].first) + "," + std::to_string(taps[i].second) + "," +
           std::to_string(taps[i].weight) + "]";
  }
  return out + "]";
}

}  // namespace

int main() {
  // {frame width, frame height, output width, output height}: whole factors, sizes that
  // are not, shrinking, letterboxed and pillarboxed outputs, odd sizes, other modes.
  const int kCases[][4] = {
      {640, 480, 640, 480},   {640, 480, 1280, 960},  {640, 480, 1000, 750}, {640, 480, 1146, 860},
      {640, 480, 2880, 2160}, {640, 480, 1920, 1080}, {640, 480, 641, 481},  {640, 480, 390, 844},
      {640, 480, 800, 600},   {320, 200, 1000, 750},  {640, 350, 1366, 728}, {720, 400, 1146, 860},
  };
  std::printf("{\"palette\": [");
  for (int i = 0; i < 16; ++i) std::printf("%s%u", i ? "," : "", quorvane::pc::kPalette[i]);
  std::printf("], \"cases\": [");
  bool first_case = true;
  for (const auto& c : kCases) {
    const int fw = c[0], fh = c[1];
    std::vector<uint8_t> frame(static_cast<size_t>(fw) * fh);
    for (int y = 0; y < fh; ++y) {
      for (int x = 0; x < fw; ++x) frame[static_cast<size_t>(y) * fw + x] = PatternAt(x, y);
    }
    quorvane::host::Composer composer;
    composer.Lay(fw, fh, c[2], c[3], quorvane::host::PixelFormat{});
    const quorvane::host::Rect& r = composer.layout().rect;
    std::vector<uint32_t> picture(static_cast<size_t>(r.w) * r.h);
    composer.Compose(frame.data(), {0, 0, r.w, r.h}, reinterpret_cast<uint8_t*>(picture.data()),
                     r.w * 4);
    std::string hashes = "[";
    for (int y = 0; y < r.h; ++y) {
      uint32_t h = 2166136261u;
      for (int x = 0; x < r.w; ++x) {
        h = (h ^ (picture[static_cast<size_t>(y) * r.w + x] & 0xFFFFFF)) * 16777619u;
      }
      hashes += (y ? "," : "") + std::to_string(h);
    }
    hashes += "]";
    std::printf(
        "%s{\"frame\": [%d, %d], \"output\": [%d, %d], \"picture\": [%d, %d, %d, %d], "
        "\"factors\": [%d, %d], \"columns\": %s, \"rows\": %s, \"rowHashes\": %s}",
        first_case ? "" : ",\n", fw, fh, c[2], c[3], r.x, r.y, r.w, r.h, composer.layout().scale_x,
        composer.layout().scale_y, TapsJson(composer.columns()).c_str(),
        TapsJson(composer.rows()).c_str(), hashes.c_str());
    first_case = false;
  }
  std::printf("]}\n");
  return 0;
}
