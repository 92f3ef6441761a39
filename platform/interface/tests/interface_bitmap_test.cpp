// Bitmaps: row layout per colour space, and drawing them (conversion
// between depths, transparent magic values, nearest-neighbour scaling).
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Painter.h>

#include <string.h>

#include <memory>
#include <vector>

namespace {

// Checks the memory layout of BBitmap and the raw pixels that Painter::DrawBitmap writes when
// source and target differ in depth, size or origin. Most drawing tests put known values into a
// source, draw it through a Painter and read the target back without conversion. The helpers
// row_of, value_at and fill pick the pixel width from the colour space: 8 bits for B_CMAP8, 16 for
// B_RGB15 and B_RGB16, and 32 for whatever else they are given. A Painter keeps its target and
// drawing mode between calls, so both must be set before the draw that depends on them.
const uint32 kRed32 = 0xffff0000u, kGreen32 = 0xff00ff00u, kBackground = 0xff101010u;

// Meant for 32-bit bitmaps. The row is found through BytesPerRow() because rows may carry padding.
uint32 at32(const BBitmap& b, int x, int y = 0) {
  return ((const uint32*)((const uint8*)b.Bits() + y * b.BytesPerRow()))[x];
}

// A one-row bitmap holding the given pixel values.
BBitmap* row_of(color_space space, const std::vector<uint32>& values) {
  // Bounds include their last pixel, so four values need a right edge of 3. The caller owns the
  // bitmap returned.
  BBitmap* b = new BBitmap(BRect(0, 0, values.size() - 1, 0), space);
  for (size_t i = 0; i < values.size(); i++) {
    uint8* bits = (uint8*)b->Bits();
    switch (space) {
      case B_CMAP8:
        bits[i] = (uint8)values[i];
        break;
      case B_RGB15:
      case B_RGB16:
        ((uint16*)bits)[i] = (uint16)values[i];
        break;
      default:
        ((uint32*)bits)[i] = values[i];
        break;
    }
  }
  return b;
}

// Reads row 0 only, and returns the stored value unconverted: a palette index, a 16-bit word or a
// 32-bit word.
uint32 value_at(const BBitmap& b, int x) {
  const uint8* bits = (const uint8*)b.Bits();
  switch (b.ColorSpace()) {
    case B_CMAP8:
      return bits[x];
    case B_RGB15:
    case B_RGB16:
      return ((const uint16*)bits)[x];
    default:
      return ((const uint32*)bits)[x];
  }
}

void fill(BBitmap& b, uint32 value) {
  for (int x = 0; x < b.PixelWidth(); x++)
    for (int y = 0; y < b.PixelHeight(); y++) {
      // Steps by the padded row length; the padding bytes themselves are left as they were.
      uint8* row = (uint8*)b.Bits() + y * b.BytesPerRow();
      switch (b.ColorSpace()) {
        case B_CMAP8:
          row[x] = (uint8)value;
          break;
        case B_RGB15:
        case B_RGB16:
          ((uint16*)row)[x] = (uint16)value;
          break;
        default:
          ((uint32*)row)[x] = value;
          break;
      }
    }
}

uint8 index_of(rgb_color c) {
  // The table is indexed by 15 bits, five for each channel with red highest. Pure red gives 31 <<
  // 10, or 0x7c00.
  return system_colors()->index_map[(c.red >> 3) << 10 | (c.green >> 3) << 5 | (c.blue >> 3)];
}

}  // namespace

TEST(Bitmap, RowsArePaddedToFourBytes) {
  struct Case {
    color_space space;
    int width;
    int32 bytesPerRow;
  };
  // Five 8-bit pixels take 5 bytes and pad to 8; three 15-bit pixels take 6 and pad to 8; two
  // 16-bit pixels fill 4 exactly.
  const Case cases[] = {
      {B_CMAP8, 5, 8},  {B_CMAP8, 8, 8},  {B_RGB15, 3, 8},  {B_RGB16, 2, 4},
      {B_RGB32, 3, 12}, {B_RGBA32, 1, 4}, {B_RGBA15, 1, 4},
  };
  for (const Case& c : cases) {
    // A bottom edge of 9 means ten rows, hence the factor of 10 in the length check.
    BBitmap b(BRect(0, 0, c.width - 1, 9), c.space);
    ASSERT_EQ(b.InitCheck(), B_OK);
    EXPECT_EQ(b.BytesPerRow(), c.bytesPerRow) << c.space << " " << c.width;
    EXPECT_EQ(b.BitsLength(), c.bytesPerRow * 10);
    EXPECT_EQ(b.Bounds(), BRect(0, 0, c.width - 1, 9));
    EXPECT_EQ(b.ColorSpace(), c.space);
    // New bitmaps start zeroed, padding included, since the comparison runs over the whole buffer.
    const std::vector<uint8> zero(b.BitsLength(), 0);
    EXPECT_EQ(memcmp(b.Bits(), zero.data(), zero.size()), 0);
  }
  // A requested row length is rounded up as well: 17 becomes 20, although three pixels need just 3
  // bytes.
  BBitmap wide(BRect(0, 0, 2, 0), 0, B_CMAP8, 17);
  EXPECT_EQ(wide.BytesPerRow(), 20);
}

TEST(Bitmap, RefusesWhatItCannotHold) {
  EXPECT_EQ(BBitmap(BRect(0, 0, 9, 9), B_GRAY1).InitCheck(), B_BAD_VALUE);
  // A default BRect is empty, with its right edge left of its left edge.
  EXPECT_EQ(BBitmap(BRect(), B_RGB32).InitCheck(), B_BAD_VALUE);
  EXPECT_EQ(BBitmap(BRect(0, 0, 1e9f, 1e9f), B_RGB32).InitCheck(), B_BAD_VALUE);
  // 65536 x 65536 pixels of 4 bytes make 2^34 bytes, more than an int32 length can express. Any
  // error status is accepted here.
  EXPECT_NE(BBitmap(BRect(0, 0, 65535, 65535), B_RGB32).InitCheck(), B_OK);
  // Ten 32-bit pixels need 40 bytes, so a row length of 8 is refused rather than enlarged.
  EXPECT_EQ(BBitmap(BRect(0, 0, 9, 0), 0, B_RGB32, 8).InitCheck(), B_BAD_VALUE);
  BBitmap bad(BRect(0, 0, 9, 9), B_GRAY1);
  EXPECT_EQ(bad.Bits(), nullptr);
  EXPECT_EQ(bad.BitsLength(), 0);
  // Copying an invalid bitmap must give another invalid one instead of reading its null bits.
  BBitmap copy(&bad);
  EXPECT_FALSE(copy.IsValid());
}

TEST(Bitmap, CopyAndClearToWhite) {
  BBitmap white(BRect(0, 0, 2, 1), B_BITMAP_CLEAR_TO_WHITE, B_CMAP8);
  // Clearing to white depends on the depth: palette index 63 here, all fifteen colour bits set in
  // the next bitmap.
  EXPECT_EQ(value_at(white, 2), 63u);
  BBitmap white15(BRect(0, 0, 2, 1), B_BITMAP_CLEAR_TO_WHITE, B_RGB15);
  EXPECT_EQ(value_at(white15, 1), 0x7fffu);
  BBitmap copy(&white15);
  ASSERT_TRUE(copy.IsValid());
  EXPECT_EQ(memcmp(copy.Bits(), white15.Bits(), white15.BitsLength()), 0);
  // The copy has its own buffer, so drawing into one leaves the other alone.
  EXPECT_NE(copy.Bits(), white15.Bits());
}

TEST(Bitmap, OverSkipsTheMagicValueOfEverySourceDepth) {
  const uint8 red8 = index_of(make_color(255, 0, 0)), green8 = index_of(make_color(0, 255, 0));
  // 0xcc is 204, which gives 25, 51 and 25 in 5, 6 and 5 bits, packed as 0xce79.
  const uint32 grey16 = (0xcc >> 3) << 11 | (0xcc >> 2) << 5 | (0xcc >> 3);
  struct Case {
    color_space space;
    std::vector<uint32> pixels;  // red, transparent, green, transparent
  };
  const Case cases[] = {
      {B_CMAP8, {red8, B_TRANSPARENT_MAGIC_CMAP8, green8, B_TRANSPARENT_MAGIC_CMAP8}},
      {B_RGB15, {0x7c00, B_TRANSPARENT_MAGIC_RGBA15, 0x03e0, B_TRANSPARENT_MAGIC_RGBA15}},
      {B_RGB32, {kRed32, B_TRANSPARENT_MAGIC_RGBA32, kGreen32, B_TRANSPARENT_MAGIC_RGBA32}},
      // 16-bit has no transparent value: the port's light grey is drawn.
      {B_RGB16, {0xf800, grey16, 0x07e0, grey16}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<BBitmap> source(row_of(c.space, c.pixels));
    // Two columns wider than the source, so columns 0 and 5 show whether drawing strays outside
    // the destination.
    BBitmap target(BRect(0, 0, 5, 0), B_RGB32);
    fill(target, kBackground);
    Painter p;
    p.SetTarget(&target);
    p.SetDrawingMode(B_OP_OVER);
    p.DrawBitmap(source.get(), source->Bounds(), BRect(1, 0, 4, 0));
    // Widening repeats the high bits: 25 becomes 206 (0xce) and 51 becomes 207 (0xcf), so the grey
    // does not return as exactly 0xcc.
    const uint32 hole = c.space == B_RGB16 ? 0xffcecfceu : kBackground;
    const uint32 expected[6] = {kBackground, kRed32, hole, kGreen32, hole, kBackground};
    for (int x = 0; x < 6; x++) EXPECT_EQ(at32(target, x), expected[x]) << c.space << " " << x;

    // COPY keeps the transparent pixels transparent in the target's terms.
    fill(target, kBackground);
    p.SetDrawingMode(B_OP_COPY);
    p.DrawBitmap(source.get(), source->Bounds(), BRect(1, 0, 4, 0));
    if (c.space != B_RGB16) {
      EXPECT_EQ(at32(target, 2), B_TRANSPARENT_MAGIC_RGBA32) << c.space;
    }
    EXPECT_EQ(at32(target, 1), kRed32);
  }
}

TEST(Bitmap, OverIntoEveryTargetDepth) {
  std::unique_ptr<BBitmap> source(row_of(B_RGB32, {kRed32, B_TRANSPARENT_MAGIC_RGBA32, kGreen32}));
  struct Case {
    color_space space;
    uint32 background, red, green, magic;
  };
  const Case cases[] = {
      {B_CMAP8, 0, index_of(make_color(255, 0, 0)), index_of(make_color(0, 255, 0)),
       B_TRANSPARENT_MAGIC_CMAP8},
      {B_RGB15, 0x1234, 0x7c00, 0x03e0, B_TRANSPARENT_MAGIC_RGBA15},
      {B_RGB16, 0x1234, 0xf800, 0x07e0, 0},
  };
  for (const Case& c : cases) {
    BBitmap target(BRect(0, 0, 2, 0), c.space);
    // A background unlike either drawn colour shows that the transparent pixel was skipped.
    fill(target, c.background);
    Painter p;
    p.SetTarget(&target);
    p.SetDrawingMode(B_OP_OVER);
    p.DrawBitmap(source.get(), source->Bounds(), target.Bounds());
    EXPECT_EQ(value_at(target, 0), c.red) << c.space;
    EXPECT_EQ(value_at(target, 1), c.background) << c.space;
    EXPECT_EQ(value_at(target, 2), c.green) << c.space;
    // B_RGB16 has no transparent value to write, so its magic entry of 0 goes unused.
    if (c.space == B_RGB16) continue;
    p.SetDrawingMode(B_OP_COPY);
    p.DrawBitmap(source.get(), source->Bounds(), target.Bounds());
    EXPECT_EQ(value_at(target, 1), c.magic) << c.space;
  }
}

TEST(Bitmap, NearestNeighbourScalingAndClipping) {
  BBitmap source(BRect(0, 0, 2, 1), B_RGB32);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++)
      ((uint32*)((uint8*)source.Bits() + y * source.BytesPerRow()))[x] = 0xff000000u | (y << 4 | x);
  // Encodes the position in the colour, row in the high nibble and column in the low: (2, 1) is
  // 0xff000012. A wrong pixel thus tells where it came from.
  auto cell = [](int x, int y) { return 0xff000000u | (uint32)(y << 4 | x); };

  // Magnified by two: every source pixel becomes a 2 x 2 block.
  BBitmap big(BRect(0, 0, 5, 3), B_RGB32);
  Painter p;
  p.SetTarget(&big);
  p.DrawBitmap(&source, source.Bounds(), big.Bounds());
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) EXPECT_EQ(at32(big, x, y), cell(x / 2, y / 2));

  // Shrunk to 2 x 1: the source pixels under the target pixels' centres
  // (columns 0 and 2; the one row's centre lies on the edge of row 1).
  BBitmap small(BRect(0, 0, 1, 0), B_RGB32);
  p.SetTarget(&small);
  p.DrawBitmap(&source, source.Bounds(), small.Bounds());
  // Each target column covers 1.5 source columns, so the centres fall at 0.75 and 2.25. The row's
  // centre, 0.5 x 2, is exactly 1 and selects row 1.
  EXPECT_EQ(at32(small, 0, 0), cell(0, 1));
  EXPECT_EQ(at32(small, 1, 0), cell(2, 1));

  // Part of the source, placed half off the target; a source rectangle
  // reaching past the bitmap draws only what the bitmap has.
  BBitmap target(BRect(0, 0, 3, 1), B_RGB32);
  fill(target, kBackground);
  p.SetTarget(&target);
  // Source column 1 maps to x = -1 and is clipped; column 2 lands on x = 0. Clipping must not
  // shift the mapping.
  p.DrawBitmap(&source, BRect(1, 0, 2, 1), BRect(-1, 0, 0, 1));
  EXPECT_EQ(at32(target, 0, 0), cell(2, 0));
  EXPECT_EQ(at32(target, 0, 1), cell(2, 1));
  EXPECT_EQ(at32(target, 1, 0), kBackground);
  // Columns 3 and 4 do not exist in the source, so just x = 1 is drawn and x = 2 keeps the
  // background.
  p.DrawBitmap(&source, BRect(2, 1, 4, 1), BRect(1, 1, 3, 1));
  EXPECT_EQ(at32(target, 1, 1), cell(2, 1));
  EXPECT_EQ(at32(target, 2, 1), kBackground);
  // Bounds not at the origin: the source rectangle is in the bitmap's own
  // coordinates.
  BBitmap offset(BRect(10, 20, 12, 21), B_RGB32);
  memcpy(offset.Bits(), source.Bits(), source.BitsLength());
  // (11, 21) less the origin (10, 20) is pixel (1, 1).
  p.DrawBitmap(&offset, BRect(11, 21, 11, 21), BRect(3, 0, 3, 0));
  EXPECT_EQ(at32(target, 3, 0), cell(1, 1));
}

TEST(Bitmap, CopyBetweenOneLayoutIsExact) {
  BBitmap source(BRect(0, 0, 7, 3), B_RGB15);
  // Multiplying by 29 and keeping the low byte varies all the bits, including each pixel's top
  // one, which the byte comparison then requires to survive.
  for (int32 i = 0; i < source.BitsLength(); i++) ((uint8*)source.Bits())[i] = (uint8)(i * 29);
  BBitmap target(BRect(0, 0, 7, 3), B_RGBA15);
  Painter p;
  p.SetTarget(&target);
  p.DrawBitmap(&source, source.Bounds(), target.Bounds());
  EXPECT_EQ(memcmp(source.Bits(), target.Bits(), source.BitsLength()), 0);
}
