// The sdl backend's keyboard: SDL's key and text events made into the
// server's key calls, one call for each key that goes down or up.
//
// SDL reports a key that types text twice: SDL_KEYDOWN, and right after it
// (in the same batch of events) SDL_TEXTINPUT with the text the keyboard
// layout gives. KeyInput joins the two: a key-down waits for the text that
// follows it until the next key event or the end of the batch (Flush), and
// then goes down once, with
//  - the layout's text, when there is one (for shortcuts too: Command+N
//    carries "n", on any layout);
//  - the keymap's bytes for keys that type no text (function and movement
//    keys, Enter, Tab, Escape; Control+letter's control character) and for
//    shortcuts SDL gives no text (Control+Alt+N);
//  - no bytes (B_UNMAPPED_KEY_DOWN) for a key that types text but got none:
//    a dead key or a key within a compose sequence, whose character comes
//    with the key that ends the sequence;
//  - its text without Command when the right Command key alone gives it a
//    character the key does not have (AltGr on layouts that use right Alt
//    to type characters such as "@").
// A key goes up with the bytes it went down with (Control+C's key-up is
// Control+C's, whenever Control was let go). Modifier keys go down and up at
// once; their auto-repeat is dropped. Text with no key before it (an input
// method's) is a key press without a key.
//
// Owned by the backend and used on its thread only; nothing fails.
#pragma once

#include <SupportDefs.h>

#include <SDL.h>

#include <functional>
#include <map>
#include <string>

namespace server {

// SDL scancodes (positions on the keyboard) to the platform's raw codes; 0
// for keys the platform has no code for.
uint32 raw_key(SDL_Scancode code);
// SDL's modifier state to the platform's modifier bits: Alt is Command,
// Ctrl is Control, Super is Option.
uint32 modifiers_of(Uint16 mod);

class KeyInput {
 public:
  // What a key becomes: the server's KeyChanged (window id, raw code, down,
  // modifiers, bytes - null for the keymap's, "" for none - and repeat).
  // Modifier keys get null, every other key its bytes.
  using Sink = std::function<void(int32 window, uint32 raw, bool down, uint32 modifiers,
                                  const char* bytes, int32 repeat)>;

  explicit KeyInput(Sink sink) : fSink(std::move(sink)) {}

  // SDL_KEYDOWN or SDL_KEYUP for the window with that server id.
  void Key(int32 window, const SDL_KeyboardEvent& event);
  // SDL_TEXTINPUT; `modifiers` are the platform modifiers held now.
  void Text(int32 window, const char* text, uint32 modifiers);
  // The end of a batch of events: a key still waiting for its text gets
  // none.
  void Flush();

 private:
  struct Held {
    int32 window;
    uint32 raw;
    uint32 modifiers;
    SDL_Keycode layoutKey;
    int32 repeat;
  };
  // How a key went down, for its key-up.
  struct Down {
    std::string bytes;  // empty: none (unmapped)
    bool commandFreed;  // AltGr text: Command taken off
  };

  void Deliver(const Held& held, const char* text);

  Sink fSink;
  bool fHolding = false;
  Held fHeld{};
  std::map<uint32, Down> fDown;
};

}  // namespace server
