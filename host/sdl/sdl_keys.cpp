#include "host/sdl/sdl_keys.h"

#include "pc/cp437.h"

namespace quorvane::host {
namespace {

struct ScanEntry {
  SDL_Scancode sdl;
  uint8_t scan;
  bool extended;
};

constexpr ScanEntry kScanTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false},
    {SDL_SCANCODE_1, 0x02, false},
    {SDL_SCANCODE_2, 0x03, false},
    {SDL_SCANCODE_3, 0x04, false},
    {SDL_SCANCODE_4, 0x05, false},
    {SDL_SCANCODE_5, 0x06, false},
    {SDL_SCANCODE_6, 0x07, false},
    {SDL_SCANCODE_7, 0x08, false},
    {SDL_SCANCODE_8, 0x09, false},
    {SDL_SCANCODE_9, 0x0A, false},
    {SDL_SCANCODE_0, 0x0B, false},
    {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 0x10, false},
    {SDL_SCANCODE_W, 0x11, false},
    {SDL_SCANCODE_E, 0x12, false},
    {SDL_SCANCODE_R, 0x13, false},
    {SDL_SCANCODE_T, 0x14, false},
    {SDL_SCANCODE_Y, 0x15, false},
    {SDL_SCANCODE_U, 0x16, false},
    {SDL_SCANCODE_I, 0x17, false},
    {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false},
    {SDL_SCANCODE_A, 0x1E, false},
    {SDL_SCANCODE_S, 0x1F, false},
    {SDL_SCANCODE_D, 0x20, false},
    {SDL_SCANCODE_F, 0x21, false},
    {SDL_SCANCODE_G, 0x22, false},
    {SDL_SCANCODE_H, 0x23, false},
    {SDL_SCANCODE_J, 0x24, false},
    {SDL_SCANCODE_K, 0x25, false},
    {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_SEMICOLON, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0x29, false},
    {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false},  // ISO boards put their # key at the US \ code
    {SDL_SCANCODE_Z, 0x2C, false},
    {SDL_SCANCODE_X, 0x2D, false},
    {SDL_SCANCODE_C, 0x2E, false},
    {SDL_SCANCODE_V, 0x2F, false},
    {SDL_SCANCODE_B, 0x30, false},
    {SDL_SCANCODE_N, 0x31, false},
    {SDL_SCANCODE_M, 0x32, false},
    {SDL_SCANCODE_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, 0x35, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_F1, 0x3B, false},
    {SDL_SCANCODE_F2, 0x3C, false},
    {SDL_SCANCODE_F3, 0x3D, false},
    {SDL_SCANCODE_F4, 0x3E, false},
    {SDL_SCANCODE_F5, 0x3F, false},
    {SDL_SCANCODE_F6, 0x40, false},
    {SDL_SCANCODE_F7, 0x41, false},
    {SDL_SCANCODE_F8, 0x42, false},
    {SDL_SCANCODE_F9, 0x43, false},
    {SDL_SCANCODE_F10, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    {SDL_SCANCODE_KP_7, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false},
    {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_KP_1, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x51, false},
    {SDL_SCANCODE_KP_0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
    {SDL_SCANCODE_F11, 0x57, false},
    {SDL_SCANCODE_F12, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true},
    {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true},
    {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_MODE, 0x38, true},  // AltGr where the layout names it so
    {SDL_SCANCODE_PAUSE, 0x45,
     true},  // the PC sends E1 1D 45; the 0xE0 flag tells it from Num Lock
    {SDL_SCANCODE_HOME, 0x47, true},
    {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true},
    {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, 0x5B, true},
    {SDL_SCANCODE_RGUI, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, 0x5D, true},
};

struct ScanLookup {
  PcScan by_sdl[SDL_NUM_SCANCODES] = {};
  constexpr ScanLookup() {
    for (const ScanEntry& e : kScanTable) by_sdl[e.sdl] = {e.scan, e.extended};
  }
};
constexpr ScanLookup kScanLookup;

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
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
  return kScanLookup.by_sdl[scancode];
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
  down_.set(Index(key));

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
  // A key not seen going down (held before the window had focus, or taken by the host).
  if (pc.scan == 0 || !down_.test(Index(key))) return;
  down_.reset(Index(key));
  Deliver(key);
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
  for (int i = 0; i < static_cast<int>(down_.size()); ++i) {
    if (!down_.test(i)) continue;
    PhysicalKey key;
    key.scan = static_cast<uint8_t>(i & 0xFF);
    key.extended = i & 0x100;
    key.down = false;
    Deliver(key);
  }
  down_.reset();
}

}  // namespace quorvane::host
