#include "host/sdl/sdl_keys.h"

#include "pc/cp437.h"

namespace quorvane::host {
namespace {

// SDL does not always flag AltGr (KMOD_MODE); a layout whose right Alt key is "Mode" has one.
bool RightAltIsAltGr(Uint16 mod) {
  return (mod & KMOD_MODE) || SDL_GetKeyFromScancode(SDL_SCANCODE_RALT) == SDLK_MODE;
}

PcModifiers ModifiersOf(Uint16 mod) {
  PcModifiers m;
  m.shift = mod & KMOD_SHIFT;
  m.ctrl = mod & KMOD_CTRL;
  const bool ralt_is_altgr = RightAltIsAltGr(mod);
  m.altgr = (mod & KMOD_MODE) || ((mod & KMOD_RALT) && ralt_is_altgr);
  m.alt = (mod & KMOD_LALT) || ((mod & KMOD_RALT) && !ralt_is_altgr);
  m.num_lock = mod & KMOD_NUM;
  m.caps_lock = mod & KMOD_CAPS;
  return m;
}

// The letter or digit the layout prints on the key (SDL names keys by their unshifted
// character, lower case for letters).
char LayoutLetterOf(SDL_Keycode sym) {
  if ((sym >= 'a' && sym <= 'z') || (sym >= '0' && sym <= '9')) return static_cast<char>(sym);
  return 0;
}

int TypedOf(char32_t code_point) {
  const int byte = pc::UnicodeToCp437(code_point);
  return byte > 0 ? byte : kTypedLost;
}

// Whether text typed under the right Alt is the key's own character, as X11 types it for
// a plain Alt combination.
bool IsKeysOwnCharacter(char32_t code_point, SDL_Keycode sym) {
  if (static_cast<SDL_Keycode>(code_point) == sym) return true;
  return sym >= 'a' && sym <= 'z' && code_point == static_cast<char32_t>(sym - 'a' + 'A');
}

}  // namespace

PcScan PcScanOf(SDL_Scancode scancode) {
  // AltGr where the layout names it so: SDL's own number for the right Alt key.
  if (scancode == SDL_SCANCODE_MODE) scancode = SDL_SCANCODE_RALT;
  return PcScanOfHidUsage(scancode);
}

void KeyTranslator::KeyDown(const SDL_KeyboardEvent& event) {
  Flush();
  const PcScan pc = PcScanOf(event.keysym.scancode);
  if (pc.scan == 0) return;  // no PC key; any text it types enters alone
  PhysicalKey key;
  key.scan = pc.scan;
  key.extended = pc.extended;
  key.down = true;
  key.mods = ModifiersOf(event.keysym.mod);
  key.layout_letter = LayoutLetterOf(event.keysym.sym);
  held_.Press(pc);

  pending_ = key;
  pending_sym_ = event.keysym.sym;
  if (key.mods.alt && (event.keysym.mod & KMOD_RALT) && !(event.keysym.mod & KMOD_LALT)) {
    PhysicalKey as_altgr = key;
    as_altgr.mods.alt = false;
    as_altgr.mods.altgr = true;
    if (TypesText(as_altgr)) {
      waiting_ = Waiting::kMaybeAltGr;
      return;
    }
  }
  if (TypesText(key)) {
    waiting_ = Waiting::kText;
    return;
  }
  Deliver(key);
  waiting_ = Waiting::kSwallowText;
}

void KeyTranslator::KeyUp(const SDL_KeyboardEvent& event) {
  Flush();
  const PcScan pc = PcScanOf(event.keysym.scancode);
  PhysicalKey key;
  key.scan = pc.scan;
  key.extended = pc.extended;
  key.down = false;
  key.mods = ModifiersOf(event.keysym.mod);
  if (held_.Release(pc)) Deliver(key);
}

void KeyTranslator::Text(const char* utf8) {
  std::string_view text(utf8);
  char32_t code_point = 0;
  size_t used = DecodeUtf8(text, &code_point);
  if (used == 0) return;
  if (waiting_ == Waiting::kSwallowText) {
    waiting_ = Waiting::kNothing;
    return;
  }
  PhysicalKey key = pending_;
  if (waiting_ == Waiting::kNothing) key = PhysicalKey{};  // text without a key: an IME
  if (waiting_ == Waiting::kMaybeAltGr && !IsKeysOwnCharacter(code_point, pending_sym_)) {
    key.mods.alt = false;
    key.mods.altgr = true;
  }
  // Under a plain Alt the codes count and the text is dropped by the mapping.
  key.typed = TypedOf(code_point);
  waiting_ = Waiting::kNothing;
  Deliver(key);
  // Further characters (an IME's word, a dead key that did not combine) enter one by one.
  for (text.remove_prefix(used); (used = DecodeUtf8(text, &code_point)) != 0;
       text.remove_prefix(used)) {
    key.typed = TypedOf(code_point);
    Deliver(key);
  }
}

void KeyTranslator::Flush() {
  if (waiting_ == Waiting::kText) {
    pending_.typed = kTypedLost;
    Deliver(pending_);
  } else if (waiting_ == Waiting::kMaybeAltGr) {
    Deliver(pending_);  // no text: a plain Alt combination
  }
  waiting_ = Waiting::kNothing;
}

void KeyTranslator::ReleaseAll() {
  Flush();
  held_.ReleaseAll([this](const PhysicalKey& key) { Deliver(key); });
}

}  // namespace quorvane::host
