// The display engine: video set-up and tear-down, the translation table,
// the mode list and mode proposal, the pixel-clock divisor search, the
// watermark, the mode register image and its programming, the palette and
// the hardware cursor.
#include "i810.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// VGA ports in the register aperture.
enum {
  ATTR_PORT = 0x3C0,
  MISC_WRITE = 0x3C2,
  SEQ_PORT = 0x3C4,
  SEQ_DATA = 0x3C5,
  PIXEL_MASK = 0x3C6,
  DAC_WRITE_INDEX = 0x3C8,
  DAC_DATA = 0x3C9,
  MISC_READ = 0x3CC,
  GCR_PORT = 0x3CE,
  GCR_DATA = 0x3CF,
  CRTC_PORT = 0x3D4,
  CRTC_DATA = 0x3D5,
  STATUS_PORT = 0x3DA
};

// Entry 0 is not sent by setmode, which writes entries 1 to 4: register 0 is the sequencer reset,
// and screen_off and screen_on drive it themselves.
static const uint8 seq_table[5] = {0x00, 0x01, 0x0F, 0x00, 0x0E};
// Not const, because vid_init merges two bits read from the card into entry 6 before setmode
// writes the table.
static uint8 gcr_table[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0F, 0xFF};
static const uint8 attr_table_init[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                          0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                          0x0E, 0x0F, 0x41, 0xFF, 0x0F, 0x00, 0x00};
// The CRTC registers that write_synctable sends, in this order. The start address registers and
// 0x41 are absent because setmode writes them separately, after the clock is programmed.
static const uint8 idxs[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x09, 0x10, 0x11,
                               0x12, 0x13, 0x15, 0x16, 0x30, 0x31, 0x32, 0x33, 0x35, 0x39};

// Returns 0 for a colour space the driver does not know, which callers take as a refusal. The
// 15-bit spaces still occupy two bytes per pixel, since callers compute (15 + 7) / 8 = 2.
int32 colorspacebits(uint32 space) {
  switch (space) {
    case 4:
      return 8;
    case 0x10:
    case 0x2010:
    case 0x1010:
    case 0x3010:
      return 15;
    case 5:
    case 0x1005:
      return 16;
    case 3:
    case 0x1003:
      return 24;
    case 8:
    case 0x2008:
    case 0x1008:
    case 0x3008:
      return 32;
    default:
      return 0;
  }
}

// Index and data go out in one 16-bit write, index in the low byte. Entry 2 of seq_table, 0x0F, is
// sent as 0x0F02.
static void write_table(void* regs, uint32 port, const uint8* table, int first, int last) {
  for (int i = first; i <= last; i++) write_reg16(regs, port, (uint16)((table[i] << 8) | i));
}

static void write_synctable(void* regs, uint32 port, const mode_regs* mr) {
  for (int i = 0; i < (int)sizeof idxs; i++)
    write_reg16(regs, port, (uint16)((mr->mr_CRTC[idxs[i]] << 8) | idxs[i]));
}

static void write_crtc(void* regs, uint8 index, uint8 value) {
  write_reg16(regs, CRTC_PORT, (uint16)((value << 8) | index));
}

// Leaves the port's index register pointing at the index it read. The 16-bit writers are
// unaffected, since they send their own index each time.
static uint8 read_indexed(void* regs, uint32 port, uint8 index) {
  write_reg8(regs, port, index);
  return read_reg8(regs, port + 1);
}

// Waits for bit 3 of the status port to change (the vertical retrace),
// giving up after RETRACE_TIMEOUT.
static void wait_retrace(void* regs) {
  // The wanted value is the opposite of the current one, so the wait ends at whichever edge comes
  // first, the start or the end of a retrace. The timeout keeps a stopped display from hanging the
  // caller.
  uint8 want = (uint8)(~read_reg8(regs, STATUS_PORT) & 0x08);
  bigtime_t until = system_time() + RETRACE_TIMEOUT;
  while ((read_reg8(regs, STATUS_PORT) & 0x08) != want) {
    if (system_time() > until) return;
  }
}

// Writing 2 to sequencer register 0 holds the sequencer in reset while bit 5 of register 1, the
// screen-off bit, is set; writing 3 lets it run again. The other bits of register 1 are preserved.
void screen_off(void* regs) {
  write_reg16(regs, SEQ_PORT, 0x0200);
  uint8 v = read_indexed(regs, SEQ_PORT, 1);
  write_reg16(regs, SEQ_PORT, (uint16)(((v | 0x20) << 8) | 1));
  write_reg16(regs, SEQ_PORT, 0x0300);
}

void screen_on(void* regs) {
  write_reg16(regs, SEQ_PORT, 0x0200);
  uint8 v = read_indexed(regs, SEQ_PORT, 1);
  write_reg16(regs, SEQ_PORT, (uint16)(((v & ~0x20) << 8) | 1));
  write_reg16(regs, SEQ_PORT, 0x0300);
}

// The DAC takes the three components in sequence after a single index write, so another palette
// write in between would mix up the colours. setcursorshape holds ci_CLUTLock around its calls for
// this reason.
void setpaletteentry(void* regs, int32 index, uint8 r, uint8 g, uint8 b) {
  write_reg8(regs, DAC_WRITE_INDEX, (uint8)index);
  write_reg8(regs, DAC_DATA, r);
  write_reg8(regs, DAC_DATA, g);
  write_reg8(regs, DAC_DATA, b);
}

// Gives the address of the first physical run only, which is enough for the single pages it is
// used on. A failed lookup gives 0.
static uint32 physical_of(const void* address, size_t size) {
  physical_entry entry[2];
  if (get_memory_map(address, size, entry, 2) != B_OK) return 0;
  return entry[0].address;
}

// The table is an array of 32-bit entries in the register aperture at 0x10000, with bit 0 marking
// an entry valid. Index 2 with physical 0x01234000 writes 0x01234001 at 0x10008.
static void gtt_entry(void* regs, uint32 index, uint32 physical) {
  write_reg32(regs, 0x10000 + 4 * index, (physical & 0x3FFFF000) | 1);
}

// Makes the card see one continuous range: the taken memory first, then the extra pages wherever
// they lie physically. Entries left over point at the first taken page, so every entry is valid.
// Each loop also stops at di_GTTEntries, so a larger memory cannot run past the table.
static status_t initGTT(devinfo* di, gfx_card_info* ci) {
  void* regs = ci->ci_Regs;
  uint32 index = 0;
  for (uint32 off = 0; off < di->di_MemTaken && index < di->di_GTTEntries; off += B_PAGE_SIZE)
    gtt_entry(regs, index++, ci->ci_TakenDMABase + off);
  if (di->di_MemExtra != 0) {
    // In the worst case every page is its own run, and the extra entry leaves room for the
    // zero-sized one that ends the map. With 4 MB of extra memory and 4 KB pages that is 1025
    // entries.
    int32 count = (int32)(di->di_MemExtra / B_PAGE_SIZE) + 1;
    physical_entry* map = (physical_entry*)malloc(sizeof(physical_entry) * (size_t)count);
    if (map == NULL) return B_NO_MEMORY;
    status_t ret = get_memory_map(ci->ci_ExtraFB, di->di_MemExtra, map, count);
    for (int32 i = 0; ret == B_OK && i < count && map[i].size != 0; i++) {
      for (uint32 off = 0; off < map[i].size && index < di->di_GTTEntries; off += B_PAGE_SIZE)
        gtt_entry(regs, index++, map[i].address + off);
    }
    free(map);
    if (ret != B_OK) return ret;
  }
  while (index < di->di_GTTEntries) gtt_entry(regs, index++, ci->ci_TakenDMABase);
  return B_OK;
}

// Needs the memory sizes, the mapped registers, the status page and the cursor page to be filled
// in by the caller. The pool must exist before the command buffer is taken from it, and the
// buffer's offset must be known before the ring is programmed.
status_t vid_init(devinfo* di) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  gfx_card_ctl* cc = di->di_gfxcardctl;
  ci->ci_RefClock = 24000.0f;
  ci->ci_Regs = ci->ci_BaseAddr1;
  void* regs = ci->ci_Regs;
  ci->ci_MemSize = di->di_MemExtra + di->di_MemTaken;
  dprintf("+++ ci_MemSize: %d (%d taken + %d extra)\n", (int)ci->ci_MemSize, (int)di->di_MemTaken,
          (int)di->di_MemExtra);
  // Without memory there is nothing to display from, so this stops before the pool is made or a
  // register is written.
  if (ci->ci_MemSize == 0) {
    dprintf("+++! No RAM reserved for i810!  Aborting.\n");
    return -1;
  }
  if (read_reg8(regs, 0x3000) & 1) ci->ci_DisplayCache = 0x400000;

  gfbpi->pi_AreaID = di->di_BaseAddr0ID;
  gfbpi->pi_Addr = ci->ci_BaseAddr0;
  gfbpi->pi_Size = ci->ci_MemSize;
  strcpy(gfbpi->pi_Name, "I810 Framebuffer");
  status_t ret = ggpm->gpm_CreatePool(gfbpi, ci->ci_MemSize / 8192, 0);
  if (ret < 0) {
    dprintf("++! Failed to create genpool, retval = %d (0x%08lx)\n", (int)ret,
            (unsigned long)(uint32)ret);
    vid_uninit(di);
    return ret;
  }
  ci->ci_PoolID = gfbpi->pi_PoolID;

  genpool_mem_spec cmd;
  memset(&cmd, 0, sizeof cmd);
  ci->ci_CmdSize = 4096;
  cmd.ms_MR_Size = ci->ci_CmdSize;
  cmd.ms_PoolID = ci->ci_PoolID;
  cmd.ms_AllocFlags = 4095;
  ret = ggpm->gpm_AllocMem(&cmd);
  if (ret < 0) {
    dprintf("++! Failed to allocate cmdbuf, retval = %d (0x%08lx)\n", (int)ret,
            (unsigned long)(uint32)ret);
    // The pool is deleted here and its ID zeroed, so that vid_uninit does not delete it a second
    // time.
    ggpm->gpm_DeletePool(ci->ci_PoolID);
    ci->ci_PoolID = 0;
    vid_uninit(di);
    return ret;
  }
  ci->ci_CmdBase = cmd.ms_MR_Offset;
  cc->cc_RingTail = 0;
  dprintf("+++ Cmdbuf allocated at offset 0x%08lx\n", (unsigned long)ci->ci_CmdBase);

  ci->ci_CursorBase_DMA = physical_of(di->di_CursorBase, B_PAGE_SIZE);
  ci->ci_HWStatusPage = di->di_HWStatusPage;
  write_reg32(regs, 0x2080, di->di_HWStatusPage_DMA);
  // Bit 0 enables the translation table; vid_uninit clears the same bit.
  write_reg32(regs, 0x2020, (physical_of(di->di_GTT, B_PAGE_SIZE) & 0xFFFFF000) | 1);

  ret = initGTT(di, ci);
  if (ret < 0) return ret;

  // Bits 2 and 3 select where VGA memory appears, and the card's current choice is kept. A value
  // of 0x05 read here makes the entry 0x05 instead of 0x01.
  gcr_table[6] |= read_indexed(regs, GCR_PORT, 6) & 0x0C;

  // Tail and head are both zero, so the ring starts out empty. The tail is kept in units of 8
  // bytes and the register takes bytes.
  write_reg32(regs, 0x2030, cc->cc_RingTail * 8);
  write_reg32(regs, 0x2034, 0);
  write_reg32(regs, 0x2038, ci->ci_CmdBase);
  // Written last because bit 0 starts the ring, which by then needs a valid base, head and tail.
  // The length field holds the size less one page, so a 4096-byte buffer gives 0 and the value
  // written is 1.
  write_reg32(regs, 0x203C, ((ci->ci_CmdSize - 4096) & 0x1FF000) | 1);

  // Bit 0 places the CRTC registers at 0x3D4, where CRTC_PORT expects them. The value is
  // remembered because calcmoderegs builds each mode's register from its lower six bits.
  cc->cc_ModeRegs.mr_Misc = (uint8)((read_reg8(regs, MISC_READ) & 0x12) | 0x29);
  write_reg8(regs, MISC_WRITE, cc->cc_ModeRegs.mr_Misc);

  // Bit 7 of CRTC register 0x11 write-protects registers 0 to 7. It must be clear or the
  // horizontal timings of a mode would be ignored.
  write_crtc(regs, 0x11, read_indexed(regs, CRTC_PORT, 0x11) & 0x7F);
  write_reg8(regs, PIXEL_MASK, 0xFF);

  // The remembered copy is the base for later modes: calcmoderegs replaces only bits 16 to 19,
  // which hold 2 here, its code for 8 bits.
  cc->cc_ModeRegs.mr_PipeConfig = 0x28003;
  write_reg32(regs, 0x70008, 0x28003);

  write_crtc(regs, 0x80, 0x03);
  write_reg16(regs, GCR_PORT, 0x0310);
  write_reg16(regs, GCR_PORT, 0x0011);
  write_reg32(regs, 0x70080, 0x11);
  write_reg32(regs, 0x70024, read_reg32(regs, 0x70024) | 0x20000);

  strcpy(ci->ci_ADI.name, "Intel I810-based board");
  strcpy(ci->ci_ADI.chipset, "I810");
  ci->ci_ADI.dac_speed = 230;
  ci->ci_ADI.version = 1;
  ci->ci_ADI.memory = ci->ci_MemSize;

  // This copy supplies the attribute registers for every later mode, since vid_selectmode starts
  // from cc_ModeRegs and setmode changes only entry 0x13.
  memcpy(cc->cc_ModeRegs.mr_ATTR, attr_table_init, sizeof attr_table_init);
  return calcmodes(di);
}

// Copes with a partly completed vid_init: the register work is skipped when there is no card info
// or register base, and the pool is deleted only if its ID is set. Pointer, count and ID are reset
// so that nothing is released twice.
void vid_uninit(devinfo* di) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  void* regs = ci != NULL ? ci->ci_Regs : NULL;
  if (regs != NULL) {
    gfx_card_ctl* cc = di->di_gfxcardctl;
    // The cursor and the command ring are switched off before the translation table they fetch
    // through is disabled further down.
    write_reg32(regs, 0x70008, read_reg32(regs, 0x70008) & ~(uint32)(1 << 12));
    write_reg32(regs, 0x203C, read_reg32(regs, 0x203C) & ~(uint32)1);
    cc->cc_ModeRegs.mr_Misc &= 0xF3;
    write_reg8(regs, MISC_WRITE, cc->cc_ModeRegs.mr_Misc);
    write_reg16(regs, GCR_PORT,
                (uint16)(((read_indexed(regs, GCR_PORT, 0x10) & ~0x02) << 8) | 0x10));
    write_reg32(regs, 0x2020, read_reg32(regs, 0x2020) & ~(uint32)1);
    write_reg32(regs, 0x2080, 0x1FFFF000);
  }
  free(di->di_DispModes);
  di->di_DispModes = NULL;
  di->di_NDispModes = 0;
  if (ci != NULL && ci->ci_PoolID != 0) {
    ggpm->gpm_DeletePool(ci->ci_PoolID);
    ci->ci_PoolID = 0;
  }
}

// Mode proposal.

static bool within(uint32 value, uint32 low, uint32 high) { return value >= low && value <= high; }

// Adjusts target to what the hardware can show, then checks the adjusted values against low and
// high. The caller gets the adjusted mode even when the answer is an error, except that an unknown
// colour space leaves it untouched. B_BAD_VALUE means a value fell outside the bounds; B_ERROR
// means the mode cannot be had at all. When both apply, the later check decides.
status_t propose_video_mode(devinfo* di, display_mode* target, const display_mode* low,
                            const display_mode* high) {
  display_timing* t = &target->timing;
  const display_timing* lo = &low->timing;
  const display_timing* hi = &high->timing;
  int32 bits = colorspacebits(target->space);
  if (bits == 0) return B_BAD_VALUE;
  int32 bytesPerPixel = (bits + 7) / 8;
  // Never reset between passes, so a value out of bounds in an early pass still fails the proposal
  // even if a later pass moves it back.
  status_t result = B_OK;
  // Recorded before anything is clamped: a virtual size that equalled the display size on entry
  // keeps following it through all passes.
  bool widthWasDisplay = target->virtual_width == t->h_display;
  bool heightWasDisplay = target->virtual_height == t->v_display;
  uint32 pixels = (uint32)t->h_total * t->v_total;
  // Taken from the timing as requested, so that the clock can be rescaled to the same refresh rate
  // after the totals change. 65000 kHz over 1344 x 806 gives about 60 Hz; a zero total gives 0,
  // and the minimum clock then applies.
  double refresh = pixels != 0 ? t->pixel_clock * 1000.0 / pixels : 0.0;
  uint32 memory = di->di_gfxcardinfo->ci_MemSize;

  // Every pass moves each value toward a fixed point; a handful suffice.
  for (int pass = 0;; pass++) {
    if (pass == 16) return B_ERROR;
    // Horizontal values are worked in units of 8 pixels, with the width first rounded up to 32
    // pixels: 641 becomes 672, or 84 units. The limits of 40 and 256 units are 320 and 2048
    // pixels.
    int32 d = ((t->h_display + 31) & ~31) / 8;
    int32 s = t->h_sync_start / 8, e = t->h_sync_end / 8, c = t->h_total / 8;
    if (d < 40) d = 40;
    if (d > 256) d = 256;
    if (s < d + 2) s = d + 2;
    if (e < s + 3) e = s + 3;
    if (c < e + 1) c = e + 1;
    // The end of blanking has only seven bits in the CRTC registers, so total may exceed display
    // by at most 127 units. A 640-wide mode with sync 1600 to 1700 and total 1800 has units 80,
    // 200, 212 and 225; the total becomes 207 and the sync end 206, or 1656 and 1648 pixels.
    if (c - d > 127) {
      c = d + 127;
      if (c - 1 < e) e = d + 126;
      if (e < s) s = e - 31;
    }
    // Sync end is stored in five bits, so a pulse longer than 31 units could not be told from a
    // shorter one.
    if (e - s > 31) e = s + 31;
    t->h_display = (uint16)(d * 8);
    t->h_sync_start = (uint16)(s * 8);
    t->h_sync_end = (uint16)(e * 8);
    t->h_total = (uint16)(c * 8);
    uint16 displayAfterStep1 = t->h_display;
    if (!within(t->h_display, lo->h_display, hi->h_display) ||
        !within(t->h_sync_start, lo->h_sync_start, hi->h_sync_start) ||
        !within(t->h_sync_end, lo->h_sync_end, hi->h_sync_end) ||
        !within(t->h_total, lo->h_total, hi->h_total))
      result = B_BAD_VALUE;

    d = t->v_display;
    if (d < 200) d = 200;
    if (d > 2048) d = 2048;
    s = t->v_sync_start;
    e = t->v_sync_end;
    c = t->v_total;
    if (s < d + 1) s = d + 1;
    if (e < s) e = s + 3;
    if (c < e + 1) c = e + 1;
    // The vertical counterpart: blanking end has eight bits in register 0x16, which limits
    // blanking to 255 lines, and sync end has four in register 0x11, which limits the pulse to 15.
    if (c - d > 255) {
      c = d + 255;
      if (c - 1 < e) e = d + 254;
      if (e < s) s = e - 15;
    }
    if (e - s > 15) e = s + 15;
    t->v_display = (uint16)d;
    t->v_sync_start = (uint16)s;
    t->v_sync_end = (uint16)e;
    t->v_total = (uint16)c;
    // The high bound of v sync start is high's h sync start: the mode list
    // is built on this comparison.
    if (!within(t->v_display, lo->v_display, hi->v_display) ||
        !within(t->v_sync_end, lo->v_sync_end, hi->v_sync_end) ||
        !within(t->v_total, lo->v_total, hi->v_total) ||
        !within(t->v_sync_start, lo->v_sync_start, hi->h_sync_start))
      result = B_BAD_VALUE;

    uint16 oldWidth = target->virtual_width, oldHeight = target->virtual_height;
    if (target->virtual_width < t->h_display || widthWasDisplay)
      target->virtual_width = t->h_display;
    if (target->virtual_height < t->v_display || heightWasDisplay)
      target->virtual_height = t->v_display;
    if (target->virtual_width > 2048) target->virtual_width = 2048;
    // Rows are padded to a multiple of 8 bytes and the width is derived back from that. A width of
    // 1025 at 16 bits is 2050 bytes, padded to 2056, so it becomes 1028.
    uint32 bytesPerRow = ((uint32)target->virtual_width * bytesPerPixel + 7) & ~(uint32)7;
    target->virtual_width = (uint16)(bytesPerRow / bytesPerPixel);
    // Can leave a display width that is no longer a multiple of 32; the loop's exit test notices
    // the change and another pass rounds it again.
    if (widthWasDisplay) t->h_display = target->virtual_width;
    if (!within(target->virtual_width, low->virtual_width, high->virtual_width))
      result = B_BAD_VALUE;
    // The product is 64-bit so that it cannot wrap. With 4 MB and 1024 bytes per row, a height of
    // 9000 is cut to 4096; the mode fails only if the cut goes below the display height.
    if ((uint64)target->virtual_height * bytesPerRow > memory)
      target->virtual_height = (uint16)(memory / bytesPerRow);
    if (target->virtual_height < t->v_display)
      result = B_ERROR;
    else if (!within(target->virtual_height, low->virtual_height, high->virtual_height))
      result = B_BAD_VALUE;
    if (target->virtual_width == oldWidth && target->virtual_height == oldHeight &&
        t->h_display == displayAfterStep1)
      break;
  }

  // Capped before the conversion: a wild clock must not overflow it.
  double exact = refresh * t->h_total * t->v_total / 1000 + 0.5;
  // Rounded to the nearest kHz by the 0.5 added above. The 230000 limit matches the DAC speed that
  // vid_init reports.
  uint32 clock = exact > 230000 ? 230000 : (uint32)exact;
  // The slowest clock allowed is the one giving 48 Hz. Totals of 2184 x 2194 need 230001 kHz, just
  // above the limit, so that mode fails whatever clock was asked for.
  uint32 minimum = (uint32)((uint64)t->h_total * 48 * t->v_total / 1000);
  if (minimum > 230000) result = B_ERROR;
  if (clock < minimum) clock = minimum;
  t->pixel_clock = clock;
  if (!within(clock, lo->pixel_clock, hi->pixel_clock)) result = B_BAD_VALUE;
  // Refused only at the end, so a 32-bit proposal still returns fully adjusted timings.
  if (bits == 32) result = B_ERROR;
  return result;
}

// With a NULL list it only counts. calcmodes relies on both calls giving the same count, since the
// array is sized by the first and filled by the second.
int32 testbuildmodes(devinfo* di, display_mode* list) {
  int32 count = 0;
  for (int i = 0; i < NUM_BASE_MODES; i++) {
    for (int j = 0; j < 3; j++) {
      display_mode target = mode_list[i], low = mode_list[i], high = mode_list[i];
      target.space = low.space = high.space = spaces[j];
      // Only the clock gets slack, one part in 32: 65000 kHz may move between 62969 and 67031. The
      // other bounds come straight from the base mode, so a mode that has to be resized, for
      // instance to fit memory, is left out of the list.
      low.timing.pixel_clock -= mode_list[i].timing.pixel_clock / 32;
      high.timing.pixel_clock += mode_list[i].timing.pixel_clock / 32;
      if (propose_video_mode(di, &target, &low, &high) == B_OK) {
        if (list != NULL) list[count] = target;
        count++;
      }
    }
  }
  return count;
}

// The array belongs to the device afterwards and is freed by vid_uninit. Having no usable mode at
// all is also reported as B_NO_MEMORY.
status_t calcmodes(devinfo* di) {
  int32 count = testbuildmodes(di, NULL);
  if (count == 0) return B_NO_MEMORY;
  display_mode* list = (display_mode*)malloc(sizeof(display_mode) * (size_t)count);
  if (list == NULL) return B_NO_MEMORY;
  di->di_DispModes = list;
  di->di_NDispModes = testbuildmodes(di, list);
  return B_OK;
}

// Pixel clock divisors: output = 4 × ref × (M + 2) / (N + 2) / 2^P with the
// VCO (output × 2^P) between 600 and 1200 MHz.
bool ClockSelect(float ref, float target, float* actual, int32* m, int32* n, int32* p) {
  if (target < 6250 || target > 230000)
    dprintf("Requested clock rate %f KHz out of range; trying anyway...\n", (double)target);
  // Written as negated comparisons so that a NaN is refused too, along with the zero that would
  // break the divisions below.
  if (!(target > 0) || !(ref > 0)) return false;
  int32 highP = 0;
  // Finds the largest P that keeps the VCO at or below 1200 MHz. For 65000 kHz the ratio is 18.46,
  // so 2^4 = 16 fits and highP is 4.
  for (int32 P = 5; P >= 1; P--) {
    if ((float)(1 << P) <= 1200000.0f / target) {
      highP = P;
      break;
    }
  }
  // Stays 6 when even 2^5 leaves the VCO under 600 MHz. That is above any highP, so the search is
  // empty and the function fails: 5000 kHz would need a factor of 120.
  int32 lowP = 6;
  if (600000.0f / target <= 1) {
    lowP = 0;
  } else {
    for (int32 P = 1; P <= 5; P++) {
      if ((float)(1 << P) >= 600000.0f / target) {
        lowP = P;
        break;
      }
    }
  }
  float best = INFINITY;
  float bestVco = 0;
  for (int32 P = lowP; P <= highP; P++) {
    for (int32 N = 1; N <= 125; N++) {
      double mPlus2 = (double)target * (1 << P) * (N + 2) / (4.0 * ref);
      // Keeps M between 1 and 125, the same span as N.
      if (!(mPlus2 >= 3 && mPlus2 < 128)) continue;
      // Truncation picks the M at or just under the ideal one. For 65000 kHz with P = 4, N = 4
      // gives exactly 65, so M = 63 and the VCO is 1040000 kHz with no error.
      int32 M = (int32)mPlus2 - 2;
      long double vco = 4.0L * ref * (M + 2) / (N + 2);
      long double error = fabsl(vco - (long double)target * (1 << P));
      // The error is measured at the VCO, not at the pixel clock. best is a float while error is
      // long double, so rounding can decide between nearly equal candidates; changing either type
      // may change the divisors chosen.
      if (error < best) {
        best = (float)error;
        bestVco = (float)vco;
        *m = M;
        *n = N;
        *p = P;
        *actual = bestVco / (float)(1 << P);
      }
    }
  }
  // False means no candidate was accepted, and the output parameters are then untouched.
  return bestVco != 0;
}

// Only computes: no register is written and no memory allocated, so a failure leaves the display
// as it was. mr should start as a copy of the current registers, since the attribute entries are
// not filled in here. The start address waits for setmode, which knows where the buffer lies.
int32 calcmoderegs(mode_regs* mr, const display_mode* dm, const devinfo* di) {
  const gfx_card_info* ci = di->di_gfxcardinfo;
  int32 bpp = colorspacebits(dm->space);
  if (bpp == 0) return B_BAD_VALUE;
  int32 bytesPerPixel = (bpp + 7) / 8;
  const display_timing* t = &dm->timing;
  mr->mr_BitsPerPixel = (uint16)bpp;

  dprintf("+++ Requesting pixel clock %d KHz...\n", (int)t->pixel_clock);
  float actual = 0;
  int32 m = 0, n = 0, p = 0;
  if (!ClockSelect(ci->ci_RefClock, (float)t->pixel_clock, &actual, &m, &n, &p)) {
    dprintf("I810: Can't compute (M,N,P) triplet: %d KHz\n", (int)t->pixel_clock);
    return -1;
  }
  // M and N are stored without their offset of 2. The 65000 kHz example gives 0x0004003F, with
  // 0x40 in the post divider.
  mr->mr_PLLDivisors = ((uint32)n << 16) | (uint32)m;
  mr->mr_PostDivider = (uint8)(p << 4);

  dprintf("+++ Scanning for waterentry; clockout = %d.\n", (int)actual);
  // Takes the first row whose clock is at least the actual one, so the table must be in ascending
  // order. A clock beyond the table uses the last row.
  int row = NUM_WATERMARKS - 1;
  for (int i = 0; i < NUM_WATERMARKS; i++) {
    if (watertable[i].clock >= actual) {
      row = i;
      break;
    }
  }
  // Each memory clock has three columns. 16 bits at 133 MHz selects column 4.
  int column = (di->di_MemClock == 133 ? 3 : 0) + ((bpp == 15 || bpp == 16) ? 1 : 0);
  mr->mr_Watermark = watertable[row].words[column];
  dprintf("+++ Selecting waterentry %d @ %d KHz.\n", row, (int)watertable[row].clock);
  if (mr->mr_Watermark == 0) {
    dprintf("+++ Can't find watermark entry!\n");
    return -1;
  }

  mr->mr_BytesPerRow = (uint16)(dm->virtual_width * bytesPerPixel);
  mr->mr_BufferSize = (uint32)mr->mr_BytesPerRow * dm->virtual_height;
  mr->mr_StartOffset =
      ((uint32)dm->v_display_start * dm->virtual_width + dm->h_display_start) * bytesPerPixel;

  int32 hd = t->h_display, hs = t->h_sync_start, he = t->h_sync_end, ht = t->h_total;
  int32 vd = t->v_display, vs = t->v_sync_start, ve = t->v_sync_end, vt = t->v_total;
  int32 htc = ht / 8;
  // The row pitch in units of 8 bytes, split over registers 0x13 and 0x41. A width of 1024 at 16
  // bits gives 256, stored as 0x00 and 0x01.
  int32 off = (dm->virtual_width / 8) * bytesPerPixel;
  uint8* c = mr->mr_CRTC;
  memset(c, 0, sizeof mr->mr_CRTC);
  // The CRTC counts horizontally in 8-pixel units and expects a bias on several values, here 5: a
  // total of 1344 is 168 units, stored as 163.
  c[0x00] = (uint8)(htc - 5);
  c[0x01] = (uint8)(hd / 8 - 1);
  c[0x02] = (uint8)(hd / 8 - 1);
  // The low five bits of the blanking end; bit 5 goes to the top of register 0x05 and bit 6 to
  // register 0x39. A total of 1344 gives 167, stored as 0x87 here, a set top bit in 0x05 and 0 in
  // 0x39.
  c[0x03] = (uint8)(((htc - 1) & 0x1F) | 0x80);
  c[0x04] = (uint8)(hs / 8);
  c[0x05] = (uint8)((((htc - 1) & 0x20) << 2) | ((he / 8) & 0x1F));
  c[0x06] = (uint8)(vt - 2);
  // Collects bits 8 and 9 of the vertical values whose low bytes have registers of their own. For
  // 768 lines, sync start 770 and total 806 it comes to 0xFD.
  c[0x07] = (uint8)((((vt - 2) >> 8) & 1) | ((((vd - 1) >> 8) & 1) << 1) | (((vs >> 8) & 1) << 2) |
                    (((vd >> 8) & 1) << 3) | 0x10 | ((((vt - 2) >> 9) & 1) << 5) |
                    ((((vd - 1) >> 9) & 1) << 6) | (((vs >> 9) & 1) << 7));
  c[0x09] = (uint8)(0x40 | (((vd >> 9) & 1) << 5));
  c[0x10] = (uint8)vs;
  // Bit 7 stays clear, so registers 0 to 7 remain writable for the next mode.
  c[0x11] = (uint8)((ve & 0x0F) | 0x20);
  c[0x12] = (uint8)(vd - 1);
  c[0x13] = (uint8)off;
  c[0x15] = (uint8)(vd - 1);
  c[0x16] = (uint8)(vt - 1);
  c[0x17] = 0xC3;
  c[0x18] = 0xFF;
  // Registers 0x30 to 0x33 repeat the upper bits four wide, because ten bits cannot hold line
  // counts up to 2048 and beyond.
  c[0x30] = (uint8)(((vt - 2) >> 8) & 0x0F);
  c[0x31] = (uint8)(((vd - 1) >> 8) & 0x0F);
  c[0x32] = (uint8)((vs >> 8) & 0x0F);
  c[0x33] = (uint8)(((vd - 1) >> 8) & 0x0F);
  c[0x35] = (uint8)(((htc - 5) >> 8) & 1);
  c[0x39] = (uint8)(((htc - 1) >> 6) & 1);
  c[0x41] = (uint8)((off >> 8) & 0x0F);

  const mode_regs* current = &di->di_gfxcardctl->cc_ModeRegs;
  mr->mr_Misc = (uint8)(current->mr_Misc & 0x3F);
  // The polarity bits are set for negative sync, so a missing flag sets the bit.
  if (!(t->flags & B_POSITIVE_HSYNC)) mr->mr_Misc |= 0x40;
  if (!(t->flags & B_POSITIVE_VSYNC)) mr->mr_Misc |= 0x80;

  uint32 pipe = current->mr_PipeConfig & 0xFFF0FFFF;
  switch (bpp) {
    case 8:
      mr->mr_PipeConfig = pipe | (2 << 16);
      break;
    case 15:
      mr->mr_PipeConfig = pipe | (4 << 16);
      break;
    case 16:
      mr->mr_PipeConfig = pipe | (5 << 16);
      break;
    default:
      mr->mr_PipeConfig = current->mr_PipeConfig;
      break;
  }
  mr->mr_PipeConfig2 = (bpp == 15 || bpp == 16) ? 0x10 : 0;
  return 0;
}

// Secures the memory before the first register write, so an allocation failure leaves the old
// timing running. vid_selectmode calls it with both locks held and the card's interrupts off.
static status_t setmode(mode_regs* mr, devinfo* di, gfx_card_info* ci) {
  void* regs = ci->ci_Regs;
  genpool_mem_spec saved = ci->ci_FBMemSpec;
  status_t ret;
  // The old buffer is released first so that its memory can serve the new one; the two need not
  // fit side by side.
  if (saved.ms_MR_Size != 0) {
    ret = ggpm->gpm_FreeMem(&ci->ci_FBMemSpec);
    if (ret < 0) {
      dprintf("+++ FREE OF OLD FRAMEBUFFER FAILED!\n");
      return ret;
    }
  }
  genpool_mem_spec spec;
  memset(&spec, 0, sizeof spec);
  spec.ms_MR_Size = mr->mr_BufferSize;
  spec.ms_PoolID = ci->ci_PoolID;
  spec.ms_AllocFlags = 3;
  ret = ggpm->gpm_AllocMem(&spec);
  if (ret < 0) {
    dprintf("+++!!! Display buffer allocation failed: %d (0x%08lx)\n", (int)ret,
            (unsigned long)(uint32)ret);
    // The display still scans the old buffer, so its allocation is requested again under the saved
    // description.
    ci->ci_FBMemSpec = saved;
    if (saved.ms_MR_Size != 0) {
      status_t again = ggpm->gpm_AllocMem(&ci->ci_FBMemSpec);
      if (again < 0)
        dprintf("+++!!! YIKES!  Can't restore framebuffer allocation!!  retval = %d\n", (int)again);
    }
    return ret;
  }
  ci->ci_FBMemSpec = spec;
  ci->ci_FBBase = spec.ms_MR_Offset;
  dprintf("+++ ci->ci_FBBase allocated at offset 0x%08lx\n", (unsigned long)ci->ci_FBBase);
  ci->ci_BytesPerRow = mr->mr_BytesPerRow;
  ci->ci_Depth = mr->mr_BitsPerPixel;

  // The start address is split by bits: 2 to 9 in 0x0D, 10 to 17 in 0x0C, 18 to 23 in 0x40 and the
  // top byte in 0x42, with the two lowest doubled into the pan register. 0x00123456 gives 0x15,
  // 0x8D, 0x04, 0x00 and a pan of 4.
  uint32 a = mr->mr_StartOffset + ci->ci_FBBase;
  mr->mr_ATTR[0x13] = (uint8)((a & 3) * 2);
  mr->mr_CRTC[0x0D] = (uint8)(a >> 2);
  mr->mr_CRTC[0x0C] = (uint8)(a >> 10);
  mr->mr_CRTC[0x40] = (uint8)((a >> 18) & 0x3F);
  mr->mr_CRTC[0x42] = (uint8)(a >> 24);

  // The screen stays blank until screen_on at the end, hiding the unstable picture while timing
  // and clock change.
  screen_off(regs);
  write_reg8(regs, 0x3002, read_reg8(regs, 0x3002) & 0xE7);
  write_synctable(regs, CRTC_PORT, mr);
  wait_retrace(regs);
  write_table(regs, SEQ_PORT, seq_table, 1, 4);

  write_reg32(regs, 0x6008, mr->mr_PLLDivisors);
  write_reg8(regs, 0x6012, mr->mr_PostDivider);
  write_reg32(regs, 0x70008, mr->mr_PipeConfig);
  write_reg32(regs, 0x7000C, mr->mr_PipeConfig2);
  dprintf("+++ Writing 0x%08lx to FW_BLC.\n", (unsigned long)mr->mr_Watermark);
  write_reg32(regs, 0x20D8, mr->mr_Watermark);
  write_reg8(regs, MISC_WRITE, mr->mr_Misc);
  write_table(regs, GCR_PORT, gcr_table, 0, 8);
  write_reg8(regs, 0x3002, (uint8)((read_reg8(regs, 0x3002) & 0xE7) | 0x08));

  write_crtc(regs, 0x41, mr->mr_CRTC[0x41]);
  write_crtc(regs, 0x0D, mr->mr_CRTC[0x0D]);
  write_crtc(regs, 0x0C, mr->mr_CRTC[0x0C]);
  write_crtc(regs, 0x40, mr->mr_CRTC[0x40]);
  write_crtc(regs, 0x42, mr->mr_CRTC[0x42]);
  // Register 0x40 is sent again with bit 7 set only after all parts of the address are in place.
  write_crtc(regs, 0x40, mr->mr_CRTC[0x40] | 0x80);

  // The attribute port takes index and data alternately at one address; reading the status port
  // makes the next write count as an index. Without it the whole table could go in shifted by one.
  read_reg8(regs, STATUS_PORT);
  for (int i = 0; i <= 0x14; i++) {
    write_reg8(regs, ATTR_PORT, (uint8)i);
    write_reg8(regs, ATTR_PORT, mr->mr_ATTR[i]);
  }
  wait_retrace(regs);
  // Indexes without bit 5 disconnect the palette and blank the display, so this write is needed to
  // bring the picture back.
  write_reg8(regs, ATTR_PORT, 0x20);
  screen_on(regs);
  dprintf("+++ display mode set done.\n");
  (void)di;
  return B_OK;
}

// The new registers are worked out in a copy and stored in cc_ModeRegs only after setmode
// succeeds, so a refused mode leaves the record unchanged. Every path reaches the code that
// restores interrupts and releases the locks in reverse order.
status_t vid_selectmode(devinfo* di, gfx_card_info* ci, const display_mode* mode) {
  gfx_card_ctl* cc = di->di_gfxcardctl;
  acquire_sem(ci->ci_CRTCLock);
  acquire_sem(ci->ci_CLUTLock);
  enableinterrupts(ci, false);
  mode_regs mr = cc->cc_ModeRegs;
  status_t ret = calcmoderegs(&mr, mode, di);
  if (ret == 0) {
    ret = setmode(&mr, di, ci);
    if (ret == B_OK) cc->cc_ModeRegs = mr;
  }
  // Interrupts that became pending during the change are dropped before they are enabled again.
  clearinterrupts(ci);
  enableinterrupts(ci, true);
  release_sem(ci->ci_CLUTLock);
  release_sem(ci->ci_CRTCLock);
  return ret;
}

// Hardware cursor.

status_t setcursorshape(devinfo* di, const uint8* xormask, const uint8* andmask, uint32 width,
                        uint32 height, uint32 hot_x, uint32 hot_y) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  gfx_card_ctl* cc = di->di_gfxcardctl;
  uint8* page = di->di_CursorBase;
  // Mask rows are padded to whole bytes. Only the first 4 bytes of a row, 32 pixels, and the first
  // MAXCURSORSIZE rows are used.
  uint32 stride = (width + 7) / 8;
  for (uint32 r = 0; r < MAXCURSORSIZE; r++) {
    // Rows are stored in pairs of 16 bytes: two AND rows, then the two matching XOR rows. Row 3
    // has its AND bytes at 20 and its XOR bytes at 28.
    uint32 at = 16 * (r / 2) + 4 * (r % 2);
    for (uint32 c = 0; c < 4; c++) {
      bool inside = r < height && c < stride;
      // Outside the given shape AND is all ones and XOR all zeros, which leaves the screen showing
      // through.
      page[at + c] = inside ? andmask[r * stride + c] : 0xFF;
      page[at + 8 + c] = inside ? xormask[r * stride + c] : 0x00;
    }
  }
  void* regs = ci->ci_Regs;
  acquire_sem(ci->ci_CLUTLock);
  uint32 pipe = read_reg32(regs, 0x70008);
  // While bit 8 is set, palette writes go to the cursor's own colours. It is cleared again before
  // the lock is released, otherwise the next palette change would miss the screen's palette.
  write_reg32(regs, 0x70008, pipe | (1 << 8));
  setpaletteentry(regs, 4, 0xFF, 0xFF, 0xFF);
  setpaletteentry(regs, 5, 0x00, 0x00, 0x00);
  write_reg32(regs, 0x70008, pipe & ~(uint32)(1 << 8));
  release_sem(ci->ci_CLUTLock);
  write_reg32(regs, 0x70084, ci->ci_CursorBase_DMA & 0xFFFFFF00);
  cc->cc_MouseHotX = (int16)hot_x;
  cc->cc_MouseHotY = (int16)hot_y;
  // The register holds the position less the hot spot, so a new hot spot requires it to be written
  // again even if the pointer has not moved.
  movecursor(di, cc->cc_MousePosX, cc->cc_MousePosY);
  return B_OK;
}

void movecursor(devinfo* di, int16 x, int16 y) {
  gfx_card_ctl* cc = di->di_gfxcardctl;
  cc->cc_MousePosX = x;
  cc->cc_MousePosY = y;
  int32 dx = x - cc->cc_MouseHotX;
  int32 dy = y - cc->cc_MouseHotY;
  // Each coordinate is a magnitude with a separate sign bit, not two's complement. Position 2,20
  // with hot spot 8,8 gives -6 and 12, written as 0x000C8006.
  uint32 v = (uint32)abs(dx) | ((uint32)abs(dy) << 16);
  if (dx < 0) v |= 0x8000;
  if (dy < 0) v |= 0x80000000;
  write_reg32(di->di_gfxcardinfo->ci_Regs, 0x70088, v);
}

// Changes only the register, not the copy in cc_ModeRegs. setmode writes that copy's pipe value,
// so the cursor has to be shown again after a mode change.
void showcursor(gfx_card_info* ci, bool on) {
  uint32 v = read_reg32(ci->ci_Regs, 0x70008);
  write_reg32(ci->ci_Regs, 0x70008, on ? v | (1 << 12) : v & ~(uint32)(1 << 12));
}
