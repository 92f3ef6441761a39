// Material library files ("*.mat") of any content: the reader either takes
// every material or refuses the file whole, never reading past the data.
#include <stdint.h>
#include <stdio.h>

#include "3dmatraw.h"
#include "texelem.h"

// The port layer's entry, which the fuzzer never starts.
int mainApp(int, char **) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *file = fmemopen((void *)data, size ? size : 1, "rb");
  if (!file) return 0;
  if (!size) {
    fclose(file);
    return 0;
  }
  listDef *materials = NULL;
  int ok = readMaterialLibrary(file, &materials);
  if (!ok && materials) __builtin_trap();
  for (listDef *node = materials; node; node = node->next) {
    const rawMaterialDef *m = (const rawMaterialDef *)node->element;
    if (!m->name || !*m->name) __builtin_trap();
  }
  while (materials) freeExtendedMaterial((rawMaterialDef *)rmNthElem(&materials, 0));
  fclose(file);
  return 0;
}
