// The keys a host meets before the console attaches: kept in order and handed on first.
#include "host/key_handoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quorvane::host::KeyboardSink;
using quorvane::host::KeyHandOff;
using quorvane::host::PcKey;

struct RecordingSink final : KeyboardSink {
  std::vector<uint8_t> scans;
  void OnKey(const PcKey& key) override { scans.push_back(key.scan); }
  void OnQuit() override {}
};

PcKey Key(uint8_t scan) {
  PcKey key;
  key.scan = scan;
  return key;
}

// The window showed and keys came while the game thread was still starting the console.
TEST(KeyHandOff, KeysBeforeTheConsoleAttachesReachItInOrder) {
  KeyHandOff handoff;
  RecordingSink sink;
  handoff.Key(Key(0x2F));  // v, the moment the window appears
  handoff.Key(Key(0x16));
  EXPECT_EQ(handoff.kept(), 2u);
  handoff.Attach(&sink);
  EXPECT_TRUE(sink.scans.empty()) << "handed on only by the keyboard thread";
  handoff.HandOnKept();  // the keyboard thread, woken by the attaching
  EXPECT_EQ(sink.scans, (std::vector<uint8_t>{0x2F, 0x16}));
  EXPECT_EQ(handoff.kept(), 0u);
  handoff.HandOnKept();
  EXPECT_EQ(sink.scans.size(), 2u) << "handed on once";
}

// A key that comes after the attaching but before the wake is handled goes after the kept.
TEST(KeyHandOff, AKeyBeforeTheWakeGoesAfterTheKeptOnes) {
  KeyHandOff handoff;
  RecordingSink sink;
  handoff.Key(Key(0x2F));
  handoff.Attach(&sink);
  handoff.Key(Key(0x16));
  EXPECT_EQ(sink.scans, (std::vector<uint8_t>{0x2F, 0x16}));
}

TEST(KeyHandOff, AttachedKeysGoStraightThrough) {
  KeyHandOff handoff;
  RecordingSink sink;
  handoff.HandOnKept();  // nothing kept, no sink: nothing happens
  handoff.Attach(&sink);
  handoff.Key(Key(0x1C));
  EXPECT_EQ(sink.scans, (std::vector<uint8_t>{0x1C}));
  EXPECT_EQ(handoff.kept(), 0u);
}

// More keys than the console's buffer before it is there: the first ones are kept.
TEST(KeyHandOff, KeepsAtMostABufferOfKeys) {
  KeyHandOff handoff;
  RecordingSink sink;
  for (size_t i = 0; i < KeyHandOff::kKeptKeys + 5; ++i) handoff.Key(Key(static_cast<uint8_t>(i)));
  EXPECT_EQ(handoff.kept(), KeyHandOff::kKeptKeys);
  handoff.Attach(&sink);
  handoff.HandOnKept();
  ASSERT_EQ(sink.scans.size(), KeyHandOff::kKeptKeys);
  EXPECT_EQ(sink.scans[0], 0);
  EXPECT_EQ(sink.scans[KeyHandOff::kKeptKeys - 1], static_cast<uint8_t>(KeyHandOff::kKeptKeys - 1));
}

}  // namespace
