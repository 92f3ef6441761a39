// With the game's font setup beside the program, the family "Swis721 BT"
// exists in "Bold" and "Roman" (as DejaVu Sans), and the start-up check
// finds both.
#include "FatalRecorder.h"
#include "GameFonts.h"

#include <gtest/gtest.h>

namespace {

TEST(GameFontConfig, GivesTheGameFamilyInBoldAndRoman) {
  // Before any font is used in this program.
  ASSERT_TRUE(UseGameFontConfig(MAZE_DATA));
  FatalRecorder fatal;
  ASSERT_TRUE(FindGameFonts("MazloApp")) << fatal.Last();
  font_family family;
  font_style style;
  ourBoldFont.GetFamilyAndStyle(&family, &style);
  EXPECT_STREQ(family, "Swis721 BT");
  EXPECT_STREQ(style, "Bold");
  ourFont.GetFamilyAndStyle(&family, &style);
  EXPECT_STREQ(family, "Swis721 BT");
  EXPECT_STREQ(style, "Roman");
  BFont bold(ourBoldFont);
  bold.SetSize(20);
  BFont regular(ourFont);
  regular.SetSize(20);
  EXPECT_GT(bold.StringWidth("Mazlo"), regular.StringWidth("Mazlo")) << "two real faces";
  EXPECT_FALSE(UseGameFontConfig("/nonexistent/"));
}

}  // namespace
