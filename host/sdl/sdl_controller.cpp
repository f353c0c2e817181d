#include "host/sdl/sdl_controller.h"

#include <algorithm>

#include "host/pc_keyboard.h"
#include "pc/key_codes.h"

namespace quorvane::host {
namespace {

PcKey KeyOf(uint8_t scan, bool extended, int typed = kTypedNone) {
  PhysicalKey key;
  key.scan = scan;
  key.extended = extended;
  key.typed = typed;  // Num Lock off: the keypad's keys are its arrows
  return MapPcKey(key);
}

// The keypad's 8, 4, 6 and 2, as the directions are numbered.
constexpr uint8_t kDirectionScans[4] = {pc::scan::kKeypad8, pc::scan::kKeypad4, pc::scan::kKeypad6,
                                        pc::scan::kKeypad2};

}  // namespace

ControllerInput::~ControllerInput() {
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
}

void ControllerInput::Open() {
  // The window's own keyboard rules hold for pads too: no input while it has no focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  opened_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  focused_ = SDL_GetKeyboardFocus() != nullptr;
  // Controllers already there come as SDL_CONTROLLERDEVICEADDED events too.
}

ControllerInput::Pad* ControllerInput::Find(SDL_JoystickID id) {
  for (Pad& pad : pads_) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

void ControllerInput::Add(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (!controller) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (Find(id)) {
    SDL_GameControllerClose(controller);  // SDL opens it once; this only drops our count
    return;
  }
  Pad pad;
  pad.id = id;
  pad.controller = controller;
  pads_.push_back(pad);
}

void ControllerInput::Remove(SDL_JoystickID id) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->controller);
  pads_.erase(it);
  Update();  // what it held is let go
}

void ControllerInput::Press(const PcKey& key, bool down) {
  PcKey k = key;
  k.down = down;
  if (!down) k.character = k.keycode = 0;
  emit_(k);
}

void ControllerInput::Button(Pad& pad, Uint8 button, bool down) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      pad.dpad[kUp] = down;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      pad.dpad[kLeft] = down;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      pad.dpad[kRight] = down;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      pad.dpad[kDown] = down;
      break;
    case SDL_CONTROLLER_BUTTON_A:
      if (down == south_held_) return;
      south_held_ = down;
      // Enter in a line entry; elsewhere F1, which ends a key wait as any key does and
      // which a line entry takes without doing anything, so a title cut short by it
      // leaves nothing for the name prompt. Its release matches its press.
      if (down) south_was_enter_ = line_entry_.load(std::memory_order_relaxed);
      Press(south_was_enter_ ? KeyOf(pc::scan::kEnter, false, '\r') : KeyOf(pc::scan::kF1, false),
            down);
      return;
    case SDL_CONTROLLER_BUTTON_START:
      if (down == start_held_) return;
      start_held_ = down;
      Press(KeyOf(pc::scan::kNumLock, true), down);  // the Pause key
      return;
    default:
      return;
  }
  Update();
}

void ControllerInput::Axis(Pad& pad, Uint8 axis, int value) {
  Direction less, more;
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    less = kLeft;
    more = kRight;
  } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
    less = kUp;  // the stick's y grows downwards
    more = kDown;
  } else {
    return;
  }
  // Past the press threshold it counts, back inside the release one it lets go: a
  // stick resting near the edge of the dead zone does not flicker.
  auto follow = [](bool held, int amount) {
    return held ? amount > kStickRelease : amount > kStickPress;
  };
  pad.stick[less] = follow(pad.stick[less], -value);
  pad.stick[more] = follow(pad.stick[more], value);
  Update();
}

void ControllerInput::Update() {
  for (int d = 0; d < kDirections; ++d) {
    bool now = false;
    for (const Pad& pad : pads_) now = now || pad.dpad[d] || pad.stick[d];
    if (now == held_[d]) continue;
    held_[d] = now;
    Press(KeyOf(kDirectionScans[d], false), now);
  }
}

void ControllerInput::ReleaseAll() {
  for (Pad& pad : pads_) {
    pad.dpad = {};
    pad.stick = {};
  }
  Update();
  if (south_held_) {
    south_held_ = false;
    Press(south_was_enter_ ? KeyOf(pc::scan::kEnter, false, '\r') : KeyOf(pc::scan::kF1, false),
          false);
  }
  if (start_held_) {
    start_held_ = false;
    Press(KeyOf(pc::scan::kNumLock, true), false);
  }
}

void ControllerInput::Handle(const SDL_Event& event) {
  if (!opened_) return;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Add(event.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      Remove(event.cdevice.which);
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        ReleaseAll();
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused_ = true;
      }
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Pad* pad = Find(event.cbutton.which); pad && focused_) {
        Button(*pad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      }
      return;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = Find(event.caxis.which); pad && focused_) {
        Axis(*pad, event.caxis.axis, event.caxis.value);
      }
      return;
    default:
      return;
  }
}

}  // namespace quorvane::host
