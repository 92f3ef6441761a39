// The display engine judged by an independent recomputation from the
// formulas (i810_oracle.py): the mode list, the pixel-clock divisors of
// every base timing and the register image of every listed mode.
#include "i810_fixture.h"

#include <peer.h>
#include <tempdir.h>

#include <array>
#include <sstream>
#include <vector>

namespace {

std::string oracle(const std::string& arguments) {
  int status = -1;
  std::string out = testsupport::runOutput(
      testsupport::python3() + " " + testsupport::shellQuote(I810_ORACLE) + " " + arguments,
      &status);
  EXPECT_EQ(status, 0) << arguments;
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

int bits_of(const display_mode& m) { return colorspacebits(m.space); }

class OracleTest : public DriverTest {};

TEST_F(OracleTest, ModeListWithFourMegabytesEqualsTheOracle) {
  REQUIRE_TOOL("python3", "python3");
  open();
  std::vector<std::string> expected = lines(oracle("modes 4194304"));
  ASSERT_EQ(device()->di_NDispModes, 60);
  ASSERT_EQ(expected.size(), 60u);
  for (int32 i = 0; i < device()->di_NDispModes; i++) {
    const display_mode& m = device()->di_DispModes[i];
    std::istringstream fields(expected[static_cast<size_t>(i)]);
    int timing, bits;
    fields >> timing >> bits;
    char text[160];
    snprintf(text, sizeof text, "%d %d %u %ux%u %u %u %u %u %u %u %u", timing, bits_of(m),
             m.timing.pixel_clock, m.timing.h_display, m.timing.v_display, m.timing.h_sync_start,
             m.timing.h_sync_end, m.timing.h_total, m.timing.v_sync_start, m.timing.v_sync_end,
             m.timing.v_total, m.virtual_height);
    EXPECT_EQ(text, expected[static_cast<size_t>(i)]) << "mode " << i;
  }
}

TEST_F(OracleTest, ClockDivisorsOfEveryBaseTimingEqualTheOracle) {
  REQUIRE_TOOL("python3", "python3");
  std::string arguments = "clocks";
  for (const display_mode& m : mode_list) arguments += " " + std::to_string(m.timing.pixel_clock);
  const size_t mode_list_size = sizeof mode_list / sizeof mode_list[0];
  // The range's ends, a clock beyond it (tried anyway) and one below it
  // that no divisors reach, then a sweep across and beyond the range.
  std::vector<uint32> targets;
  for (const display_mode& m : mode_list) targets.push_back(m.timing.pixel_clock);
  for (uint32 extra : {230000u, 6250u, 300000u, 5000u}) targets.push_back(extra);
  for (uint32 khz = 4000; khz <= 320000; khz += 1999) targets.push_back(khz);
  for (size_t i = mode_list_size; i < targets.size(); i++)
    arguments += " " + std::to_string(targets[i]);
  std::vector<std::string> expected = lines(oracle(arguments));
  ASSERT_EQ(expected.size(), targets.size());
  for (size_t i = 0; i < targets.size(); i++) {
    float actual = 0;
    int32 m = 0, n = 0, p = 0;
    char text[80];
    if (ClockSelect(24000.0f, (float)targets[i], &actual, &m, &n, &p))
      snprintf(text, sizeof text, "%u %d %d %d %d", targets[i], m, n, p, (int)actual);
    else
      snprintf(text, sizeof text, "%u none", targets[i]);
    EXPECT_EQ(text, expected[i]);
  }
}

// Proposals far from the base timings, at each limit the proposal clamps
// to, and with each bound in turn one step too tight on either side: the
// adjusted mode and the answer equal the oracle's.
TEST_F(OracleTest, ProposalsAtEveryLimitEqualTheOracle) {
  REQUIRE_TOOL("python3", "python3");
  open();
  using Fields = std::array<uint32, 11>;  // clock, h: 4, v: 4, virtual w, h
  const auto fields = [](const display_mode& m) {
    const display_timing& t = m.timing;
    return Fields{t.pixel_clock, t.h_display,     t.h_sync_start,  t.h_sync_end,
                  t.h_total,     t.v_display,     t.v_sync_start,  t.v_sync_end,
                  t.v_total,     m.virtual_width, m.virtual_height};
  };
  const auto modeOf = [](const Fields& f, uint32 space) {
    display_mode m = {};
    m.timing = {f[0],         (uint16)f[1], (uint16)f[2], (uint16)f[3], (uint16)f[4],
                (uint16)f[5], (uint16)f[6], (uint16)f[7], (uint16)f[8], 0};
    m.virtual_width = (uint16)f[9];
    m.virtual_height = (uint16)f[10];
    m.space = space;
    return m;
  };
  const Fields open0 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Fields open1 = {999999, 65535, 65535, 65535, 65535, 65535,
                        65535,  65535, 65535, 65535, 65535};
  struct Case {
    Fields target, low, high;
  };
  std::vector<Case> cases = {
      {{10000, 100, 0, 0, 0, 50, 0, 0, 0, 100, 50}, open0, open1},  // below every minimum
      {{400000, 4000, 4000, 4100, 6000, 3000, 3000, 3100, 4000, 4000, 3000}, open0, open1},
      {{65000, 640, 656, 1000, 1200, 480, 490, 520, 600, 640, 480}, open0, open1},   // long syncs
      {{65000, 640, 1600, 1700, 1800, 480, 700, 760, 800, 640, 480}, open0, open1},  // long blanks
      {{65000, 640, 1600, 1610, 1800, 480, 760, 770, 800, 640, 480}, open0, open1},
      {{65000, 1024, 1040, 1176, 1344, 768, 770, 776, 806, 3000, 768}, open0, open1},   // wide
      {{65000, 1024, 1040, 1176, 1344, 768, 770, 776, 806, 1001, 900}, open0, open1},   // odd
      {{65000, 1024, 1040, 1176, 1344, 768, 770, 776, 806, 1024, 9000}, open0, open1},  // tall
      {{65000, 2048, 2064, 2200, 2400, 1536, 1537, 1540, 1600, 2048, 1536}, open0, open1},
      {{100, 640, 656, 752, 800, 480, 490, 492, 525, 640, 480}, open0, open1},  // slow clock
      {{65000, 1024, 1040, 1176, 1344, 768, 770, 776, 806, 1024, 768}, open0, open1},
      {{65000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, open0, open1},  // nothing at all
      // The same with a virtual size of its own, so that no field follows
      // the display size back into range.
      {{10000, 100, 0, 0, 0, 50, 0, 0, 0, 1024, 768}, open0, open1},
      {{400000, 4000, 4000, 4100, 6000, 3000, 3000, 3100, 4000, 1024, 768}, open0, open1},
      {{65000, 641, 656, 1000, 1200, 199, 490, 520, 600, 800, 600}, open0, open1},
      {{65000, 640, 1600, 1700, 1800, 2049, 2100, 2160, 2400, 800, 600}, open0, open1},
      {{65000, 1024, 1040, 1176, 1344, 768, 770, 776, 806, 1025, 769}, open0, open1},
      {{400000, 1024, 1040, 1176, 1344, 768, 770, 776, 806, 1024, 768}, open0, open1},  // fast
      // The slowest clock of this timing is 230001 kHz: above the range.
      {{100000, 1600, 1656, 1848, 2184, 2000, 2001, 2004, 2194, 1600, 2000}, open0, open1},
  };
  // Each bound of a base timing's own fixed point one step too tight.
  display_mode base = listed(7, B_SPACE_CMAP8);
  const Fields fixed = fields(base);
  for (size_t f = 0; f < fixed.size(); f++) {
    for (int side = 0; side < 2; side++) {
      Case c = {fixed, fixed, fixed};
      c.low[0] = c.low[0] - 100;
      c.high[0] = c.high[0] + 100;
      if (side == 0)
        c.low[f] = fixed[f] + 1;
      else
        c.high[f] = fixed[f] - 1;
      cases.push_back(c);
    }
  }
  // The high bound of v sync start is high's h sync start.
  Case quirk = {fixed, fixed, fixed};
  quirk.high[6] = 0;
  cases.push_back(quirk);
  quirk.high[2] = fixed[6] - 1;
  quirk.high[6] = 65535;
  cases.push_back(quirk);

  for (auto space : {std::make_pair(B_SPACE_CMAP8, 8), std::make_pair(B_SPACE_RGB16, 16),
                     std::make_pair(B_SPACE_RGB24, 24), std::make_pair(B_SPACE_RGB32, 32)}) {
    std::string arguments = "propose 4194304 " + std::to_string(space.second);
    for (const Case& c : cases) {
      std::string text;
      for (const Fields* part : {&c.target, &c.low, &c.high})
        for (uint32 v : *part) text += (text.empty() ? "" : ",") + std::to_string(v);
      arguments += " " + text;
    }
    std::vector<std::string> expected = lines(oracle(arguments));
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
      display_mode target = modeOf(cases[i].target, space.first);
      const display_mode low = modeOf(cases[i].low, space.first);
      const display_mode high = modeOf(cases[i].high, space.first);
      const status_t result = propose_video_mode(device(), &target, &low, &high);
      std::string got = result == B_OK          ? "OK"
                        : result == B_BAD_VALUE ? "BAD"
                        : result == B_ERROR     ? "ERR"
                                                : "?";
      for (uint32 v : fields(target)) got += " " + std::to_string(v);
      EXPECT_EQ(got, expected[i]) << "case " << i << " at " << space.second << " bits";
    }
  }
}

// The register image of a listed mode as the oracle prints it (after the
// timing number and depth), or "unset" when the mode cannot be set.
std::string image_of(devinfo* device, gfx_card_ctl* ctl, const display_mode& mode) {
  mode_regs mr = ctl->cc_ModeRegs;
  if (calcmoderegs(&mr, &mode, device) != 0) return "unset";
  static const uint8 crtc[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x09, 0x10, 0x11,
                               0x12, 0x13, 0x15, 0x16, 0x30, 0x31, 0x32, 0x33, 0x35, 0x39, 0x41};
  std::string image;
  char text[32];
  for (size_t k = 0; k < sizeof crtc; k++) {
    snprintf(text, sizeof text, "%sCR%02X %02X", k ? " " : "", crtc[k], mr.mr_CRTC[crtc[k]]);
    image += text;
  }
  const struct {
    const char* format;
    uint32 value;
  } registers[] = {{" MISC %02X", mr.mr_Misc},         {" PLL %08X", mr.mr_PLLDivisors},
                   {" POST %02X", mr.mr_PostDivider},  {" PIPE %08X", mr.mr_PipeConfig},
                   {" PIPE2 %08X", mr.mr_PipeConfig2}, {" FW_BLC %08X", mr.mr_Watermark}};
  for (const auto& reg : registers) {
    snprintf(text, sizeof text, reg.format, reg.value);
    image += text;
  }
  return image;
}

// The watermark table's columns for the two memory clocks hold the same
// words for every depth the driver sets (they differ only in the unused
// 24-bit column), so a 133 MHz machine gets the very image of a 100 MHz one.
TEST_F(OracleTest, RegisterImageOfEveryListedModeEqualsTheOracle) {
  REQUIRE_TOOL("python3", "python3");
  open();
  ASSERT_EQ(device()->di_MemClock, 100);
  std::vector<std::string> expected = lines(oracle("regs 4194304 100"));
  ASSERT_EQ(expected.size(), static_cast<size_t>(device()->di_NDispModes));
  for (int32 i = 0; i < device()->di_NDispModes; i++) {
    const std::string& want = expected[static_cast<size_t>(i)];
    const display_mode& mode = device()->di_DispModes[i];
    device()->di_MemClock = 100;
    const std::string at100 = image_of(device(), ctl(), mode);
    EXPECT_EQ(want.substr(0, want.find(' ', want.find(' ') + 1)) + " " + at100, want)
        << "mode " << i;
    device()->di_MemClock = 133;
    EXPECT_EQ(image_of(device(), ctl(), mode), at100) << "mode " << i << " at 133 MHz";
  }
}

// The harness program sets 1024 x 768 x 8 on the simulated device; the
// register file it prints holds the oracle's image.
TEST(HarnessTest, I810simLeavesTheOraclesRegisterImage) {
  REQUIRE_TOOL("python3", "python3");
  int status = -1;
  std::string out = testsupport::runOutput(
      testsupport::shellQuote(testsupport::besideProgram("i810sim")), &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("published graphics/8086_7125_000100\n"), std::string::npos);
  EXPECT_NE(out.find("\n60 modes\n"), std::string::npos);
  EXPECT_NE(out.find("set 1024x768 8-bit: 0x00000000\n"), std::string::npos);
  std::string want = oracle("regs 4194304 100");
  size_t at = want.find("\n7 8 ");
  ASSERT_NE(at, std::string::npos);
  std::istringstream image(want.substr(at + 5, want.find('\n', at + 1) - at - 5));
  for (std::string name, value; image >> name >> value;)
    EXPECT_NE(out.find("\n" + name + " " + value + "\n"), std::string::npos) << name;
  EXPECT_NE(out.find("vblank handled; waiters woke, woke; semaphore count 0\n"), std::string::npos);
  EXPECT_NE(out.find("interrupt with IIR 0: unhandled\n"), std::string::npos);
  EXPECT_NE(out.find("cursor at 2,20 (hot spot 8,8): 0x000C8006\n"), std::string::npos);
  EXPECT_NE(out.find("areas after last close: 0\n"), std::string::npos);
}

}  // namespace
