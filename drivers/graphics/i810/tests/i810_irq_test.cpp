// Interrupts, locks and debugger commands: the vertical-blank handler's
// deferred work and wake-ups, the benaphore, and the three commands.
#include "i810_fixture.h"

#include <atomic>
#include <memory>
#include <vector>

#include "deadline.h"
#include "boundedthread.h"

namespace {

using namespace simkernel;

class Interrupts : public DriverTest {
 protected:
  // The identity register must hold the pending bits before the line fires, because the handler
  // reads it to decide whether the interrupt is its own. The result is the handler's verdict, so a
  // test can tell a claimed interrupt from one passed on.
  int32 raise(uint16 identity) {
    sim_set_reg32(0, 0x20A4, identity);
    return sim_raise_interrupt(sim_interrupt_line(0));
  }
};

TEST_F(Interrupts, VerticalBlankAppliesPendingStartAndCursorOnce) {
  open();
  display_mode mode = listed(7, B_SPACE_CMAP8);
  ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &mode), B_OK);
  // The accelerant moves the display start and the cursor.
  ctl()->cc_ModeRegs.mr_CRTC[0x0C] = 0x12;
  ctl()->cc_ModeRegs.mr_CRTC[0x0D] = 0x34;
  // Each register gets its own value, so a write that lands in the wrong register shows up in the
  // checks below.
  ctl()->cc_ModeRegs.mr_CRTC[0x40] = 0x05;
  ctl()->cc_ModeRegs.mr_CRTC[0x42] = 0x01;
  ctl()->cc_ModeRegs.mr_ATTR[0x13] = 0x06;
  ctl()->cc_MousePosX = 100;
  ctl()->cc_MousePosY = 50;
  // The flags tell the handler which of the values above to apply, so they are set once the values
  // are complete. The handler clears them, which is why the second blank finds no work.
  ctl()->cc_IRQFlags = IRQF_SETFBBASE | IRQF_MOVECURSOR;
  // Opening the device and setting the mode write many registers too; clearing the log leaves only
  // what the handler writes.
  sim_clear_write_log(0);
  EXPECT_EQ(raise(0x80), B_HANDLED_INTERRUPT);
  EXPECT_EQ(ctl()->cc_IRQFlags, 0);
  EXPECT_EQ(sim_crtc(0, 0x0C), 0x12);
  EXPECT_EQ(sim_crtc(0, 0x0D), 0x34);
  EXPECT_EQ(sim_crtc(0, 0x40), 0x05);
  EXPECT_EQ(sim_crtc(0, 0x42), 0x01);
  EXPECT_EQ(sim_attr(0, 0x13), 0x06);
  // The position is packed with x in the low half and y in the high half: 100 is 0x64 and 50 is
  // 0x32, giving 0x00320064.
  EXPECT_EQ(sim_reg32(0, 0x70088), 100u | (50u << 16));
  EXPECT_EQ(sim_reg32(0, 0x20A4) & 0xFFFF, 0u);  // acknowledged
  EXPECT_EQ(device()->di_NVBlanks, 1);
  EXPECT_EQ(device()->di_LastIrqMask, 0x80u);
  // The display start goes out with the attribute controller's index
  // cleared first (video off while it changes) and 0x20 last (video back
  // on), the CRTC words in the order 0x0C, 0x0D, 0x42, 0x40.
  std::vector<std::pair<uint32, uint32>> vga;
  for (const SimWrite& w : sim_write_log(0))
    if (w.offset >= 0x3C0 && w.offset <= 0x3DF) vga.push_back({w.offset, w.value});
  // A CRTC entry is one 16-bit write with the index in the low byte and the data in the high byte,
  // so 0x120C puts 0x12 in register 0x0C. The attribute controller takes index and data in turn
  // through the same port, hence 0x13 followed by 0x06.
  const std::vector<std::pair<uint32, uint32>> start = {
      {0x3C0, 0x00},   {0x3D4, 0x120C}, {0x3D4, 0x340D}, {0x3D4, 0x0142},
      {0x3D4, 0x0540}, {0x3C0, 0x13},   {0x3C0, 0x06},   {0x3C0, 0x20}};
  // This check has to come before the resize, which would pad a short log with zero pairs. The
  // resize then drops later writes in the range, so only the opening sequence is compared.
  ASSERT_GE(vga.size(), start.size());
  vga.resize(start.size());
  EXPECT_EQ(vga, start);
  // Nothing pending: the next blank writes only the acknowledgement.
  sim_clear_write_log(0);
  EXPECT_EQ(raise(0x80), B_HANDLED_INTERRUPT);
  ASSERT_EQ(sim_write_log(0).size(), 1u);
  EXPECT_EQ(sim_write_log(0)[0].offset, 0x20A4u);
}

TEST_F(Interrupts, TwoWaitersWakeOnceAtTheNextBlank) {
  open();
  sem_id sem = info()->ci_VBlankLock;
  std::atomic<int> woke{0};
  std::vector<std::unique_ptr<testsupport::BoundedThread>> waiters;
  for (int i = 0; i < 2; i++)
    waiters.push_back(std::make_unique<testsupport::BoundedThread>("a waiter for the blank", [&] {
      if (acquire_sem(sem) == B_OK) woke++;
    }));
  int32 count = 0;
  // A negative semaphore count is the number of threads waiting, so -2 means both are queued.
  // Raising the blank earlier could miss a thread that had not yet got there. A failing
  // get_sem_count also ends the wait, rather than polling until the deadline.
  EXPECT_TRUE(testsupport::waitUntil(
      10, [&] { return get_sem_count(sem, &count) != B_OK || count <= -2; },
      std::chrono::milliseconds(1)))
      << "waited 10 s for both waiters to wait for the blank; the count was " << count;
  EXPECT_EQ(raise(0x80), B_HANDLED_INTERRUPT);
  for (auto& waiter : waiters)
    ASSERT_TRUE(waiter->joinWithin(10))
        << "a waiter still waited 10 s after the blank; " << woke.load() << " had woken";
  EXPECT_EQ(woke.load(), 2);
  get_sem_count(sem, &count);
  // Zero shows that exactly two units were released. A surplus would leave the count positive and
  // let a later waiter through without a blank.
  EXPECT_EQ(count, 0);
  // A blank with nobody waiting leaves the count alone.
  EXPECT_EQ(raise(0x80), B_HANDLED_INTERRUPT);
  get_sem_count(sem, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(Interrupts, ForeignAndUnexpectedInterrupts) {
  open();
  // The counter also covers calls the handler declines, and it is compared with its earlier value
  // rather than with an absolute number.
  const int32 calls = dbg_ncalls;
  EXPECT_EQ(raise(0), B_UNHANDLED_INTERRUPT);  // another device on the line
  EXPECT_EQ(dbg_ncalls, calls + 1);
  EXPECT_EQ(device()->di_NInterrupts, 0);
  sim_take_output();
  // 0x81 is the blank bit 0x80 together with 0x01. The handler deals with the blank and reports
  // the remaining bit, so the printed value is 0x00000001 and not 0x00000081.
  EXPECT_EQ(raise(0x0081), B_HANDLED_INTERRUPT);
  EXPECT_NE(sim_take_output().find(": IIR = 0x00000001\n"), std::string::npos);
  EXPECT_EQ(sim_reg32(0, 0x20A4) & 0xFFFF, 0u);
  EXPECT_EQ(gdd->dd_NInterrupts, 1);
  // Another event alone is handled but is no blank.
  EXPECT_EQ(raise(0x0001), B_HANDLED_INTERRUPT);
  EXPECT_EQ(device()->di_NVBlanks, 1) << "only the first event was a blank";
  // The two are 0x81 and 0x01; the call with an identity of zero was declined and is not counted.
  EXPECT_EQ(device()->di_NInterrupts, 2);
  // Interrupts switched off: not ours.
  info()->ci_IRQEnabled = 0;
  // The blank bit is set here, so the refusal comes from the cleared ci_IRQEnabled alone.
  EXPECT_EQ(raise(0x80), B_UNHANDLED_INTERRUPT);
  info()->ci_IRQEnabled = 1;
}

TEST_F(Interrupts, ModeSetLeavesTheBlankEnabledAndOthersMasked) {
  // The machine is started without opening the device, so that stale events can be planted between
  // init_driver and the open hook.
  start();
  sim_set_reg32(0, 0x20A4, 0xFFFF);  // events left over from before the open
  ASSERT_EQ(graphics_device_hooks.open(publish_devices()[0], 0, &cookie), B_OK);
  EXPECT_EQ(sim_reg32(0, 0x20A4) & 0xFFFF, 0u) << "all acknowledged at the open";
  EXPECT_EQ(sim_reg32(0, 0x20A0) & 0x80, 0x80u);
  display_mode mode = listed(7, B_SPACE_CMAP8);
  ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &mode), B_OK);
  EXPECT_EQ(sim_reg32(0, 0x20A0) & 0x80, 0x80u);
  // A set bit in this register masks an event out. 0xFF7F is 0xFFFF without 0x80, so the blank is
  // the one event let through.
  EXPECT_EQ(sim_reg32(0, 0x20A8) & 0xFFFF, 0xFF7Fu);
  // The blank was off while the registers changed.
  bool offSeen = false;
  // The final register value cannot show that the blank was ever off, so the write log is searched
  // for a write with the bit clear.
  for (const SimWrite& w : sim_write_log(0))
    if (w.offset == 0x20A0 && (w.value & 0x80) == 0) offSeen = true;
  EXPECT_TRUE(offSeen);
  // The semaphore ids are copied now because info() and ctl() go through the cookie, which is no
  // longer usable after the free hook.
  const sem_id sems[] = {info()->ci_CRTCLock, info()->ci_CLUTLock, info()->ci_VBlankLock,
                         ctl()->cc_EngineLock.sem};
  sim_set_reg32(0, 0x20A4, 0xFFFF);  // events pending at the close
  graphics_device_hooks.free(cookie);
  // Clearing the cookie keeps TearDown from freeing the same handle again.
  cookie = nullptr;
  EXPECT_EQ(sim_reg32(0, 0x20A4) & 0xFFFF, 0u) << "acknowledged at the close";
  EXPECT_EQ(sim_reg32(0, 0x20A0) & 0x80, 0u);
  EXPECT_EQ(sim_handler_count(), 0);
  int32 count;
  for (sem_id sem : sems) EXPECT_NE(get_sem_count(sem, &count), B_OK) << "semaphore " << sem;
}

TEST(Benaphore, UncontendedUseNeverTouchesTheSemaphore) {
  Bena4 lock = {0, 0};
  ASSERT_EQ(BInitBena4(&lock, "test"), 0);
  // A free lock counts -1. Taking it raises the count to 0 and releasing it brings it back, and
  // the semaphore comes into play only when the count goes above 0.
  EXPECT_EQ(lock.count, -1);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(BLockBena4(&lock), B_OK);
    BUnlockBena4(&lock);
  }
  // The starting value of 5 differs from the expected 0, so a call that left the variable
  // untouched would fail the check.
  int32 count = 5;
  ASSERT_EQ(get_sem_count(lock.sem, &count), B_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lock.count, -1);
  EXPECT_EQ(BInitBena4(nullptr, "x"), -1);
  EXPECT_EQ(BLockBena4(nullptr), -1);
  BUnlockBena4(nullptr);
  // Disposing overwrites the field with -1, so the id is kept to prove that the semaphore itself
  // is gone.
  sem_id sem = lock.sem;
  BDisposeBena4(&lock);
  EXPECT_EQ(lock.sem, -1);
  EXPECT_NE(get_sem_count(sem, &count), B_OK);
}

TEST(Benaphore, ContendedThreadsTakeTurns) {
  Bena4 lock = {0, 0};
  ASSERT_EQ(BInitBena4(&lock, "turns"), 0);
  // A plain int on purpose: the lock is its only protection. Four threads adding 2000 each must
  // reach 8000, and an increment lost to overlapping turns would leave less.
  int shared = 0;
  std::vector<std::unique_ptr<testsupport::BoundedThread>> threads;
  for (int t = 0; t < 4; t++)
    threads.push_back(std::make_unique<testsupport::BoundedThread>("a thread taking turns", [&] {
      for (int i = 0; i < 2000; i++) {
        BLockBena4(&lock);
        shared++;
        BUnlockBena4(&lock);
      }
    }));
  for (auto& thread : threads)
    ASSERT_TRUE(thread->joinWithin(10)) << "a thread still took turns after 10 s";
  EXPECT_EQ(shared, 8000);
  EXPECT_EQ(lock.count, -1);
  BDisposeBena4(&lock);
}

// A second taker waits while the lock is held and gets it at the unlock;
// one whose semaphore goes away while it waits is refused and leaves the
// count as it found it.
TEST(Benaphore, ASecondTakerWaitsForTheHolderAndARefusalUndoesItsCount) {
  Bena4 lock = {0, 0};
  ASSERT_EQ(BInitBena4(&lock, "held"), 0);
  // Both passes share one lock. The plain unlock goes first because it leaves the lock free for
  // the next pass, while deleting the semaphore ends its use.
  for (bool deleted : {false, true}) {
    ASSERT_EQ(BLockBena4(&lock), B_OK);
    // The value 1 is not B_OK, so it marks a BLockBena4 call that has not returned yet.
    std::atomic<status_t> taken{1};
    testsupport::BoundedThread taker("a second taker", [&] { taken = BLockBena4(&lock); });
    // The holder raised the count from -1 to 0, and the second taker raises it to 1 before it
    // waits.
    ASSERT_TRUE(testsupport::waitUntil(
        10, [&] { return lock.count == 1; }, std::chrono::milliseconds(1)))
        << "the second taker did not come to wait within 10 s";
    // The lock's count rises before the thread sleeps, so it does not prove the thread is waiting.
    // A semaphore count of -1 does, and only then does deleting the semaphore test a waiter being
    // turned away.
    int32 count = 0;
    EXPECT_TRUE(testsupport::waitUntil(
        10, [&] { return get_sem_count(lock.sem, &count) == B_OK && count == -1; },
        std::chrono::milliseconds(1)))
        << "the second taker did not sleep on the semaphore within 10 s";
    EXPECT_EQ(taken.load(), 1) << "taken while held";
    if (deleted) {
      delete_sem(lock.sem);
      ASSERT_TRUE(taker.joinWithin(10)) << "a taker of a deleted lock still waited after 10 s";
      EXPECT_NE(taken.load(), B_OK);
      // The refused taker lowers the count from 1 to 0, leaving the holder's own share in place.
      EXPECT_EQ(lock.count, 0) << "its count taken back";
    } else {
      BUnlockBena4(&lock);
      ASSERT_TRUE(taker.joinWithin(10)) << "the second taker still waited 10 s after the unlock";
      EXPECT_EQ(taken.load(), B_OK);
      // This releases the lock on behalf of the taker, which has already finished; the lock is not
      // tied to the thread that took it.
      BUnlockBena4(&lock);
      EXPECT_EQ(lock.count, -1);
    }
  }
}

class Debugger : public DriverTest {};

TEST_F(Debugger, IdxinbPrintsSixteenValuesALine) {
  open();
  display_mode mode = listed(7, B_SPACE_CMAP8);
  ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &mode), B_OK);
  sim_take_output();
  // Indices 0 to 255 at sixteen a line make the sixteen lines expected below.
  EXPECT_EQ(sim_debugger("idxinb 0x3d4 0 255"), 1);
  std::string out = sim_take_output();
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "0x03d4.00: a3 7f 7f 87 82 93 24 fd 00 60 00 00 04 00 00 00");
  EXPECT_EQ(lines[15].substr(0, 11), "0x03d4.f0: ");
  // After the 11-character prefix come sixteen two-digit values with a space between neighbours:
  // 16 * 3 - 1 is 47, making 58 in all.
  EXPECT_EQ(lines[15].size(), 11u + 16 * 3 - 1);

  // The table covers both ends of the port range: 1 and 0xffff are accepted, while 0, negative
  // numbers and 0x10000 are refused. Without a last index one register is read. Indices keep only
  // their low byte, so 0x1ff to 0x2ff becomes ff to ff and prints one value.
  struct Case {
    const char* command;
    const char* output;
  } cases[] = {
      {"idxinb 0x3d4", "usage: idxinb <ioreg> <firstindex> [<lastindex>]\n"},
      {"idxinb 0 1", "Bad port number.\n"},
      {"idxinb -5 1", "Bad port number.\n"},
      {"idxinb 0x3d4 7", "0x03d4.07: fd\n"},
      {"idxinb 0x3d4 0x12 0x13", "0x03d4.12: ff 80\n"},
      {"idxinb 0x3d4 0x1ff 0x2ff", "0x03d4.ff: 00\n"},
      {"idxoutb 0x3d4 5", "usage: idxoutb <ioreg> <index> <value>\n"},
      {"idxoutb 0 1 2", "Bad port number.\n"},
      {"idxoutb 0x3c4 0x1f 0xab", ""},
      {"idxinb 0xffff 0", "0xffff.00: ff\n"},
      {"idxinb 0x10000 0", "Bad port number.\n"},
      {"idxoutb 0x10000 0 0", "Bad port number.\n"},
      {"idxinb 1 0", "0x0001.00: 00\n"},
      {"idxoutb 1 0 0", ""},
  };
  const int held = sim_modules_held();
  for (const Case& c : cases) {
    // The command returns 1 even for a usage error or a bad port, so the printed text is what
    // tells the cases apart.
    EXPECT_EQ(sim_debugger(c.command), 1) << c.command;
    EXPECT_EQ(sim_take_output(), c.output) << c.command;
  }
  EXPECT_EQ(sim_seq(0, 0x1F), 0xAB);
  EXPECT_EQ(sim_modules_held(), held) << "every module taken is put back";
  // Without the bus module the commands say so and hold nothing.
  sim_set_missing_module(B_PCI_MODULE_NAME);
  for (const char* command : {"idxinb 0x3d4 0", "idxoutb 0x3c4 0x1f 0"}) {
    EXPECT_EQ(sim_debugger(command), 1) << command;
    EXPECT_EQ(sim_take_output(), "Can't open PCI module (?!?).\n") << command;
  }
  sim_set_missing_module("");
  EXPECT_EQ(sim_modules_held(), held);
  // The value written by the table is still there, so the failed idxoutb with 0 never reached the
  // register.
  EXPECT_EQ(sim_seq(0, 0x1F), 0xAB);
}

TEST_F(Debugger, I810dumpShowsCountersAndOpenDevices) {
  open();
  sim_set_reg32(0, 0x20A4, 0x81);
  sim_raise_interrupt(sim_interrupt_line(0));
  // Set after the interrupt, because the handler clears the flags at a blank and the dump would
  // then show 0.
  ctl()->cc_IRQFlags = 2;
  sim_take_output();
  // Read after the interrupt above, so it matches the total the dump prints.
  const int32 calls = dbg_ncalls;
  EXPECT_EQ(sim_debugger("i810dump"), 1);
  std::string out = sim_take_output();
  // The whole dump, with this machine's addresses.
  const auto hex = [](const void* p) { return (unsigned long)(uintptr_t)p; };
  char want[2048];
  snprintf(want, sizeof want,
           "I810 kernel driver\nThere are 1 device(s)\nDriver-wide data: 0x%08lx\n"
           "Driver-wide benahpore: %d/-1\nTotal calls to IRQ handler: %ld\n"
           "Total relevant interrupts: 1\nDevice graphics/8086_7125_000100\n"
           "\tTotal interrupts: 1\n\tVBlanks: 1\n\tLast IRQ mask: 0x00000081\n"
           "      gfx_card_info: 0x%08lx\n       gfx_card_ctl: 0x%08lx\n"
           "  Base register 0,1: 0x%08lx, 0x%08lx\n   \"Taken\" DMA Base: 0x08000000\n"
           "        Cursor Base: 0x%08lx (0x%08lx)\n          HW Status: 0x%08lx (0x%08lx)\n"
           "           GTT Base: 0x%08lx\n           IRQFlags: 0x00000002\n\n",
           hex(gdd), (int)gdd->dd_DriverLock.sem, (long)calls, hex(info()), hex(ctl()),
           hex(info()->ci_BaseAddr0), hex(info()->ci_BaseAddr1), hex(device()->di_CursorBase),
           (unsigned long)info()->ci_CursorBase_DMA, hex(device()->di_HWStatusPage),
           (unsigned long)device()->di_HWStatusPage_DMA, hex(device()->di_GTT));
  EXPECT_EQ(out, want);
  graphics_device_hooks.free(cookie);
  // With the handle closed, the dump must leave out the part that describes an open device. The
  // cleared cookie also keeps TearDown from freeing it twice.
  cookie = nullptr;
  sim_debugger("i810dump");
  EXPECT_EQ(sim_take_output().find("gfx_card_info"), std::string::npos);
  // Every published device has its part.
  uninit_driver();
  // The new fixture takes effect through start(), which resets the machine from these options, so
  // the driver is shut down first and initialised again on the new machine.
  options.fixture = kSimFiveControllers;
  start();
  sim_take_output();
  sim_debugger("i810dump");
  out = sim_take_output();
  for (int i = 1; i <= 4; i++) {
    const std::string name = "Device graphics/8086_7125_000" + std::to_string(i) + "00\n";
    EXPECT_NE(out.find(name), std::string::npos) << name;
  }
}

}  // namespace
