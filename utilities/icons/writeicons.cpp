// Writes a utility program's icon resources (a resource table) to a file,
// for objcopy to add to the program as its ".rsrc" section.
#include "ProgramIcons.h"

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
  FILE* out = fopen(argv[2], "wb");
  if (out == nullptr) {
    perror(argv[2]);
    return 1;
  }
  const bool written = fwrite(table.data(), 1, table.size(), out) == table.size();
  if (fclose(out) != 0 || !written) {
    perror(argv[2]);
    return 1;
  }
  return 0;
}
