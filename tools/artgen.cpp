// Build-time tool: draws the desktop's pictures of the game from its own pixels.
//
//   artgen <output directory>
//
// writes icons/<N>x<N>/quorvane.png for the usual icon sizes and icons/quorvane.svg: the
// title's light-green "Q" of the PC's 8x8 font on black, each font pixel a square; the
// browser page's icons web/icon-192.png, web/icon-512.png and web/icon-maskable-512.png
// (the glyph within the circle a launcher may cut it to); and
// the screenshots, as the game draws them on the headless host, at the 4:3 shape of the PC's
// monitor: screenshot-title.png (the title), screenshot-level.png (a right answer to the
// first level) and screenshot-bonus.png (the bonus game's end after a few turns).
//
// Any surprise stops the build, so a wrong picture never reaches a package.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "game/game.h"
#include "host/headless/headless_host.h"
#include "pc/font.h"
#include "pc/palette.h"

namespace {

constexpr int kIconColour = 10;  // the title's light green
constexpr int kIconCharacter = 'Q';
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "artgen: %s\n", message.c_str());
  std::exit(1);
}

// A picture in PC colour numbers.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> colours;
  uint8_t& at(int x, int y) { return colours[static_cast<size_t>(y) * width + x]; }
};

void WritePng(const std::filesystem::path& path, const Picture& picture) {
  std::filesystem::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) Fail("cannot start libpng");
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
  if (setjmp(png_jmpbuf(png))) Fail("libpng failed on " + path.string());
  png_init_io(png, file);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t rgb = quorvane::pc::kPalette[picture.colours[y * picture.width + x] & 15];
      row[x * 3] = static_cast<uint8_t>(rgb >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(rgb);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) Fail("cannot write " + path.string());
}

// The lit pixels of the icon's glyph, cropped to its ink.
struct Glyph {
  int left = 8, top = 8, right = -1, bottom = -1;  // ink box, inclusive
  bool lit(int x, int y) const {
    return (quorvane::pc::kFont8x8[kIconCharacter][top + y] >> (7 - (left + x)) & 1) != 0;
  }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Glyph IconGlyph() {
  Glyph g;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if ((quorvane::pc::kFont8x8[kIconCharacter][y] >> (7 - x) & 1) == 0) continue;
      g.left = std::min(g.left, x), g.right = std::max(g.right, x);
      g.top = std::min(g.top, y), g.bottom = std::max(g.bottom, y);
    }
  }
  if (g.right < 0) Fail("the font's Q is blank");
  return g;
}

// Where the glyph sits on a square of `size`: each font pixel `scale` wide, centred, with a
// margin of about a 24th of the side, or `margin` of it.
struct IconLayout {
  int scale, x0, y0;
};

IconLayout Layout(const Glyph& g, int size, double margin = 1.0 / 24) {
  const int room = size - 2 * static_cast<int>(size * margin);
  const int scale = std::min(room / g.width(), room / g.height());
  if (scale < 1) Fail("icon size " + std::to_string(size) + " is too small");
  return {scale, (size - scale * g.width()) / 2, (size - scale * g.height()) / 2};
}

Picture Icon(const Glyph& g, int size, double margin = 1.0 / 24) {
  Picture p{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size, 0)};
  const IconLayout l = Layout(g, size, margin);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int gx = (x - l.x0) / l.scale, gy = (y - l.y0) / l.scale;
      if (x >= l.x0 && y >= l.y0 && gx < g.width() && gy < g.height() && g.lit(gx, gy))
        p.at(x, y) = kIconColour;
    }
  }
  return p;
}

std::string Hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
  return text;
}

// The same picture as the largest icon, as one path of pixel runs: a single fill, so no
// seams show between neighbouring pixels at any size.
void WriteSvg(const std::filesystem::path& path, const Glyph& g) {
  constexpr int kSize = 256;
  const IconLayout l = Layout(g, kSize);
  std::string runs;
  for (int y = 0; y < g.height(); ++y) {
    for (int x = 0; x < g.width();) {
      if (!g.lit(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < g.width() && g.lit(end, y)) ++end;
      const std::string width = std::to_string((end - x) * l.scale);
      runs += 'M';
      runs += std::to_string(l.x0 + x * l.scale);
      runs += ' ';
      runs += std::to_string(l.y0 + y * l.scale);
      runs += 'h';
      runs += width;
      runs += 'v';
      runs += std::to_string(l.scale);
      runs += "h-";
      runs += width;
      runs += 'z';
      x = end;
    }
  }
  std::filesystem::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) Fail("cannot write " + path.string());
  std::fprintf(file,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
               "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n"
               "<rect width=\"%d\" height=\"%d\" fill=\"%s\"/>\n"
               "<path fill=\"%s\" d=\"%s\"/>\n"
               "</svg>\n",
               kSize, kSize, kSize, kSize, kSize, kSize, Hex(quorvane::pc::kPalette[0]).c_str(),
               Hex(quorvane::pc::kPalette[kIconColour]).c_str(), runs.c_str());
  if (std::fclose(file) != 0) Fail("cannot write " + path.string());
}

// Plays the game on the headless host up to the title's pause and keeps that screen.
Picture TitleFrame() {
  using namespace quorvane;
  host::HeadlessHost host;
  Picture frame;
  host.on_wait = [&] {
    const console::ScreenView v = console::ViewScreen();
    if (frame.width != 0 || v.mode != console::ScreenMode::kTitleMode) return;
    frame.width = v.width;
    frame.height = v.height;
    frame.colours.assign(v.pixels, v.pixels + static_cast<size_t>(v.width) * v.height);
    if (console::ScreenRow(1).rfind("Quorvane", 0) != 0) Fail("the title screen has no title");
    host.Quit();
  };
  console::StartConsole(host);
  try {
    game::RunGame();
  } catch (const console::ProgramEnded&) {
  }
  if (frame.width != 320 || frame.height != 200) Fail("the game showed no 320x200 title screen");
  return frame;
}

// The screen as it is now.
Picture Screen() {
  const quorvane::console::ScreenView v = quorvane::console::ViewScreen();
  return {v.width, v.height,
          std::vector<uint8_t>(v.pixels, v.pixels + static_cast<size_t>(v.width) * v.height)};
}

// A row of the text grid without its trailing blanks.
std::string Row(int row) {
  std::string text = quorvane::console::ScreenRow(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Plays the game on the headless host; `at_wait` runs at each of its waits and may type
// keys, keep the screen or end the run.
void Play(quorvane::host::HeadlessHost& host, const std::function<void()>& at_wait) {
  using namespace quorvane;
  host.on_wait = at_wait;
  console::StartConsole(host);
  try {
    game::RunGame();
  } catch (const console::ProgramEnded&) {
  }
}

// The first round of the first level answered right: "Password Accepted!" on show.
Picture LevelFrame() {
  using namespace quorvane;
  host::HeadlessHost host;
  Picture frame;
  enum { kTitle, kName, kBriefing, kRound, kDone } stage = kTitle;
  Play(host, [&] {
    const uint64_t soon = host.now() + 1'000'000;
    switch (stage) {
      case kTitle:
        if (Row(1).rfind("Quorvane", 0) == 0) host.TypeAt(soon, "Ada\r"), stage = kName;
        break;
      case kName:
        // The briefing waits for a key once its last line is printed.
        if (Row(1) == "What is your name? Ada") host.TypeAt(soon, " "), stage = kBriefing;
        break;
      case kBriefing: {
        // Level 1 subtracts: the fourth term is the third less the step.
        int a = 0, b = 0, c = 0;
        if (std::sscanf(Row(6).c_str(), " %d , %d , %d , ?", &a, &b, &c) != 3) break;
        host.TypeAt(soon, std::to_string(c - (a - b)) + "\r");
        stage = kRound;
        break;
      }
      case kRound:
        if (Row(8) != "Password Accepted!") break;
        frame = Screen();
        stage = kDone;
        host.Quit();
        break;
      case kDone:
        break;
    }
  });
  if (frame.width != 640 || frame.height != 480) Fail("the first level's round was not seen");
  return frame;
}

// The skip name, then a trail steered round the field and down into its bottom edge:
// the last picture, "Game Over!!!" and the burst.
Picture BonusFrame() {
  using namespace quorvane;
  host::HeadlessHost host;
  constexpr uint64_t kStep = static_cast<uint64_t>(1e9 / game::kTrailStepsPerSecond);
  constexpr uint8_t kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;
  const std::pair<int, uint8_t> turns[] = {
      {50, kUp}, {190, kRight}, {520, kDown}, {900, kLeft}, {1420, kDown}};
  bool named = false, steered = false;
  Play(host, [&] {
    if (!named && Row(1).rfind("Quorvane", 0) == 0) {
      host.TypeAt(host.now() + 1'000'000, std::string(game::kSkipName) + "\r");
      named = true;
    } else if (named && !steered &&
               std::find(host.notices().begin(), host.notices().end(), "arrows trapped") !=
                   host.notices().end()) {
      // The field is up: each turn inside the delay of its step.
      for (const auto& [step, scan] : turns)
        host.PressAt(host.now() + static_cast<uint64_t>(step) * kStep + kStep / 2,
                     host::KeyForCode(scan, false, scan));
      steered = true;
    }
  });
  const std::vector<uint8_t>& last = host.frame_at_release();
  if (!steered || last.size() != 640u * 480u) Fail("the bonus game's end was not seen");
  return {640, 480, last};
}

// The 320x200 mode filled a 4:3 monitor: 5 times wide and 6 times high makes 1600x1200.
Picture OnMonitor(const Picture& frame) {
  constexpr int kWide = 5, kHigh = 6;
  Picture p{frame.width * kWide, frame.height * kHigh,
            std::vector<uint8_t>(static_cast<size_t>(frame.width) * kWide * frame.height * kHigh)};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x)
      p.at(x, y) = frame.colours[(y / kHigh) * frame.width + x / kWide];
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artgen <output directory>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const Glyph glyph = IconGlyph();
  for (int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    WritePng(out / "icons" / name / "quorvane.png", Icon(glyph, size));
  }
  WriteSvg(out / "icons" / "quorvane.svg", glyph);
  WritePng(out / "web" / "icon-192.png", Icon(glyph, 192));
  WritePng(out / "web" / "icon-512.png", Icon(glyph, 512));
  // A maskable icon keeps what matters within the middle circle of 4/5 of the side: a
  // square box fits it at 0.8 / sqrt(2) of the side, a margin of 0.22 each way.
  WritePng(out / "web" / "icon-maskable-512.png", Icon(glyph, 512, 0.22));
  WritePng(out / "screenshot-title.png", OnMonitor(TitleFrame()));
  WritePng(out / "screenshot-level.png", LevelFrame());
  WritePng(out / "screenshot-bonus.png", BonusFrame());
  return 0;
}
