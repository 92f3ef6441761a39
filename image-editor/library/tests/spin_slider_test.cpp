// Tests of SpinSlider: the bar beside the spin control, a panel's fill of
// the bar, dragging with the repeat thread, typed values and the scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <Message.h>
#include <TextView.h>
#include <Window.h>

#include <TestKit.h>

#include "SpinSlider.h"

namespace {

const uint32 kRawEnter = 0x47, kRawBackspace = 0x1e;

// A window logging the values of the slider's messages.
class SliderWindow : public BWindow {
 public:
  SliderWindow() : BWindow(BRect(100, 100, 419, 179), "spin slider", B_TITLED_WINDOW, 0) {
    slider =
        new SpinSlider(BRect(10, 10, 309, 50), "slider", nullptr, new BMessage('done'), 0, 100,
                       B_TRIANGLE_THUMB, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    AddChild(slider);
  }
  void MessageReceived(BMessage* message) override {
    int32 value = -1;
    message->FindInt32("be:value", &value);
    std::lock_guard<std::mutex> lock(fMutex);
    fValues.push_back(message->what == 'done' ? value : -1000);
  }
  std::vector<int32> Take() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<int32> values;
    values.swap(fValues);
    return values;
  }
  size_t Count(int32 value) {
    std::lock_guard<std::mutex> lock(fMutex);
    return (size_t)std::count(fValues.begin(), fValues.end(), value);
  }
  // The bar in window coordinates.
  BRect Bar() {
    EXPECT_TRUE(Lock());
    const BRect bar = slider->BarFrame().OffsetByCopy(slider->Frame().LeftTop());
    Unlock();
    return bar;
  }
  SpinSlider* slider;

 private:
  std::mutex fMutex;
  std::vector<int32> fValues;
};

void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

TEST(SpinSlider, TheScaledValueDividesByTheSpinControlsScale) {
  SpinSlider slider(BRect(0, 0, 299, 40), "s", nullptr, nullptr, 0, 100, B_TRIANGLE_THUMB,
                    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  slider.SetValue(25);
  slider.SetScale(10);
  EXPECT_FLOAT_EQ(slider.ScaledValue(), 2.5f);
  EXPECT_EQ(slider.Divider(), 299.0f * 2 / 3);
  EXPECT_EQ(slider.BarFrame().right, slider.Divider() - 5);
}

// A panel's fill function paints the bar in its place, given the bar's
// frame; without one the slider draws its own bar again.
BRect gFilled;
void fillGreen(BView* view, BRect bar) {
  gFilled = bar;
  view->SetHighColor(0, 200, 0);
  view->FillRect(bar);
}

TEST(SpinSlider, AFillFunctionPaintsTheBar) {
  SliderWindow* window = new SliderWindow;
  window->slider->SetFillFunc(fillGreen);
  window->Show();
  const BRect bar = window->Bar();
  const int32 x = (int32)(bar.left + bar.Width() * 3 / 4), y = (int32)((bar.top + bar.bottom) / 2);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::PixelAt(window, x, y), 0x00c800u);
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(gFilled, window->slider->BarFrame());
  window->slider->SetFillFunc(nullptr);
  window->slider->Invalidate();
  window->Unlock();
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_NE(test_kit::PixelAt(window, x, y), 0x00c800u);
  quit(window);
}

TEST(SpinSlider, DraggingPinsAtTheEndsAndKeepsTheSpinControlInStep) {
  SliderWindow* window = new SliderWindow;
  window->Show();
  const BRect bar = window->Bar();
  const float y = (bar.top + bar.bottom) / 2;
  ASSERT_TRUE(window->Lock());
  SpinControl* spin = dynamic_cast<SpinControl*>(window->slider->FindView("SpinControl"));
  ASSERT_NE(spin, nullptr);
  EXPECT_GT(spin->Frame().left, bar.right - window->slider->Frame().left);
  window->Unlock();

  // A press beside the bar, in the gap before the spin control, tracks
  // nothing.
  test_kit::MouseDown(window, BPoint(bar.right + 2, y));
  test_kit::MouseMove(window, BPoint(bar.left, y));
  test_kit::MouseUp(window, BPoint(bar.left, y));
  EXPECT_EQ(window->Take(), std::vector<int32>{});
  // The bar's own first and last columns take a press; the column before
  // it does not.
  test_kit::Click(window, BPoint(bar.left, y));
  EXPECT_EQ(window->Take(), (std::vector<int32>{0, 0}));
  test_kit::Click(window, BPoint(bar.right, y));
  EXPECT_EQ(window->Take(), (std::vector<int32>{100, 100}));
  ASSERT_TRUE(window->Lock());
  const float sliderLeft = window->slider->Frame().left;
  window->Unlock();
  ASSERT_GT(bar.left - 1, sliderLeft) << "the bar starts inside the slider";
  test_kit::Click(window, BPoint(bar.left - 1, y));
  EXPECT_EQ(window->Take(), std::vector<int32>{});
  // A move that keeps the value sends nothing: the press and the release
  // notify once each.
  const BPoint middle((bar.left + bar.right) / 2, y);
  test_kit::MouseDown(window, middle);
  test_kit::MouseMove(window, middle);
  test_kit::MouseUp(window, middle);
  EXPECT_EQ(window->Take(), (std::vector<int32>{50, 50}));

  // Pressed at the middle, dragged past both ends, released past the end:
  // the value ends pinned at the maximum, the release notifies nothing
  // more from outside the bar, and the repeat thread has stopped.
  test_kit::MouseDown(window, BPoint((bar.left + bar.right) / 2, y));
  test_kit::MouseMove(window, BPoint(bar.left - 40, y));
  // The first move starts the repeat thread, which finds the value changed
  // since the press and notifies it again.
  const int32 twice = test_kit::AddIdlePredicate([window] { return window->Count(0) == 2; });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(twice);
  EXPECT_EQ(window->Take(), (std::vector<int32>{50, 0, 0}));
  test_kit::MouseMove(window, BPoint(bar.right + 3, y));
  test_kit::MouseUp(window, BPoint(bar.right + 3, y));
  const std::vector<int32> values = window->Take();
  ASSERT_GE(values.size(), 1u);
  EXPECT_EQ(values.back(), 100);
  for (int32 value : values) EXPECT_EQ(value, 100);
  EXPECT_EQ(window->Take(), std::vector<int32>{});
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->slider->Value(), 100);
  EXPECT_EQ(spin->Value(), 100);
  window->Unlock();

  // A release inside the bar takes the value where it is; one outside, on
  // either side, takes nothing; after the release a move changes nothing.
  const BPoint quarter(bar.left + (bar.right - bar.left) / 4, y);
  test_kit::MouseDown(window, middle);
  test_kit::MouseUp(window, quarter);
  EXPECT_EQ(window->Take(), (std::vector<int32>{50, 25}));
  test_kit::MouseDown(window, BPoint(bar.right, y));
  test_kit::MouseUp(window, BPoint(bar.left - 5, y));
  EXPECT_EQ(window->Take(), std::vector<int32>{100});
  test_kit::MouseDown(window, BPoint(bar.left, y));
  test_kit::MouseUp(window, BPoint(bar.right + 3, y));
  EXPECT_EQ(window->Take(), std::vector<int32>{0});
  test_kit::MouseMove(window, middle);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(window->Take(), std::vector<int32>{});
  quit(window);
}

TEST(SpinSlider, ATypedValueMovesTheThumbAndNotifiesOnce) {
  SliderWindow* window = new SliderWindow;
  window->Show();
  ASSERT_TRUE(window->Lock());
  SpinControl* spin = dynamic_cast<SpinControl*>(window->slider->FindView("SpinControl"));
  ASSERT_NE(spin, nullptr);
  spin->TextControl()->TextView()->MakeFocus(true);
  spin->TextControl()->TextView()->SelectAll();
  window->Unlock();
  test_kit::TypeKey(window, kRawBackspace);
  test_kit::TypeText(window, "42");
  test_kit::TypeKey(window, kRawEnter);
  EXPECT_EQ(window->Take(), std::vector<int32>{42});
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->slider->Value(), 42);
  // Disabling the slider disables its spin control, and the bar takes no
  // press.
  window->slider->SetEnabled(false);
  EXPECT_FALSE(spin->IsEnabled());
  window->Unlock();
  const BRect bar = window->Bar();
  test_kit::Click(window, BPoint(bar.left + 5, (bar.top + bar.bottom) / 2));
  EXPECT_EQ(window->Take(), std::vector<int32>{});
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->slider->Value(), 42);
  window->slider->SetEnabled(true);
  EXPECT_TRUE(spin->IsEnabled());
  window->Unlock();
  // A wheel turned over the bar is no change of the value.
  test_kit::MouseMove(window, BPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
  test_kit::Wheel(window, 0, -1);
  const std::vector<int32> after = window->Take();
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](int32 v) { return v != -1000; }), 0)
      << "the slider's message was sent";
  quit(window);
}

}  // namespace
