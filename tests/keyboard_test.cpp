/*
 * Tests how console code reads keys, pauses and tells the time, on a headless host whose clock is
 * virtual. Each test builds a ConsoleRun, queues keys at once with Deliver or for a later moment
 * with PressAt, KeyAt or TypeAt, then calls the console inside Run. Run returns normally even if
 * the console ends the program, so results are captured in locals declared outside the lambda and
 * checked afterwards. Because time is virtual, a pause can be checked against an exact moment.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace quorvane::testing {
namespace {

using console::KeyPoll;
using console::Pause;

// Two bytes, 0 and the key code, as KeyPoll gives a key without a character.
std::string Extended(uint8_t code) {
  // The braces matter: they list two characters, whereas parentheses would pick the
  // count-and-character constructor and give an empty string.
  return std::string{'\0', static_cast<char>(code)};
}

// Turns a press into its release, on a copy, so the caller's key is unchanged; kind and scan code
// stay as they were.
host::PcKey Release(host::PcKey key) {
  key.down = false;
  key.character = 0;
  return key;
}

TEST(KeyPoll, GivesOneByteForACharacterAndTwoForAKeyCode) {
  struct Case {
    const char* name;
    host::PcKey key;
    std::string polled;
    // Separates the two reasons for an empty `polled`: true when the key uses up one KeyPoll call,
    // false when it never reaches the buffer.
    bool taken_and_dropped = false;  // a key without a character that KeyPoll does not know
  };
  const Case cases[] = {
      {"letter", Char('a'), "a"},
      {"Enter", Char('\r'), "\r"},
      {"Ctrl+C", Char(3), "\x03"},
      {"byte 225", Char(0xE1), "\xE1"},
      {"cursor-block Up", Code(72, true, 0x48), Extended(72)},
      {"cursor-block Down", Code(80, true, 0x50), Extended(80)},
      {"cursor-block Left", Code(75, true, 0x4B), Extended(75)},
      {"cursor-block Right", Code(77, true, 0x4D), Extended(77)},
      {"keypad Up, not enabled", Arrow(0x48), Extended(72)},
      {"F1", Code(59), Extended(59)},
      {"F12", Code(134), Extended(134)},
      {"Shift+F1", Code(84), Extended(84)},
      {"Alt+F12", Code(140), Extended(140)},
      {"Alt+A", Code(30), Extended(30)},
      {"Alt+=", Code(131), Extended(131)},
      {"Ctrl+Page Up", Code(132, true), Extended(132)},
      {"Shift+Tab", Code(15), Extended(15)},
      {"Ctrl+2", Code(3), Extended(3)},
      {"Delete", Code(83, true), Extended(83)},
      {"Alt+Enter", Code(28), "", true},
      {"Alt+Esc", Code(1), "", true},
      {"Alt+Backspace", Code(14), "", true},
      // Keys that enter nothing at all.
      {"Shift alone", ShiftKey(), ""},
      {"a release", Release(Char('a')), ""},
      {"a dead key", Code(0, false, 0x1A), ""},
  };
  // Outside the bonus game the cursor arrows are ordinary keys, whatever the choice.
  for (const bool steer : {false, true}) {
    SCOPED_TRACE(steer ? "cursor arrows steer" : "only the keypad steers");
    // Outlives every run of this pass, and its destructor turns the choice off again, so later
    // tests are not affected.
    const CursorArrowsChoice choice(steer);
    for (const Case& c : cases) {
      ConsoleRun run;
      run.host.Deliver(c.key);
      // A marker behind the key under test: the call that returns it shows whether that key used
      // up a poll.
      run.host.Deliver(Char('z'));
      std::string first, second, third;
      run.Run([&] {
        first = KeyPoll();
        second = KeyPoll();
        third = KeyPoll();
      });
      // Alt+Enter gives "", "z", "" because it costs a call; Shift alone gives "z", "", "" because
      // it was never queued.
      if (c.polled.empty()) {
        EXPECT_EQ(first, c.taken_and_dropped ? "" : "z") << c.name;
        EXPECT_EQ(second, c.taken_and_dropped ? "z" : "") << c.name;
      } else {
        EXPECT_EQ(first, c.polled) << c.name;
        EXPECT_EQ(second, "z") << c.name;
      }
      EXPECT_EQ(third, "") << c.name;
      EXPECT_EQ(run.host.cursor_arrows_ignored(), 0) << c.name;
    }
  }
}

TEST(KeyPoll, TakesExactlyOneKeyPerCallAndDropsUnknownCodes) {
  ConsoleRun run;
  run.host.Deliver(Char('a'));
  run.host.Deliver(Code(28));  // Alt+Enter
  run.host.Deliver(Code(72, true, 0x48));
  std::vector<std::string> polled;
  run.Run([&] {
    // The fourth call finds the buffer empty. The second also returns "", yet Up is still waiting,
    // so an empty result alone does not prove that no keys are left.
    for (int i = 0; i < 4; ++i) polled.push_back(KeyPoll());
  });
  EXPECT_EQ(polled, (std::vector<std::string>{"a", "", Extended(72), ""}));
  EXPECT_FALSE(run.ended);
}

TEST(KeyPoll, RedirectedInputGivesItsBytesAndItsEndEndsTheRun) {
  ConsoleRun run;
  run.host.SetInput("a\n");
  // The constructor already started the console, before the input was set, so it is started again
  // with the input in place.
  console::StartConsole(run.host);
  std::vector<std::string> polled;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    // The third call meets the end of the input and leaves through ProgramEnded, so only two
    // results are stored although the loop allows four.
    for (int i = 0; i < 4; ++i) polled.push_back(KeyPoll());
  });
  EXPECT_EQ(polled, (std::vector<std::string>{"a", "\n"}));
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.quit);
  EXPECT_TRUE(run.host.released());
  EXPECT_EQ(ConsoleRun::Row(1), "");  // no message
}

TEST(KeyBuffer, HoldsItsSizeInOrderAndDropsTheNextWithABeep) {
  ConsoleRun run;
  std::string typed;
  for (int i = 0; i < console::kKeyBufferSize; ++i) {
    // Cycling through the alphabet makes a lost or reordered key show up in the final comparison.
    const char ch = static_cast<char>('a' + i % 26);
    typed.push_back(ch);
    run.host.Deliver(Char(ch));
  }
  EXPECT_EQ(run.host.beeps(), 0);
  run.host.Deliver(Char('!'));
  EXPECT_EQ(run.host.beeps(), 1);
  std::string polled;
  std::string after_full;
  run.Run([&] {
    polled += KeyPoll();
    run.host.Deliver(Char('#'));  // one key read: room for one more
    // Stopping at the first empty result is sound here because every queued key has a character.
    // The missing '!' proves that the overflowing key was the one dropped.
    for (;;) {
      const std::string key = KeyPoll();
      if (key.empty()) break;
      polled += key;
    }
  });
  EXPECT_EQ(run.host.beeps(), 1);
  EXPECT_EQ(polled, typed + "#");
}

TEST(Pause, LastsItsTicksOfThePcTimer) {
  struct Case {
    int seconds, ticks;
  };
  // The timer makes about 18.2065 ticks a second, so 2 seconds is 36.41 ticks and counts as 36,
  // while 5 seconds is 91.03 and counts as 91.
  const Case cases[] = {{1, 18}, {2, 36}, {5, 91}, {10, 182}};
  for (const Case& c : cases) {
    EXPECT_EQ(console::PauseTicks(c.seconds), c.ticks) << c.seconds;
    ConsoleRun run;
    run.Run([&] { Pause(c.seconds); });
    // 1193182 / 65536 ticks a second, on the virtual clock.
    const double expected_ns = c.ticks * 65536.0 * 1e9 / 1193182.0;
    // Whole ticks make a pause slightly short: 18 ticks last about 0.9887 s. The tolerance is one
    // microsecond.
    EXPECT_NEAR(static_cast<double>(run.host.now()), expected_ns, 1000.0) << c.seconds;
  }
}

// Any key going down ends a pause at once; what it typed stays waiting.
TEST(Pause, AKeyDownEndsItAtOnceAndStaysWaiting) {
  struct Case {
    const char* name;
    host::PcKey key;
    std::string waiting;
  };
  const Case cases[] = {
      {"letter", Char('x'), "x"},     {"Enter", Char('\r'), "\r"},
      {"F1", Code(59), Extended(59)}, {"Shift alone", ShiftKey(), ""},
      {"break key", BreakKey(), ""},  {"pause key", PauseKey(), ""},
      {"Alt+Enter", Code(28), ""},    {"cursor-block Up", Code(72, true, 0x48), Extended(72)},
  };
  for (const bool steer : {false, true}) {
    SCOPED_TRACE(steer ? "cursor arrows steer" : "only the keypad steers");
    const CursorArrowsChoice choice(steer);
    for (const Case& c : cases) {
      ConsoleRun run;
      run.host.PressAt(1 * kSecond, c.key);
      std::string first, second;
      run.Run([&] {
        Pause(5);
        first = KeyPoll();
        second = KeyPoll();
      });
      // Left alone, the pause would run to about 4.998 s, so a clock at exactly 1 s shows that the
      // key cut it short.
      EXPECT_EQ(run.host.now(), 1 * kSecond) << c.name;
      EXPECT_EQ(first, c.waiting) << c.name;
      EXPECT_EQ(second, "") << c.name;
    }
  }
}

TEST(Pause, NeitherAWaitingKeyNorAReleaseEndsIt) {
  ConsoleRun run;
  run.host.Deliver(Char('w'));
  run.host.KeyAt(1 * kSecond, Release(Char('q')));
  std::string polled;
  run.Run([&] {
    Pause(2);
    polled = KeyPoll();
  });
  // The full 36 ticks, about 1.977 s, pass even though 'w' was queued beforehand and the release
  // arrives at 1 s.
  EXPECT_NEAR(static_cast<double>(run.host.now()), 36 * 65536.0 * 1e9 / 1193182.0, 1000.0);
  EXPECT_EQ(polled, "w");
}

TEST(Pause, TheKeyThatEndsItIsTheFirstKeyOfTheNextEntry) {
  ConsoleRun run;
  run.host.TypeAt(1 * kSecond, "a");
  run.host.TypeAt(3 * kSecond, "nn\r");
  uint64_t pause_ended = 0;
  std::string name;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    Pause(5);
    // Read before LineInput, which moves the clock on while it waits for the keys typed at 3 s.
    pause_ended = run.host.now();
    name = console::LineInput("What is your name");
  });
  EXPECT_EQ(pause_ended, 1 * kSecond);
  EXPECT_EQ(name, "ann");
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? ann");
}

TEST(Pause, EnterThatEndsItSubmitsAnEmptyEntryAtOnce) {
  ConsoleRun run;
  run.host.PressAt(1 * kSecond, Char('\r'));
  // A value LineInput could not return here, so an empty name afterwards proves that the entry
  // completed.
  std::string name = "unset";
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    Pause(5);
    name = console::LineInput("What is your name");
  });
  EXPECT_FALSE(run.ended);
  EXPECT_EQ(name, "");
  // Still 1 s: the entry took the waiting Enter without waiting for another key.
  EXPECT_EQ(run.host.now(), 1 * kSecond);
  // Row strips trailing blanks, so the space after the question mark is absent here.
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name?");
  EXPECT_EQ(console::ViewScreen().cursor_row, 2);
}

TEST(ClockSeconds, SecondsSinceMidnightToTheNearestGameNumber) {
  struct Case {
    host::TimeOfDay time;
    float seconds;
  };
  // The expected values are the nearest floats. At 45296.78 floats lie 1/256 apart, giving .78125;
  // above 65536 they lie 1/128 apart, so 86399.99 becomes 86399.9921875.
  const Case cases[] = {
      {{12, 34, 56, 78}, 45296.78125f},
      {{0, 0, 0, 0}, 0.0f},
      {{0, 0, 0, 1}, 0.01f},
      {{23, 59, 59, 99}, 86399.9921875f},
  };
  for (const Case& c : cases) {
    ConsoleRun run;
    run.host.SetLocalTimeAtStart(c.time);
    // No time of day is negative, so a call that never assigned a result would fail the
    // comparison.
    float seconds = -1;
    run.Run([&] { seconds = console::ClockSeconds(); });
    EXPECT_EQ(seconds, c.seconds) << c.time.hours << ":" << c.time.minutes;
  }
}

}  // namespace
}  // namespace quorvane::testing
