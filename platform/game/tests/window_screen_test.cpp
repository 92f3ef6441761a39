// Window screens: the modes offered, the card's frame buffer shown through
// the palette (on request and by the presenting thread), the copy hook
// (overlaps and clipping) and the connection calls.
#include <DirectWindow.h>
#include <WindowScreen.h>

#include <TestKit.h>

#include "deadline.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Keeps the presenting thread from showing a half-drawn buffer, so changes appear at the test's
// own PresentNow calls. The destructor turns presenting on whatever it was before, and the last
// test in this file depends on finding it on.
struct ScopedManualPresent {
  ScopedManualPresent() { game_kit::SetAutoPresent(false); }
  ~ScopedManualPresent() { game_kit::SetAutoPresent(true); }
};

// Records each connection change in order. The lock lets the test read the list while the window's
// thread may be adding to it, and Connections returns a copy so that the comparison runs without
// the lock.
class Screen : public BWindowScreen {
 public:
  Screen(uint32 space, status_t* error) : BWindowScreen("screen", space, error) {}
  void ScreenConnected(bool active) override {
    std::lock_guard<std::mutex> hold(lock);
    connections.push_back(active);
  }
  std::vector<bool> Connections() {
    std::lock_guard<std::mutex> hold(lock);
    return connections;
  }
  std::mutex lock;
  std::vector<bool> connections;
};

TEST(WindowScreen, OffersOnlyTheEightBitModes) {
  status_t error = B_OK;
  // A refused mode still leaves a constructed window, with the failure in error and no card or
  // hooks. It has to be locked and ended with Quit, which deletes it, like a working one.
  Screen* wrong = new Screen(0x80000000, &error);
  EXPECT_EQ(B_BAD_VALUE, error);
  EXPECT_EQ(nullptr, wrong->CardInfo());
  EXPECT_EQ(nullptr, wrong->CardHookAt(7));
  ASSERT_TRUE(wrong->Lock());
  wrong->Quit();
}

TEST(WindowScreen, EachModeGivesAFrameBufferOfItsOwnSize) {
  const struct {
    uint32 space;
    int32 width, height;
  } modes[] = {{B_8_BIT_640x480, 640, 480},
               {B_8_BIT_800x600, 800, 600},
               {B_8_BIT_1024x768, 1024, 768},
               {B_8_BIT_1280x1024, 1280, 1024},
               {B_8_BIT_1600x1200, 1600, 1200}};
  for (const auto& m : modes) {
    // Starts as a failure, so B_OK can only come from the constructor.
    status_t error = B_ERROR;
    Screen* screen = new Screen(m.space, &error);
    ASSERT_EQ(B_OK, error) << m.width;
    graphics_card_info* card = screen->CardInfo();
    ASSERT_NE(nullptr, card);
    EXPECT_EQ(m.width, card->width);
    // One byte a pixel and no padding, so a row is exactly as long as the screen is wide.
    EXPECT_EQ(m.width, card->bytes_per_row);
    EXPECT_EQ(m.height, card->height);
    ASSERT_TRUE(screen->Lock());
    screen->Quit();
  }
}

TEST(WindowScreen, ShowsTheFrameBufferThroughThePaletteAndCopiesRectangles) {
  ScopedManualPresent manual;
  status_t error = B_ERROR;
  Screen* screen = new Screen(B_8_BIT_640x480, &error);
  ASSERT_EQ(B_OK, error);
  graphics_card_info* card = screen->CardInfo();
  ASSERT_NE(nullptr, card);
  EXPECT_EQ(8, card->bits_per_pixel);
  EXPECT_EQ(640, card->bytes_per_row);
  EXPECT_EQ(640, card->width);
  EXPECT_EQ(480, card->height);
  EXPECT_EQ(nullptr, screen->CardHookAt(3));

  rgb_color colours[2] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
  // The last two arguments are the first and last palette entries, both included: entry 1 becomes
  // red and entry 2 blue.
  screen->SetColorList(colours, 1, 2);
  // The buffer can be written before the window is shown.
  uint8* fb = static_cast<uint8*>(card->frame_buffer);
  // A 10 x 10 square of colour 1 at (20, 30), one pixel of colour 2.
  for (int y = 30; y < 40; y++) memset(fb + y * 640 + 20, 1, 10);
  fb[5 * 640 + 5] = 2;

  screen->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(std::vector<bool>{true}, screen->Connections());

  // Copies: to (100, 100); overlapping by 5 to the right; and one whose
  // target runs past the edge, clipped.
  auto blit = reinterpret_cast<screen_to_screen_blit>(screen->CardHookAt(7));
  auto sync = reinterpret_cast<engine_sync>(screen->CardHookAt(10));
  ASSERT_NE(nullptr, blit);
  ASSERT_NE(nullptr, sync);
  // The sizes are one less than the pixels copied, so 9 and 9 move the whole 10 x 10 square.
  EXPECT_EQ(B_OK, blit(20, 30, 100, 100, 9, 9));
  // Columns 100 to 109 go to 105 to 114, which leaves red from 100 to 114 and black at 115.
  EXPECT_EQ(B_OK, blit(100, 100, 105, 100, 9, 9));
  // Only 5 x 5 pixels fit, columns 635 to 639 and rows 475 to 479. Unclipped, each row would run
  // on into the start of the next.
  EXPECT_EQ(B_OK, blit(20, 30, 635, 475, 9, 9));
  EXPECT_EQ(B_OK, sync());

  screen->PresentNow();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  struct Expect {
    int x, y;
    uint32 rgb;
  } expected[] = {
      {20, 30, 0xff0000},   {29, 39, 0xff0000},   {30, 30, 0x000000},   {5, 5, 0x0000ff},
      {100, 100, 0xff0000}, {114, 109, 0xff0000}, {115, 100, 0x000000}, {99, 100, 0x000000},
      {639, 479, 0xff0000}, {634, 479, 0x000000}, {6, 5, 0x000000},
  };
  for (const Expect& e : expected)
    EXPECT_EQ(e.rgb, test_kit::PixelAt(screen, e.x, e.y)) << e.x << "," << e.y;

  // A new palette shows at the next present.
  rgb_color green = {0, 255, 0, 255};
  // The square's bytes in the frame buffer are still 1; only the colour that entry stands for
  // changes.
  screen->SetColorList(&green, 1, 1);
  screen->PresentNow();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(0x00ff00u, test_kit::PixelAt(screen, 20, 30));

  screen->Hide();
  // One pixel at the corner would be a valid copy, so the error comes from the lost connection and
  // not from the arguments.
  EXPECT_EQ(B_ERROR, blit(0, 0, 1, 1, 0, 0));  // nothing connected
  ASSERT_TRUE(screen->Lock());
  screen->Quit();
  // Waits for the window to go before manual's destructor turns automatic presenting back on.
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

// A game only writes its frame buffer: the presenting thread shows it.
TEST(WindowScreen, PresentsByItselfWhileAutomaticPresentingIsOn) {
  ASSERT_TRUE(game_kit::AutoPresent());
  status_t error = B_ERROR;
  Screen* screen = new Screen(B_8_BIT_640x480, &error);
  ASSERT_EQ(B_OK, error);
  rgb_color red = {255, 0, 0, 255};
  screen->SetColorList(&red, 1, 1);
  memset(screen->CardInfo()->frame_buffer, 1, 640 * 480);
  screen->Show();
  uint32 seen = 0;
  // There is no PresentNow here and the thread presents in its own time, so the pixel is polled
  // for up to 10 seconds. The last colour read is kept in seen for the failure message.
  EXPECT_TRUE(testsupport::waitUntil(10,
                                     [&] {
                                       seen = test_kit::PixelAt(screen, 320, 240);
                                       return seen == 0xff0000;
                                     }))
      << "the window still shows " << std::hex << seen << " 10 s after it was shown";
  ASSERT_TRUE(screen->Lock());
  screen->Quit();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

}  // namespace
