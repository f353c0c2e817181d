#include "host/sdl/sdl_controller.h"

#include <algorithm>

namespace quorvane::host {

ControllerInput::~ControllerInput() {
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
}

void ControllerInput::Open() {
  // SDL too drops a controller's presses while no window of ours has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  // SDL's event loop never reads the joysticks itself (it would wake every millisecond
  // while one is there, every three seconds while none is): the host's Poll does.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  opened_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!opened_) return;
  // Of the joysticks' events only their coming and going, which wake the event loop;
  // the rest are read from the controllers, and would only fill the queue.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  SDL_EventState(SDL_JOYDEVICEADDED, SDL_ENABLE);
  SDL_EventState(SDL_JOYDEVICEREMOVED, SDL_ENABLE);
  focused_ = SDL_GetKeyboardFocus() != nullptr;
  LookForPads();  // those there from the start
}

void ControllerInput::Handle(const SDL_Event& event) {
  if (!opened_) return;
  if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED) {
    look_ = true;
    return;
  }
  if (event.type != SDL_WINDOWEVENT) return;
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    // Everything held is let go, and nothing comes until the focus is back.
    focused_ = false;
    map_.ReleaseAll();
  } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    focused_ = true;
  }
}

int64_t ControllerInput::PollDueIn(uint64_t now_ns) const {
  if (!opened_) return -1;
  if (look_ || devices_changed_.load(std::memory_order_acquire)) return 0;
  uint64_t due = pads_.empty() ? 0 : next_read_ns_;
  for (uint64_t at : look_again_ns_) {
    if (at != 0 && (due == 0 || at < due)) due = at;
  }
  if (due == 0) return -1;
  return due > now_ns ? static_cast<int64_t>(due - now_ns) : 0;
}

void ControllerInput::Poll(uint64_t now_ns) {
  if (!opened_) return;
  if (devices_changed_.exchange(false, std::memory_order_acq_rel)) {
    look_ = true;
    look_again_ns_ = {now_ns + kLookAgainNanos[0], now_ns + kLookAgainNanos[1]};
  }
  for (uint64_t& at : look_again_ns_) {
    if (at != 0 && at <= now_ns) {
      at = 0;
      look_ = true;
    }
  }
  const bool read = !pads_.empty() && now_ns >= next_read_ns_;
  if (!look_ && !read) return;
  // Reads the joysticks, and finds those plugged in or pulled out; what comes or goes is
  // announced by an event, and looked for at the next Poll.
  SDL_GameControllerUpdate();
  if (look_) {
    look_ = false;
    LookForPads();
  }
  next_read_ns_ = now_ns + kReadEveryNanos;
  if (!focused_) return;
  for (const Pad& pad : pads_) map_.Read(pad.id, Read(pad));
}

void ControllerInput::LookForPads() {
  // Pulled out: what it held is let go.
  for (auto it = pads_.begin(); it != pads_.end();) {
    if (SDL_GameControllerGetAttached(it->controller)) {
      ++it;
      continue;
    }
    map_.Remove(it->id);
    SDL_GameControllerClose(it->controller);
    it = pads_.erase(it);
  }
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; })) {
      continue;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(i);
    if (!controller) continue;
    pads_.push_back(Pad{id, controller});
  }
}

PadReading ControllerInput::Read(const Pad& pad) const {
  SDL_GameController* c = pad.controller;
  struct Bit {
    SDL_GameControllerButton button;
    PadButton bit;
  };
  static constexpr Bit kBits[] = {
      {SDL_CONTROLLER_BUTTON_A, kPadSouth},        {SDL_CONTROLLER_BUTTON_START, kPadStart},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight},
  };
  PadReading reading;
  for (const Bit& b : kBits) {
    if (SDL_GameControllerGetButton(c, b.button)) reading.buttons |= b.bit;
  }
  reading.x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  reading.y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);  // grows downwards
  return reading;
}

}  // namespace quorvane::host
