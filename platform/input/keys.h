// Key codes and the bits of key and mouse messages. The numbers are the ones the
// game's key-name table and its bindings are written in (0..255, one code per key,
// left and right modifiers apart), so scripts and "controls.cfg" files keep working.
#pragma once

#include <cstdint>

namespace plat {

// Key codes (the wParam of key-down and key-up messages).
enum KeyCode : std::uint8_t {
  kKeyLButton = 0x01,
  kKeyRButton = 0x02,
  kKeyMButton = 0x04,
  kKeyBackspace = 0x08,
  kKeyTab = 0x09,
  kKeyReturn = 0x0D,
  kKeyShift = 0x10,    // either shift; the scan code tells which
  kKeyControl = 0x11,  // either control; the extended bit marks the right one
  kKeyAlt = 0x12,      // either alt; the extended bit marks the right one
  kKeyPause = 0x13,
  kKeyCapsLock = 0x14,
  kKeyEscape = 0x1B,
  kKeySpace = 0x20,
  kKeyPageUp = 0x21,
  kKeyPageDown = 0x22,
  kKeyEnd = 0x23,
  kKeyHome = 0x24,
  kKeyLeft = 0x25,
  kKeyUp = 0x26,
  kKeyRight = 0x27,
  kKeyDown = 0x28,
  kKeyPrintScreen = 0x2C,
  kKeyInsert = 0x2D,
  kKeyDelete = 0x2E,
  kKey0 = 0x30,  // '0'..'9' are 0x30..0x39
  kKeyA = 0x41,  // 'A'..'Z' are 0x41..0x5A
  kKeyLWin = 0x5B,
  kKeyRWin = 0x5C,
  kKeyApps = 0x5D,
  kKeyNum0 = 0x60,  // keypad digits 0x60..0x69
  kKeyNumMultiply = 0x6A,
  kKeyNumAdd = 0x6B,
  kKeyNumSubtract = 0x6D,
  kKeyNumDecimal = 0x6E,
  kKeyNumDivide = 0x6F,
  kKeyF1 = 0x70,  // F1..F24 are 0x70..0x87
  kKeyF4 = 0x73,
  kKeyF10 = 0x79,
  kKeyF24 = 0x87,
  kKeyNumLock = 0x90,
  kKeyScrollLock = 0x91,
  kKeyLShift = 0xA0,
  kKeyRShift = 0xA1,
  kKeyLControl = 0xA2,
  kKeyRControl = 0xA3,
  kKeyLAlt = 0xA4,
  kKeyRAlt = 0xA5,
  // Punctuation keys, named by what they type on a US layout.
  kKeySemicolon = 0xBA,
  kKeyEquals = 0xBB,
  kKeyComma = 0xBC,
  kKeyMinus = 0xBD,
  kKeyPeriod = 0xBE,
  kKeySlash = 0xBF,
  kKeyBackquote = 0xC0,
  kKeyLBracket = 0xDB,
  kKeyBackslash = 0xDC,
  kKeyRBracket = 0xDD,
  kKeyQuote = 0xDE,
  kKeyExtraBackslash = 0xE2,  // the additional key beside left shift on ISO keyboards
};

// lParam of key messages: bits 0..15 repeat count, 16..23 the key's PC scan code,
// then these flags.
inline constexpr std::uint32_t kKeyBitExtended = 1u << 24;  // right-hand control/alt, arrows, ...
inline constexpr std::uint32_t kKeyBitAlt = 1u << 29;       // alt held (system keys only)
inline constexpr std::uint32_t kKeyBitWasDown = 1u << 30;   // the key was already down (repeat; every release)
inline constexpr std::uint32_t kKeyBitReleased = 1u << 31;  // key released

constexpr std::uint32_t KeyMessageBits(std::uint32_t scanCode, bool extended, bool alt, bool wasDown, bool released,
                                       std::uint32_t repeat = 1) {
  return (repeat & 0xFFFF) | ((scanCode & 0xFF) << 16) | (extended ? kKeyBitExtended : 0) | (alt ? kKeyBitAlt : 0) |
         (wasDown ? kKeyBitWasDown : 0) | (released ? kKeyBitReleased : 0);
}
constexpr std::uint32_t KeyScanCode(std::uint32_t lParam) { return (lParam >> 16) & 0xFF; }

// wParam of mouse messages: the buttons and modifiers held.
inline constexpr std::uint32_t kMouseBitLeft = 0x01;
inline constexpr std::uint32_t kMouseBitRight = 0x02;
inline constexpr std::uint32_t kMouseBitShift = 0x04;
inline constexpr std::uint32_t kMouseBitControl = 0x08;
inline constexpr std::uint32_t kMouseBitMiddle = 0x10;

// lParam of mouse messages: client x in the low 16 bits, y in the high 16 (signed).
constexpr std::uint32_t MousePosition(int x, int y) {
  return (std::uint32_t(x) & 0xFFFF) | ((std::uint32_t(y) & 0xFFFF) << 16);
}
constexpr int MousePosX(std::uintptr_t lParam) { return std::int16_t(lParam & 0xFFFF); }
constexpr int MousePosY(std::uintptr_t lParam) { return std::int16_t((lParam >> 16) & 0xFFFF); }

// wParam of system commands (low four bits are the system's own).
inline constexpr std::uint32_t kSysCommandClose = 0xF060;
inline constexpr std::uint32_t kSysCommandKeyMenu = 0xF100;
inline constexpr std::uint32_t kSysCommandScreenSave = 0xF140;
inline constexpr std::uint32_t kSysCommandMonitorPower = 0xF170;

}  // namespace plat
