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

// Past the press threshold the stick counts, back inside the release one it lets go: a
// stick resting near the edge of the dead zone does not flicker.
bool StickHeld(bool held, int amount) {
  return held ? amount > ControllerInput::kStickRelease : amount > ControllerInput::kStickPress;
}

}  // namespace

ControllerInput::~ControllerInput() {
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
}

void ControllerInput::Open() {
  // SDL too drops a controller's presses while no window of ours has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  opened_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!opened_) return;
  // No joystick or controller events: with any enabled, SDL pumps every millisecond.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  focused_ = SDL_GetKeyboardFocus() != nullptr;
}

void ControllerInput::Handle(const SDL_Event& event) {
  if (!opened_ || event.type != SDL_WINDOWEVENT) return;
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    // Everything held is let go, and nothing comes until the focus is back.
    focused_ = false;
    for (Pad& pad : pads_) {
      pad.held = {};
      pad.stick = {};
    }
    Update();
  } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    focused_ = true;
  }
}

int64_t ControllerInput::PollDueIn(uint64_t now_ns) const {
  if (!opened_) return -1;
  return next_poll_ns_ > now_ns ? static_cast<int64_t>(next_poll_ns_ - now_ns) : 0;
}

void ControllerInput::Poll(uint64_t now_ns) {
  if (!opened_ || now_ns < next_poll_ns_) return;
  SDL_GameControllerUpdate();  // also finds the joysticks plugged in or pulled out
  LookForPads();
  next_poll_ns_ = now_ns + (pads_.empty() ? kLookEveryNanos : kReadEveryNanos);
  if (!focused_) return;
  for (Pad& pad : pads_) Read(pad);
  Update();
}

void ControllerInput::LookForPads() {
  // Pulled out: what it held is let go at the Update that follows.
  for (auto it = pads_.begin(); it != pads_.end();) {
    if (SDL_GameControllerGetAttached(it->controller)) {
      ++it;
      continue;
    }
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
    Pad pad;
    pad.id = id;
    pad.controller = controller;
    pads_.push_back(pad);
  }
  if (pads_.empty()) Update();
}

void ControllerInput::Read(Pad& pad) {
  SDL_GameController* c = pad.controller;
  auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
  const int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  const int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);  // grows downwards
  const int toward[4] = {-y, -x, x, y};
  const SDL_GameControllerButton dpad[4] = {
      SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
      SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN};
  for (int d = 0; d < 4; ++d) {
    pad.stick[d] = StickHeld(pad.stick[d], toward[d]);
    pad.held[d] = button(dpad[d]) || pad.stick[d];
  }
  pad.held[kSouth] = button(SDL_CONTROLLER_BUTTON_A);
  pad.held[kStart] = button(SDL_CONTROLLER_BUTTON_START);
}

void ControllerInput::Update() {
  for (int c = 0; c < kControls; ++c) {
    bool now = false;
    for (const Pad& pad : pads_) now = now || pad.held[c];
    if (now == held_[c]) continue;
    held_[c] = now;
    Send(static_cast<Control>(c), now);
  }
}

void ControllerInput::Send(Control control, bool down) {
  PcKey key;
  if (control < kSouth) {
    key = KeyOf(kDirectionScans[control], false);
  } else if (control == kStart) {
    key = KeyOf(pc::scan::kNumLock, true);  // the Pause key
  } else {
    // Enter in a line entry; elsewhere F1, which ends a key wait as any key does and
    // which a line entry takes without doing anything, so a title cut short by it
    // leaves nothing for the name prompt. Its release matches its press.
    if (down) south_is_enter_ = line_entry_.load(std::memory_order_relaxed);
    key = south_is_enter_ ? KeyOf(pc::scan::kEnter, false, '\r') : KeyOf(pc::scan::kF1, false);
  }
  key.down = down;
  if (!down) key.character = key.keycode = 0;
  emit_(key);
}

}  // namespace quorvane::host
