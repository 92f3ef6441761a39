// Direct windows: the connection calls (start, clip changes when another
// window covers part of it, stop), the shadow frame buffer's layout, and
// what the program writes showing in the window except under its own
// opaque views.
#include <DirectWindow.h>

#include <Screen.h>
#include <View.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

struct Call {
  uint32 state;
  void* bits;
  int32 bytesPerRow;
  color_space format;
  clipping_rect bounds;
  std::vector<clipping_rect> clips;
};

class Recorder : public BDirectWindow {
 public:
  explicit Recorder(BRect frame) : BDirectWindow(frame, "direct", B_TITLED_WINDOW, 0) {}
  void DirectConnected(direct_buffer_info* info) override {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(
        Call{info->buffer_state, info->bits, info->bytes_per_row, info->pixel_format,
             info->window_bounds,
             std::vector<clipping_rect>(info->clip_list, info->clip_list + info->clip_list_count)});
  }
  Call Last() {
    std::lock_guard<std::mutex> hold(lock);
    return calls.back();
  }
  std::vector<uint32> States() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<uint32> states;
    for (const Call& c : calls) states.push_back(c.state);
    return states;
  }
  std::mutex lock;
  std::vector<Call> calls;
};

bool Same(const clipping_rect& a, const clipping_rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Fills the clip list's rectangles of the shadow with one colour, as a
// game draws.
void Fill(const Call& c, uint32 colour) {
  for (const clipping_rect& r : c.clips)
    for (int32 y = r.top; y <= r.bottom; y++) {
      uint32* row = reinterpret_cast<uint32*>(static_cast<uint8*>(c.bits) + y * c.bytesPerRow);
      for (int32 x = r.left; x <= r.right; x++) row[x] = colour;
    }
}

// Presenting only when the test asks: the test writes the frame buffer
// while the window lives.
struct ScopedManualPresent {
  ScopedManualPresent() { game_kit::SetAutoPresent(false); }
  ~ScopedManualPresent() { game_kit::SetAutoPresent(true); }
};

TEST(DirectWindow, ConnectsToAShadowOfTheScreenAndShowsWhatIsWritten) {
  ScopedManualPresent manual;
  EXPECT_TRUE(BDirectWindow::SupportsWindowMode());
  Recorder* window = new Recorder(BRect(50, 60, 249, 159));
  EXPECT_EQ(B_ERROR, window->SetFullScreen(true));
  // A menu bar of 19 rows, which direct drawing leaves alone.
  BView* bar =
      new BView(BRect(0, 0, 199, 18), "bar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
  bar->SetViewColor(255, 0, 0);
  window->AddChild(bar);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  ASSERT_EQ(std::vector<uint32>{B_DIRECT_START | B_BUFFER_RESET}, window->States());
  const Call start = window->Last();
  const BRect screen = BScreen().Frame();
  EXPECT_NE(nullptr, start.bits);
  EXPECT_EQ(B_RGB32, start.format);
  EXPECT_EQ(static_cast<int32>(screen.Width() + 1) * 4, start.bytesPerRow);
  const clipping_rect whole = {50, 60, 249, 159};
  EXPECT_TRUE(Same(whole, start.bounds));
  ASSERT_EQ(1u, start.clips.size());
  EXPECT_TRUE(Same(whole, start.clips[0]));

  // A transparent view over the picture (one that only takes input) lets
  // the frame show through.
  BView* input = new BView(BRect(0, 19, 199, 99), "input", B_FOLLOW_ALL, B_WILL_DRAW);
  input->SetViewColor(B_TRANSPARENT_COLOR);
  window->Lock();
  window->AddChild(input);
  window->Unlock();

  Fill(start, 0x0000ff00);  // green in B_RGB32
  window->PresentNow();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(0x00ff00u, test_kit::PixelAt(window, 100, 50));
  EXPECT_EQ(0x00ff00u, test_kit::PixelAt(window, 0, 19));
  EXPECT_EQ(0xff0000u, test_kit::PixelAt(window, 100, 5));  // the bar, untouched

  // Another window over the right half: the clip list loses that half,
  // and what is written there later no longer reaches the window.
  BWindow* cover = new BWindow(BRect(150, 40, 349, 199), "cover", B_TITLED_WINDOW, 0);
  cover->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->PresentNow();
  Call covered = window->Last();
  EXPECT_EQ(static_cast<uint32>(B_DIRECT_MODIFY | B_CLIPPING_MODIFIED), covered.state);
  ASSERT_EQ(1u, covered.clips.size());
  EXPECT_TRUE(Same(clipping_rect({50, 60, 149, 159}), covered.clips[0]));
  BRegion region;
  BPoint origin;
  ASSERT_EQ(B_OK, window->GetClippingRegion(&region, &origin));
  EXPECT_EQ(BPoint(50, 60), origin);
  EXPECT_EQ(1, region.CountRects());

  Fill(start, 0x000000ff);  // blue over the whole window, covered part too
  window->PresentNow();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(0x0000ffu, test_kit::PixelAt(window, 50, 50));
  EXPECT_EQ(0x00ff00u, test_kit::PixelAt(window, 150, 50));

  // The cover goes: the whole window again.
  if (cover->Lock()) cover->Quit();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->PresentNow();
  ASSERT_EQ(1u, window->Last().clips.size());
  EXPECT_TRUE(Same(whole, window->Last().clips[0]));

  // Hidden: stopped; shown again: started; quit: stopped.
  window->Hide();
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  std::vector<uint32> states = window->States();
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(static_cast<uint32>(B_DIRECT_STOP), states[states.size() - 2]);
  EXPECT_EQ(static_cast<uint32>(B_DIRECT_START | B_BUFFER_RESET), states.back());
  ASSERT_TRUE(window->Lock());
  window->Quit();
}

}  // namespace
