// Synchronisation and diagnostics: the benaphore, the per-device
// semaphores, interrupt masking, the vertical-blank handler that applies
// deferred display-start and cursor changes and wakes retrace waiters, and
// the debugger commands "i810dump", "idxinb" and "idxoutb".
#include "i810.h"

#include <stdlib.h>

// Interrupt registers (16-bit).
enum { IER = 0x20A0, IIR = 0x20A4, IMR = 0x20A8, VBLANK_BIT = 0x80 };

// The semaphore starts at 0 because the count does the locking. OR-ing in all ones makes the count
// -1, the free state, whatever it held before. On failure the semaphore error is returned and the
// count is left alone.
status_t BInitBena4(Bena4* b, const char* name) {
  if (b == NULL) return -1;
  b->sem = create_sem(0, name);
  if (b->sem > 0) atomic_or(&b->count, (int32)0xFFFFFFFF);
  return b->sem > 0 ? 0 : b->sem;
}

status_t BInitOwnedBena4(Bena4* b, const char* name, team_id team) {
  status_t ret = BInitBena4(b, name);
  if (ret == 0) set_sem_owner(b->sem, team);
  return ret;
}

// atomic_add returns the old count: -1 means the lock was free and no semaphore call is needed. A
// second caller finds 0, raises it to 1 and sleeps until the holder's unlock releases the
// semaphore.
status_t BLockBena4(Bena4* b) {
  if (b == NULL) return -1;
  if (atomic_add(&b->count, 1) < 0) return B_OK;
  status_t ret;
  do {
    // An interrupted wait is taken up again without another add, since this caller is already in
    // the count. Another error takes the caller back out.
    ret = acquire_sem(b->sem);
  } while (ret == B_INTERRUPTED);
  if (ret != B_OK) atomic_add(&b->count, -1);
  return ret;
}

// An old count above 0 means that somebody is waiting and needs a release. An old count of 0
// simply goes back to -1.
void BUnlockBena4(Bena4* b) {
  if (b == NULL) return;
  if (atomic_add(&b->count, -1) > 0) release_sem(b->sem);
}

// Takes the lock first, so the current holder finishes before the semaphore goes. The lock is not
// given back: the count stays at 0 or above, and later callers fail on the deleted semaphore.
void BDisposeBena4(Bena4* b) {
  if (BLockBena4(b) == B_OK) {
    delete_sem(b->sem);
    b->sem = -1;
  }
}

// The CRTC and CLUT locks start at 1, free for one holder; the vertical-blank semaphore starts at
// 0, so whoever acquires it sleeps. The first failure ends the set-up with its error code left in
// the field, which dispose_locks skips because it is negative.
status_t init_locks(devinfo* di, team_id team) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  ci->ci_CRTCLock = create_sem(1, "I810 CRTC lock");
  if (ci->ci_CRTCLock < 0) return ci->ci_CRTCLock;
  set_sem_owner(ci->ci_CRTCLock, team);
  ci->ci_CLUTLock = create_sem(1, "I810 CLUT lock");
  if (ci->ci_CLUTLock < 0) return ci->ci_CLUTLock;
  set_sem_owner(ci->ci_CLUTLock, team);
  ci->ci_VBlankLock = create_sem(0, "I810 VBlank semaphore");
  if (ci->ci_VBlankLock < 0) return ci->ci_VBlankLock;
  set_sem_owner(ci->ci_VBlankLock, team);
  return BInitOwnedBena4(&di->di_gfxcardctl->cc_EngineLock, "I810 rendering engine lock", team);
}

void dispose_locks(devinfo* di) {
  gfx_card_info* ci = di->di_gfxcardinfo;
  if (ci == NULL) return;
  if (di->di_gfxcardctl != NULL && di->di_gfxcardctl->cc_EngineLock.sem > 0)
    BDisposeBena4(&di->di_gfxcardctl->cc_EngineLock);
  if (ci->ci_VBlankLock > 0) delete_sem(ci->ci_VBlankLock);
  if (ci->ci_CLUTLock > 0) delete_sem(ci->ci_CLUTLock);
  if (ci->ci_CRTCLock > 0) delete_sem(ci->ci_CRTCLock);
  // Resetting the ids makes a second call harmless, as ids that are not above 0 are skipped.
  ci->ci_VBlankLock = ci->ci_CLUTLock = ci->ci_CRTCLock = -1;
}

// 0xFF7F masks every source but bit 7, the vertical blank. The mask goes in before the pending
// bits are cleared by writing ones, so the other sources are shut off by then.
void clearinterrupts(gfx_card_info* ci) {
  write_reg16(ci->ci_Regs, IMR, 0xFF7F);
  write_reg16(ci->ci_Regs, IIR, 0xFFFF);
}

void enableinterrupts(gfx_card_info* ci, bool on) {
  uint16 v = read_reg16(ci->ci_Regs, IER);
  write_reg16(ci->ci_Regs, IER, on ? (uint16)(v | VBLANK_BIT) : (uint16)(v & ~VBLANK_BIT));
}

// Returns B_UNHANDLED_INTERRUPT when the device is closed, has interrupts off or shows nothing
// pending, which leaves a shared line to other handlers. dbg_ncalls counts those calls too; the
// other counters start after these checks.
int32 i810_interrupt(void* data) {
  devinfo* di = (devinfo*)data;
  gfx_card_info* ci = di->di_gfxcardinfo;
  gfx_card_ctl* cc = di->di_gfxcardctl;
  atomic_add(&dbg_ncalls, 1);
  if (ci == NULL || !ci->ci_IRQEnabled) return B_UNHANDLED_INTERRUPT;
  void* regs = ci->ci_Regs;
  uint32 bits = read_reg16(regs, IIR);
  if (bits == 0) return B_UNHANDLED_INTERRUPT;
  if (gdd != NULL) atomic_add(&gdd->dd_NInterrupts, 1);
  atomic_add(&di->di_NInterrupts, 1);
  di->di_LastIrqMask = bits;

  if (bits & VBLANK_BIT) {
    // Acknowledged before the work, so a blank that arrives meanwhile sets the bit afresh and is
    // not lost.
    write_reg16(regs, IIR, VBLANK_BIT);
    atomic_add(&di->di_NVBlanks, 1);
    // Testing and clearing the request is one atomic step. A request posted just after it keeps
    // its flag and is served at the next blank.
    if (atomic_and(&cc->cc_IRQFlags, ~IRQF_SETFBBASE) & IRQF_SETFBBASE) {
      const mode_regs* mr = &cc->cc_ModeRegs;
      // Reading 0x3DA makes the next write to 0x3C0 an index, not data. Index 0x00 without bit 5
      // blanks the display while the start address changes; the 0x20 written at the end turns it
      // on again.
      read_reg8(regs, 0x3DA);
      write_reg8(regs, 0x3C0, 0x00);
      read_reg8(regs, 0x3DA);
      // A word written to 0x3D4 carries the index in its low byte and the data in its high byte:
      // data 0x12 for register 0x0C goes out as 0x120C.
      write_reg16(regs, 0x3D4, (uint16)((mr->mr_CRTC[0x0C] << 8) | 0x0C));
      write_reg16(regs, 0x3D4, (uint16)((mr->mr_CRTC[0x0D] << 8) | 0x0D));
      write_reg16(regs, 0x3D4, (uint16)((mr->mr_CRTC[0x42] << 8) | 0x42));
      write_reg16(regs, 0x3D4, (uint16)((mr->mr_CRTC[0x40] << 8) | 0x40));
      write_reg8(regs, 0x3C0, 0x13);
      write_reg8(regs, 0x3C0, mr->mr_ATTR[0x13]);
      write_reg8(regs, 0x3C0, 0x20);
    }
    if (atomic_and(&cc->cc_IRQFlags, ~IRQF_MOVECURSOR) & IRQF_MOVECURSOR)
      movecursor(di, cc->cc_MousePosX, cc->cc_MousePosY);
    int32 count;
    // A negative count is the number of waiters. Releasing exactly that many, say 2 for -2, brings
    // it back to 0, so no wake-up is left over for a later caller. An interrupt handler must not
    // reschedule, hence the flag.
    if (ci->ci_VBlankLock >= 0 && get_sem_count(ci->ci_VBlankLock, &count) == B_OK && count < 0)
      release_sem_etc(ci->ci_VBlankLock, -count, B_DO_NOT_RESCHEDULE);
    bits &= ~VBLANK_BIT;
  }
  // Bits other than the vertical blank are logged and written back, or they would stay pending and
  // keep the line raised.
  if (bits != 0) {
    dprintf("+++ i810: unexpected interrupt: IIR = 0x%08lx\n", (unsigned long)bits);
    write_reg16(regs, IIR, (uint16)bits);
  }
  return B_HANDLED_INTERRUPT;
}

// Debugger commands.

static int i810dump(int argc, char** argv) {
  (void)argc;
  (void)argv;
  kprintf("I810 kernel driver\nThere are %d device(s)\n", (int)gdd->dd_NDevs);
  kprintf("Driver-wide data: 0x%08lx\n", (unsigned long)(uintptr_t)gdd);
  kprintf("Driver-wide benahpore: %d/%d\n", (int)gdd->dd_DriverLock.sem,
          (int)gdd->dd_DriverLock.count);
  kprintf("Total calls to IRQ handler: %ld\n", (long)dbg_ncalls);
  kprintf("Total relevant interrupts: %ld\n", (long)gdd->dd_NInterrupts);
  for (uint32 i = 0; i < gdd->dd_NDevs; i++) {
    devinfo* di = &gdd->dd_DI[i];
    kprintf("Device %s\n", di->di_Name);
    kprintf("\tTotal interrupts: %ld\n", (long)di->di_NInterrupts);
    kprintf("\tVBlanks: %ld\n", (long)di->di_NVBlanks);
    kprintf("\tLast IRQ mask: 0x%08lx\n", (unsigned long)di->di_LastIrqMask);
    // The mapped addresses are printed for an open device only, since the last close clears these
    // pointers.
    if (di->di_Opened > 0 && di->di_gfxcardinfo != NULL) {
      gfx_card_info* ci = di->di_gfxcardinfo;
      kprintf("      gfx_card_info: 0x%08lx\n", (unsigned long)(uintptr_t)ci);
      kprintf("       gfx_card_ctl: 0x%08lx\n", (unsigned long)(uintptr_t)di->di_gfxcardctl);
      kprintf("  Base register 0,1: 0x%08lx, 0x%08lx\n", (unsigned long)(uintptr_t)ci->ci_BaseAddr0,
              (unsigned long)(uintptr_t)ci->ci_BaseAddr1);
      kprintf("   \"Taken\" DMA Base: 0x%08lx\n", (unsigned long)ci->ci_TakenDMABase);
      kprintf("        Cursor Base: 0x%08lx (0x%08lx)\n",
              (unsigned long)(uintptr_t)di->di_CursorBase, (unsigned long)ci->ci_CursorBase_DMA);
      kprintf("          HW Status: 0x%08lx (0x%08lx)\n",
              (unsigned long)(uintptr_t)di->di_HWStatusPage,
              (unsigned long)di->di_HWStatusPage_DMA);
      kprintf("           GTT Base: 0x%08lx\n", (unsigned long)(uintptr_t)di->di_GTT);
      kprintf("           IRQFlags: 0x%08lx\n",
              (unsigned long)(uint32)di->di_gfxcardctl->cc_IRQFlags);
    }
  }
  kprintf("\n");
  return 1;
}

static int idxinb(int argc, char** argv) {
  if (argc < 3) {
    kprintf("usage: %s <ioreg> <firstindex> [<lastindex>]\n", argv[0]);
    return 1;
  }
  long long port = (long long)parse_expression(argv[1]);
  if (port <= 0 || port > 0xFFFF) {
    kprintf("Bad port number.\n");
    return 1;
  }
  // Indexes are cut to a byte, so 0x1FE becomes 0xFE. Without a last index one register is read; a
  // last index below the first prints nothing.
  int first = (uint8)parse_expression(argv[2]);
  int last = argc > 3 ? (uint8)parse_expression(argv[3]) : first;
  pci_module_info* pci;
  if (get_module(B_PCI_MODULE_NAME, (module_info**)&pci) != B_OK) {
    kprintf("Can't open PCI module (?!?).\n");
    return 1;
  }
  // The counter is an int so that it can pass 255 and end the loop; a byte would wrap to 0.
  // "idxinb 0x3d4 0 255" prints 16 rows of 16 values.
  for (int index = first; index <= last;) {
    kprintf("0x%04x.%02x:", (unsigned)port, (unsigned)index);
    for (int i = 0; i < 16 && index <= last; i++, index++) {
      // Indexed registers come as a port pair: the index goes to the port and the value is read
      // from the next one. The index register is left at the last one read.
      pci->write_io_8((int)port, (uint8)index);
      kprintf(" %02x", (unsigned)pci->read_io_8((int)port + 1));
    }
    kprintf("\n");
  }
  put_module(B_PCI_MODULE_NAME);
  return 1;
}

static int idxoutb(int argc, char** argv) {
  if (argc < 4) {
    kprintf("usage: %s <ioreg> <index> <value>\n", argv[0]);
    return 1;
  }
  long long port = (long long)parse_expression(argv[1]);
  if (port <= 0 || port > 0xFFFF) {
    kprintf("Bad port number.\n");
    return 1;
  }
  pci_module_info* pci;
  if (get_module(B_PCI_MODULE_NAME, (module_info**)&pci) != B_OK) {
    kprintf("Can't open PCI module (?!?).\n");
    return 1;
  }
  // Selects the register, then writes its value through the next port. Both arguments are cut to a
  // byte.
  pci->write_io_8((int)port, (uint8)parse_expression(argv[2]));
  pci->write_io_8((int)port + 1, (uint8)parse_expression(argv[3]));
  put_module(B_PCI_MODULE_NAME);
  return 1;
}

void init_debug(void) {
  add_debugger_command("i810dump", i810dump, "i810dump - dump I810 kernel driver data");
  add_debugger_command("idxinb", idxinb, "idxinb - dump VGA-style indexed I/O registers");
  add_debugger_command("idxoutb", idxoutb, "idxoutb - write VGA-style indexed I/O registers");
}

// The commands must be gone before the driver is unloaded, or the debugger would call into code
// that is no longer there.
void uninit_debug(void) {
  remove_debugger_command("idxoutb", idxoutb);
  remove_debugger_command("idxinb", idxinb);
  remove_debugger_command("i810dump", i810dump);
}
