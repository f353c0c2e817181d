#include "game/game.h"

#include <gtest/gtest.h>

#include "harness.h"

namespace quorvane::testing {
namespace {

TEST(Driver, SkipNameGoesStraightToTheTrail) {
  ConsoleRun run;
  run.host.TypeAt(6 * kSecond, "vUq\r");
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.quit);
  EXPECT_TRUE(run.host.released());
}

}  // namespace
}  // namespace quorvane::testing
namespace quorvane::testing {
namespace {
TEST(Driver, SmokeTrailCrashAtRightBound) {
  ConsoleRun run;
  run.host.TypeAt(6 * kSecond, "VUQ\r");
  run.Run([] { game::RunGame(); });
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? VUQ");
  EXPECT_EQ(ConsoleRun::Row(2), "Game Over!!!");
  EXPECT_EQ(ConsoleRun::Pixel(600, 199), 2);
  EXPECT_EQ(ConsoleRun::Pixel(300, 200), 13);
  printf("virtual time %.3f s\n", run.host.now() / 1e9);
}
}  // namespace
}  // namespace quorvane::testing
