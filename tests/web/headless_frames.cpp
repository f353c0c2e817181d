// What the headless host shows at the moments the browser tests look at, and the glyph
// tables they read the canvas's text with. Prints one JSON object:
//   {"title": {"width": 320, "height": 200, "pixels": "<one hex digit a pixel>"}, ...,
//    "font8x16": [[16 row bytes] x 256]}
// Frames: the title; the name prompt with "Zoé" typed; the briefing; "*Break*" at the
// name prompt; the last frame of a skip-name run whose trail never turns ("Game Over!!!").
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../harness.h"
#include "console/keyboard.h"
#include "game/game.h"
#include "pc/font.h"

namespace quorvane::testing {
namespace {

std::string FrameJson(const std::vector<uint8_t>& pixels, int width, int height) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(pixels.size());
  for (uint8_t p : pixels) hex.push_back(kHex[p & 15]);
  return "{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
         ", \"pixels\": \"" + hex + "\"}";
}

std::string ScreenJson() {
  const console::ScreenView v = console::ViewScreen();
  const std::vector<uint8_t> pixels(v.pixels, v.pixels + static_cast<size_t>(v.width) * v.height);
  return FrameJson(pixels, v.width, v.height);
}

bool RowIs(int row, const std::string& text) {
  const console::ScreenView v = console::ViewScreen();
  return v.mode != console::ScreenMode::kNone && row <= v.rows && ConsoleRun::Row(row) == text;
}

// Runs the game once; at each wait `step` may take frames and script keys.
bool Play(const std::function<void(ConsoleRun&)>& step) {
  ConsoleRun run;
  run.host.on_wait = [&run, &step] { step(run); };
  run.Run([] { game::RunGame(); });
  return run.ended;
}

}  // namespace
}  // namespace quorvane::testing

int main() {
  using namespace quorvane::testing;
  std::vector<std::pair<std::string, std::string>> frames;
  auto take = [&frames](const char* name) {
    for (const auto& f : frames) {
      if (f.first == name) return;
    }
    frames.emplace_back(name, ScreenJson());
  };

  bool name_typed = false;
  bool entered = false;
  bool ok = Play([&](ConsoleRun& run) {
    const uint64_t now = run.host.now();
    const auto v = quorvane::console::ViewScreen();
    if (v.mode == quorvane::console::ScreenMode::kTitleMode) take("title");
    if (RowIs(1, "What is your name?") && !name_typed) {
      run.host.TypeAt(now + kMs, "Zo\x82");
      name_typed = true;
    }
    if (RowIs(1, "What is your name? Zo\x82") && !entered) {
      take("name");
      run.host.TypeAt(now + kMs, "\r");
      entered = true;
    }
    if (RowIs(13, "Press any key to continue")) {
      take("briefing");
      run.host.Quit();
    }
  });

  bool break_sent = false;
  bool any_key_sent = false;
  ok = Play([&](ConsoleRun& run) {
         if (RowIs(1, "What is your name?") && !break_sent) {
           run.host.KeyAt(run.host.now() + kMs, BreakKey());
           break_sent = true;
         }
         if (RowIs(2, "Hit any key to return to system") && !any_key_sent) {
           take("break");
           run.host.TypeAt(run.host.now() + kMs, " ");
           any_key_sent = true;
         }
       }) &&
       ok;

  bool skipped = false;
  ConsoleRun run;
  run.host.on_wait = [&] {
    if (RowIs(1, "What is your name?") && !skipped) {
      run.host.TypeAt(run.host.now() + kMs, "vuq\r");
      skipped = true;
    }
  };
  run.Run([] { quorvane::game::RunGame(); });
  if (!run.ended || !run.host.released() || run.host.last_frame().size() != 640u * 480u) {
    std::fprintf(stderr, "headless_frames: the skip-name run did not end with a 640x480 frame\n");
    return 1;
  }
  frames.emplace_back("game_over", FrameJson(run.host.last_frame(), 640, 480));

  const char* wanted[] = {"title", "name", "briefing", "break", "game_over"};
  for (const char* name : wanted) {
    bool found = false;
    for (const auto& f : frames) found = found || f.first == name;
    if (!found || !ok) {
      std::fprintf(stderr, "headless_frames: the %s frame never came\n", name);
      return 1;
    }
  }

  std::string out = "{";
  for (const auto& f : frames) out += "\"" + f.first + "\": " + f.second + ",\n";
  out += "\"font8x16\": [";
  for (int c = 0; c < 256; ++c) {
    out += c ? ",[" : "[";
    for (int r = 0; r < 16; ++r) {
      out += (r ? "," : "") + std::to_string(quorvane::pc::kFont8x16[c][r]);
    }
    out += "]";
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
