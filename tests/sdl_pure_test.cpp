// The SDL host's pure parts, without a display: the window layout, the scaling taps,
// the changed-area copy and the key translator fed SDL event sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_video.h"

namespace quorvane::host {
namespace {

// Each case compares the whole layout: the largest 4:3 rectangle that fits the output, centred,
// and the whole factors by which the frame is enlarged before it is smoothed down to that
// rectangle. A factor is rectangle size over frame size, rounded up, then held down by the texture
// limit, so width and height may get different ones.
TEST(ComputeLayout, TheFourToThreePictureCentredWithWholeFactorsThatReachIt) {
  struct Case {
    int frame_w, frame_h, out_w, out_h, max_texture;
    SDL_Rect rect;
    // Separate per axis because a 320x200 frame fills a 4:3 picture with pixels that are not
    // square: 1280 / 320 is 4 while 960 / 200 is 4.8.
    int scale_x, scale_y;
  };
  // For 1366x768 the height decides: 768 * 4 / 3 = 1024 wide, leaving (1366 - 1024) / 2 = 171 at
  // the left. For 1000x2000 the width decides: 1000 * 3 / 4 = 750 high, with (2000 - 750) / 2 =
  // 625 above. A 2048 texture cannot hold the sixfold 3840 by 2880, so the factors drop to 2048 /
  // 640 = 3 and 2048 / 480 = 4. Empty sizes give an empty rectangle but factors of 1, not 0.
  const Case cases[] = {
      {640, 480, 640, 480, 4096, {0, 0, 640, 480}, 1, 1},        // pixel for pixel
      {640, 480, 1280, 960, 4096, {0, 0, 1280, 960}, 2, 2},      // exactly twice
      {320, 200, 1280, 960, 4096, {0, 0, 1280, 960}, 4, 5},      // 4.8 rounds up to 5
      {640, 480, 1366, 768, 4096, {171, 0, 1024, 768}, 2, 2},    // bars at the sides
      {640, 480, 1920, 1080, 4096, {240, 0, 1440, 1080}, 3, 3},  // 2.25 rounds up
      {640, 480, 1000, 2000, 4096, {0, 625, 1000, 750}, 2, 2},   // bars above and below
      {640, 480, 3840, 2880, 4096, {0, 0, 3840, 2880}, 6, 6},
      {640, 480, 3840, 2880, 2048, {0, 0, 3840, 2880}, 3, 4},  // the texture limit
      {640, 480, 0, 480, 4096, {0, 0, 0, 0}, 1, 1},            // nothing to show
      {0, 0, 1280, 960, 4096, {0, 0, 0, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame_w) + "x" + std::to_string(c.frame_h) + " in " +
                 std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
    const ScreenLayout layout =
        ComputeLayout(c.frame_w, c.frame_h, c.out_w, c.out_h, c.max_texture);
    EXPECT_EQ(layout.rect.x, c.rect.x);
    EXPECT_EQ(layout.rect.y, c.rect.y);
    EXPECT_EQ(layout.rect.w, c.rect.w);
    EXPECT_EQ(layout.rect.h, c.rect.h);
    EXPECT_EQ(layout.scale_x, c.scale_x);
    EXPECT_EQ(layout.scale_y, c.scale_y);
  }
}

// A tap names the one or two frame pixels an output pixel is made from, with the second one's
// share in 256ths. The arguments are the frame size, the whole enlarging factor and the output
// size along one axis. Blending happens where an output pixel straddles the edge between two
// enlarged pixels.
TEST(ComputeTaps, ExactFactorsTakeOnePixelAndOthersBlendNeighbours) {
  struct Case {
    const char* name;
    int frame, factor, output;
    std::vector<Tap> taps;
  };
  // In "4 to 3" the middle output pixel has its centre at 1.5 * 4 / 3 = 2 on the enlarged row 0 0
  // 1 1, right on the edge between the two frame pixels, hence 128 of 256. An empty frame still
  // gives one tap for each output pixel, so the result's length stays the output size.
  const Case cases[] = {
      {"identity", 3, 1, 3, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
      {"twice", 3, 2, 6, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}, {2, 2, 0}}},
      // 2 pixels enlarged to 4, smoothed to 3: the middle output pixel lies half on each.
      {"4 to 3", 2, 2, 3, {{0, 0, 0}, {0, 1, 128}, {1, 1, 0}}},
      {"no frame", 0, 1, 2, {{0, 0, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ComputeTaps(c.frame, c.factor, c.output), c.taps);
  }
}

// Over the sizes a window takes, every frame pixel shows, in order, each output pixel
// takes one pixel or blends two neighbours, and at whole factors nothing blends.
TEST(ComputeTaps, EveryPixelShowsInOrderAtEverySize) {
  for (int frame : {200, 320, 480, 640}) {
    // The odd step of 37 gives sizes that mostly fall between whole factors, which is where
    // blending and rounding matter. The range starts at the frame's own size, so shrinking a frame
    // is not covered here.
    for (int output = frame; output <= 4 * frame + 7; output += 37) {
      SCOPED_TRACE(std::to_string(frame) + " to " + std::to_string(output));
      // Rounded up as the layout does it, so the enlarged row is at least as long as the output:
      // 200 to 237 gives (237 + 199) / 200 = 2, a row of 400 smoothed down to 237.
      const int factor = (output + frame - 1) / frame;
      const std::vector<Tap> taps = ComputeTaps(frame, factor, output);
      // Fatal on a mismatch, because front() and back() below need taps to exist and the later
      // checks count on one for each output pixel.
      ASSERT_EQ(static_cast<int>(taps.size()), output);
      EXPECT_EQ(taps.front().first, 0);
      EXPECT_EQ(taps.back().second, frame - 1);
      std::vector<bool> shown(static_cast<size_t>(frame), false);
      int blended = 0;
      for (size_t o = 0; o < taps.size(); ++o) {
        const Tap& t = taps[o];
        ASSERT_GE(t.weight, 0);
        // A weight of 256 would give the second pixel everything. Staying below it leaves the
        // first pixel at least 1/256, which is why the first one is marked as shown below without
        // looking at the weight.
        ASSERT_LT(t.weight, 256);
        // One form for each meaning: a tap that takes a single pixel repeats it as the second, and
        // a tap that names the next pixel must really use it. Skipping over a pixel is ruled out
        // as well.
        ASSERT_TRUE(t.second == t.first || (t.second == t.first + 1 && t.weight > 0));
        if (o > 0) {
          // Neither index may step back from one output pixel to the next, or the picture would be
          // locally mirrored. Equal indices are fine, since an enlarged pixel covers several
          // outputs.
          ASSERT_GE(t.first, taps[o - 1].first);
          ASSERT_GE(t.second, taps[o - 1].second);
        }
        shown[static_cast<size_t>(t.first)] = true;
        // With a weight of 0 the second pixel adds nothing to the output, so naming it does not
        // count as showing it.
        if (t.weight > 0) shown[static_cast<size_t>(t.second)] = true;
        blended += t.weight != 0;
      }
      for (int p = 0; p < frame; ++p) EXPECT_TRUE(shown[static_cast<size_t>(p)]) << p;
      // At most one blended output pixel at each PC pixel's edge.
      EXPECT_LE(blended, frame);
      // The first size of each frame comes here: output equals frame, the factor is 1 and the taps
      // must be a plain copy.
      if (factor * frame == output) {
        EXPECT_EQ(blended, 0);
      }
    }
  }
}

// CopyChanges compares the new frame with the one last shown, within a range of rows, brings those
// rows of the shown copy up to date and returns the box around the pixels that differed. Both the
// rows and the box are half-open, so a single changed pixel at 5, 3 gives {5, 3, 6, 4}.
TEST(CopyChanges, CopiesAndBoxesWhatChangedInTheNamedRowsOnly) {
  constexpr int kW = 16, kH = 8;
  struct Change {
    int x, y;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    int first_row, end_row;
    FrameBox box;
  };
  // Two changes share one box around both: 2, 1 and 9, 6 give {2, 1, 10, 7}. A change outside the
  // named rows must neither widen the box nor be copied, or a later call for its row would find no
  // difference and leave it off the screen.
  const Case cases[] = {
      {"one pixel", {{5, 3}}, 3, 4, {5, 3, 6, 4}},
      {"two rows apart", {{2, 1}, {9, 6}}, 0, kH, {2, 1, 10, 7}},
      {"a change outside the rows", {{5, 3}, {7, 6}}, 3, 4, {5, 3, 6, 4}},
      {"rows with no change", {{5, 3}}, 4, kH, {0, 0, 0, 0}},
      {"the row's ends", {{0, 2}, {kW - 1, 2}}, 2, 3, {0, 2, kW, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both frames start out as 1 everywhere, so the pixels set to 9 in the new one are the whole
    // difference between them.
    std::vector<uint8_t> shown(kW * kH, 1), next = shown;
    for (const Change& ch : c.changes) next[static_cast<size_t>(ch.y) * kW + ch.x] = 9;
    const FrameBox box = CopyChanges(next.data(), kW, c.first_row, c.end_row, shown.data());
    EXPECT_EQ(box.empty(), c.box.empty());
    // An empty box has no meaningful corners, so its coordinates are left out of the comparison.
    if (!c.box.empty()) {
      EXPECT_EQ(box.x0, c.box.x0);
      EXPECT_EQ(box.y0, c.box.y0);
      EXPECT_EQ(box.x1, c.box.x1);
      EXPECT_EQ(box.y1, c.box.y1);
    }
    // The named rows now match the new frame; the others are as they were shown.
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const size_t at = static_cast<size_t>(y) * kW + x;
        const bool named = y >= c.first_row && y < c.end_row;
        EXPECT_EQ(shown[at], named ? next[at] : 1) << x << ", " << y;
      }
    }
  }
}

// --- The key translator ----------------------------------------------------------

struct Ev {
  // kPumpEnd stands for the moment when the host has handled the events that were waiting. It is a
  // step of its own because whether a text arrives before or after it changes the keys that come
  // out.
  enum Type { kDown, kUp, kText, kPumpEnd } type;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode sym = SDLK_UNKNOWN;
  Uint16 mod = KMOD_NONE;
  const char* text = "";
};
Ev Down(SDL_Scancode s, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return {Ev::kDown, s, sym, mod, ""};
}
Ev Up(SDL_Scancode s, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return {Ev::kUp, s, sym, mod, ""};
}
Ev Text(const char* utf8) {
  return {Ev::kText, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, utf8};
}
// A bare kPumpEnd in the cases below is this ready-made event; the enumerator of the same name
// needs Ev:: in front.
const Ev kPumpEnd{Ev::kPumpEnd};

// A PC key as the smoke test logs it.
std::string Describe(const PcKey& k) {
  // Keys are compared as strings so that a failed check prints the fields. Numbers come out in
  // decimal: the A key's scan code 0x1E reads as scan=30.
  return "down=" + std::to_string(k.down) + " kind=" + std::to_string(static_cast<int>(k.kind)) +
         " ext=" + std::to_string(k.extended) + " scan=" + std::to_string(k.scan) +
         " char=" + std::to_string(k.character) + " code=" + std::to_string(k.keycode);
}

// SDL's scancodes read as HID usages in the one key table, with SDL's own name for the
// right Alt where the layout makes it AltGr.
TEST(KeyTranslator, SdlScancodesAreTheTablesUsages) {
  struct Case {
    SDL_Scancode scancode;
    PcScan pc;
  };
  // The extended flag is what tells the cursor block's Up from keypad 8, both 0x48, and Pause from
  // Num Lock, both 0x45. Several scancodes may share one PC key, as the two 0x2B rows do, so the
  // mapping cannot be turned round. An empty PcScan means the key has no PC counterpart.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01, false}},
      {SDL_SCANCODE_KP_8, {0x48, false}},
      {SDL_SCANCODE_UP, {0x48, true}},
      {SDL_SCANCODE_NONUSHASH, {0x2B, false}},
      {SDL_SCANCODE_BACKSLASH, {0x2B, false}},
      {SDL_SCANCODE_MODE, {0x38, true}},
      {SDL_SCANCODE_RALT, {0x38, true}},
      {SDL_SCANCODE_PAUSE, {0x45, true}},
      {SDL_SCANCODE_NUMLOCKCLEAR, {0x45, false}},
      {SDL_SCANCODE_APPLICATION, {0x5D, true}},
      {SDL_SCANCODE_F13, {}},
      {SDL_SCANCODE_AC_BACK, {}},
      {SDL_SCANCODE_UNKNOWN, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcScanOf(c.scancode), c.pc) << SDL_GetScancodeName(c.scancode);
  }
}

// A key-down of every row's SDL scancode reaches the game as the row's PC key.
TEST(KeyTranslator, EveryKeyOfTheTableGoesDownAsItsPcKey) {
  for (const KeyRow& row : KeyTable()) {
    const auto scancode = static_cast<SDL_Scancode>(row.hid_usage);
    SCOPED_TRACE(row.hid_usage);
    std::vector<PcKey> got;
    KeyTranslator keys([&got](const PcKey& key) { got.push_back(key); });
    SDL_KeyboardEvent key;
    // Zeroing leaves no modifiers and no key symbol, so the result rests on the scancode alone.
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    key.state = SDL_PRESSED;
    key.keysym.scancode = scancode;
    keys.KeyDown(key);
    // A key that may type is held back to wait for its text. Without the flush such a key would
    // not have reached the callback yet and the count below would be 0.
    keys.Flush();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].scan, row.pc.scan);
    EXPECT_EQ(got[0].extended, row.pc.extended);
  }
}

// A key-down that may type text waits for it and goes out as one key with the character filled in.
// The wait ends without a character at the key's release or at the end of the pump. Keys that type
// nothing, and those held with left Alt, go out at once.
TEST(KeyTranslator, SdlEventSequencesGiveThePcKeys) {
  struct Case {
    const char* name;
    std::vector<Ev> events;
    std::vector<std::string> keys;
  };
  // A release carries neither character nor code, just the scan code.
  const std::string kAUp = "down=0 kind=0 ext=0 scan=30 char=0 code=0";
  // A plain key whose text fails to come has code 0 and enters nothing, while an Alt key keeps its
  // scan code as code with character 0, as F1 does; programs tell the two apart by that. In the
  // dead key case the UTF-8 bytes C3 A9, an e with an acute accent, become 130, that letter's
  // place in code page 437.
  const Case cases[] = {
      {"a letter and its text",
       {Down(SDL_SCANCODE_A, SDLK_a), Text("a"), Up(SDL_SCANCODE_A, SDLK_a)},
       {"down=1 kind=0 ext=0 scan=30 char=97 code=30", kAUp}},
      {"shifted: the text decides",
       {Down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), Text("A"), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=30 char=65 code=30"}},
      {"AltGr types the layout's third character",
       {Down(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), Text("@"), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=16 char=64 code=16"}},
      {"a right Alt that types the key's own letter is Alt",
       {Down(SDL_SCANCODE_A, SDLK_a, KMOD_RALT), Text("a"), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=30 char=0 code=30"}},
      {"a right Alt with no text is Alt",
       {Down(SDL_SCANCODE_A, SDLK_a, KMOD_RALT), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=30 char=0 code=30"}},
      {"left Alt: delivered at once, X11's text dropped",
       {Down(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), Text("a"), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=30 char=0 code=30"}},
      {"a dead key enters nothing; the key it combines with brings the letter",
       {Down(SDL_SCANCODE_APOSTROPHE, SDLK_UNKNOWN), kPumpEnd, Down(SDL_SCANCODE_E, SDLK_e),
        Text("\xc3\xa9"), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=40 char=0 code=0",
        "down=1 kind=0 ext=0 scan=18 char=130 code=18"}},
      {"a key with no text: F1 at once",
       {Down(SDL_SCANCODE_F1, SDLK_F1), Up(SDL_SCANCODE_F1, SDLK_F1)},
       {"down=1 kind=0 ext=0 scan=59 char=0 code=59", "down=0 kind=0 ext=0 scan=59 char=0 code=0"}},
      {"the cursor block's Up is extended",
       {Down(SDL_SCANCODE_UP, SDLK_UP), kPumpEnd},
       {"down=1 kind=0 ext=1 scan=72 char=0 code=72"}},
      {"keypad 8 without Num Lock: the arrow's code",
       {Down(SDL_SCANCODE_KP_8, SDLK_KP_8), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=72 char=0 code=72"}},
      {"Shift+keypad 8 without Num Lock and no text, as X11 sends it: the PC's 8",
       {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        Down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_LSHIFT), kPumpEnd},
       {"down=1 kind=1 ext=0 scan=42 char=0 code=0",
        "down=1 kind=0 ext=0 scan=72 char=56 code=72"}},
      {"Shift+keypad 8 with Num Lock: the arrow's code, X11's text dropped",
       {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_LSHIFT | KMOD_NUM), Text("8"), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=72 char=0 code=72"}},
      {"keypad 8 with Num Lock and its text",
       {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), Text("8"), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=72 char=56 code=72"}},
      {"text that never comes: the key enters nothing",
       {Down(SDL_SCANCODE_A, SDLK_a), Up(SDL_SCANCODE_A, SDLK_a)},
       {"down=1 kind=0 ext=0 scan=30 char=0 code=0", kAUp}},
      {"text that comes after the pump enters alone",
       {Down(SDL_SCANCODE_A, SDLK_a), kPumpEnd, Text("a"), kPumpEnd},
       {"down=1 kind=0 ext=0 scan=30 char=0 code=0", "down=1 kind=0 ext=0 scan=0 char=97 code=0"}},
      {"a release never seen going down is dropped", {Up(SDL_SCANCODE_A, SDLK_a)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    // A new translator for each case, so a held or pressed key cannot leak into the next one.
    KeyTranslator keys([&got](const PcKey& key) { got.push_back(Describe(key)); });
    for (const Ev& e : c.events) {
      SDL_KeyboardEvent key;
      SDL_zero(key);
      key.keysym.scancode = e.scancode;
      key.keysym.sym = e.sym;
      // Modifiers reach the translator inside the event: the shifted A case sends no Shift
      // key-down at all, just KMOD_LSHIFT here.
      key.keysym.mod = e.mod;
      switch (e.type) {
        case Ev::kDown:
          key.type = SDL_KEYDOWN;
          key.state = SDL_PRESSED;
          keys.KeyDown(key);
          break;
        case Ev::kUp:
          key.type = SDL_KEYUP;
          key.state = SDL_RELEASED;
          keys.KeyUp(key);
          break;
        case Ev::kText:
          keys.Text(e.text);
          break;
        case Ev::kPumpEnd:
          // A key still held goes out here without a character. Text that arrives afterwards has
          // no key to join and becomes one of its own, with scan 0.
          keys.Flush();
          break;
      }
    }
    // Comparing the full lists also catches extra, missing and reordered keys; a lone release must
    // leave the list empty.
    EXPECT_EQ(got, c.keys);
  }
}

}  // namespace
}  // namespace quorvane::host
