// The key thread, the key map and the game's key table.
#include "QVKeys.h"

#include "QVDisplay.h"
#include "QVDraw.h"

#include <InterfaceDefs.h>
#include <Looper.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Platform raw key code (index) to game key code.
const int16 qv_keymap[128] = {
    0,   1,   59,  60,  61,  62,  63,  64,  65, 66, 67, 68, 87, 88, 170, 70,   // 00-0f
    89,  41,  2,   3,   4,   5,   6,   7,   8,  9,  10, 11, 12, 13, 14,  210,  // 10-1f
    199, 201, 69,  181, 55,  74,  15,  16,  17, 18, 19, 20, 21, 22, 23,  24,   // 20-2f
    25,  26,  27,  43,  211, 207, 209, 71,  72, 73, 78, 58, 30, 31, 32,  33,   // 30-3f
    34,  35,  36,  37,  38,  39,  40,  28,  75, 76, 77, 42, 44, 45, 46,  47,   // 40-4f
    48,  49,  50,  51,  52,  53,  54,  200, 79, 80, 81, 0,  29, 56, 57,  184,  // 50-5f
    221, 203, 208, 205, 82,  83,  0,   0,   0,  0,  0,  0,  0,  0,  0,   0,    // 60-6f
    0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,  0,  0,  0,  0,   0,    // 70-7f
};

// Indexed by game key code: QV_KeyDown sets 1, QV_KeyUp sets 0. Null, as last_keys is, unless the
// table is installed.
uint8* keys = nullptr;
// The last 32 released key codes, newest at index 31.
uint8* last_keys = nullptr;
int32 key_installed = 0;
std::atomic<int32> qv_inWin{1};
std::atomic<int32> clearkeys{0};
std::atomic<int32> qv_runKey{0};
std::atomic<int32> qv_debug{0};
std::atomic<int32> useMMX{0};
std::atomic<uint32> qv_keyPasses{0};
BLooper* qv_looper = nullptr;

namespace {

enum {
  kLeftOption = 0x66,
  kLeftCommand = 0x5d,
  kRightCommand = 0x5f,
  kEnter = 0x47,
  kKey1 = 0x12,
  kKey2 = 0x13,
  kKeyF = 0x3f,
  kBackspace = 0x1e,
  kKeyC = 0x4e,
  kKeyM = 0x52,
};

// Key states of the previous pass; a press or release is a difference from these.
uint8 gPrevious[16];

bool held(const uint8 states[16], int32 code) {
  // The first code of a byte is its top bit: 0x66 is 102, so byte 12, mask 0x80 >> 6 = 0x02.
  return (states[code / 8] & (0x80 >> (code % 8))) != 0;
}

void post(uint32 what) {
  if (qv_looper != nullptr) qv_looper->PostMessage(what);
}

// A release while left Option is held: the layer's shortcuts.
void shortcut(int32 code) {
  switch (code) {
    case kEnter:
      post('TOGL');
      break;
    case kKey1:
      post('BASE');
      break;
    case kKey2:
      post('DOUB');
      break;
    case kKeyF:
      post('FAST');
      break;
    case kBackspace:
      qv_debug = !qv_debug;
      printf("Debug mode %s\n", qv_debug ? "on" : "off");
      break;
    case kKeyC:
      qv_capture = !qv_capture;
      printf("Capture mode %s\n", qv_capture ? "on" : "off");
      break;
    case kKeyM:
      // Turning it on takes hasMMX, so it stays 0 where that is 0.
      useMMX = useMMX ? 0 : hasMMX;
      printf("Set MMX to %s\n", useMMX ? "true" : "false");
      break;
    default:
      break;
  }
}

}  // namespace

void install_kb_isr() {
  if (key_installed) return;
  keys = (uint8*)calloc(256, 1);
  last_keys = (uint8*)calloc(32, 1);
  if (keys == nullptr || last_keys == nullptr) {
    fprintf(stderr, "Vrellix: out of memory for the key table.\n");
    exit(1);
  }
  key_installed = 1;
}

void remove_kb_isr() {
  if (!key_installed) return;
  free(keys);
  free(last_keys);
  // With null pointers, later key calls do nothing and last_key gives 0.
  keys = nullptr;
  last_keys = nullptr;
  key_installed = 0;
}

void QV_KeyDown(int32 code) {
  if (keys != nullptr) keys[(uint32)code % 256] = 1;
}

void QV_KeyUp(int32 code) {
  if (keys == nullptr) return;
  keys[(uint32)code % 256] = 0;
  // Keys enter the history on release, not on press, and the oldest, at index 0, drops out. The
  // unsigned remainder keeps any code within the table: -1 becomes 255.
  memmove(last_keys, last_keys + 1, 31);
  last_keys[31] = (uint8)((uint32)code % 256);
}

int32 last_key() { return last_keys != nullptr ? last_keys[31] : 0; }

void clear_last_keys() {
  if (last_keys != nullptr) memset(last_keys, 0, 32);
}

void flush_kb() {}

void QV_KeyPass(const uint8 states[16]) {
  // Both modifiers are read from the new states before any change is handled, so the order of the
  // codes does not matter.
  const bool option = held(states, kLeftOption);
  const bool command = held(states, kLeftCommand) || held(states, kRightCommand);
  for (int32 byte = 0; byte < 16; byte++) {
    const uint8 changed = states[byte] ^ gPrevious[byte];
    for (int32 bit = 0; bit < 8 && changed != 0; bit++) {
      const uint8 mask = (uint8)(0x80 >> bit);
      if (!(changed & mask)) continue;
      const int32 code = byte * 8 + bit;
      const bool pressed = (states[byte] & mask) != 0;
      // With left Option down, changes do not reach the key table: a press is ignored and a
      // release runs a shortcut. Otherwise a code goes on unless it maps to 0, or is 1 to 13 with
      // Command down.
      if (option) {
        if (!pressed) shortcut(code);
      } else if (!(command && code >= 1 && code <= 13) && qv_keymap[code] != 0) {
        if (pressed)
          QV_KeyDown(qv_keymap[code]);
        else
          QV_KeyUp(qv_keymap[code]);
      }
    }
    gPrevious[byte] = states[byte];
  }
}

int32 QV_KeyTask(void*) {
  // Keys already held when the thread starts therefore count as new presses.
  memset(gPrevious, 0, sizeof gPrevious);
  while (qv_runKey) {
    if (qv_inWin || clearkeys) {
      uint8 states[16] = {};
      key_info info;
      if (clearkeys) {
        // Served even when qv_inWin is 0. The all-up pass gives each mapped key last seen down a
        // release; Option reads as up too, so no shortcut runs.
        clearkeys = 0;
        QV_KeyPass(states);
      } else if (get_key_info(&info) == B_OK) {
        QV_KeyPass(info.key_states);
      }
    }
    qv_keyPasses++;
    snooze(30000);
  }
  return 0;
}

int32 QV_StopKeyTask() {
  // Only asks: the thread sees it after its current 30 ms sleep, and nothing here waits for that.
  qv_runKey = 0;
  return 0;
}

// Only leaves a request, which the key thread serves in its next round.
void QV_ReleaseAllDown() { clearkeys = 1; }
