/*
 * Runs the console against a virtual clock and a time-ordered key script, and records what it is
 * given so a test can look at it. WaitUntil drives it: instead of sleeping it moves the clock to
 * the next scripted key or to the deadline, and hands keys that have come due to the attached
 * sink. Local time is worked out from the same clock, so a run does not depend on real time.
 * Frames and text are copied as they arrive, since the caller's buffers are not kept.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstring>

#include "host/key_table.h"
#include "host/pc_keyboard.h"

namespace quorvane::host {

HeadlessHost::HeadlessHost() = default;

// Keys with equal times stay in the order they were added, which PressAt relies on to have the
// key-down delivered before its release.
void HeadlessHost::KeyAt(uint64_t at_ns, const PcKey& key) {
  script_.emplace(at_ns, key);
}

void HeadlessHost::PressAt(uint64_t at_ns, PcKey key) {
  key.down = true;
  KeyAt(at_ns, key);
  PcKey up = key;
  up.down = false;
  up.character = 0;
  KeyAt(at_ns, up);
}

void HeadlessHost::TypeAt(uint64_t at_ns, std::string_view text, uint64_t spacing_ns) {
  for (char ch : text) {
    // The cast keeps bytes above 127 from turning negative where char is signed.
    PressAt(at_ns, KeyForCharacter(static_cast<uint8_t>(ch)));
    at_ns += spacing_ns;
  }
}

// With no sink attached the key is dropped, not kept for later.
void HeadlessHost::Deliver(const PcKey& key) {
  if (sink_ != nullptr) sink_->OnKey(key);
}

void HeadlessHost::Quit() {
  if (sink_ != nullptr) sink_->OnQuit();
}

void HeadlessHost::SetInput(std::string bytes, bool ended) {
  input_redirected_ = true;
  input_ = std::move(bytes);
  input_position_ = 0;
  input_ended_ = ended;
}

void HeadlessHost::Present(const uint8_t* pixels, int width, int height, int first_row,
                           int end_row) {
  // Only the rows named as changed are taken, as a real host does: a row written and
  // not named stays as it was shown before.
  const size_t size = static_cast<size_t>(width) * height;
  // A changed height shows up as a changed size, so either dimension changing copies the whole
  // frame.
  if (width != frame_width_ || frame_.size() != size) {
    frame_.assign(pixels, pixels + size);
    frame_width_ = width;
  } else {
    first_row = std::max(first_row, 0);
    end_row = std::min(end_row, height);
    for (int y = first_row; y < end_row; ++y) {
      const size_t at = static_cast<size_t>(y) * width;
      std::memcpy(frame_.data() + at, pixels + at, static_cast<size_t>(width));
    }
  }
  released_ = false;  // a frame after ReleaseDisplay takes the display again
}

void HeadlessHost::TrailStep(const TrailHead& head, const uint8_t* pixels, int width, int height) {
  // The -1 stays when there are no pixels or the head lies outside the frame.
  ToldStep step{head, -1, now_};
  if (pixels && head.x >= 0 && head.y >= 0 && head.x < width && head.y < height) {
    step.lit_under_head = pixels[static_cast<size_t>(head.y) * width + head.x];
  }
  trail_steps_.push_back(step);
  if (on_trail_step) on_trail_step(head, pixels, width, height);
}

void HeadlessHost::ReleaseDisplay() {
  released_ = true;
  frame_at_release_ = frame_;
}

TimeOfDay HeadlessHost::LocalTime() {
  // The start of day plus the virtual clock, to the hundredth.
  const uint64_t start =
      ((start_of_day_.hours * 60ULL + start_of_day_.minutes) * 60ULL + start_of_day_.seconds) *
          100ULL +
      start_of_day_.hundredths;
  // One hundredth is 10,000,000 ns: a start of 12:00:00.00 is 4,320,000, and 1.5 s on the clock
  // adds 150, giving 12:00:01.50.
  return TimeOfDayFromHundredths(start + now_ / 10'000'000ULL);
}

TimeOfDay TimeOfDayFromHundredths(uint64_t hundredths) {
  // A day has 8,640,000 hundredths, so 8,640,150 wraps to 00:00:01.50.
  const uint64_t total = hundredths % (24ULL * 360000ULL);
  TimeOfDay t;
  t.hundredths = static_cast<int>(total % 100);
  t.seconds = static_cast<int>(total / 100 % 60);
  t.minutes = static_cast<int>(total / 6000 % 60);
  t.hours = static_cast<int>(total / 360000);
  return t;
}

void HeadlessHost::DeliverDue() {
  while (!script_.empty() && script_.begin()->first <= now_) {
    const PcKey key = script_.begin()->second;
    // Removed before delivery, so the script is already consistent if the sink's handling leads
    // back to it.
    script_.erase(script_.begin());
    Deliver(key);
  }
}

void HeadlessHost::PresentText(const TextScreen& screen) {
  const size_t cells = static_cast<size_t>(screen.columns) * screen.rows;
  text_.columns = screen.columns;
  text_.rows = screen.rows;
  text_.characters.assign(reinterpret_cast<const char*>(screen.characters), cells);
  text_.colours.assign(screen.colours, screen.colours + cells);
  text_.graphics.assign(screen.graphics, screen.graphics + cells);
  text_.cursor_row = screen.cursor_row;
  text_.cursor_column = screen.cursor_column;
  text_.cursor_insert = screen.cursor_insert;
  ++text_.presents;
}

void HeadlessHost::WaitUntil(uint64_t deadline_ns, bool watch_input) {
  if (on_wait) on_wait();
  DeliverDue();
  // Tested after the due keys, so a wake they cause ends this wait.
  if (woken_.exchange(false)) return;
  if (watch_input && input_position_ < input_.size()) return;
  if (watch_input && input_ended_) return;
  // kNoDeadline is the largest value, so with no deadline any remaining key qualifies.
  if (!script_.empty() && script_.begin()->first <= deadline_ns) {
    now_ = std::max(now_, script_.begin()->first);
    DeliverDue();
    // This return already answers a wake raised during delivery; left set, it would cut the next
    // wait short.
    woken_.store(false);
    return;
  }
  if (deadline_ns == kNoDeadline) {
    // Nothing will ever come: the run ends as a closed window would end it.
    Quit();
    woken_.store(false);
    return;
  }
  // A deadline already past leaves the clock alone, so it never runs backwards here.
  now_ = std::max(now_, deadline_ns);
}

long HeadlessHost::ReadInput(uint8_t* buffer, size_t n) {
  if (input_position_ >= input_.size()) return input_ended_ ? 0 : -1;
  const size_t count = std::min(n, input_.size() - input_position_);
  std::memcpy(buffer, input_.data() + input_position_, count);
  input_position_ += count;
  return static_cast<long>(count);
}

namespace {

// The key of a US keyboard that types a character, as MapPcKey reports it.
PcKey KeyTyping(uint8_t character) {
  return MapPcKey(UsKeyTyping(character));
}

}  // namespace

PcKey KeyForCharacter(uint8_t character) {
  return KeyTyping(character);
}

PcKey KeyForCode(uint8_t keycode, bool extended, uint8_t scan) {
  PcKey key;
  key.keycode = keycode;
  key.extended = extended;
  key.scan = scan;
  return key;
}

}  // namespace quorvane::host
