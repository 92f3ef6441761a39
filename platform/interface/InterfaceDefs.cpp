// The live keyboard state, written by input (or a test) and read by any
// thread without locking.
#include <InterfaceDefs.h>

#include <atomic>

namespace {

std::atomic<uint32> sModifiers(0);
std::atomic<uint8> sKeyStates[16];

}  // namespace

uint32 modifiers() { return sModifiers.load(std::memory_order_relaxed); }

status_t get_key_info(key_info* info) {
  if (info == nullptr) return B_BAD_VALUE;
  info->modifiers = modifiers();
  for (int i = 0; i < 16; i++) info->key_states[i] = sKeyStates[i].load(std::memory_order_relaxed);
  return B_OK;
}

void interface_kit::SetModifiers(uint32 value) {
  sModifiers.store(value, std::memory_order_relaxed);
}

void interface_kit::SetKeyDown(uint32 rawCode, bool down) {
  if (rawCode >= 128) return;
  const uint8 bit = (uint8)(0x80 >> (rawCode % 8));
  if (down)
    sKeyStates[rawCode / 8].fetch_or(bit, std::memory_order_relaxed);
  else
    sKeyStates[rawCode / 8].fetch_and((uint8)~bit, std::memory_order_relaxed);
}
