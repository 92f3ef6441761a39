// Lines drawn in one batch (putLines) give exactly the pixels of the same
// lines drawn one by one (putLine), far end points and a clip included, and
// an empty or missing batch draws nothing.
#include <gtest/gtest.h>

#include <TestKit.h>

#include <vector>

#include "porttest.h"
#include "zkbe_app.h"
#include "zkbe_main.h"

namespace {

int redraws = 0;
void countRedraw(int, int) { redraws++; }

int openAndWait(const char *title) {
  redraws = 0;
  int id = openWindow(4, 4, title, 120, 80, 1, countRedraw, nullptr, nullptr);
  while (redraws == 0) waitEvent(ZKBE_WAIT_FOREVER);
  return id;
}

const std::vector<int> kLines = {0,         0,  119, 79, 5,  70, 110, 3,  60,  -16777216, 61, 16777216,
                                 -16777216, 40, 10,  41, 30, 30, 30,  30, 100, 10,        20, 75};

TEST(PutLines, ABatchDrawsWhatSingleLinesDraw) {
  test_kit::Capture single, batch, empty, oneLine;
  porttest::runPort([&] {
    int one = openAndWait("single");
    int many = openAndWait("batch");
    for (int id : {one, many}) {
      setDrawWindow(id);
      setColor(0);
      putRectangle(0, 0, 121, 81);
      setClipRectangle(2, 2, 110, 70);
      setColor(210);
    }
    setDrawWindow(one);
    for (size_t i = 0; i < kLines.size(); i += 4) putLine(kLines[i], kLines[i + 1], kLines[i + 2], kLines[i + 3]);
    setDrawWindow(many);
    putLines(kLines.data(), (int)kLines.size() / 4);
    waitEvent(0);
    EXPECT_TRUE(test_kit::ReadPixels(zkbeFindWindow(one), &single));
    EXPECT_TRUE(test_kit::ReadPixels(zkbeFindWindow(many), &batch));
    setColor(30);
    putLines(kLines.data(), 0);
    putLines(nullptr, 3);
    waitEvent(0);
    EXPECT_TRUE(test_kit::ReadPixels(zkbeFindWindow(many), &empty));
    // A batch of one line draws it.
    const int lone[] = {3, 60, 9, 60};
    putLines(lone, 1);
    waitEvent(0);
    EXPECT_TRUE(test_kit::ReadPixels(zkbeFindWindow(many), &oneLine));
    closeWindow(one);
    closeWindow(many);
  });
  ASSERT_EQ(single.width, batch.width);
  ASSERT_EQ(single.height, batch.height);
  int drawn = 0;
  for (int y = 0; y < single.height; y++)
    for (int x = 0; x < single.width; x++) {
      EXPECT_EQ(single.At(x, y), batch.At(x, y)) << x << "," << y;
      EXPECT_EQ(batch.At(x, y), empty.At(x, y)) << x << "," << y;
      drawn += (single.At(x, y) & 0xFFFFFF) != 0;
    }
  EXPECT_GT(drawn, 300);
  // The lone line changed its seven pixels and nothing else.
  int changed = 0;
  for (int y = 0; y < empty.height; y++)
    for (int x = 0; x < empty.width; x++)
      if (oneLine.At(x, y) != empty.At(x, y)) {
        EXPECT_TRUE(y == 60 && x >= 3 && x <= 9) << x << "," << y;
        changed++;
      }
  EXPECT_EQ(changed, 7);
}

}  // namespace
