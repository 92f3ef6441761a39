// Feeds arbitrary text to the table-of-contents rewrite and to the page
// splitter, in a folder of their own (the splitter writes into the current
// folder, which is changed for each run only, so that the fuzzer's own
// relative paths keep working).
#include <dirent.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "html.h"

static std::string folder;

static void clearFolder() {
  DIR *dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
}

static void removeFolder() {
  clearFolder();
  rmdir(folder.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // A memory file system where there is one: every page is written safely,
  // which syncs it to disk.
  const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/html_fuzz.XXXXXX";
  if (!mkdtemp(&pattern[0])) abort();
  folder = pattern;
  atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int home = open(".", O_RDONLY | O_DIRECTORY);
  if (home < 0 || chdir(folder.c_str()) != 0) abort();
  FILE *file = fopen("doc.html", "wb");
  if (!file) abort();
  fwrite(data, 1, size, file);
  fclose(file);
  zkHtmlTableOfContent("doc.html");
  zkHTMLSplitDocument("doc.html", NULL);
  if (fchdir(home) != 0) abort();
  close(home);
  std::string text(reinterpret_cast<const char *>(data), size);
  stristr(text.c_str(), "<h1>");
  zkHtmlRemoveSpaces(text.c_str());
  clearFolder();
  return 0;
}
