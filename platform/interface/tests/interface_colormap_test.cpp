// The system colour map (its inverse tables) and the screen.
#include <gtest/gtest.h>

#include <Screen.h>

namespace {

// Checks the system palette against its lookup tables, then the BScreen calls that expose both
// palette and screen mode. Colours are reduced to a 15-bit cell, red highest, to index index_map,
// and cells are widened again to measure how near the chosen entry is. Entry 255 is the
// transparent one and is left out of the nearest-colour search. The screen test changes the mode
// and the reader for the whole process, so it puts both back at its end.
int cell15(rgb_color c) { return (c.red >> 3) << 10 | (c.green >> 3) << 5 | (c.blue >> 3); }
// Repeats the top three bits at the bottom so the full range is reached: 31 becomes 255, 16
// becomes 132 and 0 stays 0.
int expand5(int v) { return (v << 3) | (v >> 2); }

}  // namespace

TEST(ColorMap, FixedEntriesAndTheCube) {
  const color_map* map = system_colors();
  EXPECT_EQ(map->color_list[0], make_color(0, 0, 0));
  EXPECT_EQ(map->color_list[63], make_color(255, 255, 255));
  EXPECT_EQ(map->color_list[255], B_TRANSPARENT_32_BIT);
  // Every colour of the 6 x 6 x 6 cube is there exactly.
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++) {
        // Levels are 51 apart, so step 5 is exactly 255.
        const rgb_color c = make_color(51 * r, 51 * g, 51 * b);
        const uint8 index = map->index_map[cell15(c)];
        EXPECT_EQ(map->color_list[index], c) << r << g << b;
      }
}

TEST(ColorMap, IndexMapGivesTheNearestEntry) {
  const color_map* map = system_colors();
  for (int v = 0; v < 32768; v++) {
    const int r = expand5(v >> 10), g = expand5((v >> 5) & 31), b = expand5(v & 31);
    auto distance = [&](int i) {
      const rgb_color& c = map->color_list[i];
      return (c.red - r) * (c.red - r) + (c.green - g) * (c.green - g) +
             (c.blue - b) * (c.blue - b);
    };
    // Above the largest possible distance, 3 x 255 x 255 = 195075.
    int best = 1 << 30;
    for (int i = 0; i < 255; i++) best = std::min(best, distance(i));
    ASSERT_NE(map->index_map[v], 255) << v;
    // Compares distances, not indices, so either of two equally near entries passes.
    ASSERT_EQ(distance(map->index_map[v]), best) << v;
  }
  // Each entry (but the transparent one) converts back to itself.
  for (int i = 0; i < 255; i++) EXPECT_EQ(map->index_map[cell15(map->color_list[i])], i);
}

TEST(ColorMap, InversionIsAnInvolution) {
  const color_map* map = system_colors();
  int unpaired = 0;
  for (int i = 0; i < 256; i++) {
    const uint8 j = map->inversion_map[i];
    EXPECT_EQ(map->inversion_map[j], i);
    const rgb_color a = map->color_list[i], b = map->color_list[j];
    // An entry that is its own inverse has no exact complement, so the channel checks do not apply
    // to it.
    if (i != 255 && j == i) {
      unpaired++;
      continue;
    }
    if (i == 255) continue;
    EXPECT_EQ(b.red, 255 - a.red);
    EXPECT_EQ(b.green, 255 - a.green);
    EXPECT_EQ(b.blue, 255 - a.blue);
  }
  EXPECT_EQ(map->inversion_map[255], 255);
  EXPECT_LE(unpaired, 1);  // 255 colours cannot all pair up
}

namespace {

BRect sReadRect;
status_t fake_reader(BBitmap* into, BRect rect, bool) {
  sReadRect = rect;
  // A recognisable byte proves that the bitmap was filled by this reader.
  memset(into->Bits(), 0x5a, into->BitsLength());
  return B_OK;
}

}  // namespace

TEST(Screen, ModeColourMapAndReadBack) {
  BScreen screen;
  EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));
  EXPECT_EQ(screen.ColorSpace(), B_RGB32);
  EXPECT_EQ(screen.ColorMap(), system_colors());
  EXPECT_EQ(screen.IndexForColor(B_TRANSPARENT_32_BIT), B_TRANSPARENT_MAGIC_CMAP8);
  EXPECT_EQ(screen.IndexForColor(255, 255, 255), 63);
  EXPECT_EQ(screen.ColorForIndex(0), make_color(0, 0, 0));
  EXPECT_EQ(screen.InvertIndex(0), 63);

  interface_kit::SetScreenMode(640, 480, B_CMAP8);
  // A fresh BScreen sees the new mode.
  EXPECT_EQ(BScreen().Frame(), BRect(0, 0, 639, 479));
  EXPECT_EQ(BScreen().ColorSpace(), B_CMAP8);

  // Without a display server there is nothing to read.
  BBitmap* bitmap = nullptr;
  EXPECT_EQ(screen.GetBitmap(&bitmap), B_ERROR);
  EXPECT_EQ(bitmap, nullptr);
  interface_kit::SetScreenReader(fake_reader);
  BRect part(10, 20, 13, 21);
  ASSERT_EQ(screen.GetBitmap(&bitmap, false, &part), B_OK);
  EXPECT_EQ(sReadRect, part);
  // The result starts at the origin: the 4 x 2 area at (10, 20) comes back as (0, 0) to (3, 1).
  EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 3, 1));
  EXPECT_EQ(bitmap->ColorSpace(), B_CMAP8);
  EXPECT_EQ(((uint8*)bitmap->Bits())[0], 0x5a);
  // GetBitmap() hands the bitmap to its caller.
  delete bitmap;
  interface_kit::SetScreenReader(nullptr);
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
}
