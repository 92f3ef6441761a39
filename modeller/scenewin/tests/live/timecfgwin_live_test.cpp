// The "Time Configuration" dialog through the real port layer, headless:
// the fields show the time record; after "Ok" a positive number replaces
// its field and "0" or text that is not a number leaves it; "Cancel"
// changes nothing. A picture is saved beside the test for people to look at.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include "animtree.h"
#include "livetest.h"
#include "porttest.h"
#include "timecfgwin.h"

using namespace livetest;

namespace {

// Replaces the text of the field whose right end is at (245, y).
void retype(BWindow *w, int y, const char *text) {
  clickAt(w, BPoint(245, y));
  for (int i = 0; i < 6; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
}

TEST(TimeConfigurationLive, OkTakesPositiveNumbersOnlyAndCancelNothing) {
  animTime = animTimeDef{0, 0, 0, 0, 0};
  animTimeFirstOpen(&animTime);
  struct {
    const char *frames, *rate;
    bool ok;
    int frameCount, framesPerSecond;
  } steps[] = {{"0", "25", true, 150, 25}, {"200", "x1", true, 200, 25}, {"999", "60", false, 200, 25}};
  std::vector<std::pair<int, int>> after;
  test_kit::Capture first;
  porttest::runPort(
      [&] {
        for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
          timeCfgWinOpen();
          after.push_back({animTime.frameCount, animTime.framesPerSecond});
        }
      },
      [&] {
        for (auto &s : steps) {
          BWindow *w = dialog("Time Configuration");
          ASSERT_NE(w, nullptr);
          if (&s == &steps[0]) {
            first = shown(w);
            savePicture(w, "time_configuration.png");
          }
          retype(w, 19, s.frames);
          retype(w, 55, s.rate);
          clickAt(w, BPoint(s.ok ? 45 : 125, 100));
        }
      });
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(after[i].first, steps[i].frameCount) << i;
    EXPECT_EQ(after[i].second, steps[i].framesPerSecond) << i;
  }
  // 260 x 120: the fields white, "Num. Frames :" written left of them
  ASSERT_GE(first.width, 260);
  ASSERT_GE(first.height, 120);
  EXPECT_EQ(at(first, 200, 20), cube(215));
  EXPECT_TRUE(anyIn(first, 10, 10, 100, 24, cube(0)));
}

}  // namespace
