// Feeds arbitrary bytes to the TrueType reader as a font file. A font it
// accepts must give usable glyph objects: the polygons, shapes and
// extrusions of its first outlined glyphs and the shape set of a string.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "fixed.h"
#include "ttf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (initFixed(), 1);
  (void)ready;
  static const std::string path = [] {
    const char *dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-font." + std::to_string(getpid()) + ".ttf";
  }();
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  ttfFontDef *font = readTtfFile(path.c_str());
  unlink(path.c_str());
  if (!font) return 0;
  for (int g = 0, tried = 0; g < font->numGlyphs && tried < 4; g++) {
    polygon2dArrayDef *polygons = ttfGetGlyphPolygons(font, g, 2);
    if (!polygons) continue;
    tried++;
    freePolygon2dArray(polygons);
    freeShape2d(ttfGetGlyphShape(font, g));
    freeObj3d(ttfGetGlyphFaces(font, g, 2, 1));
  }
  freeShape2dSet(ttfGetGlyphShapeSet(font, "AVo k", 0.5f));
  freeTtfFont(font);
  return 0;
}
