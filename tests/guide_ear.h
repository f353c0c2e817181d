// Listening to the sound guide as a player does, from the stereo sound alone: the pitch
// of the tone ahead, the hum in each ear, a turn's click. For the tests that steer by ear
// and the ones that measure the guide.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/sound_guide.h"

namespace quorvane::testing {

inline constexpr double kPi = 3.141592653589793;

// The Hann window of n samples, computed once for each length in use.
inline const std::vector<double>& HannWindow(int n) {
  static thread_local std::vector<double> window;
  if (static_cast<int>(window.size()) != n) {
    window.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (n - 1));
  }
  return window;
}

// The amplitude of the component at `hertz` in `n` samples (every `stride`-th), Hann
// windowed, so a neighbouring sound leaks little.
inline double Amplitude(const float* samples, int n, int stride, double hertz, double rate) {
  const std::vector<double>& hann = HannWindow(n);
  const double k = 2.0 * std::cos(2.0 * kPi * hertz / rate);
  double s1 = 0, s2 = 0, window_sum = 0;
  for (int i = 0; i < n; ++i) {
    window_sum += hann[i];
    const double s0 = samples[static_cast<size_t>(i) * stride] * hann[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / window_sum;
}

struct Heard {
  double pitch_hz = 0;       // the strongest tone between the hum and the click
  double tone = 0;           // its amplitude
  double hum[2] = {0, 0};    // the side hum, left and right ear
  double click[2] = {0, 0};  // the click's ping, left and right ear
};

// What a window of interleaved stereo frames sounds like.
inline Heard Listen(const float* stereo, int frames, double rate) {
  Heard heard;
  std::vector<float> mono(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  // A coarse search by 1/48 octave, then a finer one around the best.
  double best = 0, best_hz = 0;
  const double top = host::guide::kLowHz * std::exp2(host::guide::kOctaves + 0.25);
  for (double hz = host::guide::kLowHz * 0.9; hz < top; hz *= std::exp2(1.0 / 48)) {
    const double a = Amplitude(mono.data(), frames, 1, hz, rate);
    if (a > best) best = a, best_hz = hz;
  }
  for (double hz = best_hz * std::exp2(-1.0 / 48); hz < best_hz * std::exp2(1.0 / 48);
       hz *= std::exp2(1.0 / 960)) {
    const double a = Amplitude(mono.data(), frames, 1, hz, rate);
    if (a > heard.tone) heard.tone = a, heard.pitch_hz = hz;
  }
  for (int ear = 0; ear < 2; ++ear) {
    heard.hum[ear] = Amplitude(stereo + ear, frames, 2, host::guide::kSideHz, rate);
    heard.click[ear] = Amplitude(stereo + ear, frames, 2, host::guide::kClickHz, rate);
  }
  return heard;
}

// The free steps ahead that a pitch stands for: the guide's pitch rule turned round.
inline double AheadForPitch(double hertz) {
  const double closeness =
      std::clamp(std::log2(hertz / host::guide::kLowHz) / host::guide::kOctaves, 0.0, 1.0);
  return host::guide::kFarPixels * (1.0 - closeness) * (1.0 - closeness);
}

}  // namespace quorvane::testing
