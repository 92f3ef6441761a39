// Fuzzes the control hook of an open device with hostile records: codes
// from the driver's set (and others), any field values, and pointer fields
// aimed at the harness's own buffers, at nothing, or at too-short memory.
#include <SimMachine.h>

#include "i810.h"

#include <string.h>

namespace {

// Drives control_hook on one simulated device that stays open for the whole run. The first input
// byte picks a code from this table, the second steers where pointers aim, and the rest fills the
// argument record and then up to three display modes. Buffers are refilled for each input, but the
// device keeps the state that earlier inputs gave it. The last entry, 4711, is not a driver code
// and reaches the default branch.
const uint32 kCodes[] = {I810_GET_ACCELERANT_SIGNATURE,
                         I810_GET_PRIVATE_DATA,
                         I810_GET_PCI,
                         I810_SET_PCI,
                         I810_GET_MODE_COUNT,
                         I810_GET_MODE_LIST,
                         I810_PROPOSE_DISPLAY_MODE,
                         I810_SET_DISPLAY_MODE,
                         I810_GET_FRAME_BUFFER_CONFIG,
                         I810_GET_PIXEL_CLOCK_LIMITS,
                         I810_SET_INDEXED_COLORS,
                         I810_DPMS_MODE,
                         I810_SET_DPMS_MODE,
                         I810_MOVE_CURSOR,
                         I810_SET_CURSOR_SHAPE,
                         I810_SHOW_CURSOR,
                         4711};

void* open_device() {
  simkernel::SimOptions options;
  options.haveSettings = true;
  options.settings = "gfxmemsize 4M";
  simkernel::sim_reset(options);
  void* cookie = nullptr;
  // Traps on failure, since without an open device no input would test anything.
  if (init_driver() != B_OK || graphics_device_hooks.open(publish_devices()[0], 0, &cookie) != B_OK)
    __builtin_trap();
  simkernel::sim_set_logging(0, false);
  return cookie;
}

// A pointer field: one of the harness's buffers, nothing, or a bad address.
void* aim(uint8 selector, void* buffer) {
  switch (selector % 3) {
    case 0:
      return buffer;
    case 1:
      return nullptr;
    default:
      return reinterpret_cast<void*>(0x10);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Opened once, on the first call, and reused by later inputs.
  static void* cookie = open_device();
  static display_mode modes[3];
  static uint8 scratch[1024];
  static uint8 list[60 * sizeof(display_mode)];
  if (size < 2) return 0;
  const uint32 code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
  const uint8 selector = data[1];
  data += 2;
  size -= 2;
  // Starts zeroed, so a short input leaves the remaining fields at 0 instead of stale bytes.
  uint8 record[64] = {};
  memcpy(record, data, size < sizeof record ? size : sizeof record);
  memset(modes, 0, sizeof modes);
  if (size > sizeof record)
    memcpy(modes, data + sizeof record,
           size - sizeof record < sizeof modes ? size - sizeof record : sizeof modes);
  memset(scratch, selector, sizeof scratch);

  void* buffer = record;
  switch (code) {
    case I810_PROPOSE_DISPLAY_MODE: {
      i810_propose_mode* args = reinterpret_cast<i810_propose_mode*>(record);
      args->target = static_cast<display_mode*>(aim(selector, &modes[0]));
      // Dividing by 3 and 9 reads the selector as base-3 digits, so each pointer gets its own
      // choice. Selector 5 gives a bad target, a null low and a valid high.
      args->low = static_cast<display_mode*>(aim(selector / 3, &modes[1]));
      args->high = static_cast<display_mode*>(aim(selector / 9, &modes[2]));
      break;
    }
    case I810_SET_DISPLAY_MODE:
      buffer = aim(selector, &modes[0]);
      break;
    case I810_GET_MODE_LIST:
      buffer = aim(selector, list);
      break;
    case I810_GET_PIXEL_CLOCK_LIMITS:
      reinterpret_cast<i810_pixel_clock_limits*>(record)->mode =
          static_cast<display_mode*>(aim(selector, &modes[0]));
      break;
    // The driver takes at most 256 colours of 3 bytes, so the 768 bytes it may read fit in
    // scratch.
    case I810_SET_INDEXED_COLORS:
      reinterpret_cast<i810_set_indexed_colors*>(record)->colors =
          static_cast<const uint8*>(aim(selector, scratch));
      break;
    case I810_SET_CURSOR_SHAPE: {
      i810_set_cursor_shape* args = reinterpret_cast<i810_set_cursor_shape*>(record);
      args->and_mask = static_cast<const uint8*>(aim(selector, scratch));
      // The masks use separate halves of scratch; the largest accepted cursor needs 128 bytes for
      // each.
      args->xor_mask = static_cast<const uint8*>(aim(selector / 3, scratch + 512));
      break;
    }
    default:
      // Codes that need no inner pointer get the record itself, except that selectors such as 4 or
      // 9 make the outer buffer a bad address.
      if (selector % 5 == 4) buffer = reinterpret_cast<void*>(0x10);
      break;
  }
  graphics_device_hooks.control(cookie, code, buffer, 0);
  simkernel::sim_take_output();
  return 0;
}
