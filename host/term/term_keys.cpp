#include "host/term/term_keys.h"

#include <array>

#include "host/key_table.h"
#include "pc/cp437.h"
#include "pc/key_codes.h"

namespace quorvane::host::term {
namespace {

namespace s = pc::scan;

// Kitty protocol numbers the parser names.
constexpr uint32_t kKittyLeft = 57350, kKittyRight = 57351, kKittyUp = 57352, kKittyDown = 57353;
constexpr uint32_t kKittyInsert = 57348, kKittyDelete = 57349, kKittyPageUp = 57354,
                   kKittyPageDown = 57355, kKittyHome = 57356, kKittyEnd = 57357;
constexpr uint32_t kKittyF1 = 57364;
constexpr uint32_t kKittyKeypad0 = 57399, kKittyKeypadDecimal = 57409;
constexpr uint32_t kKittyKeypadFirstCursor = 57417, kKittyKeypadBegin = 57427;
constexpr uint32_t kKittyPrivateFirst = 57344, kKittyPrivateLast = 63743;

// The keypad's cursor forms (Num Lock off), KP_LEFT to KP_BEGIN, as the digits' numbers.
constexpr uint32_t kKeypadCursorAsDigit[] = {
    57403, 57405, 57407, 57401,  // Left 4, Right 6, Up 8, Down 2
    57408, 57402, 57406, 57400,  // Page Up 9, Page Down 3, Home 7, End 1
    57399, 57409, 57404,         // Insert 0, Delete ., Begin 5
};

PhysicalKey KeyOf(PcScan pc) {
  PhysicalKey key;
  key.scan = pc.scan;
  key.extended = pc.extended;
  return key;
}

PhysicalKey KeyOfScan(uint8_t scan, bool extended = false) {
  return KeyOf(PcScan{scan, extended});
}

// The modifiers field of a sequence: 1 plus the bits of the keys held.
void ApplyModifiers(int field, PcModifiers& mods) {
  const int bits = field > 0 ? field - 1 : 0;
  mods.shift = bits & 1;
  mods.alt = bits & 2;
  mods.ctrl = bits & 4;
  mods.caps_lock = bits & 64;
  mods.num_lock = bits & 128;
}

bool IsDigitOrLetter(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

int TypedOf(char32_t code_point) {
  const int byte = pc::UnicodeToCp437(code_point);
  return byte >= 0 ? byte : kTypedLost;
}

// The key number of a CSI number ~ sequence.
uint32_t TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return kKittyHome;
    case 2:
      return kKittyInsert;
    case 3:
      return kKittyDelete;
    case 4:
    case 8:
      return kKittyEnd;
    case 5:
      return kKittyPageUp;
    case 6:
      return kKittyPageDown;
    case 57427:
      return kKittyKeypadBegin;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return kKittyF1 + static_cast<uint32_t>(number - 11);
  if (number >= 17 && number <= 21) return kKittyF1 + 5 + static_cast<uint32_t>(number - 17);
  if (number == 23 || number == 24) return kKittyF1 + 10 + static_cast<uint32_t>(number - 23);
  return 0;
}

// The key number of a sequence that ends in a letter (CSI or SS3), 0 for none.
uint32_t LetterKey(char final) {
  switch (final) {
    case 'A':
      return kKittyUp;
    case 'B':
      return kKittyDown;
    case 'C':
      return kKittyRight;
    case 'D':
      return kKittyLeft;
    case 'H':
      return kKittyHome;
    case 'F':
      return kKittyEnd;
    case 'E':
      return kKittyKeypadBegin;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kKittyF1 + static_cast<uint32_t>(final - 'P');
    default:
      return 0;
  }
}

// The fields of a sequence's parameters: fields split by ';', each by ':'; empty as 0.
using Fields = std::vector<std::vector<uint32_t>>;
Fields SplitFields(std::string_view params) {
  Fields fields(1, std::vector<uint32_t>(1, 0));
  for (char ch : params) {
    if (ch == ';') {
      fields.emplace_back(1, 0);
    } else if (ch == ':') {
      fields.back().push_back(0);
    } else {
      uint32_t& v = fields.back().back();
      v = v > 100000000u ? v : v * 10 + static_cast<uint32_t>(ch - '0');
    }
  }
  return fields;
}

uint32_t FieldAt(const Fields& fields, size_t field, size_t sub, uint32_t otherwise) {
  if (field >= fields.size() || sub >= fields[field].size()) return otherwise;
  return fields[field][sub];
}

}  // namespace

PhysicalKey BreakKey() {
  PhysicalKey key = KeyOfScan(s::kNumLock, true);
  key.mods.ctrl = true;
  return key;
}

PhysicalKey PauseKey() {
  return KeyOfScan(s::kNumLock, true);
}

PcScan KeyParser::ScanOf(uint32_t number, bool shift) const {
  PcScan pc = PcScanOfKittyKey(number);
  // A plain terminal sends the keypad's arrows (Num Lock off) as the cursor arrows: they
  // are taken as the keypad's, which steer the trail. Shift would make a keypad key a digit.
  const bool arrow =
      number == kKittyUp || number == kKittyDown || number == kKittyLeft || number == kKittyRight;
  if (!kitty_ && arrow && !shift) pc.extended = false;
  return pc;
}

void KeyParser::Emit(PhysicalKey key, int event_type, std::vector<TermEvent>& out) const {
  TermEvent event;
  if (event_type == 3) {
    key.down = false;
    key.typed = kTypedNone;
    event.key = key;
    out.push_back(event);
    return;
  }
  key.down = true;
  event.key = key;
  out.push_back(event);
  if (event_type == 0) {  // no release will come: it follows at once
    event.key.down = false;
    event.key.typed = kTypedNone;
    out.push_back(event);
  }
}

void KeyParser::EmitCharacter(uint8_t character, bool alt, std::vector<TermEvent>& out) const {
  PhysicalKey key = UsKeyTyping(character);
  if (alt) {
    key.mods.alt = true;
    key.typed = kTypedNone;  // Alt's own codes count
  }
  Emit(key, 0, out);
}

size_t KeyParser::ParseControl(uint8_t byte, bool alt, std::vector<TermEvent>& out) {
  PhysicalKey key;
  switch (byte) {
    case 0x0D:
      key = KeyOfScan(s::kEnter);
      break;
    case 0x09:
      key = KeyOfScan(s::kTab);
      break;
    case 0x08:
    case 0x7F:
      key = KeyOfScan(s::kBackspace);
      break;
    case 0x00:
      key = KeyOfScan(s::kDigit2);
      key.mods.ctrl = true;
      break;
    case 0x03:  // Ctrl+C: the break key, a terminal having no Ctrl+Break to send
      key = BreakKey();
      break;
    case 0x13:  // Ctrl+S: the pause key, as it held a PC's console output
      key = PauseKey();
      break;
    default:
      key = UsKeyTyping(byte);  // Ctrl with the key of that control character
      break;
  }
  if (alt) {
    key.mods.alt = true;
    key.typed = kTypedNone;
  }
  Emit(key, 0, out);
  return 1;
}

size_t KeyParser::ParseSs3(std::string_view b, std::vector<TermEvent>& out) {
  if (b.size() < 3) return 0;
  const char final = b[2];
  PhysicalKey key;
  if (final >= 'p' && final <= 'y') {  // the keypad's digits in application mode
    key = KeyOf(PcScanOfKittyKey(kKittyKeypad0 + static_cast<uint32_t>(final - 'p')));
    key.mods.num_lock = true;
  } else if (const char* keypad = "MjkmnoX";
             std::string_view(keypad).find(final) != std::string_view::npos) {
    constexpr uint32_t kNumbers[] = {57414, 57411, 57413, 57412, 57409, 57410, 57415};
    key = KeyOf(PcScanOfKittyKey(kNumbers[std::string_view(keypad).find(final)]));
  } else if (const uint32_t number = LetterKey(final); number != 0) {
    key = KeyOf(ScanOf(number, false));
  }
  if (key.scan != 0) Emit(key, 0, out);
  return 3;
}

size_t KeyParser::ParseCsi(std::string_view b, std::vector<TermEvent>& out) {
  size_t i = 2;
  // The Linux console's F1 to F5: CSI [ A to CSI [ E.
  if (i < b.size() && b[i] == '[') {
    if (i + 1 >= b.size()) return 0;
    const char f = b[i + 1];
    if (f >= 'A' && f <= 'E') {
      Emit(KeyOf(PcScanOfKittyKey(kKittyF1 + static_cast<uint32_t>(f - 'A'))), 0, out);
    }
    return i + 2;
  }
  char marker = 0;
  if (i < b.size() && (b[i] == '?' || b[i] == '<' || b[i] == '>' || b[i] == '=')) marker = b[i++];
  const size_t params_start = i;
  while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';' || b[i] == ':')) ++i;
  const size_t params_end = i;
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
  // A sequence far longer than any key's is noise: dropped whole.
  constexpr size_t kLongest = 96;
  if (i >= b.size()) return b.size() > kLongest ? b.size() : 0;
  const char final = b[i];
  const size_t taken = i + 1;
  if (final < 0x40 || final > 0x7E) return i;  // not a sequence after all: dropped so far
  const Fields fields = SplitFields(b.substr(params_start, params_end - params_start));
  if (marker == '?') {
    TermEvent reply;
    if (final == 'u') {
      reply.kind = TermEvent::Kind::kKittyFlags;
      reply.value = static_cast<int>(FieldAt(fields, 0, 0, 0));
      out.push_back(reply);
    } else if (final == 'c') {
      reply.kind = TermEvent::Kind::kAttributes;
      for (size_t f = 1; f < fields.size(); ++f) reply.value |= FieldAt(fields, f, 0, 0) == 4;
      out.push_back(reply);
    }
    return taken;
  }
  if (marker != 0) return taken;

  uint32_t number = 0;
  PhysicalKey key;
  if (final == 'u') {
    number = FieldAt(fields, 0, 0, 0);
  } else if (final == '~') {
    number = TildeKey(static_cast<int>(FieldAt(fields, 0, 0, 0)));
  } else if (final == 'Z') {  // Shift+Tab
    key = KeyOfScan(s::kTab);
    key.mods.shift = true;
    Emit(key, 0, out);
    return taken;
  } else {
    number = LetterKey(final);
  }
  if (number == 0) return taken;  // a sequence of no key: focus, paste marks, reports
  ApplyModifiers(static_cast<int>(FieldAt(fields, 1, 0, 1)), key.mods);
  const int event = static_cast<int>(FieldAt(fields, 1, 1, kitty_ ? 1 : 0));
  const uint32_t base = FieldAt(fields, 0, 2, 0);
  const uint32_t text = FieldAt(fields, 2, 0, 0);

  if (number >= kKittyKeypadFirstCursor && number <= kKittyKeypadBegin) {
    number = kKeypadCursorAsDigit[number - kKittyKeypadFirstCursor];
    key.mods.num_lock = false;
  } else if (number >= kKittyKeypad0 && number <= kKittyKeypadDecimal) {
    key.mods.num_lock = true;  // the keypad types its digits
  }
  // The base layout's key is the physical key's place; the number, what the layout calls it.
  PcScan pc = base != 0 ? PcScanOfKittyKey(base) : PcScan{};
  if (pc.scan == 0) pc = ScanOf(number, key.mods.shift);
  if (pc.scan == 0 && number >= 0x20 && number < 0x7F) {
    const PhysicalKey us = UsKeyTyping(static_cast<uint8_t>(number));
    pc = PcScan{us.scan, us.extended};
  }
  key.scan = pc.scan;
  key.extended = pc.extended;
  if (IsDigitOrLetter(number)) {
    key.layout_letter = static_cast<char>(number);
  } else if (IsDigitOrLetter(base)) {
    key.layout_letter = static_cast<char>(base);
  }
  const bool private_number = number >= kKittyPrivateFirst && number <= kKittyPrivateLast;
  if (text != 0) {
    key.typed = TypedOf(text);
  } else if (pc.scan == 0) {
    if (private_number || number < 0x20) return taken;  // a key the PC lacks
    key.typed = TypedOf(number);                        // another layout's character
  }
  if (key.layout_letter == 's' && key.mods.ctrl && !key.mods.alt && !key.mods.shift) {
    const PcModifiers locks = key.mods;
    key = PauseKey();  // Ctrl+S pauses in every terminal
    key.mods.caps_lock = locks.caps_lock;
    key.mods.num_lock = locks.num_lock;
  }
  Emit(key, event, out);
  return taken;
}

size_t KeyParser::ParseOne(std::string_view b, bool at_end, std::vector<TermEvent>& out) {
  const auto first = static_cast<uint8_t>(b[0]);
  if (first == 0x1B) {
    if (b.size() == 1) {
      if (!at_end) return 0;
      Emit(KeyOfScan(s::kEscape), 0, out);
      return 1;
    }
    const auto second = static_cast<uint8_t>(b[1]);
    if (second == '[' || second == 'O') {
      const size_t n = second == '[' ? ParseCsi(b, out) : ParseSs3(b, out);
      if (n != 0 || !at_end) return n;
      if (b.size() == 2) {  // Alt with [ or O after all
        EmitCharacter(second, true, out);
        return 2;
      }
      return b.size();  // an unfinished sequence: nothing typed
    }
    if (second == 0x1B || second >= 0x80) {
      Emit(KeyOfScan(s::kEscape), 0, out);
      return 1;
    }
    if (second < 0x20 || second == 0x7F) return 1 + ParseControl(second, true, out);
    EmitCharacter(second, true, out);
    return 2;
  }
  if (first < 0x20 || first == 0x7F) return ParseControl(first, false, out);
  if (first < 0x80) {
    EmitCharacter(first, false, out);
    return 1;
  }
  const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (b.size() < length && !at_end) return 0;
  char32_t code_point = 0;
  const size_t n = DecodeUtf8(b, &code_point);
  PhysicalKey key;
  key.typed = TypedOf(code_point);
  if (key.typed > 0) key = UsKeyTyping(static_cast<uint8_t>(key.typed));
  Emit(key, 0, out);
  return n == 0 ? 1 : n;
}

void KeyParser::Feed(std::string_view bytes, std::vector<TermEvent>& out) {
  pending_.append(bytes);
  size_t at = 0;
  while (at < pending_.size()) {
    const size_t n = ParseOne(std::string_view(pending_).substr(at), false, out);
    if (n == 0) break;
    at += n;
  }
  pending_.erase(0, at);
}

void KeyParser::Flush(std::vector<TermEvent>& out) {
  size_t at = 0;
  while (at < pending_.size()) {
    const size_t n = ParseOne(std::string_view(pending_).substr(at), true, out);
    at += n == 0 ? pending_.size() - at : n;
  }
  pending_.clear();
}

}  // namespace quorvane::host::term
