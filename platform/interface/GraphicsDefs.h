// Colours, colour spaces, drawing modes and patterns of the Interface Kit,
// with the platform's numeric values (they reach files and tests).
#pragma once

#include <SupportDefs.h>

struct rgb_color {
  uint8 red;
  uint8 green;
  uint8 blue;
  uint8 alpha;

  bool operator==(const rgb_color& other) const {
    return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
  }
  bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

inline rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) {
  return rgb_color{red, green, blue, alpha};
}

// The system colour map: 256 colours, the inverse of each entry (an exact
// involution on indices) and the nearest entry for every 15-bit colour
// (index (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)).
struct color_map {
  int32 id;
  rgb_color color_list[256];
  uint8 inversion_map[256];
  uint8 index_map[32768];
};

struct pattern {
  uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_MIXED_COLORS;
extern const pattern B_SOLID_LOW;

enum color_space {
  B_NO_COLOR_SPACE = 0x0000,
  B_RGB32 = 0x0008,   // memory B, G, R, A (alpha unused)
  B_RGBA32 = 0x2008,  // memory B, G, R, A
  B_RGB24 = 0x0003,
  B_RGB16 = 0x0005,  // 5-6-5 little-endian word
  B_RGB15 = 0x0010,  // x-5-5-5 little-endian word
  B_RGBA15 = 0x2010,
  B_CMAP8 = 0x0004,  // indices into the system colour map
  B_GRAY8 = 0x0002,
  B_GRAY1 = 0x0001,
  B_RGB32_BIG = 0x1008,
  B_RGBA32_BIG = 0x3008,
  B_RGB24_BIG = 0x1003,
  B_RGB16_BIG = 0x1005,
  B_RGB15_BIG = 0x1010,
  B_RGBA15_BIG = 0x3010,
};

enum drawing_mode {
  B_OP_COPY,
  B_OP_OVER,
  B_OP_ERASE,
  B_OP_INVERT,
  B_OP_ADD,
  B_OP_SUBTRACT,
  B_OP_BLEND,
  B_OP_MIN,
  B_OP_MAX,
  B_OP_SELECT,
  B_OP_ALPHA,
};

// Pixels with these values are skipped when a bitmap is drawn in B_OP_OVER.
// 16-bit (5-6-5) has no transparent value.
enum {
  B_TRANSPARENT_MAGIC_CMAP8 = 0xff,
  B_TRANSPARENT_MAGIC_RGBA15 = 0x39ce,
  B_TRANSPARENT_MAGIC_RGBA15_BIG = 0xce39,
};
#define B_TRANSPARENT_MAGIC_RGBA32 0x00777477u
#define B_TRANSPARENT_MAGIC_RGBA32_BIG 0x77747700u

extern const rgb_color B_TRANSPARENT_32_BIT;  // {0x77, 0x74, 0x77, 0x00}
#define B_TRANSPARENT_COLOR B_TRANSPARENT_32_BIT
#define B_TRANSPARENT_8_BIT B_TRANSPARENT_MAGIC_CMAP8

struct screen_id {
  int32 id;
};
extern const screen_id B_MAIN_SCREEN_ID;

// The system colour map (0 black, 63 white, 255 transparent).
const color_map* system_colors();
