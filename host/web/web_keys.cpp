#include "host/web/web_keys.h"

#include "pc/cp437.h"
#include "pc/key_codes.h"

namespace quorvane::host {
namespace {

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

PcScan WebScanOf(std::string_view code) {
  return PcScanOfCode(code);
}

WebKeyUse WebKeyboard::Key(const WebKeyEvent& e) {
  const PcScan pc = WebScanOf(e.code);
  if (!e.down) {
    if (pc.scan == 0) return WebKeyUse::kBrowser;
    if (pc == full_screen_key_) {
      full_screen_key_ = {};
      return WebKeyUse::kFullScreen;
    }
    // A key not seen going down: held before the page had the focus, or the browser's.
    if (!held_.Release(pc)) return WebKeyUse::kBrowser;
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
    full_screen_key_ = pc;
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
  held_.Press(pc);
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
  full_screen_key_ = {};
  held_.ReleaseAll([this](const PhysicalKey& key) { emit_(MapPcKey(key)); });
}

void WebKeyboard::Press(const PhysicalKey& key) {
  emit_(MapPcKey(key));
  PhysicalKey up = key;
  up.down = false;
  emit_(MapPcKey(up));
}

void WebKeyboard::PressBreak() {
  PhysicalKey key;
  key.scan = pc::scan::kNumLock;  // behind 0xE0: Pause
  key.extended = true;
  key.mods.ctrl = true;
  Press(key);
}

void WebKeyboard::PressPause() {
  PhysicalKey key;
  key.scan = pc::scan::kNumLock;
  key.extended = true;
  Press(key);
}

}  // namespace quorvane::host
