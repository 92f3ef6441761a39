// The keyboard map: raw key codes (the platform's PC layout) to the bytes a
// key gives under the modifiers, for a US layout. Function keys give
// B_FUNCTION_KEY (their raw code tells which), Control + a letter gives the
// control character (Control+C = 3), Command leaves the character as it is.
#pragma once

#include <SupportDefs.h>

namespace server {

// Raw codes the tables and tests name.
enum {
  kRawEscape = 0x01,
  kRawF1 = 0x02,
  kRawF12 = 0x0d,
  kRawPrint = 0x0e,
  kRawScrollLock = 0x0f,
  kRawPause = 0x10,
  kRawBackspace = 0x1e,
  kRawHome = 0x20,
  kRawNumLock = 0x22,
  kRawTab = 0x26,
  kRawEnd = 0x35,
  kRawCapsLock = 0x3b,
  kRawEnter = 0x47,
  kRawLeftShift = 0x4b,
  kRawRightShift = 0x56,
  kRawUp = 0x57,
  kRawKeypadEnter = 0x5b,
  kRawLeftControl = 0x5c,
  kRawLeftCommand = 0x5d,
  kRawSpace = 0x5e,
  kRawRightCommand = 0x5f,
  kRawRightControl = 0x60,
  kRawLeftArrow = 0x61,
  kRawDown = 0x62,
  kRawRightArrow = 0x63,
  kRawLeftOption = 0x66,
  kRawRightOption = 0x67,
  kRawMenu = 0x68,
};

// Writes the key's bytes (UTF-8, NUL-terminated, at most 7 bytes) into out;
// an empty string for keys that give none. out holds at least 8 bytes.
void key_bytes(uint32 rawKey, uint32 modifiers, char* out);
// The character of the key without modifiers (0 for none).
uint32 key_raw_char(uint32 rawKey);
// True for Shift, Control, Command, Option, Menu and the lock keys.
bool is_modifier_key(uint32 rawKey);
// The raw key and the Shift needed to type the ASCII character c; false
// when no key types it.
bool key_for_char(char c, uint32* rawKey, bool* shift);

}  // namespace server
