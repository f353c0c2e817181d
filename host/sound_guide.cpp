/*
 * Turns the free room around the trail's head into pitch, pulse and loudness figures, and
 * synthesises those as stereo samples. CueFor measures three directions with FreeSteps and maps
 * the counts through the Guide functions; GuideVoice::Play stores the result as targets, and
 * Render moves the sounding values towards them sample by sample. Play, Silence, Beep and Render
 * share the voice's fields with no lock of their own, so the caller must keep them from
 * overlapping.
 */
#include "host/sound_guide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorvane::host {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Headings clockwise from up: a turn's side is how far round the new one lies.
int Clockwise(char heading) {
  switch (heading) {
    case 'N':
      return 0;
    case 'R':
      return 1;
    case 'S':
      return 2;
    case 'L':
      return 3;
    default:
      return -1;
  }
}
constexpr char kClockwise[4] = {'N', 'R', 'S', 'L'};

// How close the way ahead is: 0 wide open, 1 at the wall. Square-rooted, so the last
// pixels move the pitch most.
double Closeness(int ahead) {
  // Clamped first, so the square root never sees a negative and more than 400 counts as wide open.
  // With 100 free, open is 0.25 and its root 0.5, so the closeness is 0.5.
  const double open = std::clamp(ahead, 0, guide::kFarPixels) / double{guide::kFarPixels};
  return 1.0 - std::sqrt(open);
}

}  // namespace

double GuidePitch(int ahead) {
  // The closeness scales an exponent, so equal changes in it are equal musical intervals: 400 free
  // gives 220 Hz, 100 gives about 622 Hz, 0 gives 1760 Hz.
  return guide::kLowHz * std::exp2(guide::kOctaves * Closeness(ahead));
}

double GuidePulses(int ahead) {
  return guide::kSlowPulses *
         std::exp2(std::log2(guide::kFastPulses / guide::kSlowPulses) * Closeness(ahead));
}

// Linear, unlike the way ahead: 16 free of 64 gives 0.75.
double GuideSideLevel(int free) {
  if (free >= guide::kSidePixels) return 0.0;
  return 1.0 - std::max(free, 0) / double{guide::kSidePixels};
}

int FreeSteps(const TrailHead& head, char heading, const uint8_t* pixels, int width, int height,
              int limit) {
  int dx = 0, dy = 0;
  switch (heading) {
    case 'N':
      dy = -1;
      break;
    case 'S':
      dy = 1;
      break;
    case 'L':
      dx = -1;
      break;
    case 'R':
      dx = 1;
      break;
    default:
      return 0;
  }
  int free = 0;
  // Starts one pixel past the head, so the head's own lit pixel doesn't stop the count. The
  // field's edges are inclusive.
  for (int x = head.x + dx, y = head.y + dy; free < limit; x += dx, y += dy) {
    if (x < head.left || x > head.right || y < head.top || y > head.bottom) break;
    // Off the frame counts as lit: no step goes there.
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height) break;
    if (pixels[static_cast<size_t>(y) * width + x] != 0) break;
    ++free;
  }
  return free;
}

GuideCue CueFor(const TrailHead& head, char previous_heading, const uint8_t* pixels, int width,
                int height) {
  GuideCue cue;
  const int now = Clockwise(head.heading);
  // An unknown heading yields the default cue, all zeros and no turn.
  if (now < 0) return cue;
  // Adding 3 modulo 4 is a quarter turn back without going negative. The sides are the head's own:
  // heading S, its left is R on the screen.
  const char left = kClockwise[(now + 3) % 4];
  const char right = kClockwise[(now + 1) % 4];
  cue.ahead = FreeSteps(head, head.heading, pixels, width, height, guide::kFarPixels);
  cue.left_free = FreeSteps(head, left, pixels, width, height, guide::kSidePixels);
  cue.right_free = FreeSteps(head, right, pixels, width, height, guide::kSidePixels);
  cue.pitch_hz = GuidePitch(cue.ahead);
  cue.pulses_per_second = GuidePulses(cue.ahead);
  cue.left_level = GuideSideLevel(cue.left_free);
  cue.right_level = GuideSideLevel(cue.right_free);
  const int before = Clockwise(previous_heading);
  if (before >= 0) {
    constexpr GuideTurn kByQuarters[4] = {GuideTurn::kNone, GuideTurn::kRight, GuideTurn::kBack,
                                          GuideTurn::kLeft};
    // Adding 4 keeps the index from going negative: from L (3) to N (0) is 0 - 3 + 4 = 1, a right
    // turn.
    cue.turn = kByQuarters[(now - before + 4) % 4];
  }
  return cue;
}

// glide_ is computed from rate_, so rate_ must stay declared before it. At 48000 Hz the glide is
// about 0.0052 a sample, which covers some 63% of the gap in 192 samples.
GuideVoice::GuideVoice(int sample_rate)
    : rate_(sample_rate > 0 ? sample_rate : 48000),
      // About 4 ms to a new target: no click from a step's change, no lag a player hears.
      glide_(1.0 - std::exp(-1.0 / (0.004 * rate_))) {}

void GuideVoice::Play(const GuideCue& cue) {
  if (!playing_) pitch_ = cue.pitch_hz;  // a fresh start sounds at once, without a glide
  playing_ = true;
  pitch_target_ = cue.pitch_hz;
  pulses_ = cue.pulses_per_second;
  tone_target_ = guide::kToneLevel;
  side_target_[0] = cue.left_level * guide::kSideLevel;
  side_target_[1] = cue.right_level * guide::kSideLevel;
  // A cue without a turn leaves a click already sounding to finish; a new turn restarts it.
  // Turning back clicks in both ears.
  if (cue.turn == GuideTurn::kNone) return;
  click_left_ = static_cast<int>(rate_ * guide::kClickMs / 1000);
  click_phase_ = 0;
  click_pan_[0] = cue.turn == GuideTurn::kRight ? 0.0 : 1.0;
  click_pan_[1] = cue.turn == GuideTurn::kLeft ? 0.0 : 1.0;
}

// The tone and hums fade through Render's glide, while the click is cut at once. A beep plays on.
void GuideVoice::Silence() {
  playing_ = false;
  tone_target_ = 0;
  side_target_[0] = side_target_[1] = 0;
  click_left_ = 0;
}

void GuideVoice::Beep(int hertz, int milliseconds) {
  beep_left_ = static_cast<int>(rate_ * milliseconds / 1000);
  // At least one sample, since Render divides by it. 800 Hz at 48000 gives 30 samples a half
  // period.
  beep_half_period_ = std::max(1, static_cast<int>(rate_ / (2.0 * std::max(hertz, 1))));
  beep_count_ = 0;
}

bool GuideVoice::Quiet() const {
  // The glide only approaches zero, so a threshold decides when a fade has ended: about 40 ms from
  // the full tone level.
  constexpr double kInaudible = 1e-5;
  return !playing_ && tone_ < kInaudible && side_[0] < kInaudible && side_[1] < kInaudible &&
         click_left_ == 0 && beep_left_ == 0;
}

void GuideVoice::Render(float* stereo, int frames) {
  const int click_length = static_cast<int>(rate_ * guide::kClickMs / 1000);
  const double click_decay = std::exp(-1.0 / (0.008 * rate_));  // 8 ms
  for (int i = 0; i < frames; ++i) {
    // Checked for each frame, so a fade ending inside the buffer leaves exact zeros after it.
    if (Quiet()) {
      tone_ = side_[0] = side_[1] = 0;
      stereo[2 * i] = stereo[2 * i + 1] = 0.0f;
      continue;
    }
    pitch_ += (pitch_target_ - pitch_) * glide_;
    tone_ += (tone_target_ - tone_) * glide_;
    side_[0] += (side_target_[0] - side_[0]) * glide_;
    side_[1] += (side_target_[1] - side_[1]) * glide_;
    // The pulse: the tone swells and ebbs between a fifth of its level and all of it.
    const double swell = 0.6 - 0.4 * std::cos(kTwoPi * pulse_phase_);
    const double tone = tone_ * swell * std::sin(kTwoPi * tone_phase_);
    const double hum = std::sin(kTwoPi * side_phase_);
    double left = tone + side_[0] * hum;
    double right = tone + side_[1] * hum;
    if (click_left_ > 0) {
      // Samples since the click began; click_length must be computed as in Play for this to start
      // at 0.
      const int t = click_length - click_left_;
      const double click =
          guide::kClickLevel * std::pow(click_decay, t) * std::sin(kTwoPi * click_phase_);
      left += click * click_pan_[0];
      right += click * click_pan_[1];
      click_phase_ += guide::kClickHz / rate_;
      click_phase_ -= std::floor(click_phase_);
      --click_left_;
    }
    if (beep_left_ > 0) {
      const double beep =
          (beep_count_ / beep_half_period_) % 2 ? -guide::kBeepLevel : guide::kBeepLevel;
      left += beep;
      right += beep;
      ++beep_count_;
      --beep_left_;
    }
    stereo[2 * i] = static_cast<float>(std::clamp(left, -1.0, 1.0));
    stereo[2 * i + 1] = static_cast<float>(std::clamp(right, -1.0, 1.0));
    tone_phase_ += pitch_ / rate_;
    // Phases count in cycles and keep only the fraction, so precision holds however long the voice
    // plays. Accumulating them also lets the pitch change without a jump in the wave.
    tone_phase_ -= std::floor(tone_phase_);
    pulse_phase_ += pulses_ / rate_;
    pulse_phase_ -= std::floor(pulse_phase_);
    side_phase_ += guide::kSideHz / rate_;
    side_phase_ -= std::floor(side_phase_);
  }
}

bool RunsOverSsh() {
  for (const char* name : {"SSH_CONNECTION", "SSH_TTY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

std::string_view SoundGuideElsewhereNotice() {
  return RunsOverSsh() ? kSoundGuideElsewhereLine : std::string_view{};
}

}  // namespace quorvane::host
