// The sdl backend's key translation without a display: SDL key and text
// events, in the order SDL sends them, become exactly one key-down and one
// key-up for each key, with the text, keymap bytes or no bytes they carry.
#include "Keymap.h"
#include "SdlKeys.h"

#include <InterfaceDefs.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

using server::KeyInput;

// One event as SDL delivers it: a key going down (or repeating) or up, the
// text that follows a key, or the end of a batch.
struct Event {
  // REPEAT is not an SDL event type: translate() sends it as SDL_KEYDOWN with the repeat field
  // set. BATCH is no SDL event either and becomes a call of Flush().
  enum Kind { DOWN, REPEAT, UP, TEXT, BATCH } kind;
  SDL_Scancode code;
  SDL_Keycode layoutKey;
  Uint16 mod;
  const char* text;
};

// The mod is the modifier state sent with this one event. A case has to give it again on each
// later event for which the modifier is still held.
Event down(SDL_Scancode code, SDL_Keycode key, Uint16 mod = 0) {
  return {Event::DOWN, code, key, mod, ""};
}
Event repeat(SDL_Scancode code, SDL_Keycode key, Uint16 mod = 0) {
  return {Event::REPEAT, code, key, mod, ""};
}
Event up(SDL_Scancode code, SDL_Keycode key, Uint16 mod = 0) {
  return {Event::UP, code, key, mod, ""};
}
// Text carries no key or modifiers, as SDL_TEXTINPUT does not name the key that typed it. KeyInput
// has to join it to the waiting key by order alone.
Event text(const char* text) { return {Event::TEXT, SDL_SCANCODE_UNKNOWN, 0, 0, text}; }
const Event batch = {Event::BATCH, SDL_SCANCODE_UNKNOWN, 0, 0, ""};

// The server calls, one line each: "down|up <raw> <modifiers> <bytes>
// [repeat]", bytes as keymap (the keymap's), none (unmapped), a control
// byte's number or the quoted text.
std::vector<std::string> translate(const std::vector<Event>& events) {
  std::vector<std::string> calls;
  // The sink stands where the server's KeyChanged would be and writes each call as one line, so a
  // case compares both the number of calls and their order.
  KeyInput keys([&](int32 window, uint32 raw, bool isDown, uint32 modifiers, const char* bytes,
                    int32 repeats) {
    // Control bytes as numbers.
    std::string shown = bytes == nullptr ? "keymap" : bytes[0] == 0 ? "none" : "";
    // The cast keeps UTF-8 text out of this branch: where char is signed, a lead byte such as 0xc3
    // is negative and would pass as less than 0x20. Control+C's byte shows as 3, and a letter
    // shows in quotes.
    if (bytes != nullptr && bytes[0] != 0 && (uint8)bytes[0] < 0x20)
      shown = std::to_string((int)bytes[0]);
    else if (bytes != nullptr && bytes[0] != 0)
      shown = std::string("\"") + bytes + "\"";
    char line[128];
    // With %#x a zero prints as plain "0", without the 0x, which is why the expected lines read
    // "down 0x3c 0" for a key without modifiers.
    snprintf(line, sizeof line, "%s %#x %#x %s%s", isDown ? "down" : "up", (unsigned)raw,
             (unsigned)modifiers, shown.c_str(), repeats > 0 ? " repeat" : "");
    // Every event goes in for window 7, so each call, also one delivered late by Flush() or the
    // next key, must come out for that window.
    EXPECT_EQ(window, 7);
    calls.push_back(line);
  });
  for (const Event& event : events) {
    if (event.kind == Event::TEXT) {
      // The 0 says that no modifiers are held now. Cases that expect 0x402 on a key with text
      // therefore also check that the modifiers come from the key-down and not from the text
      // event.
      keys.Text(7, event.text, 0);
      continue;
    }
    if (event.kind == Event::BATCH) {
      keys.Flush();
      continue;
    }
    // Zeroed, so fields a case does not set, such as the windowID and state, have a fixed value.
    SDL_KeyboardEvent key{};
    key.type = event.kind == Event::UP ? SDL_KEYUP : SDL_KEYDOWN;
    key.repeat = event.kind == Event::REPEAT;
    key.keysym.scancode = event.code;
    key.keysym.sym = event.layoutKey;
    key.keysym.mod = event.mod;
    keys.Key(7, key);
  }
  // Settles a key that is still waiting when a case ends without a batch. It stands before the
  // return, since it may add a last call.
  keys.Flush();
  return calls;
}

// Each case gives the events of a short piece of typing and the exact calls they must become. A
// key reported twice, a lost key-up or a wrong order makes the lists differ.
TEST(SdlKeys, EveryKeyGoesDownAndUpOnceWithTheBytesItTypes) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<std::string> calls;
  };
  // Scancodes name places on the keyboard while the second argument of down() is the layout's
  // character, so down(q, 'a') is the Q position on a layout that has "a" there.
  const SDL_Scancode n = SDL_SCANCODE_N, q = SDL_SCANCODE_Q, a = SDL_SCANCODE_A;
  // Modifier values combine by OR: left Alt gives 0x402 and left Shift 0x101, so both give 0x503;
  // left Control's 0x1004 with left Alt gives 0x1406. A key-up shows the modifiers of its own
  // event but the bytes of its key-down: Alt+Shift+N released without modifiers is "up 0x51 0" and
  // still "N". The AltGr case is the exception: its up event has right Alt set and yet shows 0,
  // because Command was taken off when the key went down.
  const Case cases[] = {
      {"a letter types the layout's text",
       {down(a, 'a'), text("a"), batch, up(a, 'a')},
       {"down 0x3c 0 \"a\"", "up 0x3c 0 \"a\""}},
      {"Alt+N is one Command+N: the text SDL sends after it is the same key",
       {down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), batch, down(n, 'n', KMOD_LALT), text("n"),
        batch, up(n, 'n', KMOD_LALT), up(SDL_SCANCODE_LALT, SDLK_LALT)},
       {"down 0x5d 0x402 keymap", "down 0x51 0x402 \"n\"", "up 0x51 0x402 \"n\"",
        "up 0x5d 0 keymap"}},
      {"Alt+Shift+N carries the capital",
       {down(n, 'n', KMOD_LALT | KMOD_LSHIFT), text("N"), up(n, 'n')},
       {"down 0x51 0x503 \"N\"", "up 0x51 0 \"N\""}},
      {"Control+C gets no text from SDL: the keymap's control character, also when Control "
       "goes before C",
       {down(SDL_SCANCODE_C, 'c', KMOD_LCTRL), batch, up(SDL_SCANCODE_C, 'c')},
       {"down 0x4e 0x1004 3", "up 0x4e 0 3"}},
      {"Control+1 gets its text once",
       {down(SDL_SCANCODE_1, '1', KMOD_LCTRL), text("1"), batch, up(SDL_SCANCODE_1, '1')},
       {"down 0x12 0x1004 \"1\"", "up 0x12 0 \"1\""}},
      {"Control+Alt+N: Command's letter from the keymap",
       {down(n, 'n', KMOD_LCTRL | KMOD_LALT), batch, up(n, 'n')},
       {"down 0x51 0x1406 \"n\"", "up 0x51 0 \"n\""}},
      {"Super+N is Option+N with its text",
       {down(n, 'n', KMOD_LGUI), text("n"), batch, up(n, 'n')},
       {"down 0x51 0x4040 \"n\"", "up 0x51 0 \"n\""}},
      {"a dead key types nothing; the key after it types the composed character",
       {down(SDL_SCANCODE_APOSTROPHE, '\''), batch, up(SDL_SCANCODE_APOSTROPHE, '\''),
        down(SDL_SCANCODE_E, 'e'), text("\xc3\xa9"), batch, up(SDL_SCANCODE_E, 'e')},
       {"down 0x46 0 none", "up 0x46 0 none", "down 0x29 0 \"\xc3\xa9\"",
        "up 0x29 0 \"\xc3\xa9\""}},
      {"a key without text is settled by the next key even within a batch",
       {down(SDL_SCANCODE_APOSTROPHE, '\''), down(SDL_SCANCODE_E, 'e'), text("\xc3\xa9"),
        up(SDL_SCANCODE_E, 'e'), up(SDL_SCANCODE_APOSTROPHE, '\'')},
       {"down 0x46 0 none", "down 0x29 0 \"\xc3\xa9\"", "up 0x29 0 \"\xc3\xa9\"",
        "up 0x46 0 none"}},
      {"a held key repeats once for each repeat, text and all",
       {down(a, 'a'), text("a"), batch, repeat(a, 'a'), text("a"), batch, repeat(a, 'a'), text("a"),
        batch, up(a, 'a')},
       {"down 0x3c 0 \"a\"", "down 0x3c 0 \"a\" repeat", "down 0x3c 0 \"a\" repeat",
        "up 0x3c 0 \"a\""}},
      {"a held shortcut repeats as itself",
       {down(n, 'n', KMOD_LALT), text("n"), repeat(n, 'n', KMOD_LALT), text("n"), up(n, 'n')},
       {"down 0x51 0x402 \"n\"", "down 0x51 0x402 \"n\" repeat", "up 0x51 0 \"n\""}},
      {"a held modifier key does not repeat",
       {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        repeat(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        up(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)},
       {"down 0x4b 0x101 keymap", "up 0x4b 0 keymap"}},
      {"function, movement and editing keys carry the keymap's byte",
       {down(SDL_SCANCODE_F12, SDLK_F12), up(SDL_SCANCODE_F12, SDLK_F12),
        down(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT), up(SDL_SCANCODE_LEFT, SDLK_LEFT),
        down(SDL_SCANCODE_RETURN, SDLK_RETURN), up(SDL_SCANCODE_RETURN, SDLK_RETURN)},
       {"down 0xd 0 16", "up 0xd 0 16", "down 0x61 0x402 28", "up 0x61 0 28", "down 0x47 0 10",
        "up 0x47 0 10"}},
      {"right Alt with the key's own character is Command",
       {down(q, 'q', KMOD_RALT), text("q"), up(q, 'q', KMOD_RALT)},
       {"down 0x27 0x802 \"q\"", "up 0x27 0x802 \"q\""}},
      {"right Alt typing another character (AltGr) types it, without Command",
       {down(q, 'q', KMOD_RALT), text("@"), up(q, 'q', KMOD_RALT)},
       {"down 0x27 0 \"@\"", "up 0x27 0 \"@\""}},
      {"left Alt never types: a shortcut with the layout's character",
       {down(q, 'a', KMOD_LALT), text("a"), up(q, 'a', KMOD_LALT)},
       {"down 0x27 0x402 \"a\"", "up 0x27 0x402 \"a\""}},
      {"right Alt on another layout's letter is still Command",
       {down(q, 'a', KMOD_RALT), text("a"), up(q, 'a', KMOD_RALT)},
       {"down 0x27 0x802 \"a\"", "up 0x27 0x802 \"a\""}},
      {"text without a key (an input method's) is one key press without a key",
       {text("\xe6\x97\xa5")},
       {"down 0 0 \"\xe6\x97\xa5\"", "up 0 0 \"\xe6\x97\xa5\""}},
      {"a key the platform has no code for gives its text alone, once",
       {down(SDL_SCANCODE_INTERNATIONAL3, 0xa5), text("\xc2\xa5"), batch,
        up(SDL_SCANCODE_INTERNATIONAL3, 0xa5)},
       {"down 0 0 \"\xc2\xa5\"", "up 0 0 \"\xc2\xa5\""}},
  };
  // Each case gets a new KeyInput inside translate(), so no held key carries over. EXPECT_EQ lets
  // the later cases run after a failure, and the case's description names the one that failed.
  for (const Case& c : cases) EXPECT_EQ(translate(c.events), c.calls) << c.what;
}

}  // namespace
