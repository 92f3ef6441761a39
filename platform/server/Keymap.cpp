// A US keymap on the platform's raw key codes.
#include "Keymap.h"

#include <InterfaceDefs.h>

#include <string.h>

namespace server {
namespace {

// Turns a raw key code and the modifiers into the bytes the key types, and finds the key that
// types a given character. Both directions read the same constant tables and keep no other state.
// key_bytes tries the function-key range, the fixed keys, the keypad and then the character keys,
// and stops at the first match. No raw code stands in two of these groups, so their order does not
// change the result.
struct CharKey {
  uint8 raw;
  char normal;
  char shifted;
};

// Keys that type characters; the keypad's only with Num Lock (below).
const CharKey kCharKeys[] = {
    {0x11, '`', '~'},  {0x12, '1', '!'},  {0x13, '2', '@'}, {0x14, '3', '#'},  {0x15, '4', '$'},
    {0x16, '5', '%'},  {0x17, '6', '^'},  {0x18, '7', '&'}, {0x19, '8', '*'},  {0x1a, '9', '('},
    {0x1b, '0', ')'},  {0x1c, '-', '_'},  {0x1d, '=', '+'}, {0x27, 'q', 'Q'},  {0x28, 'w', 'W'},
    {0x29, 'e', 'E'},  {0x2a, 'r', 'R'},  {0x2b, 't', 'T'}, {0x2c, 'y', 'Y'},  {0x2d, 'u', 'U'},
    {0x2e, 'i', 'I'},  {0x2f, 'o', 'O'},  {0x30, 'p', 'P'}, {0x31, '[', '{'},  {0x32, ']', '}'},
    {0x33, '\\', '|'}, {0x3c, 'a', 'A'},  {0x3d, 's', 'S'}, {0x3e, 'd', 'D'},  {0x3f, 'f', 'F'},
    {0x40, 'g', 'G'},  {0x41, 'h', 'H'},  {0x42, 'j', 'J'}, {0x43, 'k', 'K'},  {0x44, 'l', 'L'},
    {0x45, ';', ':'},  {0x46, '\'', '"'}, {0x4c, 'z', 'Z'}, {0x4d, 'x', 'X'},  {0x4e, 'c', 'C'},
    {0x4f, 'v', 'V'},  {0x50, 'b', 'B'},  {0x51, 'n', 'N'}, {0x52, 'm', 'M'},  {0x53, ',', '<'},
    {0x54, '.', '>'},  {0x55, '/', '?'},  {0x5e, ' ', ' '}, {0x69, '\\', '|'}, {0x23, '/', '/'},
    {0x24, '*', '*'},  {0x25, '-', '-'},  {0x3a, '+', '+'},
};

// Keypad keys: the digit with Num Lock, the movement key without.
struct KeypadKey {
  uint8 raw;
  char digit;
  uint8 movement;  // 0: none
};
const KeypadKey kKeypad[] = {
    {0x37, '7', B_HOME},      {0x38, '8', B_UP_ARROW},
    {0x39, '9', B_PAGE_UP},   {0x48, '4', B_LEFT_ARROW},
    {0x49, '5', 0},           {0x4a, '6', B_RIGHT_ARROW},
    {0x58, '1', B_END},       {0x59, '2', B_DOWN_ARROW},
    {0x5a, '3', B_PAGE_DOWN}, {0x64, '0', B_INSERT},
    {0x65, '.', B_DELETE},
};

// Keys with one fixed byte whatever the modifiers.
struct FixedKey {
  uint8 raw;
  uint8 byte;
};
const FixedKey kFixedKeys[] = {
    {0x01, B_ESCAPE},     {0x1e, B_BACKSPACE},  {0x1f, B_INSERT},      {0x20, B_HOME},
    {0x21, B_PAGE_UP},    {0x26, B_TAB},        {0x34, B_DELETE},      {0x35, B_END},
    {0x36, B_PAGE_DOWN},  {0x47, B_ENTER},      {0x5b, B_ENTER},       {0x57, B_UP_ARROW},
    {0x61, B_LEFT_ARROW}, {0x62, B_DOWN_ARROW}, {0x63, B_RIGHT_ARROW},
};

const CharKey* char_key(uint32 raw) {
  for (const CharKey& key : kCharKeys)
    if (key.raw == raw) return &key;
  return nullptr;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool is_modifier_key(uint32 raw) {
  switch (raw) {
    case kRawLeftShift:
    case kRawRightShift:
    case kRawLeftControl:
    case kRawRightControl:
    case kRawLeftCommand:
    case kRawRightCommand:
    case kRawLeftOption:
    case kRawRightOption:
    case kRawMenu:
    case kRawCapsLock:
    case kRawNumLock:
      return true;
    default:
      return false;
  }
}

void key_bytes(uint32 raw, uint32 modifiers, char* out) {
  out[0] = 0;
  out[1] = 0;
  // The range takes in Print, Scroll Lock and Pause (0x0e to 0x10) as well as F1 to F12.
  if (raw >= kRawF1 && raw <= kRawPause) {
    out[0] = B_FUNCTION_KEY;
    return;
  }
  for (const FixedKey& key : kFixedKeys) {
    if (key.raw == raw) {
      out[0] = (char)key.byte;
      return;
    }
  }
  // Num Lock alone chooses here; Shift is not looked at. Key 0x49 without Num Lock writes movement
  // 0, which leaves an empty string.
  for (const KeypadKey& key : kKeypad) {
    if (key.raw != raw) continue;
    if (modifiers & B_NUM_LOCK)
      out[0] = key.digit;
    else
      out[0] = (char)key.movement;
    return;
  }
  const CharKey* key = char_key(raw);
  if (key == nullptr) return;
  char c = key->normal;
  // Caps Lock acts on letters only, and Shift undoes it: with both, 'a' stays 'a'. The 1 key gives
  // '1' under Caps Lock and '!' under Shift.
  const bool shift = (modifiers & B_SHIFT_KEY) != 0;
  if (is_letter(c))
    c = shift != ((modifiers & B_CAPS_LOCK) != 0) ? key->shifted : key->normal;
  else if (shift)
    c = key->shifted;
  // Control makes control characters of letters and of @ [ \ ] ^ _.
  if ((modifiers & B_CONTROL_KEY) && !(modifiers & B_COMMAND_KEY) &&
      (is_letter(c) || strchr("@[\\]^_", c) != nullptr))
    c = (char)(c & 0x1f);
  // Control has worked on the shifted character: Control+[ is 0x5b & 0x1f = 0x1b, while Control+6
  // stays '6' unless Shift first makes it '^'.
  out[0] = c;
}

// Num Lock is passed so that keypad keys answer with their digit: 0x37 gives '7', not B_HOME. The
// cast keeps a byte above 0x7f from being sign-extended.
uint32 key_raw_char(uint32 raw) {
  char bytes[8];
  key_bytes(raw, B_NUM_LOCK, bytes);
  return (uint8)bytes[0];
}

bool key_for_char(char c, uint32* raw, bool* shift) {
  for (const CharKey& key : kCharKeys) {
    // Whatever the table's order, '/' gives 0x55 and not 0x23.
    if (key.raw >= 0x23 && key.raw <= 0x25) continue;  // prefer the main keys
    if (key.raw == 0x3a || key.raw == 0x69) continue;
    if (key.normal == c || key.shifted == c) {
      *raw = key.raw;
      *shift = key.normal != c;
      return true;
    }
  }
  for (const FixedKey& key : kFixedKeys) {
    // Enter resolves to 0x47, as 0x5b is passed over. When nothing matches, raw and shift are left
    // unwritten.
    if (key.byte == (uint8)c && key.raw != 0x5b) {
      *raw = key.raw;
      *shift = false;
      return true;
    }
  }
  return false;
}

}  // namespace server
