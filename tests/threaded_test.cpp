// The game with its keyboard side on a thread of its own, on the real clock: the paths
// that cross between the two threads, for ThreadSanitizer to watch.
#include "host/headless/threaded_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "game/game.h"
#include "game/play.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

using Script = std::vector<host::ThreadedHost::ScriptedKey>;

void AddTyped(Script& script, uint64_t after_ns, const std::string& text) {
  for (char ch : text) {
    host::PcKey down = Char(static_cast<uint8_t>(ch));
    host::PcKey up = down;
    up.down = false;
    script.push_back({after_ns, down});
    script.push_back({0, up});
    after_ns = 0;
  }
}

void AddPress(Script& script, uint64_t after_ns, host::PcKey key) {
  script.push_back({after_ns, key});
  key.down = false;
  script.push_back({0, key});
}

TEST(Threaded, KeypadTurnDuringTheTrailEndsAtTheTopBound) {
  host::ThreadedHost host;
  host.SetOutputRedirected(true);
  Script script;
  AddTyped(script, 50 * kMs, "vuq\r");
  AddPress(script, 1 * kSecond, Arrow(0x48));
  console::StartConsole(host);  // the keyboard side must exist before the first key
  host.PlayKeys(script);
  game::PlayGame(host);
  host.JoinKeys();
  EXPECT_TRUE(host.released());
  EXPECT_NE(host.output().find("Game Over!!!"), std::string::npos);
  // The trail turned up and crashed on the top bound: the crash pixel on row 25 keeps
  // the trail's colour inside the burst, and nothing of the trail lies above it.
  const uint8_t* pixels = console::ViewScreen().pixels;
  int on_top_bound = 0, above = 0;
  for (int x = 0; x < 640; ++x) {
    on_top_bound += pixels[25 * 640 + x] == 13;
    for (int y = 0; y < 25; ++y) above += pixels[y * 640 + x] == 13;
  }
  EXPECT_EQ(on_top_bound, 1);
  EXPECT_EQ(above, 0);
}

TEST(Threaded, PauseResumeAndBreakDuringTheTrail) {
  host::ThreadedHost host;
  host.SetOutputRedirected(true);
  Script script;
  AddTyped(script, 50 * kMs, "vuq\r");
  AddPress(script, 500 * kMs, PauseKey());
  AddPress(script, 300 * kMs, Arrow(0x50));  // while paused: collected, no resume
  AddTyped(script, 300 * kMs, "x");          // resumes
  AddPress(script, 200 * kMs, BreakKey());
  console::StartConsole(host);
  host.PlayKeys(script);
  game::PlayGame(host);
  host.JoinKeys();
  const std::string out = host.output();
  EXPECT_NE(out.find("*Break*"), std::string::npos) << out;
  EXPECT_EQ(out.find("Game Over!!!"), std::string::npos) << out;
}

TEST(Threaded, FloodOfTypedKeysFillsTheEntryToItsLimit) {
  host::ThreadedHost host;
  Script script;
  AddTyped(script, 20 * kMs, std::string(400, 'a') + "\r");
  console::StartConsole(host);
  console::SetScreenMode(console::kPlayMode);
  host.PlayKeys(script);
  std::string entry;
  try {
    entry = console::LineInput("What is your name");
  } catch (const console::ProgramEnded&) {
  }
  host.JoinKeys();
  EXPECT_EQ(entry, std::string(255, 'a'));
  EXPECT_EQ(host.beeps(), 400 - 255);
}

TEST(Threaded, ClosingTheWindowEndsAWaitingEntry) {
  host::ThreadedHost host;
  console::StartConsole(host);
  console::SetScreenMode(console::kPlayMode);
  Script script;
  AddTyped(script, 20 * kMs, "Ann");
  host.PlayKeys(script);
  std::thread closer([&host] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    host.Quit();
  });
  bool quit = false;
  try {
    console::LineInput("What is your name");
  } catch (const console::ProgramEnded& end) {
    quit = end.quit;
  }
  closer.join();
  host.JoinKeys();
  EXPECT_TRUE(quit);
  EXPECT_TRUE(host.released());
}

// Only tests start the console again, but a host may still be delivering a key to the
// console it had: a restart must leave nothing freed behind that call, and the new run
// starts without the old run's keys.
TEST(Threaded, RestartWhileKeysArriveStartsClean) {
  host::ThreadedHost host;
  Script flood;
  for (int i = 0; i < 500; ++i) AddPress(flood, 50'000, Char('a'));
  console::StartConsole(host);
  host.PlayKeys(flood);
  for (int i = 0; i < 300; ++i) {
    console::StartConsole(host);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  host.JoinKeys();
  console::StartConsole(host);
  console::SetScreenMode(console::kPlayMode);
  Script typed;
  AddTyped(typed, 1 * kMs, "ok\r");
  host.PlayKeys(typed);
  std::string entry;
  try {
    entry = console::LineInput("What is your name");
  } catch (const console::ProgramEnded&) {
  }
  host.JoinKeys();
  EXPECT_EQ(entry, "ok");
}

}  // namespace
}  // namespace quorvane::testing
