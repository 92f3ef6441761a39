// Writes a utility program's icon resources (a resource table) to a file,
// for objcopy to add to the program as its ".rsrc" section.
#include "ProgramIcons.h"

#include <Errors.h>
#include <SafeSave.h>

#include <stdio.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: utility-icons PROGRAM OUTPUT\n");
    return 2;
  }
  const std::string table = utility_icons::ResourceTable(argv[1]);
  if (table.empty()) {
    fprintf(stderr, "utility-icons: no icons for %s\n", argv[1]);
    return 1;
  }
  // Whole or not at all: a refused write (a full disk, the file-size
  // limit) leaves no half table for the build to take.
  const status_t saved = safe_save_file(argv[2], table.data(), table.size());
  if (saved != B_OK) {
    fprintf(stderr, "utility-icons: cannot write %s: %s\n", argv[2], status_text(saved));
    return 1;
  }
  return 0;
}
