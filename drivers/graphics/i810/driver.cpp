// The driver's entry points: loading, the PCI probe that publishes up to
// four controllers, the host-bridge probe of stolen memory and memory
// clock, and the sizing of extra frame-buffer memory from the settings.
#include "i810.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Brings the driver up and down and works out each controller's memory. init_driver takes the two
// kernel modules, allocates gdd with its lock and has probe_devices fill one record per
// controller, from which publish_devices and find_device then serve names. probehost and
// getextramem run later, at a device's first open, and in that order, because the second subtracts
// the stolen memory found by the first. The global pointers are shared with the hooks and go back
// to null once their object is released.
pci_module_info* gpci_bus = NULL;
genpool_module* ggpm = NULL;
genpool_pool_info* gfbpi = NULL;
driverdata* gdd = NULL;
int32 dbg_ncalls = 0;

extern "C" {
int32 api_version = B_CUR_DRIVER_API_VERSION;
}

// An id added here also needs a host bridge whose device id is one lower, since probehost searches
// for exactly that.
static bool supported(const pci_info* pci) {
  return pci->vendor_id == 0x8086 &&
         (pci->device_id == 0x1132 || pci->device_id == 0x7123 || pci->device_id == 0x7125);
}

status_t init_hardware(void) {
  pci_module_info* pci;
  status_t ret = get_module(B_PCI_MODULE_NAME, (module_info**)&pci);
  if (ret != B_OK) return ret;
  pci_info info;
  for (long i = 0; pci->get_nth_pci_info(i, &info) == B_OK; i++) {
    if (supported(&info)) break;
  }
  put_module(B_PCI_MODULE_NAME);
  return B_OK;
}

static void probe_devices(void) {
  uint32 count = 0;
  for (long i = 0; count < MAXDEVS; i++) {
    // The next free slot doubles as the probe buffer: an unsupported device is overwritten by the
    // following one, because count moves on only after a match.
    devinfo* di = &gdd->dd_DI[count];
    if (gpci_bus->get_nth_pci_info(i, &di->di_PCI) != B_OK) break;
    if (!supported(&di->di_PCI)) continue;
    snprintf(di->di_Name, sizeof di->di_Name, "graphics/%04X_%04X_%02X%02X%02X",
             di->di_PCI.vendor_id, di->di_PCI.device_id, di->di_PCI.bus, di->di_PCI.device,
             di->di_PCI.function);
    // The published name points into the record itself, so it stays valid until gdd is freed.
    gdd->dd_DevNames[count] = di->di_Name;
    dprintf("+++ making /dev/%s\n", di->di_Name);
    di->di_BaseAddr0ID = di->di_BaseAddr1ID = di->di_gfxcardinfo_AreaID = -1;
    di->di_NInterrupts = di->di_NVBlanks = 0;
    di->di_LastIrqMask = 0;
    uint32 cmd =
        gpci_bus->read_pci_config(di->di_PCI.bus, di->di_PCI.device, di->di_PCI.function, 4, 2);
    // Writes back the value just read with the low three bits set, so the other command bits keep
    // their state.
    gpci_bus->write_pci_config(di->di_PCI.bus, di->di_PCI.device, di->di_PCI.function, 4, 2,
                               cmd | 0x7);
    count++;
  }
  gdd->dd_NDevs = count;
  // The name array has MAXDEVS + 1 entries, so the terminator fits even when all four slots are
  // taken.
  gdd->dd_DevNames[count] = NULL;
  dprintf("+++ probe_devices: %d supported devices\n", (int)count);
}

status_t init_driver(void) {
  status_t ret = get_module(B_PCI_MODULE_NAME, (module_info**)&gpci_bus);
  if (ret != B_OK) return ret;
  ret = get_module(B_GENPOOL_MODULE_NAME, (module_info**)&ggpm);
  if (ret != B_OK) {
    put_module(B_PCI_MODULE_NAME);
    gpci_bus = NULL;
    return ret;
  }
  // Zeroed memory matters: di_Opened starts at 0, which makes the first open_hook call run
  // firstopen.
  gdd = (driverdata*)calloc(1, sizeof(driverdata));
  if (gdd == NULL) {
    put_module(B_GENPOOL_MODULE_NAME);
    put_module(B_PCI_MODULE_NAME);
    ggpm = NULL;
    gpci_bus = NULL;
    return B_NO_MEMORY;
  }
  ret = BInitOwnedBena4(&gdd->dd_DriverLock, "i810 kernel driver", B_SYSTEM_TEAM);
  if (ret < 0) {
    free(gdd);
    gdd = NULL;
    put_module(B_GENPOOL_MODULE_NAME);
    put_module(B_PCI_MODULE_NAME);
    ggpm = NULL;
    gpci_bus = NULL;
    return ret;
  }
  // Needs both gpci_bus and gdd, so it comes after every step that can fail.
  probe_devices();
  init_debug();
  return B_OK;
}

const char** publish_devices(void) { return gdd->dd_DevNames; }

// Every device gets the same hook table, so open_hook has to look the name up again to find its
// record.
device_hooks* find_device(const char* name) {
  for (uint32 i = 0; gdd != NULL && i < gdd->dd_NDevs; i++) {
    if (strcmp(name, gdd->dd_DevNames[i]) == 0) return &graphics_device_hooks;
  }
  return NULL;
}

void uninit_driver(void) {
  dprintf("+++ uninit_driver\n");
  if (gdd != NULL) {
    uninit_debug();
    BDisposeBena4(&gdd->dd_DriverLock);
    free(gdd);
    gdd = NULL;
  }
  if (ggpm != NULL) {
    put_module(B_GENPOOL_MODULE_NAME);
    ggpm = NULL;
  }
  if (gpci_bus != NULL) {
    put_module(B_PCI_MODULE_NAME);
    gpci_bus = NULL;
  }
}

void make_base_name(const devinfo* di, char* buffer, size_t size) {
  snprintf(buffer, size, "%04X_%04X_%02X%02X%02X", di->di_PCI.vendor_id, di->di_PCI.device_id,
           di->di_PCI.bus, di->di_PCI.device, di->di_PCI.function);
}

void probehost(devinfo* di) {
  pci_info pci;
  long i = 0;
  for (;; i++) {
    if (gpci_bus->get_nth_pci_info(i, &pci) != B_OK) return;
    // The bridge's id is one below the graphics device's, for example 0x7122 for 0x7123. Without
    // such a bridge the function returns early and leaves the device record unchanged.
    if (pci.vendor_id == di->di_PCI.vendor_id && pci.device_id == di->di_PCI.device_id - 1) break;
  }
  di->di_MemTaken = 0;
  // The top two bits select the stolen size: 0x80 gives 512 KB, 0xC0 gives 1 MB, and the other two
  // values give none.
  switch (gpci_bus->read_pci_config(pci.bus, pci.device, pci.function, 0x70, 1) & 0xC0) {
    case 0x80:
      di->di_MemTaken = 0x80000;
      break;
    case 0xC0:
      di->di_MemTaken = 0x100000;
      break;
    default:
      break;
  }
  di->di_MemClock =
      (gpci_bus->read_pci_config(pci.bus, pci.device, pci.function, 0x50, 1) & 0x10) ? 133 : 100;
  uint32 v = gpci_bus->read_pci_config(pci.bus, pci.device, pci.function, 0x80, 1);
  gpci_bus->write_pci_config(pci.bus, pci.device, pci.function, 0x80, 1, v | 0xC6);
}

// An integer in any base with an optional K or M suffix; saturates at the
// largest 32-bit value instead of wrapping.
uint32 parse_mem_size(const char* text) {
  char* end;
  unsigned long long value = strtoull(text, &end, 0);
  size_t length = strlen(text);
  unsigned long long scale = 1;
  if (length > 0) {
    char last = text[length - 1];
    if (last == 'K' || last == 'k') scale = 1024;
    if (last == 'M' || last == 'm') scale = 1048576;
  }
  // Dividing the limit avoids an overflow in the product: with M the largest accepted value is
  // 4095, so "4096M" saturates while "4M" gives 4194304.
  if (value > 0xFFFFFFFFull / scale) return 0xFFFFFFFF;
  return (uint32)(value * scale);
}

status_t getextramem(devinfo* di) {
  void* handle = load_driver_settings("i810");
  // The text is parsed before the settings are unloaded, because the parameter string belongs to
  // them.
  uint32 wanted = parse_mem_size(get_driver_parameter(handle, "gfxmemsize", "0", "0"));
  if (handle != NULL) unload_driver_settings(handle);

  di->di_MemExtra = 0;
  di->di_ExtraFBAreaID = 0;
  di->di_gfxcardinfo->ci_ExtraFB = NULL;
  if (wanted <= di->di_MemTaken) return B_OK;
  // Rounds up to whole pages, so 5000 bytes with nothing stolen become 8192. The 64-bit sum keeps
  // a saturated size from wrapping to a small one.
  uint64 extra = ((uint64)wanted - di->di_MemTaken + 4095) & ~(uint64)4095;
  // The translation table maps the stolen and the extra pages; no more fit.
  uint64 room = (uint64)di->di_GTTEntries * 4096;
  room = room > di->di_MemTaken ? room - di->di_MemTaken : 0;
  if (extra > room) extra = room;
  if (extra == 0) return B_OK;

  char name[B_OS_NAME_LENGTH];
  make_base_name(di, name, sizeof name);
  strncat(name, " extra FB", sizeof name - strlen(name) - 1);
  void* address;
  area_id area = create_area(name, &address, B_ANY_KERNEL_ADDRESS, (size_t)extra, B_FULL_LOCK,
                             B_READ_AREA | B_WRITE_AREA);
  if (area < 0) return area;
  di->di_MemExtra = (uint32)extra;
  di->di_ExtraFBAreaID = area;
  di->di_gfxcardinfo->ci_ExtraFB = address;
  return B_OK;
}
