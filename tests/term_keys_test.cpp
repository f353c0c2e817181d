// The bytes terminals send for keys, as the PC keys the game gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/term/term_keys.h"

namespace quorvane::host::term {
namespace {

// A key as the console gets it, written short: + or - (down or up), e for the 0xE0
// prefix, the scan code, then the character and the key code where there are any, and the
// kind when it is not an ordinary key.
std::string Describe(const PcKey& key) {
  // Scan, character and key code are printed in hex with two digits at least, so 'a' pressed comes
  // out as "+1E c61 k1E" and the cursor block's Home as "+e47 k47".
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%c%s%02X", key.down ? '+' : '-', key.extended ? "e" : "",
                key.scan);
  std::string out = buffer;
  // This part is not limited to presses, so a release expected as plain "-1E" also checks that it
  // carries no character.
  if (key.character != 0) {
    std::snprintf(buffer, sizeof buffer, " c%02X", key.character);
    out += buffer;
  }
  // A key code on a release is left out of the text, so these tests neither require nor reject one
  // there.
  if (key.keycode != 0 && key.down) {
    std::snprintf(buffer, sizeof buffer, " k%02X", key.keycode);
    out += buffer;
  }
  if (key.kind == PcKey::Kind::kBreak) out += " break";
  if (key.kind == PcKey::Kind::kPause) out += " pause";
  if (key.kind == PcKey::Kind::kModifier) out += " modifier";
  return out;
}

// The parser is the caller's and keeps what it holds between calls, which lets a test hand it one
// sequence in pieces. With flush set, bytes still waiting for more are settled at once, as when a
// lone Escape becomes the Escape key. The events come back as text in the order they arose.
std::vector<std::string> Parse(KeyParser& parser, std::string_view bytes, bool flush) {
  std::vector<TermEvent> events;
  parser.Feed(bytes, events);
  if (flush) parser.Flush(events);
  std::vector<std::string> out;
  for (const TermEvent& e : events) {
    if (e.kind == TermEvent::Kind::kKey) {
      out.push_back(Describe(MapPcKey(e.key)));
    } else {
      // Any event that is neither a key nor kitty flags is labelled "attributes", so a new kind of
      // event needs its own branch here.
      out.push_back((e.kind == TermEvent::Kind::kKittyFlags ? "flags " : "attributes ") +
                    std::to_string(e.value));
    }
  }
  return out;
}

// One row of a table: the bytes go in as a single read, and keys lists every event expected, in
// order. An empty list means the bytes must give no event at all.
struct Case {
  const char* name;
  bool kitty;
  std::string bytes;
  std::vector<std::string> keys;
};

TEST(TermKeys, PlainTerminalsKeysArePressesWithTheirReleases) {
  // A hex escape in a literal swallows every hex digit after it. "\x1bx" works because x is not
  // one, but Alt with a letter from a to f needs the literal split in two.
  const std::vector<Case> cases = {
      {"letter", false, "a", {"+1E c61 k1E", "-1E"}},
      {"capital", false, "A", {"+1E c41 k1E", "-1E"}},
      {"digit", false, "7", {"+08 c37 k08", "-08"}},
      {"minus and point", false, "-.", {"+0C c2D k0C", "-0C", "+34 c2E k34", "-34"}},
      {"Enter", false, "\r", {"+1C c0D k1C", "-1C"}},
      {"Backspace as DEL", false, "\x7f", {"+0E c08 k0E", "-0E"}},
      {"Tab", false, "\t", {"+0F c09 k0F", "-0F"}},
      {"Shift+Tab", false, "\x1b[Z", {"+0F k0F", "-0F"}},
      {"Escape, alone at the end", false, "\x1b", {"+01 c1B k01", "-01"}},
      {"Alt+x", false, "\x1bx", {"+2D k2D", "-2D"}},
      // The arrows steer: they are taken as the keypad's, Num Lock off.
      {"Up", false, "\x1b[A", {"+48 k48", "-48"}},
      {"Left in application mode", false, "\x1bOD", {"+4B k4B", "-4B"}},
      {"Right, Down", false, "\x1b[C\x1b[B", {"+4D k4D", "-4D", "+50 k50", "-50"}},
      {"Home stays the cursor block's", false, "\x1b[H", {"+e47 k47", "-e47"}},
      {"Delete", false, "\x1b[3~", {"+e53 k53", "-e53"}},
      {"F1", false, "\x1bOP", {"+3B k3B", "-3B"}},
      {"F5", false, "\x1b[15~", {"+3F k3F", "-3F"}},
      {"F12", false, "\x1b[24~", {"+58 k86", "-58"}},
      {"Ctrl+Left", false, "\x1b[1;5D", {"+4B k73", "-4B"}},
      {"Ctrl+A", false, "\x01", {"+1E c01 k1E", "-1E"}},
      {"Ctrl+C is the break key", false, "\x03", {"+e45 break", "-e45 break"}},
      {"Ctrl+S is the pause key", false, "\x13", {"+e45 pause", "-e45 pause"}},
      {"e acute in code page 437", false, "\xc3\xa9", {"+00 c82", "-00"}},
      {"a character the PC lacks", false, "\xe2\x82\xac", {"+00", "-00"}},
      {"Pause as tmux hands it on", false, "\x1b[57362u", {"+e45 pause", "-e45 pause"}},
      {"focus report: no key", false, "\x1b[I", {}},
      {"kitty's answer", false, "\x1b[?31u", {"flags 31"}},
      {"attributes with sixel", false, "\x1b[?62;4;22c", {"attributes 1"}},
      {"attributes without", false, "\x1b[?1;2c", {"attributes 0"}},
  };
  for (const Case& c : cases) {
    // A new parser for each row, so bytes left waiting by one cannot change the next.
    KeyParser parser;
    parser.SetKitty(c.kitty);
    EXPECT_EQ(Parse(parser, c.bytes, true), c.keys) << c.name;
  }
}

TEST(TermKeys, KittyProtocolGivesPressesReleasesAndTheKeypad) {
  // In "97;1:3" the 97 is the letter a, the 1 means no modifiers and the 3 a release. Modifiers
  // are sent as one plus their bits: 5 is Ctrl (1 + 4), 129 is Num Lock (1 + 128). Unlike on a
  // plain terminal, such a press brings no release until the terminal reports it.
  const std::vector<Case> cases = {
      {"a press, then its release", true, "\x1b[97;1;97u\x1b[97;1:3u", {"+1E c61 k1E", "-1E"}},
      {"a repeat is another press", true, "\x1b[97;1:2;97u", {"+1E c61 k1E"}},
      {"Shift+a with its text", true, "\x1b[97:65;2;65u", {"+1E c41 k1E"}},
      {"Shift alone", true, "\x1b[57441;2u", {"+2A modifier"}},
      // Keypad 8 with Num Lock off and on; the cursor arrow stays apart.
      {"keypad Up", true, "\x1b[57419u", {"+48 k48"}},
      {"keypad 8 (Num Lock)", true, "\x1b[57407;129;56u", {"+48 c38 k48"}},
      {"cursor Up", true, "\x1b[1;1A", {"+e48 k48"}},
      {"cursor Up, released", true, "\x1b[1;1:3A", {"-e48"}},
      {"Pause", true, "\x1b[57362u", {"+e45 pause"}},
      {"Ctrl+Pause is the break key", true, "\x1b[57362;5u", {"+e45 break"}},
      {"Ctrl+C is Ctrl+C", true, "\x1b[99;5u", {"+2E c03 k2E"}},
      {"Ctrl+S still pauses", true, "\x1b[115;5u", {"+e45 pause"}},
      {"Num Lock", true, "\x1b[57360u", {"+45 modifier"}},
      {"Enter", true, "\x1b[13u", {"+1C c0D k1C"}},
      {"Escape", true, "\x1b[27u", {"+01 c1B k01"}},
      {"another layout's letter on the A key", true, "\x1b[113:81:97;1;113u", {"+1E c71 k1E"}},
      {"keypad Enter", true, "\x1b[57414u", {"+e1C c0D k1C"}},
      {"plain bytes still press and release", true, "z", {"+2C c7A k2C", "-2C"}},
  };
  for (const Case& c : cases) {
    KeyParser parser;
    parser.SetKitty(c.kitty);
    // The flush matters little here: even Escape comes as a full sequence.
    EXPECT_EQ(Parse(parser, c.bytes, true), c.keys) << c.name;
  }
}

// A sequence cut between two reads waits for the rest; a lone Escape waits for the host's
// short wait to end; noise never grows without end.
TEST(TermKeys, SequencesCutBetweenReadsWait) {
  // One parser serves all the steps below, so each must leave nothing waiting for the next.
  KeyParser parser;
  EXPECT_TRUE(Parse(parser, "\x1b[1;", false).empty());
  EXPECT_TRUE(parser.Pending());
  // The two reads join to "\x1b[1;5D", Ctrl+Left, and give the same keys as in one piece.
  EXPECT_EQ(Parse(parser, "5D", false), (std::vector<std::string>{"+4B k73", "-4B"}));
  EXPECT_FALSE(parser.Pending());

  EXPECT_TRUE(Parse(parser, "\x1b", false).empty());
  EXPECT_TRUE(parser.Pending());
  // No new bytes, only the flush: this stands for the end of the host's wait.
  EXPECT_EQ(Parse(parser, "", true), (std::vector<std::string>{"+01 c1B k01", "-01"}));

  EXPECT_TRUE(Parse(parser, "\xc3", false).empty()) << "half a character";
  // The second byte completes the character, so no flush is needed.
  EXPECT_EQ(Parse(parser, "\xa9", false), (std::vector<std::string>{"+00 c82", "-00"}));

  std::string noise = "\x1b[";
  // Digits are parameters and never end a sequence, so the parser has to give up by length.
  noise.append(500, '1');
  Parse(parser, noise, false);
  EXPECT_FALSE(parser.Pending()) << "a sequence with no end is dropped";
  // Were the sequence still open, this b would be taken as its final byte and no key would come.
  EXPECT_EQ(Parse(parser, "b", false), (std::vector<std::string>{"+30 c62 k30", "-30"}));
}

}  // namespace
}  // namespace quorvane::host::term
