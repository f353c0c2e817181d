// The transcript the console gives its host (the text a screen reader reads) and its
// notices of a line entry reading keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/run_control.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

using Notices = std::vector<std::string>;

void Type(ConsoleRun& run, std::string_view text, uint64_t at = 1 * kSecond) {
  run.host.TypeAt(at, text);
}

TEST(Transcript, TheLinesOfRedirectedOutputWhetherOrNotOutputIsRedirected) {
  for (bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "redirected" : "the console");
    ConsoleRun run(ConsoleRun::kConsoleInput, redirected);
    Type(run, "Zo\x82\r");
    run.Run([] {
      console::SetScreenMode(console::kPlayMode);
      console::PrintText("Hello", true);
      console::PrintText("", true);
      console::LineInput("What is your name");
    });
    EXPECT_EQ(run.host.notices(),
              (Notices{"line Hello", "line ", "open What is your name? ", "entry on", "entry off",
                       "line What is your name? Zo\xC3\xA9"}));
    EXPECT_EQ(run.host.output(), redirected ? "Hello\n\nWhat is your name? Zo\xC3\xA9\n" : "");
  }
}

TEST(Transcript, EachPromptOfARepromptedEntryIsAnEntryOfItsOwn) {
  ConsoleRun run;
  Type(run, "x\r7\r");
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    console::LineInputNumber("What does ?=");
  });
  EXPECT_EQ(run.host.notices(),
            (Notices{"open What does ?=? ", "number entry on", "entry off", "line What does ?=? x",
                     "line ", "line Redo from start", "open What does ?=? ", "number entry on",
                     "entry off", "line What does ?=? 7"}));
}

// The entry stops before the break's report, so "Hit any key" is not taken for one.
TEST(Transcript, ABreakInAnEntryStopsItBeforeTheReport) {
  ConsoleRun run;
  Type(run, "ab");
  run.host.PressAt(2 * kSecond, BreakKey());
  run.host.PressAt(4 * kSecond, Char('q'));
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    console::LineInput("What is your name");
  });
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.host.notices(),
            (Notices{"open What is your name? ", "entry on", "entry off",
                     "line What is your name? ab*Break*", "open Hit any key to return to system",
                     "line Hit any key to return to system"}));
}

// "Hit any key" is read while it waits, before the key that ends it.
TEST(Transcript, HitAnyKeyIsGivenBeforeItsKey) {
  ConsoleRun run;
  run.host.PressAt(1 * kSecond, BreakKey());
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    console::LineInput("What is your name");
  });
  ASSERT_TRUE(run.ended);
  const Notices seen = run.host.notices();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], "open Hit any key to return to system");
}

// The host hears of a pause and of its end, once each, in a line entry and in a wait.
TEST(Transcript, APauseAndItsEndAreTold) {
  ConsoleRun run;
  run.host.PressAt(1 * kSecond, PauseKey());
  run.host.PressAt(2 * kSecond, Char('5'));  // ends the pause, enters nothing
  Type(run, "7\r", 3 * kSecond);
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    EXPECT_EQ(console::LineInputNumber("What does ?="), 7.0f);
  });
  EXPECT_EQ(run.host.notices(), (Notices{"open What does ?=? ", "number entry on", "paused",
                                         "going on", "entry off", "line What does ?=? 7"}));
}

// The host hears when the game waits for any key and when it has its key: the
// briefing's key wait, "Hit any key to return to system" and the held ending; a timed
// pause, a line entry and a pause at the pause key are no such wait.
TEST(Transcript, AWaitForAnyKeyIsToldWithItsEnd) {
  using Wait = host::HeadlessHost::AnyKeyWait;
  using Waits = std::vector<Wait>;
  struct Case {
    const char* name;
    std::function<void(ConsoleRun&)> script;
    std::function<void()> code;
    Waits told;
  };
  const Case cases[] = {
      {"the key wait", [](ConsoleRun& run) { run.host.PressAt(3 * kSecond, Char('x')); },
       [] {
         console::SetScreenMode(console::kPlayMode);
         for (;;) {  // as the briefing waits
           if (!console::KeyPoll().empty()) break;
           console::WaitForKey();
         }
       },
       Waits{{true, 0}, {false, 3 * kSecond}}},
      {"Hit any key after a break",
       [](ConsoleRun& run) {
         run.host.PressAt(1 * kSecond, BreakKey());
         run.host.PressAt(4 * kSecond, Char('q'));
       },
       [] {
         console::SetScreenMode(console::kPlayMode);
         console::LineInput("What is your name");
       },
       Waits{{true, 1250 * kMs}, {false, 4 * kSecond}}},
      {"the held ending",
       [](ConsoleRun& run) {
         run.host.keeps_last_picture = false;
         run.host.PressAt(3 * kSecond, Char('q'));
       },
       [] {
         console::SetScreenMode(console::kPlayMode);
         console::EndProgram();
       },
       Waits{{true, 1 * kSecond}, {false, 3 * kSecond}}},
      {"a timed pause, an entry and the pause key",
       [](ConsoleRun& run) {
         run.host.PressAt(1 * kSecond, Char('a'));
         run.host.PressAt(2 * kSecond, PauseKey());
         run.host.PressAt(3 * kSecond, Char('5'));
         Type(run, "\r", 4 * kSecond);
       },
       [] {
         console::SetScreenMode(console::kPlayMode);
         console::Pause(5);
         console::LineInput("What is your name");
       },
       Waits{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun run;
    c.script(run);
    run.Run(c.code);
    const Waits& seen = run.host.any_key_waits();
    ASSERT_EQ(seen.size(), c.told.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].waiting, c.told[i].waiting);
      EXPECT_NEAR(static_cast<double>(seen[i].at_ns), static_cast<double>(c.told[i].at_ns),
                  static_cast<double>(2 * kMs));
    }
  }
}

TEST(Transcript, RedirectedInputIsNoEntryFromTheKeyboard) {
  ConsoleRun run("Ann\n");
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    console::LineInput("What is your name");
  });
  EXPECT_EQ(run.host.notices(), (Notices{"line What is your name? Ann"}));
}

}  // namespace
}  // namespace quorvane::testing
