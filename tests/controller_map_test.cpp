/*
 * Checks that pad readings come out as the right key presses and releases. The maps' callbacks
 * append to one list, which Take turns into text such as "6+ 2+" and empties, so the next
 * comparison sees only newer keys. One test replays the shared table; the others drive the
 * fixture's own map to check key fields, releasing everything and out-of-range input.
 */
#include "host/controller_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller_cases.h"
#include "pc/key_codes.h"

namespace quorvane::host {
namespace {

// A key as the table names it, or "?" for one no control sends.
std::string NameOf(const PcKey& key) {
  std::string name = "?";
  // The same scan code behind 0xE0 is another key: an extended kKeypad8 is the separate Up and
  // stays "?".
  if (!key.extended) {
    switch (key.scan) {
      case pc::scan::kKeypad8:
        name = "8";
        break;
      case pc::scan::kKeypad4:
        name = "4";
        break;
      case pc::scan::kKeypad6:
        name = "6";
        break;
      case pc::scan::kKeypad2:
        name = "2";
        break;
      case pc::scan::kEnter:
        name = "Enter";
        break;
      case pc::scan::kF1:
        name = "F1";
        break;
      default:
        break;
    }
  } else if (key.scan == pc::scan::kNumLock) {
    name = "Pause";
  }
  return name + (key.down ? "+" : "-");
}

class ControllerMapTest : public ::testing::Test {
 protected:
  std::string Take() {
    std::string s;
    for (const PcKey& key : sent_) s += (s.empty() ? "" : " ") + NameOf(key);
    sent_.clear();
    return s;
  }
  std::vector<PcKey> sent_;
  // Declared after sent_, so it is destroyed first and its callback never outlives the list it
  // writes to.
  ControllerMap map_{[this](const PcKey& key) { sent_.push_back(key); }};
};

TEST_F(ControllerMapTest, FollowsTheTable) {
  for (const cases::Case& c : cases::Table()) {
    // A fresh map for each case, so no held key or stick latch carries over from the last.
    ControllerMap map([this](const PcKey& key) { sent_.push_back(key); });
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const cases::Step& step = c.steps[i];
      // Must come before the reading: it decides whether a south press in that reading sends Enter
      // or F1.
      map.LineEntryActive(step.line_entry);
      if (step.gone) {
        map.Remove(step.pad);
      } else {
        map.Read(step.pad, PadReading{step.buttons, step.x, step.y});
      }
      EXPECT_EQ(Take(), step.keys) << c.name << ", step " << i + 1;
      EXPECT_EQ(map.held(), step.held) << c.name << ", step " << i + 1;
    }
  }
}

TEST_F(ControllerMapTest, KeysAreThoseOfThePcKeyboard) {
  map_.LineEntryActive(true);
  map_.Read(0, {kPadSouth | kPadUp | kPadStart, 0, 0});
  ASSERT_EQ(sent_.size(), 3u);
  // The keypad's 8 with Num Lock off: the up arrow's extended code, no character.
  EXPECT_EQ(sent_[0].kind, PcKey::Kind::kOrdinary);
  EXPECT_EQ(sent_[0].character, 0);
  EXPECT_EQ(sent_[0].keycode, pc::code::kUp);
  // Enter types a carriage return.
  EXPECT_EQ(sent_[1].character, '\r');
  // Start: the pause key.
  EXPECT_EQ(sent_[2].kind, PcKey::Kind::kPause);
  sent_.clear();
  map_.Read(0, {});
  ASSERT_EQ(sent_.size(), 3u);
  // A release carries no character or key code, even for Enter, whose press typed a carriage
  // return.
  for (const PcKey& key : sent_) {
    EXPECT_FALSE(key.down);
    EXPECT_EQ(key.character, 0);
    EXPECT_EQ(key.keycode, 0);
  }
}

TEST_F(ControllerMapTest, ReleaseAllLetsGoAndTheNextReadingPressesAgain) {
  map_.Read(0, {kPadRight, 0, 0});
  map_.Read(1, {0, 0, 30000});
  EXPECT_EQ(Take(), "6+ 2+");
  map_.ReleaseAll();
  EXPECT_EQ(Take(), "6- 2-");
  EXPECT_EQ(map_.held(), 0u);
  // The stick's latch went too: back at rest between the thresholds it presses nothing.
  map_.Read(1, {0, 0, 14000});
  EXPECT_EQ(Take(), "");
  // The same bits as before ReleaseAll press again, because the map forgot that they were held.
  map_.Read(0, {kPadRight, 0, 0});
  EXPECT_EQ(Take(), "6+");
}

TEST_F(ControllerMapTest, ReadingsOutOfRangeAreClampedAndAPadNeverSeenIsRemovedSafely) {
  map_.Read(0, {0, -1000000, 1000000});
  EXPECT_EQ(Take(), "4+ 2+");
  // Pad 7 was never read: removing it sends nothing and leaves pad 0's keys held until its own
  // removal.
  map_.Remove(7);
  EXPECT_EQ(Take(), "");
  map_.Remove(0);
  EXPECT_EQ(Take(), "4- 2-");
}

}  // namespace
}  // namespace quorvane::host
