// The built-in icons as the build drew them: each name once, each of the
// size its kind takes, with ink and (but for the swatches) clear pixels, and
// handed out as the same raster every time; an unknown name gives nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "modicons.h"

namespace {

// Each kind of icon by the start (or, "_arrow", the end) of its name: its
// size, and whether it has clear pixels (the material swatches fill their
// square).
struct Kind {
  const char *affix;
  int size;
  bool clearPixels;
};
const Kind kinds[] = {{"i_", 32, true}, {"t_", 16, true}, {"a_", 16, true}, {"m_", 16, false}, {"_arrow", 14, true}};

Kind kindOf(const std::string &name) {
  for (const Kind &k : kinds) {
    std::string a = k.affix;
    if (a[0] == '_' ? name.size() > a.size() && name.compare(name.size() - a.size(), a.size(), a) == 0
                    : name.compare(0, a.size(), a) == 0)
      return k;
  }
  return Kind{"", 0, true};
}

}  // namespace

extern const builtinIconDef modelerBuiltinIcons[];
extern const int modelerBuiltinIconsCount;

TEST(BuiltinIcons, EachIconHasTheSizeOfItsKindAndBothInkAndClearPixels) {
  ASSERT_GT(modelerIconCount(), 150);
  std::set<std::string> names;
  for (int i = 0; i < modelerIconCount(); i++) {
    const std::string name = modelerIconName(i);
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    const rasterDef *icon = modelerIcon(name.c_str());
    ASSERT_NE(icon, nullptr) << name;
    EXPECT_EQ(icon, modelerIcon(name.c_str())) << "made once";
    const Kind kind = kindOf(name);
    EXPECT_EQ(icon->width, kind.size) << name;
    EXPECT_EQ(icon->height, kind.size) << name;
    int ink = 0, clear = 0;
    for (int p = 0; p < icon->width * icon->height; p++) (icon->pixels[p] == -1 ? clear : ink)++;
    EXPECT_GT(ink, icon->width * icon->height / 10) << name << " is nearly empty";
    EXPECT_EQ(clear > 0, kind.clearPixels) << name;
  }
}

// Every pixel of the build's table, the first one included: at least half
// covered keeps its colour, less is clear. The table has pixels exactly half
// covered, so the boundary is met.
TEST(BuiltinIcons, PixelsHalfCoveredOrMoreKeepTheirColourTheRestAreClear) {
  int halfCovered = 0;
  for (int i = 0; i < modelerBuiltinIconsCount; i++) {
    const builtinIconDef &drawn = modelerBuiltinIcons[i];
    const rasterDef *icon = modelerIcon(drawn.name);
    ASSERT_NE(icon, nullptr) << drawn.name;
    for (int p = 0; p < drawn.width * drawn.height; p++) {
      unsigned int alpha = drawn.argb[p] >> 24;
      halfCovered += alpha == 128;
      int want = alpha >= 128 ? (int)(drawn.argb[p] & 0xFFFFFF) : -1;
      ASSERT_EQ(icon->pixels[p], want) << drawn.name << " pixel " << p << " alpha " << alpha;
    }
  }
  EXPECT_GT(halfCovered, 0);
}

TEST(BuiltinIcons, AnUnknownNameOrNullGivesNothing) {
  EXPECT_EQ(modelerIcon("i_no_such_icon"), nullptr);
  EXPECT_EQ(modelerIcon(nullptr), nullptr);
  EXPECT_EQ(modelerIconName(-1), nullptr);
  EXPECT_EQ(modelerIconName(modelerIconCount()), nullptr);
}
