/*
 * Stores keys in a fixed array until a sink is attached, then replays them from the array's start
 * and resets the count.
 */
#include "host/key_handoff.h"

namespace quorvane::host {

void KeyHandOff::Key(const PcKey& key) {
  HandOnKept();
  if (KeyboardSink* sink = sink_.load()) {
    sink->OnKey(key);
  } else if (kept_count_ < kept_.size()) {
    kept_[kept_count_++] = key;
  }
}

void KeyHandOff::HandOnKept() {
  if (kept_count_ == 0) return;
  KeyboardSink* sink = sink_.load();
  if (sink == nullptr) return;
  for (size_t i = 0; i < kept_count_; ++i) sink->OnKey(kept_[i]);
  kept_count_ = 0;
}

}  // namespace quorvane::host
