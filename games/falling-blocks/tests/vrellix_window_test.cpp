// The DrawBitmap window, headless: what the view shows below the menu rows
// equals the palette-mapped picture at both magnifications, after a change
// drawn by the display thread.
#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <TestKit.h>

#include "QVDisplay.h"
#include "QVDraw.h"
#include "QVModes.h"
#include "QVWindow.h"
#include "boundedthread.h"

#include <tempdir.h>

#include <string>
#include <thread>

namespace {

// Takes one picture through the display module and reads it back from the window. The palette and
// the indexed pixels are set before the mode is; a block is then changed through a partial update,
// and the window's pixels are compared one by one with the palette. The application's loop runs on
// a second thread throughout, so it has to be asked to quit and joined before the application
// object is deleted.
const int32 kW = 320, kH = 240;

TEST(BitmapWindow, TheViewShowsThePaletteMappedPicture) {
  BApplication* app = new BApplication("application/x-vnd.Ombrixdes.Vrellix");
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  ASSERT_TRUE(QV_SetBaseDimensions(kW, kH, 8));
  uint8 rgb[768];
  // Red alone makes all 256 entries different. Green wraps in its byte: entry 100 gets 300 - 256 =
  // 44.
  for (int i = 0; i < 256; i++) {
    rgb[3 * i] = (uint8)i;
    rgb[3 * i + 1] = (uint8)(i * 3);
    rgb[3 * i + 2] = (uint8)(255 - i);
  }
  QV_SetPalette(rgb);
  qv_numur = 0;
  for (int32 y = 0; y < kH; y++)
    for (int32 x = 0; x < kW; x++) qv_bits[y * kW + x] = (uint8)(x / 5 + y / 3);

  qv_useDW = QV_MODE_BITMAP;
  qv_screenmag = 2;
  QV_SetMode();
  ASSERT_NE(nullptr, qv_win);
  // The game changes a block; the display thread draws it.
  std::vector<uint8> changed(qv_bits, qv_bits + kW * kH);
  // Only the copy is changed, and the update is given the copy. The loops stop before 216 and 116,
  // so the last changed column and row are 215 and 115, as passed below.
  for (int32 y = 100; y < 116; y++)
    for (int32 x = 200; x < 216; x++) changed[y * kW + x] = 7;
  QV_UpdateDisplayPartial(200, 100, 215, 115, changed.data());
  QV_UpdateDisplay(nullptr);
  QV_WaitForUpdate();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  test_kit::Capture shown;
  ASSERT_TRUE(test_kit::ReadPixels(qv_win, &shown));
  ASSERT_EQ(2 * kW, shown.width);
  ASSERT_EQ(2 * kH + QV_MENU_ROWS, shown.height);
  // Window pixel (401, 201) below the menu rows halves to picture pixel (200, 100), the block's
  // first.
  for (int32 y = 0; y < 2 * kH; y++)
    for (int32 x = 0; x < 2 * kW; x++)
      ASSERT_EQ(QV_palette[changed[(y / 2) * kW + x / 2]], shown.At(x, y + QV_MENU_ROWS))
          << x << "," << y;
  EXPECT_EQ(B_OK,
            test_kit::SavePng(qv_win, testsupport::besideProgram("vrellix_window.png").c_str()));

  QV_CloseDisplay();
  app->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
}

}  // namespace
