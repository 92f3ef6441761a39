// Writes what the data tools need from the game: the system palette (768
// bytes, RGB of indices 0-255) and the cutting table of the sprite sheet
// (one line per sequence: name id count width height transparent).
#include "Sprites.h"

#include <GraphicsDefs.h>
#include <SafeSave.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s <palette-out> <sequences-out>\n", argv[0]);
    return 2;
  }
  std::string palette;
  for (const rgb_color& c : system_colors()->color_list) {
    palette += (char)c.red;
    palette += (char)c.green;
    palette += (char)c.blue;
  }
  std::string table;
  for (const SequenceInfo& s : kSequences) {
    char line[160];
    snprintf(line, sizeof(line), "%s %d %d %d %d %d\n", s.name, (int)s.id, (int)s.count,
             (int)s.width, (int)s.height, s.transparent ? 1 : 0);
    table += line;
  }
  // Each whole or not at all: a refused write leaves no half file behind.
  const char* const paths[2] = {argv[1], argv[2]};
  const std::string* const texts[2] = {&palette, &table};
  for (int i = 0; i < 2; i++) {
    if (safe_save_file(paths[i], texts[i]->data(), texts[i]->size()) != B_OK) {
      fprintf(stderr, "%s: cannot write %s\n", argv[0], paths[i]);
      return 1;
    }
  }
  return 0;
}
