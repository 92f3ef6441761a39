// FindFont accepts only an installed family of exactly the asked name with
// a style of exactly the asked name; fontconfig's nearest substitute does
// not count.
#include "FatalRecorder.h"
#include "GameFonts.h"

#include <gtest/gtest.h>

namespace {

TEST(FindFont, WantsTheExactFamilyAndStyle) {
  const struct {
    const char* family;
    const char* style;
    bool found;
  } cases[] = {
      {"DejaVu Sans", "Bold", true},
      {"DejaVu Sans", "Book", true},
      {"DejaVu Sans", "Roman", false},  // the nearest style is "Book"
      {"No Such Family", "Bold", false},
  };
  for (const auto& c : cases) {
    char family[64] = "";
    char style[64] = "";
    EXPECT_EQ(FindFont(c.family, c.style, &family, &style), c.found) << c.family << " " << c.style;
    if (c.found) {
      EXPECT_STREQ(family, c.family);
      EXPECT_STREQ(style, c.style);
    }
  }
}

TEST(FindGameFonts, ReportsAMissingFamilyByItsBoldStyle) {
  // Without the game's font setup the family is not installed.
  FatalRecorder fatal;
  EXPECT_FALSE(FindGameFonts("MazloApp"));
  EXPECT_EQ(fatal.Last(), "MazloApp $ Cannot access required font 'Swis721 BT Bold'.");
}

}  // namespace
