#include "host/web/web_keys.h"

#include "pc/cp437.h"

namespace quorvane::host {
namespace {

struct CodeEntry {
  std::string_view code;
  uint8_t scan;
  bool extended;
};

constexpr CodeEntry kCodeTable[] = {
    {"Escape", 0x01, false},
    {"Digit1", 0x02, false},
    {"Digit2", 0x03, false},
    {"Digit3", 0x04, false},
    {"Digit4", 0x05, false},
    {"Digit5", 0x06, false},
    {"Digit6", 0x07, false},
    {"Digit7", 0x08, false},
    {"Digit8", 0x09, false},
    {"Digit9", 0x0A, false},
    {"Digit0", 0x0B, false},
    {"Minus", 0x0C, false},
    {"Equal", 0x0D, false},
    {"Backspace", 0x0E, false},
    {"Tab", 0x0F, false},
    {"KeyQ", 0x10, false},
    {"KeyW", 0x11, false},
    {"KeyE", 0x12, false},
    {"KeyR", 0x13, false},
    {"KeyT", 0x14, false},
    {"KeyY", 0x15, false},
    {"KeyU", 0x16, false},
    {"KeyI", 0x17, false},
    {"KeyO", 0x18, false},
    {"KeyP", 0x19, false},
    {"BracketLeft", 0x1A, false},
    {"BracketRight", 0x1B, false},
    {"Enter", 0x1C, false},
    {"ControlLeft", 0x1D, false},
    {"KeyA", 0x1E, false},
    {"KeyS", 0x1F, false},
    {"KeyD", 0x20, false},
    {"KeyF", 0x21, false},
    {"KeyG", 0x22, false},
    {"KeyH", 0x23, false},
    {"KeyJ", 0x24, false},
    {"KeyK", 0x25, false},
    {"KeyL", 0x26, false},
    {"Semicolon", 0x27, false},
    {"Quote", 0x28, false},
    {"Backquote", 0x29, false},
    {"ShiftLeft", 0x2A, false},
    {"Backslash", 0x2B, false},  // also the # key of ISO boards
    {"KeyZ", 0x2C, false},
    {"KeyX", 0x2D, false},
    {"KeyC", 0x2E, false},
    {"KeyV", 0x2F, false},
    {"KeyB", 0x30, false},
    {"KeyN", 0x31, false},
    {"KeyM", 0x32, false},
    {"Comma", 0x33, false},
    {"Period", 0x34, false},
    {"Slash", 0x35, false},
    {"ShiftRight", 0x36, false},
    {"NumpadMultiply", 0x37, false},
    {"AltLeft", 0x38, false},
    {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},
    {"F1", 0x3B, false},
    {"F2", 0x3C, false},
    {"F3", 0x3D, false},
    {"F4", 0x3E, false},
    {"F5", 0x3F, false},
    {"F6", 0x40, false},
    {"F7", 0x41, false},
    {"F8", 0x42, false},
    {"F9", 0x43, false},
    {"F10", 0x44, false},
    {"NumLock", 0x45, false},
    {"ScrollLock", 0x46, false},
    {"Numpad7", 0x47, false},
    {"Numpad8", 0x48, false},
    {"Numpad9", 0x49, false},
    {"NumpadSubtract", 0x4A, false},
    {"Numpad4", 0x4B, false},
    {"Numpad5", 0x4C, false},
    {"Numpad6", 0x4D, false},
    {"NumpadAdd", 0x4E, false},
    {"Numpad1", 0x4F, false},
    {"Numpad2", 0x50, false},
    {"Numpad3", 0x51, false},
    {"Numpad0", 0x52, false},
    {"NumpadDecimal", 0x53, false},
    {"IntlBackslash", 0x56, false},
    {"F11", 0x57, false},
    {"F12", 0x58, false},
    {"NumpadEnter", 0x1C, true},
    {"ControlRight", 0x1D, true},
    {"NumpadDivide", 0x35, true},
    {"PrintScreen", 0x37, true},
    {"AltRight", 0x38, true},
    {"Pause", 0x45, true},  // the PC sends E1 1D 45; the 0xE0 flag tells it from Num Lock
    {"Home", 0x47, true},
    {"ArrowUp", 0x48, true},
    {"PageUp", 0x49, true},
    {"ArrowLeft", 0x4B, true},
    {"ArrowRight", 0x4D, true},
    {"End", 0x4F, true},
    {"ArrowDown", 0x50, true},
    {"PageDown", 0x51, true},
    {"Insert", 0x52, true},
    {"Delete", 0x53, true},
    {"MetaLeft", 0x5B, true},
    {"MetaRight", 0x5C, true},
    {"ContextMenu", 0x5D, true},
};

// The browser keeps these: reloading, its developer tools and its own full screen.
bool BrowserKeeps(const WebKeyEvent& e) {
  if (e.meta) return true;
  if (e.code == "F5" || e.code == "F11" || e.code == "F12") return true;
  if (e.ctrl && !e.alt && (e.code == "KeyR" || (e.shift && e.code.substr(0, 3) == "Key"))) {
    return true;
  }
  return false;
}

// The code page 437 byte a key's text stands for, kTypedLost for text the PC lacks or
// a dead key, kTypedNone for a named key ("Enter", "ArrowUp") that types nothing.
int TypedOf(std::string_view key) {
  if (key == "Dead") return kTypedLost;
  char32_t code_point = 0;
  const size_t used = DecodeUtf8(key, &code_point);
  if (used == 0 || used != key.size()) return kTypedNone;
  if (code_point < 0x20 || code_point == 0x7F) return kTypedNone;
  const int byte = pc::UnicodeToCp437(code_point);
  return byte > 0 ? byte : kTypedLost;
}

char LayoutLetterOf(std::string_view key) {
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
  return 0;
}

}  // namespace

WebScan WebScanOf(std::string_view code) {
  for (const CodeEntry& e : kCodeTable) {
    if (e.code == code) return {e.scan, e.extended};
  }
  return {};
}

WebKeyUse WebKeyboard::Key(const WebKeyEvent& e) {
  const WebScan pc = WebScanOf(e.code);
  if (!e.down) {
    if (pc.scan == 0) return WebKeyUse::kBrowser;
    if (Index(pc) == full_screen_key_) {
      full_screen_key_ = -1;
      return WebKeyUse::kFullScreen;
    }
    // A key not seen going down: held before the page had the focus, or the browser's.
    if (!down_.test(Index(pc))) return WebKeyUse::kBrowser;
    down_.reset(Index(pc));
    PhysicalKey key;
    key.scan = pc.scan;
    key.extended = pc.extended;
    key.down = false;
    emit_(MapPcKey(key));
    return WebKeyUse::kGame;
  }

  // An input method composing, or a virtual keyboard that tells no key: its text comes
  // in the input events.
  if (e.key == "Process" || e.key == "Unidentified") return WebKeyUse::kBrowser;
  if (BrowserKeeps(e)) return WebKeyUse::kBrowser;
  const bool enter = e.code == "Enter" || e.code == "NumpadEnter";
  if (enter && e.alt && !e.ctrl && !e.shift && !e.altgr) {
    full_screen_key_ = Index(pc);
    return WebKeyUse::kFullScreen;
  }
  if (pc.scan == 0) {
    // No PC key (a key of another kind of keyboard): whatever it types enters alone.
    const int typed = TypedOf(e.key);
    if (typed == kTypedNone) return WebKeyUse::kBrowser;
    PhysicalKey key;
    key.typed = typed;
    emit_(MapPcKey(key));
    return WebKeyUse::kGame;
  }

  PhysicalKey key;
  key.scan = pc.scan;
  key.extended = pc.extended;
  key.down = true;
  key.mods.shift = e.shift;
  // Some systems report AltGr as Ctrl+Alt as well: the layout's third level wins.
  key.mods.altgr = e.altgr;
  key.mods.ctrl = e.ctrl && !(e.altgr && e.alt);
  key.mods.alt = e.alt && !e.altgr;
  key.mods.num_lock = e.num_lock;
  key.mods.caps_lock = e.caps_lock;
  key.typed = TypedOf(e.key);
  key.layout_letter = LayoutLetterOf(e.key);
  down_.set(Index(pc));
  emit_(MapPcKey(key));
  return WebKeyUse::kGame;
}

void WebKeyboard::Text(std::string_view utf8) {
  char32_t code_point = 0;
  for (size_t used; (used = DecodeUtf8(utf8, &code_point)) != 0; utf8.remove_prefix(used)) {
    PhysicalKey key;
    const int byte = code_point >= 0x20 ? pc::UnicodeToCp437(code_point) : -1;
    key.typed = byte > 0 ? byte : kTypedLost;
    emit_(MapPcKey(key));
  }
}

void WebKeyboard::ReleaseAll() {
  full_screen_key_ = -1;
  for (int i = 0; i < static_cast<int>(down_.size()); ++i) {
    if (!down_.test(i)) continue;
    PhysicalKey key;
    key.scan = static_cast<uint8_t>(i & 0xFF);
    key.extended = (i & 0x100) != 0;
    key.down = false;
    emit_(MapPcKey(key));
  }
  down_.reset();
}

void WebKeyboard::Press(const PhysicalKey& key) {
  emit_(MapPcKey(key));
  PhysicalKey up = key;
  up.down = false;
  emit_(MapPcKey(up));
}

void WebKeyboard::PressBreak() {
  PhysicalKey key;
  key.scan = 0x45;
  key.extended = true;
  key.mods.ctrl = true;
  Press(key);
}

void WebKeyboard::PressPause() {
  PhysicalKey key;
  key.scan = 0x45;
  key.extended = true;
  Press(key);
}

}  // namespace quorvane::host
