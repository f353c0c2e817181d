#include "host/sdl/sdl_sound_guide.h"

#include "host/sdl/sdl_platform.h"

namespace quorvane::host {
namespace {

// How often the main thread looks whether a fade has ended, to pause the device.
constexpr uint64_t kFadeCheckNs = 30'000'000;

}  // namespace

GuideSpeaker::~GuideSpeaker() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool GuideSpeaker::Open(std::string* error) {
  if (!platform::MayHaveSound()) {
    *error = "no sound device here";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  audio_started_ = true;
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // About 21 ms a buffer: a turn is heard well within a step or two of the trail's pace.
  want.samples = 1024;
  want.callback = &GuideSpeaker::Fill;
  want.userdata = this;
  SDL_AudioSpec have;
  // The voice is rendered at the device's own rate; SDL converts the rest.
  voice_.emplace(48000);
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    *error = SDL_GetError();
    return false;
  }
  return true;
}

bool GuideSpeaker::Cue(const GuideCue& cue) {
  if (!device_) return false;
  {
    std::lock_guard<std::mutex> lock(mailbox_mutex_);
    mailbox_.cue = cue;
    ++mailbox_.cues;
  }
  return !wanted_.exchange(true);
}

bool GuideSpeaker::Silence() {
  if (!device_) return false;
  {
    std::lock_guard<std::mutex> lock(mailbox_mutex_);
    ++mailbox_.silences;
  }
  // The device runs on until the fade has ended.
  return wanted_.exchange(false);
}

void GuideSpeaker::Beep() {
  if (!device_) return;
  beeps_posted_.fetch_add(1);
}

void GuideSpeaker::Update(uint64_t now_ns) {
  check_at_ns_ = UINT64_MAX;
  if (!device_) return;
  // A beep not yet taken keeps the device running, and so does a sound not yet ended: the
  // callback says it has taken a beep only after saying it sounds.
  const bool beep_waiting = beeps_taken_.load() != beeps_posted_.load();
  const bool wanted = wanted_.load() || beep_waiting || !quiet_.load();
  if (wanted && !running_) {
    SDL_PauseAudioDevice(device_, 0);
    running_ = true;
  } else if (!wanted && running_) {
    SDL_PauseAudioDevice(device_, 1);
    running_ = false;
  }
  if (running_ && !wanted_.load()) check_at_ns_ = now_ns + kFadeCheckNs;
}

void GuideSpeaker::Fill(void* self, Uint8* stream, int length) {
  static_cast<GuideSpeaker*>(self)->Render(reinterpret_cast<float*>(stream),
                                           length / static_cast<int>(2 * sizeof(float)));
}

// The audio thread.
void GuideSpeaker::Render(float* stereo, int frames) {
  Mailbox now;
  {
    std::lock_guard<std::mutex> lock(mailbox_mutex_);
    now = mailbox_;
  }
  GuideVoice& voice = *voice_;
  // A silence posted after the last cue wins; a cue after it sounds again.
  if (now.silences != taken_.silences) voice.Silence();
  if (now.cues != taken_.cues && wanted_.load()) voice.Play(now.cue);
  const uint32_t beeps = beeps_posted_.load();
  if (beeps != beeps_taken_.load()) voice.Beep(kBeepTone.hertz, kBeepTone.milliseconds);
  taken_ = now;
  voice.Render(stereo, frames);
  quiet_.store(voice.Quiet());
  beeps_taken_.store(beeps);
}

}  // namespace quorvane::host
