#include "console/events.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/keyboard.h"
#include "console/run_control.h"
#include "console/screen.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

using console::DrawCircle;
using console::ReadPixel;
using console::SetPixel;
using Points = std::set<std::pair<int, int>>;

struct PlayScreen : ConsoleRun {
  PlayScreen() { console::SetScreenMode(console::kPlayMode); }
};

Points Lit() {
  const console::ScreenView v = console::ViewScreen();
  Points lit;
  for (int y = 0; y < v.height; ++y) {
    for (int x = 0; x < v.width; ++x) {
      if (v.pixels[static_cast<size_t>(y) * v.width + x] != 0) lit.insert({x, y});
    }
  }
  return lit;
}

// Offsets of a circle from the offsets of its first octant (0 <= x <= y).
Points Symmetric(const Points& octant) {
  Points all;
  for (auto [x, y] : octant) {
    for (int sx : {-1, 1}) {
      for (int sy : {-1, 1}) {
        all.insert({sx * x, sy * y});
        all.insert({sy * y, sx * x});
      }
    }
  }
  return all;
}

Points Shifted(const Points& offsets, int cx, int cy) {
  Points shifted;
  for (auto [x, y] : offsets) shifted.insert({cx + x, cy + y});
  return shifted;
}

TEST(Pixels, CoordinatesRoundToTheNearestHalvesToEven) {
  struct Case {
    float x, y;
    int px, py;
  };
  const Case cases[] = {{200.5f, 10, 200, 10}, {201.5f, 10, 202, 10},      {0.49f, 1.5f, 0, 2},
                        {-0.5f, -0.5f, 0, 0},  {639.4f, 479.4f, 639, 479}, {100.51f, 7.5f, 101, 8}};
  for (const Case& c : cases) {
    PlayScreen screen;
    SetPixel(c.x, c.y, 13);
    EXPECT_EQ(Lit(), (Points{{c.px, c.py}})) << c.x << ", " << c.y;
    EXPECT_EQ(ReadPixel(c.x, c.y), 13) << c.x << ", " << c.y;
    EXPECT_EQ(ConsoleRun::Pixel(c.px, c.py), 13);
  }
}

TEST(Pixels, OffTheScreenNothingIsDrawnAndTheReadIsMinusOne) {
  const std::pair<float, float> off[] = {{700, 700},  {-1, 0},     {640, 0},    {0, 480},
                                         {639.5f, 0}, {0, 479.5f}, {-0.51f, 3}, {1e30f, 5}};
  for (auto [x, y] : off) {
    PlayScreen screen;
    SetPixel(x, y, 13);
    EXPECT_TRUE(Lit().empty()) << x << ", " << y;
    EXPECT_EQ(ReadPixel(x, y), -1) << x << ", " << y;
    EXPECT_FALSE(screen.ended);
  }
}

TEST(Pixels, ReadGivesTheColourLastSetAndChangesNothing) {
  PlayScreen screen;
  SetPixel(639, 479, 13);
  SetPixel(639, 479, 2);  // replaced, not mixed
  SetPixel(5, 6, 7);
  const Points before = Lit();
  EXPECT_EQ(ReadPixel(639.4f, 479.4f), 2);
  EXPECT_EQ(ReadPixel(5, 6), 7);
  EXPECT_EQ(ReadPixel(6, 6), 0);
  EXPECT_EQ(Lit(), before);
}

// The small circles worked by hand through the midpoint steps.
TEST(Circles, SmallRadiiPointByPoint) {
  struct Case {
    float radius;
    Points octant;  // the first-octant offsets the midpoint steps visit
  };
  const Points r2 = {{0, 2}, {1, 2}};
  const Case cases[] = {
      {0, {{0, 0}}},
      {0.4f, {{0, 0}}},
      {1, {{0, 1}}},
      {1.5f, r2},  // rounds to 2
      {2, r2},
      {2.5f, r2},  // rounds to 2
      {3, {{0, 3}, {1, 3}, {2, 2}}},
      {4, {{0, 4}, {1, 4}, {2, 3}, {3, 3}}},
      {5, {{0, 5}, {1, 5}, {2, 5}, {3, 4}}},
  };
  for (const Case& c : cases) {
    PlayScreen screen;
    DrawCircle(100.5f, 49.5f, c.radius, 2);  // the centre rounds to (100, 50)
    EXPECT_EQ(Lit(), Shifted(Symmetric(c.octant), 100, 50)) << c.radius;
    EXPECT_EQ(ReadPixel(100, 50), c.radius < 0.5f ? 2 : 0) << c.radius;
  }
}

// Larger circles: every point lies within r of the ring (|x^2 + y^2 - r^2| <= r), the
// outline has the circle's eight symmetries, and each column of the first octant has
// exactly one point, so the outline is unbroken.
TEST(Circles, OutlineHugsTheRingWithItsEightSymmetries) {
  for (int r : {7, 40, 150}) {
    PlayScreen screen;
    DrawCircle(320, 240, static_cast<float>(r), 13);
    const Points offsets = Shifted(Lit(), -320, -240);
    EXPECT_EQ(Symmetric(offsets), offsets) << r;
    std::vector<int> in_column(r + 1, 0);
    for (auto [x, y] : offsets) {
      EXPECT_LE(std::abs(x * x + y * y - r * r), r) << r << ": " << x << ", " << y;
      if (x >= 0 && y >= x) ++in_column[x];
    }
    for (int x = 0; 2 * x * x <= r * r; ++x) EXPECT_EQ(in_column[x], 1) << r << ": column " << x;
  }
}

TEST(Circles, NearAnEdgeOnlyTheOnScreenPartIsDrawn) {
  Points whole;
  {
    PlayScreen screen;
    DrawCircle(320, 240, 150, 2);
    whole = Shifted(Lit(), -320, -240);
  }
  const std::pair<int, int> centres[] = {{25, 25}, {600, 450}, {639, 0}, {-100, 240}, {320, 600}};
  for (auto [cx, cy] : centres) {
    PlayScreen screen;
    DrawCircle(static_cast<float>(cx), static_cast<float>(cy), 150, 2);
    Points expected;
    for (auto p : Shifted(whole, cx, cy)) {
      if (p.first >= 0 && p.first < 640 && p.second >= 0 && p.second < 480) expected.insert(p);
    }
    EXPECT_EQ(Lit(), expected) << cx << ", " << cy;
    EXPECT_FALSE(screen.ended);
  }
}

TEST(Circles, NegativeRadiusIsAnIllegalFunctionCall) {
  for (float radius : {-1.0f, -150.0f}) {
    ConsoleRun run;
    run.host.PressAt(1 * kSecond, Char('x'));  // the key that "Hit any key" waits for
    console::SetScreenMode(console::kPlayMode);
    run.Run([radius] { DrawCircle(320, 240, radius, 2); });
    EXPECT_TRUE(run.ended);
    EXPECT_FALSE(run.quit);
    std::string report;
    for (int row = 1; row <= 30; ++row) report += ConsoleRun::Row(row) + "\n";
    EXPECT_NE(report.find("Illegal function call"), std::string::npos) << report;
    EXPECT_EQ(ConsoleRun::Pixel(321, 240), 0);
    EXPECT_EQ(ConsoleRun::Pixel(320, 390), 0);
  }
}

// Dispatch. Each test handler records its run as "(" and its letter, then makes the
// game's handler's statements (EventPoint and BreakCheck in the same order) and
// records ")" at its end, so nesting shows in the log.
std::string g_log;
std::string g_press_when_started[4];  // keys to press when a handler first starts
host::HeadlessHost* g_host = nullptr;

constexpr char kLetters[] = "ULRD";  // key numbers 11 to 14
constexpr uint8_t kScans[] = {0x48, 0x4B, 0x4D, 0x50};

int SlotOf(char letter) {
  return static_cast<int>(std::string(kLetters).find(letter));
}
void PressKeypad(char letter, bool down = true) {
  host::PcKey key = Arrow(kScans[SlotOf(letter)]);
  key.down = down;
  g_host->Deliver(key);
}

template <int kSlot>
void Recorder() {
  g_log += '(';
  g_log += kLetters[kSlot];
  const std::string presses = std::exchange(g_press_when_started[kSlot], "");
  for (char letter : presses) PressKeypad(letter);
  console::EventPoint();
  console::EventPoint();
  console::BreakCheck();
  console::EventPoint();
  console::BreakCheck();
  console::EventPoint();
  console::BreakCheck();
  g_log += ')';
}
constexpr console::ArrowHandler kRecorders[] = {Recorder<0>, Recorder<1>, Recorder<2>, Recorder<3>};

void RegisterAll() {
  for (int slot = 0; slot < 4; ++slot) console::OnArrowKey(11 + slot, kRecorders[slot]);
}

struct DispatchCase {
  const char* name;
  // E enables all four keys, +U only Up; H registers the handlers; U L R D press a
  // keypad arrow, u l r d release it; 8 presses keypad Up with Num Lock on, x Up of the
  // cursor block; P presses the pause key, X the break key; . is an EventPoint, B a
  // BreakCheck; | marks the log.
  std::string script;
  std::string log;
  std::vector<std::string> polled = {};                 // what KeyPoll returns afterwards
  std::vector<std::string> press_when_started = {};     // "U:LL": pressed as U's handler starts
  std::vector<std::pair<int, host::PcKey>> timed = {};  // keys at virtual milliseconds
  bool ends = false;
};

void Perform(const std::string& script) {
  for (size_t i = 0; i < script.size(); ++i) {
    const char step = script[i];
    switch (step) {
      case 'E':
        for (int key = 11; key <= 14; ++key) console::EnableArrowKey(key);
        break;
      case '+':
        console::EnableArrowKey(11 + SlotOf(script[++i]));
        break;
      case 'H':
        RegisterAll();
        break;
      case '.':
        console::EventPoint();
        break;
      case 'B':
        console::BreakCheck();
        break;
      case '|':
        g_log += '|';
        break;
      case 'x':
        g_host->Deliver(Arrow(0x48, true));
        break;
      case '8':  // the keypad's Up key with Num Lock on
        g_host->Deliver(host::PcKey{host::PcKey::Kind::kOrdinary, true, false, 0x48, '8', 0x48});
        break;
      case 'P':
        g_host->Deliver(PauseKey());
        break;
      case 'X':
        g_host->Deliver(BreakKey());
        break;
      default:
        if (std::isupper(static_cast<unsigned char>(step))) {
          PressKeypad(step);
        } else {
          PressKeypad(static_cast<char>(std::toupper(static_cast<unsigned char>(step))), false);
        }
    }
  }
}

TEST(Dispatch, PressesRunTheirHandlersAtEventPoints) {
  const std::string up_code = std::string(1, '\0') + 'H';    // 0, 72
  const std::string left_code = std::string(1, '\0') + 'K';  // 0, 75
  host::PcKey up_release = Arrow(0x48);
  up_release.down = false;
  const DispatchCase cases[] = {
      {"two presses before a collection run once", "EHUuU.|....", "(U)|"},
      {"presses collected together start in key order, nesting", "EHLU....", "(U(L))"},
      {"four keys nest four deep", "EHDRLU.", "(U(L(R(D))))"},
      {"presses after the handler returned run in order", "EHL...R...", "(L)(R)"},
      {"holding a key down repeats its handler", "EHU...U...U...", "(U)(U)(U)"},
      {"BreakCheck collects without starting a handler", "EHUBB|.", "|(U)"},
      {"a press before the handler is registered is remembered", "EU..|H.", "|(U)"},
      {"a key not enabled is an ordinary key", "+UHL...", "", {left_code}},
      {"the cursor block's Up is an ordinary key", "EHx...", "", {up_code}},
      {"with Num Lock on the enabled keypad Up is still the arrow", "EH8.", "(U)"},
      {"with Num Lock on a keypad Up not enabled types its digit", "H8.", "", {"8"}},
      {"no key enabled: the keypad Up is an ordinary key", "HU...", "", {up_code}},
      {"a press during its own handler runs it once more, after it",
       "EHU.|.",
       "(U)|(U)",
       {},
       {"U:U"}},
      {"three such presses still one more run", "EHU....", "(U)(U)", {}, {"U:UUU"}},
      {"another key pressed during a handler starts inside it", "EHL.", "(L(U))", {}, {"L:U"}},
      {"a repeat of the running key waits behind one that nests",
       "EHU..",
       "(U(L))(U)",
       {},
       {"U:UL"}},
      // While paused an enabled arrow's release counts as a press, and neither it nor a
      // press ends the pause; the ordinary key that ends it is swallowed.
      {"an arrow's release while paused is a press",
       "EHP.|",
       "(U(L))|",
       {},
       {},
       {{10, up_release}, {15, Arrow(0x4B)}, {20, Char('x')}}},
      {"the break key while paused only ends the pause",
       "EHP.|B|",
       "||",
       {},
       {},
       {{20, BreakKey()}}},
      // A break collected with a pause lifts it; the next BreakCheck ends the run. (The
      // break comes first: a break right after the pause key only ends the pause.)
      {"a break waits for the next BreakCheck", "EHXP.|B|", "|", {}, {}, {}, true},
      {"the break key right after the pause key only ends the pause", "EHPX.|B|", "||"},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun run;
    g_host = &run.host;
    g_log.clear();
    for (std::string& presses : g_press_when_started) presses.clear();
    for (const std::string& entry : c.press_when_started)
      g_press_when_started[SlotOf(entry[0])] = entry.substr(2);
    for (auto [ms, key] : c.timed) run.host.KeyAt(static_cast<uint64_t>(ms) * kMs, key);
    run.Run([&c] { Perform(c.script); });
    EXPECT_EQ(run.ended, c.ends);
    EXPECT_EQ(g_log, c.log);
    if (c.ends) continue;
    std::vector<std::string> polled;
    for (std::string key = console::KeyPoll(); !key.empty(); key = console::KeyPoll())
      polled.push_back(key);
    EXPECT_EQ(polled, c.polled);
    if (!c.timed.empty()) {
      EXPECT_EQ(run.host.now(), 20 * kMs) << "the pause lasted until its last key";
    }
  }
}

// The pacer sleeps once a step, at the step's last count, until the step's deadline;
// a key wakes it, is taken there, and the sleep goes on to the same deadline.
int g_pacer_handler_runs = 0;
TEST(StepPacer, OneWaitAStepAndAKeyTakenInsideIt) {
  struct Case {
    const char* name;
    int counts_per_step;
    int steps;
    std::vector<uint64_t> presses;  // of Up, at these times
  };
  constexpr uint64_t kStepNs = 10 * kMs;
  const Case cases[] = {
      {"a step of 9000 counts", 9000, 3, {}},
      {"a step of one count", 1, 5, {}},
      {"a key in the second step", 9000, 3, {kStepNs + 4 * kMs}},
      {"two keys in one step", 1, 3, {2 * kMs, 7 * kMs}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayScreen screen;
    g_pacer_handler_runs = 0;
    console::EnableArrowKey(console::kArrowUp);
    console::OnArrowKey(console::kArrowUp, [] { ++g_pacer_handler_runs; });
    for (uint64_t at : c.presses) screen.host.PressAt(at, Arrow(0x48));
    int waits = 0;
    screen.host.on_wait = [&] { ++waits; };
    console::StepPacer pacer(100, c.counts_per_step);
    for (int step = 1; step <= c.steps; ++step) {
      for (float count = 1; count <= static_cast<float>(c.counts_per_step); count = count + 1) {
        console::EventPoint();
        pacer.Count(count);
      }
      EXPECT_EQ(screen.host.now(), static_cast<uint64_t>(step) * kStepNs) << "step " << step;
    }
    EXPECT_EQ(waits, c.steps + static_cast<int>(c.presses.size()));
    EXPECT_EQ(g_pacer_handler_runs, static_cast<int>(c.presses.size()));
  }
}

}  // namespace
}  // namespace quorvane::testing
