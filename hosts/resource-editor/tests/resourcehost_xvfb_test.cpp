// resource-host on a real display: started with the sdl backend on a
// virtual X server with the hex dump add-on on a small binary file, a click
// on the item opens the hex editor and the hex digits 4 and 1 typed with
// xdotool build the byte 'A' (0x40 after the first half). The window after
// the click and after each key equals the headless capture of the same steps taken in this
// process, where the item's bytes are read as well (ImageMagick compare);
// Alt+Q quits.
// Screenshots are left beside the test program (resourcehost_xvfb_*.png).
#include <AddonLoader.h>
#include <HostWindow.h>
#include <ResourceAddon.h>

#include <Font.h>
#include <OS.h>

#include <TestKit.h>
#include <kernelthreads.h>
#include <deadline.h>
#include <peer.h>
#include <tempdir.h>
#include <xdisplay.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::besideProgram;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

// The first row of the item list, in the window.
const BPoint kFirstRow(40, 10);

struct Step {
  const char* key;    // as xdotool names it
  const char* typed;  // as the headless keyboard types it
  uint8 firstByte;    // the item's first byte after it
  const char* picture;
};
const Step kSteps[] = {
    {"4", "4", 0x40, "resourcehost_xvfb_1_half.png"},
    {"1", "1", 'A', "resourcehost_xvfb_2_byte.png"},
};
// The window once the click has opened the editor, before any key.
const char* const kOpenPicture = "resourcehost_xvfb_0_open.png";

// How long a window may take to show what a click or key makes of it.
const int kShowSeconds = 30;

// Text antialiased as on a real display, for the life of the object.
struct ScopedDisplayText {
  ScopedDisplayText() { interface_kit::SetTextAntialiasing(true); }
  ~ScopedDisplayText() { interface_kit::SetTextAntialiasing(false); }
};

std::string headlessName(const std::string& picture) { return "headless_" + picture; }

uint8 firstByte(BResourceCollection* collection) {
  uint8 byte = 0;
  const BResourceCollection* locked = collection->ReadLock();
  if (locked != nullptr) {
    const BResourceItem* item = locked->ReadItem(locked->Items().front());
    if (item != nullptr && item->BufferLength() > 0)
      byte = *static_cast<const uint8*>(item->Buffer());
    locked->ReadUnlock(locked);
  }
  return byte;
}

// The same steps headless, each captured.
void captureHeadless(const std::string& file) {
  ScopedDisplayText text;
  BResourceCollection collection;
  ResourceAddonLoader loader(&collection);
  ASSERT_EQ(B_OK, loader.Load(NIBBREX_PATH)) << loader.LastError();
  ASSERT_EQ(B_OK, load_resource_file(&collection, file.c_str()));
  ResourceHostWindow* window = new ResourceHostWindow(&collection, &loader, file.c_str());
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Click(window, kFirstRow);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(B_OK, test_kit::SavePng(window, besideProgram(headlessName(kOpenPicture)).c_str()));
  for (const Step& step : kSteps) {
    test_kit::TypeText(window, step.typed);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(step.firstByte, firstByte(&collection)) << step.key;
    EXPECT_EQ(B_OK, test_kit::SavePng(window, besideProgram(headlessName(step.picture)).c_str()));
  }
  const thread_id thread = window->Thread();
  ASSERT_TRUE(window->Lock());
  window->Quit();
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the window's thread after Quit";
}

}  // namespace

// Without add-ons named, the program takes those beside it, and says so
// when none loads (it then reads the file, here a missing one).
TEST(ResourceHostProgram, WithoutAddOnsNamedTakesThoseBesideItOrSaysNoneLoads) {
  testsupport::TempDir tmp;
  const std::string program = tmp.file("resource-host"), addOns = tmp.file("add-ons");
  ASSERT_EQ(0, run("cp " + shellQuote(RESOURCE_HOST) + " " + shellQuote(program)));
  ASSERT_EQ(0, run("mkdir " + shellQuote(addOns)));
  const std::string command =
      "SUITE_BACKEND=headless RESOURCE_ADDONS= ASAN_OPTIONS=detect_leaks=0 " + shellQuote(program) +
      " " + shellQuote(tmp.file("missing")) + " 2>&1";
  int status = 0;
  std::string output = runOutput(command, &status);
  EXPECT_NE(output.find("none loads from " + addOns + ": items show without editors"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
  EXPECT_NE(status, 0);

  ASSERT_EQ(0, run("cp " + shellQuote(NIBBREX_PATH) + " " + shellQuote(LETTRIX_PATH) + " " +
                   shellQuote(addOns)));
  output = runOutput(command, &status);
  EXPECT_EQ(output.find("none loads"), std::string::npos) << output;
  EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
}

TEST(ResourceHostOnXvfb, HexDigitsTypedWithXdotoolBuildAByte) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("compare", "imagemagick");
  testsupport::TempDir tmp;
  std::string bytes;
  for (int i = 0; i < 40; i++) bytes += (char)(i * 5);
  const std::string file = tmp.file("sample.bin");
  ASSERT_TRUE(testsupport::writeFile(file, bytes));
  captureHeadless(file);

  testsupport::VirtualDisplay display;
  std::string error;
  ASSERT_TRUE(display.start(tmp.path(), &error)) << error;
  testsupport::Child program;
  ASSERT_TRUE(
      testsupport::spawn(&program, {RESOURCE_HOST, file, NIBBREX_PATH},
                         {"DISPLAY=" + display.name(), "SUITE_BACKEND=sdl",
                          "SUITE_STORAGE_SANDBOX=" + tmp.path(), "ASAN_OPTIONS=detect_leaks=0"},
                         tmp.path(), tmp.file("host.log")));
  auto log = [&] { return runOutput("cat " + shellQuote(tmp.file("host.log"))); };
  testsupport::XWindow window;
  ASSERT_TRUE(display.findWindow("sample.bin$", kShowSeconds, &window))
      << "no window titled sample.bin in " << kShowSeconds << " s; output:\n"
      << log();
  const std::string& id = window.id;
  run(display.command("xdotool windowfocus --sync " + id + " mousemove --window " + id + " " +
                      std::to_string((int)kFirstRow.x) + " " + std::to_string((int)kFirstRow.y) +
                      " click 1"));
  // Keys go to the editor only once the click has opened it: type nothing
  // before the window shows it. A digit typed again would change the byte,
  // so each key is sent once and its effect seen before the next.
  std::string differing;
  ASSERT_TRUE(display.waitForPicture(id, besideProgram(kOpenPicture),
                                     besideProgram(headlessName(kOpenPicture)), kShowSeconds,
                                     &differing))
      << "awaited the editor opened by the click for " << kShowSeconds
      << " s; pixels still differing from the headless window: " << differing << "; output:\n"
      << log();
  for (const Step& step : kSteps) {
    run(display.command("xdotool key --window " + id + " " + step.key));
    // The cursor blinks: shoot until a picture matches.
    ASSERT_TRUE(display.waitForPicture(id, besideProgram(step.picture),
                                       besideProgram(headlessName(step.picture)), kShowSeconds,
                                       &differing))
        << "awaited the window after " << step.key << " for " << kShowSeconds
        << " s; pixels still differing from the headless window: " << differing << "; output:\n"
        << log();
  }
  // Alt+Q until the program ends. The window is gone before the key is
  // released, or already before a key sent again: xdotool's complaint
  // about that is dropped.
  EXPECT_TRUE(testsupport::waitUntil(
      kShowSeconds,
      [&] {
        run(display.command("xdotool key --window " + id + " alt+q 2>/dev/null"));
        return program.waitExit(2);
      }))
      << "awaited the end of the program after Alt+Q for " << kShowSeconds << " s; output:\n"
      << log();
}
