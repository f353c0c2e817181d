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

// The bonus game's field: the last column and row its head can reach on each side.
struct TrailField {
  float left, top, right, bottom;
};
// Tells the host where the head stands and which way it goes, once a step. Not a
// statement of the game: no event point stands around it and it changes nothing the
// game sees.
void TellTrailHead(float x, float y, char heading, const TrailField& field);
// Tells the host the bonus game is over; the run's end tells it too, if not yet told.
void TellTrailEnded();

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

// Paces a loop of steps against a running schedule, a step lasting 1/steps_per_second.
// The game calls Count after the EventPoint of each count of a step's delay; the Count
// of the step's last count (counts_per_step) sleeps once, until the step's deadline.
// Every other Count is one comparison. A key-down ends the sleep at once: the press is
// taken there (its handler runs, a pause holds the game) and the sleep goes on to the
// deadline, so a turn is taken within a millisecond and the pace stays exact over a
// long run. With counts_per_step 1, each Count is one paced step.
class StepPacer {
 public:
  StepPacer(double steps_per_second, int counts_per_step);
  void Count(float count) {
    if (count >= last_count_) [[unlikely]]
      WaitForDeadline();
  }

 private:
  void WaitForDeadline();

  uint64_t step_ns_;
  float last_count_;
  uint64_t deadline_ = 0;  // the last step's; the next one starts there
  bool started_ = false;
};

}  // namespace quorvane::console
