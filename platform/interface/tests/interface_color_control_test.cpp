// Tests of BColorControl: its size from the layout and cell size, the
// packed value, and presses and drags on its ramps with their messages.
#include <ColorControl.h>

#include <Message.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

TEST(ColorControl, TheLayoutAndCellSizeGiveItsSize) {
  struct Case {
    color_control_layout layout;
    float cell;
    float width, height;
  } cases[] = {
      {B_CELLS_32x8, 1, 255, 63},  // cells are at least 8 pixels
      {B_CELLS_32x8, 10, 319, 79},
      {B_CELLS_16x16, 8, 127, 127},
      {B_CELLS_64x4, 8, 511, 31},
  };
  for (const Case& c : cases) {
    BColorControl control(BPoint(5, 7), c.layout, c.cell, "Color");
    const BRect frame = control.Frame();
    EXPECT_EQ(frame.LeftTop(), BPoint(5, 7));
    EXPECT_EQ(frame.Width(), c.width) << c.layout << " " << c.cell;
    EXPECT_EQ(frame.Height(), c.height) << c.layout << " " << c.cell;
  }
}

TEST(ColorControl, TheValueIsTheColourPackedRedHighest) {
  BColorControl control(BPoint(0, 0), B_CELLS_32x8, 1, "Color");
  control.SetValue(make_color(0x12, 0x34, 0x56, 0x78));
  EXPECT_EQ((uint32)control.Value(), 0x12345600u);
  const rgb_color color = control.ValueAsColor();
  EXPECT_EQ(color.red, 0x12);
  EXPECT_EQ(color.green, 0x34);
  EXPECT_EQ(color.blue, 0x56);
  EXPECT_EQ(color.alpha, 255);
  control.SetValue((int32)0xabcdefff);  // the low byte is not kept
  EXPECT_EQ((uint32)control.Value(), 0xabcdef00u);
}

// A window holding one control that records the values it reports.
class Holder : public BWindow {
 public:
  Holder() : BWindow(BRect(50, 50, 350, 150), "Holder", B_TITLED_WINDOW, 0) {
    control = new BColorControl(BPoint(10, 10), B_CELLS_32x8, 1, "Color", new BMessage('colr'));
    AddChild(control);
  }
  void MessageReceived(BMessage* message) override {
    if (message->what != 'colr') return BWindow::MessageReceived(message);
    int32 value = 0;
    message->FindInt32("be:value", &value);
    std::lock_guard<std::mutex> lock(mutex);
    reported.push_back((uint32)value);
  }
  std::vector<uint32> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint32> taken;
    taken.swap(reported);
    return taken;
  }
  BColorControl* control;
  std::mutex mutex;
  std::vector<uint32> reported;
};

// The window point of step `step` on ramp `ramp` (0 red, 1 green, 2 blue).
BPoint RampPoint(int ramp, int step) { return BPoint(10 + step * 8 + 4, 10 + ramp * 16 + 4); }

TEST(ColorControl, APressSetsTheChannelOfItsRampAndReports) {
  Holder* window = new Holder;
  window->Show();
  struct Case {
    uint32 start;
    int ramp, step;
    uint32 value;  // 0 for a press that changes nothing and reports nothing
  } cases[] = {
      {0x00000000u, 0, 31, 0xff000000u}, {0x00000000u, 1, 31, 0x00ff0000u},
      {0x00000000u, 2, 31, 0x0000ff00u}, {0xffffff00u, 0, 0, 0x00ffff00u},
      {0x00000000u, 1, 1, 0x00080000u},                           // step 1 of 31: 255 / 31
      {0x00000000u, 2, 16, 0x00008300u}, {0x12345600u, 3, 5, 0},  // the band of the current colour
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(window->Lock());
    window->control->SetValue((int32)c.start);
    window->Unlock();
    test_kit::Click(window, RampPoint(c.ramp, c.step));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ((uint32)window->control->Value(), c.value != 0 ? c.value : c.start)
        << c.ramp << " " << c.step;
    window->Unlock();
    EXPECT_EQ(window->Take(), c.value != 0 ? std::vector<uint32>{c.value} : std::vector<uint32>{});
  }
  // A drag stays on the ramp it started on, whatever band it crosses.
  ASSERT_TRUE(window->Lock());
  window->control->SetValue((int32)0);
  window->Unlock();
  test_kit::MouseDown(window, RampPoint(0, 0));
  test_kit::MouseMove(window, RampPoint(2, 31));
  test_kit::MouseUp(window, RampPoint(2, 31));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ((uint32)window->control->Value(), 0xff000000u);
  window->Unlock();
  EXPECT_EQ(window->Take().back(), 0xff000000u);
  if (window->Lock()) window->Quit();
}

}  // namespace
