// The sdl backend's keyboard: SDL scancodes and modifiers to the platform's,
// and key events joined with the text that follows them.
#include "SdlKeys.h"

#include "Keymap.h"

#include <InterfaceDefs.h>

#include <ctype.h>
#include <string.h>

namespace server {

// Translates SDL's scancodes and modifier bits, and joins each key press with the text SDL reports
// after it. Key does not send a typing key's press at once but holds it; Text then delivers it
// with its text, or Flush without any. Deliver settles the bytes and modifiers, remembers them by
// raw code and calls the sink, so that the release can repeat them. At most one press is held, and
// the caller must call Flush after each batch of events, or a press without text would wait for
// the next event.
uint32 raw_key(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return kRawF1 + (code - SDL_SCANCODE_F1);
  // SDL numbers the digit keys 1 to 9 and then 0, as the raw codes do; 3 gives 0x12 + 2 = 0x14.
  // Zero is in the table, as 0x1b.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return 0x12 + (code - SDL_SCANCODE_1);
  static const struct {
    SDL_Scancode code;
    uint8 raw;
  } table[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_PRINTSCREEN, 0x0e},
      {SDL_SCANCODE_SCROLLLOCK, 0x0f},
      {SDL_SCANCODE_PAUSE, 0x10},
      {SDL_SCANCODE_GRAVE, 0x11},
      {SDL_SCANCODE_0, 0x1b},
      {SDL_SCANCODE_MINUS, 0x1c},
      {SDL_SCANCODE_EQUALS, 0x1d},
      {SDL_SCANCODE_BACKSPACE, 0x1e},
      {SDL_SCANCODE_INSERT, 0x1f},
      {SDL_SCANCODE_HOME, 0x20},
      {SDL_SCANCODE_PAGEUP, 0x21},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x22},
      {SDL_SCANCODE_KP_DIVIDE, 0x23},
      {SDL_SCANCODE_KP_MULTIPLY, 0x24},
      {SDL_SCANCODE_KP_MINUS, 0x25},
      {SDL_SCANCODE_TAB, 0x26},
      {SDL_SCANCODE_Q, 0x27},
      {SDL_SCANCODE_W, 0x28},
      {SDL_SCANCODE_E, 0x29},
      {SDL_SCANCODE_R, 0x2a},
      {SDL_SCANCODE_T, 0x2b},
      {SDL_SCANCODE_Y, 0x2c},
      {SDL_SCANCODE_U, 0x2d},
      {SDL_SCANCODE_I, 0x2e},
      {SDL_SCANCODE_O, 0x2f},
      {SDL_SCANCODE_P, 0x30},
      {SDL_SCANCODE_LEFTBRACKET, 0x31},
      {SDL_SCANCODE_RIGHTBRACKET, 0x32},
      {SDL_SCANCODE_BACKSLASH, 0x33},
      {SDL_SCANCODE_DELETE, 0x34},
      {SDL_SCANCODE_END, 0x35},
      {SDL_SCANCODE_PAGEDOWN, 0x36},
      {SDL_SCANCODE_KP_7, 0x37},
      {SDL_SCANCODE_KP_8, 0x38},
      {SDL_SCANCODE_KP_9, 0x39},
      {SDL_SCANCODE_KP_PLUS, 0x3a},
      {SDL_SCANCODE_CAPSLOCK, 0x3b},
      {SDL_SCANCODE_A, 0x3c},
      {SDL_SCANCODE_S, 0x3d},
      {SDL_SCANCODE_D, 0x3e},
      {SDL_SCANCODE_F, 0x3f},
      {SDL_SCANCODE_G, 0x40},
      {SDL_SCANCODE_H, 0x41},
      {SDL_SCANCODE_J, 0x42},
      {SDL_SCANCODE_K, 0x43},
      {SDL_SCANCODE_L, 0x44},
      {SDL_SCANCODE_SEMICOLON, 0x45},
      {SDL_SCANCODE_APOSTROPHE, 0x46},
      {SDL_SCANCODE_RETURN, 0x47},
      {SDL_SCANCODE_KP_4, 0x48},
      {SDL_SCANCODE_KP_5, 0x49},
      {SDL_SCANCODE_KP_6, 0x4a},
      {SDL_SCANCODE_LSHIFT, 0x4b},
      {SDL_SCANCODE_Z, 0x4c},
      {SDL_SCANCODE_X, 0x4d},
      {SDL_SCANCODE_C, 0x4e},
      {SDL_SCANCODE_V, 0x4f},
      {SDL_SCANCODE_B, 0x50},
      {SDL_SCANCODE_N, 0x51},
      {SDL_SCANCODE_M, 0x52},
      {SDL_SCANCODE_COMMA, 0x53},
      {SDL_SCANCODE_PERIOD, 0x54},
      {SDL_SCANCODE_SLASH, 0x55},
      {SDL_SCANCODE_RSHIFT, 0x56},
      {SDL_SCANCODE_UP, 0x57},
      {SDL_SCANCODE_KP_1, 0x58},
      {SDL_SCANCODE_KP_2, 0x59},
      {SDL_SCANCODE_KP_3, 0x5a},
      {SDL_SCANCODE_KP_ENTER, 0x5b},
      {SDL_SCANCODE_LCTRL, 0x5c},
      {SDL_SCANCODE_LALT, 0x5d},
      {SDL_SCANCODE_SPACE, 0x5e},
      {SDL_SCANCODE_RALT, 0x5f},
      {SDL_SCANCODE_RCTRL, 0x60},
      {SDL_SCANCODE_LEFT, 0x61},
      {SDL_SCANCODE_DOWN, 0x62},
      {SDL_SCANCODE_RIGHT, 0x63},
      {SDL_SCANCODE_KP_0, 0x64},
      {SDL_SCANCODE_KP_PERIOD, 0x65},
      {SDL_SCANCODE_LGUI, 0x66},
      {SDL_SCANCODE_RGUI, 0x67},
      {SDL_SCANCODE_APPLICATION, 0x68},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x69},
  };
  for (const auto& entry : table)
    if (entry.code == code) return entry.raw;
  return 0;
}

// Each held key sets the general bit and the bit of its side. Deliver needs the sides to tell the
// right Command key from the left.
uint32 modifiers_of(Uint16 mod) {
  uint32 m = 0;
  if (mod & KMOD_LSHIFT) m |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
  if (mod & KMOD_RSHIFT) m |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
  if (mod & KMOD_LALT) m |= B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
  if (mod & KMOD_RALT) m |= B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
  if (mod & KMOD_LCTRL) m |= B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
  if (mod & KMOD_RCTRL) m |= B_CONTROL_KEY | B_RIGHT_CONTROL_KEY;
  if (mod & KMOD_LGUI) m |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
  if (mod & KMOD_RGUI) m |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
  if (mod & KMOD_CAPS) m |= B_CAPS_LOCK;
  if (mod & KMOD_NUM) m |= B_NUM_LOCK;
  return m;
}

namespace {

// All three bits go together, so that no side bit is left behind when Command is taken away.
const uint32 kCommandKeys = B_COMMAND_KEY | B_LEFT_COMMAND_KEY | B_RIGHT_COMMAND_KEY;

// A byte that types something: not a control character, a function key or
// Delete.
bool types_text(char byte) { return (uint8)byte >= 0x20 && byte != 0x7f; }

// True when `text` is the key's own character: what the keymap gives it, or
// the layout's character for it in either case.
bool own_character(const char* text, const char* keymap, SDL_Keycode layoutKey) {
  // The second test serves layouts that differ from the US keymap: where the key at US Q types
  // 'a', the text "A" with layout key 'a' is still its own character. Text of several bytes can
  // only match through the keymap.
  if (strcmp(text, keymap) == 0) return true;
  return text[0] != 0 && text[1] == 0 && layoutKey > 0 && layoutKey < 0x80 &&
         tolower((uint8)text[0]) == tolower((int)layoutKey);
}

}  // namespace

void KeyInput::Key(int32 window, const SDL_KeyboardEvent& event) {
  // The earlier press must go out before this event. If this is that key's own release, the
  // delivery also makes the fDown entry looked up below.
  Flush();
  const uint32 raw = raw_key(event.keysym.scancode);
  // A key the platform has no code for: its text, if any, comes alone.
  if (raw == 0) return;
  const uint32 modifiers = modifiers_of(event.keysym.mod);
  if (event.type == SDL_KEYDOWN) {
    // Modifier keys type no text, so there is nothing to wait for. Their presses are not put into
    // fDown, and their releases therefore take the path without bytes below.
    if (is_modifier_key(raw)) {
      if (!event.repeat) fSink(window, raw, true, modifiers, nullptr, 0);
      return;
    }
    fHolding = true;
    fHeld = Held{window, raw, modifiers, event.keysym.sym, event.repeat ? 1 : 0};
    return;
  }
  auto down = fDown.find(raw);
  if (down == fDown.end()) {
    fSink(window, raw, false, modifiers, nullptr, 0);
    return;
  }
  // Copied because the erase ends the entry's life. The release carries the bytes of the press
  // even if the modifiers changed since: "A" stays "A" when Shift is let go first.
  const Down how = down->second;
  fDown.erase(down);
  fSink(window, raw, false, how.commandFreed ? modifiers & ~kCommandKeys : modifiers,
        how.bytes.c_str(), 0);
}

void KeyInput::Text(int32 window, const char* text, uint32 modifiers) {
  // The held press keeps its own window and modifiers; those passed with the text are used only
  // when no key waits. Further text in the same batch finds nothing held and goes out alone.
  if (fHolding) {
    fHolding = false;
    Deliver(fHeld, text);
    return;
  }
  if (text[0] == 0) return;
  // Raw code 0 marks text without a key. No release will follow from SDL, so both halves are sent
  // here.
  fSink(window, 0, true, modifiers, text, 0);
  fSink(window, 0, false, modifiers, text, 0);
}

void KeyInput::Flush() {
  if (!fHolding) return;
  fHolding = false;
  Deliver(fHeld, "");
}

void KeyInput::Deliver(const Held& held, const char* text) {
  char keymap[8];
  key_bytes(held.raw, held.modifiers, keymap);
  uint32 modifiers = held.modifiers;
  Down down{keymap, false};
  // Text is ignored for these keys: Control+C keeps the keymap's byte 3 whatever SDL reports.
  if (!types_text(keymap[0])) {
    // Function and movement keys, Enter, Tab, control characters: the
    // keymap's byte says what they do.
  } else if (text[0] == 0) {
    // A shortcut whose text the layout dropped keeps the keymap's
    // character; a key that types nothing by itself (a dead key, part of
    // a compose sequence) goes down without bytes.
    if (!(modifiers & (B_COMMAND_KEY | B_CONTROL_KEY))) down.bytes.clear();
  } else {
    down.bytes = text;
    // The right Command key may also serve the layout as a third level. If right Alt+Q types "@",
    // the text is neither the keymap's "q" nor the layout's 'q', so Command is removed and the key
    // types "@". If it types "q", Command stays and the press remains a shortcut.
    down.commandFreed = (modifiers & B_RIGHT_COMMAND_KEY) &&
                        !(modifiers & (B_LEFT_COMMAND_KEY | B_CONTROL_KEY)) &&
                        !own_character(text, keymap, held.layoutKey);
    if (down.commandFreed) modifiers &= ~kCommandKeys;
  }
  // A repeat overwrites the entry, so the one release that follows matches the latest press.
  fDown[held.raw] = down;
  fSink(held.window, held.raw, true, modifiers, down.bytes.c_str(), held.repeat);
}

}  // namespace server
