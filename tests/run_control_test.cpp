/*
 * Plays the game, or a few console calls, on a scripted headless host and checks how a run pauses,
 * breaks, fails or closes. A test first schedules keys at times on the host's clock and may set
 * on_wait, a hook that sees the screen while the code waits and can close the window with Quit.
 * Run then carries the code through to its end, so the script and the hook must be in place before
 * it. Afterwards the tests compare the rows left on the screen, the redirected output, the clock,
 * and the ended and quit flags. Row and ViewScreen take no run object: they read console state
 * that lives outside it.
 */
#include "console/run_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "game/game.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

using console::ViewScreen;

// The moment the display was given back, seen from the game's waits.
struct ReleaseWatch {
  ConsoleRun& run;
  uint64_t released_at = 0;
  void Arm() {
    run.host.on_wait = [this] {
      if (released_at == 0 && run.host.released()) released_at = run.host.now();
    };
  }
};

TEST(RunControl, BreakDuringTheTitlePauseStopsBeforeTheNextStep) {
  ConsoleRun run;
  run.host.PressAt(1 * kSecond, BreakKey());
  // Meant for the key wait after the break, not for the title, which the break at 1 s has already
  // stopped.
  run.host.TypeAt(3 * kSecond, "q");
  bool saw_name_prompt = false;
  // Play mode stands for the name prompt: had the game gone on to its next step, a wait would have
  // seen that mode.
  run.host.on_wait = [&] {
    if (ViewScreen().mode == console::kPlayMode) saw_name_prompt = true;
  };
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(saw_name_prompt);
  // "*Break*" at the text cursor, then the key wait's line at the start of the next row.
  EXPECT_EQ(ConsoleRun::Row(4), "*Break*");
  EXPECT_EQ(ConsoleRun::Row(5), "Hit any key to return to system");
  // The display is given back only after the key.
  EXPECT_TRUE(run.host.released());
  EXPECT_GE(run.host.now(), 3 * kSecond);
}

TEST(RunControl, BreakWithRedirectedOutputEndsWithoutTheKeyWait) {
  // Keys still come from the host's script here, while the output is collected as text.
  ConsoleRun run(ConsoleRun::kConsoleInput);
  run.host.PressAt(1 * kSecond, BreakKey());
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.quit);
  // The clock still stands at the moment of the break, so no wait of any length followed it.
  EXPECT_EQ(run.host.now(), 1 * kSecond);
  EXPECT_EQ(run.host.output(),
            "Quorvane\nRP Rating: 6+\n" + std::string(game::kCreditLine) + "\n*Break*\n");
}

TEST(RunControl, BreakDuringTheBriefingKeyWaitIsNoKeyToContinue) {
  ConsoleRun run;
  // The A also cuts the title short, yet stays in the queue as the first letter of the name.
  run.host.TypeAt(1 * kSecond, "Ann\r");
  run.host.PressAt(2 * kSecond, BreakKey());
  // Ends the key wait that follows the break; the break itself must not have used up the
  // briefing's wait.
  run.host.TypeAt(4 * kSecond, "x");
  run.Run([] { game::RunGame(); });
  EXPECT_EQ(ConsoleRun::Row(13), "Press any key to continue");
  EXPECT_EQ(ConsoleRun::Row(14), "*Break*");
  EXPECT_EQ(ConsoleRun::Row(15), "Hit any key to return to system");
}

TEST(RunControl, CtrlCIsAnOrdinaryKeyAtTheBriefingWait) {
  ConsoleRun run;
  // Ctrl-C comes after the Enter, so the briefing's key wait reads it and not the name entry,
  // where it would break.
  run.host.TypeAt(1 * kSecond, "Ann\r\x03");
  bool levels = false;
  run.host.on_wait = [&] {
    // This heading comes after the briefing, so seeing it proves that Ctrl-C counted as the key to
    // continue. Nothing more is typed, so the hook closes the window to end the run.
    if (ConsoleRun::Row(1) == "ANN's Super Computer") {
      levels = true;
      run.host.Quit();
    }
  };
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(levels);
}

TEST(RunControl, CtrlCInAnEntryBreaks) {
  ConsoleRun run;
  run.host.TypeAt(1 * kSecond, "Ann\x03");
  run.host.TypeAt(2 * kSecond, "x");
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  // The break text follows the typed letters on the same row, with no line end between them.
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? Ann*Break*");
  EXPECT_EQ(ConsoleRun::Row(2), "Hit any key to return to system");
}

TEST(RunControl, PauseKeyFreezesUntilTheNextKeyWhichIsSwallowed) {
  ConsoleRun run;
  run.host.PressAt(1 * kSecond, PauseKey());
  run.host.PressAt(2 * kSecond, ShiftKey());  // does not end the pause
  run.host.TypeAt(4 * kSecond, "x");          // ends it, and enters nothing
  run.host.TypeAt(5 * kSecond, "Bo\r");
  // 0 means not seen yet, so the hook keeps the first time the prompt shows and later waits leave
  // it alone.
  uint64_t prompt_at = 0;
  run.host.on_wait = [&] {
    if (prompt_at == 0 && ViewScreen().mode == console::kPlayMode) prompt_at = run.host.now();
    if (ConsoleRun::Row(13) == "Press any key to continue") run.host.Quit();
  };
  run.Run([] { game::RunGame(); });
  // The pause key ended the title pause at 1 s; the game then stood still until 4 s.
  EXPECT_EQ(prompt_at, 4 * kSecond);
  // Had the x been entered as well, the row would end in "xBo".
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? Bo");
}

// As on the PC, whose keyboard handler paused at once: the key right after the pause key
// ends the pause and is swallowed, even when both come before the game has taken the
// pause.
TEST(RunControl, TheKeyRightAfterThePauseKeyEndsItBeforeTheGameTookIt) {
  ConsoleRun run;
  run.host.PressAt(1 * kSecond, PauseKey());
  run.host.TypeAt(1 * kSecond, "x");  // at once: ends the pause, enters nothing
  run.host.TypeAt(2 * kSecond, "Bo\r");
  run.host.on_wait = [&] {
    if (ConsoleRun::Row(13) == "Press any key to continue") run.host.Quit();
  };
  run.Run([] { game::RunGame(); });
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? Bo");
}

TEST(RunControl, BreakWhilePausedResumesLikeAnyKey) {
  ConsoleRun run;
  run.host.PressAt(1 * kSecond, PauseKey());
  run.host.PressAt(2 * kSecond, BreakKey());
  // The pause key has already ended the title pause at 1 s, so the prompt's time tells when the
  // game moved again: 2 s, with the break.
  uint64_t prompt_at = 0;
  run.host.on_wait = [&] {
    if (prompt_at == 0 && ViewScreen().mode == console::kPlayMode) {
      prompt_at = run.host.now();
      run.host.Quit();
    }
  };
  run.Run([] { game::RunGame(); });
  EXPECT_EQ(prompt_at, 2 * kSecond);
  // The run ended by the hook's Quit; the break did no more than end the pause.
  EXPECT_TRUE(run.quit);
}

TEST(RunControl, ClosingTheWindowEndsAtOnceWithoutAMessage) {
  ConsoleRun run;
  run.host.TypeAt(1 * kSecond, "An");
  run.host.on_wait = [&] {
    // One millisecond past the letters, so that the window closes on a partly filled entry.
    if (run.host.now() >= 1 * kSecond + 1 * kMs) run.host.Quit();
  };
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(run.quit);
  EXPECT_TRUE(run.host.released());
  // A break in this entry would have put the key wait's line on this row.
  EXPECT_EQ(ConsoleRun::Row(2), "");
}

TEST(RunControl, RedirectedInputRunsTheGameToTheTrail) {
  // The name is the skip name, which leads straight to the bonus game. Its CR LF counts as one
  // line end: the transcript has a single newline after it.
  ConsoleRun run("vuq\r\n");
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.quit);
  // The whole transcript: the paced burst adds nothing to it, and the end adds no line.
  EXPECT_EQ(run.host.output(), "Quorvane\nRP Rating: 6+\n" + std::string(game::kCreditLine) +
                                   "\nWhat is your name? vuq\nGame Over!!!\n");
}

TEST(RunControl, RedirectedOutputKeepsAWrappedTextOnOneLine) {
  ConsoleRun run(ConsoleRun::kConsoleInput);
  // The text has 68 characters. On the screen the first 39, up to "name", stay on row 1, and the
  // 28 from "to get" on go to row 2.
  const std::string unlock = "Next time you play enter this user name to get straight to the game:";
  run.Run([&] {
    console::SetScreenMode(console::kTitleMode);
    console::PrintText(unlock, true);
    console::PrintText("", true);
    console::PrintText("VUQ", true);
  });
  EXPECT_EQ(ConsoleRun::Row(2), "to get straight to the game:");
  // The output breaks lines where a print ends, not where the screen wraps; the empty print gives
  // the blank line.
  EXPECT_EQ(run.host.output(), unlock + "\n\nVUQ\n");
}

TEST(RunControl, EndOfInputInAnEntryIsAFatalError) {
  ConsoleRun run("");
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  const std::string& out = run.host.output();
  // The text stops before the address, so this test does not depend on its value.
  EXPECT_NE(out.find("What is your name? \nInput past end of file in No line number in "
                     "module QUORVANE at address "),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Hit any key"), std::string::npos);
}

TEST(RunControl, EndOfInputAtTheBriefingKeyWaitEndsSilently) {
  // The one line serves the name entry, and the input is at its end when the briefing waits for a
  // key.
  ConsoleRun run("Ann\n");
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.quit);
  const std::string& out = run.host.output();
  EXPECT_NE(out.find("Press any key to continue\n"), std::string::npos);
  // Unlike in an entry, running out of input at a key wait is no error.
  EXPECT_EQ(out.find("Input past end"), std::string::npos);
  EXPECT_TRUE(run.host.released());
}

TEST(RunControl, FatalErrorReportLeavesAnEmptyRowBeforeTheKeyWait) {
  ConsoleRun run;
  // For the key wait after the report; the code below reads no key.
  run.host.TypeAt(1 * kSecond, "x");
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    // Colour 16 is refused with "Illegal function call", which is the fatal error wanted here.
    console::SetColour(16);
  });
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(ConsoleRun::Row(1), "");
  EXPECT_EQ(ConsoleRun::Row(2),
            "Illegal function call in No line number in module QUORVANE at address 1A2F:0046");
  EXPECT_EQ(console::CellColour(2, 1), 7);
  EXPECT_EQ(ConsoleRun::Row(3), "");
  EXPECT_EQ(ConsoleRun::Row(4), "Hit any key to return to system");
}

// Whatever way the run ends, the last frame the host shows before it gives the display
// back is the screen as the console last drew it.
TEST(RunControl, EveryEndShowsTheLastDrawnFrameBeforeTheDisplayGoes) {
  // One way for a run to end, with what must then be on the screen.
  struct Case {
    const char* name;
    const char* input;  // redirected standard input, or none
    bool output_redirected;
    uint64_t key_at;  // a key typed then, or 0
    // The value expected of run.quit. It is true for the closed window alone, whose script types a
    // name but no Enter.
    bool quit_at_end_of_script;
    std::function<void(host::HeadlessHost&)> script;
    std::function<void()> code;
    // The row and its text show that the intended ending took place, before the pixels are
    // compared.
    int row;
    std::string shown;
  };
  // The console adds the question mark and the space itself: the rows expected below read "What is
  // your name? Ann".
  auto entry = [] {
    console::SetScreenMode(console::kPlayMode);
    console::LineInput("What is your name");
  };
  auto type_and_break = [](host::HeadlessHost& h) {
    h.TypeAt(1 * kSecond, "Ann");
    h.PressAt(2 * kSecond, BreakKey());
  };
  const Case cases[] = {
      {"break with the key wait", nullptr, false, 3 * kSecond, false, type_and_break, entry, 2,
       "Hit any key to return to system"},
      {"break with redirected output", ConsoleRun::kConsoleInput, true, 0, false, type_and_break,
       entry, 1, "What is your name? Ann*Break*"},
      {"fatal error with redirected input", "", true, 0, false, nullptr, entry, 2,
       "Input past end of file in No line number in module QUORVANE at address 1A2F:0112"},
      {"end of redirected input at a key poll", "", true, 0, false, nullptr,
       [] {
         console::SetScreenMode(console::kPlayMode);
         console::PrintText("Press any key to continue", false);
         console::KeyPoll();
       },
       1, "Press any key to continue"},
      {"the normal end", nullptr, false, 0, false, nullptr,
       [] {
         console::SetScreenMode(console::kPlayMode);
         console::PrintText("Game Over!!!", true);
         console::EndProgram();
       },
       1, "Game Over!!!"},
      {"the window closed in an entry", nullptr, false, 0, true,
       [](host::HeadlessHost& h) { h.TypeAt(1 * kSecond, "Ann"); }, entry, 1,
       "What is your name? Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun run(c.input, c.output_redirected);
    // A case given nullptr holds an empty function, and calling that would throw.
    if (c.script) c.script(run.host);
    if (c.key_at != 0) run.host.TypeAt(c.key_at, "x");
    run.Run(c.code);
    // The ASSERT checks leave the whole test, so a failure here also skips the cases after it; the
    // trace names the one that failed.
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.quit, c.quit_at_end_of_script);
    ASSERT_TRUE(run.host.released());
    EXPECT_EQ(ConsoleRun::Row(c.row), c.shown);
    const console::ScreenView v = ViewScreen();
    const std::vector<uint8_t>& last = run.host.frame_at_release();
    // std::equal gets no end for v.pixels and reads as many bytes there as the frame holds, so the
    // sizes must agree first.
    ASSERT_EQ(last.size(), static_cast<size_t>(v.width) * v.height);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), v.pixels));
  }
}

}  // namespace
}  // namespace quorvane::testing
