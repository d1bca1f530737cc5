/*
 * Turns SDL's key events into the game's key codes, PC scan codes and extended bits. A compact
 * list of rows is spread once, on first use, into an array indexed by SDL scancode, and the
 * look-ups read from that array. Scan code and extended bit follow the key's position; for letter
 * and punctuation keys the key code is then replaced by the one for the character the current
 * layout puts there. A scancode without a row reads as all zeros, which callers take as "no key".
 * Left and right modifiers share one code in the table and are told apart by a separate switch.
 */
#include "platform/input/key_table.h"

#include <array>

#include "platform/input/keys.h"

namespace plat::detail {
namespace {

// One key by its position. The array built from these holds zeroed rows for scancodes not listed,
// so key 0 has to stay free to mean "none".
struct Row {
  SDL_Scancode sc;
  std::uint8_t key;
  std::uint8_t scan;
  // Separates keys that share a scan code: 0x1C is Return without it and keypad Enter with it,
  // 0x47 is keypad 7 without it and Home with it.
  bool ext;
  // Lower case for letters; 0 for keys that type nothing here, and also for the keypad keys.
  char us;  // character on a US layout
};

// The order of rows is free, since each is stored under its own scancode, but a scancode listed
// twice would keep only the later row. Several scancodes may share a key code: both Return keys
// give kKeyReturn, and the NONUSHASH key counts as the backslash key. Letters and digits use their
// upper-case ASCII value as key code.
constexpr Row kRows[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false, 'a'}, {SDL_SCANCODE_B, 'B', 0x30, false, 'b'},
    {SDL_SCANCODE_C, 'C', 0x2E, false, 'c'}, {SDL_SCANCODE_D, 'D', 0x20, false, 'd'},
    {SDL_SCANCODE_E, 'E', 0x12, false, 'e'}, {SDL_SCANCODE_F, 'F', 0x21, false, 'f'},
    {SDL_SCANCODE_G, 'G', 0x22, false, 'g'}, {SDL_SCANCODE_H, 'H', 0x23, false, 'h'},
    {SDL_SCANCODE_I, 'I', 0x17, false, 'i'}, {SDL_SCANCODE_J, 'J', 0x24, false, 'j'},
    {SDL_SCANCODE_K, 'K', 0x25, false, 'k'}, {SDL_SCANCODE_L, 'L', 0x26, false, 'l'},
    {SDL_SCANCODE_M, 'M', 0x32, false, 'm'}, {SDL_SCANCODE_N, 'N', 0x31, false, 'n'},
    {SDL_SCANCODE_O, 'O', 0x18, false, 'o'}, {SDL_SCANCODE_P, 'P', 0x19, false, 'p'},
    {SDL_SCANCODE_Q, 'Q', 0x10, false, 'q'}, {SDL_SCANCODE_R, 'R', 0x13, false, 'r'},
    {SDL_SCANCODE_S, 'S', 0x1F, false, 's'}, {SDL_SCANCODE_T, 'T', 0x14, false, 't'},
    {SDL_SCANCODE_U, 'U', 0x16, false, 'u'}, {SDL_SCANCODE_V, 'V', 0x2F, false, 'v'},
    {SDL_SCANCODE_W, 'W', 0x11, false, 'w'}, {SDL_SCANCODE_X, 'X', 0x2D, false, 'x'},
    {SDL_SCANCODE_Y, 'Y', 0x15, false, 'y'}, {SDL_SCANCODE_Z, 'Z', 0x2C, false, 'z'},
    {SDL_SCANCODE_1, '1', 0x02, false, '1'}, {SDL_SCANCODE_2, '2', 0x03, false, '2'},
    {SDL_SCANCODE_3, '3', 0x04, false, '3'}, {SDL_SCANCODE_4, '4', 0x05, false, '4'},
    {SDL_SCANCODE_5, '5', 0x06, false, '5'}, {SDL_SCANCODE_6, '6', 0x07, false, '6'},
    {SDL_SCANCODE_7, '7', 0x08, false, '7'}, {SDL_SCANCODE_8, '8', 0x09, false, '8'},
    {SDL_SCANCODE_9, '9', 0x0A, false, '9'}, {SDL_SCANCODE_0, '0', 0x0B, false, '0'},
    {SDL_SCANCODE_RETURN, kKeyReturn, 0x1C, false, 0}, {SDL_SCANCODE_ESCAPE, kKeyEscape, 0x01, false, 0},
    {SDL_SCANCODE_BACKSPACE, kKeyBackspace, 0x0E, false, 0}, {SDL_SCANCODE_TAB, kKeyTab, 0x0F, false, 0},
    {SDL_SCANCODE_SPACE, kKeySpace, 0x39, false, ' '}, {SDL_SCANCODE_MINUS, kKeyMinus, 0x0C, false, '-'},
    {SDL_SCANCODE_EQUALS, kKeyEquals, 0x0D, false, '='}, {SDL_SCANCODE_LEFTBRACKET, kKeyLBracket, 0x1A, false, '['},
    {SDL_SCANCODE_RIGHTBRACKET, kKeyRBracket, 0x1B, false, ']'},
    {SDL_SCANCODE_BACKSLASH, kKeyBackslash, 0x2B, false, '\\'},
    {SDL_SCANCODE_NONUSHASH, kKeyBackslash, 0x2B, false, 0},
    {SDL_SCANCODE_SEMICOLON, kKeySemicolon, 0x27, false, ';'},
    {SDL_SCANCODE_APOSTROPHE, kKeyQuote, 0x28, false, '\''}, {SDL_SCANCODE_GRAVE, kKeyBackquote, 0x29, false, '`'},
    {SDL_SCANCODE_COMMA, kKeyComma, 0x33, false, ','}, {SDL_SCANCODE_PERIOD, kKeyPeriod, 0x34, false, '.'},
    {SDL_SCANCODE_SLASH, kKeySlash, 0x35, false, '/'}, {SDL_SCANCODE_CAPSLOCK, kKeyCapsLock, 0x3A, false, 0},
    {SDL_SCANCODE_F1, 0x70, 0x3B, false, 0}, {SDL_SCANCODE_F2, 0x71, 0x3C, false, 0},
    {SDL_SCANCODE_F3, 0x72, 0x3D, false, 0}, {SDL_SCANCODE_F4, 0x73, 0x3E, false, 0},
    {SDL_SCANCODE_F5, 0x74, 0x3F, false, 0}, {SDL_SCANCODE_F6, 0x75, 0x40, false, 0},
    {SDL_SCANCODE_F7, 0x76, 0x41, false, 0}, {SDL_SCANCODE_F8, 0x77, 0x42, false, 0},
    {SDL_SCANCODE_F9, 0x78, 0x43, false, 0}, {SDL_SCANCODE_F10, 0x79, 0x44, false, 0},
    {SDL_SCANCODE_F11, 0x7A, 0x57, false, 0}, {SDL_SCANCODE_F12, 0x7B, 0x58, false, 0},
    {SDL_SCANCODE_F13, 0x7C, 0x64, false, 0}, {SDL_SCANCODE_F14, 0x7D, 0x65, false, 0},
    {SDL_SCANCODE_F15, 0x7E, 0x66, false, 0}, {SDL_SCANCODE_F16, 0x7F, 0x67, false, 0},
    {SDL_SCANCODE_F17, 0x80, 0x68, false, 0}, {SDL_SCANCODE_F18, 0x81, 0x69, false, 0},
    {SDL_SCANCODE_F19, 0x82, 0x6A, false, 0}, {SDL_SCANCODE_F20, 0x83, 0x6B, false, 0},
    {SDL_SCANCODE_F21, 0x84, 0x6C, false, 0}, {SDL_SCANCODE_F22, 0x85, 0x6D, false, 0},
    {SDL_SCANCODE_F23, 0x86, 0x6E, false, 0}, {SDL_SCANCODE_F24, 0x87, 0x76, false, 0},
    {SDL_SCANCODE_PRINTSCREEN, kKeyPrintScreen, 0x37, true, 0},
    {SDL_SCANCODE_SCROLLLOCK, kKeyScrollLock, 0x46, false, 0}, {SDL_SCANCODE_PAUSE, kKeyPause, 0x45, false, 0},
    {SDL_SCANCODE_INSERT, kKeyInsert, 0x52, true, 0}, {SDL_SCANCODE_HOME, kKeyHome, 0x47, true, 0},
    {SDL_SCANCODE_PAGEUP, kKeyPageUp, 0x49, true, 0}, {SDL_SCANCODE_DELETE, kKeyDelete, 0x53, true, 0},
    {SDL_SCANCODE_END, kKeyEnd, 0x4F, true, 0}, {SDL_SCANCODE_PAGEDOWN, kKeyPageDown, 0x51, true, 0},
    {SDL_SCANCODE_RIGHT, kKeyRight, 0x4D, true, 0}, {SDL_SCANCODE_LEFT, kKeyLeft, 0x4B, true, 0},
    {SDL_SCANCODE_DOWN, kKeyDown, 0x50, true, 0}, {SDL_SCANCODE_UP, kKeyUp, 0x48, true, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumLock, 0x45, true, 0},
    {SDL_SCANCODE_KP_DIVIDE, kKeyNumDivide, 0x35, true, 0},
    {SDL_SCANCODE_KP_MULTIPLY, kKeyNumMultiply, 0x37, false, 0},
    {SDL_SCANCODE_KP_MINUS, kKeyNumSubtract, 0x4A, false, 0}, {SDL_SCANCODE_KP_PLUS, kKeyNumAdd, 0x4E, false, 0},
    {SDL_SCANCODE_KP_ENTER, kKeyReturn, 0x1C, true, 0}, {SDL_SCANCODE_KP_1, 0x61, 0x4F, false, 0},
    {SDL_SCANCODE_KP_2, 0x62, 0x50, false, 0}, {SDL_SCANCODE_KP_3, 0x63, 0x51, false, 0},
    {SDL_SCANCODE_KP_4, 0x64, 0x4B, false, 0}, {SDL_SCANCODE_KP_5, 0x65, 0x4C, false, 0},
    {SDL_SCANCODE_KP_6, 0x66, 0x4D, false, 0}, {SDL_SCANCODE_KP_7, 0x67, 0x47, false, 0},
    {SDL_SCANCODE_KP_8, 0x68, 0x48, false, 0}, {SDL_SCANCODE_KP_9, 0x69, 0x49, false, 0},
    {SDL_SCANCODE_KP_0, 0x60, 0x52, false, 0}, {SDL_SCANCODE_KP_PERIOD, kKeyNumDecimal, 0x53, false, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, kKeyExtraBackslash, 0x56, false, 0},
    {SDL_SCANCODE_APPLICATION, kKeyApps, 0x5D, true, 0}, {SDL_SCANCODE_LCTRL, kKeyControl, 0x1D, false, 0},
    {SDL_SCANCODE_LSHIFT, kKeyShift, 0x2A, false, 0}, {SDL_SCANCODE_LALT, kKeyAlt, 0x38, false, 0},
    {SDL_SCANCODE_LGUI, kKeyLWin, 0x5B, true, 0}, {SDL_SCANCODE_RCTRL, kKeyControl, 0x1D, true, 0},
    {SDL_SCANCODE_RSHIFT, kKeyShift, 0x36, false, 0}, {SDL_SCANCODE_RALT, kKeyAlt, 0x38, true, 0},
    {SDL_SCANCODE_RGUI, kKeyRWin, 0x5C, true, 0},
};

struct Table {
  // The braces zero the array before the constructor fills it; without them the gaps between
  // listed keys would hold garbage instead of key 0.
  std::array<Row, SDL_NUM_SCANCODES> rows{};
  Table() {
    for (const Row& r : kRows) rows[r.sc] = r;
  }
};

// Built on the first call and kept until the program ends, so references to its rows stay valid.
// C++ makes the first construction of such a local static happen once, even with several threads.
const Table& TheTable() {
  static const Table table;
  return table;
}

// Keys whose code follows the character the layout puts on them.
bool IsCharacterKey(SDL_Scancode sc) {
  // Relies on SDL numbering A to Z without gaps. The digit row is left out of this function on
  // purpose of the result: the key at '1' keeps code '1' even on a layout where it types '&'.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return true;
  switch (sc) {
    case SDL_SCANCODE_MINUS: case SDL_SCANCODE_EQUALS: case SDL_SCANCODE_LEFTBRACKET:
    case SDL_SCANCODE_RIGHTBRACKET: case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_SEMICOLON: case SDL_SCANCODE_APOSTROPHE: case SDL_SCANCODE_GRAVE:
    case SDL_SCANCODE_COMMA: case SDL_SCANCODE_PERIOD: case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_NONUSBACKSLASH:
      return true;
    default:
      return false;
  }
}

// Matches the unshifted character of a key. 0 means the character has no code of its own, and the
// caller then keeps the code of the position.
std::uint8_t PunctuationKey(SDL_Keycode sym) {
  switch (sym) {
    case ';': return kKeySemicolon;
    case '=': return kKeyEquals;
    case ',': return kKeyComma;
    case '-': return kKeyMinus;
    case '.': return kKeyPeriod;
    case '/': return kKeySlash;
    case '`': return kKeyBackquote;
    case '[': return kKeyLBracket;
    case '\\': return kKeyBackslash;
    case ']': return kKeyRBracket;
    case '\'': return kKeyQuote;
    default: return 0;
  }
}

}  // namespace

// Starts from the row of the position and changes only the key code. On a German layout the key at
// SDL_SCANCODE_Y arrives with sym 'z': the result is key 'Z' with scan code 0x15, the scan code of
// the US Y position.
KeyInfo KeyInfoFor(SDL_Scancode scancode, SDL_Keycode sym) {
  // Keeps the array index in range; a scancode outside it yields an empty KeyInfo, the same answer
  // as for a key without a row.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
  const Row& row = TheTable().rows[scancode];
  KeyInfo info{row.key, row.scan, row.ext};
  if (info.key && IsCharacterKey(scancode)) {
    // SDL gives letter keys lower-case key codes, while the key codes here are upper case: 'z' -
    // 'a' + 'A' is 'Z', 0x5A.
    if (sym >= 'a' && sym <= 'z') {
      info.key = std::uint8_t(sym - 'a' + 'A');
    } else if (std::uint8_t k = PunctuationKey(sym)) {
      info.key = k;
    }
  }
  // A sym matched by neither branch, such as an accented letter, leaves the code of the position
  // in place, so the key still reaches the game.
  return info;
}

// The table gives both shifts kKeyShift, and control and alt likewise; this gives each side its
// own code. 0 means the key has no sides, not that it is unknown.
std::uint8_t SideKeyFor(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return kKeyLShift;
    case SDL_SCANCODE_RSHIFT: return kKeyRShift;
    case SDL_SCANCODE_LCTRL: return kKeyLControl;
    case SDL_SCANCODE_RCTRL: return kKeyRControl;
    case SDL_SCANCODE_LALT: return kKeyLAlt;
    case SDL_SCANCODE_RALT: return kKeyRAlt;
    default: return 0;
  }
}

// Reads the position alone and ignores the current layout. Out-of-range scancodes, unlisted keys
// and keys that type nothing all give 0.
char UsCharOf(SDL_Scancode scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return TheTable().rows[scancode].us;
}

}  // namespace plat::detail
