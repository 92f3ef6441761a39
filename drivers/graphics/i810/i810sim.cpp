// i810sim: loads the Vidreth driver into the simulated kernel, plays the
// accelerant through the control hook (mode list, a 1024 x 768 x 8 mode,
// palette, cursor), raises vertical-blank interrupts for two waiting
// threads and prints what the driver did and its debugger commands.
// Usage: i810sim [--echo] [driver]
#include <SimMachine.h>

#include "i810.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

using namespace simkernel;

namespace {

// A colour space without a case prints as "?", so a mode in one still gets its line in the list.
const char* space_name(uint32 space) {
  switch (space) {
    case B_SPACE_CMAP8:
      return "8-bit";
    case B_SPACE_RGB15:
      return "15-bit";
    case B_SPACE_RGB16:
      return "16-bit";
    default:
      return "?";
  }
}

// The register image a mode set leaves in the register file.
void print_registers() {
  // Selected indexes, not a run. The display-start registers 0x0C, 0x0D, 0x40 and 0x42, which the
  // vertical-blank handler rewrites, are left out of the dump.
  static const uint8 crtc[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x09, 0x10, 0x11,
                               0x12, 0x13, 0x15, 0x16, 0x30, 0x31, 0x32, 0x33, 0x35, 0x39, 0x41};
  for (uint8 index : crtc) printf("CR%02X %02X\n", index, sim_crtc(0, index));
  for (int i = 0; i <= 0x14; i++) printf("AR%02X %02X\n", i, sim_attr(0, i));
  for (int i = 1; i <= 4; i++) printf("SR%02X %02X\n", i, sim_seq(0, i));
  printf("MISC %02X\n", sim_misc(0));
  printf("PLL %08X\n", sim_reg32(0, 0x6008));
  printf("POST %02X\n", sim_reg32(0, 0x6012) & 0xFF);
  printf("PIPE %08X\n", sim_reg32(0, 0x70008));
  printf("PIPE2 %08X\n", sim_reg32(0, 0x7000C));
  printf("FW_BLC %08X\n", sim_reg32(0, 0x20D8));
}

struct Waiter {
  sem_id sem;
  // Starts as a failure, so a thread counts as woken only once acquire_sem has returned B_OK.
  status_t result = B_ERROR;
};

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  // sim_reset builds the machine from these options, so they are filled in before it runs. The 4M
  // is a total: memory already set aside for graphics is counted in it.
  options.haveSettings = true;
  options.settings = "gfxmemsize 4M\n";
  const char* path = VIDRETH_PATH;
  bool echo = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--echo") == 0) {
      echo = true;
    } else {
      path = argv[i];
    }
  }
  sim_reset(options);

  DriverImage driver;
  std::string error;
  if (sim_load_driver(path, &driver, &error) != B_OK) {
    fprintf(stderr, "i810sim: cannot load %s: %s\n", path, error.c_str());
    return 1;
  }
  // The order matters: init_driver runs only after init_hardware has accepted the machine.
  if (driver.init_hardware() != B_OK || driver.init_driver() != B_OK) {
    fprintf(stderr, "i810sim: the driver did not start\n");
    return 1;
  }
  const char** names = driver.publish_devices();
  for (int i = 0; names[i] != NULL; i++) printf("published %s\n", names[i]);
  if (names[0] == NULL) return 1;
  device_hooks* hooks = driver.find_device(names[0]);
  void* cookie = NULL;
  status_t ret = hooks->open(names[0], 0, &cookie);
  if (ret != B_OK) {
    fprintf(stderr, "i810sim: open failed: 0x%08x\n", (unsigned)ret);
    return 1;
  }

  char signature[32] = {};
  hooks->control(cookie, I810_GET_ACCELERANT_SIGNATURE, signature, sizeof signature);
  printf("accelerant %s\n", signature);
  // The magic number has to match, or the driver refuses the call and leaves both area ids as they
  // are.
  i810_get_private_data shared = {I810_PRIVATE_DATA_MAGIC, 0, 0};
  hooks->control(cookie, I810_GET_PRIVATE_DATA, &shared, sizeof shared);
  printf("shared areas %s\n", shared.shared_ro > 0 && shared.shared_rw > 0 ? "given" : "missing");
  // The accelerant would clone the two areas; in one address space the
  // device record's pointers are the same memory.
  devinfo* di = static_cast<devinfo*>(cookie);
  gfx_card_info* ci = di->di_gfxcardinfo;
  gfx_card_ctl* cc = di->di_gfxcardctl;

  // The count comes first because the list call copies the whole list, so the vector must already
  // hold that many records.
  uint32 count = 0;
  hooks->control(cookie, I810_GET_MODE_COUNT, &count, sizeof count);
  printf("%u modes\n", count);
  std::vector<display_mode> modes(count);
  hooks->control(cookie, I810_GET_MODE_LIST, modes.data(), count * sizeof(display_mode));
  const display_mode* wanted = NULL;
  for (uint32 i = 0; i < count; i++) {
    const display_mode& m = modes[i];
    printf("mode %2u %ux%u %s %u kHz\n", i, m.timing.h_display, m.timing.v_display,
           space_name(m.space), m.timing.pixel_clock);
    // Size and colour space can recur at other refresh rates, so the pixel clock settles the
    // choice. The pointer aims into the vector, which must not grow afterwards.
    if (m.timing.h_display == 1024 && m.timing.v_display == 768 && m.space == B_SPACE_CMAP8 &&
        m.timing.pixel_clock == 65000)
      wanted = &m;
  }
  if (wanted == NULL) return 1;
  ret = hooks->control(cookie, I810_SET_DISPLAY_MODE, const_cast<display_mode*>(wanted),
                       sizeof(display_mode));
  printf("set 1024x768 8-bit: 0x%08x\n", (unsigned)ret);
  print_registers();

  uint8 colors[256 * 3];
  // Dividing by three gives the three bytes of an entry the same value, a grey ramp: entry 200
  // fills bytes 600 to 602 with 200.
  for (int i = 0; i < 256 * 3; i++) colors[i] = static_cast<uint8>(i / 3);
  i810_set_indexed_colors palette = {256, 0, colors};
  hooks->control(cookie, I810_SET_INDEXED_COLORS, &palette, sizeof palette);
  uint8 rgb[3];
  sim_palette(0, 200, rgb);
  printf("palette 200 = %u %u %u\n", rgb[0], rgb[1], rgb[2]);

  uint8 andMask[32 * 4], xorMask[32 * 4];
  memset(andMask, 0, sizeof andMask);
  memset(xorMask, 0xFF, sizeof xorMask);
  i810_set_cursor_shape shape = {16, 16, 8, 8, andMask, xorMask};
  hooks->control(cookie, I810_SET_CURSOR_SHAPE, &shape, sizeof shape);
  // The position goes into the shared control record first; the control call carries no data and
  // picks it up there. Less the hot spot this is 2 - 8 = -6 across and 20 - 8 = 12 down, so x is
  // negative.
  cc->cc_MousePosX = 2;
  cc->cc_MousePosY = 20;
  hooks->control(cookie, I810_MOVE_CURSOR, NULL, 0);
  printf("cursor at 2,20 (hot spot 8,8): 0x%08X\n", sim_reg32(0, 0x70088));

  // Two threads wait for the retrace; one vertical blank wakes both.
  Waiter waiters[2] = {{ci->ci_VBlankLock}, {ci->ci_VBlankLock}};
  std::vector<std::thread> threads;
  for (Waiter& w : waiters) threads.emplace_back([&w] { w.result = acquire_sem(w.sem); });
  int32 semCount = 0;
  // Each blocked thread takes one off the count, so -2 means that both are waiting. Raising the
  // interrupt sooner could leave a late thread blocked and the join below stuck.
  while (get_sem_count(ci->ci_VBlankLock, &semCount) == B_OK && semCount > -2)
    std::this_thread::yield();
  sim_set_reg32(0, 0x20A4, 0x80);
  int32 handled = sim_raise_interrupt(sim_interrupt_line(0));
  for (std::thread& t : threads) t.join();
  get_sem_count(ci->ci_VBlankLock, &semCount);
  printf("vblank %s; waiters %s, %s; semaphore count %d\n",
         handled == B_HANDLED_INTERRUPT ? "handled" : "unhandled",
         waiters[0].result == B_OK ? "woke" : "failed",
         waiters[1].result == B_OK ? "woke" : "failed", (int)semCount);
  // With no bit pending the handler must decline, so that another device on the same line can be
  // asked.
  sim_set_reg32(0, 0x20A4, 0);
  printf(
      "interrupt with IIR 0: %s\n",
      sim_raise_interrupt(sim_interrupt_line(0)) == B_HANDLED_INTERRUPT ? "handled" : "unhandled");

  // Takes the driver's messages out of the log first, so that what is printed below is the
  // debugger output alone.
  std::string log = sim_take_output();
  if (echo) fputs(log.c_str(), stdout);
  sim_debugger("i810dump");
  sim_debugger("idxinb 0x3d4 0 255");
  fputs(sim_take_output().c_str(), stdout);

  // The areas go with the last free, not with close, so the count is read after both.
  hooks->close(cookie);
  hooks->free(cookie);
  printf("areas after last close: %d\n", sim_area_count());
  driver.uninit_driver();
  sim_take_output();
  sim_unload_driver(&driver);
  return 0;
}
