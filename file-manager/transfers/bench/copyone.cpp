// copyone: copies one entry into a folder with the file manager's copy
// engine, as a whole process, so the benchmarks can time a copy's
// start-up and memory beside `cp -a`.
//
// Usage: copyone SOURCE FOLDER. The entry keeps its name in FOLDER; a
// folder is copied with everything below it, and an existing target is
// left as it is (there is no one to ask). The engine's alerts go to
// standard error. Exit status 0 when all was copied, 1 when something was
// not, 2 for a wrong command line.
#include <CopyProgress.h>
#include <HalvrenEntry.h>

#include <Entry.h>

#include <stdio.h>

namespace {

class Quiet : public CopyProgress {
 public:
  void FileStarted(const char*, const char*, int64) override {}
  void BytesCopied(const char*, int64, int64) override {}
  bool CheckStop() override { return false; }
  void PromptShown() override {}
  void PromptHidden() override {}
  void Alert(const char* text) override { fprintf(stderr, "copyone: %s\n", text); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: copyone SOURCE FOLDER\n");
    return 2;
  }
  entry_ref ref;
  if (get_ref_for_path(argv[1], &ref) != B_OK) {
    fprintf(stderr, "copyone: %s cannot be found\n", argv[1]);
    return 1;
  }
  HalvrenEntry entry(&ref);
  Quiet progress;
  if (entry.CopyTo(argv[2], &progress, nullptr) != CopyOutcome::Copied) {
    fprintf(stderr, "copyone: %s was not copied into %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
