// The device hooks: open and free with the first-open set-up and the
// last-close tear-down of a controller, the areas shared with the
// accelerant, and the control codes. Every record a caller passes is
// copied in and out through checked copies, so a bad pointer gives
// B_BAD_ADDRESS instead of a fault in the driver.
#include "i810.h"

#include <string.h>

// Takes a controller from first open to last close and serves its control codes in between. The
// first open creates the shared areas, maps the device, sets up video and installs the interrupt
// handler; later opens only raise di_Opened, and the free that brings it to 0 runs lastclose.
// dd_DriverLock covers opening and freeing, while control_hook relies on the open count to keep
// the device set up. lastclose also cleans up after a failed firstopen, so it has to cope with a
// device that is only partly built.
static status_t open_hook(const char* name, uint32 flags, void** cookie);
static status_t close_hook(void* cookie);
static status_t free_hook(void* cookie);
static status_t control_hook(void* cookie, uint32 code, void* buffer, size_t length);
static status_t read_hook(void* cookie, off_t position, void* data, size_t* length);
static status_t write_hook(void* cookie, off_t position, void* data, size_t* length);

extern "C" {
// The order is fixed by the platform's device_hooks structure; the null entries are the optional
// select and scatter-gather hooks.
device_hooks graphics_device_hooks = {open_hook,  close_hook, free_hook, control_hook, read_hook,
                                      write_hook, NULL,       NULL,      NULL,         NULL};
}

// Names the area after the device plus a suffix, so that areas of several controllers can be told
// apart. Returns the area id, or a negative status that callers test with < 0.
static area_id make_area(const devinfo* di, const char* suffix, void** address, size_t size,
                         uint32 lock) {
  char name[B_OS_NAME_LENGTH];
  make_base_name(di, name, sizeof name);
  strncat(name, suffix, sizeof name - strlen(name) - 1);
  return create_area(name, address, B_ANY_KERNEL_ADDRESS, size, lock, B_READ_AREA | B_WRITE_AREA);
}

// The first physical address of an area's memory.
static uint32 physical_of(const void* address, size_t size) {
  // Callers pass a single page of a contiguous area, so the first entry covers all of it.
  physical_entry entry[2];
  if (get_memory_map(address, size, entry, 2) != B_OK) return 0;
  return entry[0].address;
}

static status_t map_physical(const devinfo* di, const char* suffix, uint32 physical, size_t size,
                             uint32 spec, void** address) {
  char name[B_OS_NAME_LENGTH];
  make_base_name(di, name, sizeof name);
  strncat(name, suffix, sizeof name - strlen(name) - 1);
  return map_physical_memory(name, physical, size, spec, B_READ_AREA | B_WRITE_AREA, address);
}

// May run twice for one device: map_device calls it on failure and lastclose calls it again.
// Resetting the ids to -1 makes the second call skip the deletes.
static void unmap_device(devinfo* di) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  dprintf("+++ Unmapping device %s\n", di->di_Name);
  if (di->di_BaseAddr1ID > 0) delete_area(di->di_BaseAddr1ID);
  if (di->di_BaseAddr0ID > 0) delete_area(di->di_BaseAddr0ID);
  di->di_BaseAddr0ID = di->di_BaseAddr1ID = -1;
  di->di_MemTaken = 0;
  // The shared record is missing when its own area could not be created.
  if (ci != NULL) {
    ci->ci_BaseAddr1 = NULL;
    ci->ci_BaseAddr0_DMA = NULL;
    ci->ci_BaseAddr0 = NULL;
    ci->ci_Regs = NULL;
    ci->ci_FBBase = 0;
    ci->ci_CursorBase_DMA = 0;
    ci->ci_TakenDMABase = 0;
  }
}

static status_t map_device(devinfo* di) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  const pci_info* pci = &di->di_PCI;
  // This is the aperture's address as seen from the PCI bus; the mapping below uses the address as
  // seen by the processor.
  ci->ci_BaseAddr0_DMA = (void*)(uintptr_t)pci->u.h0.base_registers_pci[0];
  void* address;
  // Asks for write combining first, which speeds up frame-buffer writes, and falls back to a plain
  // mapping if the system refuses it.
  area_id area = map_physical(di, " framebuffer", pci->u.h0.base_registers[0],
                              pci->u.h0.base_register_sizes[0],
                              B_ANY_KERNEL_BLOCK_ADDRESS | B_MTR_WC, &address);
  if (area < 0)
    area = map_physical(di, " framebuffer", pci->u.h0.base_registers[0],
                        pci->u.h0.base_register_sizes[0], B_ANY_KERNEL_BLOCK_ADDRESS, &address);
  if (area < 0) {
    unmap_device(di);
    return area;
  }
  di->di_BaseAddr0ID = area;
  ci->ci_BaseAddr0 = address;
  area = map_physical(di, " regs", pci->u.h0.base_registers[1], pci->u.h0.base_register_sizes[1],
                      B_ANY_KERNEL_ADDRESS, &address);
  if (area < 0) {
    unmap_device(di);
    return area;
  }
  di->di_BaseAddr1ID = area;
  ci->ci_BaseAddr1 = address;
  // Sets di_MemTaken, which the test below and later getextramem depend on.
  probehost(di);
  if (di->di_MemTaken != 0) {
    system_info info;
    get_system_info(&info);
    // Takes stolen memory to begin right above the memory the system counts. With 32512 pages of
    // 4096 bytes it would start at 0x7F00000, which is 127 MB.
    ci->ci_TakenDMABase = info.max_pages * B_PAGE_SIZE;
  }
  return B_OK;
}

// Undoes firstopen, and also runs when firstopen fails part way, so each resource is checked
// before it is released. Ids of 0 and -1 both count as absent. The caller holds dd_DriverLock.
void lastclose(devinfo* di) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  dprintf("+++ lastclose() begins...\n");
  // Interrupts go first, so that the handler cannot run while the mappings and records it works
  // with are being removed. The flag is set only after the handler was installed, so removal
  // always has a matching installation.
  if (ci != NULL && ci->ci_IRQEnabled) {
    ci->ci_IRQEnabled = 0;
    enableinterrupts(ci, false);
    clearinterrupts(ci);
    remove_io_interrupt_handler(di->di_PCI.u.h0.interrupt_line, i810_interrupt, di);
  }
  // Comes before the pool information is freed and the registers are unmapped.
  vid_uninit(di);
  if (gfbpi != NULL) {
    bool otherOpen = false;
    // The pool information is shared by all controllers and is freed only when no other one is
    // open. This device is left out of the search because its own count is already 0 here.
    for (uint32 i = 0; i < gdd->dd_NDevs; i++) {
      if (&gdd->dd_DI[i] != di && gdd->dd_DI[i].di_Opened > 0) otherOpen = true;
    }
    if (!otherOpen) {
      ggpm->gpm_FreePoolInfo(gfbpi);
      gfbpi = NULL;
    }
  }
  unmap_device(di);
  dispose_locks(di);
  if (di->di_ExtraFBAreaID > 0) {
    delete_area(di->di_ExtraFBAreaID);
    di->di_ExtraFBAreaID = 0;
    di->di_MemExtra = 0;
    if (ci != NULL) ci->ci_ExtraFB = NULL;
  }
  // The second mapping goes before the area that owns the memory beneath it; the cursor page below
  // follows the same order.
  if (di->di_HWStatusUCAreaID > 0) delete_area(di->di_HWStatusUCAreaID);
  di->di_HWStatusUCAreaID = 0;
  if (di->di_HWStatusAreaID > 0) delete_area(di->di_HWStatusAreaID);
  di->di_HWStatusAreaID = 0;
  di->di_HWStatusPage = NULL;
  di->di_HWStatusPage_DMA = 0;
  if (di->di_GTTAreaID > 0) delete_area(di->di_GTTAreaID);
  di->di_GTTAreaID = 0;
  di->di_GTT = NULL;
  if (di->di_CursorUCAreaID > 0) delete_area(di->di_CursorUCAreaID);
  di->di_CursorUCAreaID = 0;
  if (di->di_CursorAreaID > 0) delete_area(di->di_CursorAreaID);
  di->di_CursorAreaID = 0;
  di->di_CursorBase = NULL;
  if (di->di_gfxcardctl_AreaID > 0) delete_area(di->di_gfxcardctl_AreaID);
  di->di_gfxcardctl_AreaID = 0;
  di->di_gfxcardctl = NULL;
  // The shared record is deleted last, since the steps above still reach it through ci.
  if (di->di_gfxcardinfo_AreaID > 0) delete_area(di->di_gfxcardinfo_AreaID);
  di->di_gfxcardinfo_AreaID = -1;
  di->di_gfxcardinfo = NULL;
  dprintf("+++ lastclose() completes.\n");
}

// Steps up to the video set-up; on failure the caller runs the last close.
static status_t firstopen_areas(devinfo* di) {
  void* address;
  area_id area = make_area(di, " shared (RO)", &address, B_PAGE_SIZE, B_FULL_LOCK);
  if (area < 0) return area;
  di->di_gfxcardinfo_AreaID = area;
  di->di_gfxcardinfo = (gfx_card_info*)address;

  area = make_area(di, " shared (R/W)", &address, B_PAGE_SIZE, B_FULL_LOCK);
  if (area < 0) return area;
  di->di_gfxcardctl_AreaID = area;
  di->di_gfxcardctl = (gfx_card_ctl*)address;

  // The cursor image needs a known physical address, so its page is contiguous. It is then mapped
  // a second time by that address, and the driver writes through the second mapping, while the
  // first area keeps the memory allocated.
  area = make_area(di, " cursor", &address, B_PAGE_SIZE, B_CONTIGUOUS);
  if (area < 0) return area;
  di->di_CursorAreaID = area;
  uint32 cursorPhysical = physical_of(address, B_PAGE_SIZE);
  area =
      map_physical(di, " cursor (UC)", cursorPhysical, B_PAGE_SIZE, B_ANY_KERNEL_ADDRESS, &address);
  if (area < 0) return area;
  di->di_CursorUCAreaID = area;
  di->di_CursorBase = (uint8*)address;

  // One table entry per aperture page: a 64 MB aperture gives 16384 entries.
  di->di_GTTEntries = (uint16)(di->di_PCI.u.h0.base_register_sizes[0] / B_PAGE_SIZE);
  // An entry takes 4 bytes and the size is rounded up to whole pages, so 16384 entries need 65536
  // bytes and 1000 entries would need 4096.
  size_t gttSize = ((size_t)di->di_GTTEntries * 4 + 4095) & ~(size_t)0xFFF;
  area = make_area(di, " GTT", &address, gttSize, B_CONTIGUOUS);
  if (area < 0) return area;
  di->di_GTTAreaID = area;
  di->di_GTT = (uint32*)address;

  area = make_area(di, " HW stat", &address, B_PAGE_SIZE, B_CONTIGUOUS);
  if (area < 0) return area;
  di->di_HWStatusAreaID = area;
  di->di_HWStatusPage_DMA = physical_of(address, B_PAGE_SIZE);
  area = map_physical(di, " HW stat (UC)", di->di_HWStatusPage_DMA, B_PAGE_SIZE,
                      B_ANY_KERNEL_ADDRESS, &address);
  if (area < 0) return area;
  di->di_HWStatusUCAreaID = area;
  di->di_HWStatusPage = address;

  // The records are cleared before map_device stores addresses in them; clearing later would wipe
  // those out.
  memset(di->di_gfxcardinfo, 0, sizeof(gfx_card_info));
  memset(di->di_gfxcardctl, 0, sizeof(gfx_card_ctl));
  memset(di->di_GTT, 0, (size_t)di->di_GTTEntries * 4);
  memset(di->di_HWStatusPage, 0, B_PAGE_SIZE);
  clear_caches(NULL, 0, 0);

  status_t ret = init_locks(di, current_team());
  if (ret < 0) return ret;
  // Has to precede getextramem, which subtracts the stolen memory found here from the requested
  // size.
  ret = map_device(di);
  if (ret < 0) return ret;
  // The first controller to open allocates the pool information and later ones reuse it.
  if (gfbpi == NULL) gfbpi = ggpm->gpm_AllocPoolInfo();
  if (gfbpi == NULL) return B_NO_MEMORY;
  ret = getextramem(di);
  if (ret < 0) return ret;
  return vid_init(di);
}

// Called with dd_DriverLock held and di_Opened at 0. On failure everything built so far is torn
// down again, so the next open can start afresh.
status_t firstopen(devinfo* di) {
  dprintf("+++ firstopen(0x%08lx)\n", (unsigned long)(uintptr_t)di);
  status_t ret = firstopen_areas(di);
  if (ret != B_OK) {
    lastclose(di);
    return ret;
  }
  gfx_card_info* ci = di->di_gfxcardinfo;
  // A failed installation does not fail the open: ci_IRQEnabled stays 0 and lastclose then skips
  // the interrupt steps. On success, old requests are cleared before new ones are enabled, and the
  // handler is already in place for the first of them.
  if (install_io_interrupt_handler(di->di_PCI.u.h0.interrupt_line, i810_interrupt, di, 0) == B_OK) {
    clearinterrupts(ci);
    enableinterrupts(ci, true);
    ci->ci_IRQEnabled = 1;
  }
  memcpy(ci->ci_DevName, di->di_Name, sizeof ci->ci_DevName);
  dprintf("+++ firstopen returning 0x%08x\n", (unsigned)ret);
  return ret;
}

static status_t open_hook(const char* name, uint32 flags, void** cookie) {
  dprintf("+++ open_hook(%s, %d, 0x%08x)\n", name, (int)flags, (unsigned)(uintptr_t)cookie);
  // Held across the whole first open, so a second opener waits until the device is complete
  // instead of seeing it half built.
  BLockBena4(&gdd->dd_DriverLock);
  devinfo* di = NULL;
  for (uint32 i = 0; i < gdd->dd_NDevs; i++) {
    if (strcmp(name, gdd->dd_DevNames[i]) == 0) di = &gdd->dd_DI[i];
  }
  status_t ret = B_OK;
  if (di == NULL) {
    ret = B_NAME_NOT_FOUND;
  } else if (di->di_Opened == 0) {
    ret = firstopen(di);
  }
  if (ret == B_OK) {
    // Counted only after success, so a failed first open leaves 0 and the next attempt runs
    // firstopen again.
    di->di_Opened++;
    *cookie = di;
  }
  BUnlockBena4(&gdd->dd_DriverLock);
  dprintf("+++ open_hook returning 0x%08x\n", (unsigned)ret);
  return ret;
}

// Releases nothing, because other calls may still be using the cookie; the tear-down waits for
// free_hook.
static status_t close_hook(void* cookie) {
  dprintf("+++ close_hook(%08x)\n", (unsigned)(uintptr_t)cookie);
  return B_OK;
}

static status_t free_hook(void* cookie) {
  devinfo* di = (devinfo*)cookie;
  dprintf("+++ free_hook() begins...\n");
  BLockBena4(&gdd->dd_DriverLock);
  // With two opens the first free lowers the count to 1 and keeps the device, and the second
  // reaches 0 and tears it down.
  if (--di->di_Opened == 0) lastclose(di);
  BUnlockBena4(&gdd->dd_DriverLock);
  dprintf("+++ free_hook() completes.\n");
  return B_OK;
}

static status_t read_hook(void* cookie, off_t position, void* data, size_t* length) {
  (void)cookie;
  (void)position;
  (void)data;
  *length = 0;
  return B_NOT_ALLOWED;
}

static status_t write_hook(void* cookie, off_t position, void* data, size_t* length) {
  (void)cookie;
  (void)position;
  (void)data;
  *length = 0;
  return B_NOT_ALLOWED;
}

// Checked copies of a caller's record in and out.
template <class T>
static status_t copy_in(T* record, const void* buffer) {
  // Always copies the full record size, so changing a record's layout changes what the accelerant
  // must pass.
  return user_memcpy(record, buffer, sizeof(T));
}
template <class T>
static status_t copy_out(void* buffer, const T* record) {
  return user_memcpy(buffer, record, sizeof(T));
}

static void set_dpms(devinfo* di, uint32 state) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  void* regs = ci->ci_Regs;
  // Clears bits 16 to 19, which are then rebuilt from the sync polarities of the current mode and
  // the requested state. State 8 with both polarities positive gives 0xF0000 in these bits.
  uint32 v = read_reg32(regs, 0x5000) & 0xFFF0FFFF;
  if (ci->ci_CurDispMode.timing.flags & B_POSITIVE_HSYNC) v |= 1 << 16;
  if (ci->ci_CurDispMode.timing.flags & B_POSITIVE_VSYNC) v |= 1 << 18;
  switch (state) {
    case 1:
      screen_on(regs);
      break;
    case 2:
      v |= 0x20000;
      screen_off(regs);
      break;
    case 4:
      v |= 0x80000;
      screen_off(regs);
      break;
    case 8:
      v |= 0xA0000;
      screen_off(regs);
      break;
    // Any other state leaves the screen switch alone but still writes the polarities, with both
    // power bits clear.
    default:
      break;
  }
  write_reg32(regs, 0x5000, v);
}

static status_t set_indexed_colors(devinfo* di, const void* buffer) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  i810_set_indexed_colors args;
  if (copy_in(&args, buffer) != B_OK) return B_BAD_ADDRESS;
  // Other colour spaces have no use for the palette here, so the call succeeds without touching
  // it.
  if (ci->ci_CurDispMode.space != B_SPACE_CMAP8) return B_OK;
  // The cap keeps the copy within the 768-byte stack array.
  uint32 count = args.count > 256 ? 256 : args.count;
  uint8 colors[256 * 3];
  // The colours are fetched before the semaphore is taken, so a bad pointer cannot cause a return
  // with it still held.
  if (user_memcpy(colors, args.colors, count * 3) != B_OK) return B_BAD_ADDRESS;
  acquire_sem(ci->ci_CLUTLock);
  uint32 index = args.first & 0xFF;
  // The index wraps at 256: first 250 with count 10 sets entries 250 to 255 and then 0 to 3.
  for (uint32 i = 0; i < count; i++, index = (index + 1) & 0xFF)
    setpaletteentry(ci->ci_Regs, (int32)index, colors[i * 3], colors[i * 3 + 1], colors[i * 3 + 2]);
  release_sem(ci->ci_CLUTLock);
  return B_OK;
}

static status_t set_cursor_shape(devinfo* di, const void* buffer) {
  i810_set_cursor_shape args;
  if (copy_in(&args, buffer) != B_OK) return B_BAD_ADDRESS;
  // These limits must be checked before the copies, because they bound the byte count to the size
  // of the mask arrays.
  if (args.width < 1 || args.width > MAXCURSORSIZE || args.height < 1 ||
      args.height > MAXCURSORSIZE)
    return B_BAD_VALUE;
  // Rows are padded to whole bytes: a cursor 17 wide and 5 high takes 3 bytes per row, 15 in all,
  // and 32 by 32 takes exactly 128.
  size_t bytes = (size_t)(args.width + 7) / 8 * args.height;
  uint8 andmask[MAXCURSORSIZE * MAXCURSORSIZE / 8];
  uint8 xormask[MAXCURSORSIZE * MAXCURSORSIZE / 8];
  if (user_memcpy(andmask, args.and_mask, bytes) != B_OK ||
      user_memcpy(xormask, args.xor_mask, bytes) != B_OK)
    return B_BAD_ADDRESS;
  // The XOR mask is passed first here, although the record lists the AND mask first.
  return setcursorshape(di, xormask, andmask, args.width, args.height, args.hot_x, args.hot_y);
}

static status_t control_hook(void* cookie, uint32 code, void* buffer, size_t length) {
  (void)length;
  devinfo* di = (devinfo*)cookie;
  gfx_card_info* ci = di->di_gfxcardinfo;
  switch (code) {
    case I810_GET_ACCELERANT_SIGNATURE:
      // Copies 16 bytes: 15 characters and the terminating zero.
      return user_memcpy(buffer, I810_SIGNATURE, sizeof I810_SIGNATURE);
    case I810_GET_PRIVATE_DATA: {
      i810_get_private_data args;
      if (copy_in(&args, buffer) != B_OK) return B_BAD_ADDRESS;
      if (args.magic != I810_PRIVATE_DATA_MAGIC) return B_DEV_INVALID_IOCTL;
      // The caller gets area ids rather than addresses and uses them to reach the two shared
      // records.
      args.shared_ro = di->di_gfxcardinfo_AreaID;
      args.shared_rw = di->di_gfxcardctl_AreaID;
      return copy_out(buffer, &args);
    }
    case I810_GET_PCI:
    case I810_SET_PCI: {
      i810_get_set_pci args;
      if (copy_in(&args, buffer) != B_OK) return B_BAD_ADDRESS;
      // Testing the offset on its own first keeps the sum from wrapping. Offset 252 with size 4 is
      // accepted, while 254 with size 4 would end at 258 and is refused.
      if ((args.size != 1 && args.size != 2 && args.size != 4) || args.offset >= 256 ||
          args.offset + args.size > 256)
        return B_BAD_VALUE;
      const pci_info* pci = &di->di_PCI;
      if (code == I810_SET_PCI) {
        gpci_bus->write_pci_config(pci->bus, pci->device, pci->function, (uchar)args.offset,
                                   (uchar)args.size, args.value);
        return B_OK;
      }
      args.value = gpci_bus->read_pci_config(pci->bus, pci->device, pci->function,
                                             (uchar)args.offset, (uchar)args.size);
      return copy_out(buffer, &args);
    }
    case I810_GET_MODE_COUNT: {
      uint32 count = (uint32)di->di_NDispModes;
      return copy_out(buffer, &count);
    }
    case I810_GET_MODE_LIST:
      // Copies the whole list, so the caller asks for the mode count first and provides room for
      // that many modes.
      return user_memcpy(buffer, di->di_DispModes,
                         (size_t)di->di_NDispModes * sizeof(display_mode));
    case I810_PROPOSE_DISPLAY_MODE: {
      i810_propose_mode args;
      display_mode target, low, high;
      // The order matters: the inner pointers can be used only once the outer record has been
      // copied.
      if (copy_in(&args, buffer) != B_OK || copy_in(&target, args.target) != B_OK ||
          copy_in(&low, args.low) != B_OK || copy_in(&high, args.high) != B_OK)
        return B_BAD_ADDRESS;
      status_t ret = propose_video_mode(di, &target, &low, &high);
      // The target goes back even when the proposal fails, so the caller sees the values as
      // propose_video_mode left them.
      if (copy_out(args.target, &target) != B_OK) return B_BAD_ADDRESS;
      return ret;
    }
    case I810_SET_DISPLAY_MODE: {
      display_mode mode;
      if (copy_in(&mode, buffer) != B_OK) return B_BAD_ADDRESS;
      status_t ret = vid_selectmode(di, ci, &mode);
      // Recorded only after the switch succeeds, because set_dpms and set_indexed_colors read the
      // current mode from here.
      if (ret == B_OK) ci->ci_CurDispMode = mode;
      return ret;
    }
    case I810_GET_FRAME_BUFFER_CONFIG: {
      i810_frame_buffer_config args;
      // The same offset is added to both bases, so the two pointers name the same byte for the
      // processor and for the bus.
      args.frame_buffer = (uint8*)ci->ci_BaseAddr0 + ci->ci_FBBase;
      args.frame_buffer_dma = (uint8*)ci->ci_BaseAddr0_DMA + ci->ci_FBBase;
      args.bytes_per_row = ci->ci_BytesPerRow;
      return copy_out(buffer, &args);
    }
    case I810_GET_PIXEL_CLOCK_LIMITS: {
      i810_pixel_clock_limits args;
      display_mode mode;
      if (copy_in(&args, buffer) != B_OK || copy_in(&mode, args.mode) != B_OK) return B_BAD_ADDRESS;
      // Pixels per frame times 48 frames per second, in kHz. Totals of 1056 by 628 give 31832.
      args.low = (uint32)mode.timing.h_total * mode.timing.v_total * 48 / 1000;
      args.high = 230000;
      return copy_out(buffer, &args);
    }
    case I810_SET_INDEXED_COLORS:
      return set_indexed_colors(di, buffer);
    case I810_DPMS_MODE: {
      uint32 state = 0;
      // Reads back the two bits that set_dpms writes; the polarity bits are masked out, so they
      // cannot affect the answer.
      switch (read_reg32(ci->ci_Regs, 0x5000) & 0xA0000) {
        case 0:
          state = 1;
          break;
        case 0x20000:
          state = 2;
          break;
        case 0x80000:
          state = 4;
          break;
        case 0xA0000:
          state = 8;
          break;
      }
      return copy_out(buffer, &state);
    }
    case I810_SET_DPMS_MODE: {
      uint32 state;
      if (copy_in(&state, buffer) != B_OK) return B_BAD_ADDRESS;
      set_dpms(di, state);
      return B_OK;
    }
    case I810_MOVE_CURSOR:
      // The position comes from the shared read/write record, not from the buffer, so the
      // accelerant has to store it there before the call.
      movecursor(di, di->di_gfxcardctl->cc_MousePosX, di->di_gfxcardctl->cc_MousePosY);
      return B_OK;
    case I810_SET_CURSOR_SHAPE:
      return set_cursor_shape(di, buffer);
    case I810_SHOW_CURSOR: {
      uint8 on;
      if (copy_in(&on, buffer) != B_OK) return B_BAD_ADDRESS;
      showcursor(ci, on != 0);
      return B_OK;
    }
    default:
      return B_DEV_INVALID_IOCTL;
  }
}
