// The built programs carry their icons: Run's and Sorvix's large and mini
// icons read from each executable's resources equal the drawings, and a
// file without them gives none. Each icon read is left as a PNG beside the
// test for a person to look at.
#include "ProgramIcons.h"

#include <GraphicsDefs.h>
#include <PngWriter.h>

#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace utility_icons;

namespace {

std::string PathOf(const std::string& program) {
  return program == "Run" ? RUN_PROGRAM : SORVIX_PROGRAM;
}

}  // namespace

TEST(ProgramIcons, EachProgramCarriesItsDrawnIconsOfBothSizes) {
  for (const ProgramIcon& icon : kProgramIcons) {
    std::string pixels;
    ASSERT_TRUE(LoadProgramIcon(PathOf(icon.program).c_str(), icon.size, &pixels))
        << icon.program << " " << icon.size;
    EXPECT_EQ(pixels, IconPixels(icon)) << icon.program << " " << icon.size;
    // A drawing, not a blank: opaque pixels of more than one colour.
    const std::set<char> colours(pixels.begin(), pixels.end());
    EXPECT_GE(colours.size(), 3u) << icon.program << " " << icon.size;
    EXPECT_EQ(colours.count((char)B_TRANSPARENT_MAGIC_CMAP8), 1u);
    const std::string png = testsupport::besideProgram(std::string(icon.program) + "-icon-" +
                                                       std::to_string(icon.size) + ".png");
    EXPECT_EQ(interface_kit::WritePng(png.c_str(), pixels.data(), icon.size, B_CMAP8, icon.size,
                                      icon.size),
              B_OK);
  }
}

TEST(ProgramIcons, AFileWithoutIconsOrAProgramWithoutDrawingsGivesNone) {
  std::string pixels = "unchanged";
  EXPECT_FALSE(LoadProgramIcon("/nonexistent/Run", 32, &pixels));
  // This test program has no resource section.
  EXPECT_FALSE(LoadProgramIcon("/proc/self/exe", 32, &pixels));
  EXPECT_FALSE(LoadProgramIcon(RUN_PROGRAM, 48, &pixels));
  EXPECT_EQ(pixels, "unchanged");
  EXPECT_EQ(ResourceTable("Dashlet"), "");
}

// Under a file-size limit smaller than the table, the tool says it cannot
// write it and fails, leaving neither a half table nor a temporary.
TEST(ProgramIcons, TheToolRefusedItsWriteFailsAndLeavesNothing) {
  testsupport::TempDir dir;
  int status = 0;
  const std::string output =
      testsupport::runOutput("ulimit -f 1 && " + std::string(UTILITY_ICONS_TOOL) + " Run " +
                                 dir.file("table") + " 2>&1; echo \"exit $?\"",
                             &status);
  EXPECT_NE(output.find("utility-icons: cannot write " + dir.file("table")), std::string::npos)
      << output;
  EXPECT_NE(output.find("exit 1\n"), std::string::npos) << output;
  EXPECT_EQ(testsupport::runOutput("ls -A " + dir.path()), "");
}
