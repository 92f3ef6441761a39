// The simulated machine: PCI devices, register files with their VGA state
// machines, fake physical memory behind areas, interrupt lines, debugger
// commands, captured debug output, driver settings, modules and the
// driver loader.
#include "SimMachine.h"

#include "PCI.h"
#include "SimPrivate.h"
#include "genpool_module.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <map>
#include <mutex>

namespace simkernel {

// Keeps the one machine of the process in a function-local static and gives tests the means to
// build, inspect and drive it. Devices exist only after sim_reset, which frees the previous
// machine and adds those of the chosen fixture, each graphics controller getting a register file
// at the index its bus entry records. The inspection functions look a device up by that index and
// read its state directly, without the side effects a driver's access has. Interrupt handlers and
// debugger hooks are fetched under the machine's mutex and called after it is released.
Machine& machine() {
  static Machine m;
  return m;
}

// Memory with an inaccessible guard page on either side.
uint8* guarded_alloc(size_t size) {
  // One page before and one behind: 4096 usable bytes take three pages, and the caller gets the
  // second. The size must be a multiple of B_PAGE_SIZE, because mprotect needs the rear guard to
  // start on a page boundary.
  size_t total = size + 2 * B_PAGE_SIZE;
  void* base =
      mmap(NULL, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return NULL;
  uint8* bytes = static_cast<uint8*>(base);
  mprotect(bytes, B_PAGE_SIZE, PROT_NONE);
  mprotect(bytes + B_PAGE_SIZE + size, B_PAGE_SIZE, PROT_NONE);
  return bytes + B_PAGE_SIZE;
}

// Needs the size given to guarded_alloc, since the mapping starts a page before the pointer and
// ends a page after the block.
void guarded_free(uint8* memory, size_t size) {
  if (memory != NULL) munmap(memory - B_PAGE_SIZE, size + 2 * B_PAGE_SIZE);
}

namespace {

const uint32 kRegSize = 0x80000;
const uint32 kApertureSize = 0x4000000;

void add_device(Machine& m, uint16 vendor, uint16 device, uint8 number, bool graphics) {
  SimPciDevice d;
  memset(&d.info, 0, sizeof d.info);
  memset(d.config, 0, sizeof d.config);
  d.info.vendor_id = vendor;
  d.info.device_id = device;
  d.info.bus = 0;
  d.info.device = number;
  d.info.function = 0;
  d.graphics = -1;
  // Low byte first, as a 32-bit configuration read expects: 8086 and 7125 read back as 0x71258086.
  d.config[0] = vendor & 0xFF;
  d.config[1] = vendor >> 8;
  d.config[2] = device & 0xFF;
  d.config[3] = device >> 8;
  if (graphics) {
    // SERR# on and a status word, so that a write of the command word must
    // keep what it does not switch.
    d.config[5] = 0x01;
    d.config[6] = 0x90;
    d.config[7] = 0x02;
    int g = static_cast<int>(m.regfiles.size());
    d.graphics = g;
    d.info.class_base = 3;
    uint32 fb = 0xE0000000u + static_cast<uint32>(g) * kApertureSize;
    uint32 regs = 0xFF800000u + static_cast<uint32>(g) * kRegSize;
    d.info.u.h0.base_registers[0] = d.info.u.h0.base_registers_pci[0] = fb;
    d.info.u.h0.base_register_sizes[0] = kApertureSize;
    d.info.u.h0.base_registers[1] = d.info.u.h0.base_registers_pci[1] = regs;
    d.info.u.h0.base_register_sizes[1] = kRegSize;
    d.info.u.h0.interrupt_line = static_cast<uint8>(9 + g);
    d.config[0x3C] = d.info.u.h0.interrupt_line;
    RegFile* r = new RegFile();
    r->mem = guarded_alloc(kRegSize);
    r->size = kRegSize;
    r->mem[0x3000] = m.options.regs3000;
    m.regfiles.push_back(r);
  } else {
    d.info.class_base = 6;
    d.config[0x50] = m.options.bridgeConfig50;
    d.config[0x70] = m.options.bridgeConfig70;
    d.config[0x80] = 0x01;
    d.config[0x81] = 0x5A;
  }
  m.pci.push_back(d);
}

// Takes no lock itself; sim_reset holds the mutex around it. The nextArea and nextPool counters
// are not set back.
void free_machine(Machine& m) {
  for (auto& entry : m.areas) {
    // Areas that alias other memory do not own it; freeing them here would unmap that memory
    // twice.
    if (entry.second.owns) guarded_free(entry.second.address, entry.second.size);
  }
  m.areas.clear();
  for (RegFile* r : m.regfiles) {
    guarded_free(r->mem, r->size);
    delete r;
  }
  m.regfiles.clear();
  for (auto& fb : m.apertures) guarded_free(fb.second, kApertureSize);
  m.apertures.clear();
  m.pci.clear();
  m.handlers.clear();
  m.commands.clear();
  m.pools.clear();
  m.owners.clear();
  m.output.clear();
  m.modulesHeld = 0;
  m.settingsHeld = 0;
  m.poolInfos = 0;
}

}  // namespace

Machine::~Machine() { free_machine(*this); }

// Addresses of registers and areas, and references to a write log, from before the call are dead
// after it, so a test must map its registers again.
void sim_reset(const SimOptions& options) {
  Machine& m = machine();
  std::lock_guard<std::mutex> lock(m.mutex);
  free_machine(m);
  // Set before any device is added, because add_device reads the register and bridge bytes from
  // here.
  m.options = options;
  m.nextPhysical = 0x01000000;
  switch (options.fixture) {
    case kSimStandard:
      add_device(m, 0x8086, 0x7124, 0, false);
      add_device(m, 0x8086, 0x7125, 1, true);
      break;
    case kSimFiveControllers:
      add_device(m, 0x8086, 0x7124, 0, false);
      for (uint8 i = 1; i <= 5; i++) add_device(m, 0x8086, 0x7125, i, true);
      break;
    // The 7121 counts as a graphics device too and takes index 0, so the 7125 is device 1 here.
    case kSimOtherDevice:
      add_device(m, 0x8086, 0x7124, 0, false);
      add_device(m, 0x8086, 0x7121, 1, true);
      add_device(m, 0x8086, 0x7125, 2, true);
      break;
    case kSimNoBridge:
      add_device(m, 0x8086, 0x7125, 1, true);
      break;
    case kSimBridgeLast:
      add_device(m, 0x8086, 0x7125, 1, true);
      // Shares the bridge's device id under another vendor id, so a search by device id alone
      // would stop here.
      add_device(m, 0x10DE, 0x7124, 2, false);
      m.pci.back().config[0x50] = m.pci.back().config[0x70] = 0;  // not a bridge of ours
      add_device(m, 0x8086, 0x7124, 3, false);
      break;
  }
}

static RegFile* regfile(int dev) {
  Machine& m = machine();
  if (dev < 0 || dev >= static_cast<int>(m.regfiles.size())) return NULL;
  return m.regfiles[static_cast<size_t>(dev)];
}

uint8 sim_seq(int dev, int index) {
  RegFile* r = regfile(dev);
  return r ? r->seq[index & 0xFF] : 0;
}
uint8 sim_gcr(int dev, int index) {
  RegFile* r = regfile(dev);
  return r ? r->gcr[index & 0xFF] : 0;
}
uint8 sim_crtc(int dev, int index) {
  RegFile* r = regfile(dev);
  return r ? r->crtc[index & 0xFF] : 0;
}
uint8 sim_attr(int dev, int index) {
  RegFile* r = regfile(dev);
  return r ? r->attr[index & 0x1F] : 0;
}
uint8 sim_misc(int dev) {
  RegFile* r = regfile(dev);
  return r ? r->misc : 0;
}
void sim_palette(int dev, int index, uint8 rgb[3]) {
  RegFile* r = regfile(dev);
  for (int i = 0; i < 3; i++) rgb[i] = r ? r->palette[index & 0xFF][i] : 0;
}
void sim_extended_palette(int dev, int index, uint8 rgb[3]) {
  RegFile* r = regfile(dev);
  for (int i = 0; i < 3; i++) rgb[i] = r ? r->extendedPalette[index & 0xFF][i] : 0;
}
uint32 sim_reg32(int dev, uint32 offset) {
  RegFile* r = regfile(dev);
  // Comparing with size - 4 avoids the wrap that offset + 4 could have for offsets near the top of
  // 32 bits.
  if (r == NULL || offset > r->size - 4) return 0;
  uint32 v;
  memcpy(&v, r->mem + offset, 4);
  return v;
}
// Stores the bytes raw: nothing is logged and no write-one-to-clear applies, so a test can set
// pending interrupt bits.
void sim_set_reg32(int dev, uint32 offset, uint32 value) {
  RegFile* r = regfile(dev);
  if (r != NULL && offset <= r->size - 4) memcpy(r->mem + offset, &value, 4);
}
const std::vector<SimWrite>& sim_write_log(int dev) {
  static const std::vector<SimWrite> empty;
  RegFile* r = regfile(dev);
  return r ? r->log : empty;
}
void sim_clear_write_log(int dev) {
  RegFile* r = regfile(dev);
  if (r) r->log.clear();
}
void sim_set_logging(int dev, bool on) {
  RegFile* r = regfile(dev);
  if (r) r->logging = on;
}
int64 sim_last_write(int dev, uint32 offset) {
  RegFile* r = regfile(dev);
  if (r == NULL) return -1;
  // Newest first, and only an exact start offset counts: a 16-bit write at 0x3D4 is not found
  // under 0x3D5. The 64-bit result keeps -1 apart from a written 0xFFFFFFFF.
  for (auto it = r->log.rbegin(); it != r->log.rend(); ++it) {
    if (it->offset == offset) return it->value;
  }
  return -1;
}
// The bus entry of graphics device `dev`; the other devices on the bus
// (the host bridge) are numbered -1 and are none.
static const SimPciDevice* graphics_device(int dev) {
  // Without this test -1 would match the bridge, whose graphics field is -1.
  if (dev < 0) return NULL;
  for (const SimPciDevice& d : machine().pci) {
    if (d.graphics == dev) return &d;
  }
  return NULL;
}
static uint32 config_word(const SimPciDevice* d, uint8 offset) {
  uint32 v = 0;
  // Bytes past the end stay zero, so offset 0xFE gives two bytes in the low half.
  for (int i = 0; d != NULL && i < 4 && offset + i < 256; i++)
    v |= uint32(d->config[offset + i]) << (8 * i);
  return v;
}

uint32 sim_config(int dev, uint8 offset) { return config_word(graphics_device(dev), offset); }

uint32 sim_bridge_config(uint8 offset) {
  for (const SimPciDevice& d : machine().pci) {
    if (d.info.vendor_id == 0x8086 && d.info.device_id == 0x7124) return config_word(&d, offset);
  }
  return 0;
}

int32 sim_raise_interrupt(int line) {
  std::vector<SimHandler> handlers;
  {
    Machine& m = machine();
    std::lock_guard<std::mutex> lock(m.mutex);
    // A copy, so that handlers run without the mutex, which is not recursive, and may change the
    // list while it is walked.
    handlers = m.handlers;
  }
  for (const SimHandler& h : handlers) {
    if (h.line == line && h.handler(h.data) != B_UNHANDLED_INTERRUPT) return B_HANDLED_INTERRUPT;
  }
  return B_UNHANDLED_INTERRUPT;
}

int sim_interrupt_line(int dev) {
  const SimPciDevice* d = graphics_device(dev);
  return d != NULL ? d->info.u.h0.interrupt_line : -1;
}

int sim_handler_count() { return static_cast<int>(machine().handlers.size()); }

int sim_debugger(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') i++;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') i++;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  if (words.empty()) return -1;
  debugger_command_hook hook = NULL;
  {
    Machine& m = machine();
    std::lock_guard<std::mutex> lock(m.mutex);
    auto it = m.commands.find(words[0]);
    if (it == m.commands.end()) return -1;
    hook = it->second.hook;
  }
  std::vector<char*> argv;
  // The pointers lead into the words themselves, so the vector must not change until the hook
  // returns.
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(NULL);
  return hook(static_cast<int>(words.size()), argv.data());
}

bool sim_debugger_has(const std::string& name) { return machine().commands.count(name) != 0; }

std::string sim_take_output() {
  Machine& m = machine();
  std::lock_guard<std::mutex> lock(m.outputMutex);
  std::string text;
  // The swap empties the machine's text, so each output is returned once.
  text.swap(m.output);
  return text;
}

int sim_area_count() { return static_cast<int>(machine().areas.size()); }

bool sim_area_exists(const std::string& name) {
  Machine& m = machine();
  std::lock_guard<std::mutex> lock(m.mutex);
  for (const auto& entry : m.areas) {
    if (entry.second.name == name) return true;
  }
  return false;
}

team_id sim_sem_owner(sem_id sem) {
  Machine& m = machine();
  std::lock_guard<std::mutex> lock(m.mutex);
  auto it = m.owners.find(sem);
  return it == m.owners.end() ? -1 : it->second;
}

int sim_modules_held() { return machine().modulesHeld; }

void sim_set_missing_module(const std::string& name) { machine().options.missingModule = name; }

int sim_settings_held() { return machine().settingsHeld; }

int sim_pool_infos() { return machine().poolInfos; }

int sim_pools() { return static_cast<int>(machine().pools.size()); }

status_t sim_load_driver(const char* path, DriverImage* image, std::string* error) {
  memset(image, 0, sizeof *image);
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    if (error) *error = dlerror();
    return B_ERROR;
  }
  const int32* version = static_cast<const int32*>(dlsym(handle, "api_version"));
  image->handle = handle;
  // A driver without api_version loads as version 0; init_hardware may stay NULL too, so callers
  // must test it before calling.
  image->api_version = version ? *version : 0;
  image->init_hardware = reinterpret_cast<status_t (*)(void)>(dlsym(handle, "init_hardware"));
  image->init_driver = reinterpret_cast<status_t (*)(void)>(dlsym(handle, "init_driver"));
  image->uninit_driver = reinterpret_cast<void (*)(void)>(dlsym(handle, "uninit_driver"));
  image->publish_devices =
      reinterpret_cast<const char** (*)(void)>(dlsym(handle, "publish_devices"));
  image->find_device =
      reinterpret_cast<device_hooks* (*)(const char*)>(dlsym(handle, "find_device"));
  if (!image->init_driver || !image->uninit_driver || !image->publish_devices ||
      !image->find_device) {
    if (error) *error = "the driver lacks one of its exports";
    dlclose(handle);
    // Clears the pointers into the closed image, so a failed load leaves nothing to call.
    memset(image, 0, sizeof *image);
    return B_ERROR;
  }
  return B_OK;
}

// Does not run uninit_driver; that is the caller's part, before this call. An image with a NULL
// handle is only cleared.
void sim_unload_driver(DriverImage* image) {
  if (image->handle) dlclose(image->handle);
  memset(image, 0, sizeof *image);
}

}  // namespace simkernel
