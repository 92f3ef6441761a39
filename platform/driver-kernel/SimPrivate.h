// Between the files of the simulated kernel: the machine's records.
#pragma once

#include "PCI.h"
#include "SimMachine.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace simkernel {

// One graphics controller's register aperture and its VGA state.
struct RegFile {
  uint8* mem = nullptr;  // plain registers (guarded memory)
  uint32 size = 0;
  uint8 seqIndex = 0, gcrIndex = 0, crtcIndex = 0, attrIndex = 0;
  bool attrData = false;  // the attribute port's flip-flop: next write is data
  uint8 seq[256] = {}, gcr[256] = {}, crtc[256] = {}, attr[32] = {};
  uint8 misc = 0, pixelMask = 0, status = 0;
  uint8 dacIndex = 0, dacComponent = 0;
  uint8 palette[256][3] = {};
  uint8 extendedPalette[256][3] = {};  // the cursor's colours
  bool logging = true;
  std::vector<SimWrite> log;
};

struct SimPciDevice {
  pci_info info;
  uint8 config[256];
  int graphics;  // index of its register file, -1 for the bridge
};

struct SimArea {
  std::string name;
  uint8* address = nullptr;
  size_t size = 0;
  bool owns = false;        // memory allocated for the area (not an alias)
  bool contiguous = false;  // physical pages in address order from `physical`
  phys_addr_t physical = 0;
};

struct SimHandler {
  int32 line;
  interrupt_handler handler;
  void* data;
};

struct SimCommand {
  debugger_command_hook hook;
  std::string help;
};

struct SimBlock {
  uint32 offset;
  uint32 size;
};

struct SimPool {
  uint32 size;
  uint32 maxAllocs;
  std::vector<SimBlock> blocks;  // sorted by offset
};

struct Machine {
  ~Machine();
  std::mutex mutex;  // areas, handlers, commands, pools, owners
  std::mutex outputMutex;
  SimOptions options;
  std::vector<SimPciDevice> pci;
  std::vector<RegFile*> regfiles;
  std::map<int, uint8*> apertures;  // frame-buffer apertures by graphics index
  std::map<area_id, SimArea> areas;
  area_id nextArea = 1;
  phys_addr_t nextPhysical = 0x01000000;
  std::vector<SimHandler> handlers;
  std::map<std::string, SimCommand> commands;
  std::map<uint32, SimPool> pools;
  uint32 nextPool = 1;
  std::map<sem_id, team_id> owners;
  std::string output;
  int modulesHeld = 0;
  int settingsHeld = 0;
  int poolInfos = 0;
};

Machine& machine();
uint8* guarded_alloc(size_t size);
void guarded_free(uint8* memory, size_t size);

// The register file that holds an address, or NULL.
RegFile* regfile_at(const volatile void* address, uint32* offset);
uint32 vga_read(RegFile* r, uint32 offset, int size);
void vga_write(RegFile* r, uint32 offset, int size, uint32 value);

}  // namespace simkernel
