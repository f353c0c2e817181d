// The sound guide: the bonus game by ear, for a player who cannot see the screen. From
// the trail's head, its heading and what is lit around it, the cue of each step; and the
// voice that turns cues into stereo sound. Every host that guides plays these same cues
// (docs/sound-guide.md says what each sound means).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"

namespace quorvane::host {

namespace guide {
// The tone ahead: kLowHz while kFarPixels or more lie free straight ahead, rising by
// kOctaves as the way closes, faster over the last pixels.
inline constexpr int kFarPixels = 400;
inline constexpr double kLowHz = 220.0;  // A3
inline constexpr double kOctaves = 3.0;  // A6 at the wall
// Its pulses, per second, from the open way to the wall.
inline constexpr double kSlowPulses = 2.0;
inline constexpr double kFastPulses = 16.0;
// Something lit (or the edge) closer than this beside the head hums in that ear.
inline constexpr int kSidePixels = 64;
inline constexpr double kSideHz = 131.0;  // C3, under every tone ahead
// A turn's click: a short high ping in the ear of the side turned to.
inline constexpr double kClickHz = 3000.0;
inline constexpr int kClickMs = 30;
// Levels, as fractions of full scale: the side hum and the click stay under the tone.
inline constexpr double kToneLevel = 0.22;
inline constexpr double kSideLevel = 0.12;
inline constexpr double kClickLevel = 0.3;
inline constexpr double kBeepLevel = 0.18;
}  // namespace guide

enum class GuideTurn : int8_t { kNone, kLeft, kRight, kBack };

// One step's cue.
struct GuideCue {
  int ahead = 0;       // steps straight on before the crash: 0 means the next one crashes
  int left_free = 0;   // free pixels on the head's left, counted up to guide::kSidePixels
  int right_free = 0;  // and on its right
  double pitch_hz = 0;
  double pulses_per_second = 0;
  double left_level = 0;  // the side hums, 0 (nothing close) to 1 (lit right beside)
  double right_level = 0;
  GuideTurn turn = GuideTurn::kNone;  // the heading changed since the step before
};

// The tone and pulse rate for `ahead` free steps, and a side hum's level for `free`
// pixels beside the head.
double GuidePitch(int ahead);
double GuidePulses(int ahead);
double GuideSideLevel(int free);

// The steps the head can make from where it stands, going `heading`, before it meets a
// lit pixel or the field's edge, counted up to `limit`.
int FreeSteps(const TrailHead& head, char heading, const uint8_t* pixels, int width, int height,
              int limit);

// The cue of a step; `previous_heading` is the heading told at the step before (0 at the
// first step: no turn).
GuideCue CueFor(const TrailHead& head, char previous_heading, const uint8_t* pixels, int width,
                int height);

// Follows one run's steps, so each cue knows the turn since the step before.
class SoundGuide {
 public:
  GuideCue Step(const TrailHead& head, const uint8_t* pixels, int width, int height) {
    const GuideCue cue = CueFor(head, heading_, pixels, width, height);
    heading_ = head.heading;
    return cue;
  }
  void Reset() { heading_ = 0; }

 private:
  char heading_ = 0;
};

// The cues as sound: interleaved stereo frames, left then right. One thread renders; the
// cues come to it from the host (under the host's own lock).
class GuideVoice {
 public:
  explicit GuideVoice(int sample_rate);

  // The step's cue: the tone glides to it, a turn clicks.
  void Play(const GuideCue& cue);
  // Fades out within a few milliseconds: the pause, the end of the bonus game.
  void Silence();
  // The game's beep, mixed in (a host with one sound device for both).
  void Beep(int hertz, int milliseconds);

  // Writes `frames` stereo frames, each sample in -1..1.
  void Render(float* stereo, int frames);
  // Nothing sounds nor will until the next Play or Beep: the output is exact silence.
  bool Quiet() const;

 private:
  const double rate_;
  const double glide_;  // the fraction of the way to a target taken each sample
  bool playing_ = false;
  double pitch_target_ = guide::kLowHz, pitch_ = guide::kLowHz;
  double pulses_ = guide::kSlowPulses;
  double tone_target_ = 0, tone_ = 0;
  double side_target_[2] = {0, 0}, side_[2] = {0, 0};
  double tone_phase_ = 0, pulse_phase_ = 0, side_phase_ = 0, click_phase_ = 0;
  int click_left_ = 0;  // samples of the click still to sound
  double click_pan_[2] = {0, 0};
  int beep_left_ = 0;  // samples of the beep still to sound
  int beep_half_period_ = 1;
  int beep_count_ = 0;
};

// Where a host's guide sounds: a sound device of its own, opened before the game starts
// and closed after it ends.
class GuideSound {
 public:
  virtual ~GuideSound() = default;
  // Game thread, never blocks: a step's cue, or silence (the pause, the end of the bonus
  // game). True when the host's own thread should call Update soon.
  virtual bool Cue(const GuideCue& cue) = 0;
  virtual bool Silence() = 0;
  // The host's own thread: runs or pauses the device as the sound needs it.
  virtual void Update(uint64_t now_ns) = 0;
  // When Update wants to be called again (a fade ending); kNoDeadline for never.
  virtual uint64_t check_at_ns() const = 0;
};

// The one line for a guide that plays where the player is not: a game in a terminal
// reached over SSH plays it through the sound device of the machine it runs on. It fits
// 80 columns, so a terminal can show it under the game's picture.
inline constexpr std::string_view kSoundGuideElsewhereLine =
    "quorvane: over SSH the sound guide sounds on the game's machine, not on yours";
// Whether this run came over SSH (SSH_CONNECTION or SSH_TTY set).
bool RunsOverSsh();
// The line a host that plays the guide on this machine says once, at the start, when the
// player is elsewhere (over SSH); empty when there is nothing to say.
std::string_view SoundGuideElsewhereNotice();

}  // namespace quorvane::host
