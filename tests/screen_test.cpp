/*
 * Drives the console's text, colour, mode and pixel calls and checks what they leave behind: text
 * rows, cursor, cell pixels, redirected output and the frames handed to the host. A ConsoleRun has
 * to exist first. Most tests then draw inside the function given to Run and read the screen after
 * it returns, since the screen state outlives the run. The pixel helpers return copies, so a
 * snapshot taken before a call can be compared with the screen after it.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/events.h"
#include "console/keyboard.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

using console::kPlayMode;
using console::kTitleMode;
using console::PrintNumber;
using console::PrintText;
using console::ScreenView;
using console::ViewScreen;

// One byte per pixel, row after row, for the mode that is current at the time of the call.
std::vector<uint8_t> AllPixels() {
  const ScreenView v = ViewScreen();
  return std::vector<uint8_t>(v.pixels, v.pixels + static_cast<size_t>(v.width) * v.height);
}

// The pixels of one text row (from 1).
std::vector<uint8_t> RowPixels(int row) {
  const ScreenView v = ViewScreen();
  // The cell height follows from the mode: 480 / 30 = 16 lines in play mode, so a row takes 640 *
  // 16 = 10240 bytes, and 200 / 25 = 8 lines in title mode, which gives 320 * 8 = 2560.
  const size_t row_bytes = static_cast<size_t>(v.width) * (v.height / v.rows);
  const uint8_t* start = v.pixels + row_bytes * (row - 1);
  return std::vector<uint8_t>(start, start + row_bytes);
}

// Lights every pixel of a text row in a colour.
void FillRowPixels(int row, int colour) {
  const ScreenView v = ViewScreen();
  const int cell_height = v.height / v.rows;
  // Pixels are set directly, so neither the cursor nor the text colour changes. Row 30 of play
  // mode covers y from 464 to 479.
  for (int y = (row - 1) * cell_height; y < row * cell_height; ++y) {
    for (int x = 0; x < v.width; ++x) console::SetPixel(x, y, colour);
  }
}

// A full row leaves the cursor waiting at column 81. The line end that follows uses up that
// pending move and goes to row 2, not to row 3.
TEST(TextLayout, FullWidthLineLeavesNoEmptyRow) {
  ConsoleRun run;
  run.Run([] {
    console::SetScreenMode(kPlayMode);
    PrintText(std::string(80, '-'), false);
    EXPECT_EQ(ViewScreen().cursor_row, 1);
    EXPECT_EQ(ViewScreen().cursor_column, 81);  // past the right edge, no line end yet
    PrintText("", true);
    PrintText("next", true);
  });
  EXPECT_EQ(ConsoleRun::Row(1), std::string(80, '-'));
  EXPECT_EQ(ConsoleRun::Row(2), "next");
  EXPECT_EQ(ViewScreen().cursor_row, 3);
  EXPECT_EQ(ViewScreen().cursor_column, 1);
}

// The counterpart of the full row: from column 1 the same call does move down a row and leaves a
// blank one behind.
TEST(TextLayout, EmptyTextWithLineEndFromColumnOneLeavesAnEmptyRow) {
  ConsoleRun run;
  run.Run([] {
    console::SetScreenMode(kPlayMode);
    PrintText("a", true);
    PrintText("", true);
    PrintText("b", true);
  });
  EXPECT_EQ(ConsoleRun::Row(1), "a");
  EXPECT_EQ(ConsoleRun::Row(2), "");
  EXPECT_EQ(ConsoleRun::Row(3), "b");
}

// An item printed with the cursor at a column of PlayMode: it is moved to the next row
// only when it does not fit the rest of the row and the cursor is not in column 1.
TEST(TextLayout, FitTestEndsTheLineOnlyForAnItemThatDoesNotFit) {
  struct Case {
    int column;
    std::string text;  // empty: PrintNumber(7)
    std::string row1, row2;
  };
  const std::string super = "'s Super Computer";  // 17 characters
  const std::string long_text(100, 'L');
  // From column 64, 17 characters end exactly at column 80 and stay, while from column 70 only 11
  // columns are left and the item moves down. The 100 characters start in column 1, so they are
  // split into 80 and 20. A printed 7 takes three columns, counting the blank on either side: it
  // fits from 78 but not from 79.
  const Case cases[] = {
      {70, super, std::string(69, '.'), super},
      {64, super, std::string(63, '.') + super, ""},
      {1, long_text, std::string(80, 'L'), std::string(20, 'L')},
      {78, "", std::string(77, '.') + " 7", ""},
      {79, "", std::string(78, '.'), " 7"},
      {81, "", std::string(80, '.'), " 7"},
  };
  for (const Case& c : cases) {
    ConsoleRun run;
    run.Run([&] {
      console::SetScreenMode(kPlayMode);
      // Dots bring the cursor to the wanted column. For column 1 the text is empty and the cursor
      // stays where it is.
      PrintText(std::string(c.column - 1, '.'), false);
      if (c.text.empty()) {
        PrintNumber(7, false);
      } else {
        PrintText(c.text, false);
      }
    });
    EXPECT_EQ(ConsoleRun::Row(1), c.row1) << c.column;
    EXPECT_EQ(ConsoleRun::Row(2), c.row2) << c.column;
  }
}

TEST(TextLayout, TitleModeWrapsTheUnlockLineAfterForty) {
  const std::string line = "Next time you play enter this user name to get straight to the game:";
  ASSERT_EQ(line.size(), 68u);
  ConsoleRun run;
  run.Run([&] {
    console::SetScreenMode(kTitleMode);
    PrintText("YOU UNLOCKED THE BONUS GAME!!!", true);
    PrintText(line, true);
    PrintText("VUQ", true);
  });
  // ScreenRow is used here because ConsoleRun::Row leaves out the blanks at the end of a row, and
  // this test needs to see that blank.
  EXPECT_EQ(console::ScreenRow(2), line.substr(0, 40));  // ends in the blank after "name"
  EXPECT_EQ(ConsoleRun::Row(3), "to get straight to the game:");
  EXPECT_EQ(ConsoleRun::Row(4), "VUQ");
  EXPECT_EQ(ViewScreen().cursor_row, 5);
}

// A line end on the last row of the scrolling area moves the rows above up by one;
// the grid's last row is never touched.
TEST(TextLayout, LineEndOnTheLastScrollRowScrollsAndSparesTheLastRow) {
  for (const console::ScreenMode mode : {kPlayMode, kTitleMode}) {
    ConsoleRun run;
    std::vector<uint8_t> scrolled_rows_before, last_row_before;
    int rows = 0;
    run.Run([&] {
      console::SetScreenMode(mode);
      rows = ViewScreen().rows;
      // The last text is printed without a line end. In play mode rows 1 to 28 are ended and row
      // 29 is not, so nothing has scrolled yet.
      for (int row = 1; row < rows - 1; ++row) PrintText("row" + std::to_string(row), true);
      PrintText("row" + std::to_string(rows - 1), false);
      // The bottom row gets a colour of its own, so that any scroll or clear reaching it would
      // show.
      FillRowPixels(rows, 9);
      EXPECT_EQ(ViewScreen().cursor_row, rows - 1);
      // Rows 2 to rows - 1 are saved now and compared with rows 1 to rows - 2 after the scroll,
      // pixel by pixel.
      for (int row = 2; row < rows; ++row) {
        const std::vector<uint8_t> p = RowPixels(row);
        scrolled_rows_before.insert(scrolled_rows_before.end(), p.begin(), p.end());
      }
      last_row_before = RowPixels(rows);
      PrintText("", true);
    });
    EXPECT_EQ(ConsoleRun::Row(1), "row2");
    EXPECT_EQ(ConsoleRun::Row(rows - 2), "row" + std::to_string(rows - 1));
    EXPECT_EQ(ConsoleRun::Row(rows - 1), "");
    EXPECT_EQ(ViewScreen().cursor_row, rows - 1);
    EXPECT_EQ(ViewScreen().cursor_column, 1);
    std::vector<uint8_t> scrolled_rows_after;
    for (int row = 1; row < rows - 1; ++row) {
      const std::vector<uint8_t> p = RowPixels(row);
      scrolled_rows_after.insert(scrolled_rows_after.end(), p.begin(), p.end());
    }
    EXPECT_EQ(scrolled_rows_after, scrolled_rows_before);
    // The row freed by the scroll must be blank in its pixels, not only in its text.
    const std::vector<uint8_t> freed = RowPixels(rows - 1);
    EXPECT_EQ(freed, std::vector<uint8_t>(freed.size(), 0));
    EXPECT_EQ(RowPixels(rows), last_row_before);
    EXPECT_EQ(RowPixels(rows), std::vector<uint8_t>(freed.size(), 9));
  }
}

// Asking for the current mode again must not clear anything. The pixel at y 470 lies in the last
// text row, away from the text, so the comparison covers more than the characters.
TEST(ScreenMode, SwitchToTheSameModeKeepsEverything) {
  ConsoleRun run;
  run.Run([] {
    console::SetScreenMode(kPlayMode);
    console::SetColour(10);
    PrintText("hello", false);
    console::SetPixel(300, 470, 4);
    const std::vector<uint8_t> pixels = AllPixels();
    console::SetScreenMode(kPlayMode);
    EXPECT_EQ(AllPixels(), pixels);
    EXPECT_EQ(ViewScreen().colour, 10);
    EXPECT_EQ(ViewScreen().cursor_row, 1);
    EXPECT_EQ(ViewScreen().cursor_column, 6);
    // Printing goes on at column 6 in colour 10, which shows that cursor and colour are really in
    // use and not just reported.
    PrintText("!", false);
  });
  EXPECT_EQ(ConsoleRun::Row(1), "hello!");
  EXPECT_EQ(console::CellColour(1, 6), 10);
}

TEST(ScreenMode, SwitchToTheOtherModeClearsAndResetsColourAndCursor) {
  struct Case {
    console::ScreenMode from, to;
    int width, height, columns, rows;
  };
  const Case cases[] = {{kTitleMode, kPlayMode, 640, 480, 80, 30},
                        {kPlayMode, kTitleMode, 320, 200, 40, 25}};
  for (const Case& c : cases) {
    ConsoleRun run;
    run.Run([&] {
      console::SetScreenMode(c.from);
      console::SetColour(10);
      // Two rows are filled so that text left over on row 2 would be noticed after the switch.
      PrintText("green", true);
      PrintText("text", false);
      console::SetScreenMode(c.to);
      const ScreenView v = ViewScreen();
      EXPECT_EQ(v.mode, c.to);
      EXPECT_EQ(v.width, c.width);
      EXPECT_EQ(v.height, c.height);
      EXPECT_EQ(v.columns, c.columns);
      EXPECT_EQ(v.rows, c.rows);
      EXPECT_EQ(v.colour, 15);
      EXPECT_EQ(v.cursor_row, 1);
      EXPECT_EQ(v.cursor_column, 1);
      // The size is part of the comparison: the new mode has its own width and height, with all
      // pixels 0.
      EXPECT_EQ(AllPixels(), std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height, 0));
      PrintText("white", false);
    });
    EXPECT_EQ(ConsoleRun::Row(1), "white");
    EXPECT_EQ(ConsoleRun::Row(2), "");
    EXPECT_EQ(console::CellColour(1, 1), 15);
  }
}

// Unlike a switch to the other mode, which goes back to colour 15, clearing keeps the chosen
// colour.
TEST(ScreenMode, ClearScreenBlanksEveryRowAndKeepsModeAndColour) {
  ConsoleRun run;
  run.Run([] {
    console::SetScreenMode(kPlayMode);
    console::SetColour(12);
    PrintText("one", true);
    PrintText("two", false);
    // Row 30 is outside the scrolling area, but a clear has to blank it too.
    FillRowPixels(30, 5);
    console::ClearScreen();
    const ScreenView v = ViewScreen();
    EXPECT_EQ(v.mode, kPlayMode);
    EXPECT_EQ(v.colour, 12);
    EXPECT_EQ(v.cursor_row, 1);
    EXPECT_EQ(v.cursor_column, 1);
    EXPECT_EQ(AllPixels(), std::vector<uint8_t>(640 * 480, 0));
    PrintText("red", false);
  });
  EXPECT_EQ(ConsoleRun::Row(1), "red");
  EXPECT_EQ(ConsoleRun::Row(2), "");
  EXPECT_EQ(console::CellColour(1, 1), 12);
}

TEST(ScreenMode, ColourAboveFifteenIsAnIllegalFunctionCall) {
  ConsoleRun run;
  // The error report ends in a key wait, and this key answers it.
  run.host.TypeAt(1 * kSecond, "k");
  bool went_on = false;
  run.Run([&] {
    console::SetScreenMode(kPlayMode);
    console::SetColour(15);
    PrintText("abc", false);
    console::SetColour(16);
    // Must not be reached: the failed call ends the run and does not return to its caller.
    went_on = true;
  });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.quit);
  EXPECT_FALSE(went_on);
  EXPECT_TRUE(run.host.released());
  // The text had no line end, so the report first ends that line and starts on row 2. Row 3 stays
  // empty before the key wait's line.
  EXPECT_EQ(ConsoleRun::Row(1), "abc");
  const std::string report = ConsoleRun::Row(2);
  EXPECT_EQ(report.rfind("Illegal function call in No line number in module ", 0), 0u) << report;
  EXPECT_NE(report.find(" at address "), std::string::npos) << report;
  EXPECT_EQ(ConsoleRun::Row(3), "");
  EXPECT_EQ(ConsoleRun::Row(4), "Hit any key to return to system");
}

TEST(ScreenMode, ColoursZeroToFifteenAreTaken) {
  ConsoleRun run;
  run.Run([] {
    console::SetScreenMode(kPlayMode);
    for (int colour = 0; colour <= 15; ++colour) {
      console::SetColour(colour);
      EXPECT_EQ(ViewScreen().colour, colour);
    }
  });
  // The function came back by itself, so the console did not end the run. An error for one of the
  // colours would have set this flag.
  EXPECT_FALSE(run.ended);
}

// A drawn character replaces its whole cell: glyph pixels in the foreground colour,
// all others 0, whatever the cell held.
TEST(Glyphs, CharactersLandInTheirCellsInTheForegroundColour) {
  for (const console::ScreenMode mode : {kPlayMode, kTitleMode}) {
    ConsoleRun run;
    run.Run([&] {
      console::SetScreenMode(mode);
      const int cell_height = ViewScreen().height / ViewScreen().rows;
      // The cell is filled with colour 4 beforehand. The @ printed there later must wipe the
      // pixels its glyph does not light.
      for (int y = cell_height; y < 2 * cell_height; ++y) {
        for (int x = 8; x < 16; ++x) console::SetPixel(x, y, 4);  // cell (2, 2)
      }
      console::SetColour(13);
      PrintText("", true);
      PrintText("A@~", false);
      console::SetColour(3);
      PrintText("g", false);
    });
    EXPECT_EQ(CellPixels(2, 1), GlyphPixels('A', 13));
    EXPECT_EQ(CellPixels(2, 2), GlyphPixels('@', 13));
    EXPECT_EQ(CellPixels(2, 3), GlyphPixels('~', 13));
    EXPECT_EQ(CellPixels(2, 4), GlyphPixels('g', 3));
    EXPECT_EQ(console::CellColour(2, 3), 13);
    EXPECT_EQ(console::CellColour(2, 4), 3);
    // Nothing was printed in column 5, so the cell after the text must still be blank.
    EXPECT_EQ(CellPixels(2, 5), GlyphPixels(' ', 0));
  }
}

// The sequence lines of a level round, as PrintNumber and PrintText compose them.
TEST(PrintNumber, SequenceLinesOfTheLevels) {
  struct Case {
    char op;
    float a, d;
    std::string line;
  };
  // A positive number has a blank where a negative one has its sign, and a blank follows both,
  // hence " 1 , -9 , -19 , ?". Fractions have no 0 before the point. 1 / 7 gives .1428571, and
  // dividing by 7 again gives 2.040816E-02 with an exponent, while .01 is written plainly.
  const Case cases[] = {
      {'-', 12, 5, " 12 ,  7 ,  2 , ?"},      {'-', 1, 10, " 1 , -9 , -19 , ?"},
      {'-', 3, 1, " 3 ,  2 ,  1 , ?"},        {'+', 7, 3, " 7 ,  10 ,  13 , ?"},
      {'/', 15, 2, " 15 ,  7.5 ,  3.75 , ?"}, {'/', 1, 7, " 1 ,  .1428571 ,  2.040816E-02 , ?"},
      {'/', 1, 10, " 1 ,  .1 ,  .01 , ?"},    {'*', 15, 10, " 15 ,  150 ,  1500 , ?"},
  };
  for (const Case& c : cases) {
    // Returning float rounds a term before the next one is made from it, so the digits shown are
    // those of repeated single precision steps.
    auto next = [&](float t) -> float {
      switch (c.op) {
        case '-':
          return t - c.d;
        case '+':
          return t + c.d;
        case '/':
          return t / c.d;
        default:
          return t * c.d;
      }
    };
    ConsoleRun run;
    run.Run([&] {
      console::SetScreenMode(kPlayMode);
      // The text has no blanks around the number. The two in "Remaining: 1 /2" come from
      // PrintNumber.
      PrintText("Remaining:", false);
      PrintNumber(1, false);
      PrintText("/2", true);
      const float second = next(c.a);
      const float third = next(second);
      PrintNumber(c.a, false);
      PrintText(", ", false);
      PrintNumber(second, false);
      PrintText(", ", false);
      PrintNumber(third, false);
      PrintText(", ?", true);
    });
    EXPECT_EQ(ConsoleRun::Row(1), "Remaining: 1 /2");
    EXPECT_EQ(ConsoleRun::Row(2), c.line);
    EXPECT_EQ(ViewScreen().cursor_row, 3);
  }
}

// Bytes above 127 and control bytes have to pass through unchanged, as do the neighbours of the
// letter range.
TEST(UpperCase, OnlySmallLettersChange) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "ABC"},
      {"Smith, John", "SMITH, JOHN"},
      {"`az{", "`AZ{"},  // the bytes on either side of a to z
      {"\x81\xE1q\x01", "\x81\xE1Q\x01"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(console::UpperCase(in), out) << in;
}

TEST(RedirectedOutput, PrintedLinesArriveAsUtf8WithPcGlyphs) {
  ConsoleRun run;
  run.host.SetOutputRedirected(true);
  // The console is started again after the host is told about the redirection, so that it starts
  // with redirected output.
  console::StartConsole(run.host);
  run.Run([] {
    console::SetScreenMode(kPlayMode);
    PrintText("abc", true);
    PrintText("", true);
    PrintText("\x01z\x7F", false);
    PrintNumber(-2.5f, true);
  });
  // U+263A for byte 1 and U+2302 for byte 127, as the screen shows them.
  EXPECT_EQ(run.host.output(), "abc\n\n\xE2\x98\xBAz\xE2\x8C\x82-2.5 \n");
  // Redirecting the output does not replace the screen, which is still drawn.
  EXPECT_EQ(ConsoleRun::Row(1), "abc");
}

// The host is told which rows changed and takes only those (as a window does): after
// each kind of write and the wait that shows it, what the host has is the screen.
TEST(ChangedRows, TheHostGetsEveryWrite) {
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  // The cases share one run, and each write starts from the screen the one before it left, so the
  // mode switch comes last. The circle spans y from -60 to 540 on a screen 480 high, and 40
  // numbered lines are more than the 30 rows hold.
  const Case cases[] = {
      {"a pixel", [] { console::SetPixel(300, 477, 13); }},
      {"a circle past the edges", [] { console::DrawCircle(320, 240, 300, 2); }},
      {"text", [] { PrintText("Bypass security", true); }},
      {"text that scrolls",
       [] {
         for (int i = 0; i < 40; ++i) PrintNumber(static_cast<float>(i), true);
       }},
      {"a cleared screen", [] { console::ClearScreen(); }},
      {"the other mode", [] { console::SetScreenMode(kTitleMode); }},
  };
  ConsoleRun run;
  console::SetScreenMode(kPlayMode);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.write();
    // A short wait gives the console the chance to hand its changes to the host. Without it the
    // host's frame could still be the older one.
    console::Pause(1);
    EXPECT_EQ(run.host.last_frame(), AllPixels());
  }
}

// The line entry's echo and cursor: at every wait for a key the host has the screen.
TEST(ChangedRows, TheEntryAndItsCursorReachTheHost) {
  ConsoleRun run;
  console::SetScreenMode(kPlayMode);
  // The first 28 line ends bring the cursor to row 29, and the last one scrolls, so the entry
  // begins where a further line end scrolls again.
  for (int i = 0; i < 29; ++i) PrintText("x", true);  // the entry starts on the last row
  // Seven letters, two backspaces and Enter make the echo grow, shrink and end the line.
  run.host.TypeAt(1 * kMs, "Annabel\b\b\r");
  int waits = 0, differing = 0;
  // Differences are counted and checked once at the end, so a fault does not produce a message at
  // every wait.
  run.host.on_wait = [&] {
    ++waits;
    if (run.host.last_frame() != AllPixels()) ++differing;
  };
  run.Run([] { console::LineInput("What is your name"); });
  // Guards the check below, which would also pass if the callback had never been called.
  EXPECT_GT(waits, 5);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace quorvane::testing
