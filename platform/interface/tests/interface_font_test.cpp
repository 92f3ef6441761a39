// The system fonts and their metrics, which the modeller's layout is built
// on; the same whether text is antialiased or not.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Font.h>
#include <Painter.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "boundedthread.h"

namespace {

// The modeller's fixed-font layout values, measured as it measures them.
struct Layout {
  int charWidth, lineHeight, descent;
};

Layout measure(const BFont& font) {
  BRect box;
  font.GetBoundingBoxesAsString("X", 1, B_SCREEN_METRIC, nullptr, &box);
  font_height height;
  font.GetHeight(&height);
  return Layout{(int)(box.right - box.left + 2.5f),
                (int)(height.ascent + height.descent + 0.5f) + 3, (int)height.descent};
}

}  // namespace

TEST(Font, SystemFonts) {
  struct Case {
    const BFont* font;
    const char* family;
    const char* style;
    float size;
    bool fixed;
  };
  const Case cases[] = {
      {be_plain_font, "DejaVu Sans", "Book", 10, false},
      {be_bold_font, "DejaVu Sans", "Bold", 12, false},
      {be_fixed_font, "DejaVu Sans Mono", "Book", 12, true},
  };
  for (const Case& c : cases) {
    font_family family;
    font_style style;
    c.font->GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, c.family);
    EXPECT_STREQ(style, c.style);
    EXPECT_EQ(c.font->Size(), c.size);
    EXPECT_EQ(c.font->IsFixed(), c.fixed) << c.family;
  }
  EXPECT_EQ(be_bold_font->Face(), B_BOLD_FACE);
  EXPECT_EQ(be_plain_font->Face(), B_REGULAR_FACE);
  EXPECT_TRUE(BFont() == *be_plain_font);
}

TEST(Font, FixedFontMetricsAreStable) {
  font_height height;
  be_fixed_font->GetHeight(&height);
  // DejaVu Sans Mono's design: ascender 1901, descender 483 of 2048 units.
  EXPECT_NEAR(height.ascent, 12 * 1901 / 2048.0, 1e-4);
  EXPECT_NEAR(height.descent, 12 * 483 / 2048.0, 1e-4);
  EXPECT_GE(height.leading, 0);
  BRect box;
  be_fixed_font->GetBoundingBoxesAsString("X", 1, B_SCREEN_METRIC, nullptr, &box);
  EXPECT_EQ(box, BRect(1, -9, 6, -1));
  const Layout layout = measure(*be_fixed_font);
  EXPECT_EQ(layout.charWidth, 7);
  EXPECT_EQ(layout.lineHeight, 17);
  EXPECT_EQ(layout.descent, 2);

  // Antialiasing on screen changes none of it.
  interface_kit::SetTextAntialiasing(true);
  const Layout onScreen = measure(*be_fixed_font);
  interface_kit::SetTextAntialiasing(false);
  EXPECT_EQ(onScreen.charWidth, layout.charWidth);
  EXPECT_EQ(onScreen.lineHeight, layout.lineHeight);
}

TEST(Font, FixedFontHasOneAdvance) {
  const float width = be_fixed_font->StringWidth("M");
  EXPECT_NEAR(width, 12 * 1233 / 2048.0, 1e-4);
  char text[2] = {0, 0};
  for (int c = 32; c < 127; c++) {
    text[0] = (char)c;
    EXPECT_FLOAT_EQ(be_fixed_font->StringWidth(text), width) << c;
  }
  EXPECT_FLOAT_EQ(be_fixed_font->StringWidth("äöü€"), 4 * width);
  EXPECT_FLOAT_EQ(be_fixed_font->StringWidth("abcdef", 3), 3 * width);
  float escapements[3];
  be_fixed_font->GetEscapements("a b", 3, escapements);
  for (float e : escapements) EXPECT_FLOAT_EQ(e, width / 12);
  // The proportional font is not fixed.
  EXPECT_LT(be_plain_font->StringWidth("i"), be_plain_font->StringWidth("W"));
}

TEST(Font, BoundingBoxes) {
  BRect boxes[3];
  be_fixed_font->GetBoundingBoxesAsString("X X", 3, B_SCREEN_METRIC, nullptr, boxes);
  EXPECT_FALSE(boxes[1].IsValid());  // a space has no ink
  const float advance = be_fixed_font->StringWidth("X");
  EXPECT_EQ(boxes[2], boxes[0].OffsetByCopy(floorf(2 * advance + 0.5f), 0));
  be_fixed_font->GetBoundingBoxesAsGlyphs("X X", 3, B_SCREEN_METRIC, boxes);
  EXPECT_EQ(boxes[2], boxes[0]);
  // The printing metric is the outline's box: close to the ink, not rounded.
  BRect outline;
  be_fixed_font->GetBoundingBoxesAsGlyphs("X", 1, B_PRINTING_METRIC, &outline);
  EXPECT_NEAR(outline.top, -9, 1);
  EXPECT_NEAR(outline.bottom, 0, 0.01);
  EXPECT_NE(outline.right, floorf(outline.right));
}

TEST(Font, ChoosingFamiliesAndFaces) {
  BFont font(be_plain_font);
  EXPECT_EQ(font.SetFamilyAndStyle("No Such Family 123", "Book"), B_NAME_NOT_FOUND);
  EXPECT_TRUE(font == *be_plain_font);
  EXPECT_EQ(font.SetFamilyAndFace("DejaVu Sans Mono", B_BOLD_FACE), B_OK);
  font_family family;
  font_style style;
  font.GetFamilyAndStyle(&family, &style);
  EXPECT_STREQ(family, "DejaVu Sans Mono");
  EXPECT_STREQ(style, "Bold");
  EXPECT_EQ(font.Face(), B_BOLD_FACE);
  EXPECT_TRUE(font.IsFixed());

  // Size changes the metrics; nonsense sizes are held harmless.
  font.SetSize(24);
  EXPECT_NEAR(font.StringWidth("M"), 2 * be_fixed_font->StringWidth("M"), 1e-3);
  font.SetSize(-3);
  EXPECT_EQ(font.Size(), 0);
  EXPECT_EQ(font.StringWidth("M"), 0);
  font_height height;
  font.GetHeight(&height);
  EXPECT_EQ(height.ascent, 0);
}

TEST(Font, Utf8Decoding) {
  struct Case {
    const char* bytes;
    int length;
    uint32 code;
    int used;
  };
  const Case cases[] = {
      {"A", 1, 'A', 1},
      {"\xc3\xa4", 2, 0xe4, 2},
      {"\xe2\x82\xac", 3, 0x20ac, 3},
      {"\xf0\x9f\x98\x80", 4, 0x1f600, 4},
      {"\xc3", 1, 0xc3, 1},          // cut short: the byte itself
      {"\xc0\xaf", 2, 0xc0, 1},      // overlong
      {"\xed\xa0\x80", 3, 0xed, 1},  // surrogate
      {"\xe2\x28\xa1", 3, 0xe2, 1},  // bad continuation
      {"\xff", 1, 0xff, 1},
  };
  for (const Case& c : cases) {
    const char* p = c.bytes;
    EXPECT_EQ(interface_kit::NextCodePoint(&p, c.bytes + c.length), c.code) << c.bytes;
    EXPECT_EQ(p - c.bytes, c.used);
  }
  // Hostile text is measured and drawn without harm.
  std::string junk;
  for (int i = 0; i < 512; i++) junk += (char)(i * 37 + 11);
  EXPECT_GT(be_plain_font->StringWidth(junk.c_str(), (int32)junk.size()), 0);
  BBitmap bitmap(BRect(0, 0, 99, 19), B_RGB32);
  Painter painter;
  painter.SetTarget(&bitmap);
  painter.DrawString(junk.data(), (int32)junk.size(), BPoint(-50, 15), *be_plain_font);
}

TEST(Font, GlyphsFromManyThreads) {
  // Threads share the system fonts and their glyph caches.
  auto render = [](std::vector<uint8>* out) {
    BBitmap bitmap(BRect(0, 0, 299, 19), B_RGB32);
    Painter painter;
    painter.SetTarget(&bitmap);
    BFont font(be_fixed_font);
    font.SetSize(13);  // a size nobody used yet
    const char* text = "The quick brown fox \xc3\xa4\xc3\xb6 0123456789";
    painter.DrawString(text, (int32)strlen(text), BPoint(2, 15), font);
    painter.DrawString("abc", 3, BPoint(250, 15), *be_bold_font);
    const uint8* bits = (const uint8*)bitmap.Bits();
    out->assign(bits, bits + bitmap.BitsLength());
  };
  std::vector<std::vector<uint8>> results(6);
  std::vector<std::unique_ptr<testsupport::BoundedThread>> threads;
  for (auto& r : results)
    threads.push_back(std::make_unique<testsupport::BoundedThread>("a drawing thread",
                                                                   [&render, &r] { render(&r); }));
  for (auto& t : threads) ASSERT_TRUE(t->joinWithin(30)) << "a drawing thread took over 30 s";
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

namespace {

// The process's resident memory, in bytes.
long residentBytes() {
  FILE* statm = fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (statm != nullptr) {
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The pixels of `text` drawn at `size` (antialiased or not).
std::vector<uint8> drawn(const char* text, float size, bool antialiased) {
  BBitmap bitmap(BRect(0, 0, 399, 59), B_RGB32);
  Painter painter;
  painter.SetTarget(&bitmap);
  BFont font(be_plain_font);
  font.SetSize(size);
  font.SetFlags(antialiased ? B_FORCE_ANTIALIASING : B_DISABLE_ANTIALIASING);
  painter.DrawString(text, (int32)strlen(text), BPoint(2, 45), font);
  const uint8* bits = (const uint8*)bitmap.Bits();
  return std::vector<uint8>(bits, bits + bitmap.BitsLength());
}

// AddressSanitizer holds freed blocks back (its quarantine, at most 256 MB)
// before it uses their memory again.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FREED_BLOCKS_HELD_BACK (256L << 20)
#endif
#endif
#ifndef FREED_BLOCKS_HELD_BACK
#define FREED_BLOCKS_HELD_BACK 0L
#endif
const long kFreedBlocksHeldBack = FREED_BLOCKS_HELD_BACK;

// A styled text of thousands of one-character runs, each at its own size,
// costs what the fonts in use cost, not one loaded font per size ever met.
TEST(Font, ThousandsOfSizesKeepMemoryBounded) {
  const long before = residentBytes();
  BBitmap bitmap(BRect(0, 0, 99, 99), B_RGB32);
  Painter painter;
  painter.SetTarget(&bitmap);
  for (int i = 0; i < 4000; i++) {
    BFont font(be_plain_font);
    font.SetSize(6 + i / 64.0f);
    EXPECT_GT(font.StringWidth("W"), 0);
    painter.DrawString("W", 1, BPoint(2, 80), font);
  }
  const long grown = residentBytes() - before;
  EXPECT_LT(grown, (150L << 20) + kFreedBlocksHeldBack) << "grew by " << (grown >> 20) << " MB";
}

// Glyphs let go with their instance come back the same: pixels, advances
// and boxes, from one thread or many at once while others churn sizes.
TEST(Font, GlyphsAreTheSameAfterTheirFontWasLetGo) {
  const char* text = "Quick \xc3\xa4 0123 Wy";
  const std::vector<uint8> plain = drawn(text, 17.5f, false), smooth = drawn(text, 17.5f, true);
  BFont font(be_plain_font);
  font.SetSize(17.5f);
  const float width = font.StringWidth(text);
  BRect box;
  font.GetBoundingBoxesAsString("W", 1, B_SCREEN_METRIC, nullptr, &box);
  // More sizes than instances stay loaded (48), so the one drawn before is
  // let go in between.
  auto churn = [](int from, int sizes) {
    for (int i = 0; i < sizes; i++) drawn("ab\xc3\xa9", 20 + from + i / 8.0f, i % 2 == 0);
  };
  churn(0, 64);
  EXPECT_EQ(plain, drawn(text, 17.5f, false));
  EXPECT_EQ(smooth, drawn(text, 17.5f, true));
  BFont again(be_plain_font);
  again.SetSize(17.5f);
  EXPECT_EQ(width, again.StringWidth(text));
  BRect boxAgain;
  again.GetBoundingBoxesAsString("W", 1, B_SCREEN_METRIC, nullptr, &boxAgain);
  EXPECT_EQ(box, boxAgain);

  // Together the threads load more sizes than stay loaded (6 x 24), so
  // instances are let go while others draw.
  std::vector<std::vector<uint8>> results(6);
  std::vector<std::unique_ptr<testsupport::BoundedThread>> threads;
  for (size_t t = 0; t < results.size(); t++) {
    threads.push_back(std::make_unique<testsupport::BoundedThread>("a drawing thread", [&, t] {
      churn((int)t * 40, 12);
      results[t] = drawn(text, 17.5f, t % 2 == 0);
      churn((int)t * 40 + 20, 12);
    }));
  }
  for (auto& thread : threads)
    ASSERT_TRUE(thread->joinWithin(60)) << "a drawing thread took over 60 s";
  for (size_t t = 0; t < results.size(); t++) EXPECT_EQ(results[t], t % 2 == 0 ? smooth : plain);
}

}  // namespace

namespace {

// The one instance of the plain font at `size`.
const interface_kit::FontInstance* plainAt(float size) {
  BFont font(be_plain_font);
  font.SetSize(size);
  return font.Instance();
}

// The text of the code points [first, first + count), in UTF-8.
std::string codePoints(uint32 first, uint32 count) {
  std::string text;
  for (uint32 c = first; c < first + count; c++) {
    if (c < 0x800) {
      text += (char)(0xc0 | c >> 6);
    } else {
      text += (char)(0xe0 | c >> 12);
      text += (char)(0x80 | (c >> 6 & 0x3f));
    }
    text += (char)(0x80 | (c & 0x3f));
  }
  return text;
}

// The pixels of `text` drawn at `pen` into a width x height bitmap, rows
// from the top, four bytes each.
std::vector<uint32> pixels(const char* text, const BFont& font, BPoint pen, int width, int height) {
  BBitmap bitmap(BRect(0, 0, width - 1, height - 1), B_RGB32);
  memset(bitmap.Bits(), 0xff, bitmap.BitsLength());
  Painter painter;
  painter.SetTarget(&bitmap);
  painter.DrawString(text, (int32)strlen(text), pen, font);
  std::vector<uint32> out;
  for (int y = 0; y < height; y++) {
    const uint32* row = (const uint32*)((const uint8*)bitmap.Bits() + y * bitmap.BytesPerRow());
    out.insert(out.end(), row, row + width);
  }
  return out;
}

}  // namespace

// Widths come from the font's metrics: what a rendered glyph advances, for
// characters the font has and those it lacks, at small and huge sizes.
TEST(Font, MeasuringGivesTheRenderedAdvancesAndRendersNothing) {
  const uint32 codes[] = {'W', ' ', 0xe4, 0x416, 0x3a9, 0x4e00, 0x10ffff};
  for (float size : {10.0f, 17.5f, 1000.0f}) {
    SCOPED_TRACE(size);
    const interface_kit::FontInstance* instance = plainAt(size);
    ASSERT_NE(instance, nullptr);
    const interface_kit::FontUse use(instance);
    for (uint32 code : codes)
      EXPECT_EQ(instance->Advance(code), instance->GlyphFor(code, false)->advance) << code;
  }
  // Thousands of characters measured at a huge size, none rendered.
  BFont huge(be_plain_font);
  huge.SetSize(997);
  const std::string cjk = codePoints(0x4e00, 3000), cyrillic = codePoints(0x400, 256);
  const size_t before = interface_kit::GlyphCacheBytes();
  EXPECT_GT(huge.StringWidth(cjk.c_str()), 0);
  EXPECT_GT(huge.StringWidth(cyrillic.c_str()), 0);
  std::vector<float> escapements(256);
  huge.GetEscapements(cyrillic.c_str(), 256, escapements.data());
  EXPECT_LE(interface_kit::GlyphCacheBytes(), before);
}

// The glyph caches of all sizes together stay within their budget of
// bytes; characters the font lacks share one glyph.
TEST(Font, GlyphCachesAreBoundedByBytes) {
  const interface_kit::FontInstance* huge = plainAt(996);
  ASSERT_NE(huge, nullptr);
  size_t missing = 0;
  {
    const interface_kit::FontUse use(huge);
    const size_t before = interface_kit::GlyphCacheBytes();
    for (uint32 code = 0x4e00; code < 0x4e00 + 3000; code++) huge->GlyphFor(code, false);
    missing = interface_kit::GlyphCacheBytes() - before;
  }
  EXPECT_LT(missing, 2u << 20) << "3000 missing characters took " << (missing >> 20) << " MB";
  // Real glyphs of 48 huge sizes, far more bytes than the budget.
  for (int i = 0; i < 48; i++) {
    const interface_kit::FontInstance* instance = plainAt(1000 - 8 * i);
    for (uint32 code = 0x410; code < 0x410 + 8; code++) {
      const interface_kit::FontUse use(instance);
      EXPECT_GT(instance->GlyphFor(code, i % 2 == 0)->width, 0);
    }
  }
  EXPECT_LE(interface_kit::GlyphCacheBytes(), interface_kit::GlyphCacheBudget());
}

// A string of a huge size in a small view renders what it can reach,
// and what is drawn is what a larger view shows there, cut at every side.
TEST(Font, DrawingRendersOnlyTheCharactersTheClipReaches) {
  const interface_kit::FontInstance* instance = plainAt(995);
  ASSERT_NE(instance, nullptr);
  BFont huge(be_plain_font);
  huge.SetSize(995);
  const std::string text = codePoints(0x410, 200);
  {
    // The use held here keeps whatever the drawing renders counted.
    const interface_kit::FontUse use(instance);
    const size_t before = interface_kit::GlyphCacheBytes();
    pixels(text.c_str(), huge, BPoint(-300, 700), 100, 100);
    const size_t grown = interface_kit::GlyphCacheBytes() - before;
    EXPECT_LT(grown, 8u << 20) << "rendered " << (grown >> 20) << " MB for a 100 x 100 view";
  }
  BFont font(be_plain_font);
  font.SetSize(31);
  font.SetFlags(B_FORCE_ANTIALIASING);
  const char* sample = "Wjg|\xc3\xa4\xd0\x96y";
  const int width = 160, height = 60;
  const std::vector<uint32> whole = pixels(sample, font, BPoint(3, 40), width, height);
  for (int dx : {0, 9, 21, 40, 77}) {
    for (int dy : {0, 13, 31}) {
      SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
      const int w = 23, h = 17;
      const std::vector<uint32> part = pixels(sample, font, BPoint(3 - dx, 40 - dy), w, h);
      bool same = true;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          same = same && part[y * w + x] == whole[(y + dy) * width + x + dx];
      EXPECT_TRUE(same);
    }
  }
}
