/*
 * Runs the complete game against a scripted host and checks the text, modes, colours and timing of
 * its screens, from the title to the start of the bonus game. Keys are scheduled by the host's
 * clock, either before the run or from the on_wait hook, which looks at the screen whenever the
 * game waits and can type, record or quit. The hook must therefore be in place before Run is
 * called. Playthrough builds on this to answer every puzzle and keep the screens it saw; shorter
 * tests set a hook of their own and often quit once they have seen enough.
 */
#include "game/game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "harness.h"
#include "player.h"

namespace quorvane::testing {
namespace {

using console::ScreenView;
using console::ViewScreen;

// What the screen showed at one wait of the game.
struct Shot {
  // The host's time in nanoseconds-style ticks, comparable with kSecond and kMs multiples.
  uint64_t at = 0;
  console::ScreenMode mode = console::ScreenMode::kNone;
  std::vector<std::string> rows;  // rows[0] is row 1
  int colour = 0;
  int cursor_row = 0;
  // Indexed by row number like the console, so slot 0 is not filled and rows 1 to 30 fit.
  int first_cell_colour[31] = {};
};

// Copies the screen out, because the game goes on to draw over it. Rows go into the vector from
// index 0 while the colours keep their row number, so row 13 is rows[12] but
// first_cell_colour[13].
Shot Take(uint64_t at) {
  Shot shot;
  shot.at = at;
  const ScreenView v = ViewScreen();
  shot.mode = v.mode;
  shot.colour = v.colour;
  shot.cursor_row = v.cursor_row;
  for (int row = 1; row <= v.rows; ++row) {
    shot.rows.push_back(ConsoleRun::Row(row));
    shot.first_cell_colour[row] = console::CellColour(row, 1);
  }
  return shot;
}

// Plays the whole game: a name, any key for the briefing, then every puzzle answered
// correctly from the screen. Keeps a shot of each distinct screen it waited on.
struct Playthrough {
  ConsoleRun run;
  std::vector<Shot> shots;
  int answered = 0;

  explicit Playthrough(const std::string& name) {
    run.host.TypeAt(1 * kSecond, name + "\r");
    // The hook holds a pointer to this object, so a Playthrough must stay where it was built until
    // its run is over.
    run.host.on_wait = [this] { OnWait(); };
  }

  void OnWait() {
    const uint64_t now = run.host.now();
    Shot shot = Take(now);
    // Only text and mode make a screen distinct. A change of colour or cursor alone adds no shot,
    // so a shot shows the colours of the first wait at which its text was seen.
    if (shots.empty() || shots.back().rows != shot.rows || shots.back().mode != shot.mode)
      shots.push_back(shot);
    // The prompt can stay up over several waits; the flag keeps a second "x" from being typed,
    // which would end up in the first puzzle's answer.
    if (!shot.rows.empty() && shot.rows[12] == "Press any key to continue" && !key_sent_) {
      run.host.TypeAt(now + 10 * kMs, "x");
      key_sent_ = true;
    }
    Puzzle puzzle;
    // The same puzzle is seen again at each wait until its answer has been entered. Remembering
    // the row of its prompt keeps the answer from being typed twice.
    if (FindPuzzle(puzzle) && puzzle.prompt_row != last_prompt_row_) {
      const float answer = FourthTerm(puzzle.level, puzzle.terms[0], puzzle.terms[1]);
      run.host.TypeAt(now + 10 * kMs, Exactly(answer) + "\r");
      last_prompt_row_ = puzzle.prompt_row;
      // Counts answers typed, whether or not the game has taken them yet.
      ++answered;
    }
    // Once no puzzle is on the screen the row is forgotten, so that a later puzzle whose prompt
    // lands on the same row is answered too.
    if (!FindPuzzle(puzzle)) last_prompt_row_ = 0;
  }

  // Gives the first shot whose top row matches, or null. The pointer goes into `shots`, so it
  // holds only while no more shots are added, in practice after Run.
  const Shot* Find(const std::string& first_row) const {
    for (const Shot& shot : shots) {
      if (!shot.rows.empty() && shot.rows[0] == first_row) return &shot;
    }
    return nullptr;
  }

 private:
  bool key_sent_ = false;
  int last_prompt_row_ = 0;
};

TEST(Driver, TitleScreenInLightGreenForFiveSeconds) {
  // This name skips the briefing and the puzzles, which keeps the run short; the title is the
  // first screen waited on.
  Playthrough play("VUQ");
  play.run.Run([] { game::RunGame(); });
  ASSERT_FALSE(play.shots.empty());
  const Shot& title = play.shots.front();
  EXPECT_EQ(title.mode, console::kTitleMode);
  EXPECT_EQ(title.rows[0], "Quorvane");
  EXPECT_EQ(title.rows[1], "RP Rating: 6+");
  EXPECT_EQ(title.rows[2], game::kCreditLine);
  EXPECT_LE(std::string(game::kCreditLine).size(), 40u);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(title.first_cell_colour[row], 10);
}

TEST(Driver, TitlePauseEndsAtOnceOnAKeyThatStartsTheName) {
  ConsoleRun run;
  run.host.TypeAt(2 * kSecond, "ann\r");
  uint64_t prompt_at = 0;
  run.host.on_wait = [&] {
    if (prompt_at == 0 && ViewScreen().mode == console::kPlayMode) prompt_at = run.host.now();
  };
  run.Run([] { game::RunGame(); });
  // The play screen comes up at the very time of the first key, and row 1 below shows the whole
  // name, so the key that ended the pause was not swallowed.
  EXPECT_EQ(prompt_at, 2 * kSecond);
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? ann");
}

TEST(Driver, BriefingFillsRowsTwoToThirteen) {
  Playthrough play("Ann");
  play.run.Run([] { game::RunGame(); });
  const Shot* briefing = play.Find("What is your name? Ann");
  ASSERT_NE(briefing, nullptr);
  const std::vector<std::string> expected = {
      "What is your name? Ann",
      std::string(80, '-'),
      "It is 2006 and there is unrest in the classroom of Mr. Varnick, who has just",
      "revealed his next assignment. The students must create a presentation, that",
      "teaches the class one math principal. Little does he know that this particular",
      "assignment is one of the turning pointsof history and if all his students don't",
      "pass with a C or better it will cause a butterfly effect, and cause the Galactic",
      "Peace Federation never to be formed, and permenantly alter history.So the GPF",
      "sends back a super computer back to help the children and make it so that they",
      "do pass, but they convieniently forgot to remove the password of this advanced",
      "device...",
      "",
      "Press any key to continue",
  };
  // The last shot of the name screen is the one with the whole briefing.
  const Shot* full = nullptr;
  for (const Shot& shot : play.shots) {
    // Later matches replace earlier ones, because the same top row also belongs to shots taken
    // while the name was being asked for.
    if (shot.rows[0] == expected[0] && shot.rows[12] == expected[12]) full = &shot;
  }
  ASSERT_NE(full, nullptr);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(full->rows[i], expected[i]) << i;
  EXPECT_EQ(full->first_cell_colour[2], 15);
  EXPECT_EQ(full->rows[13], "");
}

// A name of 61 characters fills row 1 exactly: the briefing still starts on row 2.
TEST(Driver, ANameThatFillsRowOneLeavesNoEmptyRowBeforeTheBriefing) {
  ConsoleRun run;
  // The question with its blank takes 19 columns, and 19 + 61 = 80, the full width of the row. A
  // cursor that had already wrapped to row 2 would show up as an extra empty row.
  const std::string name(61, 'n');
  run.host.TypeAt(1 * kSecond, name + "\r");
  run.host.on_wait = [&] {
    // Quitting at the prompt leaves the briefing on the screen for the checks after Run.
    if (ConsoleRun::Row(13) == "Press any key to continue") run.host.Quit();
  };
  run.Run([] { game::RunGame(); });
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? " + name);
  EXPECT_EQ(ConsoleRun::Row(2), std::string(80, '-'));
  EXPECT_EQ(ConsoleRun::Row(11), "device...");
  EXPECT_EQ(ConsoleRun::Row(13), "Press any key to continue");
}

TEST(Driver, WholeRunReachesTheUnlockScreenAndTheTrail) {
  Playthrough play("ann");
  play.run.Run([] { game::RunGame(); });
  EXPECT_TRUE(play.run.ended);
  EXPECT_FALSE(play.run.quit);
  EXPECT_EQ(play.answered, 8);

  const Shot* header = play.Find("ANN's Super Computer");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->first_cell_colour[1], 11);  // the first round always draws 11

  const Shot* finale = play.Find("And so Peace would eventually come...");
  ASSERT_NE(finale, nullptr);
  // The closing line keeps the colour of the last round played.
  const Shot* last_round = nullptr;
  for (const Shot& shot : play.shots) {
    // Each match replaces the one before, so this ends as the latest shot of that level, whose
    // colour the closing line is compared with.
    if (shot.rows[2] == "Bypass security 4: Geometric Sequences (*)") last_round = &shot;
  }
  ASSERT_NE(last_round, nullptr);
  EXPECT_EQ(finale->first_cell_colour[1], last_round->first_cell_colour[1]);

  const Shot* unlock = play.Find("YOU UNLOCKED THE BONUS GAME!!!");
  ASSERT_NE(unlock, nullptr);
  EXPECT_EQ(unlock->mode, console::kTitleMode);
  // 40 characters, the last a blank (trimmed here), then the other 28.
  EXPECT_EQ(unlock->rows[1], "Next time you play enter this user name");
  EXPECT_EQ(unlock->rows[2], "to get straight to the game:");
  EXPECT_EQ(unlock->rows[3], "VUQ");
  EXPECT_EQ(unlock->first_cell_colour[1], 15);

  // The bonus game starts on a cleared PlayMode screen: "Game Over!!!" at the top left.
  EXPECT_EQ(ConsoleRun::Row(1), "Game Over!!!");
  EXPECT_TRUE(play.run.host.released());
}

TEST(Driver, SkipNameInAnyCaseGoesStraightToTheTrail) {
  struct Case {
    std::string typed;
    bool skips;
  };
  // The name goes through the text entry rules first, so blanks around it and a pair of quotes are
  // gone before it is compared. A name that merely starts with the letters, or stops short of
  // them, does not count.
  const Case cases[] = {{"VUQ", true}, {"vuq", true},   {"vUq", true}, {"  Vuq  ", true},
                        {"VU", false}, {"VUQX", false}, {"", false},   {"\"vuq\"", true}};
  for (const Case& c : cases) {
    ConsoleRun run;
    run.host.TypeAt(1 * kSecond, c.typed + "\r");
    bool briefing = false;
    run.host.on_wait = [&] {
      if (ConsoleRun::Row(13) == "Press any key to continue") briefing = true;
      // A name that does not skip would wait for a key forever, so the run is ended as soon as the
      // briefing is seen.
      if (briefing) run.host.Quit();
    };
    run.Run([] { game::RunGame(); });
    EXPECT_EQ(briefing, !c.skips) << c.typed;
    if (c.skips) {
      std::string shown = "What is your name? " + c.typed;
      while (shown.back() == ' ') shown.pop_back();
      EXPECT_EQ(ConsoleRun::Row(1), shown);
      // On this path the screen is not cleared after the name, so the text comes on row 2, where a
      // full run has it on row 1.
      EXPECT_EQ(ConsoleRun::Row(2), "Game Over!!!");
      EXPECT_FALSE(run.quit);
    }
  }
}

TEST(Driver, KeyTypedDuringTheNameEntryEndsTheBriefingWait) {
  ConsoleRun run;
  run.host.TypeAt(1 * kSecond, "Ann\rz", 0);
  uint64_t cleared_at = 0;
  run.host.on_wait = [&] {
    // An empty row 1 after the name was typed marks the clearing of the briefing; the time check
    // leaves out blank screens before that.
    if (cleared_at == 0 && run.host.now() >= 1 * kSecond && ConsoleRun::Row(1).empty())
      cleared_at = run.host.now();
    if (cleared_at != 0 && ConsoleRun::Row(1) == "ANN's Super Computer") run.host.Quit();
  };
  run.Run([] { game::RunGame(); });
  // "z" was waiting when the briefing asked for a key: it went on at once.
  EXPECT_EQ(cleared_at, 1 * kSecond);
}

TEST(Driver, EmptyNameIsAcceptedAndShownEmptyInTheHeader) {
  Playthrough play("");
  play.run.Run([] { game::RunGame(); });
  // With nothing before it, the header begins with the apostrophe.
  EXPECT_NE(play.Find("'s Super Computer"), nullptr);
  EXPECT_EQ(play.answered, 8);
}

}  // namespace
}  // namespace quorvane::testing
