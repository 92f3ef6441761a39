// One shortcut typed once on a real display is one action: Zubrant on a
// virtual X server with the sdl backend gets Alt+N (New Folder), Alt+P (Add
// Pane) and Alt+Q (Quit) from xdotool; the program ends with exactly one
// new folder and one pane more in its saved settings.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "deadline.h"
#include "peer.h"
#include "tempdir.h"
#include "xdisplay.h"

namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

TEST(ZubrantKeysOnXvfb, EachCommandShortcutTypedOnceActsOnce) {
  REQUIRE_TOOL("Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  testsupport::TempDir tmp;
  const std::string home = tmp.file("home"), config = tmp.file("config");
  mkdir(home.c_str(), 0755);
  mkdir((home + "/docs").c_str(), 0755);
  mkdir(config.c_str(), 0755);

  testsupport::VirtualDisplay xvfb;
  std::string error;
  ASSERT_TRUE(xvfb.start(tmp.path(), &error)) << error;
  testsupport::Child program;
  ASSERT_TRUE(testsupport::spawn(&program, {ZUBRANT, home + "/docs"},
                                 {"DISPLAY=" + xvfb.name(), "SUITE_BACKEND=sdl", "HOME=" + home,
                                  "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + tmp.file("data")},
                                 tmp.path(), tmp.file("zubrant.log")));
  // A search dies of an X error when a window goes while it looks: it is
  // run again until it finds the main window, which it then focuses. The
  // window found may be replaced before the focus reaches it: then it is
  // looked up anew.
  const std::string search = "xdotool search --sync --onlyvisible --name " +
                             shellQuote("^Zubrant v0\\.7\\.2$") + " 2>/dev/null | head -n 1";
  std::string id;
  ASSERT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        id = runOutput(
            xvfb.command("timeout 30 sh -c " + shellQuote("until found=$(" + search +
                                                          ") && [ -n \"$found\" ]; do :; done; "
                                                          "echo \"$found\"")));
        if (id.empty()) return false;
        id.pop_back();
        return testsupport::run(
                   xvfb.command("xdotool windowfocus --sync " + id + " 2>/dev/null")) == 0;
      },
      std::chrono::milliseconds(0)))
      << "awaited the main window's focus for 60 s; the window found was "
      << (id.empty() ? "none" : id);

  // The keys of one window are handled in the order they came, so the
  // quit comes after anything the first two shortcuts did.
  ASSERT_EQ(testsupport::run(xvfb.command("xdotool key alt+n alt+p alt+q")), 0);
  ASSERT_TRUE(program.waitExit(30)) << "the program did not quit";

  EXPECT_EQ(entries(home + "/docs"), std::vector<std::string>{"New Folder"});
  EXPECT_EQ(runOutput((testsupport::python3() + " ") + PREFREAD + " " + config +
                      "/Zubrant/Zubrant.pref NumPanes"),
            "NumPanes=3\n");
}

}  // namespace
