// Reading only regular files: a FIFO (with or without a writer), a device,
// a folder or a link to any of them is refused at once, never waited on.
#include <Errors.h>
#include <RegularFile.h>

#include <gtest/gtest.h>

#include "deadline.h"
#include "tempdir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using testsupport::kChildHung;
using testsupport::kHangSeconds;
using testsupport::runInChildWithin;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(RegularFile, ReadsTheFirstBytesOfARegularFile) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("settings"), "0123456789"));
  std::string bytes;
  EXPECT_EQ(read_regular_file(dir.file("settings").c_str(), 4, &bytes), B_OK);
  EXPECT_EQ(bytes, "0123");
  EXPECT_EQ(read_regular_file(dir.file("settings").c_str(), 100, &bytes), B_OK);
  EXPECT_EQ(bytes, "0123456789");
  // A file it creates without a mode given is as open as the umask lets it be.
  const mode_t mask = umask(022);
  const int made = open_regular_file(dir.file("made").c_str(), O_WRONLY | O_CREAT);
  umask(mask);
  ASSERT_GE(made, 0);
  close(made);
  struct stat st;
  ASSERT_EQ(stat(dir.file("made").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  const int fd = open_regular_file(dir.file("settings").c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "handed back in blocking mode";
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);
  // Whatever state the process is in: a program started with its standard
  // input closed gets descriptor 0 for the file, and an errno an earlier
  // call left behind means nothing to a read that succeeded. Each runs in a
  // child, as a mistaken retry would read for ever.
  const std::string path = dir.file("settings");
  struct State {
    const char* name;
    void (*set)();
  } states[] = {
      {"standard input closed", [] { close(0); }},
      {"an interrupted call before", [] { errno = EINTR; }},
  };
  for (const State& state : states) {
    const int result = runInChildWithin(kHangSeconds, [&] {
      std::string read;
      state.set();
      return read_regular_file(path.c_str(), 100, &read) == B_OK && read == "0123456789" ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << state.name << ": the file was not read whole";
  }
}

TEST(RegularFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.file("fifo"), held = dir.file("held fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), dir.file("link to fifo").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("link to device").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
  struct Case {
    const char* name;
    status_t expected;
  };
  const Case cases[] = {
      {"fifo", B_BAD_TYPE},           {"held fifo", B_BAD_TYPE}, {"link to fifo", B_BAD_TYPE},
      {"link to device", B_BAD_TYPE}, {"folder", B_BAD_TYPE},    {"missing", B_ENTRY_NOT_FOUND},
  };
  // A writer that holds the FIFO open and never writes: a blocking read
  // would wait for ever.
  const int writer = open(held.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    const status_t expected = c.expected;
    const int result = runInChildWithin(kHangSeconds, [&] {
      std::string bytes;
      const status_t status = read_regular_file(path.c_str(), 1 << 20, &bytes);
      const int fd = open_regular_file(path.c_str());
      return status == expected && fd == expected && bytes.empty() ? 0 : 1;
    });
    EXPECT_NE(result, kChildHung) << c.name << " blocked";
    EXPECT_EQ(result, 0) << c.name;
  }
  close(writer);
  ASSERT_TRUE(writeFile(dir.file("file"), "x"));
  ASSERT_EQ(symlink("file", dir.file("link to file").c_str()), 0);
  EXPECT_EQ(open_regular_file(dir.file("link to file").c_str(), O_NOFOLLOW), errno_to_status(ELOOP))
      << "O_NOFOLLOW refuses a link";
}

}  // namespace
