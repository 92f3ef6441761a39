// Temporary folders, whole files, and the test program's own folder.
#include "tempdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

// Gives tests folders that vanish with their owner, and reads, writes and builds files and deep
// trees in them. A TempDir makes its folder when constructed and removes it when destroyed, so
// paths from file() are good only while it lives. The tree builders go from one open folder to the
// next and never form a long path.
TempDir::TempDir() : TempDir(tempFolder()) {}

// mkdtemp writes the chosen name over the X's in `pattern`. When it fails the throw leaves no
// finished object, so the destructor does not run on an empty path.
TempDir::TempDir(const std::string& base) {
  std::string pattern = base + "/suite-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // This comes before the increment that enters the folder, so one without read rights is opened
    // up in time to be walked.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string tempFolder() {
  const char* base = getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

std::string tmpfsFolder() {
  const char* own = getenv("SUITE_TEST_SHM");
  return own && *own ? own : "/dev/shm";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Closing first flushes the buffer, so a write that fails only then still turns the result
  // false.
  out.close();
  return bool(out);
}

bool writeSparse(const std::string& path, const std::string& head, long long size) {
  if (!writeFile(path, head)) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool cut = fd >= 0 && ftruncate(fd, (off_t)size) == 0;
  if (fd >= 0) close(fd);
  return cut;
}

std::string besideProgram(const std::string& name) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return name;
  // readlink adds no terminating zero, so the length it returned sets the end.
  std::string program(path, (size_t)n);
  return program.substr(0, program.rfind('/') + 1) + name;
}

int makeDeepFolders(int top, int levels, mode_t mode, const std::string& name) {
  // The loop closes each folder it leaves; a duplicate keeps the caller's `top` open. With
  // `levels` 0 the duplicate itself is returned.
  int fd = fcntl(top, F_DUPFD_CLOEXEC, 0);
  for (int i = 0; i < levels && fd >= 0; i++) {
    const int below = mkdirat(fd, name.c_str(), mode) == 0
                          ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                          : -1;
    close(fd);
    fd = below;
  }
  return fd;
}

bool makeChain(const std::string& top, int levels, const std::string& name, mode_t folderMode,
               mode_t fileMode) {
  if (mkdir(top.c_str(), folderMode) != 0) return false;
  const int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = folder >= 0 ? makeDeepFolders(folder, levels, folderMode, name) : -1;
  if (folder >= 0) close(folder);
  if (fd < 0) return false;
  // The mode binds later opens only, so even a read-only `fileMode` lets the ten bytes be written
  // here.
  const int file = openat(fd, "bottom", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
  const bool written = file >= 0 && write(file, "ten bytes!", 10) == 10;
  if (file >= 0) close(file);
  close(fd);
  return written;
}

}  // namespace testsupport
