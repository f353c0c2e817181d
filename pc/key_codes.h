// The PC keyboard's numbers: the set-1 make codes of the physical keys, and the key codes
// the BIOS hands on for keys and combinations that yield no character.
#pragma once

#include <cstdint>

namespace quorvane::pc {

// Set-1 make codes. Keys behind the 0xE0 prefix reuse the codes of their keypad twins
// (the separate Up is 0xE0 kKeypad8) or of the key they share a place with.
namespace scan {
inline constexpr uint8_t kEscape = 0x01;
inline constexpr uint8_t kDigit1 = 0x02;  // 1 to 9, then 0 at kDigit0
inline constexpr uint8_t kDigit2 = 0x03;
inline constexpr uint8_t kDigit6 = 0x07;
inline constexpr uint8_t kDigit0 = 0x0B;
inline constexpr uint8_t kMinus = 0x0C;
inline constexpr uint8_t kEquals = 0x0D;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kQ = 0x10;  // the top letter row, Q to P
inline constexpr uint8_t kLeftBracket = 0x1A;
inline constexpr uint8_t kRightBracket = 0x1B;
inline constexpr uint8_t kEnter = 0x1C;  // behind 0xE0: the keypad's Enter
inline constexpr uint8_t kCtrl = 0x1D;   // behind 0xE0: the right Ctrl
inline constexpr uint8_t kA = 0x1E;      // the home row, A to L
inline constexpr uint8_t kSemicolon = 0x27;
inline constexpr uint8_t kQuote = 0x28;
inline constexpr uint8_t kBackquote = 0x29;
inline constexpr uint8_t kLeftShift = 0x2A;
inline constexpr uint8_t kBackslash = 0x2B;
inline constexpr uint8_t kZ = 0x2C;  // the bottom row, Z to M
inline constexpr uint8_t kM = 0x32;
inline constexpr uint8_t kComma = 0x33;
inline constexpr uint8_t kPeriod = 0x34;
inline constexpr uint8_t kSlash = 0x35;  // behind 0xE0: the keypad's /
inline constexpr uint8_t kRightShift = 0x36;
inline constexpr uint8_t kKeypadStar = 0x37;  // behind 0xE0: Print Screen
inline constexpr uint8_t kAlt = 0x38;         // behind 0xE0: the right Alt or AltGr
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kCapsLock = 0x3A;
inline constexpr uint8_t kF1 = 0x3B;          // F1 to F10
inline constexpr uint8_t kNumLock = 0x45;     // behind 0xE0: Pause
inline constexpr uint8_t kScrollLock = 0x46;  // behind 0xE0: Ctrl+Break
// The numeric keypad; behind 0xE0, the separate cursor block.
inline constexpr uint8_t kKeypad7 = 0x47;  // Home
inline constexpr uint8_t kKeypad8 = 0x48;  // Up
inline constexpr uint8_t kKeypad9 = 0x49;  // Page Up
inline constexpr uint8_t kKeypadMinus = 0x4A;
inline constexpr uint8_t kKeypad4 = 0x4B;  // Left
inline constexpr uint8_t kKeypad5 = 0x4C;
inline constexpr uint8_t kKeypad6 = 0x4D;  // Right
inline constexpr uint8_t kKeypadPlus = 0x4E;
inline constexpr uint8_t kKeypad1 = 0x4F;         // End
inline constexpr uint8_t kKeypad2 = 0x50;         // Down
inline constexpr uint8_t kKeypad3 = 0x51;         // Page Down
inline constexpr uint8_t kKeypad0 = 0x52;         // Insert
inline constexpr uint8_t kKeypadPeriod = 0x53;    // Delete
inline constexpr uint8_t kExtraBackslash = 0x56;  // the extra key of 102-key boards
inline constexpr uint8_t kF11 = 0x57;
inline constexpr uint8_t kF12 = 0x58;
}  // namespace scan

// Key codes of keys without a character, as KeyPoll and the line entry see them.
namespace code {
inline constexpr uint8_t kCtrl2 = 3;  // the NUL character
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kAltQ = 16;  // Alt with the top letter row, Q to P
inline constexpr uint8_t kAltP = 25;
inline constexpr uint8_t kAltA = 30;  // Alt with the home row, A to L
inline constexpr uint8_t kAltL = 38;
inline constexpr uint8_t kAltZ = 44;  // Alt with the bottom row, Z to M
inline constexpr uint8_t kAltM = 50;
inline constexpr uint8_t kF1 = 59;  // F1 to F10
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
inline constexpr uint8_t kShiftF1 = 84;  // Shift, Ctrl and Alt with F1 to F10
inline constexpr uint8_t kCtrlF1 = 94;
inline constexpr uint8_t kAltF1 = 104;
inline constexpr uint8_t kAltF10 = 113;
inline constexpr uint8_t kCtrlPrintScreen = 114;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
inline constexpr uint8_t kCtrlPageDown = 118;
inline constexpr uint8_t kCtrlHome = 119;
inline constexpr uint8_t kAlt1 = 120;  // Alt with 1 to 9 and 0
inline constexpr uint8_t kAlt0 = 129;
inline constexpr uint8_t kAltMinus = 130;
inline constexpr uint8_t kAltEquals = 131;
inline constexpr uint8_t kCtrlPageUp = 132;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
inline constexpr uint8_t kShiftF11 = 135;  // then Shift+F12, Ctrl+F11, Ctrl+F12, Alt+F11
inline constexpr uint8_t kCtrlF11 = 137;
inline constexpr uint8_t kAltF11 = 139;
inline constexpr uint8_t kAltF12 = 140;
inline constexpr uint8_t kCtrlUp = 141;
inline constexpr uint8_t kCtrlKeypadMinus = 142;
inline constexpr uint8_t kCtrlKeypad5 = 143;
inline constexpr uint8_t kCtrlKeypadPlus = 144;
inline constexpr uint8_t kCtrlDown = 145;
inline constexpr uint8_t kCtrlInsert = 146;
inline constexpr uint8_t kCtrlDelete = 147;
inline constexpr uint8_t kCtrlTab = 148;
inline constexpr uint8_t kCtrlKeypadSlash = 149;
inline constexpr uint8_t kCtrlKeypadStar = 150;
inline constexpr uint8_t kAltHome = 151;  // Alt with the cursor block, Home to Delete
inline constexpr uint8_t kAltUp = 152;
inline constexpr uint8_t kAltPageUp = 153;
inline constexpr uint8_t kAltLeft = 155;
inline constexpr uint8_t kAltRight = 157;
inline constexpr uint8_t kAltEnd = 159;
inline constexpr uint8_t kAltDown = 160;
inline constexpr uint8_t kAltPageDown = 161;
inline constexpr uint8_t kAltInsert = 162;
inline constexpr uint8_t kAltDelete = 163;
inline constexpr uint8_t kAltKeypadSlash = 164;
inline constexpr uint8_t kAltTab = 165;
inline constexpr uint8_t kAltKeypadEnter = 166;
}  // namespace code

}  // namespace quorvane::pc
