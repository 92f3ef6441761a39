// Tests of BSlider: where values lie on the bar, dragging, keys and looks.
#include <Slider.h>

#include <Message.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

const uint32 kRawLeft = 0x61, kRawRight = 0x63, kRawUp = 0x57, kRawDown = 0x62, kRawHome = 0x20,
             kRawEnd = 0x35;

typedef std::vector<std::string> Lines;

// A slider whose bar a caller narrowed, as subclasses do.
class NarrowSlider : public BSlider {
 public:
  using BSlider::BSlider;
  BRect BarFrame() const override {
    BRect bar = BSlider::BarFrame();
    bar.right = bar.left + 20;
    return bar;
  }
};

TEST(Slider, ValueForPointFollowsTheBarAndPinsItsEnds) {
  // Bounds 0…112 with a triangle thumb: the bar runs from x 6 to 106.
  struct Case {
    int32 min, max;
    bool narrow;  // bar from 6 to 26
    float x;
    int32 value;
  };
  const Case cases[] = {
      {0, 200, false, -50, 0},
      {0, 200, false, 6, 0},
      {0, 200, false, 56, 100},
      {0, 200, false, 56.2f, 100},
      {0, 200, false, 56.3f, 101},
      {0, 200, false, 106, 200},
      {0, 200, false, 500, 200},
      {-10, 10, false, 56, 0},
      {-10, 10, false, 0, -10},
      {5, 5, false, 90, 5},
      {9, 3, false, 90, 9},
      {0, 200, true, 16, 100},
      {0, 200, true, 26, 200},
      {0, 200, true, 56, 200},
      {INT32_MIN, INT32_MAX, false, 6, INT32_MIN},
      {INT32_MIN, INT32_MAX, false, 106, INT32_MAX},
  };
  for (const Case& c : cases) {
    std::unique_ptr<BSlider> slider(c.narrow
                                        ? new NarrowSlider(BRect(0, 0, 112, 30), "s", nullptr,
                                                           nullptr, c.min, c.max, B_TRIANGLE_THUMB)
                                        : new BSlider(BRect(0, 0, 112, 30), "s", nullptr, nullptr,
                                                      c.min, c.max, B_TRIANGLE_THUMB));
    const int32 got = slider->ValueForPoint(BPoint(c.x, 7));
    EXPECT_EQ(got, c.value) << c.min << ".." << c.max << (c.narrow ? " narrow" : "") << " x "
                            << c.x;
    // The thumb of that value sits where the point was (within the bar), to
    // the whole pixel its centre is drawn at.
    slider->SetValue(got);
    const BRect bar = slider->BarFrame(), thumb = slider->ThumbFrame();
    const float clamped = c.x < bar.left ? bar.left : c.x > bar.right ? bar.right : c.x;
    if (c.max > c.min) {
      EXPECT_NEAR((thumb.left + thumb.right) / 2, clamped, 1.0f) << c.x;
    }
  }
}

TEST(Slider, KeepsItsValueLimitsAndSettingsInRange) {
  BSlider slider(BRect(0, 0, 112, 30), "s", nullptr, nullptr, 0, 100);
  EXPECT_EQ(slider.Value(), 0);
  slider.SetValue(150);
  EXPECT_EQ(slider.Value(), 100);
  slider.SetValue(-3);
  EXPECT_EQ(slider.Value(), 0);
  slider.SetPosition(0.25f);
  EXPECT_EQ(slider.Value(), 25);
  EXPECT_FLOAT_EQ(slider.Position(), 0.25f);
  slider.SetLimits(40, 60);  // the value moves in
  EXPECT_EQ(slider.Value(), 40);
  slider.SetLimits(10, 5);
  int32 min = 0, max = 0;
  slider.GetLimits(&min, &max);
  EXPECT_EQ(min, 10);
  EXPECT_EQ(max, 10);
  EXPECT_EQ(slider.Position(), 0);

  struct Snooze {
    int32 asked, kept;
  };
  for (const Snooze& s :
       {Snooze{-1, 5000}, Snooze{5000, 5000}, Snooze{30000, 30000}, Snooze{5000000, 1000000}}) {
    slider.SetSnoozeAmount(s.asked);
    EXPECT_EQ(slider.SnoozeAmount(), s.kept) << s.asked;
  }
  slider.SetKeyIncrementValue(0);
  EXPECT_EQ(slider.KeyIncrementValue(), 1);
  slider.SetBarThickness(0);
  EXPECT_EQ(slider.BarThickness(), 1);
}

// A window that logs what its controls post: "what value".
class LogWindow : public BWindow {
 public:
  LogWindow() : BWindow(BRect(100, 100, 299, 199), "slider", B_TITLED_WINDOW, 0) {
    panel = new BView(Bounds(), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(panel);
  }
  void MessageReceived(BMessage* message) override {
    int32 value = -1;
    message->FindInt32("be:value", &value);
    const uint32 w = message->what;
    char line[64];
    snprintf(line, sizeof line, "%c%c%c%c %d", (char)(w >> 24), (char)(w >> 16), (char)(w >> 8),
             (char)w, value);
    std::lock_guard<std::mutex> lock(fMutex);
    fLog.push_back(line);
  }
  Lines Take() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    std::lock_guard<std::mutex> lock(fMutex);
    Lines lines;
    lines.swap(fLog);
    return lines;
  }
  BView* panel;

 private:
  std::mutex fMutex;
  Lines fLog;
};

void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

// The slider at (10, 10) with a triangle thumb, filled in green (not the
// default blue): its bar runs from window x 16 to 116 (value = x − 16) and
// y 14 to 19; the thumb hangs below to 23.
BSlider* addSlider(LogWindow* window) {
  BSlider* slider = new BSlider(BRect(10, 10, 122, 40), "slider", nullptr, new BMessage('done'), 0,
                                100, B_TRIANGLE_THUMB);
  slider->SetModificationMessage(new BMessage('modi'));
  const rgb_color fill = make_color(0, 160, 0);
  slider->UseFillColor(true, &fill);
  window->panel->AddChild(slider);
  return slider;
}

TEST(Slider, ADragPostsModificationsThenTheMessageOnRelease) {
  LogWindow* window = new LogWindow;
  BSlider* slider = addSlider(window);
  window->panel->AddChild(
      new BSlider(BRect(10, 50, 189, 90), "labelled", "Opacity", nullptr, 0, 10, B_BLOCK_THUMB));
  window->Show();

  test_kit::MouseDown(window, BPoint(26, 16));
  EXPECT_EQ(window->Take(), Lines{"modi 10"});
  test_kit::MouseMove(window, BPoint(46, 16));
  test_kit::MouseMove(window, BPoint(46.3f, 30));  // same value, off the bar
  test_kit::MouseMove(window, BPoint(190, 90));    // past the end: pinned
  test_kit::MouseMove(window, BPoint(0, 16));      // before the start: pinned
  EXPECT_EQ(window->Take(), (Lines{"modi 30", "modi 100", "modi 0"}));
  test_kit::MouseUp(window, BPoint(66, 90));
  EXPECT_EQ(window->Take(), (Lines{"modi 50", "done 50"}));

  // What shows: the fill up to the thumb, the bar after it, the thumb's
  // point at the value.
  struct Pixel {
    int32 x, y;
    uint32 rgb;
  };
  const Pixel pixels[] = {
      {30, 16, 0x00a000}, {100, 16, 0xb8b8b8}, {66, 23, 0x000000}, {60, 23, 0x000000},
      {72, 23, 0x000000}, {59, 23, 0xd8d8d8},  {65, 17, 0x00a000},
  };
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const uint32 panelColour = test_kit::PixelAt(window, 150, 5) & 0xffffff;
  for (const Pixel& p : pixels) {
    const uint32 want = p.rgb == 0xd8d8d8 ? panelColour : p.rgb;
    EXPECT_EQ(test_kit::PixelAt(window, p.x, p.y) & 0xffffff, want) << p.x << "," << p.y;
  }
  const std::string png = testsupport::besideProgram("slider.png");
  EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());

  // A click at the thumb's own value, or beside the bar, posts nothing.
  test_kit::Click(window, BPoint(66, 16));
  test_kit::Click(window, BPoint(66, 38));
  EXPECT_EQ(window->Take(), Lines{});
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(slider->Value(), 50);
  slider->SetEnabled(false);
  window->Unlock();
  test_kit::Click(window, BPoint(30, 16));
  EXPECT_EQ(window->Take(), Lines{});

  quit(window);
}

TEST(Slider, KeysStepByTheIncrementWithinTheLimits) {
  LogWindow* window = new LogWindow;
  BSlider* slider = addSlider(window);
  slider->SetValue(50);
  slider->SetKeyIncrementValue(5);
  window->Show();
  ASSERT_TRUE(window->Lock());
  slider->MakeFocus(true);
  window->Unlock();

  struct Key {
    uint32 raw;
    Lines posted;
  };
  const Key keys[] = {
      {kRawRight, {"done 55"}}, {kRawUp, {"done 60"}},   {kRawLeft, {"done 55"}},
      {kRawDown, {"done 50"}},  {kRawEnd, {"done 100"}}, {kRawRight, {}},
      {kRawHome, {"done 0"}},   {kRawLeft, {}},
  };
  for (const Key& key : keys) {
    test_kit::TypeKey(window, key.raw);
    EXPECT_EQ(window->Take(), key.posted) << key.raw;
  }
  ASSERT_TRUE(window->Lock());
  slider->SetEnabled(false);
  window->Unlock();
  test_kit::TypeKey(window, kRawEnd);
  EXPECT_EQ(window->Take(), Lines{});
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(slider->Value(), 0);
  window->Unlock();
  quit(window);
}

}  // namespace
