// Writes the installer's icon resources (a resource section table) to the
// file named by the argument, for objcopy to add to the program.
#include "Icons.h"

#include <Errors.h>
#include <SafeSave.h>

#include <stdio.h>
#include <string.h>

#include <string>

static void PutU32(std::string* out, uint32 value) {
  for (int i = 0; i < 4; i++) out->push_back((char)((value >> (8 * i)) & 0xff));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: installer-icons OUTPUT\n");
    return 2;
  }
  std::string table = "RSRC";
  PutU32(&table, 4);
  int32 id = 1;
  for (const InstallerIconArt::Icon& icon : InstallerIconArt::kIcons) {
    const std::string pixels = InstallerIconArt::Pixels(icon);
    const uint32 type = ((uint32)(uint8)icon.type[0] << 24) | ((uint32)(uint8)icon.type[1] << 16) |
                        ((uint32)(uint8)icon.type[2] << 8) | (uint32)(uint8)icon.type[3];
    PutU32(&table, type);
    PutU32(&table, (uint32)id++);
    PutU32(&table, (uint32)strlen(icon.name));
    PutU32(&table, (uint32)pixels.size());
    table += icon.name;
    table += pixels;
  }
  // Whole or not at all: a refused write (a full disk, the file-size
  // limit) leaves no half table for the build to take.
  const status_t saved = safe_save_file(argv[1], table.data(), table.size());
  if (saved != B_OK) {
    fprintf(stderr, "installer-icons: cannot write %s: %s\n", argv[1], status_text(saved));
    return 1;
  }
  return 0;
}
