// The display modes, headless: the same frames in DrawBitmap, direct window
// and full screen, pixel for pixel; a covered direct window writes only its
// visible part below the menu bar; the "Game" and "Display" menu items;
// the screen's mode put back after the in-window full switch and at the end.
#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Screen.h>
#include <Server.h>
#include <TestKit.h>

#include "QVDisplay.h"
#include "QVDraw.h"
#include "QVEvents.h"
#include "QVKeys.h"
#include "QVModes.h"
#include "QVTimers.h"
#include "QVWindow.h"
#include "boundedthread.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <optional>

namespace {

const int32 kW = 320, kH = 240;

// The game's frames: a pattern that differs with each frame number.
std::vector<uint8> frame(int32 number) {
  std::vector<uint8> pixels((size_t)kW * kH);
  for (int32 y = 0; y < kH; y++)
    for (int32 x = 0; x < kW; x++)
      pixels[(size_t)y * kW + x] = (uint8)(x / 5 + y / 3 + 37 * number);
  return pixels;
}

// The picture as the screen shows it at magnification 2 through QV_palette.
uint32 expected(const std::vector<uint8>& picture, int32 x, int32 y) {
  return QV_palette[picture[(size_t)(y / 2) * kW + x / 2]];
}

bool dirtyListEmpty() {
  if (!QV_AcquireWben()) return true;
  const bool empty = qv_numur == 0 && !qv_needsupdate;
  QV_ReleaseWben();
  return empty;
}

// Every looper idle and every dirty rectangle drawn, then the frame buffers
// presented.
void settle() {
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  QV_UpdateDisplay(nullptr);
  const int32 id = test_kit::AddIdlePredicate(dirtyListEmpty);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(id);
  if (auto* direct = dynamic_cast<BDirectWindow*>(qv_win)) direct->PresentNow();
  if (auto* screen = dynamic_cast<BWindowScreen*>(qv_win)) screen->PresentNow();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

void post(uint32 what) {
  ASSERT_NE(nullptr, qv_looper);
  qv_looper->PostMessage(what);
  settle();
}

// The game hands over a whole new frame.
void show(const std::vector<uint8>& picture) {
  QV_UpdateDisplayPartial(0, 0, kW - 1, kH - 1, picture.data());
  settle();
}

// The window's picture area (below the menu rows in a window) equals the
// picture; the first difference is reported.
void expectShows(const std::vector<uint8>& picture, const char* where) {
  test_kit::Capture shown;
  ASSERT_TRUE(test_kit::ReadPixels(qv_win, &shown)) << where;
  const int32 top = qv_full && qv_fullscreen ? 0 : QV_MENU_ROWS;
  ASSERT_GE(shown.width, 2 * kW) << where;
  ASSERT_GE(shown.height, 2 * kH + top) << where;
  for (int32 y = 0; y < 2 * kH; y++)
    for (int32 x = 0; x < 2 * kW; x++)
      ASSERT_EQ(expected(picture, x, y), shown.At(x, y + top)) << where << " at " << x << "," << y;
}

BMenuItem* item(const char* label) {
  return qv_menubar != nullptr ? qv_menubar->FindItem(label) : nullptr;
}

// One application and one display for the whole program: the display
// thread runs once per process.
class Display : public ::testing::Environment {
 public:
  void SetUp() override {
    interface_kit::SetScreenMode(1024, 768, B_RGB32);
    game_kit::SetAutoPresent(false);
    fApp = new BApplication("application/x-vnd.Ombrixdes.Vrellix");
    fRunner.emplace("the application's Run", [this] { fApp->Run(); });
    QV_ClassifyScreen();
    qv_hasDW = BDirectWindow::SupportsWindowMode() ? 1 : 0;
    qv_useDW = QV_MODE_BITMAP;
    vmode(19);
    uint8 rgb[768];
    for (int i = 0; i < 256; i++) {
      rgb[3 * i] = (uint8)i;
      rgb[3 * i + 1] = (uint8)(i * 3);
      rgb[3 * i + 2] = (uint8)(255 - i);
    }
    QV_SetPalette(rgb);
  }
  void TearDown() override {
    if (qv_AboutWindow != nullptr && qv_AboutWindow->Lock()) qv_AboutWindow->Quit();
    QV_CloseDisplay();
    const BRect screen = BScreen().Frame();
    EXPECT_EQ(1023, (int32)screen.right) << "the session's screen changes are undone at the end";
    EXPECT_EQ(B_RGB32, BScreen().ColorSpace());
    fApp->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(fRunner->joinWithin(30))
        << "the application's Run had not ended 30 s after it was asked to quit";
    delete fApp;
  }

 private:
  BApplication* fApp = nullptr;
  std::optional<testsupport::BoundedThread> fRunner;
};

::testing::Environment* const gDisplay = ::testing::AddGlobalTestEnvironment(new Display);

// Back to a doubled DrawBitmap window.
void startInBitmapMode() {
  if (qv_full && qv_fullscreen) post('TOGL');
  if (qv_full) post('FTGL');
  if (qv_useDW == QV_MODE_DIRECT) post('BTMP');
  post('DOUB');
  ASSERT_EQ(QV_MODE_BITMAP, qv_useDW);
  ASSERT_EQ(2, qv_screenmag);
}

TEST(DisplayModes, ShowTheSameFramesPixelForPixelAndKeepThemAcrossSwitches) {
  startInBitmapMode();
  std::vector<uint8> last = frame(0);
  show(last);
  expectShows(last, "DrawBitmap");
  struct Step {
    uint32 command;
    const char* name;
    int32 mode;
    bool full;
  };
  const Step steps[] = {
      {'DIRE', "DirectWindow", QV_MODE_DIRECT, false},
      {'FULL', "full screen", QV_MODE_FULL, true},
      {'TOGL', "back to DirectWindow", QV_MODE_DIRECT, false},
      {'BTMP', "back to DrawBitmap", QV_MODE_BITMAP, false},
      {'TOGL', "full screen from DrawBitmap", QV_MODE_FULL, true},
      {'TOGL', "DrawBitmap again", QV_MODE_BITMAP, false},
  };
  int32 number = 1;
  for (const Step& step : steps) {
    post(step.command);
    ASSERT_EQ(step.mode, qv_useDW) << step.name;
    ASSERT_EQ(step.full, qv_full != 0) << step.name;
    ASSERT_EQ(2, qv_screenmag) << step.name;
    // The game draws into the screen's frame buffer in full screen, else
    // into the picture; the card's hooks exist in full screen only.
    auto* screen = dynamic_cast<BWindowScreen*>(qv_win);
    if (step.full) {
      ASSERT_EQ(5, qv_screencs) << "full screen in the game's own palette";
      ASSERT_NE(nullptr, screen) << step.name;
      EXPECT_EQ(qv_buffer, QV_FrameBuffer()) << step.name;
      EXPECT_NE(nullptr, QV_GetCopyHook()) << step.name;
      EXPECT_EQ(screen->CardHookAt(7), QV_GetCopyHook()) << step.name;
      EXPECT_EQ(screen->CardHookAt(10), QV_GetSyncHook()) << step.name;
    } else {
      EXPECT_EQ(qv_bits, QV_FrameBuffer()) << step.name;
      EXPECT_EQ(nullptr, QV_GetCopyHook()) << step.name;
      EXPECT_EQ(nullptr, QV_GetSyncHook()) << step.name;
    }
    // Neither the old full-screen query nor leaving and entering the
    // display changes anything.
    EXPECT_EQ(0, QV_IsFullScreen()) << step.name;
    QV_LeaveDisplay();
    QV_EnterDisplay();
    ASSERT_EQ(step.mode, qv_useDW) << step.name;
    expectShows(last, (std::string(step.name) + ", kept").c_str());
    last = frame(number++);
    show(last);
    expectShows(last, (std::string(step.name) + ", a new frame").c_str());
  }
}

TEST(DirectWindowMode, WritesOnlyTheVisiblePartBelowTheMenuBar) {
  startInBitmapMode();
  post('DIRE');
  ASSERT_NE(nullptr, dynamic_cast<QV_DWindow*>(qv_win));
  const BRect frameOnScreen = qv_win->Frame();
  // Another window over the right bottom part of the picture, or over all
  // of it from its second row down (a visible part ending on the first).
  const BRect covers[] = {BRect(frameOnScreen.left + 400, frameOnScreen.top + 300,
                                frameOnScreen.left + 800, frameOnScreen.top + 600),
                          BRect(frameOnScreen.left - 50, frameOnScreen.top + QV_MENU_ROWS + 1,
                                frameOnScreen.left + 700, frameOnScreen.top + 200)};
  for (const BRect& cover : covers) {
    SCOPED_TRACE(cover.top - frameOnScreen.top);
    BWindow* over = new BWindow(cover, "Cover", B_TITLED_WINDOW, 0);
    over->Show();
    settle();

    // Mark the whole window area of the frame buffer, then have the picture
    // drawn again.
    const uint32 kMark = 0x00123456;
    const int32 width = 2 * kW, height = 2 * kH + QV_MENU_ROWS;
    ASSERT_TRUE(QV_AcquireFben());
    uint8* origin = qv_buffer;
    const int32 bpr = qv_bpr;
    if (origin != nullptr)
      for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++) ((uint32*)(origin + (size_t)y * bpr))[x] = kMark;
    QV_ReleaseFben();
    ASSERT_NE(nullptr, origin);
    const std::vector<uint8> picture = frame(7);
    show(picture);

    // What the window area of the frame buffer holds, copied under the lock.
    std::vector<uint32> written((size_t)width * height);
    ASSERT_TRUE(QV_AcquireFben());
    for (int32 y = 0; y < height; y++)
      for (int32 x = 0; x < width; x++)
        written[(size_t)y * width + x] = ((const uint32*)(origin + (size_t)y * bpr))[x];
    QV_ReleaseFben();
    int32 covered = 0, drawn = 0;
    for (int32 y = 0; y < height; y++) {
      for (int32 x = 0; x < width; x++) {
        const uint32 pixel = written[(size_t)y * width + x];
        const bool hidden =
            x + frameOnScreen.left >= cover.left && x + frameOnScreen.left <= cover.right &&
            y + frameOnScreen.top >= cover.top && y + frameOnScreen.top <= cover.bottom;
        if (y < QV_MENU_ROWS) {
          ASSERT_EQ(kMark, pixel) << "menu bar row " << y << " written at " << x;
        } else if (hidden) {
          ASSERT_EQ(kMark, pixel) << "covered pixel written at " << x << "," << y;
          covered++;
        } else {
          ASSERT_EQ(expected(picture, x, y - QV_MENU_ROWS), pixel) << x << "," << y;
          drawn++;
        }
      }
    }
    EXPECT_GT(covered, 0);
    EXPECT_GT(drawn, 0);
    // What the window shows in its menu rows is its menu bar, not the frame.
    test_kit::Capture shown;
    ASSERT_TRUE(test_kit::ReadPixels(qv_win, &shown));
    EXPECT_NE(kMark, shown.At(5, 5));
    EXPECT_NE(expected(picture, 5, 5), shown.At(5, 5));

    over->Lock();
    over->Quit();
    settle();
  }
  post('BTMP');
}

// What the game leaves to the layer: every marked rectangle drawn and the
// direct window caught up with its place, twice (a change seen at one
// presentation is drawn for the next), with nothing marked by the test.
void settleAsTheGameLeavesIt() {
  for (int round = 0; round < 2; round++) {
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const int32 id = test_kit::AddIdlePredicate(dirtyListEmpty);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    test_kit::RemoveIdlePredicate(id);
    if (auto* direct = dynamic_cast<BDirectWindow*>(qv_win)) direct->PresentNow();
  }
}

TEST(DirectWindowMode, AResizedOrUncoveredWindowIsDrawnWhole) {
  startInBitmapMode();
  post('DIRE');
  ASSERT_NE(nullptr, dynamic_cast<QV_DWindow*>(qv_win));
  std::vector<uint8> picture = frame(3);
  show(picture);

  // Halved and doubled again: the grown window shows all of the picture.
  qv_looper->PostMessage('BASE');
  settleAsTheGameLeavesIt();
  qv_looper->PostMessage('DOUB');
  settleAsTheGameLeavesIt();
  expectShows(picture, "resized");

  // A new frame while a window covers part of it, then the cover gone.
  const BRect frameOnScreen = qv_win->Frame();
  BWindow* over = new BWindow(BRect(frameOnScreen.left + 100, frameOnScreen.top + 100,
                                    frameOnScreen.left + 500, frameOnScreen.top + 400),
                              "Cover", B_TITLED_WINDOW, 0);
  over->Show();
  settle();
  picture = frame(4);
  QV_UpdateDisplayPartial(0, 0, kW - 1, kH - 1, picture.data());
  settleAsTheGameLeavesIt();
  over->Lock();
  over->Quit();
  settleAsTheGameLeavesIt();
  expectShows(picture, "uncovered");
  post('BTMP');
}

TEST(ScreenModes, ScreensAreClassedByTheirRightEdgeAndDepth) {
  const struct {
    int32 right, screenClass;
  } edges[] = {{639, 1},  {799, 2}, {1023, 3}, {1151, 4}, {1279, 5},
               {1599, 6}, {640, 0}, {1598, 0}, {1919, 0}, {0, 0}};
  for (const auto& e : edges)
    EXPECT_EQ(e.screenClass, QV_ScreenClassOf(BRect(0, 0, (float)e.right, 479))) << e.right;
  const struct {
    color_space space;
    int32 depthClass;
  } spaces[] = {{B_CMAP8, 1}, {B_RGB15, 2}, {B_RGB16, 3}, {B_RGB32, 4}, {B_RGBA32, 0}};
  for (const auto& c : spaces) EXPECT_EQ(c.depthClass, QV_DepthClassOf(c.space)) << c.space;
  // At start-up: a screen of no class keeps the classes it had. The program
  // classifies before its display thread starts; here that thread runs and
  // draws with the depth class, so the class changes under the frame
  // buffer's lock, which the drawing holds.
  const int32 dim = qv_screendim, depth = qv_screencs;
  const struct {
    int32 width, height;
    color_space space;
    int32 screenClass, depthClass;
  } screens[] = {
      {800, 600, B_RGB16, 2, 3}, {1920, 1080, B_RGBA32, 2, 3}, {1024, 768, B_RGB32, 3, 4}};
  for (const auto& c : screens) {
    interface_kit::SetScreenMode(c.width, c.height, c.space);
    ASSERT_TRUE(QV_AcquireFben());
    QV_ClassifyScreen();
    QV_ReleaseFben();
    EXPECT_EQ(c.screenClass, qv_screendim) << c.width;
    EXPECT_EQ(c.depthClass, qv_screencs) << c.width;
  }
  ASSERT_TRUE(QV_AcquireFben());
  qv_screendim = dim;
  qv_screencs = depth;
  QV_ReleaseFben();
}

// A change of the screen made outside the game: the screen classed anew,
// a width of no class keeping the class, and a DrawBitmap window's bitmap
// rebuilt in the new depth.
TEST(ScreenModes, AnOutsideScreenChangeIsFollowed) {
  startInBitmapMode();
  const std::vector<uint8> picture = frame(6);
  show(picture);
  struct Step {
    int32 width, height;
    color_space space;
    int32 screenClass, depthClass;
    BPoint leftTop;  // centred, 19 rows taken off the screen's height
  };
  const Step steps[] = {{800, 600, B_CMAP8, 2, 1, BPoint(80, 41)},
                        {1920, 1080, B_CMAP8, 2, 1, BPoint(640, 281)},
                        {1024, 768, B_RGB32, 3, 4, BPoint(192, 125)}};
  for (const Step& step : steps) {
    server::Server::Instance()->ScreenChanged(step.width, step.height, step.space);
    settle();
    EXPECT_EQ(step.screenClass, qv_screendim) << step.width;
    EXPECT_EQ(step.depthClass, qv_screencs) << step.width;
    ASSERT_NE(nullptr, qv_bm);
    EXPECT_EQ(step.space, qv_bm->ColorSpace()) << step.width;
    EXPECT_EQ(2, qv_screenmag) << step.width;
    EXPECT_EQ(step.leftTop, qv_win->Frame().LeftTop()) << step.width;
  }
  expectShows(picture, "back at 1024 x 768 in 32 bits");
}

// The game's mode request makes the display once; a mode other than 147
// also blanks the palette.
TEST(ScreenModes, ModeRequestsMakeTheDisplayOnceAndBlankThePalette) {
  startInBitmapMode();
  BWindow* const window = qv_win;
  EXPECT_EQ(0, QV_KeyEvent(true, 30)) << "the event queue runs";
  int32 kind, value, x, y, buttons;
  EXPECT_EQ(0, QV_RemoveFromEventList(&kind, &value, &x, &y, &buttons));
  uint8 rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = (uint8)(i | 1);
  QV_SetPalette(rgb);
  set_mode_x(147);
  EXPECT_EQ(window, qv_win) << "no second display";
  EXPECT_EQ(0x010103u, QV_palette[0]) << "147 keeps the palette";
  set_mode_x(19);
  EXPECT_EQ(window, qv_win);
  for (int i = 0; i < 256; i++) ASSERT_EQ(0u, QV_palette[i]) << i;
  QV_SetPalette(rgb);
}

// The looper's screen commands set the resolution or the depth; the mode
// commands switch only from the other window mode, never while full.
TEST(ScreenModes, ScreenAndModeCommandsDoWhatTheySay) {
  startInBitmapMode();
  const struct {
    uint32 command;
    int32 right;
    color_space space;
  } steps[] = {{'8006', 799, B_RGB32},  {'6404', 639, B_RGB32},  {'1024', 1023, B_RGB32},
               {'16bt', 1023, B_RGB15}, {'8bit', 1023, B_CMAP8}, {'32bt', 1023, B_RGB32}};
  for (const auto& step : steps) {
    post(step.command);
    EXPECT_EQ(step.right, (int32)BScreen().Frame().right) << step.right;
    EXPECT_EQ(step.space, BScreen().ColorSpace()) << step.right;
  }
  BWindow* const window = qv_win;
  post('BTMP');
  EXPECT_EQ(window, qv_win) << "DrawBitmap asked in DrawBitmap mode";
  post('FTGL');
  post('DIRE');
  EXPECT_EQ(QV_MODE_BITMAP, qv_useDW) << "no mode change while the window is full";
  post('FTGL');
  post('DIRE');
  BWindow* const direct = qv_win;
  post('DIRE');
  EXPECT_EQ(direct, qv_win) << "DirectWindow asked in DirectWindow mode";
  post('FTGL');
  post('BTMP');
  EXPECT_EQ(QV_MODE_DIRECT, qv_useDW) << "no mode change while the window is full";
  post('FTGL');
  post('BTMP');

  // On an 8-bit screen a direct window is written in its own 32 bits.
  post('8bit');
  post('DIRE');
  const std::vector<uint8> picture = frame(9);
  show(picture);
  EXPECT_EQ(4, qv_screencs);
  expectShows(picture, "a direct window on an 8-bit screen");
  post('BTMP');
  post('32bt');
}

TEST(DisplayMenu, ItemsDoWhatTheySay) {
  startInBitmapMode();
  struct Case {
    const char* label;
    std::function<bool()> done;
    const char* what;
  };
  const Case cases[] = {
      {"Base - 320 x 240",
       [] {
         return qv_screenmag == 1 && (int32)qv_win->Bounds().Width() == kW - 1 &&
                item("Base - 320 x 240")->IsMarked() && !item("Double - 640 x 480")->IsMarked();
       },
       "magnification 1, window 320 wide, Base marked"},
      {"Double - 640 x 480",
       [] {
         return qv_screenmag == 2 && (int32)qv_win->Bounds().Width() == 2 * kW - 1 &&
                item("Double - 640 x 480")->IsMarked();
       },
       "magnification 2"},
      {"DirectWindow",
       [] {
         return qv_useDW == QV_MODE_DIRECT && dynamic_cast<QV_DWindow*>(qv_win) != nullptr &&
                item("DirectWindow")->IsMarked();
       },
       "a direct window"},
      {"DrawBitmap",
       [] {
         return qv_useDW == QV_MODE_BITMAP && dynamic_cast<QV_Window*>(qv_win) != nullptr &&
                item("DrawBitmap")->IsMarked();
       },
       "a DrawBitmap window"},
      {"Fast Mode", [] { return qv_fast != 0 && item("Fast Mode")->IsMarked(); }, "fast on"},
      {"Fast Mode", [] { return qv_fast == 0 && !item("Fast Mode")->IsMarked(); }, "fast off"},
      {"Pause on Deactivate",
       [] { return qv_deactivate != 0 && item("Pause on Deactivate")->IsMarked(); }, "pause on"},
      {"Pause on Deactivate",
       [] { return qv_deactivate == 0 && !item("Pause on Deactivate")->IsMarked(); }, "pause off"},
      {"About...", [] { return qv_AboutWindow != nullptr && test_kit::IsShown(qv_AboutWindow); },
       "the About window shown"},
      {"About...", [] { return !test_kit::IsShown(qv_AboutWindow); }, "and hidden again"},
      {"Full Screen",
       [] {
         return qv_full && dynamic_cast<QV_Screen*>(qv_win) != nullptr && qv_menubar == nullptr;
       },
       "full screen without a menu bar"},
  };
  for (const Case& c : cases) {
    BMenuItem* chosen = item(c.label);
    ASSERT_NE(nullptr, chosen) << c.label;
    chosen->Invoke();
    settle();
    EXPECT_TRUE(c.done()) << c.label << ": " << c.what;
  }
  post('TOGL');
  EXPECT_EQ(QV_MODE_BITMAP, qv_useDW) << "leaving full screen restores the window mode";
  EXPECT_EQ(2, qv_screenmag);
  // From magnification 1: full screen doubles, leaving it puts 1 back.
  post('BASE');
  qv_inWin = 0;  // as after the window lost the focus
  post('FULL');
  EXPECT_EQ(2, qv_screenmag) << "full screen doubles the picture";
  EXPECT_EQ(1, qv_inWin) << "keys are read in full screen";
  post('TOGL');
  EXPECT_EQ(1, qv_screenmag) << "leaving full screen restores the magnification";
  EXPECT_EQ(kW - 1, (int32)qv_win->Bounds().Width());
}

TEST(DisplayMenu, AWidePictureHasNoWindowSizeMenuAndKeepsItsSize) {
  startInBitmapMode();
  post('BASE');
  EXPECT_NE(nullptr, item("Window Size"));
  // The picture's width is read under "Write ben"; holding it keeps the
  // display thread out while the width is not the picture's.
  for (int32 wide : {321, 400}) {
    ASSERT_TRUE(QV_AcquireWben());
    const int32 width = qv_basewidth;
    qv_basewidth = wide;
    BMenuBar* bar = QV_MakeMenuBar(BRect(0, 0, (float)wide - 1, QV_MENU_ROWS - 1));
    EXPECT_EQ(nullptr, bar->FindItem("Window Size")) << wide;
    EXPECT_NE(nullptr, bar->FindItem("DrawBitmap")) << wide;
    delete bar;
    qv_looper->PostMessage('DOUB');
    const bool idle = test_kit::WaitUntilIdle();
    qv_basewidth = width;
    QV_ReleaseWben();
    ASSERT_TRUE(idle);
    EXPECT_EQ(1, qv_screenmag) << "'DOUB' ignored for a picture " << wide << " wide";
  }
}

TEST(DisplayMenu, TheAboutWindowHidesWhenClosed) {
  startInBitmapMode();
  if (qv_AboutWindow == nullptr || !test_kit::IsShown(qv_AboutWindow)) post('ABUT');
  ASSERT_TRUE(test_kit::IsShown(qv_AboutWindow));
  test_kit::CloseBox(qv_AboutWindow);
  settle();
  EXPECT_FALSE(test_kit::IsShown(qv_AboutWindow));
  post('ABUT');
  EXPECT_TRUE(test_kit::IsShown(qv_AboutWindow));
  post('ABUT');
}

TEST(DisplayMenu, ScreenPreferencesThatDoNotExistAreReportedAndNotMarkedStarted) {
  startInBitmapMode();
  ASSERT_NE(nullptr, item("Screen Preferences..."));
  testing::internal::CaptureStderr();
  item("Screen Preferences...")->Invoke();
  settle();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, said.find("Screen preferences are not available")) << said;
  EXPECT_EQ(0, qv_screenprefs);
}

TEST(ScreenModes, TheInWindowFullSwitchPutsTheScreenBack) {
  startInBitmapMode();
  post('BASE');
  const BRect before = qv_win->Frame();
  ASSERT_EQ(1023, (int32)BScreen().Frame().right);
  post('FTGL');
  EXPECT_EQ(1, qv_full);
  EXPECT_EQ(639, (int32)BScreen().Frame().right) << "the screen at 640 x 480";
  EXPECT_EQ(1, qv_screendim);
  EXPECT_EQ(2, qv_screenmag);
  EXPECT_EQ(nullptr, qv_win->KeyMenuBar()) << "the menu bar taken off";
  EXPECT_EQ(BPoint(0, -QV_MENU_ROWS), qv_win->Frame().LeftTop())
      << "centred: the picture fills the screen, the menu rows above it";
  EXPECT_TRUE(is_cursor_hidden());
  post('BASE');
  EXPECT_EQ(2, qv_screenmag) << "no window size while full";

  post('FTGL');
  EXPECT_EQ(0, qv_full);
  EXPECT_EQ(1023, (int32)BScreen().Frame().right) << "the screen put back";
  EXPECT_EQ(3, qv_screendim);
  EXPECT_EQ(1, qv_screenmag);
  EXPECT_NE(nullptr, qv_win->KeyMenuBar());
  EXPECT_FALSE(is_cursor_hidden());
  EXPECT_EQ(before.LeftTop(), qv_win->Frame().LeftTop());

  // From 800 x 600 (class 2, the smallest that is switched) and back.
  server::Server::Instance()->ScreenChanged(800, 600, B_RGB32);
  settle();
  ASSERT_EQ(2, qv_screendim);
  post('FTGL');
  EXPECT_EQ(639, (int32)BScreen().Frame().right) << "800 x 600 switched to 640 x 480";
  post('FTGL');
  EXPECT_EQ(799, (int32)BScreen().Frame().right) << "and put back";
  server::Server::Instance()->ScreenChanged(1024, 768, B_RGB32);
  settle();

  // An 8-bit screen stays 8-bit at 640 x 480.
  post('8bit');
  post('FTGL');
  EXPECT_EQ(639, (int32)BScreen().Frame().right);
  EXPECT_EQ(B_CMAP8, BScreen().ColorSpace()) << "the depth kept";
  post('FTGL');
  post('32bt');
  EXPECT_EQ(1023, (int32)BScreen().Frame().right);
}

TEST(ScreenModes, ADepthChangeRebuildsTheBitmapAndRepaints) {
  startInBitmapMode();
  const std::vector<uint8> picture = frame(3);
  show(picture);
  post('8bit');
  ASSERT_EQ(B_CMAP8, BScreen().ColorSpace());
  EXPECT_EQ(1023, (int32)BScreen().Frame().right) << "the resolution kept";
  ASSERT_NE(nullptr, qv_bm);
  EXPECT_EQ(B_CMAP8, qv_bm->ColorSpace());
  EXPECT_EQ(1, qv_screencs);
  settle();
  test_kit::Capture shown;
  ASSERT_TRUE(test_kit::ReadPixels(qv_win, &shown));
  BScreen screen;
  for (int32 y = 0; y < 2 * kH; y += 7) {
    for (int32 x = 0; x < 2 * kW; x += 5) {
      const rgb_color c = screen.ColorForIndex(QV_colLUT[picture[(size_t)(y / 2) * kW + x / 2]]);
      ASSERT_EQ((uint32)c.red << 16 | (uint32)c.green << 8 | c.blue, shown.At(x, y + QV_MENU_ROWS))
          << x << "," << y;
    }
  }
  post('32bt');
  EXPECT_EQ(B_RGB32, qv_bm->ColorSpace());
  expectShows(picture, "back at 32 bits");
}

}  // namespace
