// The simulated kernel and machine: the register file's VGA state
// machines, physical memory behind areas, checked copies, guard pages,
// driver settings, the pool module and the PCI bus.
#include <KernelExport.h>
#include <PCI.h>
#include <SimMachine.h>
#include <genpool_module.h>

#include <gtest/gtest.h>

#include <string.h>

namespace {

using namespace simkernel;

// Drives the simulated kernel through the calls a driver uses and checks the outcome with the sim_
// functions. SetUp builds a fresh standard machine for each test, so device 0 is the graphics
// controller and bus index 0 the host bridge; a test that needs other options changes them and
// calls sim_reset again. regs() maps the controller's registers on first use and keeps the address
// for the rest of the test, so a reset must not come between its uses. TearDown discards captured
// debug output.
class Machine : public ::testing::Test {
 protected:
  SimOptions options;
  void SetUp() override { sim_reset(options); }
  void TearDown() override { sim_take_output(); }

  // The register aperture of the first graphics controller, mapped.
  uint8* regs() {
    if (fRegs == nullptr) {
      pci_info info;
      // Index 0 is the bridge, so the graphics controller is at 1.
      pci()->get_nth_pci_info(1, &info);
      void* address = nullptr;
      EXPECT_GT(map_physical_memory("regs", info.u.h0.base_registers[1], 0x80000,
                                    B_ANY_KERNEL_ADDRESS, B_READ_AREA | B_WRITE_AREA, &address),
                0);
      fRegs = static_cast<uint8*>(address);
    }
    return fRegs;
  }

  pci_module_info* pci() {
    module_info* module = nullptr;
    EXPECT_EQ(get_module(B_PCI_MODULE_NAME, &module), B_OK);
    put_module(B_PCI_MODULE_NAME);
    return reinterpret_cast<pci_module_info*>(module);
  }

 private:
  uint8* fRegs = nullptr;
};

TEST_F(Machine, StatusPortTogglesRetraceAndResetsTheAttributeFlipFlop) {
  // Later readings are compared with this one, so the test does not depend on the bit's starting
  // level.
  uint8 first = read_reg8(regs(), 0x3DA) & 0x08;
  EXPECT_NE(read_reg8(regs(), 0x3DA) & 0x08, first);
  EXPECT_EQ(read_reg8(regs(), 0x3DA) & 0x08, first);
  write_reg8(regs(), 0x3C0, 0x13);  // index
  read_reg8(regs(), 0x3DA);         // back to index state
  // Had the read not reset the flip-flop, 0x05 would land in attribute 0x13 and 0x77 would become
  // an index.
  write_reg8(regs(), 0x3C0, 0x05);  // index again
  write_reg8(regs(), 0x3C0, 0x77);  // data
  EXPECT_EQ(sim_attr(0, 0x05), 0x77);
  EXPECT_EQ(sim_attr(0, 0x13), 0x00);
}

TEST_F(Machine, IndexedPortsTakeIndexAndDataInOneWrite) {
  struct Case {
    uint32 port;
    uint8 (*read)(int, int);
  } cases[] = {{0x3C4, sim_seq}, {0x3CE, sim_gcr}, {0x3D4, sim_crtc}};
  for (const Case& c : cases) {
    // Written low byte first: 0x11 goes to the index port and 0xA5 to the data port after it.
    write_reg16(regs(), c.port, 0xA511);
    EXPECT_EQ(c.read(0, 0x11), 0xA5) << c.port;
    write_reg8(regs(), c.port, 0x11);
    EXPECT_EQ(read_reg8(regs(), c.port + 1), 0xA5) << c.port;
  }
  // The DAC steps through red, green, blue and on to the next entry.
  write_reg8(regs(), 0x3C8, 255);
  // Three bytes fill entry 255; the fourth wraps to the red of entry 0.
  for (uint8 v : {1, 2, 3, 4}) write_reg8(regs(), 0x3C9, v);
  uint8 rgb[3];
  sim_palette(0, 255, rgb);
  EXPECT_EQ(rgb[2], 3);
  sim_palette(0, 0, rgb);
  EXPECT_EQ(rgb[0], 4);
  // With bit 8 of 0x70008 set, the DAC writes the cursor's palette.
  write_reg32(regs(), 0x70008, 0x100);
  // The lone fourth byte left the DAC at green, so the index is written again to return to red.
  write_reg8(regs(), 0x3C8, 0);
  write_reg8(regs(), 0x3C9, 9);
  sim_extended_palette(0, 0, rgb);
  EXPECT_EQ(rgb[0], 9);
  sim_palette(0, 0, rgb);
  EXPECT_EQ(rgb[0], 4);
  write_reg8(regs(), 0x3C2, 0xE9);
  EXPECT_EQ(read_reg8(regs(), 0x3CC), 0xE9);
}

TEST_F(Machine, IdentityRegisterClearsWrittenOnesAndEveryWriteIsLogged) {
  // Set past the driver's path, where writing these bits would clear them instead.
  sim_set_reg32(0, 0x20A4, 0x00C1);
  write_reg32(regs(), 0x5000, 1);  // cleared from the log below
  sim_clear_write_log(0);
  write_reg16(regs(), 0x20A4, 0x0080);
  EXPECT_EQ(read_reg16(regs(), 0x20A4), 0x0041);
  write_reg32(regs(), 0x10004, 0x12345001);
  EXPECT_EQ(sim_reg32(0, 0x10004), 0x12345001u);
  ASSERT_EQ(sim_write_log(0).size(), 2u);
  EXPECT_EQ(sim_write_log(0)[1].offset, 0x10004u);
  // The log holds the value written, 0x80, not the 0x41 left in the register.
  EXPECT_EQ(sim_last_write(0, 0x20A4), 0x80);
  EXPECT_EQ(sim_last_write(0, 0x5000), -1);
  // The last whole word of the 512 KiB of registers reads back; one past
  // it, nothing.
  const uint32 kSimRegisterBytes = 0x80000;
  sim_set_reg32(0, kSimRegisterBytes - 4, 0xA5A5A5A5);
  EXPECT_EQ(sim_reg32(0, kSimRegisterBytes - 4), 0xA5A5A5A5u);
  // A word here would need byte 0x80000, the first past the end.
  EXPECT_EQ(sim_reg32(0, kSimRegisterBytes - 3), 0u);
  // Configuration words are little-endian: the device id above the vendor's.
  EXPECT_EQ(sim_config(0, 0), 0x71258086u);
}

TEST_F(Machine, AnUnknownDeviceReadsZeroAndHasNoInterruptLine) {
  // The standard machine's one graphics controller is device 0; the host
  // bridge is on the bus too, but is no graphics device.
  for (int dev : {-1, 1}) {
    SCOPED_TRACE(dev);
    sim_set_reg32(dev, 0, 1);
    sim_clear_write_log(dev);
    EXPECT_EQ(sim_reg32(dev, 0), 0u);
    EXPECT_EQ(sim_crtc(dev, 0), 0);
    EXPECT_TRUE(sim_write_log(dev).empty());
    EXPECT_EQ(sim_last_write(dev, 0), -1);
    EXPECT_EQ(sim_config(dev, 0), 0u);
    EXPECT_EQ(sim_interrupt_line(dev), -1);
  }
}

TEST_F(Machine, AreasHavePhysicalPagesThatMappingsAlias) {
  void* contiguous = nullptr;
  area_id a = create_area("c", &contiguous, B_ANY_KERNEL_ADDRESS, 3 * 4096, B_CONTIGUOUS,
                          B_READ_AREA | B_WRITE_AREA);
  ASSERT_GT(a, 0);
  physical_entry map[4];
  ASSERT_EQ(get_memory_map(contiguous, 3 * 4096, map, 4), B_OK);
  // Contiguous pages merge into one entry, and a size of 0 ends the list.
  EXPECT_EQ(map[0].size, 3u * 4096);
  EXPECT_EQ(map[1].size, 0u);
  void* alias = nullptr;
  // Maps the second page by its physical address, so byte 7 of the alias is byte 4096 + 7 of the
  // area.
  ASSERT_GT(map_physical_memory("alias", map[0].address + 4096, 4096, B_ANY_KERNEL_ADDRESS,
                                B_READ_AREA | B_WRITE_AREA, &alias),
            0);
  static_cast<uint8*>(alias)[7] = 0x42;
  EXPECT_EQ(static_cast<uint8*>(contiguous)[4096 + 7], 0x42);
  // Pages of a locked area come in their own order; the map says which.
  void* scattered = nullptr;
  ASSERT_GT(create_area("s", &scattered, B_ANY_KERNEL_ADDRESS, 2 * 4096, B_FULL_LOCK,
                        B_READ_AREA | B_WRITE_AREA),
            0);
  ASSERT_EQ(get_memory_map(scattered, 2 * 4096, map, 4), B_OK);
  EXPECT_EQ(map[0].address, map[1].address + 4096);
  // The two pages are not one ascending run, so they need two entries and one is too few.
  EXPECT_EQ(get_memory_map(scattered, 2 * 4096, map, 1), B_BAD_VALUE);
  EXPECT_EQ(
      map_physical_memory("nowhere", 0x00001000, 4096, B_ANY_KERNEL_ADDRESS, B_READ_AREA, &alias),
      B_BAD_ADDRESS);
  EXPECT_EQ(create_area("odd", &alias, B_ANY_KERNEL_ADDRESS, 100, B_NO_LOCK, B_READ_AREA),
            B_BAD_VALUE);
  // Each round breaks one rule only: a null name with a good size, then a good name with size 0.
  for (const char* name : {static_cast<const char*>(nullptr), "empty"})
    EXPECT_EQ(map_physical_memory(name, map[0].address, name != nullptr ? 0 : 4096,
                                  B_ANY_KERNEL_ADDRESS, B_READ_AREA, &alias),
              B_BAD_VALUE)
        << "a mapping needs a name and a size";
  EXPECT_EQ(map_physical_memory("nowhere to", map[0].address, 4096, B_ANY_KERNEL_ADDRESS,
                                B_READ_AREA, nullptr),
            B_BAD_VALUE);
  EXPECT_EQ(find_area("c"), a);
  EXPECT_EQ(delete_area(a), B_OK);
  EXPECT_EQ(delete_area(a), B_BAD_VALUE);
}

TEST_F(Machine, WriteCombiningCanBeRefused) {
  // SetUp has already built the machine, so the option takes effect only with another reset.
  options.failWriteCombining = true;
  sim_reset(options);
  pci_info info;
  pci()->get_nth_pci_info(1, &info);
  void* address = nullptr;
  EXPECT_LT(map_physical_memory("fb", info.u.h0.base_registers[0], 0x4000000,
                                B_ANY_KERNEL_BLOCK_ADDRESS | B_MTR_WC, B_READ_AREA, &address),
            0);
  // The same range without B_MTR_WC maps, so the flag alone caused the refusal.
  EXPECT_GT(map_physical_memory("fb", info.u.h0.base_registers[0], 0x4000000,
                                B_ANY_KERNEL_BLOCK_ADDRESS, B_READ_AREA, &address),
            0);
}

// Uses no fixture, so it does no sim_reset of its own. The statement runs in a child process,
// where byte 4096 is the first of the rear guard page; volatile keeps the store from being
// optimised away, and the empty pattern accepts any message.
TEST(MachineDeathTest, WritingPastAnAreaFaults) {
  EXPECT_DEATH(
      {
        void* memory = nullptr;
        create_area("edge", &memory, B_ANY_KERNEL_ADDRESS, 4096, B_FULL_LOCK,
                    B_READ_AREA | B_WRITE_AREA);
        static_cast<volatile uint8*>(memory)[4096] = 1;
      },
      "");
}

TEST_F(Machine, CheckedCopiesRefuseBadAddresses) {
  char from[8] = "kernel", to[8] = {};
  EXPECT_EQ(user_memcpy(to, from, 7), B_OK);
  EXPECT_STREQ(to, "kernel");
  EXPECT_EQ(user_memcpy(to, reinterpret_cast<void*>(0x10), 4), B_BAD_ADDRESS);
  EXPECT_EQ(user_memcpy(reinterpret_cast<void*>(0x10), from, 4), B_BAD_ADDRESS);
  EXPECT_EQ(user_memcpy(nullptr, from, 4), B_BAD_ADDRESS);
  // With no bytes to copy, even a null source is accepted.
  EXPECT_EQ(user_memcpy(to, nullptr, 0), B_OK);
}

TEST_F(Machine, DriverSettingsGiveValuesDefaultsAndBareKeys) {
  EXPECT_EQ(load_driver_settings("i810"), nullptr);
  options.haveSettings = true;
  options.settings = "# memory\n  gfxmemsize   8M  # more\nverbose\nother 1\n";
  sim_reset(options);
  void* handle = load_driver_settings("i810");
  ASSERT_NE(handle, nullptr);
  // The third argument is the answer for a missing key, the fourth for a key without a value.
  EXPECT_STREQ(get_driver_parameter(handle, "gfxmemsize", "0", "1"), "8M");
  EXPECT_STREQ(get_driver_parameter(handle, "verbose", "0", "1"), "1");
  EXPECT_STREQ(get_driver_parameter(handle, "missing", "0", "1"), "0");
  // A prefix of gfxmemsize must not match it.
  EXPECT_STREQ(get_driver_parameter(handle, "gfx", "0", "1"), "0");
  EXPECT_STREQ(get_driver_parameter(handle, "other", "0", "1"), "1");
  EXPECT_EQ(unload_driver_settings(handle), B_OK);
}

TEST_F(Machine, PoolPlacesAlignedBlocksAndRefusesWhatDoesNotFit) {
  module_info* module = nullptr;
  ASSERT_EQ(get_module(B_GENPOOL_MODULE_NAME, &module), B_OK);
  genpool_module* pool = reinterpret_cast<genpool_module*>(module);
  genpool_pool_info* info = pool->gpm_AllocPoolInfo();
  info->pi_Size = 0x10000;
  ASSERT_EQ(pool->gpm_CreatePool(info, 8, 0), B_OK);
  genpool_mem_spec a = {}, b = {}, c = {};
  a.ms_PoolID = b.ms_PoolID = c.ms_PoolID = info->pi_PoolID;
  a.ms_MR_Size = 100;
  a.ms_AllocFlags = 3;
  b.ms_MR_Size = 4096;
  // The mask asks for 4096-byte alignment, so the first free byte, 100, rounds up to 4096.
  b.ms_AllocFlags = 4095;
  ASSERT_EQ(pool->gpm_AllocMem(&a), B_OK);
  ASSERT_EQ(pool->gpm_AllocMem(&b), B_OK);
  EXPECT_EQ(a.ms_MR_Offset, 0u);
  EXPECT_EQ(b.ms_MR_Offset, 4096u);
  c.ms_MR_Size = 0x10000;
  EXPECT_EQ(pool->gpm_AllocMem(&c), B_NO_MEMORY);
  ASSERT_EQ(pool->gpm_FreeMem(&a), B_OK);
  c.ms_MR_Size = 4096;
  // With a gone, 0 to 4095 is free again and c fills it exactly up to b.
  ASSERT_EQ(pool->gpm_AllocMem(&c), B_OK);
  EXPECT_EQ(c.ms_MR_Offset, 0u);
  a.ms_MR_Offset = 200;  // no block starts there
  EXPECT_EQ(pool->gpm_FreeMem(&a), B_BAD_VALUE);
  // The pool goes while b and c are still allocated, and its id is read before the record is
  // freed.
  EXPECT_EQ(pool->gpm_DeletePool(info->pi_PoolID), B_OK);
  pool->gpm_FreePoolInfo(info);
  put_module(B_GENPOOL_MODULE_NAME);
}

TEST_F(Machine, ConfigurationSpaceOutsideItsBoundsReadsOnesAndIgnoresWrites) {
  pci_module_info* bus = pci();
  EXPECT_EQ(bus->read_pci_config(0, 1, 0, 0, 4), 0x71258086u);
  EXPECT_EQ(bus->read_pci_config(0, 1, 0, 0xFE, 4), 0xFFFFFFFFu);
  EXPECT_EQ(bus->read_pci_config(0, 1, 0, 0, 3), 0xFFFFFFFFu);
  EXPECT_EQ(bus->read_pci_config(0, 9, 0, 0, 4), 0xFFFFFFFFu);
  bus->write_pci_config(0, 1, 0, 0xFE, 4, 0);
  EXPECT_EQ(bus->read_pci_config(0, 0, 0, 0x70, 1), 0xC0u);
  pci_info info;
  // The standard machine has two devices, so index 2 is the first past the end.
  EXPECT_EQ(bus->get_nth_pci_info(2, &info), B_ERROR);
  EXPECT_EQ(bus->read_io_8(-1), 0xFF);
}

}  // namespace
