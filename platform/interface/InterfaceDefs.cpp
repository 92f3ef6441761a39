// The live keyboard state, written by input (or a test) and read by any
// thread without locking, and the fixed colours of the user interface.
#include <InterfaceDefs.h>

#include <atomic>

namespace {

// Answers colour lookups from a fixed switch and keeps one shared keyboard state: a word of
// modifier bits and a 128-bit map of held keys. The interface_kit setters write that state and the
// getters read it with relaxed atomics, so each load is whole but nothing orders one against
// another.
std::atomic<uint32> sModifiers(0);
std::atomic<uint8> sKeyStates[16];

}  // namespace

rgb_color ui_color(color_which which) {
  switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
    case B_MENU_BACKGROUND_COLOR:
    case B_CONTROL_BACKGROUND_COLOR:
      return make_color(216, 216, 216);
    case B_WINDOW_TAB_COLOR:
      return make_color(255, 203, 0);
    case B_KEYBOARD_NAVIGATION_COLOR:
    case B_CONTROL_HIGHLIGHT_COLOR:
      return make_color(0, 0, 229);
    case B_DESKTOP_COLOR:
      return make_color(51, 102, 152);
    case B_MENU_SELECTION_BACKGROUND_COLOR:
      return make_color(168, 168, 168);
    case B_DOCUMENT_BACKGROUND_COLOR:
    case B_SHINE_COLOR:
    case B_MENU_SELECTED_ITEM_TEXT_COLOR:
      return make_color(255, 255, 255);
    case B_NAVIGATION_BASE_COLOR:
      return make_color(0, 0, 229);
    case B_SHADOW_COLOR:
      return make_color(120, 120, 120);
    case B_CONTROL_BORDER_COLOR:
      return make_color(96, 96, 96);
    default:
      return make_color(0, 0, 0);
  }
}

uint32 modifiers() { return sModifiers.load(std::memory_order_relaxed); }

status_t get_key_info(key_info* info) {
  if (info == nullptr) return B_BAD_VALUE;
  // Gathered piece by piece: a key change during the loop can show in a later byte beside older
  // modifiers.
  info->modifiers = modifiers();
  for (int i = 0; i < 16; i++) info->key_states[i] = sKeyStates[i].load(std::memory_order_relaxed);
  return B_OK;
}

void interface_kit::SetModifiers(uint32 value) {
  sModifiers.store(value, std::memory_order_relaxed);
}

void interface_kit::SetKeyDown(uint32 rawCode, bool down) {
  // 16 bytes of 8 bits hold codes 0 to 127; a higher code would index past the array.
  if (rawCode >= 128) return;
  // Code 10 gives byte 1 and bit 0x80 >> 2 = 0x20.
  const uint8 bit = (uint8)(0x80 >> (rawCode % 8));
  // Atomic or/and keeps simultaneous changes to other keys in the same byte.
  if (down)
    sKeyStates[rawCode / 8].fetch_or(bit, std::memory_order_relaxed);
  else
    sKeyStates[rawCode / 8].fetch_and((uint8)~bit, std::memory_order_relaxed);
}
