// Reads arbitrary text as a settings file, then rewrites it from a table
// that changes, keeps and adds resources. The file lives in a folder of its
// own, since image names are relative to the settings file's folder; inputs
// with "/" are left out so that image lines never reach files outside it.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "rc.h"

static std::string folder, settings;

static void removeFolder() {
  unlink(settings.c_str());
  rmdir(folder.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char *tmp = getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/rc_fuzz.XXXXXX";
  if (!mkdtemp(&name[0])) abort();
  folder = name;
  settings = folder + "/modeler.rc";
  atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (memchr(data, '/', size)) return 0;
  FILE *file = fopen(settings.c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  resourceTableDef *table = loadResourceTableFile(settings.c_str(), 16);
  resourceDef *first = NULL;
  resourceTableMap(
      table, [](resourceDef *r, void *p) { *(resourceDef **)p = r; }, &first);
  if (first) resourceTableAddElem(table, newStringResource(first->name, "changed"));
  resourceTableAddElem(table, newStringResource("added", "value"));
  updateResourceTable(settings.c_str(), table);
  freeResourceTable(table);
  return 0;
}
