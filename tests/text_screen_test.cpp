// The screen as text, as the console gives it to a host that shows text: characters,
// colours, which cells hold graphics, and the line entry's cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/events.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "game/game.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

using Text = host::HeadlessHost::TextRecord;

TEST(TextScreen, GivesEachModesGridWithColours) {
  struct Case {
    console::ScreenMode mode;
    int columns, rows;
  };
  for (const Case c : {Case{console::kTitleMode, 40, 25}, Case{console::kPlayMode, 80, 30}}) {
    ConsoleRun run;
    run.Run([&] {
      console::SetScreenMode(c.mode);
      console::SetColour(10);
      console::PrintText("Quorvane", true);
      console::SetColour(13);
      console::PrintText("RP", false);
      console::Pause(1);  // the screen reaches the host at a wait
    });
    const Text& t = run.host.text();
    ASSERT_EQ(t.columns, c.columns);
    ASSERT_EQ(t.rows, c.rows);
    EXPECT_EQ(t.Row(1).substr(0, 9), "Quorvane ");
    EXPECT_EQ(t.Row(2).substr(0, 3), "RP ");
    EXPECT_EQ(t.colours[0], 10);
    EXPECT_EQ(t.colours[c.columns], 13);
    EXPECT_EQ(t.colours[2], 10);
    EXPECT_EQ(t.colours[c.columns + 2], 0) << "an empty cell has no colour";
    for (size_t i = 0; i < t.graphics.size(); ++i) ASSERT_EQ(t.graphics[i], 0) << i;
    EXPECT_EQ(t.cursor_row, 0) << "no line entry: no cursor";
  }
}

// The entry's cursor where the next key goes, full in overtype and the lower half in
// insert mode; gone once the entry ends.
TEST(TextScreen, GivesTheEntryCursorsPlaceAndShape) {
  ConsoleRun run;
  std::vector<Text> seen;
  run.host.on_wait = [&] { seen.push_back(run.host.text()); };
  run.host.TypeAt(1 * kMs, "ab");
  run.host.PressAt(5 * kMs, Code(82, true));  // Insert
  run.host.TypeAt(9 * kMs, "\r");
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    console::LineInput("What is your name");
    console::Pause(1);
  });
  ASSERT_GE(seen.size(), 4u);
  struct Want {
    int column;
    bool insert;
  };
  // "What is your name? " ends in column 19: the entry starts in column 20.
  const std::vector<Want> wants = {{20, false}, {21, false}, {22, false}, {22, true}};
  size_t at = 0;
  for (const Text& t : seen) {
    if (at < wants.size() && t.cursor_row == 1 && t.cursor_column == wants[at].column &&
        t.cursor_insert == wants[at].insert) {
      ++at;
    }
  }
  EXPECT_EQ(at, wants.size()) << "the cursor's places in order";
  EXPECT_EQ(run.host.text().cursor_row, 0) << "the ended entry shows no cursor";
  EXPECT_EQ(run.host.text().Row(1).substr(0, 21), "What is your name? ab");
}

// The bonus game: the trail's cells hold graphics, "Game Over!!!" is text over the burst.
TEST(TextScreen, MarksTheTrailAndTheBurstAsGraphics) {
  ConsoleRun run;
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    game::RunTrailGame();
  });
  ASSERT_TRUE(run.ended);
  const Text& t = run.host.text();
  ASSERT_EQ(t.columns, 80);
  EXPECT_EQ(t.Row(1).substr(0, 12), "Game Over!!!");
  for (int column = 1; column <= 12; ++column) {
    EXPECT_FALSE(t.Graphics(1, column)) << column;
  }
  // The trail starts at (200, 200): row 13, column 26 of 8x16 cells.
  EXPECT_TRUE(t.Graphics(13, 26));
  int graphics = 0;
  for (uint8_t g : t.graphics) graphics += g != 0;
  EXPECT_GT(graphics, 100) << "the burst covers many cells";
  // Every cell with a lit pixel that is not its character's is marked.
  const console::ScreenView v = console::ViewScreen();
  for (int row = 2; row <= 30; ++row) {
    for (int column = 1; column <= 80; ++column) {
      bool lit = false;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          lit |=
              v.pixels[static_cast<size_t>((row - 1) * 16 + y) * 640 + (column - 1) * 8 + x] != 0;
        }
      }
      if (lit) {
        ASSERT_TRUE(t.Graphics(row, column)) << row << "," << column;
      }
    }
  }
}

TEST(TextScreen, ClearingAndScrollingCarryTheMarks) {
  ConsoleRun run;
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    console::SetPixel(4, 16 * 2 + 3, 13);  // row 3, column 1
    console::ClearScreen();
    console::SetPixel(4, 16 * 2 + 3, 13);
    console::PrintText("x", true);  // row 1
    console::PrintText("y", true);  // row 2; then scroll once from the last text row
    for (int i = 0; i < 27; ++i) console::PrintText("", true);
    console::Pause(1);
  });
  const Text& t = run.host.text();
  EXPECT_FALSE(t.Graphics(3, 1)) << "scrolled away";
  EXPECT_TRUE(t.Graphics(2, 1)) << "one row up after one scroll";
  EXPECT_EQ(t.Row(1)[0], 'y');
}

}  // namespace
}  // namespace quorvane::testing
