// The simulated machine behind the kernel services: a PCI bus with an i810
// host bridge and graphics controllers, each controller's register file
// (VGA state machines, interrupt registers, translation table, a write
// log), fake physical memory, interrupt lines, captured debug output and
// the loader of a driver image. Tests and the harness program set it up
// and inspect it; drivers see it only through KernelExport.h and PCI.h.
//
// Ownership: one machine per process, replaced whole by sim_reset (which
// frees every area and register file of the previous one). Not for use
// from several test threads at once, except the semaphores the driver
// makes. Failures: inspection of an unknown device reads zero.
#pragma once

#include "Drivers.h"

#include <string>
#include <vector>

namespace simkernel {

enum SimFixture {
  kSimStandard,         // host bridge 8086:7124, graphics 8086:7125 at 00:01.0
  kSimFiveControllers,  // the bridge and five graphics controllers 00:01.0 to 00:05.0
  kSimOtherDevice,      // the bridge, an 8086:7121 at 00:01.0 and a 7125 at 00:02.0
  kSimNoBridge,         // the graphics controller alone
  kSimBridgeLast        // a 7125 at 00:01.0, a foreign 10DE:7124 at 00:02.0, the bridge at 00:03.0
};

struct SimOptions {
  SimFixture fixture = kSimStandard;
  uint8 bridgeConfig50 = 0x00;  // bit 4 set: 133 MHz memory clock
  uint8 bridgeConfig70 = 0xC0;  // 0x80: 512 KiB taken, 0xC0: 1 MiB
  uint8 regs3000 = 0x00;        // register byte 0x3000 (bit 0: display cache)
  uint32 maxPages = 0x8000;     // 128 MiB of RAM
  bool failWriteCombining = false;
  bool failInterruptInstall = false;
  bool haveSettings = false;  // a driver settings file exists
  std::string settings;       // its text ("gfxmemsize 4M")
  bool echo = false;          // copy debug output to standard error
  team_id team = 100;         // the team of every calling thread
  std::string missingModule;  // a module get_module reports as not found
  std::string failArea;       // areas made or mapped under a name ending so are refused
};

// One logged write to a register file (VGA port writes included). The
// log holds the last half million to million writes.
struct SimWrite {
  uint32 offset;
  uint8 size;
  uint32 value;
};

void sim_reset(const SimOptions& options);

// The register files of the machine's graphics controllers (index into the
// bus order of the graphics devices).
uint8 sim_seq(int dev, int index);
uint8 sim_gcr(int dev, int index);
uint8 sim_crtc(int dev, int index);
uint8 sim_attr(int dev, int index);
uint8 sim_misc(int dev);
void sim_palette(int dev, int index, uint8 rgb[3]);
// The cursor's colours: the DAC writes here while bit 8 of 0x70008 is set.
void sim_extended_palette(int dev, int index, uint8 rgb[3]);
uint32 sim_reg32(int dev, uint32 offset);
void sim_set_reg32(int dev, uint32 offset, uint32 value);
const std::vector<SimWrite>& sim_write_log(int dev);
void sim_clear_write_log(int dev);
void sim_set_logging(int dev, bool on);
// The last value written to a register offset by the driver, or -1.
int64 sim_last_write(int dev, uint32 offset);
uint32 sim_config(int dev, uint8 offset);  // 32-bit configuration word of a graphics device
uint32 sim_bridge_config(uint8 offset);    // the same of the i810 host bridge

// Raises an interrupt line: handlers run in order until one handles it.
// B_HANDLED_INTERRUPT or B_UNHANDLED_INTERRUPT.
int32 sim_raise_interrupt(int line);
int sim_interrupt_line(int dev);  // -1 for an unknown device
int sim_handler_count();

// Runs one debugger command line ("idxinb 0x3d4 0 255"); its return
// value, or -1 for an unknown command. Output goes to the captured text.
int sim_debugger(const std::string& line);
bool sim_debugger_has(const std::string& name);

// Debug output (dprintf and kprintf) since the last take.
std::string sim_take_output();

// Areas.
int sim_area_count();
bool sim_area_exists(const std::string& name);
team_id sim_sem_owner(sem_id sem);
int sim_modules_held();
// Makes get_module report `name` as not found from now on ("" for none).
void sim_set_missing_module(const std::string& name);
int sim_settings_held();  // driver settings loaded and not yet unloaded
int sim_pool_infos();     // pool-info records allocated and not yet freed
int sim_pools();          // frame-buffer pools made and not yet deleted

// The exports of a driver image.
struct DriverImage {
  void* handle;  // of dlopen, NULL when the exports were linked in
  int32 api_version;
  status_t (*init_hardware)(void);
  status_t (*init_driver)(void);
  void (*uninit_driver)(void);
  const char** (*publish_devices)(void);
  device_hooks* (*find_device)(const char* name);
};

// Loads a driver shared object and looks up its exports; B_OK, or an
// error with the loader's message in *error.
status_t sim_load_driver(const char* path, DriverImage* image, std::string* error);
void sim_unload_driver(DriverImage* image);

}  // namespace simkernel
