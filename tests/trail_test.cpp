#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/events.h"
#include "console/screen.h"
#include "game/game.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

constexpr uint64_t kStep = static_cast<uint64_t>(1e9 / game::kTrailStepsPerSecond);
// The burst's 150 outlines, paced one a step.
constexpr uint64_t kBurst = 150 * static_cast<uint64_t>(1e9 / game::kBurstOutlinesPerSecond);
constexpr uint8_t kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;

// A moment inside the delay of step n (from 1), where a key press is taken. Step 1's
// delay starts at virtual time 0, as nothing waits before it.
uint64_t InDelayOf(int step, double fraction = 0.55) {
  return static_cast<uint64_t>(step - 1) * kStep + static_cast<uint64_t>(fraction * kStep);
}

// The bonus game on the headless host, entered from a screen in the given mode.
struct TrailRun : ConsoleRun {
  std::vector<std::pair<uint64_t, char>> headings;  // Heading at the start of each wait
  std::function<void()> also_on_wait;

  explicit TrailRun(console::ScreenMode before = console::kTitleMode) {
    console::SetScreenMode(before);
    host.on_wait = [this] {
      headings.emplace_back(host.now(), game::TrailHeading());
      if (also_on_wait) also_on_wait();
    };
  }
  void PressInDelayOf(int step, uint8_t scan, double fraction = 0.55) {
    host.PressAt(InDelayOf(step, fraction), Arrow(scan));
  }
  void Play() {
    Run([] { game::RunTrailGame(); });
  }
  // The heading at the last wait at or before virtual time t.
  char HeadingAt(uint64_t t) const {
    char found = '?';
    for (auto [at, heading] : headings) {
      if (at > t) break;
      found = heading;
    }
    return found;
  }
};

// The burst is centred on the crash point: that pixel keeps the trail's colour, the
// on-screen axis points of all 150 circles are green (the text row of "Game Over!!!"
// at the top left aside), and nothing green lies beyond the largest circle.
void ExpectBurstAt(int cx, int cy) {
  SCOPED_TRACE("burst at " + std::to_string(cx) + ", " + std::to_string(cy));
  EXPECT_EQ(ConsoleRun::Pixel(cx, cy), 13);
  auto clear_of_text = [](int x, int y) {
    return x >= 0 && x < 640 && y >= 0 && y < 480 && !(x < 96 && y < 16);
  };
  for (int r = 1; r <= 150; ++r) {
    const std::pair<int, int> axis[] = {{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}};
    for (auto [x, y] : axis) {
      if (!clear_of_text(x, y)) continue;
      EXPECT_EQ(ConsoleRun::Pixel(x, y), 2) << x << ", " << y;
    }
  }
  int stray = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int dx = x - cx, dy = y - cy;
      if (ConsoleRun::Pixel(x, y) == 2 && dx * dx + dy * dy > 151 * 151) ++stray;
    }
  }
  EXPECT_EQ(stray, 0);
}

// Trail pixels (colour 13) never lie outside the bounds.
int TrailPixelsOutOfBounds() {
  int out = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (ConsoleRun::Pixel(x, y) == 13 && (x < 25 || x > 600 || y < 25 || y > 450)) ++out;
    }
  }
  return out;
}

TEST(Trail, WithNoKeyItRunsRightFrom201ToTheBoundAtAHundredStepsASecond) {
  TrailRun trail;
  trail.Play();
  EXPECT_TRUE(trail.ended);
  EXPECT_FALSE(trail.quit);
  EXPECT_TRUE(trail.host.released());
  EXPECT_EQ(ConsoleRun::Pixel(200, 200), 0) << "the start is not lit by the first step";
  for (int x = 201; x < 450; ++x) EXPECT_EQ(ConsoleRun::Pixel(x, 200), 13) << x;
  ExpectBurstAt(600, 200);
  // 400 steps, each with its delay, which sleeps once; the 401st finds its own pixel lit;
  // then the burst.
  int waits_in_steps = 0;
  for (auto [at, heading] : trail.headings) waits_in_steps += at < 400 * kStep;
  EXPECT_EQ(waits_in_steps, 400);
  EXPECT_NEAR(static_cast<double>(trail.host.now()), 400.0 * kStep + kBurst, 3.0 * kMs);
  EXPECT_EQ(ConsoleRun::Row(1), "Game Over!!!");
  EXPECT_EQ(console::CellColour(1, 1), 15);
}

TEST(Trail, EveryWayToCrashEndsAtTheRightPixel) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, host::PcKey>> keys;  // pressed in the delay of that step
    int cx, cy;                                     // the crash point
    int steps;                                      // steps made before the crash
  };
  const Case cases[] = {
      {"right bound", {}, 600, 200, 400},
      {"top bound", {{5, Arrow(kUp)}}, 205, 25, 180},
      {"bottom bound", {{5, Arrow(kDown)}}, 205, 450, 255},
      {"left bound", {{5, Arrow(kUp)}, {10, Arrow(kLeft)}}, 25, 195, 190},
      {"cursor block and letters steer nothing",
       {{5, Arrow(kUp, true)}, {6, Char('a')}, {7, Arrow(kDown, true)}},
       600,
       200,
       400},
      {"Left while heading R", {{50, Arrow(kLeft)}}, 249, 200, 50},
      {"Down while heading N", {{5, Arrow(kUp)}, {20, Arrow(kDown)}}, 205, 186, 20},
      {"Up while heading S", {{5, Arrow(kDown)}, {20, Arrow(kUp)}}, 205, 214, 20},
      {"Right while heading L",
       {{5, Arrow(kUp)}, {10, Arrow(kLeft)}, {20, Arrow(kRight)}},
       196,
       195,
       20},
      {"crossing the trail",
       {{10, Arrow(kUp)}, {20, Arrow(kLeft)}, {25, Arrow(kDown)}},
       205,
       200,
       34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailRun trail;
    for (const auto& [step, key] : c.keys) trail.host.PressAt(InDelayOf(step), key);
    trail.Play();
    EXPECT_TRUE(trail.ended);
    EXPECT_FALSE(trail.quit);
    ExpectBurstAt(c.cx, c.cy);
    EXPECT_EQ(TrailPixelsOutOfBounds(), 0);
    EXPECT_NEAR(static_cast<double>(trail.host.now()),
                static_cast<double>(c.steps) * kStep + kBurst, 2.0 * kMs);
  }
}

TEST(Trail, AKeyPressedMidDelayIsTakenAtOnce) {
  TrailRun trail;
  const uint64_t pressed = InDelayOf(101);  // step 101 lights (301, 200)
  trail.host.PressAt(pressed, Arrow(kDown));
  trail.Play();
  uint64_t turned = 0;
  for (auto [at, heading] : trail.headings) {
    if (heading == 'S') {
      turned = at;
      break;
    }
  }
  EXPECT_GE(turned, pressed);
  EXPECT_LE(turned, pressed + 1 * kMs) << "long before the step's delay ends";
  EXPECT_EQ(ConsoleRun::Pixel(301, 200), 13);
  EXPECT_EQ(ConsoleRun::Pixel(301, 201), 13);
  EXPECT_EQ(ConsoleRun::Pixel(302, 200), 0);
  ExpectBurstAt(301, 450);
}

TEST(Trail, TwoKeysTogetherEndOnTheLowerKeyNumberAndInTurnOnTheLater) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, uint8_t>> keys;  // the part of step 10's delay, the key
    char heading;
  };
  const Case cases[] = {
      {"Up with Left", {{0.55, kUp}, {0.55, kLeft}}, 'N'},
      {"Left with Right", {{0.55, kRight}, {0.55, kLeft}}, 'L'},
      {"Right with Down", {{0.55, kDown}, {0.55, kRight}}, 'R'},
      {"Up, then Left", {{0.35, kUp}, {0.65, kLeft}}, 'L'},
      {"Left, then Up", {{0.35, kLeft}, {0.65, kUp}}, 'N'},
      {"Right, then Down", {{0.35, kRight}, {0.65, kDown}}, 'S'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailRun trail;
    for (auto [fraction, scan] : c.keys) trail.PressInDelayOf(10, scan, fraction);
    trail.Play();
    EXPECT_EQ(trail.HeadingAt(InDelayOf(10, 0.9)), c.heading);
  }
}

// A diagonal step needs a handler to run between two move tests, which no key timed
// into the delay reaches. So the Up key's handler is swapped for one that presses Up
// again at each run, which makes it run again at each following EventPoint: after
// the delay, after the SetPixel, at the step's start, between the up test and the
// move, and after the up move, where it presses Right, whose handler runs at once.
host::HeadlessHost* g_host = nullptr;
int g_ticker_runs = 0;
void Ticker() {
  ++g_ticker_runs;
  g_host->Deliver(Arrow(g_ticker_runs < 5 ? kUp : kRight));
  console::EventPoint();  // collects it: Up waits for this run's end, Right runs here
}

TEST(Trail, AHandlerBetweenTheMoveTestsMakesADiagonalStep) {
  TrailRun trail;
  g_host = &trail.host;
  g_ticker_runs = 0;
  trail.PressInDelayOf(5, kUp);  // the game's Up handler: heading N from step 6
  bool swapped = false;
  trail.also_on_wait = [&] {
    if (!swapped && trail.host.now() >= InDelayOf(7)) {
      console::OnArrowKey(console::kArrowUp, Ticker);
      swapped = true;
    }
  };
  trail.PressInDelayOf(10, kUp, 0.95);  // after the last wait of step 10's delay
  trail.Play();
  EXPECT_EQ(g_ticker_runs, 5);
  // Step 10 lights (205, 195); step 11 moves up and right at once.
  EXPECT_EQ(ConsoleRun::Pixel(205, 195), 13);
  EXPECT_EQ(ConsoleRun::Pixel(206, 194), 13);
  EXPECT_EQ(ConsoleRun::Pixel(205, 194), 0);
  EXPECT_EQ(ConsoleRun::Pixel(206, 195), 0);
  EXPECT_EQ(ConsoleRun::Pixel(207, 194), 13);
  ExpectBurstAt(600, 194);
}

// Stands in for the Down handler and presses Down again at each run, so it runs at
// every EventPoint of the game from then on; it notes the run at which each of two
// neighbouring trail pixels is first lit.
int g_counter_runs = 0;
std::pair<int, int> g_watched[2];
int g_lit_at_run[2] = {0, 0};
void Counter() {
  ++g_counter_runs;
  for (int i = 0; i < 2; ++i) {
    const auto [x, y] = g_watched[i];
    if (g_lit_at_run[i] == 0 &&
        console::ReadPixel(static_cast<float>(x), static_cast<float>(y)) == 13)
      g_lit_at_run[i] = g_counter_runs;
  }
  if (g_lit_at_run[1] != 0) return;
  g_host->Deliver(Arrow(kDown));
  console::EventPoint();
}

// A step that moves: one EventPoint at its start, one after each of the four move
// tests, one more between the test that holds and its move, one after the collision
// test, 9000 in the delay and one after it, and one after the SetPixel.
TEST(Trail, AStepMakes9009EventPoints) {
  struct Case {
    char heading;
    std::vector<std::pair<int, uint8_t>> steering;  // step, key
    std::pair<int, int> lit_by_step_20, lit_by_step_21;
  };
  const Case cases[] = {
      {'R', {}, {220, 200}, {221, 200}},
      {'N', {{5, kUp}}, {205, 185}, {205, 184}},
      {'S', {{5, kDown}}, {205, 215}, {205, 216}},
      {'L', {{5, kUp}, {10, kLeft}}, {195, 195}, {194, 195}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    TrailRun trail;
    g_host = &trail.host;
    g_counter_runs = 0;
    g_watched[0] = c.lit_by_step_20;
    g_watched[1] = c.lit_by_step_21;
    g_lit_at_run[0] = g_lit_at_run[1] = 0;
    for (auto [step, scan] : c.steering) trail.PressInDelayOf(step, scan);
    bool swapped = false;
    trail.also_on_wait = [&] {
      if (!swapped && trail.host.now() >= InDelayOf(15)) {
        console::OnArrowKey(console::kArrowDown, Counter);
        swapped = true;
      }
    };
    trail.PressInDelayOf(20, kDown);
    trail.Play();
    EXPECT_EQ(trail.HeadingAt(InDelayOf(21)), c.heading);
    ASSERT_NE(g_lit_at_run[0], 0);
    EXPECT_EQ(g_lit_at_run[1] - g_lit_at_run[0], 9009);
  }
}

// The pause key held the game inside the delay of step 10 for three seconds; the
// steps after it keep their pace instead of catching up.
TEST(Trail, APauseInTheDelayHoldsTheGameThere) {
  TrailRun trail;
  const uint64_t paused = InDelayOf(10), resumed = paused + 3 * kSecond;
  trail.host.PressAt(paused, PauseKey());
  trail.host.PressAt(resumed, Char('x'));
  bool lit_during_pause = false;
  trail.also_on_wait = [&] {
    const uint64_t now = trail.host.now();
    if (now > paused && now < resumed && ConsoleRun::Pixel(210, 200) != 0) lit_during_pause = true;
  };
  trail.Play();
  EXPECT_FALSE(lit_during_pause);
  EXPECT_EQ(ConsoleRun::Pixel(210, 200), 13);
  ExpectBurstAt(600, 200);
  // Steps 11 to 400 start afresh after the pause.
  EXPECT_NEAR(static_cast<double>(trail.host.now()),
              static_cast<double>(resumed + 390 * kStep + kBurst), 2.0 * kMs);
  // The host hears that the arrows are trapped once, as the bonus game starts, and of
  // the pause and its end (the page pauses a hidden page's bonus game by them).
  std::vector<std::string> told;
  for (const std::string& n : trail.host.notices()) {
    if (n == "arrows trapped" || n == "paused" || n == "going on") told.push_back(n);
  }
  EXPECT_EQ(told, (std::vector<std::string>{"arrows trapped", "paused", "going on"}));
}

// After the break key in the bonus game, "Hit any key to return to system" ends on any
// key, the trapped keypad arrows too; a modifier alone does not end it.
TEST(Trail, AfterABreakAnyKeyReturnsToTheSystemTheKeypadArrowsToo) {
  struct Case {
    const char* name;
    host::PcKey key;
    bool ends_the_wait;
  };
  const Case cases[] = {
      {"keypad 8", Arrow(kUp), true},     {"keypad 4", Arrow(kLeft), true},
      {"keypad 6", Arrow(kRight), true},  {"keypad 2", Arrow(kDown), true},
      {"a letter", Char('a'), true},      {"cursor-block Up", Arrow(kUp, true), true},
      {"Shift alone", ShiftKey(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailRun trail;
    trail.host.PressAt(InDelayOf(5), BreakKey());
    const uint64_t key_at = InDelayOf(5) + 2 * kSecond;
    trail.host.PressAt(key_at, c.key);
    trail.Play();
    ASSERT_TRUE(trail.ended);
    EXPECT_EQ(ConsoleRun::Row(2), "Hit any key to return to system");
    EXPECT_TRUE(trail.host.released());
    // A wait that no key ends is ended by the script running out, as a closed window.
    EXPECT_EQ(trail.quit, !c.ends_the_wait);
    EXPECT_EQ(trail.host.now(), key_at);
  }
}

// The pixels of a text cell of PlayMode (row and column from 1) in a presented frame.
std::vector<uint8_t> FrameCell(const std::vector<uint8_t>& frame, int row, int column) {
  std::vector<uint8_t> out;
  for (int y = (row - 1) * 16; y < row * 16; ++y) {
    for (int x = (column - 1) * 8; x < column * 8; ++x) out.push_back(frame[y * 640 + x]);
  }
  return out;
}

// The burst is seen spreading: each wait of the game after the crash shows one outline
// more, a step apart. The last frame before the display goes back shows the whole burst
// and "Game Over!!!" below the name prompt.
TEST(Trail, TheBurstSpreadsAStepAnOutlineAndItsLastFrameIsSeen) {
  TrailRun trail(console::kPlayMode);
  console::PrintText("What is your name? vuq", true);
  std::vector<std::pair<uint64_t, int>> outlines;  // time, outlines shown to the left
  trail.also_on_wait = [&] {
    const std::vector<uint8_t>& frame = trail.host.last_frame();
    int shown = 0;
    while (shown < 150 && frame[200 * 640 + 600 - (shown + 1)] == 2) ++shown;
    if (shown > 0) outlines.emplace_back(trail.host.now(), shown);
  };
  trail.Play();
  ASSERT_TRUE(trail.ended);
  EXPECT_FALSE(trail.quit);
  ASSERT_EQ(outlines.size(), 150u);
  for (size_t i = 0; i < outlines.size(); ++i) {
    EXPECT_EQ(outlines[i].second, static_cast<int>(i) + 1);
    EXPECT_EQ(outlines[i].first - outlines[0].first, i * kBurst / 150) << i;
  }
  EXPECT_EQ(trail.host.now(), outlines[0].first + kBurst) << "Game Over!!! ends it at once";

  ASSERT_TRUE(trail.host.released());
  const std::vector<uint8_t>& last = trail.host.frame_at_release();
  ASSERT_EQ(last.size(), 640u * 480u);
  const console::ScreenView view = console::ViewScreen();
  EXPECT_TRUE(std::equal(last.begin(), last.end(), view.pixels)) << "what was drawn last";
  const std::string game_over = "Game Over!!!";
  for (size_t i = 0; i < game_over.size(); ++i) {
    EXPECT_EQ(FrameCell(last, 2, static_cast<int>(i) + 1),
              GlyphPixels(static_cast<uint8_t>(game_over[i]), 15))
        << i;
  }
  EXPECT_EQ(last[200 * 640 + 450], 2) << "the largest outline";
  EXPECT_EQ(last[200 * 640 + 600], 13) << "the crash pixel";
}

TEST(Trail, GameOverStandsBelowWhatTheScreenAlreadyShows) {
  struct Case {
    const char* name;
    console::ScreenMode before;
    std::string first_row;  // printed before the game starts
    int game_over_row;
  };
  const Case cases[] = {
      {"after the finale", console::kTitleMode, "", 1},
      {"after the skip name", console::kPlayMode, "What is your name? vuq", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailRun trail(c.before);
    if (!c.first_row.empty()) console::PrintText(c.first_row, true);
    trail.Play();
    EXPECT_TRUE(trail.ended);
    EXPECT_FALSE(trail.quit);
    EXPECT_TRUE(trail.host.released());
    if (c.game_over_row == 2) {
      EXPECT_EQ(ConsoleRun::Row(1), c.first_row);
    }
    EXPECT_EQ(ConsoleRun::Row(c.game_over_row), "Game Over!!!");
    EXPECT_EQ(console::CellColour(c.game_over_row, 1), 15);
    EXPECT_EQ(ConsoleRun::Row(c.game_over_row + 1), "");
  }
}

// The player's choice that the cursor arrows steer: each script of keypad-arrow events
// played again with the same events on the cursor block's arrows gives the same game,
// wait by wait and pixel by pixel: presses, held keys with their repeats, two at once,
// releases while paused, and the wait after a break.
TEST(Trail, ChosenCursorArrowsSteerExactlyAsTheKeypadArrows) {
  auto down = [](uint8_t scan) { return Arrow(scan); };
  auto up = [](uint8_t scan) {
    host::PcKey key = Arrow(scan);
    key.down = false;
    return key;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<uint64_t, host::PcKey>> keys;
  };
  std::vector<Case> cases = {
      {"a press each", {}},
      {"held, with a held key's repeats", {}},
      {"two at once, and one held while another is pressed", {}},
      {"released while paused", {}},
      {"ending a pause", {}},
      {"after a break", {}},
  };
  auto press = [&](Case& c, uint64_t at, uint8_t scan) {
    c.keys.push_back({at, down(scan)});
    c.keys.push_back({at, up(scan)});
  };
  press(cases[0], InDelayOf(5), kUp);
  press(cases[0], InDelayOf(30), kLeft);
  press(cases[0], InDelayOf(60), kDown);
  press(cases[0], InDelayOf(90), kRight);
  cases[1].keys.push_back({InDelayOf(5), down(kDown)});
  for (int step = 6; step < 20; ++step) cases[1].keys.push_back({InDelayOf(step), down(kDown)});
  cases[1].keys.push_back({InDelayOf(20), up(kDown)});
  press(cases[1], InDelayOf(40), kLeft);
  press(cases[2], InDelayOf(10), kUp);
  press(cases[2], InDelayOf(10), kLeft);
  cases[2].keys.push_back({InDelayOf(40), down(kDown)});
  press(cases[2], InDelayOf(45, 0.3), kRight);
  press(cases[2], InDelayOf(45, 0.6), kLeft);
  cases[2].keys.push_back({InDelayOf(50), up(kDown)});
  cases[3].keys.push_back({InDelayOf(5), down(kUp)});
  cases[3].keys.push_back({InDelayOf(10), PauseKey()});
  cases[3].keys.push_back({InDelayOf(10) + 1 * kSecond, up(kUp)});
  cases[3].keys.push_back({InDelayOf(10) + 2 * kSecond, Char('x')});
  cases[4].keys.push_back({InDelayOf(10), PauseKey()});
  press(cases[4], InDelayOf(10) + 1 * kSecond, kLeft);
  cases[5].keys.push_back({InDelayOf(5), BreakKey()});
  press(cases[5], InDelayOf(5) + 2 * kSecond, kDown);

  struct Seen {
    std::vector<std::pair<uint64_t, char>> headings;
    uint64_t end = 0;
    bool ended = false, quit = false;
    std::vector<uint8_t> last;
    std::string rows[2];
    int ignored = 0;
  };
  auto play = [](const Case& c, bool cursor_block, bool steer) {
    const CursorArrowsChoice choice(steer);
    TrailRun trail;
    for (auto [at, key] : c.keys) {
      if (key.kind == host::PcKey::Kind::kOrdinary && key.character == 0)
        key.extended = cursor_block;
      trail.host.KeyAt(at, key);
    }
    trail.Play();
    Seen seen{trail.headings,
              trail.host.now(),
              trail.ended,
              trail.quit,
              trail.host.frame_at_release(),
              {ConsoleRun::Row(1), ConsoleRun::Row(2)},
              trail.host.cursor_arrows_ignored()};
    return seen;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen keypad = play(c, false, false);
    const Seen cursor = play(c, true, true);
    EXPECT_TRUE(keypad.ended);
    EXPECT_EQ(cursor.headings, keypad.headings);
    EXPECT_EQ(cursor.end, keypad.end);
    EXPECT_EQ(cursor.ended, keypad.ended);
    EXPECT_EQ(cursor.quit, keypad.quit);
    EXPECT_EQ(cursor.rows[0], keypad.rows[0]);
    EXPECT_EQ(cursor.rows[1], keypad.rows[1]);
    EXPECT_TRUE(cursor.last == keypad.last) << "the last picture";
    EXPECT_EQ(cursor.ignored, 0);
    // The keypad steers the same with the choice made.
    const Seen keypad_chosen = play(c, false, true);
    EXPECT_EQ(keypad_chosen.headings, keypad.headings);
    EXPECT_TRUE(keypad_chosen.last == keypad.last);
  }
  // The scripts steer at all: the first one's trail turns.
  const Seen first = play(cases[0], false, false);
  std::string turns;
  for (auto [at, heading] : first.headings) {
    if (turns.empty() || turns.back() != heading) turns.push_back(heading);
  }
  EXPECT_EQ(turns, "RNLSR");
}

// Without the choice the cursor arrows steer nothing in the bonus game, and each of
// them going down there tells the host, once a key-down; outside it, nothing does.
TEST(Trail, UnchosenCursorArrowsAreIgnoredAndTheHostIsTold) {
  TrailRun trail;
  trail.host.PressAt(InDelayOf(5), Arrow(kUp, true));
  trail.host.KeyAt(InDelayOf(8), Arrow(kLeft, true));  // held: a repeat follows
  trail.host.KeyAt(InDelayOf(9), Arrow(kLeft, true));
  trail.host.PressAt(InDelayOf(12), Arrow(kUp));      // the keypad: told nothing
  trail.host.PressAt(InDelayOf(14), Code(71, true));  // Home: no arrow
  trail.Play();
  EXPECT_EQ(trail.host.cursor_arrows_ignored(), 3);
  EXPECT_EQ(trail.HeadingAt(InDelayOf(11)), 'R');
  EXPECT_EQ(trail.HeadingAt(InDelayOf(13)), 'N');
}

// The hint is for the bonus game alone: a cursor arrow once the run is ending, in the held
// last picture or at "Hit any key" after a break, tells the host nothing.
TEST(Trail, CursorArrowsAfterTheBonusGameEndsTellTheHostNothing) {
  constexpr uint64_t kCrash = 400 * kStep + kBurst;  // no key: the right bound
  struct Case {
    const char* name;
    std::vector<std::pair<uint64_t, host::PcKey>> keys;
    int told;  // the presses inside the bonus game
  };
  const Case cases[] = {
      {"in the held picture's first second and after it",
       {{InDelayOf(5), Arrow(kUp, true)},
        {kCrash + 300 * kMs, Arrow(kUp, true)},
        {kCrash + 1500 * kMs, Arrow(kLeft, true)}},
       1},
      {"in the burst, then in the held picture",
       {{400 * kStep + kBurst / 2, Arrow(kDown, true)}, {kCrash + 600 * kMs, Arrow(kUp, true)}},
       1},
      {"at Hit any key after a break",
       {{InDelayOf(3), Arrow(kRight, true)},
        {InDelayOf(5), BreakKey()},
        {InDelayOf(5) + 1000 * kMs, Arrow(kUp, true)}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailRun trail;
    for (const auto& [at, key] : c.keys) trail.host.PressAt(at, key);
    trail.Play();
    EXPECT_TRUE(trail.ended);
    EXPECT_EQ(trail.host.cursor_arrows_ignored(), c.told);
  }
}

// Where the window is the player's screen, "Game Over!!!" stays on it until a fresh
// key-down after its first second (the break key at once), the window is closed, or
// 5 s have passed; redirected runs, and hosts that keep the picture themselves, end at
// once.
TEST(Trail, TheLastPictureStaysUntilAFreshKeyAfterASecondOrFiveSeconds) {
  constexpr uint64_t kCrash = 400 * kStep + kBurst;  // no key: the right bound
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, host::PcKey>> keys;  // ms from "Game Over!!!"
    uint64_t held_ms;                                   // how long it stayed
    bool quit = false;
    bool redirected = false;
    bool host_keeps = false;
  };
  host::PcKey held_down = Char('h');
  host::PcKey held_up = held_down;
  held_up.down = false;
  held_up.character = 0;
  const Case cases[] = {
      {"no key", {}, 5000},
      {"a key in the first second", {{500, Char('a')}}, 5000},
      {"a key after it", {{500, Char('a')}, {2000, Char('b')}}, 2000},
      {"a keypad arrow after it", {{1500, Arrow(kUp)}}, 1500},
      {"a held key's repeats", {{-300, held_down}, {1500, held_down}, {2500, held_down}}, 5000},
      {"the held key let go and pressed again",
       {{-300, held_down}, {1500, held_down}, {1800, held_up}, {2600, held_down}},
       2600},
      {"a modifier alone", {{2000, ShiftKey()}}, 5000},
      {"the break key at once", {{300, BreakKey()}}, 300},
      {"the window closed", {}, 1200, true},
      {"output redirected", {}, 0, false, true},
      {"a host that keeps the picture", {}, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailRun trail;
    if (c.redirected) trail.host.SetOutputRedirected(true);
    console::StartConsole(trail.host);
    console::SetScreenMode(console::kTitleMode);
    trail.host.keeps_last_picture = c.host_keeps;
    for (const auto& [ms, key] : c.keys) {
      trail.host.KeyAt(static_cast<uint64_t>(static_cast<int64_t>(kCrash) + ms * 1'000'000), key);
    }
    uint64_t game_over_at = 0;
    trail.also_on_wait = [&] {
      if (game_over_at == 0 && ConsoleRun::Row(1) == "Game Over!!!")
        game_over_at = trail.host.now();
      if (c.quit && game_over_at != 0 && trail.host.now() >= game_over_at + c.held_ms * kMs) {
        trail.host.Quit();
      }
    };
    if (c.quit) trail.host.KeyAt(kCrash + c.held_ms * kMs, ShiftKey());  // wakes it to close
    trail.Play();
    // Without a hold nothing waits after "Game Over!!!": it is drawn at the end.
    if (c.held_ms == 0 && game_over_at == 0 && ConsoleRun::Row(1) == "Game Over!!!") {
      game_over_at = trail.host.now();
    }
    ASSERT_TRUE(trail.ended);
    EXPECT_EQ(trail.quit, c.quit);
    EXPECT_TRUE(trail.host.released());
    ASSERT_NEAR(static_cast<double>(game_over_at), static_cast<double>(kCrash), 2.0 * kMs)
        << "Game Over!!! drawn before the hold";
    EXPECT_NEAR(static_cast<double>(trail.host.now() - game_over_at),
                static_cast<double>(c.held_ms * kMs), 2.0 * kMs);
    // What was shown last is the picture with "Game Over!!!".
    const std::vector<uint8_t>& last = trail.host.frame_at_release();
    ASSERT_EQ(last.size(), 640u * 480u);
    const console::ScreenView view = console::ViewScreen();
    EXPECT_TRUE(std::equal(last.begin(), last.end(), view.pixels));
  }
}

}  // namespace
}  // namespace quorvane::testing
