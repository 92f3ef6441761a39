// FTP on a real display: Zubrant started with the sdl backend on a virtual X
// server; xdotool opens "Ftp Sessions" with its shortcut, chooses the saved
// session and connects the first pane to python3-pyftpdlib on 127.0.0.1,
// which puts the session's local folder in the second pane; a file dragged
// from there onto the FTP pane is uploaded (judged by cmp and by curl
// fetching it). Screenshots of each stage are left beside the test program
// (ftp_xvfb_*.png).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "deadline.h"
#include "ftp_peers.h"
#include "peer.h"
#include "tempdir.h"
#include "xdisplay.h"
#include "zubrant_screen.h"

namespace {

using ftptest::PyFtpServer;
using testsupport::besideProgram;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

// The display's tools, with DISPLAY set.
struct Screen {
  std::string x;
  int Click(int x0, int y0) {
    return run(x + "xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) +
               " click 1");
  }
  void Shot(const char* stage) {
    run(x + "import -window root " +
        shellQuote(besideProgram(std::string("ftp_xvfb_") + stage + ".png")));
  }
};

TEST(FtpOnXvfb, ASessionConnectsThePaneAndADragUploads) {
  REQUIRE_TOOL("Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("import", "imagemagick");
  REQUIRE_TOOL("curl", "curl");
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  testsupport::TempDir tmp;
  const std::string home = tmp.file("home"), config = tmp.file("config"), local = tmp.file("local"),
                    served = tmp.file("served");
  for (const std::string& folder : {home, config, config + "/Zubrant", local, served})
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
  ASSERT_EQ(run("head -c 200000 /dev/urandom > " + shellQuote(local + "/up.bin")), 0);
  PyFtpServer server(served);
  ASSERT_NE(server.port(), 0u) << "pyftpdlib did not start: install python3-pyftpdlib";
  // An older session file with the password in clear, as a person may
  // still have one.
  const std::string session = config + "/Zubrant/Home.ftp";
  ASSERT_TRUE(testsupport::writeFile(
      session, "Host=127.0.0.1\nPort=" + std::to_string(server.port()) +
                   "\nUser=" + PyFtpServer::kUser + "\nPass=" + PyFtpServer::kPassword +
                   "\nRemoteDir=\nLocalDir=" + local + "\n"));
  ASSERT_EQ(chmod(session.c_str(), 0600), 0);

  testsupport::VirtualDisplay xvfb;
  std::string error;
  ASSERT_TRUE(xvfb.start(tmp.path(), &error)) << error;
  Screen screen{"DISPLAY=" + xvfb.name() + " "};
  testsupport::Child program;
  ASSERT_TRUE(testsupport::spawn(&program, {ZUBRANT},
                                 {"DISPLAY=" + xvfb.name(), "SUITE_BACKEND=sdl", "HOME=" + home,
                                  "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + tmp.file("data")},
                                 tmp.path(), tmp.file("zubrant.log")));
  // Windows are looked up anew before each step: the program's start-up
  // may replace the one a search found first, and a key or click may come
  // before a window listens, so each step is made again until it shows.
  testsupport::XWindow main, sessions;
  auto gone = [&](const std::string& title, int seconds) {
    testsupport::XWindow still;
    return testsupport::waitUntil(seconds, [&] { return !xvfb.findWindow(title, 0, &still); });
  };

  // Alt-F: "Ftp Connections" for the focused (first) pane.
  ASSERT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        if (!xvfb.findWindow(zubranttest::kMainWindow, 30, &main)) return false;
        run(screen.x + "xdotool key --window " + main.id + " alt+f");
        return xvfb.findWindow("^Ftp Sessions$", 10, &sessions);
      },
      std::chrono::milliseconds(0)))
      << "awaited the sessions window after Alt-F for 60 s; the main window was "
      << (main.id.empty() ? "not found" : main.id);
  // The window opened between the keys' presses and releases, so the
  // releases may have reached no window: the keys are let go of again, or a
  // window given the keyboard later would see Alt-F held down.
  run(screen.x + "xdotool keyup alt f");
  // The row "Home", then "Connect", which closes the window once a row is
  // chosen.
  ASSERT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        if (!xvfb.findWindow("^Ftp Sessions$", 0, &sessions)) return true;
        screen.Click(sessions.x + 40, sessions.y + 33);
        screen.Shot("1_sessions");
        screen.Click(sessions.x + 255, sessions.y + 37);
        return gone("^Ftp Sessions$", 10);
      },
      std::chrono::milliseconds(0)))
      << "awaited the sessions window's end after Connect for 60 s: the session did not "
         "connect";
  const int left = main.x, top = main.y;

  // The second pane now lists the local folder: ".." and then "up.bin",
  // each row 20 pixels high under the header and the column titles. It is
  // dragged onto the FTP pane's empty rows.
  const int fromX = left + 497 + 60, fromY = top + 91;
  const int toX = left + 120, toY = top + 300;
  run(screen.x + "xdotool mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) +
      " mousedown 1 mousemove " + std::to_string(fromX + 10) + " " + std::to_string(fromY + 5) +
      " mousemove " + std::to_string(fromX - 200) + " " + std::to_string(fromY + 100) +
      " mousemove " + std::to_string(toX) + " " + std::to_string(toY) + " mouseup 1");
  const std::string uploaded = served + "/up.bin";
  EXPECT_EQ(run("timeout 30 sh -c " + shellQuote("until cmp -s " + shellQuote(local + "/up.bin") +
                                                 " " + shellQuote(uploaded) + "; do :; done")),
            0)
      << "the dragged file did not reach the server";
  screen.Shot("2_uploaded");
  const std::string fetched = tmp.file("fetched.bin");
  EXPECT_EQ(run("curl -s -o " + shellQuote(fetched) + " " + shellQuote(server.url("up.bin")) +
                " && cmp " + shellQuote(fetched) + " " + shellQuote(local + "/up.bin")),
            0);

  // File > Quit; the second pane was saved on the session's local folder.
  ASSERT_EQ(zubranttest::quitFromFileMenu(xvfb, &program), "");
  EXPECT_EQ(runOutput((testsupport::python3() + " ") + PREFREAD + " " + config +
                      "/Zubrant/Zubrant.pref Pane1"),
            "Pane1=" + local + "\n");
}

}  // namespace
