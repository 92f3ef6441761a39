// Reads arbitrary text as a settings file, then rewrites it from a table
// that changes, keeps and adds resources. Runs in a folder of its own, since
// the rewrite works beside the file; names with "/" are left out so that
// image lines never reach files outside that folder.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "rc.h"

static std::string folder;

static void removeFolder() {
  unlink((folder + "/modeler.rc").c_str());
  rmdir(folder.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char name[] = "/tmp/rc_fuzz.XXXXXX";
  if (!mkdtemp(name)) abort();
  folder = name;
  if (chdir(name) != 0) abort();
  atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (memchr(data, '/', size)) return 0;
  FILE *file = fopen("modeler.rc", "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  file = fopen("modeler.rc", "rb");
  resourceTableDef *table = loadResourceTable(file, 16);
  fclose(file);
  resourceDef *first = NULL;
  resourceTableMap(table, [](resourceDef *r, void *p) { *(resourceDef **)p = r; }, &first);
  if (first) resourceTableAddElem(table, newStringResource(first->name, "changed"));
  resourceTableAddElem(table, newStringResource("added", "value"));
  updateResourceTable("modeler.rc", table);
  freeResourceTable(table);
  return 0;
}
