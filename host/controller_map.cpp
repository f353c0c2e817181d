#include "host/controller_map.h"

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

// The keypad's 8, 4, 6 and 2, in the order of the directions' bits.
constexpr uint8_t kDirectionScans[4] = {pc::scan::kKeypad8, pc::scan::kKeypad4, pc::scan::kKeypad6,
                                        pc::scan::kKeypad2};
constexpr uint32_t kDirectionButtons[4] = {kPadUp, kPadLeft, kPadRight, kPadDown};

}  // namespace

void ControllerMap::Read(int id, const PadReading& reading) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (it == pads_.end()) {
    pads_.push_back(Pad{id, 0, 0});
    it = pads_.end() - 1;
  }
  Pad& pad = *it;
  // How far the stick goes towards each direction, clamped so that -32768 is no further
  // than 32767.
  const int x = std::clamp(reading.x, -32767, 32767);
  const int y = std::clamp(reading.y, -32767, 32767);
  const int toward[4] = {-y, -x, x, y};
  uint32_t held = 0;
  for (int d = 0; d < 4; ++d) {
    const uint32_t bit = 1u << d;
    // Past the press threshold the stick counts; it lets go only back inside the
    // release one.
    const int threshold = (pad.stick & bit) ? kStickRelease : kStickPress;
    if (toward[d] > threshold) {
      pad.stick |= bit;
    } else {
      pad.stick &= ~bit;
    }
    if ((pad.stick & bit) || (reading.buttons & kDirectionButtons[d])) held |= bit;
  }
  if (reading.buttons & kPadSouth) held |= kHeldSouth;
  if (reading.buttons & kPadStart) held |= kHeldStart;
  pad.held = held;
  Update();
}

void ControllerMap::Remove(int id) {
  pads_.erase(std::remove_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; }),
              pads_.end());
  Update();
}

void ControllerMap::ReleaseAll() {
  for (Pad& pad : pads_) pad.held = pad.stick = 0;
  Update();
}

void ControllerMap::Update() {
  uint32_t now = 0;
  for (const Pad& pad : pads_) now |= pad.held;
  const uint32_t changed = now ^ held_;
  held_ = now;
  for (int c = 0; c < kPadControls; ++c) {
    if (changed & (1u << c)) Send(c, (now >> c) & 1u);
  }
}

void ControllerMap::Send(int control, bool down) {
  PcKey key;
  if (control < 4) {
    key = KeyOf(kDirectionScans[control], false);
  } else if ((1u << control) == kHeldStart) {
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
