// Pixels, circles, and the four keypad arrow keys as events between statements.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorvane::console {

void SetPixel(float x, float y, int colour);
int ReadPixel(float x, float y);  // the colour, or -1 off the screen
void DrawCircle(float x, float y, float radius, int colour);

// Key numbers of the keypad arrows.
inline constexpr int kArrowUp = 11;
inline constexpr int kArrowLeft = 12;
inline constexpr int kArrowRight = 13;
inline constexpr int kArrowDown = 14;

using ArrowHandler = void (*)();
void EnableArrowKey(int key_number);
void OnArrowKey(int key_number, ArrowHandler handler);

namespace detail {
extern std::atomic<bool> g_press_signal;
extern int g_dispatch_count;
void CollectAndDispatch();
}  // namespace detail

// Between every two statements of the bonus game: starts at most one waiting handler.
// With nothing pressed it costs one load of the signal and one test of the queue.
inline void EventPoint() {
  if (detail::g_press_signal.load(std::memory_order_relaxed) || detail::g_dispatch_count != 0)
      [[unlikely]] {
    detail::CollectAndDispatch();
  }
}

// Spreads a step's time over its delay counts: the trail game calls Count after the
// EventPoint of each count. A few counts of each step sleep until the schedule says
// go, or until the next key-down, so a press is taken within a millisecond while the
// pace stays exact over a long run.
class StepPacer {
 public:
  StepPacer(double steps_per_second, int counts_per_step);
  void Count(float count);

 private:
  uint64_t step_ns_;
  int counts_per_step_;
  int counts_per_slice_;
  uint64_t step_start_ = 0;
  bool started_ = false;
};

}  // namespace quorvane::console
