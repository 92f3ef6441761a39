// The spin control in a window, driven by typing, keys, the wheel and the
// mouse: clamping, scaling, the steps of each input and the messages.
#include <gtest/gtest.h>
#include <tempdir.h>

#include <mutex>
#include <vector>

#include <Message.h>
#include <TextView.h>
#include <Window.h>

#include <TestKit.h>

#include "SpinControl.h"

namespace {

const uint32 kRawHome = 0x20, kRawEnd = 0x35, kRawUp = 0x57, kRawDown = 0x62, kRawPageUp = 0x21,
             kRawPageDown = 0x36, kRawEnter = 0x47, kRawBackspace = 0x1e, kRawTab = 0x26;

// A window holding one spin control that logs the values it reports.
class SpinWindow : public BWindow {
 public:
  SpinWindow(int32 minimum, int32 maximum, int32 value, int32 step)
      : BWindow(BRect(50, 50, 249, 99), "spin", B_TITLED_WINDOW, 0) {
    spin = new SpinControl(BRect(10, 10, 150, 30), "spin", "Level", new BMessage('spin'), minimum,
                           maximum, value, step, B_FOLLOW_LEFT | B_FOLLOW_TOP,
                           B_WILL_DRAW | B_NAVIGABLE);
    AddChild(spin);
  }
  void MessageReceived(BMessage* message) override {
    if (message->what != 'spin') {
      BWindow::MessageReceived(message);
      return;
    }
    int32 value = -1;
    message->FindInt32("be:value", &value);
    std::lock_guard<std::mutex> lock(fMutex);
    fReported.push_back(value);
  }
  // The values reported since last time.
  std::vector<int32> Take() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<int32> out;
    out.swap(fReported);
    return out;
  }
  std::string Text() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(Lock());
    std::string text = spin->TextControl()->Text();
    Unlock();
    return text;
  }
  // The spin button's frame in window coordinates.
  BRect ButtonFrame() {
    EXPECT_TRUE(Lock());
    BRect frame = spin->Button()->Frame();
    frame.OffsetBy(spin->Frame().LeftTop());
    Unlock();
    return frame;
  }
  SpinControl* spin;

 private:
  std::mutex fMutex;
  std::vector<int32> fReported;
};

// The spin button reports to the spin control, which reports to the
// window: each input is let through both before the next.
void settle() { EXPECT_TRUE(test_kit::WaitUntilIdle()); }

void typeInto(SpinWindow* window, const char* text) {
  ASSERT_TRUE(window->Lock());
  window->spin->TextControl()->TextView()->MakeFocus(true);
  window->spin->TextControl()->TextView()->SelectAll();
  window->Unlock();
  test_kit::TypeKey(window, kRawBackspace);
  test_kit::TypeText(window, text);
  test_kit::TypeKey(window, kRawEnter);
}

TEST(SpinControl, ConstructionClampsAndTypedNumbersAreTaken) {
  SpinWindow* window = new SpinWindow(-10, 50, 99, 5);
  window->Show();
  EXPECT_EQ(window->Text(), "50");
  typeInto(window, "+7");
  EXPECT_EQ(window->Take(), std::vector<int32>{7});
  EXPECT_EQ(window->Text(), "7");
  typeInto(window, "abc-3x");  // letters cannot be typed at all
  EXPECT_EQ(window->Take(), std::vector<int32>{-3});
  typeInto(window, "-");  // a sign alone is no number: the value comes back
  EXPECT_EQ(window->Take(), std::vector<int32>{});
  EXPECT_EQ(window->Text(), "-3");
  typeInto(window, "900");
  EXPECT_EQ(window->Take(), std::vector<int32>{50});
  if (window->Lock()) window->Quit();
}

TEST(SpinControl, ScaleShowsDecimalsAndTakesTheFullStop) {
  SpinWindow* window = new SpinWindow(0, 100, 10, 1);
  window->Show();
  typeInto(window, "2.5");  // scale 1: the full stop is refused
  EXPECT_EQ(window->Take(), std::vector<int32>{25});
  ASSERT_TRUE(window->Lock());
  window->spin->SetScale(10);
  window->spin->SetValue(25);
  window->Unlock();
  EXPECT_EQ(window->Text(), "2.5");
  typeInto(window, "7.25");
  EXPECT_EQ(window->Take(), std::vector<int32>{72});
  EXPECT_EQ(window->Text(), "7.2");
  // Scale 2: typed 4.5 is 9, shown halved.
  ASSERT_TRUE(window->Lock());
  window->spin->SetScale(2);
  window->Unlock();
  typeInto(window, "4.5");
  EXPECT_EQ(window->Take(), std::vector<int32>{9});
  EXPECT_EQ(window->Text(), "4.5");
  // Back to scale 1: the full stop is refused again, and whole numbers
  // show every digit.
  ASSERT_TRUE(window->Lock());
  window->spin->SetScale(1);
  window->spin->SetLimitValues(0, 2000000);
  window->Unlock();
  typeInto(window, "1.5");
  EXPECT_EQ(window->Take(), std::vector<int32>{15});
  typeInto(window, "1234567");
  EXPECT_EQ(window->Take(), std::vector<int32>{1234567});
  EXPECT_EQ(window->Text(), "1234567");
  if (window->Lock()) window->Quit();
}

TEST(SpinButton, KeysWheelAndLimits) {
  SpinWindow* window = new SpinWindow(0, 100, 40, 10);
  window->Show();
  ASSERT_TRUE(window->Lock());
  window->spin->Button()->MakeFocus(true);
  window->spin->SetLimitValues(0, 30);  // the value stays until the next change
  EXPECT_EQ(window->spin->Value(), 40);
  int32 minimum = -1, maximum = -1;
  window->spin->GetLimitValues(&minimum, &maximum);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 30);
  maximum = -1;
  window->spin->GetLimitValues(nullptr, &maximum);  // either may be left out
  EXPECT_EQ(maximum, 30);
  minimum = -1;
  window->spin->GetLimitValues(&minimum, nullptr);
  EXPECT_EQ(minimum, 0);
  window->spin->SetLimitValues(0, 100);
  window->Unlock();
  struct Step {
    uint32 key;
    int32 value;
  } steps[] = {{kRawUp, 41},    {kRawDown, 40}, {kRawPageUp, 50}, {kRawPageDown, 40},
               {kRawHome, 100}, {kRawEnd, 0},   {kRawEnter, 40}};
  for (const Step& step : steps) {
    test_kit::TypeKey(window, step.key);
    settle();
    EXPECT_EQ(window->Take(), std::vector<int32>{step.value}) << step.key;
  }
  // At the minimum a further step is clamped and still reported.
  test_kit::TypeKey(window, kRawEnd);
  settle();
  test_kit::TypeKey(window, kRawDown);
  EXPECT_EQ(window->Take(), (std::vector<int32>{0, 0}));
  BRect button = window->ButtonFrame();
  BPoint centre((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  test_kit::MouseMove(window, centre);
  for (float delta : {-1.0f, 1.0f, 0.0f}) {
    test_kit::Wheel(window, 0, delta);
    settle();
  }
  EXPECT_EQ(window->Take(), (std::vector<int32>{10, 0, 0}));
  // Below the button, over the spin control itself, the wheel reaches the
  // button too.
  test_kit::MouseMove(window, BPoint(centre.x, button.bottom + 1));
  test_kit::Wheel(window, 0, -1);
  settle();
  EXPECT_EQ(window->Take(), std::vector<int32>{10});
  // At the maximum a press on the upper half keeps the value, and once
  // released the button looks as it did before.
  test_kit::TypeKey(window, kRawHome);
  settle();
  EXPECT_EQ(window->Take(), std::vector<int32>{100});
  auto pixels = [&] {
    std::vector<uint32> shown;
    for (int32 y = int32(button.top); y <= int32(button.bottom); y++)
      for (int32 x = int32(button.left); x <= int32(button.right); x++)
        shown.push_back(test_kit::PixelAt(window, x, y));
    return shown;
  };
  const std::vector<uint32> before = pixels();
  // Held, the upper half shows itself pressed.
  test_kit::MouseDown(window, BPoint(centre.x, button.top + 3));
  settle();
  EXPECT_NE(pixels(), before);
  test_kit::MouseUp(window, BPoint(centre.x, button.top + 3));
  settle();
  EXPECT_EQ(window->Take(), std::vector<int32>{100});  // clamped and reported, as a key is
  EXPECT_EQ(pixels(), before);
  // The lower half likewise at the minimum.
  test_kit::TypeKey(window, kRawEnd);
  settle();
  EXPECT_EQ(window->Take(), std::vector<int32>{0});
  const std::vector<uint32> atMinimum = pixels();
  test_kit::MouseDown(window, BPoint(centre.x, button.bottom - 3));
  settle();
  EXPECT_NE(pixels(), atMinimum);
  test_kit::MouseUp(window, BPoint(centre.x, button.bottom - 3));
  settle();
  window->Take();
  EXPECT_EQ(pixels(), atMinimum);
  // Tab moves the focus on, as in any view.
  test_kit::TypeKey(window, kRawTab, 0, "\t");
  settle();
  ASSERT_TRUE(window->Lock());
  EXPECT_FALSE(window->spin->Button()->IsFocus());
  window->Unlock();
  if (window->Lock()) window->Quit();
}

TEST(SpinButton, HalvesAreTheInsetBoundsSplitAtTheMiddle) {
  SpinButton button(BRect(0, 0, 40, 40), "SpinButton", nullptr, 0, 10, 5, 1, B_FOLLOW_NONE,
                    B_WILL_DRAW);
  EXPECT_EQ(button.Bounds(), BRect(0, 0, 14, 17));
  // Inset by 1: 1 to 13 across, 1 to 16 down, the middle at 8.5.
  EXPECT_EQ(button.ButtonFrame(0), BRect(1, 1, 13, 16));
  EXPECT_EQ(button.ButtonFrame(1), BRect(1, 1, 13, 7.5f));
  EXPECT_EQ(button.ButtonFrame(2), BRect(1, 8.5f, 13, 16));
  EXPECT_EQ(button.ButtonFrame(3), BRect(1, 1, 13, 16));
  struct Case {
    BPoint where;
    int32 part;
  } cases[] = {
      {BPoint(1, 1), 1},  {BPoint(13, 7.5f), 1}, {BPoint(0, 4), 0},    {BPoint(14, 4), 0},
      {BPoint(5, 0), 0},  {BPoint(5, 8), 0},     {BPoint(1, 8.5f), 2}, {BPoint(13, 16), 2},
      {BPoint(5, 17), 0}, {BPoint(0.5f, 12), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(button.ButtonAt(c.where), c.part) << c.where.x << "," << c.where.y;
}

TEST(SpinButton, HalvesStepByOneAndDraggingBySteps) {
  SpinWindow* window = new SpinWindow(0, 100, 50, 10);
  window->Show();
  BRect button = window->ButtonFrame();
  float x = (button.left + button.right) / 2;
  for (float y : {button.top + 3, button.bottom - 3, button.bottom - 3}) {
    test_kit::Click(window, BPoint(x, y));
    settle();
  }
  EXPECT_EQ(window->Take(), (std::vector<int32>{51, 50, 49}));
  // Pressed on the upper half: +1, then every 5 pixels up +10, down -10.
  BPoint start(x, button.top + 3);
  test_kit::MouseDown(window, start);
  settle();
  // Not yet at 4; +10 at 5; +10 at 6 more from there; not yet at 4 back
  // down, -10 at 8.
  for (float up : {4.0f, 5.0f, 11.0f, 7.0f, 3.0f}) {
    test_kit::MouseMove(window, BPoint(x, start.y - up));
    settle();
  }
  test_kit::MouseUp(window, BPoint(x, start.y - 3));
  EXPECT_EQ(window->Take(), (std::vector<int32>{50, 60, 70, 60}));
  // Both ways at 4 and 5 pixels: the press +1, then up 5 +10, back down 5
  // -10, up 5 +10, down 4 nothing. Released, moves step nothing.
  test_kit::MouseDown(window, start);
  settle();
  for (float up : {4.0f, 5.0f, 0.0f, 5.0f, 1.0f}) {
    test_kit::MouseMove(window, BPoint(x, start.y - up));
    settle();
  }
  test_kit::MouseUp(window, BPoint(x, start.y - 1));
  settle();
  test_kit::MouseMove(window, BPoint(x, start.y - 12));
  settle();
  EXPECT_EQ(window->Take(), (std::vector<int32>{61, 71, 61, 71}));
  // Nor does a press on the button's edge, beside both halves.
  test_kit::Click(window, BPoint(button.left, button.top + 3));
  settle();
  EXPECT_EQ(window->Take(), std::vector<int32>{});
  // A disabled button takes no press.
  ASSERT_TRUE(window->Lock());
  window->spin->SetEnabled(false);
  window->Unlock();
  test_kit::Click(window, BPoint(x, button.top + 3));
  settle();
  EXPECT_EQ(window->Take(), std::vector<int32>{});
  test_kit::SavePng(window, testsupport::besideProgram("spin_control.png").c_str());
  if (window->Lock()) window->Quit();
}

}  // namespace
