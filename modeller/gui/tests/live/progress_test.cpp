// The progress window "Process Data" on the real port layer, headless: it
// counts (the slide's pixels at half and at the end), keeps the rest of
// the program modal while the work runs, ignores its close box, and ends
// cleanly when the work stops early, after which the other window takes
// input again.
#include <gtest/gtest.h>

#include <TestKit.h>
#include <Window.h>

#include "g_altobj.h"
#include "gr_done.h"
#include "grbutton.h"
#include "livetest.h"
#include "porttest.h"
#include "zkbe_app.h"

using namespace livetest;

namespace {

// The other window of the program: a button counting its presses; the
// second press ends the loop.
grWindowDef workWindow;
buttonDef workButton;
int presses;

int pressed(grObjDef *) {
  if (++presses < 2) return 1;
  rmWindow(workWindow.id);
  return 0;
}

// The slide lies at (10, 50), 180 x 20: the bar is columns 11 .. 188, rows
// 51 .. 68; its top row lies above the percentage text.
uint32 barAt(BWindow *w, int column) { return test_kit::PixelAt(w, column, 51); }

// The percentage the progress slide reads: its value in tenths.
int slideReading() {
  for (listDef *w = grWindowList; w; w = w->next)
    for (listDef *o = ((grWindowDef *)w->element)->objects; o; o = o->next) {
      grObjDef *object = (grObjDef *)o->element;
      if (object->type == grUser) return ((slideDef *)((grUserDef *)object)->data)->value / 10;
    }
  return -1;
}

}  // namespace

// Ends the innermost event loop of the logic thread: the test's way to let
// the work go on after it has looked.
int endLoop(int, int, int, int, int) { return 0; }
void resumeWork() {
  zkbeMsgDef end = {};
  end.eventFn = endLoop;
  end.type = grEvKey;
  zkgui_app->postZkBeMsg(&end);
}

TEST(ProgressWindow, CountsStaysModalAndStopsEarly) {
  int depthWhileCounting = -1, depthAfter = -1, depthAtEnd = -1, pressesAtStop = -1;
  uint32 halfDone = 0, halfRest = 0, earlyDone = 0, earlyRest = 0, reopenedDone = 0, reopenedRest = 0, fullRest = 0;
  uint32 done = 1, rest = 1;
  bool keptOpen = false, gone = false;
  int textLeft = -1, textWanted = 0;
  std::pair<int, int> windowSize;
  struct {
    int total, done, reading, shown;
  } readings[] = {{1, 0, 0, -1}, {1, 1, 100, -1}, {1000, 899, 89, -1}, {2000, 679, 34, -1}, {200, 100, 50, -1}};

  porttest::runPort(
      [&] {
        workButton = buttonDef();
        workButton.type = grButton;
        workButton.owner = &workWindow;
        workButton.x = 10;
        workButton.y = 10;
        workButton.width = 80;
        workButton.height = 30;
        workButton.text = "work";
        workButton.callback = pressed;
        addObject(&workWindow, &workButton);
        addWindow(&workWindow, 2, 1, "work", 200, 100);

        showDone(1);  // before any start: nothing to count on
        // The work waits in an event loop wherever the test looks.
        showDoneInit(200, 5, 180, "Counting");
        depthWhileCounting = grModalDepth;
        showDone(100);
        mainLoop();
        for (int done = 101; done <= 120; done++) showDone(done);
        mainLoop();
        showDoneEnd();  // the work stops early
        depthAfter = grModalDepth;
        pressesAtStop = presses;
        mainLoop();  // the other window's second press ends it

        // Opened again: the slide shows its last value, in the first
        // call's colours, until the first step.
        // Started again while it shows, it only takes the new text and
        // count: one window, and one step of modal depth to give back.
        showDoneInit(10, 100, 30, "Once");
        showDoneInit(10, 100, 30, "Again");
        mainLoop();
        showDone(10);
        mainLoop();
        // The done share in thousandths, what is left truncated: 899 of
        // 1000 reads 89 %, 679 of 2000 34 %.
        for (auto &c : readings) {
          showDoneInit(c.total, 100, 30, "Again");
          showDone(c.done);
          c.shown = slideReading();
        }
        showDoneEnd();
        depthAtEnd = grModalDepth;
        cleanWindow(&workWindow);
      },
      [&] {
        BWindow *progress = test_kit::FindWindow("Process Data", 10000000);
        BWindow *work = test_kit::FindWindow("work", 10000000);
        ASSERT_NE(progress, nullptr);
        ASSERT_NE(work, nullptr);
        done = rgbOf(5);
        rest = rgbOf(180);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        // 200 x 100 (the platform window is 2 larger); the text centred:
        // "Counting" starts at (200 - its width) / 2.
        test_kit::Capture shot = shown(progress);
        windowSize = {shot.width - 2, shot.height - 2};
        for (int x = 0; x < 200 && textLeft < 0; x++)
          for (int y = 10; y < 24; y++)
            if (at(shot, x, y) != at(shot, 1, 17)) {
              textLeft = x;
              break;
            }
        textWanted = (200 - 8 * charWidth) / 2;
        // 100 of 200: d = 500 x 178 / 1000 = 89, done up to column 99.
        halfDone = barAt(progress, 99);
        halfRest = barAt(progress, 100);
        test_kit::Click(work, BPoint(30, 20));  // dropped: the progress is modal
        test_kit::CloseBox(progress);           // refused: no close box
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        keptOpen = test_kit::FindWindow("Process Data") != nullptr;
        resumeWork();
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        // 120 of 200: d = 600 x 178 / 1000 = 106, done up to column 116.
        earlyDone = barAt(progress, 116);
        earlyRest = barAt(progress, 117);
        resumeWork();
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        gone = test_kit::FindWindow("Process Data") == nullptr;
        test_kit::Click(work, BPoint(30, 20));
        test_kit::Click(work, BPoint(30, 20));
        progress = test_kit::FindWindow("Process Data", 10000000);
        ASSERT_NE(progress, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        reopenedDone = barAt(progress, 116);
        reopenedRest = barAt(progress, 117);
        resumeWork();
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        fullRest = barAt(progress, 188);
        resumeWork();
      });
  EXPECT_EQ(depthWhileCounting, 1);
  EXPECT_EQ(windowSize, std::make_pair(200, 100));
  EXPECT_GE(textLeft, textWanted);
  EXPECT_LE(textLeft, textWanted + 2);
  EXPECT_EQ(halfDone, done);
  EXPECT_EQ(halfRest, rest);
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(earlyDone, done);
  EXPECT_EQ(earlyRest, rest);
  EXPECT_EQ(depthAfter, 0);
  EXPECT_TRUE(gone);
  // Only the two presses after the work reached the button.
  EXPECT_EQ(pressesAtStop, 0);
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(reopenedDone, done);
  EXPECT_EQ(reopenedRest, rest);
  EXPECT_EQ(fullRest, done);
  EXPECT_EQ(depthAtEnd, 0);
  for (const auto &c : readings) EXPECT_EQ(c.shown, c.reading) << c.done << " of " << c.total;
}
