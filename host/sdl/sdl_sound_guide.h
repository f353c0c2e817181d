// The sound guide through SDL audio: one stereo device, fed by a callback that renders the
// guide's voice (and the beep, when the guide has the device). The device runs only while
// something sounds; it is paused otherwise, and never opened when the guide is off.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/sound_guide.h"

namespace quorvane::host {

class GuideSpeaker final : public GuideSound {
 public:
  GuideSpeaker() = default;
  ~GuideSpeaker() override;
  GuideSpeaker(const GuideSpeaker&) = delete;
  GuideSpeaker& operator=(const GuideSpeaker&) = delete;

  // Main thread, before the game starts: opens the device, paused, starting SDL's audio
  // (alone, with no video, for a host that has no window). False, with the reason in
  // *error, when there is no sound to be had.
  bool Open(std::string* error);
  bool is_open() const { return device_ != 0; }

  // Game thread, never blocks. A step's cue, or silence (the pause, the end of the bonus
  // game). Each returns true when the device should start running: the host then wakes
  // its main thread, which calls Update.
  bool Cue(const GuideCue& cue) override;
  bool Silence() override;
  // Any thread, never blocks. The game's beep.
  void Beep();

  // Main thread: runs or pauses the device as the sound needs it.
  void Update(uint64_t now_ns) override;
  // Main thread: when Update wants to look again (a fade ending); kNoDeadline for never.
  uint64_t check_at_ns() const override { return check_at_ns_; }

 private:
  static void Fill(void* self, Uint8* stream, int length);
  void Render(float* stereo, int frames);

  SDL_AudioDeviceID device_ = 0;
  bool audio_started_ = false;  // SDL's audio, by Open: ended with the speaker

  // What the game thread left for the callback: each side holds the lock only to copy.
  struct Mailbox {
    GuideCue cue;
    uint32_t cues = 0;      // counts the cues posted
    uint32_t silences = 0;  // counts the silences posted
  };
  std::mutex mailbox_mutex_;
  Mailbox mailbox_;
  std::atomic<bool> wanted_{false};  // the guide sounds, or a beep waits
  std::atomic<bool> quiet_{true};    // the callback's last buffer ended in silence
  std::atomic<uint32_t> beeps_posted_{0};
  std::atomic<uint32_t> beeps_taken_{0};  // by the callback

  // The callback's own.
  std::optional<GuideVoice> voice_;
  Mailbox taken_;

  // Main thread.
  bool running_ = false;
  uint64_t check_at_ns_ = UINT64_MAX;
};

}  // namespace quorvane::host
