// A host without a window, for tests: a virtual clock, scripted keys, redirected input
// and output held in memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace quorvane::host {

class HeadlessHost final : public Host {
 public:
  HeadlessHost();

  // The script. Keys are delivered when the virtual clock reaches their time, which
  // it does inside the game's waits. Times are nanoseconds of the virtual clock.
  void KeyAt(uint64_t at_ns, const PcKey& key);
  // A key-down and its release at the same moment.
  void PressAt(uint64_t at_ns, PcKey key);
  // Types each byte of a code page 437 text as a key press, one every `spacing_ns`.
  void TypeAt(uint64_t at_ns, std::string_view text, uint64_t spacing_ns = 1'000'000);
  // Delivers a key at once, from the caller's thread.
  void Deliver(const PcKey& key);
  // Ends the run from outside, as a closed window does.
  void Quit();

  void SetLocalTimeAtStart(TimeOfDay t) { start_of_day_ = t; }
  // Redirected standard input with these bytes; more may follow until EndInput.
  void SetInput(std::string bytes, bool ended = true);
  void SetOutputRedirected(bool on) { output_redirected_ = on; }

  const std::string& output() const { return output_; }
  // The transcript and the line entry's notices in the order given: "line TEXT",
  // "open TEXT", "entry on", "entry off".
  const std::vector<std::string>& notices() const { return notices_; }
  // Each change of the game's wait for any key, with the virtual time it came.
  struct AnyKeyWait {
    bool waiting;
    uint64_t at_ns;
    bool operator==(const AnyKeyWait&) const = default;
  };
  const std::vector<AnyKeyWait>& any_key_waits() const { return any_key_waits_; }
  int beeps() const { return beeps_.load(); }
  int cursor_arrows_ignored() const { return cursor_arrows_ignored_.load(); }
  bool released() const { return released_; }
  // The frame as presented so far (the rows each Present named as changed), and as it
  // was when the display was given back: what the player saw last.
  const std::vector<uint8_t>& last_frame() const { return frame_; }
  const std::vector<uint8_t>& frame_at_release() const { return frame_at_release_; }
  // The screen as text, as last given by PresentText.
  struct TextRecord {
    int columns = 0, rows = 0;
    std::string characters;  // row by row, code page 437
    std::vector<uint8_t> colours, graphics;
    int cursor_row = 0, cursor_column = 0;
    bool cursor_insert = false;
    int presents = 0;  // how many times it was given
    // A row of the characters (from 1), and whether a cell holds graphics.
    std::string Row(int row) const {
      return characters.substr(static_cast<size_t>(row - 1) * columns, columns);
    }
    bool Graphics(int row, int column) const {
      return graphics[static_cast<size_t>(row - 1) * columns + (column - 1)] != 0;
    }
  };
  const TextRecord& text() const { return text_; }
  uint64_t now() const { return now_; }
  void Advance(uint64_t ns) { now_ += ns; }

  // Called at the start of every wait of the game, on the game thread: a test may look
  // at the screen there and add keys to the script.
  std::function<void()> on_wait;

  // Host contract.
  void Attach(KeyboardSink* sink) override { sink_ = sink; }
  void Present(const uint8_t* pixels, int width, int height, int first_row, int end_row) override;
  void PresentText(const TextScreen& screen) override;
  void ReleaseDisplay() override;
  uint64_t MonotonicNanos() override { return now_; }
  TimeOfDay LocalTime() override;
  void WaitUntil(uint64_t deadline_ns, bool watch_input) override;
  void Wake() override { woken_.store(true); }
  void Beep() override { beeps_.fetch_add(1); }
  void CursorArrowsIgnored() override { cursor_arrows_ignored_.fetch_add(1); }
  // A test sees the end at once unless it asks for the desktop's hold of the last picture.
  bool keeps_last_picture = true;
  bool KeepsLastPicture() override { return keeps_last_picture; }
  bool InputRedirected() override { return input_redirected_; }
  bool OutputRedirected() override { return output_redirected_; }
  long ReadInput(uint8_t* buffer, size_t n) override;
  void WriteOutput(std::string_view utf8) override { output_.append(utf8); }
  void TranscriptLine(std::string_view utf8, bool open) override {
    notices_.push_back((open ? "open " : "line ") + std::string(utf8));
  }
  void LineEntryActive(bool active, bool number) override {
    notices_.push_back(!active ? "entry off" : number ? "number entry on" : "entry on");
  }
  void PauseChanged(bool paused) override { notices_.push_back(paused ? "paused" : "going on"); }
  void ArrowKeysTrapped() override { notices_.push_back("arrows trapped"); }
  void AnyKeyWaited(bool waiting) override { any_key_waits_.push_back({waiting, now_}); }
  void TrailStep(const TrailHead& head, const uint8_t* pixels, int width, int height) override;
  void TrailEnded() override { ++trail_ended_; }

  // The bonus game's steps as told, each with its pixel of the frame lit or not then, and
  // how often its end was told.
  struct ToldStep {
    TrailHead head;
    int lit_under_head = -1;  // the colour at the head's pixel when told
    uint64_t at_ns = 0;
  };
  const std::vector<ToldStep>& trail_steps() const { return trail_steps_; }
  int trail_ended() const { return trail_ended_; }
  // Called at each told step with the frame as it stands, on the game thread.
  std::function<void(const TrailHead&, const uint8_t*, int, int)> on_trail_step;

 private:
  void DeliverDue();

  KeyboardSink* sink_ = nullptr;
  uint64_t now_ = 0;
  std::multimap<uint64_t, PcKey> script_;
  std::atomic<bool> woken_{false};
  std::atomic<int> beeps_{0};
  std::atomic<int> cursor_arrows_ignored_{0};
  TimeOfDay start_of_day_{12, 0, 0, 0};
  bool input_redirected_ = false;
  bool input_ended_ = true;
  std::string input_;
  size_t input_position_ = 0;
  bool output_redirected_ = false;
  std::string output_;
  std::vector<std::string> notices_;
  std::vector<AnyKeyWait> any_key_waits_;
  bool released_ = false;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> frame_at_release_;
  int frame_width_ = 0;
  TextRecord text_;
  std::vector<ToldStep> trail_steps_;
  int trail_ended_ = 0;
};

// The time of day a count of hundredths of a second since midnight stands for (any
// count: whole days are dropped).
TimeOfDay TimeOfDayFromHundredths(uint64_t hundredths);

// A PcKey for a typed code page 437 byte: what MapPcKey gives for the key of a US
// keyboard that types it.
PcKey KeyForCharacter(uint8_t character);
// A PcKey for a key without a character (an extended key code such as 72 for Up).
PcKey KeyForCode(uint8_t keycode, bool extended, uint8_t scan);

}  // namespace quorvane::host
