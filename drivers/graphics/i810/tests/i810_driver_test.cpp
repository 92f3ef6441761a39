// The driver on the simulated machine: publishing, memory sizing, the
// translation table, the open/free life cycle of the areas and locks, and
// the control codes played as the accelerant, hostile callers included.
#include "i810_fixture.h"

#include <sys/mman.h>
#include <string.h>

#include <vector>

namespace {

using namespace simkernel;

// A caller buffer of exactly `size` bytes that ends on an inaccessible
// page, so that any read or write past it is caught.
class EdgeBuffer {
 public:
  // Maps two pages and shuts the second one off. The size may be at most 4096, as data() counts
  // back from the end of the first page.
  explicit EdgeBuffer(size_t size) : fSize(size) {
    fBase = static_cast<uint8*>(
        mmap(nullptr, 2 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(fBase + 4096, 4096, PROT_NONE);
  }
  ~EdgeBuffer() { munmap(fBase, 2 * 4096); }
  // The start shifts with the size so that the last byte touches the closed page: 16 bytes begin
  // at offset 4080, and reading a seventeenth faults. Odd sizes give an unaligned start.
  uint8* data() { return fBase + 4096 - fSize; }

 private:
  size_t fSize;
  uint8* fBase;
};

// An address that no mapping holds.
void* const kBadPointer = reinterpret_cast<void*>(0x10);

// Runs load, publish and unload on three machines. With five controllers the list stops at the
// fourth, and with an unsupported device on the bus the supported one is published alone.
TEST(Publishing, FixturesPublishOnlySupportedControllersUpToFour) {
  struct Case {
    SimFixture fixture;
    std::vector<std::string> names;
  } cases[] = {
      {kSimStandard, {"graphics/8086_7125_000100"}},
      {kSimFiveControllers,
       {"graphics/8086_7125_000100", "graphics/8086_7125_000200", "graphics/8086_7125_000300",
        "graphics/8086_7125_000400"}},
      {kSimOtherDevice, {"graphics/8086_7125_000200"}},
  };
  for (const Case& c : cases) {
    SimOptions options;
    options.fixture = c.fixture;
    sim_reset(options);
    ASSERT_EQ(init_hardware(), B_OK);
    ASSERT_EQ(init_driver(), B_OK);
    const char** names = publish_devices();
    std::vector<std::string> got;
    for (int i = 0; names[i] != nullptr; i++) got.push_back(names[i]);
    EXPECT_EQ(got, c.names);
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(find_device(got[i].c_str()), &graphics_device_hooks);
      const devinfo& di = gdd->dd_DI[i];
      // Before the first open no area exists, so the ids are at -1 and the interrupt counters at
      // zero.
      EXPECT_EQ(di.di_BaseAddr0ID, -1);
      EXPECT_EQ(di.di_BaseAddr1ID, -1);
      EXPECT_EQ(di.di_gfxcardinfo_AreaID, -1);
      EXPECT_EQ(di.di_NInterrupts + di.di_NVBlanks + (int32)di.di_LastIrqMask, 0);
    }
    // An id that was not published must give no hooks, even when the bus position in the name
    // matches one that was.
    EXPECT_EQ(find_device("graphics/8086_7121_000100"), nullptr);
    // I/O space, memory space and bus mastering are switched on, the rest
    // of the command word (SERR#) and the status word kept.
    EXPECT_EQ(sim_config(c.fixture == kSimOtherDevice ? 1 : 0, 4), 0x02900107u);
    const std::string output = sim_take_output();
    for (const std::string& name : got)
      EXPECT_NE(output.find("+++ making /dev/" + name + "\n"), std::string::npos) << name;
    EXPECT_NE(
        output.find("+++ probe_devices: " + std::to_string(got.size()) + " supported devices\n"),
        std::string::npos);
    // The id is saved now because the unload does away with the driver-wide record that holds it.
    // Asking for its count afterwards must fail.
    const sem_id driverLock = gdd->dd_DriverLock.sem;
    uninit_driver();
    EXPECT_EQ(sim_take_output(), "+++ uninit_driver\n");
    EXPECT_EQ(sim_modules_held(), 0);
    for (const char* command : {"i810dump", "idxinb", "idxoutb"})
      EXPECT_FALSE(sim_debugger_has(command)) << command;
    int32 count;
    EXPECT_NE(get_sem_count(driverLock, &count), B_OK) << "the driver lock is gone";
    uninit_driver();  // a second unload puts back nothing twice
    EXPECT_EQ(sim_modules_held(), 0);
  }
}

// A module missing fails the load (and the hardware check, for the bus
// module) with its error; nothing is held, and an unload after it puts
// back nothing.
TEST(Publishing, AMissingModuleFailsTheLoadAndHoldsNothing) {
  // init_hardware needs just the bus module, so it still succeeds when the pool module is absent.
  // init_driver needs both and must give back the bus module if the pool module cannot be had.
  for (const char* module : {B_PCI_MODULE_NAME, B_GENPOOL_MODULE_NAME}) {
    SimOptions options;
    options.missingModule = module;
    sim_reset(options);
    EXPECT_EQ(init_hardware(), strcmp(module, B_PCI_MODULE_NAME) == 0 ? B_NAME_NOT_FOUND : B_OK)
        << module;
    EXPECT_EQ(init_driver(), B_NAME_NOT_FOUND) << module;
    EXPECT_EQ(sim_modules_held(), 0) << module;
    // The driver-wide pointer is null after a failed load, so the uninit_driver call below has to
    // cope with that.
    EXPECT_EQ(gdd, nullptr) << module;
    uninit_driver();
    EXPECT_EQ(sim_modules_held(), 0) << module;
    sim_take_output();
  }
}

class Memory : public DriverTest {};

// Bridge byte 0x70 sets the stolen memory: 0xC0 gives 1 MiB, 0x80 gives 512 KiB, 0x40 none. Bit
// 0x10 of byte 0x50 selects 133 over 100. The extra memory is the setting less the stolen part,
// rounded up to a page: 0x100001 - 0x80000 = 0x80001 becomes 0x81000. In 32 bits 4097M would wrap
// to 1 MiB and give no extra memory, so that row proves the cap.
TEST_F(Memory, StolenAndExtraMemoryFollowBridgeAndSettings) {
  struct Case {
    SimFixture fixture;
    uint8 bridge70, bridge50;
    bool haveSettings;
    const char* settings;
    uint32 taken, extra;
    uint16 clock;
  } cases[] = {
      {kSimStandard, 0xC0, 0x00, true, "gfxmemsize 8M", 0x100000, 7 << 20, 100},
      {kSimStandard, 0x80, 0x10, true, "gfxmemsize 1024", 0x80000, 0, 133},
      {kSimStandard, 0x80, 0x00, true, "gfxmemsize 0x100001", 0x80000, 0x81000, 100},
      {kSimStandard, 0x80, 0x00, true, "gfxmemsize 1536k", 0x80000, 0x100000, 100},
      {kSimStandard, 0x40, 0x00, true, "gfxmemsize 2M", 0, 2 << 20, 100},
      {kSimStandard, 0xC0, 0x00, true, "gfxmemsize", 0x100000, 0, 100},
      {kSimStandard, 0xC0, 0x00, false, "", 0x100000, 0, 100},
      {kSimNoBridge, 0xC0, 0x00, true, "gfxmemsize 8M", 0, 8 << 20, 0},
      {kSimStandard, 0xC0, 0x00, true, "gfxmemsize 8192K", 0x100000, 7 << 20, 100},
      {kSimStandard, 0x80, 0x00, true, "gfxmemsize 3m", 0x80000, 0x280000, 100},
      // The bridge is the first device of the graphics vendor and id - 1,
      // wherever it stands on the bus.
      {kSimBridgeLast, 0xC0, 0x10, true, "gfxmemsize 8M", 0x100000, 7 << 20, 133},
      // Beyond what the translation table maps: capped, never wrapped.
      {kSimStandard, 0xC0, 0x00, true, "gfxmemsize 99999999999999999999", 0x100000,
       (64 << 20) - 0x100000, 100},
      {kSimStandard, 0xC0, 0x00, true, "gfxmemsize 0xFFFFFFFFM", 0x100000, (64 << 20) - 0x100000,
       100},
      {kSimStandard, 0xC0, 0x00, true, "gfxmemsize 4097M", 0x100000, (64 << 20) - 0x100000, 100},
  };
  for (const Case& c : cases) {
    options.fixture = c.fixture;
    options.bridgeConfig70 = c.bridge70;
    options.bridgeConfig50 = c.bridge50;
    options.haveSettings = c.haveSettings;
    options.settings = c.settings;
    open();
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(device()->di_MemTaken, c.taken);
    EXPECT_EQ(device()->di_MemExtra, c.extra);
    EXPECT_EQ(device()->di_MemClock, c.clock);
    EXPECT_EQ(info()->ci_MemSize, c.taken + c.extra);
    // The extra buffer exists exactly when extra memory was asked for; a size of zero must leave
    // the pointer null.
    EXPECT_EQ(info()->ci_ExtraFB != nullptr, c.extra != 0);
    // Stolen memory lies just above the pages the simulated system owns, so its address is the
    // page count times 4096.
    EXPECT_EQ(info()->ci_TakenDMABase, c.taken ? options.maxPages * 4096 : 0);
    EXPECT_EQ(sim_settings_held(), 0) << "the settings are unloaded once read";
    // The bridge's byte 0x80 gets 0xC6 ORed in; the byte after it is kept.
    if (c.fixture != kSimNoBridge) {
      // 0xC7 is 0xC6 with bit 0 on, which can only come from the old value, so the byte was ORed
      // and not overwritten. 0x5A is the untouched neighbour.
      EXPECT_EQ(sim_bridge_config(0x80) & 0xFFFF, 0x5AC7u);
    }
    // Called by hand so that the next row starts on a new machine. The test framework calls it
    // once more after the last row.
    TearDown();
  }
}

// Without a bridge nothing is stolen and without settings nothing is added, so the total is zero.
// The open must fail and put the open count back to 0.
TEST_F(Memory, NoMemoryAtAllFailsTheOpenAndLeavesNothing) {
  options.fixture = kSimNoBridge;
  options.haveSettings = false;
  start();
  void* handle = nullptr;
  EXPECT_EQ(graphics_device_hooks.open(publish_devices()[0], 0, &handle), -1);
  EXPECT_NE(sim_take_output().find("+++! No RAM reserved for i810!  Aborting.\n"),
            std::string::npos);
  EXPECT_EQ(sim_area_count(), 0);
  EXPECT_EQ(gdd->dd_DI[0].di_Opened, 0);
}

// Memory too small for any mode fails the open with B_NO_MEMORY.
TEST_F(Memory, MemoryForNoModeFailsTheOpen) {
  options.fixture = kSimNoBridge;
  // 256K is 262,144 bytes, less than the 307,200 that a 640 x 480 screen needs at one byte per
  // pixel.
  options.settings = "gfxmemsize 256K";
  start();
  void* handle = nullptr;
  EXPECT_EQ(graphics_device_hooks.open(publish_devices()[0], 0, &handle), B_NO_MEMORY);
  EXPECT_EQ(sim_area_count(), 0);
}

TEST_F(Memory, TranslationTableMapsStolenThenExtraPagesThenFiller) {
  options.bridgeConfig70 = 0x80;  // 512 KiB stolen: 128 pages
  options.settings = "gfxmemsize 1M";
  start();
  // Emptied after the start-up so that the check at the end sees just the writes made by the open.
  sim_clear_write_log(0);
  ASSERT_EQ(graphics_device_hooks.open(publish_devices()[0], 0, &cookie), B_OK);
  const uint32 taken = info()->ci_TakenDMABase;
  // One entry more than the 128 pages leaves room for the closing entry of size 0, which adds
  // nothing in the loop below.
  std::vector<physical_entry> map(129);
  ASSERT_EQ(get_memory_map(info()->ci_ExtraFB, device()->di_MemExtra, map.data(), 129), B_OK);
  std::vector<uint32> extraPages;
  // An entry may cover several adjoining pages, so it is cut into single pages to line up with the
  // table's entries.
  for (const physical_entry& e : map)
    for (uint32 off = 0; off < e.size; off += 4096) extraPages.push_back(e.address + off);
  ASSERT_EQ(extraPages.size(), 128u);
  for (uint32 i = 0; i < device()->di_GTTEntries; i++) {
    // Entries 0 to 127 map the stolen pages, 128 to 255 the extra ones, and the rest repeat the
    // first stolen page, so no entry is left unmapped. An entry is the page address with bit 0
    // set.
    uint32 want = i < 128 ? taken + i * 4096 : i < 256 ? extraPages[i - 128] : taken;
    ASSERT_EQ(sim_reg32(0, 0x10000 + 4 * i), (want & 0x3FFFF000) | 1) << "entry " << i;
  }
  // Nothing was written past the table.
  uint32 end = 0x10000 + 4 * device()->di_GTTEntries;
  for (const SimWrite& w : sim_write_log(0))
    EXPECT_FALSE(w.offset >= end && w.offset < 0x20000 + 0x10000) << std::hex << w.offset;
}

class Lifecycle : public DriverTest {};

// Opens the device twice and frees it twice. The areas must outlive the first free and go with the
// second, and a later open must build them again.
TEST_F(Lifecycle, AreasLiveFromFirstOpenToLastFree) {
  start();
  const char* name = publish_devices()[0];
  void* second = nullptr;
  ASSERT_EQ(graphics_device_hooks.open(name, 0, &cookie), B_OK);
  const int areas = sim_area_count();
  for (const char* suffix : {" shared (RO)", " shared (R/W)", " cursor", " cursor (UC)", " GTT",
                             " HW stat", " HW stat (UC)", " framebuffer", " regs", " extra FB"})
    EXPECT_TRUE(sim_area_exists(std::string("8086_7125_000100") + suffix)) << suffix;
  EXPECT_EQ(areas, 10);
  const std::string opened = sim_take_output();
  for (const char* line : {"+++ firstopen(0x", "+++ firstopen returning 0x00000000\n",
                           "+++ open_hook returning 0x00000000\n"})
    EXPECT_NE(opened.find(line), std::string::npos) << line;
  EXPECT_STREQ(info()->ci_DevName, "graphics/8086_7125_000100");
  ASSERT_EQ(graphics_device_hooks.open(name, 0, &second), B_OK);
  // Both opens give the same cookie: there is one record for the device, with a count of its
  // opens.
  EXPECT_EQ(second, cookie);
  // close releases nothing; the open count falls in free. That is why one close with two frees is
  // enough here.
  EXPECT_EQ(graphics_device_hooks.close(cookie), B_OK);
  EXPECT_EQ(graphics_device_hooks.free(second), B_OK);
  EXPECT_EQ(sim_area_count(), areas);
  sim_take_output();
  EXPECT_EQ(graphics_device_hooks.free(cookie), B_OK);
  cookie = nullptr;
  const std::string freed = sim_take_output();
  // Position 0, not merely found: the log was emptied above, so these two lines must be the first
  // that the last free prints.
  EXPECT_EQ(freed.find("+++ free_hook() begins...\n+++ lastclose() begins...\n"), 0u) << freed;
  EXPECT_NE(freed.find("+++ lastclose() completes.\n+++ free_hook() completes.\n"),
            std::string::npos)
      << freed;
  EXPECT_NE(freed.find("+++ Unmapping device graphics/8086_7125_000100\n"), std::string::npos)
      << freed;
  // -1 is the benaphore's free state, so the last close gave the driver lock back.
  EXPECT_EQ(gdd->dd_DriverLock.count, -1) << "the driver lock is free";
  EXPECT_EQ(sim_area_count(), 0);
  EXPECT_EQ(sim_handler_count(), 0);
  // A closed device opens again with the whole set-up.
  ASSERT_EQ(graphics_device_hooks.open(name, 0, &cookie), B_OK);
  EXPECT_EQ(sim_area_count(), areas);
  // 60 again and not 120: the list is rebuilt on reopening, not appended to.
  EXPECT_EQ(device()->di_NDispModes, 60);
}

// An area that cannot be made or mapped fails the first open with the
// kernel's error, and the last close takes down what was set up: no area,
// handler or pool record is left, and the device is closed.
TEST_F(Lifecycle, AnAreaRefusedFailsTheOpenAndLeavesNothing) {
  // Refusing the areas one at a time makes the open fail at different depths, so the clean-up is
  // tried with few and with many things already set up.
  for (const char* suffix : {" shared (RO)", " shared (R/W)", " cursor", " cursor (UC)", " GTT",
                             " HW stat", " HW stat (UC)", " framebuffer", " regs", " extra FB"}) {
    options.failArea = suffix;
    start();
    void* handle = nullptr;
    EXPECT_EQ(graphics_device_hooks.open(publish_devices()[0], 0, &handle), B_NO_MEMORY) << suffix;
    const devinfo& di = gdd->dd_DI[0];
    EXPECT_EQ(sim_area_count(), 0) << suffix;
    EXPECT_EQ(sim_handler_count(), 0) << suffix;
    EXPECT_EQ(gfbpi, nullptr) << suffix;
    EXPECT_EQ(di.di_Opened, 0) << suffix;
    // The pointers must be null and not merely stale, because the interrupt handler and the
    // i810dump command test di_gfxcardinfo before they use it.
    EXPECT_EQ(di.di_gfxcardinfo, nullptr) << suffix;
    EXPECT_EQ(di.di_gfxcardctl, nullptr) << suffix;
    EXPECT_EQ(di.di_GTT, nullptr) << suffix;
    EXPECT_EQ(di.di_CursorBase, nullptr) << suffix;
    EXPECT_EQ(di.di_HWStatusPage, nullptr) << suffix;
    EXPECT_EQ(di.di_MemExtra, 0u) << suffix;
    const std::string output = sim_take_output();
    EXPECT_NE(output.find("+++ lastclose() completes.\n"), std::string::npos) << suffix;
    char returning[64];
    snprintf(returning, sizeof returning, "+++ open_hook returning 0x%08x\n",
             (unsigned)B_NO_MEMORY);
    EXPECT_NE(output.find(returning), std::string::npos) << suffix << ": " << output;
    TearDown();
  }
}

// The devices alternate between 8-bit and 16-bit modes so that a write to the wrong controller's
// registers would show up.
TEST_F(Lifecycle, FourControllersOpenTogetherEachOnItsOwnRegisters) {
  options.fixture = kSimFiveControllers;
  start();
  void* handles[4] = {};
  for (int i = 0; i < 4; i++) {
    ASSERT_EQ(graphics_device_hooks.open(publish_devices()[i], 0, &handles[i]), B_OK) << i;
    // The fixture's cookie is lent to each device in turn, since control() takes no handle. It is
    // cleared after the loop because the handles are freed by hand.
    cookie = handles[i];
    display_mode mode = listed(7, i % 2 ? B_SPACE_RGB16 : B_SPACE_CMAP8);
    ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &mode), B_OK);
  }
  cookie = nullptr;
  // Four devices with ten areas each.
  EXPECT_EQ(sim_area_count(), 40);
  // Bits 16 to 19 of the pipe register hold the pixel format: 2 in the 8-bit mode, 5 in the 16-bit
  // one. The shift binds tighter than the mask, so no parentheses are needed.
  for (int i = 0; i < 4; i++) EXPECT_EQ(sim_reg32(i, 0x70008) >> 16 & 0xF, i % 2 ? 5u : 2u);
  EXPECT_EQ(sim_reg32(4, 0x70008), 0u);  // the fifth is left alone
  // One pool-info record serves every device until the last one closes;
  // each device has its own pool.
  EXPECT_EQ(sim_pool_infos(), 1);
  EXPECT_EQ(sim_pools(), 4);
  // Closed with the first device last, so that every other one closes
  // while it is open.
  const int order[] = {1, 2, 3, 0};
  // Each free must take away that device's pool, so 3 - k are left. The shared record and its
  // global pointer go with the last one, at k = 3.
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(graphics_device_hooks.free(handles[order[k]]), B_OK);
    EXPECT_EQ(sim_pools(), 3 - k);
    EXPECT_EQ(sim_pool_infos(), k < 3 ? 1 : 0) << "after closing device " << order[k];
    EXPECT_EQ(gfbpi != nullptr, k < 3) << "after closing device " << order[k];
  }
  EXPECT_EQ(sim_area_count(), 0);
}

TEST_F(Lifecycle, LocksBelongToTheOpenersTeamAndTheDriverLockToTheKernel) {
  // The team is set before the open because the locks are handed to whichever team opens the
  // device.
  options.team = 77;
  open();
  for (sem_id sem :
       {info()->ci_CRTCLock, info()->ci_CLUTLock, info()->ci_VBlankLock, ctl()->cc_EngineLock.sem})
    EXPECT_EQ(sim_sem_owner(sem), 77);
  EXPECT_EQ(sim_sem_owner(gdd->dd_DriverLock.sem), B_SYSTEM_TEAM);
  // A CRTC count of 1 is a free lock. The vertical-blank count of 0 makes the next caller sleep
  // until a blank comes.
  int32 count = 0;
  get_sem_count(info()->ci_CRTCLock, &count);
  EXPECT_EQ(count, 1);
  get_sem_count(info()->ci_VBlankLock, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(Lifecycle, UnknownNameIsNotFound) {
  start();
  void* handle = nullptr;
  EXPECT_EQ(graphics_device_hooks.open("graphics/8086_7125_000900", 0, &handle), B_NAME_NOT_FOUND);
  EXPECT_EQ(handle, nullptr);
}

// The frame buffer is mapped again without write combining when the first try is refused. The area
// keeps its name, so callers notice no difference.
TEST_F(Lifecycle, FailedWriteCombiningFallsBackToAPlainMapping) {
  options.failWriteCombining = true;
  open();
  EXPECT_NE(info()->ci_BaseAddr0, nullptr);
  EXPECT_TRUE(sim_area_exists("8086_7125_000100 framebuffer"));
}

// A refused interrupt handler does not fail the open. ci_IRQEnabled stays 0, the interrupt is
// reported as unhandled, and mode setting still works.
TEST_F(Lifecycle, FailedInterruptInstallLeavesAWorkingDeviceWithoutInterrupts) {
  options.failInterruptInstall = true;
  open();
  EXPECT_EQ(info()->ci_IRQEnabled, 0u);
  sim_set_reg32(0, 0x20A4, 0x80);
  EXPECT_EQ(sim_raise_interrupt(sim_interrupt_line(0)), B_UNHANDLED_INTERRUPT);
  display_mode mode = listed(7, B_SPACE_CMAP8);
  EXPECT_EQ(control(I810_SET_DISPLAY_MODE, &mode), B_OK);
}

TEST_F(Lifecycle, DisplayCacheFollowsBit0OfRegister3000) {
  // 0xFE has every bit but bit 0 set and must still give no cache, which shows that the other bits
  // are ignored.
  for (uint8 value : {0x00, 0x01, 0xFE}) {
    options.regs3000 = value;
    open();
    EXPECT_EQ(info()->ci_DisplayCache, (value & 1) ? 0x400000u : 0u) << int(value);
    TearDown();
  }
}

TEST_F(Lifecycle, ReadAndWriteAreNotAllowed) {
  open();
  char data[8];
  size_t length = sizeof data;
  EXPECT_EQ(graphics_device_hooks.read(cookie, 0, data, &length), B_NOT_ALLOWED);
  // The length is set to 0 along with the error, so a caller that looks only at the length sees
  // that nothing was transferred.
  EXPECT_EQ(length, 0u);
  length = sizeof data;
  EXPECT_EQ(graphics_device_hooks.write(cookie, 0, data, &length), B_NOT_ALLOWED);
  EXPECT_EQ(length, 0u);
}

class Control : public DriverTest {};

TEST_F(Control, SignatureAndSharedAreas) {
  open();
  // Exactly the 15 letters and the terminator; a longer copy would run into the closed page.
  EdgeBuffer signature(16);
  EXPECT_EQ(control(I810_GET_ACCELERANT_SIGNATURE, signature.data()), B_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(signature.data()), "i810.accelerant");

  // 2 is a wrong magic number, and -5 marks the ids so that a refused call can be seen to have
  // left them alone.
  i810_get_private_data data = {2, -5, -5};
  EXPECT_EQ(control(I810_GET_PRIVATE_DATA, &data), B_DEV_INVALID_IOCTL);
  EXPECT_EQ(data.shared_ro, -5);
  EXPECT_EQ(data.shared_rw, -5);
  data.magic = I810_PRIVATE_DATA_MAGIC;
  EXPECT_EQ(control(I810_GET_PRIVATE_DATA, &data), B_OK);
  EXPECT_EQ(data.shared_ro, find_area("8086_7125_000100 shared (RO)"));
  EXPECT_EQ(data.shared_rw, find_area("8086_7125_000100 shared (R/W)"));
  EXPECT_EQ(control(12345, &data), B_DEV_INVALID_IOCTL);
}

// First the argument itself is bad, then records that are readable but point to bad memory. The
// driver has to check the inner pointers as well as the outer one.
TEST_F(Control, BadPointersAreRefusedForEveryCodeThatReadsOrWrites) {
  open();
  for (uint32 code :
       {I810_GET_ACCELERANT_SIGNATURE, I810_GET_PRIVATE_DATA, I810_GET_PCI, I810_SET_PCI,
        I810_GET_MODE_COUNT, I810_GET_MODE_LIST, I810_PROPOSE_DISPLAY_MODE, I810_SET_DISPLAY_MODE,
        I810_GET_FRAME_BUFFER_CONFIG, I810_GET_PIXEL_CLOCK_LIMITS, I810_SET_INDEXED_COLORS,
        I810_DPMS_MODE, I810_SET_DPMS_MODE, I810_SET_CURSOR_SHAPE, I810_SHOW_CURSOR})
    EXPECT_EQ(control(code, kBadPointer), B_BAD_ADDRESS) << code;
  // Records holding bad pointers.
  display_mode mode = listed(7, B_SPACE_CMAP8);
  i810_propose_mode propose = {&mode, &mode, static_cast<display_mode*>(kBadPointer)};
  EXPECT_EQ(control(I810_PROPOSE_DISPLAY_MODE, &propose), B_BAD_ADDRESS);
  i810_pixel_clock_limits limits = {static_cast<display_mode*>(kBadPointer), 0, 0};
  EXPECT_EQ(control(I810_GET_PIXEL_CLOCK_LIMITS, &limits), B_BAD_ADDRESS);
  // An 8-bit mode is set first because in deeper modes the palette call returns B_OK without
  // loading colours, and the bad pointer might go unnoticed.
  ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &mode), B_OK);
  i810_set_indexed_colors colors = {4, 0, static_cast<const uint8*>(kBadPointer)};
  EXPECT_EQ(control(I810_SET_INDEXED_COLORS, &colors), B_BAD_ADDRESS);
  uint8 mask[128] = {};
  // The first mask is good and the second bad, so checking just one of them would not be enough.
  i810_set_cursor_shape shape = {32, 32, 0, 0, mask, static_cast<const uint8*>(kBadPointer)};
  EXPECT_EQ(control(I810_SET_CURSOR_SHAPE, &shape), B_BAD_ADDRESS);
  // The mode list goes only to a buffer that holds all of it.
  EdgeBuffer tooSmall(sizeof(display_mode) * 59);
  // Room for 59 of the 60 modes: the last record would land on the closed page, and the call must
  // report that and not crash.
  EXPECT_EQ(control(I810_GET_MODE_LIST, tooSmall.data()), B_BAD_ADDRESS);
}

TEST_F(Control, ConfigurationAccessStaysInsideTheDevicesSpace) {
  open();
  i810_get_set_pci id = {0, 4, 0};
  ASSERT_EQ(control(I810_GET_PCI, &id), B_OK);
  // The device id is in the upper half and the vendor id in the lower one, as PCI lays out the
  // first word.
  EXPECT_EQ(id.value, 0x71258086u);
  // An access must end at or before 0x100: 0xFC + 4 just fits, 0xFD + 4 does not. 0xFFFFFFFF + 2
  // wraps to 1 in 32 bits, so checking the sum alone would let it through. Cut to a byte, 0x1FC
  // would look like 0xFC and size 0x104 like 4.
  struct Case {
    uint32 offset, size;
    status_t result;
  } cases[] = {{0, 4, B_OK},
               {0, 2, B_OK},
               {0xFF, 1, B_OK},
               {0xFC, 4, B_OK},
               {0xFD, 4, B_BAD_VALUE},
               {0xFE, 4, B_BAD_VALUE},
               {0x100, 1, B_BAD_VALUE},
               {0x1FC, 4, B_BAD_VALUE},
               {0, 3, B_BAD_VALUE},
               {0, 0, B_BAD_VALUE},
               {0, 0x104, B_BAD_VALUE},
               {0xFFFFFFFF, 2, B_BAD_VALUE}};
  for (const Case& c : cases) {
    i810_get_set_pci pci = {c.offset, c.size, 0xDEADBEEF};
    EXPECT_EQ(control(I810_GET_PCI, &pci), c.result) << c.offset << "/" << c.size;
    // The record is filled again because the read may have changed its value. Writes must accept
    // and refuse the same ranges as reads.
    pci = {c.offset, c.size, 0x5A5A5A5A};
    EXPECT_EQ(control(I810_SET_PCI, &pci), c.result) << c.offset << "/" << c.size;
  }
  i810_get_set_pci write = {0x40, 2, 0x1234};
  ASSERT_EQ(control(I810_SET_PCI, &write), B_OK);
  EXPECT_EQ(sim_config(0, 0x40) & 0xFFFF, 0x1234u);
}

TEST_F(Control, ModeCountListAndLimits) {
  open();
  uint32 count = 0;
  ASSERT_EQ(control(I810_GET_MODE_COUNT, &count), B_OK);
  EXPECT_EQ(count, 60u);
  // Sized for exactly 60 records, so writing one more would fault.
  EdgeBuffer list(sizeof(display_mode) * 60);
  ASSERT_EQ(control(I810_GET_MODE_LIST, list.data()), B_OK);
  EXPECT_EQ(memcmp(list.data(), device()->di_DispModes, sizeof(display_mode) * 60), 0);

  display_mode mode = mode_list[7];
  i810_pixel_clock_limits limits = {&mode, 0, 0};
  ASSERT_EQ(control(I810_GET_PIXEL_CLOCK_LIMITS, &limits), B_OK);
  // The low limit is the clock for 48 frames a second: 1344 x 806 x 48 / 1000 = 51,996 kHz. The
  // high one is the fixed cap that the proposals also meet.
  EXPECT_EQ(limits.low, 1344u * 806 * 48 / 1000);
  EXPECT_EQ(limits.high, 230000u);
}

TEST_F(Control, ProposalsAdjustTheTargetAndReportWhyTheyFail) {
  open();
  // Timing 0's h sync start is raised past the high bound.
  display_mode t0 = mode_list[0], low = t0, high = t0;
  // Target and both bounds are equal, so an adjustment by the driver puts the target outside them.
  // It reports B_BAD_VALUE but leaves the adjusted value for the caller to see.
  i810_propose_mode args = {&t0, &low, &high};
  EXPECT_EQ(control(I810_PROPOSE_DISPLAY_MODE, &args), B_BAD_VALUE);
  EXPECT_EQ(t0.timing.h_sync_start, 656);
  // 32-bit: refused, yet adjusted.
  display_mode deep = mode_list[2];
  deep.space = low.space = high.space = B_SPACE_RGB32;
  low = high = deep;
  // The bounds leave 2000 kHz either way, so a slight change of clock cannot be the reason for the
  // refusal.
  low.timing.pixel_clock -= 2000;
  high.timing.pixel_clock += 2000;
  args = {&deep, &low, &high};
  EXPECT_EQ(control(I810_PROPOSE_DISPLAY_MODE, &args), B_ERROR);
  EXPECT_EQ(deep.timing.v_sync_start, 481);
  // A virtual height beyond the memory is reduced.
  display_mode tall = mode_list[7];
  tall.virtual_height = 8000;
  low = high = tall;
  // A low bound of 0 allows the height to shrink; with the bound at 8000 the reduced height would
  // count as out of range.
  low.virtual_height = 0;
  args = {&tall, &low, &high};
  EXPECT_EQ(control(I810_PROPOSE_DISPLAY_MODE, &args), B_OK);
  // At 1024 bytes a row, 4 MiB holds 4096 rows, so the 8000 asked for come down to 4096.
  EXPECT_EQ(tall.virtual_height, (4u << 20) / 1024);
  // Not even one screen fits: B_ERROR.
  display_mode huge = mode_list[29];
  huge.space = B_SPACE_RGB16;
  low = high = huge;
  // The clock bounds are opened wide so that a capped clock cannot be the cause of the failure.
  low.timing.pixel_clock = 0;
  high.timing.pixel_clock = 300000;
  args = {&huge, &low, &high};
  EXPECT_EQ(control(I810_PROPOSE_DISPLAY_MODE, &args), B_ERROR);
  // An unknown colour space has no bytes per pixel to work with.
  display_mode odd = mode_list[7];
  odd.space = 0x7777;
  low = high = odd;
  args = {&odd, &low, &high};
  // The proposal and the mode set below must refuse it alike, or a mode turned down by one could
  // slip in through the other.
  EXPECT_EQ(control(I810_PROPOSE_DISPLAY_MODE, &args), B_BAD_VALUE);
  EXPECT_EQ(control(I810_SET_DISPLAY_MODE, &odd), B_BAD_VALUE);
  // The clock is capped at 230000 kHz: one below it stays as it was.
  const struct {
    uint32 asked, given;
  } clocks[] = {{229999, 229999}, {230000, 230000}, {230001, 230000}};
  for (const auto& c : clocks) {
    display_mode fast = mode_list[24];
    fast.timing.pixel_clock = c.asked;
    low = high = fast;
    // With bounds of 0 and 300000 the capped clock stays in range, so 230001 comes back as 230000
    // with B_OK.
    low.timing.pixel_clock = 0;
    high.timing.pixel_clock = 300000;
    args = {&fast, &low, &high};
    EXPECT_EQ(control(I810_PROPOSE_DISPLAY_MODE, &args), B_OK) << c.asked;
    EXPECT_EQ(fast.timing.pixel_clock, c.given) << c.asked;
  }
}

TEST_F(Control, SettingAModeProgramsTheDeviceAndReportsTheFrameBuffer) {
  open();
  display_mode mode = listed(7, B_SPACE_CMAP8);
  sim_set_reg32(0, 0x20A4, 0xFFFF);  // events pending while the mode changes
  ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &mode), B_OK);
  EXPECT_EQ(sim_reg32(0, 0x20A4) & 0xFFFF, 0u) << "acknowledged after the change";
  for (sem_id lock : {info()->ci_CRTCLock, info()->ci_CLUTLock}) {
    int32 count = 0;
    ASSERT_EQ(get_sem_count(lock, &count), B_OK);
    EXPECT_EQ(count, 1) << "each lock taken and given back once";
  }
  // The vertical-blank handler takes the display-start values from this copy, so it has to match
  // the mode just set.
  EXPECT_EQ(ctl()->cc_ModeRegs.mr_BytesPerRow, 1024) << "the image kept for the blanks";
  EXPECT_EQ(memcmp(&info()->ci_CurDispMode, &mode, sizeof mode), 0);
  EXPECT_EQ(info()->ci_BytesPerRow, 1024);
  EXPECT_EQ(info()->ci_Depth, 8);
  // The display start follows the buffer's place in the pool.
  uint32 a = info()->ci_FBBase;
  // The start address is spread over registers: bits 2 to 9 in 0x0D, 10 to 17 in 0x0C, 18 to 23 in
  // 0x40 along with 0x80. A base of 0x100000 gives 0x00, 0x00 and 0x84.
  EXPECT_EQ(sim_crtc(0, 0x0D), (a >> 2) & 0xFF);
  EXPECT_EQ(sim_crtc(0, 0x0C), (a >> 10) & 0xFF);
  EXPECT_EQ(sim_crtc(0, 0x40), ((a >> 18) & 0x3F) | 0x80);
  EXPECT_EQ(sim_seq(0, 1) & 0x20, 0);  // screen on again
  i810_frame_buffer_config config;
  ASSERT_EQ(control(I810_GET_FRAME_BUFFER_CONFIG, &config), B_OK);
  // The processor's pointer and the bus address use the same offset into the aperture; just the
  // base differs.
  EXPECT_EQ(config.frame_buffer, static_cast<uint8*>(info()->ci_BaseAddr0) + a);
  const uintptr_t aperture = device()->di_PCI.u.h0.base_registers_pci[0];
  EXPECT_EQ(config.frame_buffer_dma, reinterpret_cast<uint8*>(aperture) + a)
      << "as the bus sees it";
  EXPECT_EQ(config.bytes_per_row, 1024u);
}

TEST_F(Control, FailedModeSetsKeepTheOldModeAndBuffer) {
  open();
  // Refused while no buffer is held: there is none to allocate again.
  display_mode first = listed(7, B_SPACE_CMAP8);
  first.virtual_height = 8000;
  sim_take_output();
  EXPECT_NE(control(I810_SET_DISPLAY_MODE, &first), B_OK);
  EXPECT_EQ(sim_take_output().find("YIKES"), std::string::npos);
  // A size of 0 marks that no buffer is held, so the failure path has nothing to allocate again
  // and must not report a failed retry.
  EXPECT_EQ(info()->ci_FBMemSpec.ms_MR_Size, 0u);
  display_mode good = listed(7, B_SPACE_CMAP8);
  ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &good), B_OK);
  // Base and register image are kept to show that the failures below change neither.
  const uint32 base = info()->ci_FBBase;
  const mode_regs image = ctl()->cc_ModeRegs;
  // Listed, but no watermark for its clock at 16 bits.
  display_mode noWatermark = listed(23, B_SPACE_RGB16);
  // Refused with -1 for want of a watermark, although the mode is in the list: being listed does
  // not promise that a mode can be set.
  EXPECT_EQ(control(I810_SET_DISPLAY_MODE, &noWatermark), -1);
  // The pool cannot hold the buffer: the old one is allocated again.
  display_mode tooBig = good;
  tooBig.virtual_height = 8000;
  EXPECT_NE(control(I810_SET_DISPLAY_MODE, &tooBig), B_OK);
  const std::string refused = sim_take_output();
  EXPECT_NE(refused.find("+++!!! Display buffer allocation failed"), std::string::npos);
  EXPECT_EQ(refused.find("YIKES"), std::string::npos) << "the old buffer was allocated again";
  // The buffer must come back at the same address, since the display still shows that memory and
  // the register image still points there.
  EXPECT_EQ(info()->ci_FBBase, base);
  EXPECT_EQ(info()->ci_FBMemSpec.ms_MR_Size, 1024u * 768);
  EXPECT_EQ(memcmp(&ctl()->cc_ModeRegs, &image, sizeof image), 0);
  EXPECT_EQ(memcmp(&info()->ci_CurDispMode, &good, sizeof good), 0);
  // The old buffer still works for the next set.
  EXPECT_EQ(control(I810_SET_DISPLAY_MODE, &good), B_OK);
  EXPECT_EQ(info()->ci_FBBase, base);
}

TEST_F(Control, IndexedColoursOnlyIn8BitModesWrappingAndClipped) {
  open();
  std::vector<uint8> colors(10000 * 3);
  // Steps of 7 give neighbouring bytes different values, so a shift by one byte or one entry would
  // be noticed.
  for (size_t i = 0; i < colors.size(); i++) colors[i] = static_cast<uint8>(i * 7);
  display_mode sixteen = listed(7, B_SPACE_RGB16);
  ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &sixteen), B_OK);
  // In a 16-bit mode the call succeeds but loads nothing. Entry 10 would otherwise hold 21, the
  // byte at index 3.
  i810_set_indexed_colors args = {4, 10, colors.data() + 3};
  EXPECT_EQ(control(I810_SET_INDEXED_COLORS, &args), B_OK);
  uint8 rgb[3];
  sim_palette(0, 10, rgb);
  EXPECT_EQ(rgb[0], 0);

  display_mode eight = listed(7, B_SPACE_CMAP8);
  ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &eight), B_OK);
  uint8 after[3];
  // Entry 1 is remembered because three colours from 0xFE fill 0xFE, 0xFF and 0; a fourth would
  // land here.
  sim_palette(0, 1, after);
  args = {3, 0x1FE, colors.data()};  // first is a byte: 0xFE, then 0xFF, 0
  ASSERT_EQ(control(I810_SET_INDEXED_COLORS, &args), B_OK);
  for (int i = 0; i < 3; i++) {
    sim_palette(0, (0xFE + i) & 0xFF, rgb);
    EXPECT_EQ(rgb[0], colors[i * 3]);
    EXPECT_EQ(rgb[2], colors[i * 3 + 2]);
  }
  sim_palette(0, 1, rgb);
  EXPECT_EQ(rgb[0], after[0]) << "no fourth entry";
  int32 clut = 0;
  ASSERT_EQ(get_sem_count(info()->ci_CLUTLock, &clut), B_OK);
  EXPECT_EQ(clut, 1) << "the palette lock taken and given back once";
  // A count of 257 or 10 000 writes 256 entries from a buffer of exactly
  // that size.
  EdgeBuffer exact(256 * 3);
  // The buffer ends after 256 colours, so a count that was not cut to 256 would read into the
  // closed page.
  memcpy(exact.data(), colors.data(), 256 * 3);
  args = {257, 0, exact.data()};
  EXPECT_EQ(control(I810_SET_INDEXED_COLORS, &args), B_OK);
  args = {10000, 0, exact.data()};
  EXPECT_EQ(control(I810_SET_INDEXED_COLORS, &args), B_OK);
  sim_palette(0, 255, rgb);
  EXPECT_EQ(rgb[1], colors[255 * 3 + 1]);
}

TEST_F(Control, DpmsStatesReadAndWriteTheSyncBits) {
  open();
  // Rows go from state to register bits to the state read back. Each off state is followed by on,
  // so the screen must come back. State 3 is no state of its own: it acts as on and reads back as
  // 1.
  struct Case {
    uint32 state, bits, read;
    bool screenOff;
  } cases[] = {{2, 0x20000, 2, true}, {1, 0, 1, false}, {4, 0x80000, 4, true}, {1, 0, 1, false},
               {8, 0xA0000, 8, true}, {1, 0, 1, false}, {3, 0, 1, false}};
  // Timing 3 has positive h and v sync, timing 7 neither.
  for (auto timing : {std::make_pair(3, 0x50000u), std::make_pair(7, 0u)}) {
    display_mode mode = listed(timing.first, B_SPACE_CMAP8);
    ASSERT_EQ(control(I810_SET_DISPLAY_MODE, &mode), B_OK);
    for (const Case& c : cases) {
      // Loaded with ones in bits 16 to 19, so that old sync bits left behind would show, while the
      // lower 16 bits must survive.
      sim_set_reg32(0, 0x5000, 0x000F0F0F);
      uint32 state = c.state;
      ASSERT_EQ(control(I810_SET_DPMS_MODE, &state), B_OK);
      // Sync polarity and power state share the upper bits: timing 3 in state 2 gives 0x0F0F +
      // 0x50000 + 0x20000 = 0x70F0F. Reading the state back must ignore the polarity part.
      EXPECT_EQ(sim_reg32(0, 0x5000), 0x00000F0Fu | timing.second | c.bits) << c.state;
      EXPECT_EQ((sim_seq(0, 1) & 0x20) != 0, c.screenOff) << c.state;
      uint32 read = 0;
      ASSERT_EQ(control(I810_DPMS_MODE, &read), B_OK);
      EXPECT_EQ(read, c.read);
    }
  }
}

TEST_F(Control, CursorShapesAreCheckedAndLaidOutInTwoPlanes) {
  open();
  uint8 mask[128] = {};
  // Zero and oversized dimensions, including 33, one past the limit, and a good width with a
  // height of 0, so both dimensions have to be checked.
  for (auto size : {std::make_pair(0, 0), std::make_pair(64, 64), std::make_pair(33, 8),
                    std::make_pair(8, 0)}) {
    i810_set_cursor_shape shape = {
        static_cast<uint16>(size.first), static_cast<uint16>(size.second), 0, 0, mask, mask};
    EXPECT_EQ(control(I810_SET_CURSOR_SHAPE, &shape), B_BAD_VALUE) << size.first;
  }
  // 12 x 3: two bytes a row, read from buffers of exactly 6 bytes.
  EdgeBuffer andMask(6), xorMask(6);
  for (int i = 0; i < 6; i++) {
    andMask.data()[i] = static_cast<uint8>(0x10 + i);
    xorMask.data()[i] = static_cast<uint8>(0x20 + i);
  }
  i810_set_cursor_shape shape = {12, 3, 5, 6, andMask.data(), xorMask.data()};
  ASSERT_EQ(control(I810_SET_CURSOR_SHAPE, &shape), B_OK);
  const uint8* page = device()->di_CursorBase;
  for (int r = 0; r < 32; r++) {
    for (int c = 0; c < 4; c++) {
      // Rows are stored in pairs of 16 bytes: two rows of the AND mask, 4 bytes each, then the
      // same two rows of the XOR mask. Row 3, byte 1 is at 16 + 4 + 1 = 21, and its XOR byte at
      // 29.
      int at = 16 * (r / 2) + 4 * (r % 2) + c;
      bool inside = r < 3 && c < 2;
      // Bytes outside the shape get AND 0xFF and XOR 0, the pair that leaves the screen as it is.
      EXPECT_EQ(page[at], inside ? 0x10 + r * 2 + c : 0xFF) << r << "," << c;
      EXPECT_EQ(page[at + 8], inside ? 0x20 + r * 2 + c : 0) << r << "," << c;
    }
  }
  EXPECT_EQ(ctl()->cc_MouseHotX, 5);
  EXPECT_EQ(ctl()->cc_MouseHotY, 6);
  // Every size from 1 x 1 to 32 x 32 reads exactly its bytes, whole rows
  // of 8 pixels, and lays them out the same way.
  for (auto size :
       {std::make_pair(1, 1), std::make_pair(8, 2), std::make_pair(9, 1), std::make_pair(32, 32)}) {
    // The width is rounded up to whole bytes: 9 pixels take 2 bytes a row, so a 9 x 1 shape reads
    // exactly 2 bytes.
    const int perRow = (size.first + 7) / 8, bytes = perRow * size.second;
    EdgeBuffer ands(bytes), xors(bytes);
    for (int i = 0; i < bytes; i++) {
      // The masks get different patterns so that swapped planes would show. Values past 255 wrap,
      // and the comparison below uses the same cast.
      ands.data()[i] = static_cast<uint8>(3 * i + 1);
      xors.data()[i] = static_cast<uint8>(5 * i + 2);
    }
    shape = {static_cast<uint16>(size.first),
             static_cast<uint16>(size.second),
             0,
             0,
             ands.data(),
             xors.data()};
    ASSERT_EQ(control(I810_SET_CURSOR_SHAPE, &shape), B_OK) << size.first;
    for (int r = 0; r < 32; r++) {
      for (int c = 0; c < 4; c++) {
        const int at = 16 * (r / 2) + 4 * (r % 2) + c, i = r * perRow + c;
        const bool inside = r < size.second && c < perRow;
        ASSERT_EQ(page[at], inside ? static_cast<uint8>(3 * i + 1) : 0xFF) << size.first;
        ASSERT_EQ(page[at + 8], inside ? static_cast<uint8>(5 * i + 2) : 0) << size.first;
      }
    }
  }
  shape = {12, 3, 5, 6, andMask.data(), xorMask.data()};
  // Bit 8 is on beforehand, so the test sees it cleared: 0x123457FF becomes 0x123456FF and the
  // other bits stay.
  sim_set_reg32(0, 0x70008, 0x123457FF);
  ASSERT_EQ(control(I810_SET_CURSOR_SHAPE, &shape), B_OK);
  EXPECT_EQ(sim_reg32(0, 0x70008), 0x123456FFu) << "the pipe word as it was, bit 8 cleared";
  for (int at = 256; at < 512; at++) ASSERT_EQ(page[at], 0) << "past the 32 rows at " << at;
  int32 clut = 0;
  ASSERT_EQ(get_sem_count(info()->ci_CLUTLock, &clut), B_OK);
  EXPECT_EQ(clut, 1);
  // The shape's address goes to the register without its low 8 bits, so the shape has to start on
  // a 256-byte boundary.
  EXPECT_EQ(sim_reg32(0, 0x70084), info()->ci_CursorBase_DMA & 0xFFFFFF00);
  EXPECT_EQ(sim_reg32(0, 0x70008) & 0x100, 0u);
  // The cursor's white and black go to the extended palette, not over
  // entries 4 and 5 of the main one.
  uint8 rgb[3];
  sim_extended_palette(0, 4, rgb);
  EXPECT_EQ(rgb[0], 0xFF);
  sim_extended_palette(0, 5, rgb);
  EXPECT_EQ(rgb[0], 0x00);
  sim_palette(0, 4, rgb);
  EXPECT_EQ(rgb[0], 0x00);
}

TEST_F(Control, CursorMovesCarrySignBitsAndShowSwitchesBit12) {
  open();
  uint8 mask[128] = {};
  // A new shape puts the cursor where it stands, seen from its new hot spot.
  ctl()->cc_MousePosX = 40;
  ctl()->cc_MousePosY = 30;
  i810_set_cursor_shape shape = {16, 16, 10, 20, mask, mask};
  ASSERT_EQ(control(I810_SET_CURSOR_SHAPE, &shape), B_OK);
  // 40 - 10 = 30 goes into the low half and 30 - 20 = 10 into the high half. No separate move call
  // is needed after a new shape.
  EXPECT_EQ(sim_reg32(0, 0x70088), 30u | (10u << 16));
  // With the hot spot at 10,20, a position is stored as a size and a sign bit, not in two's
  // complement. x = 3 gives -7, stored as 7 with 0x8000; y = 0 gives -20, stored as 20 in the high
  // half with 0x80000000.
  struct Case {
    int16 x, y;
    uint32 reg;
  } cases[] = {{10, 20, 0},
               {15, 27, 5 | (7 << 16)},
               {3, 27, 7 | 0x8000 | (7 << 16)},
               {15, 0, 5 | (20 << 16) | 0x80000000},
               {0, 0, 10 | 0x8000 | (20 << 16) | 0x80000000}};
  for (const Case& c : cases) {
    // The position is handed over in the shared control record, which is why the move call needs
    // no argument.
    ctl()->cc_MousePosX = c.x;
    ctl()->cc_MousePosY = c.y;
    ASSERT_EQ(control(I810_MOVE_CURSOR, nullptr), B_OK);
    EXPECT_EQ(sim_reg32(0, 0x70088), c.reg) << c.x << "," << c.y;
  }
  uint8 on = 1;
  ASSERT_EQ(control(I810_SHOW_CURSOR, &on), B_OK);
  EXPECT_NE(sim_reg32(0, 0x70008) & 0x1000, 0u);
  on = 0;
  ASSERT_EQ(control(I810_SHOW_CURSOR, &on), B_OK);
  EXPECT_EQ(sim_reg32(0, 0x70008) & 0x1000, 0u);
}

// The expected rows fit reference x 4 x (m + 2) / ((n + 2) x 2^p). For 65000: 24000 x 4 x 65 / (6
// x 16) = 65000. 25175 cannot be met exactly, and the search settles on about 25153.8.
TEST(ClockSelect, KnownDivisorsForTheReferenceClock) {
  struct Case {
    float target;
    int32 m, n, p;
    int actual;
  } cases[] = {{36000, 34, 1, 5, 36000}, {40000, 18, 1, 4, 40000},   {25175, 107, 11, 5, 25153},
               {65000, 63, 4, 4, 65000}, {108000, 25, 1, 3, 108000}, {162000, 25, 2, 2, 162000}};
  for (const Case& c : cases) {
    float actual = 0;
    int32 m = 0, n = 0, p = 0;
    ASSERT_TRUE(ClockSelect(24000.0f, c.target, &actual, &m, &n, &p));
    EXPECT_EQ(m, c.m) << c.target;
    EXPECT_EQ(n, c.n) << c.target;
    EXPECT_EQ(p, c.p) << c.target;
    // The cast drops the fraction, so 25153.8 compares as 25153.
    EXPECT_EQ(static_cast<int>(actual), c.actual) << c.target;
  }
  // Outside 6250 to 230000 kHz the search says so and tries anyway; no
  // clock or no reference finds nothing.
  sim_reset(SimOptions());
  // The pairs sit on both sides of each limit: 6250 and 230000 themselves are in range and give no
  // warning. The result of the search is not checked here, just the message.
  for (auto warned : {std::make_pair(6249.0f, true), std::make_pair(6250.0f, false),
                      std::make_pair(230000.0f, false), std::make_pair(230001.0f, true)}) {
    float actual = 0;
    int32 m = 0, n = 0, p = 0;
    ClockSelect(24000.0f, warned.first, &actual, &m, &n, &p);
    EXPECT_EQ(sim_take_output().find("out of range; trying anyway...") != std::string::npos,
              warned.second)
        << warned.first;
  }
  float actual = 0;
  int32 m = 0, n = 0, p = 0;
  // A zero target or a zero reference must return false, with no divisors to rely on.
  EXPECT_FALSE(ClockSelect(24000.0f, 0, &actual, &m, &n, &p));
  EXPECT_FALSE(ClockSelect(0, 36000.0f, &actual, &m, &n, &p));
  // Empties the log so that these warnings do not turn up in a later test's output.
  sim_take_output();
}

}  // namespace
