// guide_listener: hears the sound guide in what the real program played (SDL's disk audio
// driver: 48 kHz stereo 32-bit float frames, raw), as a player would, from the sound alone.
//
//   guide_listener rise FILE      the pitch rose steadily while the trail ran right, from
//                                 the open way to the wall, and silence followed the crash
//   guide_listener silent FILE    every sample is silence
//   guide_listener length FILE    prints how long the guide sounded, in seconds of sound
//   guide_listener gap FILE       prints the longest silence between the guide's first and
//                                 last tone, in seconds of sound
//   guide_listener await FILE     follows FILE as it grows until the guide's tone sounds
//   guide_listener steer FILE SECONDS
//                                 follows FILE as it grows and steers by ear: prints the
//                                 keypad key to press (KP_Up, KP_Left, KP_Right, KP_Down),
//                                 one a line, when the pitch says the way ahead is nearly
//                                 closed, turning to the side whose hum is quieter; ends
//                                 at the crash (the tone stops) or after SECONDS of guide
//                                 sound, printing "enough"
// The exit status is 0 when the check holds, 1 when it does not (with one line why), 2 for
// a usage or file error.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "guide_ear.h"

namespace {

using quorvane::testing::AheadForPitch;
using quorvane::testing::Heard;
using quorvane::testing::Listen;

constexpr int kRate = 48000;
constexpr int kWindow = 2048;  // frames heard at once: 43 ms
constexpr int kHop = 1024;     // and how far the ear moves on each time
constexpr double kToneHeard = 0.01;
constexpr double kClickHeard = 0.01;

std::vector<float> ReadAll(const char* path) {
  std::vector<float> samples;
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "guide_listener: cannot open %s: %s\n", path, std::strerror(errno));
    std::exit(2);
  }
  float buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, sizeof(float), 4096, f)) > 0) {
    samples.insert(samples.end(), buffer, buffer + n);
  }
  std::fclose(f);
  samples.resize(samples.size() & ~size_t{1});
  return samples;
}

int Frames(const std::vector<float>& samples) {
  return static_cast<int>(samples.size() / 2);
}

// Each hop's window of the whole sound.
std::vector<Heard> HearAll(const std::vector<float>& samples) {
  std::vector<Heard> heard;
  for (int at = 0; at + kWindow <= Frames(samples); at += kHop) {
    heard.push_back(Listen(samples.data() + 2 * static_cast<size_t>(at), kWindow, kRate));
  }
  return heard;
}

// The first and last windows that hold the tone, or -1 and -1 where none does.
std::pair<int, int> TonedSpan(const std::vector<Heard>& heard) {
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(heard.size()); ++i) {
    if (heard[i].tone < kToneHeard) continue;
    if (first < 0) first = i;
    last = i;
  }
  return {first, last};
}

int Fail(const std::string& why) {
  std::printf("FAIL: %s\n", why.c_str());
  return 1;
}

// The pitch, a tenth of a second at a time while the tone sounds, never falls (beyond the
// ear's own wobble) and goes from the open way's to the wall's; after the last tone there
// is nothing but silence.
int Rise(const std::vector<float>& samples) {
  const std::vector<Heard> heard = HearAll(samples);
  const auto [first, last] = TonedSpan(heard);
  if (first < 0) return Fail("no tone in the sound");
  // Whole windows of tone only: the first and last may hold its start or its end.
  std::vector<double> tenths;
  const int per_tenth = kRate / 10 / kHop + 1;
  for (int i = first + 1; i + per_tenth < last; i += per_tenth) {
    double top = 0;
    for (int j = i; j < i + per_tenth; ++j) top = std::max(top, heard[j].pitch_hz);
    tenths.push_back(top);
  }
  const double seconds = (last - first) * double{kHop} / kRate;
  std::printf("tone for %.2f s, pitch %.0f Hz at first, %.0f Hz at last (%zu tenths)\n", seconds,
              tenths.empty() ? 0.0 : tenths.front(), tenths.empty() ? 0.0 : tenths.back(),
              tenths.size());
  if (tenths.size() < 20) return Fail("the tone lasted less than two seconds");
  for (size_t i = 1; i < tenths.size(); ++i) {
    if (tenths[i] < tenths[i - 1] * 0.99) {
      return Fail("the pitch fell from " + std::to_string(tenths[i - 1]) + " Hz to " +
                  std::to_string(tenths[i]) + " Hz at tenth " + std::to_string(i));
    }
  }
  if (AheadForPitch(tenths.front()) < 300) {
    return Fail("the first pitch does not say the way is open: " + std::to_string(tenths.front()));
  }
  if (AheadForPitch(tenths.back()) > 15) {
    return Fail("the last pitch does not say the wall is near: " + std::to_string(tenths.back()));
  }
  // The rise is steady: each second closes the way by some tens of pixels at least.
  for (size_t i = 10; i < tenths.size(); i += 10) {
    const double closed = AheadForPitch(tenths[i - 10]) - AheadForPitch(tenths[i]);
    if (closed < 30) {
      return Fail("in the second before tenth " + std::to_string(i) + " the way closed by only " +
                  std::to_string(closed) + " pixels");
    }
  }
  // The tone fades out over a few milliseconds; from a tenth of a second on, nothing.
  const size_t faded = static_cast<size_t>(last) * kHop + kWindow + kRate / 10;
  for (size_t at = 2 * faded; at < samples.size(); ++at) {
    if (std::fabs(samples[at]) > 1e-4f) {
      return Fail("sound after the tone ended, at " + std::to_string(at / 2.0 / kRate) + " s");
    }
  }
  std::printf("pitch each half second:");
  for (size_t i = 0; i < tenths.size(); i += 5) std::printf(" %.0f", tenths[i]);
  std::printf("\nok: the pitch rose steadily to the wall; %.2f s of silence after the crash\n",
              (samples.size() / 2.0 - static_cast<double>(faded)) / kRate);
  return 0;
}

int Silent(const std::vector<float>& samples) {
  for (size_t at = 0; at < samples.size(); ++at) {
    if (samples[at] != 0.0f) {
      return Fail("sound at " + std::to_string(at / 2.0 / kRate) +
                  " s: " + std::to_string(samples[at]));
    }
  }
  std::printf("ok: %.2f s of silence\n", samples.size() / 2.0 / kRate);
  return samples.size() >= 2 * static_cast<size_t>(kRate) ? 0 : Fail("less than a second heard");
}

int Length(const std::vector<float>& samples) {
  const std::vector<Heard> heard = HearAll(samples);
  const auto [first, last] = TonedSpan(heard);
  std::printf("%.3f\n", first < 0 ? 0.0 : (last - first + 1) * double{kHop} / kRate);
  return 0;
}

int Gap(const std::vector<float>& samples) {
  const std::vector<Heard> heard = HearAll(samples);
  const auto [first, last] = TonedSpan(heard);
  long longest = 0, run = 0;
  if (first >= 0) {
    for (size_t at = static_cast<size_t>(first) * kHop; at < static_cast<size_t>(last) * kHop;
         ++at) {
      const bool quiet =
          std::fabs(samples[2 * at]) < 1e-4f && std::fabs(samples[2 * at + 1]) < 1e-4f;
      run = quiet ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  std::printf("%.3f\n", longest / double{kRate});
  return 0;
}

// The file as it grows: each call hands the frames written since, waiting (on inotify,
// never by polling) until there are some. False once nothing has come for 10 s.
class GrowingFile {
 public:
  explicit GrowingFile(const char* path) : path_(path) {
    notify_ = inotify_init1(IN_CLOEXEC);
    if (notify_ < 0) std::exit(2);
  }
  bool More(std::vector<float>* frames) {
    for (;;) {
      if (!f_) {
        f_ = std::fopen(path_, "rb");
        if (f_ && inotify_add_watch(notify_, path_, IN_MODIFY) < 0) std::exit(2);
      } else {
        float buffer[8192];
        const size_t n = std::fread(buffer, 1, sizeof buffer, f_);
        std::clearerr(f_);
        if (n > 0) {
          pending_.insert(pending_.end(), reinterpret_cast<uint8_t*>(buffer),
                          reinterpret_cast<uint8_t*>(buffer) + n);
          const size_t whole = pending_.size() / (2 * sizeof(float)) * 2 * sizeof(float);
          const size_t count = whole / sizeof(float);
          const size_t had = frames->size();
          frames->resize(had + count);
          std::memcpy(frames->data() + had, pending_.data(), whole);
          pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(whole));
          if (count > 0) return true;
          continue;
        }
      }
      if (!Wait()) return false;
    }
  }

 private:
  // Until the file is written (or, before it exists, a tenth of a second).
  bool Wait() {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(notify_, &set);
    timeval limit{f_ ? 10 : 0, f_ ? 0 : 100000};
    if (select(notify_ + 1, &set, nullptr, nullptr, &limit) <= 0) return !f_ && ++misses_ < 300;
    char events[4096];
    if (read(notify_, events, sizeof events) < 0) return false;
    return true;
  }
  const char* path_;
  int notify_ = -1;
  FILE* f_ = nullptr;
  std::vector<uint8_t> pending_;
  int misses_ = 0;
};

const char* KeyFor(char heading) {
  switch (heading) {
    case 'N':
      return "KP_Up";
    case 'S':
      return "KP_Down";
    case 'L':
      return "KP_Left";
    default:
      return "KP_Right";
  }
}

// Steers by ear. It knows only the sound and the keys it pressed itself: the trail starts
// heading right, as the game's help says.
int Steer(const char* path, double enough_seconds) {
  // Pixels ahead, by the pitch: a second before the wall, so that a turn heard and keyed
  // half a second late still comes in time.
  constexpr double kTurnAt = 100;
  const char kClockwise[4] = {'N', 'R', 'S', 'L'};
  int heading = 1;  // 'R'
  GrowingFile file(path);
  std::vector<float> sound;
  size_t at = 0;  // the next window's first frame
  long toned = 0, silent_after = 0, waiting_click = -1;
  int turns = 0;
  while (file.More(&sound)) {
    while ((at + kWindow) * 2 <= sound.size()) {
      const Heard heard = Listen(sound.data() + 2 * at, kWindow, kRate);
      at += kHop;
      if (heard.tone < kToneHeard) {
        if (toned > 0 && ++silent_after * kHop > kRate / 3) {
          std::fprintf(stderr, "guide_listener: the crash, after %.2f s of guide and %d turns\n",
                       toned * double{kHop} / kRate, turns);
          return 0;
        }
        continue;
      }
      silent_after = 0;
      ++toned;
      if (toned * double{kHop} / kRate >= enough_seconds) {
        std::printf("enough\n");
        std::fflush(stdout);
        std::fprintf(stderr, "guide_listener: %.2f s of guide and %d turns\n",
                     toned * double{kHop} / kRate, turns);
        return 0;
      }
      if (waiting_click >= 0) {
        // A turn is taken when its click is heard; half a second without one, it was not.
        const bool clicked = heard.click[0] > kClickHeard || heard.click[1] > kClickHeard;
        if (clicked || ++waiting_click * kHop > kRate / 2) waiting_click = -1;
        continue;
      }
      if (AheadForPitch(heard.pitch_hz) > kTurnAt) continue;
      // The quieter side is the more open one; to the right when both are alike.
      const bool left = heard.hum[0] + 0.005 < heard.hum[1];
      heading = (heading + (left ? 3 : 1)) % 4;
      std::printf("%s\n", KeyFor(kClockwise[heading]));
      std::fflush(stdout);
      ++turns;
      waiting_click = 0;
    }
    // Keep only what the next window needs.
    if (at > 0) {
      sound.erase(sound.begin(), sound.begin() + static_cast<long>(2 * at));
      at = 0;
    }
  }
  std::fprintf(stderr, "guide_listener: the sound stopped coming before the crash\n");
  return 1;
}

int Await(const char* path) {
  GrowingFile file(path);
  std::vector<float> sound;
  size_t at = 0;
  while (file.More(&sound)) {
    for (; (at + kWindow) * 2 <= sound.size(); at += kHop) {
      if (Listen(sound.data() + 2 * at, kWindow, kRate).tone >= kToneHeard) return 0;
    }
  }
  return Fail("no tone came");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: guide_listener rise|silent|length|gap|await|steer FILE [SECONDS]\n");
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "steer") return Steer(argv[2], argc > 3 ? std::atof(argv[3]) : 1e9);
  if (mode == "await") return Await(argv[2]);
  const std::vector<float> samples = ReadAll(argv[2]);
  if (mode == "rise") return Rise(samples);
  if (mode == "silent") return Silent(samples);
  if (mode == "length") return Length(samples);
  if (mode == "gap") return Gap(samples);
  std::fprintf(stderr, "guide_listener: no mode %s\n", mode.c_str());
  return 2;
}
