// The keys a host's keyboard side meets before the console has attached. The window shows
// before the game thread has started the console; a key typed the moment it appears (or
// pressed while a loaded machine is slow to start that thread) is kept and handed on,
// in order, before any later key, instead of being lost.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "host/host.h"

namespace quorvane::host {

class KeyHandOff {
 public:
  // As many as the console's key buffer holds: more than anyone types in that moment.
  static constexpr size_t kKeptKeys = 1024;

  // Game thread, never blocks. The console's keyboard side from now on. The host then
  // wakes its keyboard thread, which hands on what was kept (HandOnKept).
  void Attach(KeyboardSink* sink) { sink_.store(sink); }
  KeyboardSink* sink() const { return sink_.load(); }

  // Keyboard thread, never blocks. Hands the key to the sink after the ones kept, or
  // keeps it while no sink is attached (a key past kKeptKeys is dropped).
  void Key(const PcKey& key);
  // Keyboard thread, never blocks. Hands on the keys kept, once a sink is attached.
  // Call it after every wake of the keyboard thread: the sink's attaching is one.
  void HandOnKept();
  size_t kept() const { return kept_count_; }

 private:
  std::atomic<KeyboardSink*> sink_{nullptr};
  // Keyboard thread only.
  std::array<PcKey, kKeptKeys> kept_{};
  size_t kept_count_ = 0;
};

}  // namespace quorvane::host
