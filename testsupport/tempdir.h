// Temporary folders and files for tests: a fresh folder removed with
// everything in it, whole-file reading and writing, and the place beside
// the test program where pictures are left.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// Each folder is made in $TMPDIR (else /tmp), or in the base given; a
// test runner that may stop a program outright points TMPDIR and
// SUITE_TEST_SHM at folders of its own and removes them after it.
class TempDir {
 public:
  TempDir();
  // A fresh folder in `base` (a volume a test needs, like tmpfs).
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Where temporary folders go by default: $TMPDIR when set, else /tmp.
std::string tempFolder();

// Where a test that needs a tmpfs volume makes its folders and files:
// $SUITE_TEST_SHM when set (a folder on /dev/shm), else /dev/shm.
std::string tmpfsFolder();

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Writes a whole file; false on failure.
bool writeFile(const std::string& path, const std::string& bytes);
// Writes `head`, then a hole up to `size` bytes: a file gigabytes long at
// no cost on the disk. False on failure.
bool writeSparse(const std::string& path, const std::string& head, long long size);

// The name of each folder of a deep tree: 200 bytes, so that the path of
// the 24th runs past PATH_MAX.
inline const std::string kDeepLevel(200, 'd');
// Makes `levels` folders named `name`, each inside the last, below the
// open folder `top` (left open), with `mode`, through descriptors, as their
// paths soon grow too long for the kernel: the deepest, open (the caller
// closes it), or -1 when one could not be made or opened.
int makeDeepFolders(int top, int levels, mode_t mode, const std::string& name = kDeepLevel);
// Makes the folder `top` and, below it, a chain of `levels` folders named
// `name` (all `folderMode`) holding at its end the file "bottom" with
// "ten bytes!" (`fileMode`); false when anything could not be made.
bool makeChain(const std::string& top, int levels, const std::string& name = kDeepLevel,
               mode_t folderMode = 0755, mode_t fileMode = 0644);

// The file of that name in the running test program's folder (the build
// folder): where tests leave pictures for people to look at, whatever
// folder they were started from, never in the source tree.
std::string besideProgram(const std::string& name);

}  // namespace testsupport
