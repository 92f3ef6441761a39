// Writes what the data tools need from the game: the system palette (768
// bytes, RGB of indices 0-255) and the cutting table of the sprite sheet
// (one line per sequence: name id count width height transparent).
#include "Sprites.h"

#include <GraphicsDefs.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s <palette-out> <sequences-out>\n", argv[0]);
    return 2;
  }
  FILE* palette = fopen(argv[1], "wb");
  if (palette == nullptr) return 1;
  const color_map* map = system_colors();
  for (const rgb_color& c : map->color_list) {
    const unsigned char rgb[3] = {c.red, c.green, c.blue};
    fwrite(rgb, 1, 3, palette);
  }
  if (fclose(palette) != 0) return 1;
  FILE* table = fopen(argv[2], "w");
  if (table == nullptr) return 1;
  for (const SequenceInfo& s : kSequences)
    fprintf(table, "%s %d %d %d %d %d\n", s.name, (int)s.id, (int)s.count, (int)s.width,
            (int)s.height, s.transparent ? 1 : 0);
  return fclose(table) == 0 ? 0 : 1;
}
