#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "console/entry_rules.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "game/game.h"
#include "game/random_source.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

// The generator as the game describes it, in whole numbers.
uint32_t Advance(uint32_t seed) {
  return static_cast<uint32_t>((uint64_t{seed} * 16598013u + 12820163u) % (1u << 24));
}
// The whole part of (seed / 2^24) * scale + 1, in whole numbers.
int Scaled(uint32_t seed, int scale) {
  return static_cast<int>((uint64_t{seed} * static_cast<uint64_t>(scale)) >> 24) + 1;
}
// Bits 32..47 XOR bits 48..63 of the clock widened to a double, into bits 8..23.
uint32_t Mixed(uint32_t seed, float clock) {
  const double widened = clock;
  uint64_t bits;
  std::memcpy(&bits, &widened, sizeof bits);
  const uint32_t x =
      static_cast<uint32_t>((bits >> 32) & 0xFFFF) ^ static_cast<uint32_t>(bits >> 48);
  return (seed & 0xFF) | (x << 8);
}
float ClockOfHundredths(long hundredths) {
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}
long HundredthsOf(const host::TimeOfDay& t) {
  return ((t.hours * 60L + t.minutes) * 60L + t.seconds) * 100L + t.hundredths;
}
constexpr long kDayHundredths = 24L * 3600 * 100;

float NextTerm(int level, float t, float d) {
  switch (level) {
    case 1:
      return t - d;
    case 2:
      return t + d;
    case 3:
      return t / d;
    default:
      return t * d;
  }
}

// Text that the entry reads back as exactly this game number.
std::string Exactly(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// The game number nearest to a / n, found among the neighbours of a candidate by
// comparing g * n with a exactly (both fit a double without rounding).
float NearestQuotient(int a, int n) {
  const float candidate = static_cast<float>(static_cast<double>(a) / n);
  float best = candidate;
  for (float g : {std::nextafter(candidate, 0.0f), std::nextafter(candidate, 1e9f)}) {
    if (std::fabs(static_cast<double>(g) * n - a) < std::fabs(static_cast<double>(best) * n - a))
      best = g;
  }
  return best;
}

float Stepwise(int level, float a, float d) {
  float t = a;
  for (int i = 0; i < 3; ++i) t = NextTerm(level, t, d);
  return t;
}

// Level 3 pairs whose stepwise answer is not the game number nearest to a / d^3.
std::vector<std::pair<int, int>> StepwiseDiffers() {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 1; a <= 15; ++a) {
    for (int d = 1; d <= 10; ++d) {
      if (Stepwise(3, static_cast<float>(a), static_cast<float>(d)) !=
          NearestQuotient(a, d * d * d))
        pairs.emplace_back(a, d);
    }
  }
  return pairs;
}

TEST(RandomSource, FirstDrawFromTheStartValueGivesColourEleven) {
  game::SetRandomSeed(game::kRandomStart);
  EXPECT_EQ(game::RandomSeed(), 327680u);
  const float r = game::NextRandom();
  EXPECT_EQ(game::RandomSeed(), 11837123u);
  EXPECT_EQ(r, 11837123.0 / 16777216.0);
  EXPECT_NEAR(r, 0.7055475, 5e-8);
  EXPECT_EQ(game::WholePart(r, 15), 11.0f);
}

// Over the whole period: each draw is the new seed over 2^24, below 1, and its whole
// part is formed exactly, also for the draws where single precision would round up.
TEST(RandomSource, WholePartOfEveryDrawIsExact) {
  const uint32_t start = 0x3A5C11;
  game::SetRandomSeed(start);
  uint32_t seed = start;
  std::vector<float> rounds_up[2];
  const int scales[2] = {15, 10};
  for (uint32_t i = 0; i < (1u << 24); ++i) {
    const float r = game::NextRandom();
    seed = Advance(seed);
    if (game::RandomSeed() != seed || r != static_cast<float>(seed / 16777216.0) || !(r < 1)) {
      ADD_FAILURE() << "draw " << i << " seed " << game::RandomSeed() << " r " << r;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      const float single = r * static_cast<float>(scales[k]) + 1.0f;
      if (std::floor(single) > static_cast<float>(Scaled(seed, scales[k])))
        rounds_up[k].push_back(r);
    }
  }
  EXPECT_EQ(seed, start) << "the generator visits every seed once a period";
  for (int k = 0; k < 2; ++k) {
    ASSERT_FALSE(rounds_up[k].empty()) << scales[k];
    for (float r : rounds_up[k]) {
      const uint32_t s = static_cast<uint32_t>(static_cast<double>(r) * 16777216.0);
      EXPECT_EQ(game::WholePart(r, static_cast<float>(scales[k])),
                static_cast<float>(Scaled(s, scales[k])))
          << "r = " << Exactly(r) << " scale " << scales[k];
    }
  }
}

TEST(RandomSource, ClockReplacesTheMiddleSixteenBits) {
  struct Case {
    float clock;
    uint32_t x;
  };
  // 45296.78125 is 0x40E61E1900000000; 1 is 0x3FF0000000000000; 0.5 is 0x3FE0...
  const Case cases[] = {{45296.78125f, 0x5EFF}, {1.0f, 0x3FF0}, {0.5f, 0x3FE0}, {0.0f, 0}};
  for (const Case& c : cases) {
    for (uint32_t old : {0u, 0xFFu, 0x123456u, 0xFFFFFFu}) {
      EXPECT_EQ(game::MixClockIntoSeed(old, c.clock), (c.x << 8) | (old & 0xFF))
          << c.clock << " " << old;
    }
  }
}

TEST(RandomSource, ReseedReadsTheConsoleClock) {
  struct Case {
    host::TimeOfDay time;
    uint32_t seed_after;  // from the seed 0xABCDEF
  };
  const Case cases[] = {{{12, 34, 56, 78}, 0x5EFFEF}, {{0, 0, 0, 0}, 0xEF}};
  for (const Case& c : cases) {
    ConsoleRun run;
    run.host.SetLocalTimeAtStart(c.time);
    game::SetRandomSeed(0xABCDEF);
    game::ReseedFromClock();
    EXPECT_EQ(game::RandomSeed(), c.seed_after) << c.time.hours;
  }
}

TEST(RandomSource, LevelThreeStepwiseAnswerDiffersFromTheNearestFor26Pairs) {
  EXPECT_EQ(StepwiseDiffers().size(), 26u);
  // 1, .1, .01 and then the game number just below 0.001.
  const float stored = Stepwise(3, 1, 10);
  EXPECT_LT(static_cast<double>(stored), 0.001);
  EXPECT_GT(static_cast<double>(std::nextafter(stored, 1.0f)), 0.001);
  EXPECT_NE(stored, NearestQuotient(1, 1000));
}

const char* const kTitles[] = {
    "Bypass security 1: Arithmetic Sequences (-)",
    "Bypass security 2: Arithmetic Sequences (+)",
    "Bypass security 3: Geometric Sequences (/)",
    "Bypass security 4: Geometric Sequences (*)",
};

// One round as the player saw it, with the values the generator should have made.
struct Round {
  int level = 0;  // 1 to 4, read from the title
  int colour = 0;
  float a = 0, d = 0, answer = 0;
  std::string typed;
  uint64_t prompt_at = 0, result_at = 0;  // virtual times
  std::vector<std::string> rows;          // from row 1 to the row below the result
  std::vector<int> row_colours;           // the colour of each row's first cell
};

// Plays RunSecurityLevels on the headless host, answering each prompt it sees. It
// follows the seed itself, from the start value and the clock readings, and checks the
// game's seed against it at each round.
class LevelsRun {
 public:
  ConsoleRun run;
  std::vector<Round> rounds;
  // What to type in round n; the answer by default. Nothing: keys typed ahead answer.
  std::function<std::optional<std::string>(const Round&, size_t n)> typing =
      [](const Round& r, size_t) { return Exactly(r.answer); };
  // Called when the result of round n shows, while the game pauses after it.
  std::function<void(size_t n)> after;

  explicit LevelsRun(std::string name = "ANN")
      : name_(std::move(name)), header_rows_(name_.size() + 17 > 80 ? 2 : 1) {
    game::SetRandomSeed(game::kRandomStart);
    run.host.on_wait = [this] { OnWait(); };
  }

  void Play() {
    console::SetScreenMode(console::kPlayMode);
    run.Run([this] { game::RunSecurityLevels(name_); });
  }

  // Makes the next round draw first term a and step d: sets the seed and the clock of
  // its reseed, and ends the pause after the last result with a Shift, so the reseed
  // reads the clock as it is now.
  void ForceNext(int a, int d) {
    const Plan plan = PlanFor(a, d);
    seed_ = plan.seed;
    game::SetRandomSeed(plan.seed);
    const long now = static_cast<long>(run.host.now() / 10'000'000);
    const long start = ((plan.clock - now) % kDayHundredths + kDayHundredths) % kDayHundredths;
    run.host.SetLocalTimeAtStart(
        {static_cast<int>(start / 360000), static_cast<int>(start / 6000 % 60),
         static_cast<int>(start / 100 % 60), static_cast<int>(start % 100)});
    if (!rounds.empty()) run.host.Deliver(ShiftKey());
  }

 private:
  struct Plan {
    uint32_t seed;  // before the header draw
    long clock;     // hundredths of the day at the reseed
  };

  static Plan PlanFor(int a, int d) {
    // Which clock readings give each middle part, then which middle part and low byte
    // give the pair.
    static const std::vector<std::vector<Plan>> plans = [] {
      std::vector<long> clock_of(1 << 16, -1);
      for (long h = 0; h < kDayHundredths; ++h) {
        const uint32_t x = Mixed(0, ClockOfHundredths(h)) >> 8;
        if (clock_of[x] < 0) clock_of[x] = h;
      }
      std::vector<std::vector<Plan>> table(16, std::vector<Plan>(11, Plan{0, -1}));
      for (uint32_t x = 0; x < (1u << 16); ++x) {
        if (clock_of[x] < 0) continue;
        for (uint32_t low = 0; low < 256; ++low) {
          const uint32_t first = Advance((x << 8) | low), second = Advance(first);
          Plan& p = table[Scaled(first, 15)][Scaled(second, 10)];
          if (p.clock >= 0) continue;
          // The header draw before the reseed must leave this low byte.
          for (uint32_t s = 0; s < 256; ++s) {
            if ((Advance(s) & 0xFF) == low) p = {s, clock_of[x]};
          }
        }
      }
      return table;
    }();
    const Plan plan = plans[a][d];
    EXPECT_GE(plan.clock, 0) << "no way to draw " << a << ", " << d;
    return plan;
  }

  // A round has drawn its numbers when the game's seed leaves the one the last round
  // left; nothing waits between its draws and its entry.
  void OnWait() {
    const int prompt = header_rows_ + 6;
    if (game::RandomSeed() != seed_) StartRound(prompt);
    int result = 0;  // below the prompt, and below any re-prompt
    for (int row = prompt + 1; in_round_ && result == 0 && row < console::ViewScreen().rows;
         ++row) {
      const std::string text = ConsoleRun::Row(row);
      if (text == "Password Accepted!" || text == "Invalid Password!") result = row;
    }
    if (result != 0) {
      in_round_ = false;
      Round& r = rounds.back();
      r.result_at = run.host.now();
      if (!typed_) {  // typed ahead: as the entry shows it
        const std::string entry = ConsoleRun::Row(prompt);
        r.typed = entry.substr(std::min<size_t>(entry.size(), 14));
      }
      for (int row = 1; row <= result + 1; ++row) {
        r.rows.push_back(ConsoleRun::Row(row));
        r.row_colours.push_back(console::CellColour(row, 1));
      }
      if (after) after(rounds.size() - 1);
    }
  }

  void StartRound(int prompt) {
    Round r;
    // The header draw, the reseed (the clock has not moved since, as nothing waited),
    // and the draws of the first term and the step.
    seed_ = Advance(seed_);
    r.colour = Scaled(seed_, 15);
    seed_ = Mixed(seed_, ClockOfHundredths(HundredthsOf(run.host.LocalTime())));
    seed_ = Advance(seed_);
    r.a = static_cast<float>(Scaled(seed_, 15));
    seed_ = Advance(seed_);
    r.d = static_cast<float>(Scaled(seed_, 10));
    EXPECT_EQ(game::RandomSeed(), seed_) << "round " << rounds.size();
    seed_ = game::RandomSeed();
    r.prompt_at = run.host.now();
    const std::string title = ConsoleRun::Row(header_rows_ + 2);
    for (int level = 1; level <= 4; ++level) {
      if (title == kTitles[level - 1]) r.level = level;
    }
    r.answer = Stepwise(r.level, r.a, r.d);
    const std::optional<std::string> typed = typing(r, rounds.size());
    const bool open =
        console::ViewScreen().cursor_row == prompt && ConsoleRun::Row(prompt) == "What does ?=?";
    typed_ = typed && open;
    if (typed_) {
      r.typed = *typed;
      run.host.TypeAt(run.host.now() + 10 * kMs, *typed + "\r");
    }
    in_round_ = true;
    rounds.push_back(r);
  }

 public:
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int header_rows_;
  uint32_t seed_ = game::kRandomStart;
  bool in_round_ = false;
  bool typed_ = false;  // the entry was typed at the open prompt
};

// The screen of a round, row by row. "'s Super Computer" goes to the next row when it
// does not fit beside the name.
std::vector<std::string> ExpectedRows(const std::string& name, const Round& r, int round_number,
                                      bool accepted) {
  const float second = NextTerm(r.level, r.a, r.d);
  const float third = NextTerm(r.level, second, r.d);
  using console::NumberForm;
  std::string prompt = "What does ?=? " + r.typed;
  while (prompt.back() == ' ') prompt.pop_back();
  std::vector<std::string> rows;
  if (name.size() + 17 <= 80) {
    rows.push_back(name + "'s Super Computer");
  } else {
    rows.push_back(name);
    rows.push_back("'s Super Computer");
  }
  const std::vector<std::string> rest = {
      "Status: (LOCKED)",
      kTitles[r.level - 1],
      round_number == 1 ? "Remaining: 1 /2" : "Remaining: 2 /2",
      "",
      NumberForm(r.a) + " , " + NumberForm(second) + " , " + NumberForm(third) + " , ?",
      prompt,
      accepted ? "Password Accepted!" : "Invalid Password!",
      ""};
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

// Follows the level loop over the rounds played: the level and round number each
// should have shown, and checks every round's screen and colours.
void ExpectRoundsShownInOrder(const LevelsRun& play, size_t expected_count) {
  ASSERT_EQ(play.rounds.size(), expected_count);
  int level = 1, round_number = 1;
  for (size_t n = 0; n < play.rounds.size(); ++n) {
    const Round& r = play.rounds[n];
    // The entry's value: an empty entry is 0.
    const bool accepted = (r.typed.empty() ? 0.0f : std::stof(r.typed)) == r.answer;
    EXPECT_EQ(r.level, level) << "round " << n;
    const std::vector<std::string> expected = ExpectedRows(play.name(), r, round_number, accepted);
    EXPECT_EQ(r.rows, expected) << "round " << n;
    for (size_t row = 1; row + 1 < expected.size(); ++row) {
      if (expected[row - 1].empty()) continue;
      EXPECT_EQ(r.row_colours[row - 1], r.colour) << "round " << n << " row " << row;
    }
    if (accepted && ++round_number > 2) {
      ++level;
      round_number = 1;
    }
  }
  EXPECT_EQ(level, 5) << "all four levels passed";
}

TEST(Levels, FourLevelsOfTwoRoundsEachShownAsTheRoundTableSays) {
  LevelsRun play;
  play.Play();
  EXPECT_FALSE(play.run.ended) << "returns after the fourth level";
  ExpectRoundsShownInOrder(play, 8);
  EXPECT_EQ(play.rounds.front().colour, 11);
  // On return the screen is cleared and the last round's colour is still current.
  const console::ScreenView v = console::ViewScreen();
  EXPECT_EQ(v.colour, play.rounds.back().colour);
  EXPECT_EQ(v.cursor_row, 1);
  EXPECT_EQ(v.cursor_column, 1);
  for (int row = 1; row <= v.rows; ++row) EXPECT_EQ(ConsoleRun::Row(row), "") << row;
}

TEST(Levels, WrongAnswersReplayTheSameRoundNumberWithNewDraws) {
  LevelsRun play;
  // Wrong in round 1 once, then in round 2 twice, the second time with an empty entry.
  play.typing = [](const Round& r, size_t n) -> std::optional<std::string> {
    if (n == 0 || n == 2) return Exactly(r.answer + 1);
    if (n == 3) return r.answer != 0 ? "" : "1";
    return Exactly(r.answer);
  };
  play.Play();
  ExpectRoundsShownInOrder(play, 11);
}

TEST(Levels, HeaderRowsFollowTheNameLength) {
  // 63 characters leave room for "'s Super Computer"; 64 and 80 do not.
  for (const std::string& name :
       {std::string(), std::string(63, 'N'), std::string(64, 'N'), std::string(80, 'N')}) {
    SCOPED_TRACE(name.size());
    LevelsRun play(name);
    play.Play();
    ExpectRoundsShownInOrder(play, 8);
  }
}

// A key pressed in the pause after a result ends the pause and is the first key of the
// next entry: an Enter there is an empty entry. After the last round it still waits.
TEST(Levels, AKeyDuringThePauseEndsItAndStaysForTheNextEntry) {
  LevelsRun play;
  play.typing = [](const Round& r, size_t n) -> std::optional<std::string> {
    if (n == 1) return std::nullopt;
    return Exactly(r.answer);
  };
  play.after = [&play](size_t n) {
    if (n == 0) play.run.host.TypeAt(play.run.host.now() + 1 * kSecond, "\r");
    int passed_in_level_4 = 0;
    for (const Round& r : play.rounds) {
      passed_in_level_4 +=
          r.level == 4 && std::count(r.rows.begin(), r.rows.end(), "Password Accepted!");
    }
    if (passed_in_level_4 == 2) play.run.host.TypeAt(play.run.host.now() + 1 * kSecond, "z");
  };
  play.Play();
  ASSERT_GE(play.rounds.size(), 2u);
  EXPECT_EQ(play.rounds[1].prompt_at, play.rounds[0].result_at + 1 * kSecond);
  EXPECT_EQ(play.rounds[1].typed, "");
  ExpectRoundsShownInOrder(play, play.rounds[1].answer == 0 ? 8 : 9);
  EXPECT_EQ(console::KeyPoll(), "z");
}

// An entry that is not a number is asked for again with the same sequence: the round
// draws nothing more.
TEST(Levels, AnEntryThatIsNoNumberIsAskedForAgain) {
  LevelsRun play;
  play.ForceNext(12, 5);
  play.typing = [](const Round& r, size_t n) {
    return n == 0 ? "abc\r" + Exactly(r.answer) : Exactly(r.answer);
  };
  play.after = [&play](size_t n) {
    if (n == 1) play.run.host.Quit();
  };
  play.Play();
  ASSERT_EQ(play.rounds.size(), 2u);  // the seed followed the model into round 2
  const std::vector<std::string> tail(play.rounds[0].rows.begin() + 5, play.rounds[0].rows.end());
  EXPECT_EQ(tail, (std::vector<std::string>{" 12 ,  7 ,  2 , ?", "What does ?=? abc", "",
                                            "Redo from start", "What does ?=? -3",
                                            "Password Accepted!", ""}));
  EXPECT_EQ(play.rounds[1].rows[3], "Remaining: 2 /2");
}

// The worked examples: a forced first term and step, the sequence line shown and
// the verdict on a typed entry.
TEST(Levels, WorkedExamplesShowTheirLineAndJudgeTheEntryExactly) {
  const float just_below_a_thousandth = std::nextafter(0.001f, 0.0f);
  struct Case {
    int level, a, d;
    std::string line;
    std::string typed;
    bool accepted;
  };
  const Case cases[] = {
      {1, 12, 5, " 12 ,  7 ,  2 , ?", "-3", true},
      {1, 1, 10, " 1 , -9 , -19 , ?", "-29", true},
      {1, 3, 1, " 3 ,  2 ,  1 , ?", "", true},  // an empty entry is 0
      {2, 7, 3, " 7 ,  10 ,  13 , ?", "16", true},
      {2, 7, 3, " 7 ,  10 ,  13 , ?", "", false},
      {3, 15, 2, " 15 ,  7.5 ,  3.75 , ?", "1.875", true},
      {3, 4, 1, " 4 ,  4 ,  4 , ?", "4", true},
      {3, 1, 7, " 1 ,  .1428571 ,  2.040816E-02 , ?", Exactly(Stepwise(3, 1, 7)), true},
      {3, 1, 10, " 1 ,  .1 ,  .01 , ?", ".001", true},  // the exact answer, 1 / 10^3
      {3, 1, 10, " 1 ,  .1 ,  .01 , ?", ".0009999", false},
      {3, 15, 3, " 15 ,  5 ,  1.666667 , ?", ".5555556", true},  // stored .5555555
      {3, 15, 3, " 15 ,  5 ,  1.666667 , ?", ".5555555", true},
      {3, 15, 3, " 15 ,  5 ,  1.666667 , ?", ".5555554", false},
      // Whole-number levels still compare exactly: these print as the answer does.
      {1, 12, 5, " 12 ,  7 ,  2 , ?", "-3.0000003", false},
      {2, 7, 3, " 7 ,  10 ,  13 , ?", "16.000001", false},
      {4, 15, 10, " 15 ,  150 ,  1500 , ?", "15000.001", false},
      {3, 1, 10, " 1 ,  .1 ,  .01 , ?", Exactly(just_below_a_thousandth), true},
      {4, 15, 10, " 15 ,  150 ,  1500 , ?", "15000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " typed " + c.typed);
    LevelsRun play;
    const size_t target = 2 * static_cast<size_t>(c.level - 1);
    play.typing = [&](const Round& r, size_t n) {
      return n == target ? c.typed : Exactly(r.answer);
    };
    play.after = [&](size_t n) {
      if (n + 1 == target) play.ForceNext(c.a, c.d);
      if (n == target) play.run.host.Quit();
    };
    if (target == 0) play.ForceNext(c.a, c.d);
    play.Play();
    ASSERT_EQ(play.rounds.size(), target + 1);
    const Round& r = play.rounds.back();
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.rows[3], "Remaining: 1 /2");
    EXPECT_EQ(r.rows[5], c.line);
    EXPECT_EQ(r.rows[7], c.accepted ? "Password Accepted!" : "Invalid Password!");
  }
}

// (a / n) * 10^shift to `digits` significant digits as a plain decimal, rounded half up
// or cut short, then moved `units` in its last place; long division in whole numbers.
std::string DecimalText(int64_t a, int64_t n, int digits, bool rounded, int units = 0,
                        int64_t shift = 0) {
  int64_t low = 1;
  for (int i = 1; i < digits; ++i) low *= 10;
  int64_t places = -shift;  // digits after the point; every level-3 value is below 1000
  int64_t scale = 1;
  while (a * scale / n < low) {
    scale *= 10;
    ++places;
  }
  EXPECT_GE(places, 0);
  int64_t m = a * scale / n;
  if (rounded && 2 * (a * scale % n) >= n) ++m;
  m += units;
  std::string text = std::to_string(m);
  const size_t after = static_cast<size_t>(places);
  if (text.size() <= after) text.insert(0, after + 1 - text.size(), '0');
  text.insert(text.size() - after, ".");
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

console::NumberEntryResult Entry(const std::string& text) {
  const console::NumberEntryResult read = console::ReadNumberEntry(text);
  EXPECT_EQ(read.status, console::NumberEntryResult::Status::kGood) << text;
  return read;
}
float EntryValue(const std::string& text) {
  return Entry(text).value;
}

struct Answer {
  std::string text;
  bool accepted;
};

// Plays level 3 with the pair (a, d) for each entry in turn, levels 1 and 2 answered
// first, and checks the verdict on each: the refused ones, then two right ones a play.
void PlayLevelThree(int a, int d, const std::vector<Answer>& answers) {
  std::vector<Answer> refused, right;
  for (const Answer& e : answers) (e.accepted ? right : refused).push_back(e);
  for (size_t next = 0; next < right.size() || (next == 0 && !refused.empty()); next += 2) {
    std::vector<Answer> entries = next == 0 ? refused : std::vector<Answer>{};
    for (size_t i = next; i < right.size() && i < next + 2; ++i) entries.push_back(right[i]);
    LevelsRun play;
    const size_t first = 4;
    const size_t last = first + entries.size() - 1;
    play.typing = [&](const Round& r, size_t k) {
      return k >= first && k <= last ? entries[k - first].text : Exactly(r.answer);
    };
    play.after = [&](size_t k) {
      if (k + 1 >= first && k + 1 <= last) play.ForceNext(a, d);
      if (k == last) play.run.host.Quit();
    };
    play.Play();
    ASSERT_EQ(play.rounds.size(), last + 1);
    int round_number = 1;
    for (size_t k = first; k <= last; ++k) {
      const Round& r = play.rounds[k];
      const Answer& e = entries[k - first];
      ASSERT_EQ(r.level, 3);
      EXPECT_EQ(r.a, a);
      EXPECT_EQ(r.d, d);
      EXPECT_EQ(r.rows[3], "Remaining: " + std::to_string(round_number) + " /2");
      EXPECT_EQ(r.rows[7], e.accepted ? "Password Accepted!" : "Invalid Password!")
          << "typed " << e.text;
      round_number += e.accepted;
    }
  }
}

// The level-3 answer rule over all 150 pairs (a, d), each entry played as a round of
// the third level. Right: the exact answer a / d^3 rounded to seven digits, one unit
// off either way, cut short to seven digits, typed long (ten and twelve digits), the
// third term shown divided by d (rounded and cut to seven digits), and the game's
// printed form of its stored answer. Refused: two units off either way, the exact
// answer cut to four digits, and ten times the answer.
TEST(Levels, LevelThreeAcceptsTheRightAnswerAsAPersonWritesIt) {
  // The three entries where the third term shown is itself a unit high, so that
  // dividing it by 3 lands two units above the exact answer.
  const std::set<std::tuple<int, int, bool>> derived_refused = {
      {13, 3, true}, {14, 3, true}, {14, 3, false}};
  int refused_before = 0;        // the rounded answer, under exact comparison
  int exact_refused_before = 0;  // an exact decimal of seven digits or fewer, likewise
  int cut_short_printed = 0;     // the cut-short answer is the stored one's printed form
  int derived_seen_refused = 0;
  for (int a = 1; a <= 15; ++a) {
    for (int d = 1; d <= 10; ++d) {
      SCOPED_TRACE(std::to_string(a) + " / " + std::to_string(d) + "^3");
      const int n = d * d * d;
      const float fa = static_cast<float>(a), fd = static_cast<float>(d);
      const float stored = Stepwise(3, fa, fd);
      const std::string rounded = DecimalText(a, n, 7, true);
      std::string printed = console::NumberForm(stored);
      printed.erase(0, 1);  // the sign position
      if (EntryValue(rounded) != stored) {
        ++refused_before;
        if (DecimalText(a, n, 8, false) == rounded) ++exact_refused_before;
      }
      std::vector<Answer> answers = {
          {rounded, true},
          {DecimalText(a, n, 7, true, 1), true},
          {DecimalText(a, n, 7, true, -1), true},
          {DecimalText(a, n, 10, true), true},
          {DecimalText(a, n, 12, false), true},
          {printed, true},
          {DecimalText(a, n, 7, true, 2), false},
          {DecimalText(a, n, 7, true, -2), false},
          {DecimalText(10 * a, n, 7, true), false},
      };
      const std::string cut = DecimalText(a, n, 7, false);
      if (cut != rounded) {
        answers.push_back({cut, true});
        cut_short_printed += console::NumberForm(EntryValue(cut)) == console::NumberForm(stored);
      }
      const std::string four = DecimalText(a, n, 4, false);
      if (EntryValue(four) != EntryValue(rounded)) answers.push_back({four, false});
      // The third term as shown, divided by d.
      const float third = (fa / fd) / fd;
      const console::TypedDecimal shown = Entry(console::NumberForm(third)).typed;
      for (const bool round_it : {true, false}) {
        const bool refused = derived_refused.count({a, d, round_it}) > 0;
        derived_seen_refused += refused;
        answers.push_back(
            {DecimalText(std::stoll(shown.digits), d, 7, round_it, 0, shown.power), !refused});
      }
      PlayLevelThree(a, d, answers);
    }
  }
  // The figures the rule is written down with.
  EXPECT_EQ(refused_before, 57);
  EXPECT_EQ(exact_refused_before, 12);
  // 6 / 9^3, 10 / 6^3, 12 / 9^3 and 15 / 3^3, whose stored answer prints one unit
  // below the rounded one.
  EXPECT_EQ(cut_short_printed, 4);
  EXPECT_EQ(derived_seen_refused, 3);
}

// The near-answer rule on the player's own digits, not on their single-precision value.
TEST(Levels, LevelThreeReadsTheTypedDigitsExactly) {
  struct Case {
    int a, d;
    std::string typed;
    bool accepted;
  };
  const Case cases[] = {
      {8, 6, "0.03703703", true},     // .2222222 / 6, cut short
      {8, 6, "0.03703704", true},     // the exact 8 / 216 rounded
      {8, 6, "0.03703702", false},    // two units below
      {8, 6, ".037", false},          // a shorter approximation
      {15, 3, "0.5555557", true},     // 1.666667 / 3, rounded
      {13, 7, "0.0379008746", true},  // as a game number it prints a unit above both forms
      {15, 6, "0.0694444444", true}, {15, 6, "6.944444E-2", true},  // the same in exponent form
      {15, 6, "-.06944444", false},                                 // the wrong sign
      {1, 3, "&H0", false},                                         // not near at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    PlayLevelThree(c.a, c.d, {{c.typed, c.accepted}});
  }
}

}  // namespace
}  // namespace quorvane::testing
