// The run tool's shell lines: quoting of the folder and the substituted
// paths, and dash as the judge that hostile names stay names.
#include "runline.h"

#include <gtest/gtest.h>
#include <peer.h>
#include <tempdir.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using run::RunLines;
using Lines = std::vector<std::string>;

TEST(RunLines, QuoteTheFolderAndEachSubstitutedPath) {
  const Lines oneFile = {"/boot/home/a b"};
  const Lines twoFiles = {"/x/1", "/x/2"};
  const Lines noFiles;
  const Lines tricky = {"/d/$FILE's"};
  const struct {
    const char* folder;
    const char* command;
    const Lines* files;
    Lines lines;
  } cases[] = {
      {"/boot/home/it's",
       "ls -l $FILE",
       &oneFile,
       {"cd '/boot/home/it'\\''s' && ls -l '/boot/home/a b'"}},
      {"/f", "echo", nullptr, {"cd '/f' && echo"}},
      {"", "pwd", nullptr, {"cd '' && pwd"}},
      // Without "$FILE" the same line runs once per file.
      {"/f", "date", &twoFiles, {"cd '/f' && date", "cd '/f' && date"}},
      // An empty file list (refs without entries) runs nothing.
      {"/f", "rm *", &noFiles, {}},
      {"/f",
       "$FILE$FILE $FIL",
       &twoFiles,
       {"cd '/f' && '/x/1''/x/1' $FIL", "cd '/f' && '/x/2''/x/2' $FIL"}},
      // An inserted path holding "$FILE" is not substituted again.
      {"/f", "cat $FILE", &tricky, {"cd '/f' && cat '/d/$FILE'\\''s'"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunLines(c.folder, c.command, c.files), c.lines) << c.command;
}

namespace {

std::string Output(const std::string& line) {
  FILE* pipe =
      popen(("/bin/dash -c \"$(cat <<'END_OF_LINE'\n" + line + "\nEND_OF_LINE\n)\"").c_str(), "r");
  std::string out;
  char buffer[256];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

}  // namespace

// Folders and files with quotes, blanks, command substitutions, backticks
// and a newline: every printed path equals the name, nothing else runs.
TEST(RunLines, DashSeesHostileNamesAsPlainWords) {
  REQUIRE_TOOL("dash", "dash");
  namespace fs = std::filesystem;
  const testsupport::TempDir temp;
  const fs::path base = temp.path();
  const fs::path folder = base / "it's a $(touch FOLDER) `touch BT` dir";
  fs::create_directories(folder);
  const Lines names = {"a b",       "q'uote", "$(touch PWNED)", "`touch TICK`",
                       "new\nline", "-n",     "\"dq\" \\ *"};
  Lines files;
  for (const std::string& name : names) {
    files.push_back((folder / name).string());
    std::ofstream(folder / name) << "x\n";
  }
  const Lines lines = RunLines(folder.string(), "printf '%s\\n' $FILE", &files);
  ASSERT_EQ(lines.size(), names.size());
  for (size_t i = 0; i < lines.size(); i++)
    EXPECT_EQ(Output(lines[i]), files[i] + "\n") << names[i];
  // The command ran in the folder.
  EXPECT_EQ(Output(RunLines(folder.string(), "pwd", nullptr)[0]), folder.string() + "\n");
  for (const char* planted : {"FOLDER", "BT", "PWNED", "TICK"}) {
    EXPECT_FALSE(fs::exists(folder / planted)) << planted;
    EXPECT_FALSE(fs::exists(base / planted)) << planted;
  }
}

// A folder that cannot be entered runs nothing elsewhere.
TEST(RunLines, AFailedCdRunsNothing) {
  REQUIRE_TOOL("dash", "dash");
  EXPECT_EQ(Output(RunLines("/nonexistent/folder", "echo ran", nullptr)[0] + " 2>/dev/null"), "");
}
