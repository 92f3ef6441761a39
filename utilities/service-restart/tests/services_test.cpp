// The shared service table and boot-script lines.
#include "services.h"

#include <PathMap.h>
#include <ProcessTable.h>

#include <gtest/gtest.h>
#include <peer.h>
#include <tempdir.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorvix;

TEST(ServiceTable, ServerNumbersArePopUpPositionsAndStopOrder) {
  for (int32 i = 0; i < kServerCount; i++) {
    EXPECT_EQ(kServices[i].number, i + 1);
    EXPECT_EQ(ServerByNumber(i + 1), kServices[i].service);
  }
  EXPECT_EQ(ServerByNumber(0), kServiceCount);
  EXPECT_EQ(ServerByNumber(11), kServiceCount);
  EXPECT_STREQ(kServices[kMailDaemon].listLabel, "Mail Daemon");
  EXPECT_STREQ(kServices[kMailDaemon].popUpLabel, "Mail Server");
  EXPECT_STREQ(kServices[kMidiServer].signature, "application/x-vnd.be-midi-roster");
}

// The boot scripts are sourced by bash from the suite's launcher folder,
// whatever characters its path holds.
TEST(ServiceTable, BootScriptLinesSourceTheMappedScript) {
  std::string root = testsupport::tempFolder() + "/sorvix-it's $(x) XXXXXX";
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  const std::string out = std::string(root) + "/out";
  {
    platform::ScopedStorageSandbox sandbox(root);
    const std::string script = platform::map_path("/boot/beos/system/boot/Netscript");
    std::string folder = script.substr(0, script.rfind('/'));
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
      mkdir(folder.substr(0, at).c_str(), 0700);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("printf 'sourced-%s' \"$((6*7))\" > \"$SORVIX_TEST_OUT\"\n", f);
    fclose(f);
    EXPECT_STREQ(ShellText(kNetScript), "source /boot/beos/system/boot/Netscript");
    setenv("SORVIX_TEST_OUT", out.c_str(), 1);
    EXPECT_EQ(platform::process_table()->RunShell("/bin/bash", ShellLine(kNetScript).c_str()), 0);
    unsetenv("SORVIX_TEST_OUT");
  }
  FILE* f = fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buffer[64] = {};
  EXPECT_NE(fgets(buffer, sizeof buffer, f), nullptr);
  fclose(f);
  EXPECT_STREQ(buffer, "sourced-42");
  std::filesystem::remove_all(root);
}

// The input wait ends as soon as a process carries the input server's loop
// name and gives up after 10 s without one; run in a process namespace of
// its own, so that nothing else on the machine can answer it. The limit is
// read off the line; the wait that gives up runs the same line with a
// limit of 1 s.
TEST(ServiceTable, InputWaitEndsOnlyWhenAProcessCarriesTheLoopName) {
  REQUIRE_TOOL("unshare", "util-linux");
  const std::string line = ShellLine(kWaitForInput);
  const std::string limit = "timeout 10 ";
  ASSERT_EQ(line.compare(0, limit.size(), limit), 0) << line;
  const std::string shortLine = "timeout 1 " + line.substr(limit.size());
  const struct {
    const char* before;  // started first, inside the namespace
    const std::string& line;
    int status;
  } cases[] = {
      {"bash -c 'sleep 30' _input_server_event_loop_ & ", line, 0},
      {"", shortLine, 124},
  };
  for (const auto& c : cases) {
    const std::string command = "unshare --fork --pid --mount-proc bash -c " +
                                testsupport::shellQuote(std::string(c.before) + "bash -c " +
                                                        testsupport::shellQuote(c.line));
    EXPECT_EQ(platform::process_table()->RunShell("/bin/bash", command.c_str()), c.status)
        << c.before;
  }
}
