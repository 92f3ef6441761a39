// The system colour map, our own: the 216 colours of the 6 x 6 x 6 cube
// (components 0, 51, ... 255), the 26 greys whose 15-bit cells the cube does
// not use, 12 half-intensity tints and their inverses, one orange, and the
// transparent entry. Index 0 is black, 63 white, 255 transparent (the colour
// B_TRANSPARENT_32_BIT, so converting the index gives the 32-bit magic).
// Every entry except 255 has a 15-bit cell of its own, so a colour of the map
// always converts back to its own index; every colour but the orange has its
// inverse in the map, so inverting indices is an exact involution that
// matches inverting colours.
#include <GraphicsDefs.h>

#include <mutex>
#include <vector>

const pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
const pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};
const pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};

const rgb_color B_TRANSPARENT_32_BIT = {0x77, 0x74, 0x77, 0x00};

namespace {

uint8 expand5(int v) { return (uint8)((v << 3) | (v >> 2)); }

void build(color_map& map) {
  map.id = 0;
  std::vector<rgb_color> cube, greys, tints;
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++) {
        if ((r | g | b) == 0 || (r & g & b) == 5) continue;  // black and white have fixed places
        cube.push_back(make_color(51 * r, 51 * g, 51 * b));
      }
  for (int c = 1; c < 31; c++) {
    if (c == 6 || c == 12 || c == 19 || c == 25) continue;  // the cube's grey cells
    greys.push_back(make_color(expand5(c), expand5(c), expand5(c)));
  }
  static const uint8 kHalf[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                    {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  for (const auto& h : kHalf) tints.push_back(make_color(h[0] * 128, h[1] * 128, h[2] * 128));
  for (const auto& h : kHalf)
    tints.push_back(make_color(255 - h[0] * 128, 255 - h[1] * 128, 255 - h[2] * 128));

  std::vector<rgb_color> order;
  order.push_back(make_color(0, 0, 0));
  order.insert(order.end(), greys.begin(), greys.end());
  order.insert(order.end(), cube.begin(), cube.begin() + 36);
  order.push_back(make_color(255, 255, 255));
  order.insert(order.end(), cube.begin() + 36, cube.end());
  order.insert(order.end(), tints.begin(), tints.end());
  order.push_back(make_color(255, 128, 0));
  order.push_back(B_TRANSPARENT_32_BIT);
  for (int i = 0; i < 256; i++) map.color_list[i] = order[i];

  for (int i = 0; i < 256; i++) {
    map.inversion_map[i] = (uint8)i;
    if (i == B_TRANSPARENT_MAGIC_CMAP8) continue;
    const rgb_color& c = map.color_list[i];
    for (int j = 0; j < 255; j++) {
      const rgb_color& o = map.color_list[j];
      if (o.red == 255 - c.red && o.green == 255 - c.green && o.blue == 255 - c.blue) {
        map.inversion_map[i] = (uint8)j;
        break;
      }
    }
  }

  // Nearest entry for each 15-bit cell, first on ties; the transparent entry
  // is never a nearest colour. (Each entry is the nearest of its own cell.)
  for (int v = 0; v < 32768; v++) {
    const int r = expand5(v >> 10), g = expand5((v >> 5) & 31), b = expand5(v & 31);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 255; i++) {
      const rgb_color& c = map.color_list[i];
      const int dr = c.red - r, dg = c.green - g, db = c.blue - b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    map.index_map[v] = (uint8)best;
  }
}

}  // namespace

const color_map* system_colors() {
  static color_map map;
  static std::once_flag once;
  std::call_once(once, [] { build(map); });
  return &map;
}
