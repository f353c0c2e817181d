/*
 * Feeds browser key events to a WebKeyboard and checks the PcKey records it hands to its callback.
 * An event's code gives the key's position, its key gives what was typed, and flags give the
 * modifiers. Key() answers who takes the event, and the tests expect records only when that is the
 * game. The keyboard remembers which keys are down, so a release depends on the calls before it.
 * Text(), ReleaseAll() and the two Press calls send records through the same callback without an
 * event.
 */
#include "host/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::host {
namespace {

using Kind = PcKey::Kind;

// The lambda holds this object's address, so a Recorder has to stay where it was built: a copy's
// keyboard would still append to the first one's keys.
struct Recorder {
  std::vector<PcKey> keys;
  WebKeyboard keyboard{[this](const PcKey& key) { keys.push_back(key); }};
};

TEST(WebKeys, CodesAreSetOneScanCodesWithTheKeypadApartFromTheCursorBlock) {
  struct Case {
    const char* code;
    uint8_t scan;
    bool extended;
  };
  // Numpad8 and ArrowUp share scan 0x48, and NumLock and Pause share 0x45; only the extended flag
  // parts them. A code with no PC key, the empty one included, gives scan 0 and no flag.
  const Case cases[] = {
      {"KeyA", 0x1E, false},          {"Numpad8", 0x48, false},  {"ArrowUp", 0x48, true},
      {"Numpad4", 0x4B, false},       {"ArrowLeft", 0x4B, true}, {"NumpadEnter", 0x1C, true},
      {"Pause", 0x45, true},          {"NumLock", 0x45, false},  {"ScrollLock", 0x46, false},
      {"IntlBackslash", 0x56, false}, {"Lang1", 0, false},       {"", 0, false},
  };
  for (const Case& c : cases) {
    const PcScan s = WebScanOf(c.code);
    EXPECT_EQ(s.scan, c.scan) << c.code;
    EXPECT_EQ(s.extended, c.extended) << c.code;
  }
}

// Every key of the table the browser names goes down as its PC key, and up again.
TEST(WebKeys, EveryKeyOfTheTableGoesDownAndUpAsItsPcKey) {
  for (const KeyRow& row : KeyTable()) {
    // A row without a browser code has nothing to put in an event.
    if (row.code.empty()) continue;
    SCOPED_TRACE(std::string(row.code));
    Recorder r;
    WebKeyEvent down{row.code, "Unknown"};
    if (r.keyboard.Key(down) != WebKeyUse::kGame) continue;  // the browser's own (F5...)
    WebKeyEvent up = down;
    up.down = false;
    EXPECT_EQ(r.keyboard.Key(up), WebKeyUse::kGame);
    // An ASSERT, since the lines below index both records.
    ASSERT_EQ(r.keys.size(), 2u);
    EXPECT_EQ(r.keys[0].scan, row.pc.scan);
    EXPECT_EQ(r.keys[0].extended, row.pc.extended);
    EXPECT_TRUE(r.keys[0].down);
    EXPECT_FALSE(r.keys[1].down);
  }
}

TEST(WebKeys, KeyDownsGiveTheCharacterAndKeyCodeTheDesktopGives) {
  struct Case {
    WebKeyEvent event;
    Kind kind;
    uint8_t character;
    uint8_t keycode;
    uint8_t scan;
    bool extended;
  };
  WebKeyEvent shift_a{"KeyA", "A"};
  shift_a.shift = true;
  // The scan stays with the position (0x10), while the character and key code follow the letter:
  // Ctrl+A is 1, with A's key code 0x1E.
  WebKeyEvent ctrl_azerty_a{"KeyQ", "a"};  // the key printed A on a French board
  ctrl_azerty_a.ctrl = true;
  WebKeyEvent keypad_digit{"Numpad8", "8"};
  keypad_digit.num_lock = true;
  WebKeyEvent altgr_at{"Digit0", "@"};  // AltGr as Windows reports it: Ctrl and Alt too
  // With Ctrl and Alt set as well, AltGr has to win, or '@' would be taken for a control or Alt
  // combination.
  altgr_at.altgr = altgr_at.ctrl = altgr_at.alt = true;
  WebKeyEvent euro{"KeyE", "\u20AC"};
  euro.altgr = true;
  WebKeyEvent caps_a{"KeyA", "A"};
  caps_a.caps_lock = true;
  // The code, not the key, still says Pause here; Ctrl changes the kind to a break and leaves the
  // scan and extended flag alone.
  WebKeyEvent ctrl_pause{"Pause", "Cancel"};
  ctrl_pause.ctrl = true;
  WebKeyEvent ctrl_scroll{"ScrollLock", "ScrollLock"};
  ctrl_scroll.ctrl = true;
  WebKeyEvent ctrl_num{"NumLock", "NumLock"};
  ctrl_num.ctrl = true;
  // Character 0 has two meanings, told apart by the key code: ArrowUp has 0x48 and is a real key,
  // while the euro and the dead key have 0 and enter nothing, though their scan is still reported.
  const Case cases[] = {
      {{"KeyA", "a"}, Kind::kOrdinary, 'a', 0x1E, 0x1E, false},
      {shift_a, Kind::kOrdinary, 'A', 0x1E, 0x1E, false},
      {caps_a, Kind::kOrdinary, 'A', 0x1E, 0x1E, false},
      {{"Digit2", "\u00E9"}, Kind::kOrdinary, 0x82, 0x03, 0x03, false},  // é, French board
      {ctrl_azerty_a, Kind::kOrdinary, 1, 0x1E, 0x10, false},
      {{"Numpad8", "ArrowUp"}, Kind::kOrdinary, 0, 0x48, 0x48, false},
      {keypad_digit, Kind::kOrdinary, '8', 0x48, 0x48, false},
      {{"ArrowUp", "ArrowUp"}, Kind::kOrdinary, 0, 0x48, 0x48, true},
      {{"Enter", "Enter"}, Kind::kOrdinary, 13, 0x1C, 0x1C, false},
      {{"Backspace", "Backspace"}, Kind::kOrdinary, 8, 0x0E, 0x0E, false},
      {altgr_at, Kind::kOrdinary, '@', 0x0B, 0x0B, false},
      {euro, Kind::kOrdinary, 0, 0, 0x12, false},                     // code page 437 lacks it
      {{"BracketLeft", "Dead"}, Kind::kOrdinary, 0, 0, 0x1A, false},  // a dead key: nothing
      {{"ShiftLeft", "Shift"}, Kind::kModifier, 0, 0, 0x2A, false},
      {{"Pause", "Pause"}, Kind::kPause, 0, 0, 0x45, true},
      {ctrl_pause, Kind::kBreak, 0, 0, 0x45, true},
      {ctrl_scroll, Kind::kBreak, 0, 0, 0x46, false},
      {ctrl_num, Kind::kPause, 0, 0, 0x45, false},
      {{"NumLock", "NumLock"}, Kind::kModifier, 0, 0, 0x45, false},
  };
  for (const Case& c : cases) {
    // A new keyboard for each case, because no case sends a release and its key would stay down
    // into the next.
    Recorder r;
    EXPECT_EQ(r.keyboard.Key(c.event), WebKeyUse::kGame) << c.event.code;
    ASSERT_EQ(r.keys.size(), 1u) << c.event.code;
    const PcKey& k = r.keys[0];
    EXPECT_TRUE(k.down) << c.event.code;
    EXPECT_EQ(k.kind, c.kind) << c.event.code;
    EXPECT_EQ(k.character, c.character) << c.event.code << " " << c.event.key;
    EXPECT_EQ(k.keycode, c.keycode) << c.event.code << " " << c.event.key;
    EXPECT_EQ(k.scan, c.scan) << c.event.code;
    EXPECT_EQ(k.extended, c.extended) << c.event.code;
  }
}

TEST(WebKeys, TheBrowserKeepsItsOwnKeysAndTheHostKeepsAltEnter) {
  WebKeyEvent meta_a{"KeyA", "a"};
  meta_a.meta = true;
  WebKeyEvent reload{"KeyR", "r"};
  reload.ctrl = true;
  // The code alone would pass for an ordinary A; the key value is what leaves this event to the
  // browser.
  WebKeyEvent composing{"KeyA", "Process"};
  WebKeyEvent virtual_key{"", "Unidentified"};
  for (const WebKeyEvent& e : {WebKeyEvent{"F5", "F5"}, WebKeyEvent{"F12", "F12"}, meta_a, reload,
                               composing, virtual_key}) {
    Recorder r;
    EXPECT_EQ(r.keyboard.Key(e), WebKeyUse::kBrowser) << e.code << " " << e.key;
    EXPECT_TRUE(r.keys.empty()) << e.code;
  }

  Recorder r;
  WebKeyEvent alt_enter{"Enter", "Enter"};
  alt_enter.alt = true;
  // Both the press and the release are held back, so the game sees neither half of the Enter.
  EXPECT_EQ(r.keyboard.Key(alt_enter), WebKeyUse::kFullScreen);
  alt_enter.down = false;
  EXPECT_EQ(r.keyboard.Key(alt_enter), WebKeyUse::kFullScreen);
  EXPECT_TRUE(r.keys.empty());
}

TEST(WebKeys, ReleasesOnlyOfKeysSeenGoingDownAndAllOfThemWhenTheFocusGoes) {
  Recorder r;
  WebKeyEvent up{"KeyA", "a"};
  up.down = false;
  EXPECT_EQ(r.keyboard.Key(up), WebKeyUse::kBrowser);  // held before the page had the focus
  EXPECT_TRUE(r.keys.empty());

  r.keyboard.Key({"KeyA", "a"});
  r.keyboard.Key({"Numpad8", "ArrowUp"});
  r.keyboard.Key({"ArrowUp", "ArrowUp"});
  EXPECT_EQ(r.keyboard.Key(up), WebKeyUse::kGame);
  // Three presses and one release; the last record is the release of A, which leaves the two 0x48
  // keys down.
  ASSERT_EQ(r.keys.size(), 4u);
  EXPECT_FALSE(r.keys[3].down);
  EXPECT_EQ(r.keys[3].scan, 0x1E);

  r.keys.clear();
  r.keyboard.ReleaseAll();
  ASSERT_EQ(r.keys.size(), 2u);
  for (const PcKey& k : r.keys) {
    EXPECT_FALSE(k.down);
    EXPECT_EQ(k.scan, 0x48);
  }
  // Held keys must be told apart by scan and extended flag together, or one of these two would be
  // lost. The order of their release is left open.
  EXPECT_NE(r.keys[0].extended, r.keys[1].extended);
  // Their own releases come later and are nobody's.
  WebKeyEvent keypad_up{"Numpad8", "ArrowUp"};
  keypad_up.down = false;
  r.keys.clear();
  EXPECT_EQ(r.keyboard.Key(keypad_up), WebKeyUse::kBrowser);
  EXPECT_TRUE(r.keys.empty());
}

TEST(WebKeys, TextWithoutAKeyEntersCharacterByCharacter) {
  Recorder r;
  // Seven bytes of UTF-8 but four characters, and one record for each, with no separate releases.
  r.keyboard.Text("Z\u00E9\u20AC!");
  ASSERT_EQ(r.keys.size(), 4u);
  EXPECT_EQ(r.keys[0].character, 'Z');
  EXPECT_EQ(r.keys[1].character, 0x82);
  EXPECT_EQ(r.keys[2].character, 0);  // not in code page 437: enters nothing
  EXPECT_EQ(r.keys[2].keycode, 0);
  EXPECT_EQ(r.keys[3].character, '!');
}

TEST(WebKeys, TheButtonsPressAndReleaseTheBreakAndPauseKeys) {
  Recorder r;
  r.keyboard.PressBreak();
  r.keyboard.PressPause();
  // Two calls, each giving a press followed at once by its release, so neither key is left down.
  ASSERT_EQ(r.keys.size(), 4u);
  EXPECT_EQ(r.keys[0].kind, Kind::kBreak);
  EXPECT_TRUE(r.keys[0].down);
  EXPECT_FALSE(r.keys[1].down);
  EXPECT_EQ(r.keys[2].kind, Kind::kPause);
  EXPECT_TRUE(r.keys[2].down);
  EXPECT_FALSE(r.keys[3].down);
}

}  // namespace
}  // namespace quorvane::host
