// The modeller's start-up scan of its scripts folder, on a folder of up to
// four files of any names and contents: the input is name, a zero byte,
// contents, a zero byte, and so on (a "/" in a name becomes "_"). Scripts
// that load give their resources and identity; all are released again.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "3dmodzks.h"
#include "edit3d.h"
#include "fuzzinput.h"

// The library links the port layer, whose logic entry is the program's;
// the fuzzer never starts the port.
int mainApp(int, char **) { return 0; }

namespace {

int silentBox(const char *, const char *, const char *, const char *, const char *) { return 1; }

void emptyFolder(const std::string &path) {
  if (DIR *dir = opendir(path.c_str())) {
    while (dirent *entry = readdir(dir))
      if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, "..")) unlink((path + "/" + entry->d_name).c_str());
    closedir(dir);
  }
}

char madeFolder[4096];

/* A folder of this process's own, emptied and removed at exit. */
const std::string &folder() {
  static const std::string path = [] {
    const char *tmp = getenv("TMPDIR");
    std::string made = std::string(tmp ? tmp : "/tmp") + "/scripts-fuzz-" + std::to_string(getpid());
    mkdir(made.c_str(), 0700);
    snprintf(madeFolder, sizeof madeFolder, "%s", made.c_str());
    atexit([] {
      emptyFolder(madeFolder);
      rmdir(madeFolder);
    });
    return made;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  edit3dHooks.displayWarningMsg = silentBox;
  /* A runaway zkmInit or resource entry is stopped early. */
  modelerScriptInitBudget = 1 << 16;
  const std::string &dir = folder();
  emptyFolder(dir);
  const uint8_t *at = data, *end = data + size;
  int zksFiles = 0;
  for (int files = 0; files < 4 && at < end; files++) {
    std::string name = fuzzinput::TakeToZero(&at, end).substr(0, 64);
    std::string contents = fuzzinput::TakeToZero(&at, end);
    for (char &c : name)
      if (c == '/') c = '_';
    if (name.empty() || name == "." || name == "..") name = "f";
    FILE *file = fopen((dir + "/" + name).c_str(), "wb");
    if (!file) continue;
    if (!contents.empty() && fwrite(contents.data(), 1, contents.size(), file) != contents.size()) abort();
    fclose(file);
    const char *dot = strrchr(name.c_str(), '.');
    zksFiles += dot && !strcmp(dot, ".zks");
  }
  registerScripts(dir.c_str());
  if (modelerScriptNum() > zksFiles) abort();
  for (int n = 0; n < modelerScriptNum(); n++) {
    modelerScriptDef *script = modelerScriptNthScript(n);
    for (int which = 0; which < 3; which++) scriptGetResource(script, which);
    if (getModelerScriptById(script) == NULL && script->identifier && script->author) abort();
  }
  unregisterAllScripts();
  return 0;
}
