// The self-extracting installer on a real display: started with the sdl
// backend on a virtual X server in a mount namespace of its own, where a
// fresh ext4 image (loop-mounted) is the boot volume, it shows the licence;
// Return typed with xdotool agrees, the install window shows, a click on
// "Begin" installs into the image's "apps" folder and Return answers the
// last question ("Close"). diff -r and getfattr judge the installed tree.
// The licence window drawn on the display equals the headless capture of
// the same window (ImageMagick compare). Screenshots are left beside the
// test program (installer_xvfb_*.png).
#include "VantreelApp.h"
#include "boundedthread.h"

#include <AppDefs.h>
#include <Font.h>
#include <PathMap.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>
#include <deadline.h>
#include <peer.h>
#include <tempdir.h>
#include <xdisplay.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <sys/wait.h>

namespace {

using testsupport::besideProgram;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

const char* kManifest = R"({"name": "Demo", "folder_choosable": true,
 "licence": "Licence text.\nYou may use this demo for testing the installer.\n",
 "groups": [{"name": "Base", "description": "The program files."}],
 "top": {"dest": -1},
 "items": {"a.txt": {"dest": -1}, "docs": {"dest": -1}, "docs/b.txt": {}}})";

// The Begin button's centre in the 480 x 310 install window.
const char* const kBegin = "426 288";

// Mounts the image on the sandbox root, makes its home, runs the program
// given after the script and copies the volume out, attributes included.
const char* kNamespaceScript =
    "mount -o loop \"$IMAGE\" \"$SB\" && mkdir -p \"$SB/home\" || exit 90\n"
    "\"$@\"\n"
    "status=$?\n"
    "cp -a \"$SB/.\" \"$OUT/\" || exit 91\n"
    "exit $status\n";

// Text antialiased as on a real display, for the life of the object.
struct ScopedDisplayText {
  ScopedDisplayText() { interface_kit::SetTextAntialiasing(true); }
  ~ScopedDisplayText() { interface_kit::SetTextAntialiasing(false); }
};

// The licence window captured headless, in this process, with its text
// drawn as the display server draws it.
void captureLicenceHeadless(const std::string& installer, const std::string& folder,
                            const std::string& png) {
  platform::ScopedStorageSandbox sandbox{folder};
  ScopedDisplayText text;
  test_kit::ScopedRecording recording;
  entry_ref ref;
  ASSERT_EQ(B_OK, get_ref_for_path(installer.c_str(), &ref));
  VantreelApp* app = new VantreelApp(&ref);
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  BWindow* licence = test_kit::FindWindow("license", 10000000);
  if (licence != nullptr) {
    test_kit::WaitUntilIdle();
    EXPECT_EQ(B_OK, test_kit::SavePng(licence, png.c_str()));
    // "Disagree" quits.
    BPoint disagree(-1, -1);
    if (licence->Lock()) {
      if (BView* button = licence->FindView("cancel")) {
        BRect bounds = button->Bounds();
        disagree = button->ConvertToScreen(BPoint(bounds.Width() / 2, bounds.Height() / 2));
        licence->ConvertFromScreen(&disagree);
      }
      licence->Unlock();
    }
    test_kit::Click(licence, disagree);
  } else {
    ADD_FAILURE() << "no licence window";
    app->PostMessage(B_QUIT_REQUESTED);
  }
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  VantreelApp::FreeGlobals();
  delete app;
}

}  // namespace

TEST(InstallerOnXvfb, LicenceReturnAndBeginInstallIntoTheBootVolume) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("compare", "imagemagick");
  REQUIRE_TOOL("unshare", "util-linux");
  REQUIRE_TOOL("mkfs.ext4", "e2fsprogs");
  REQUIRE_TOOL("getfattr", "attr");
  testsupport::TempDir tmp;
  const std::string src = tmp.file("src/Demo"), image = tmp.file("volume.ext4"),
                    mountPoint = tmp.file("sandbox"), out = tmp.file("out"),
                    installer = tmp.file("DemoInstaller");
  ASSERT_EQ(0, run("mkdir -p " + shellQuote(src + "/docs") + " " + shellQuote(mountPoint) + " " +
                   shellQuote(out) + " && printf 'new\\n' > " + shellQuote(src + "/a.txt") +
                   " && printf 'two\\n' > " + shellQuote(src + "/docs/b.txt") +
                   " && setfattr -n user.note -v kept " + shellQuote(src + "/a.txt")));
  ASSERT_TRUE(testsupport::writeFile(tmp.file("m.json"), kManifest));
  ASSERT_EQ(0, run(testsupport::python3() + " " + std::string(INSTALLER_TOOLS) +
                   "/mkpkg.py --append-to " + VANTREEL_INSTALLER + " " + shellQuote(src) + " " +
                   shellQuote(tmp.file("m.json")) + " " + shellQuote(installer)));
  ASSERT_EQ(
      0, run("truncate -s 32M " + shellQuote(image) + " && mkfs.ext4 -q -F " + shellQuote(image)));
  ASSERT_TRUE(testsupport::writeFile(tmp.file("volume.sh"), kNamespaceScript));

  const std::string headless = besideProgram("installer_xvfb_licence_headless.png");
  ASSERT_EQ(0, run("mkdir -p " + shellQuote(tmp.file("headless"))));
  captureLicenceHeadless(installer, tmp.file("headless"), headless);

  testsupport::VirtualDisplay display;
  std::string error;
  ASSERT_TRUE(display.start(tmp.path(), &error)) << error;
  testsupport::Child program;
  ASSERT_TRUE(testsupport::spawn(
      &program, {"unshare", "-m", "sh", tmp.file("volume.sh"), installer},
      {"DISPLAY=" + display.name(), "SUITE_BACKEND=sdl", "SUITE_STORAGE_SANDBOX=" + mountPoint,
       "SB=" + mountPoint, "OUT=" + out, "IMAGE=" + image, "ASAN_OPTIONS=detect_leaks=0"},
      tmp.path(), tmp.file("installer.log")));
  auto log = [&] { return runOutput("cat " + shellQuote(tmp.file("installer.log"))); };
  // The id of the first visible window whose title matches, waiting 30 s.
  auto window = [&](const std::string& title) {
    std::string id =
        runOutput(display.command("timeout 30 xdotool search --sync --onlyvisible --name " +
                                  shellQuote(title) + " 2>/dev/null | head -n 1"));
    if (!id.empty()) id.pop_back();
    return id;
  };
  auto shot = [&](const std::string& id, const std::string& name) {
    return run(display.command("import -window " + id + " " + shellQuote(besideProgram(name)) +
                               " 2>/dev/null"));
  };

  const std::string licence = window("^license$");
  ASSERT_FALSE(licence.empty()) << "no licence window; output:\n" << log();
  // The window is drawn once it is mapped: compare until it matches.
  std::string differing;
  EXPECT_TRUE(display.waitForPicture(licence, besideProgram("installer_xvfb_1_licence.png"),
                                     headless, 30, &differing))
      << "awaited the licence window as drawn headless for 30 s; pixels still differing: "
      << differing;

  // Return until the licence window has gone, looking it up again before
  // each: one not yet taking keys may let the first go unheard.
  std::string agreeing = licence;
  ASSERT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        run(display.command("xdotool windowfocus --sync " + agreeing + " key Return 2>/dev/null"));
        const std::string wait = "xdotool search --onlyvisible --name '^license$' >/dev/null 2>&1";
        run(display.command("timeout 3 sh -c " + shellQuote("while " + wait + "; do :; done")));
        agreeing = runOutput(display.command(
            "xdotool search --onlyvisible --name '^license$' 2>/dev/null | head -n 1"));
        if (!agreeing.empty()) agreeing.pop_back();
        return agreeing.empty();
      },
      std::chrono::milliseconds(0)))
      << "awaited the licence window's end after Return for 60 s; it stays; output:\n"
      << log();
  const std::string install = window("^Demo$");
  ASSERT_FALSE(install.empty()) << "no install window; output:\n" << log();
  EXPECT_EQ(0, shot(install, "installer_xvfb_2_install.png"));
  run(display.command("xdotool mousemove --window " + install + " " + kBegin + " click 1"));

  // The last question (an untitled alert; the status window is "Install")
  // takes the focus; Return answers its default, "Close".
  auto questionHasFocus = [&] {
    int status = -1;
    const std::string name =
        runOutput(display.command("xdotool getwindowfocus getwindowname 2>/dev/null"), &status);
    return status == 0 && name == "\n";
  };
  ASSERT_TRUE(testsupport::waitUntil(60, questionHasFocus))
      << "awaited the question with the focus after Begin for 60 s; the focus is on \""
      << runOutput(display.command("xdotool getwindowfocus getwindowname 2>/dev/null"))
      << "\"; output:\n"
      << log();
  EXPECT_EQ(0, run(display.command("import -window root " +
                                   shellQuote(besideProgram("installer_xvfb_3_finished.png")) +
                                   " 2>/dev/null")));
  // Return to the focus, the question, again while the question keeps it:
  // a key sent while it settles may be lost. Once the question has gone
  // no key more, so that none reaches the windows behind it.
  bool questionGone = false;
  const bool ended = testsupport::waitUntil(
      60,
      [&] {
        if (questionGone) return program.waitExit(3);
        run(display.command("xdotool key Return 2>/dev/null"));
        if (program.waitExit(3)) return true;
        questionGone = !questionHasFocus();
        return false;
      },
      std::chrono::milliseconds(0));
  ASSERT_TRUE(ended) << "awaited the installer's end after Return for 60 s"
                     << (questionGone ? ", the question gone" : ", the question still asking")
                     << "; output:\n"
                     << log();
  ASSERT_TRUE(WIFEXITED(program.status)) << log();
  EXPECT_EQ(0, WEXITSTATUS(program.status)) << log();

  // "apps" on the boot volume is the platform's applications folder there.
  std::string apps;
  {
    platform::ScopedStorageSandbox copy{out};
    apps = platform::map_path("/boot/apps");
  }
  EXPECT_EQ(0, run("diff -r " + shellQuote(src) + " " + shellQuote(apps)))
      << "the installed tree equals the source";
  EXPECT_EQ("kept", runOutput("getfattr --only-values -n user.note " + shellQuote(apps + "/a.txt") +
                              " 2>/dev/null"));
}
