// Fuzzes the driver's settings file ("gfxmemsize" and whatever else a user
// writes there): the device opens with its text, takes no more extra frame
// buffer than the translation table maps, and closes again.
#include <SimMachine.h>

#include "i810.h"

#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  simkernel::SimOptions options;
  options.haveSettings = true;
  options.settings.assign(reinterpret_cast<const char*>(data), size);
  simkernel::sim_reset(options);
  simkernel::sim_set_logging(0, false);
  if (init_driver() != B_OK) return 0;
  void* cookie = nullptr;
  if (graphics_device_hooks.open(publish_devices()[0], 0, &cookie) == B_OK) {
    const devinfo* di = static_cast<devinfo*>(cookie);
    const uint64 room = (uint64)di->di_GTTEntries * 4096;
    if ((uint64)di->di_MemTaken + di->di_MemExtra > room && di->di_MemExtra != 0) abort();
    if (di->di_MemExtra % 4096 != 0) abort();
    graphics_device_hooks.free(cookie);
  }
  uninit_driver();
  simkernel::sim_take_output();
  return 0;
}
