// The display modes, their switching, the screen's session changes, the
// layer's looper with its menus, the direct window, the full screen and the
// About window.
#include "QVModes.h"

#include "QVDraw.h"
#include "QVEvents.h"
#include "QVKeys.h"
#include "QVTimers.h"

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Roster.h>
#include <Screen.h>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <vector>

// ---- State ----

int32& qv_useDW = qv_winmode;
int32 qv_usingDW = -1;
uint8 qv_hasDW = 0;
int32 qv_screendim = 1;
// An alias rather than a copy: a write through either name changes the one variable, and the same
// holds for the other references in this block.
int32& qv_screencs = qv_depthclass;
std::atomic<int32>& qv_screenmag = qv_mag;
int32 qv_magwidth = 0, qv_magheight = 0;
int32 qv_full = 0;
int32 qv_fullflagset = 0;
uint8 qv_screenprefs = 0;
QVRect* const qv_fcr = qv_clip;
int32& qv_numcr = qv_numclip;

// The index plus one is the depth class, so this order must match the columns of qv_spaces; a new
// entry in one table needs its partner in the other.
const color_space qv_colorspaces[4] = {B_CMAP8, B_RGB15, B_RGB16, B_RGB32};
const uint32 qv_spaces[6][4] = {
    {B_8_BIT_640x480, B_15_BIT_640x480, B_16_BIT_640x480, B_32_BIT_640x480},
    {B_8_BIT_800x600, B_15_BIT_800x600, B_16_BIT_800x600, B_32_BIT_800x600},
    {B_8_BIT_1024x768, B_15_BIT_1024x768, B_16_BIT_1024x768, B_32_BIT_1024x768},
    {B_8_BIT_1152x900, B_15_BIT_1152x900, B_16_BIT_1152x900, B_32_BIT_1152x900},
    {B_8_BIT_1280x1024, B_15_BIT_1280x1024, B_16_BIT_1280x1024, B_32_BIT_1280x1024},
    {B_8_BIT_1600x1200, B_15_BIT_1600x1200, B_16_BIT_1600x1200, B_32_BIT_1600x1200},
};

// markPair tells the two texts apart by address, so callers pass these arrays themselves and not a
// copy of their characters.
const char BASE_MENU_TEXT[] = "Base - %d x %d";
const char DOUBLE_MENU_TEXT[] = "Double - %d x %d";

QV_View* qv_view = nullptr;
BMenuBar* qv_menubar = nullptr;
QV_AboutWindow* qv_AboutWindow = nullptr;

namespace {

// The last pixel column of each supported width, in the row order of qv_spaces; the index plus one
// is the screen class.
const int32 kRightEdges[6] = {639, 799, 1023, 1151, 1279, 1599};
const char kScreenPrefs[] = "application/x-vnd.Be-SCRN";
const bigtime_t kScreenPrefsWait = 5000000;
const char kPauseLabel[] = "Pause on Deactivate";
const char kFastLabel[] = "Fast Mode";
const int32 kLogoSize = 200;

bool gDisplayMade = false;
// Records whether this layer has hidden the pointer. It is atomic because the looper and a closing
// window can both ask for the pointer back.
std::atomic<bool> gCursorHidden{false};

// What QV_SetFullScreen and the in-window switch put back.
struct Saved {
  int32 mode = QV_MODE_BITMAP, mag = 1, depth = 1, screen = 1;
  float left = 0, top = 0;
};
// Two records, since each switch restores its own set: QV_SetFullScreen fills mode, magnification
// and depth, while the in-window switch fills magnification, depth, screen class and the window's
// corner.
Saved gSavedFull, gSavedInWindow;

// The screen's mode before this session's first change.
struct ScreenMode {
  bool saved = false;
  int32 width = 0, height = 0;
  color_space space = B_RGB32;
};
ScreenMode gFirstScreen;

// Must be called again after each change of the base size or the magnification, as nothing else
// here keeps the products current. A 320 x 240 picture at magnification 2 gives 640 x 480.
void setMagnifiedSize() {
  qv_magwidth = qv_basewidth * qv_screenmag;
  qv_magheight = qv_baseheight * qv_screenmag;
}

bool smallPicture() { return qv_basewidth <= 320 && qv_baseheight <= 240; }

// Gives null both before the looper exists and when qv_looper is some other kind of looper, so
// callers need just one test.
QV_Looper* looper() { return dynamic_cast<QV_Looper*>(qv_looper); }

// The result is a menu text and also the key by which SetMarked finds the item, so building and
// marking a menu must both go through here. With a 320 x 240 base, magnification 2 gives "Double -
// 640 x 480".
void formatLabel(char* text, size_t size, const char* format, int32 mag) {
  snprintf(text, size, format, (int)(qv_basewidth * mag), (int)(qv_baseheight * mag));
}

void setSpace(uint32 space) {
  // Taken before the first change only; a later call would record a mode that this layer had set
  // itself. QV_RestoreScreen clears the flag, after which the next change records afresh.
  if (!gFirstScreen.saved) {
    BScreen screen;
    const BRect frame = screen.Frame();
    // A frame's edges are inclusive: a screen 640 pixels wide has a width of 639 here, hence the
    // added one.
    gFirstScreen.width = frame.IntegerWidth() + 1;
    gFirstScreen.height = frame.IntegerHeight() + 1;
    gFirstScreen.space = screen.ColorSpace();
    gFirstScreen.saved = true;
  }
  // The last argument keeps the change from becoming the user's stored setting.
  set_screen_space(0, space, false);
}

// Under "Write ben": the current window made to quit, no target left.
void closeWindow() {
  if (!QV_AcquireWben()) return;
  // Quit needs the lock and deletes the window with its attached views, so the three pointers are
  // dropped right after it, before "Write ben" is released.
  if (qv_win != nullptr && qv_win->Lock()) qv_win->Quit();
  qv_win = nullptr;
  qv_view = nullptr;
  qv_menubar = nullptr;
  // With no buffer the display thread has nothing to draw into. The lock order is "Write ben"
  // first, then "Direct Access"; taking them the other way round elsewhere could deadlock.
  if (QV_AcquireFben()) {
    qv_buffer = nullptr;
    QV_ReleaseFben();
  }
  QV_ReleaseWben();
}

// The target of DrawBitmap mode, "Direct Access" held: the bitmap in the
// screen's depth.
void bitmapTarget() {
  const int32 depth = QV_DepthClassOf(BScreen().ColorSpace());
  if (depth != 0) qv_screencs = depth;
  // An unknown screen depth keeps the old class, which may lie outside the table: the full screen
  // sets it to 5. Such a value becomes 4, a B_RGB32 bitmap.
  if (qv_screencs < 1 || qv_screencs > 4) qv_screencs = 4;
  QV_MakeBitmap();
}

// Installed as qv_screenPaletteHook when a full screen is made. The cast yields null for the other
// window kinds, so a call while one of them is current does nothing.
void loadScreenPalette() {
  QV_Screen* screen = dynamic_cast<QV_Screen*>(qv_win);
  if (screen != nullptr && screen->Lock()) {
    screen->SetColorList(QV_rgb, 0, 255);
    screen->Unlock();
  }
}

void repaintAll() { QV_UpdateDisplay(nullptr); }

// Marks one item of a radio pair and unmarks the other.
void markPair(const char* format, int32 mag) {
  QV_Looper* loop = looper();
  if (loop == nullptr) return;
  char on[64], off[64];
  formatLabel(on, sizeof on, format, mag);
  // The partner's label is built with the partner's magnification: marking "Base - 320 x 240"
  // unmarks "Double - 640 x 480".
  formatLabel(off, sizeof off, format == BASE_MENU_TEXT ? DOUBLE_MENU_TEXT : BASE_MENU_TEXT,
              mag == 1 ? 2 : 1);
  loop->SetMarked(off, false);
  loop->SetMarked(on, true);
}

// The width test matches the one in QV_MakeMenuBar, which leaves out the size items for pictures
// wider than 320. QV_SetZoom does not touch the menu, so the mark is moved here, which also covers
// commands that did not come from the menu.
void zoomCommand(int32 mag) {
  if (qv_full || qv_basewidth > 320) return;
  QV_SetZoom(mag);
  markPair(mag == 1 ? BASE_MENU_TEXT : DOUBLE_MENU_TEXT, mag);
}

// 'CHSR': the Screen preferences quit (waited for at most 5 s) and started
// again.
void restartScreenPrefs() {
  // This platform has no way to message another program: a running one is
  // waited for (at most 5 s) to quit by itself.
  if (be_roster->IsRunning(kScreenPrefs)) {
    // In microseconds, so 5 s from now. The wait runs on the looper's thread, and further menu
    // commands queue up until it ends.
    const bigtime_t end = system_time() + kScreenPrefsWait;
    while (be_roster->IsRunning(kScreenPrefs) && system_time() < end) snooze(1000);
    if (be_roster->IsRunning(kScreenPrefs)) {
      fprintf(stderr, "Vrellix: the Screen preferences did not quit.\n");
      return;
    }
  }
  if (be_roster->Launch(kScreenPrefs) != B_OK) {
    fprintf(stderr, "Vrellix: the Screen preferences are not available on this system.\n");
    return;
  }
  qv_screenprefs = 1;
}

// 'FTGL': the window itself made full (menu bar off, doubled, the screen at
// 640 x 480) and back.
void inWindowFullSwitch() {
  if (qv_full) {
    qv_full = 0;
    qv_changing = true;
    // Each setting is compared first, so that the screen and the bitmap are not rebuilt for
    // nothing. The window is moved last because the resolution, depth and zoom calls each centre
    // it.
    if (gSavedInWindow.screen != qv_screendim) QV_SetScreenResolution(gSavedInWindow.screen);
    if (gSavedInWindow.depth != qv_screencs) QV_SetScreenDepth(gSavedInWindow.depth);
    if (gSavedInWindow.mag != qv_screenmag) QV_SetZoom(gSavedInWindow.mag);
    if (qv_win != nullptr && qv_win->Lock()) {
      // A bar without a window is one that the way in detached. Adding a bar that still has a
      // parent would be an error, hence the test.
      if (qv_menubar != nullptr && qv_menubar->Window() == nullptr) {
        qv_win->AddChild(qv_menubar);
        qv_win->SetKeyMenuBar(qv_menubar);
      }
      qv_win->MoveTo(gSavedInWindow.left, gSavedInWindow.top);
      qv_win->Activate();
      qv_win->Unlock();
    }
    QV_ShowCursor();
    qv_changing = false;
  } else {
    qv_changing = true;
    // Saved before the zoom and resolution calls below, which overwrite these values.
    gSavedInWindow.depth = qv_screencs;
    gSavedInWindow.screen = qv_screendim;
    gSavedInWindow.mag = qv_screenmag;
    if (qv_win != nullptr && qv_win->Lock()) {
      gSavedInWindow.left = (float)(int32)qv_win->Frame().left;
      gSavedInWindow.top = (float)(int32)qv_win->Frame().top;
      if (qv_menubar != nullptr && qv_menubar->Window() == qv_win) qv_win->RemoveChild(qv_menubar);
      qv_win->Unlock();
    }
    // Doubling comes before the resolution test, which uses the new size: 320 x 240 becomes 640 x
    // 480, still fits, and a 1024 x 768 screen (class 3) drops to class 1.
    if (smallPicture() && qv_screenmag == 1) QV_SetZoom(2);
    if (qv_magwidth <= 640 && qv_magheight <= 480 && qv_screendim >= 2) QV_SetScreenResolution(1);
    // The exchange lets one caller through, so each hide is matched by one show; the system counts
    // nested hides, and an extra one would leave the pointer invisible.
    if (!gCursorHidden.exchange(true)) hide_cursor();
    qv_full = 1;
    qv_fullflagset = 2;
    qv_changing = false;
  }
  repaintAll();
}

// The logo: 200 x 200 pixels of packed 24-bit RGB, a well of coloured
// blocks over a dark gradient.
void makeLogo(uint8* rgb) {
  static const uint8 kColours[6][3] = {{230, 60, 60},  {60, 200, 90},  {70, 110, 240},
                                       {240, 200, 50}, {200, 80, 220}, {60, 210, 220}};
  for (int32 y = 0; y < kLogoSize; y++) {
    for (int32 x = 0; x < kLogoSize; x++) {
      uint8* p = rgb + 3 * (y * kLogoSize + x);
      p[0] = (uint8)(20 + y / 8);
      p[1] = (uint8)(20 + x / 10);
      p[2] = (uint8)(60 + y / 4);
      const int32 col = (x - 40) / 20, row = (y - 40) / 20;
      const bool inWell = x >= 40 && x < 160 && y >= 40 && y < 180;
      // The well is 6 columns by 7 rows of 20-pixel cells. Rows 4 to 6 are full and the rows above
      // keep one cell in three. The last pixel row and column of a cell stay background, which
      // draws the gaps. The well test comes first because the cell numbers mean nothing outside
      // it.
      if (inWell && (row >= 4 || (row + col) % 3 == 0) && x % 20 != 19 && y % 20 != 19) {
        // Cell row 4, column 1 gives (28 + 3) % 6 = 1, the green entry.
        const uint8* c = kColours[(row * 7 + col * 3) % 6];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
      }
    }
  }
}

}  // namespace

// ---- Classifying the screen ----

int32 QV_ScreenClassOf(BRect frame) {
  const int32 right = (int32)frame.right;
  for (int32 i = 0; i < 6; i++)
    if (kRightEdges[i] == right) return i + 1;
  return 0;
}

// The match is exact, so a close relative such as B_RGBA32 counts as unknown and gives 0.
int32 QV_DepthClassOf(color_space space) {
  for (int32 i = 0; i < 4; i++)
    if (qv_colorspaces[i] == space) return i + 1;
  return 0;
}

void QV_ClassifyScreen() {
  BScreen screen;
  const int32 dim = QV_ScreenClassOf(screen.Frame());
  const int32 depth = QV_DepthClassOf(screen.ColorSpace());
  if (dim != 0) qv_screendim = dim;
  if (depth != 0) qv_screencs = depth;
}

void QV_ScreenChanged(BRect frame, color_space space, bool drawBitmapWindow) {
  const int32 dim = QV_ScreenClassOf(frame);
  if (dim != 0) qv_screendim = dim;
  QV_CenterWindow();
  const int32 depth = QV_DepthClassOf(space);
  // If the bitmap already has the new depth, as after QV_SetScreenDepth rebuilt it, no message is
  // needed. The code sent repeats the current magnification, so the rebuild does not change the
  // window's size.
  if (drawBitmapWindow && depth != 0 && depth != qv_screencs && qv_looper != nullptr)
    qv_looper->PostMessage(qv_screenmag == 2 ? 'DOUB' : 'BASE');
}

// Looks for a table entry whose size and colour space all equal the saved ones and sets the screen
// by it. A first mode outside the table, such as an unlisted size, is set from its raw numbers
// instead. With nothing saved the screen is left alone.
void QV_RestoreScreen() {
  if (!gFirstScreen.saved) return;
  for (int32 dim = 0; dim < 6; dim++) {
    for (int32 depth = 0; depth < 4; depth++) {
      int32 width, height;
      color_space space;
      if (screen_space_mode(qv_spaces[dim][depth], &width, &height, &space) &&
          width == gFirstScreen.width && height == gFirstScreen.height &&
          space == gFirstScreen.space) {
        set_screen_space(0, qv_spaces[dim][depth], false);
        gFirstScreen.saved = false;
        return;
      }
    }
  }
  interface_kit::SetScreenMode(gFirstScreen.width, gFirstScreen.height, gFirstScreen.space);
  gFirstScreen.saved = false;
}

// ---- Making the display ----

std::atomic<bool> qv_modeMade{false};

// The argument is not used. The exchange lets the first caller alone go on, even if two arrive
// together. The base size must be set before QV_SetMode, which derives the window size and the
// menu labels from it.
void vmode(int32) {
  if (qv_modeMade.exchange(true)) return;
  QV_ReopenDisplay();
  QV_SetBaseDimensions(320, 240, 8);
  QV_StartEventHandler();
  QV_SetMode();
}

void set_mode_x(int32 mode) {
  vmode(mode);
  if (mode == 147) return;
  // 256 entries of three bytes.
  static const uint8 kBlack[768] = {};
  QV_SetPalette(kBlack);
}

void QV_SetMode() {
  // The looper comes before any window: QV_MakeMenuBar targets its items at qv_looper and leaves
  // them untargeted while that is null.
  if (looper() == nullptr) {
    QV_Looper* loop = new QV_Looper();
    qv_looper = loop;
    loop->Run();
  }
  if (qv_usingDW < 0) qv_usingDW = qv_useDW;
  // A direct or full-screen window is kept when the mode has not changed; a DrawBitmap window is
  // made anew each time.
  const bool keep = qv_win != nullptr && qv_usingDW == qv_useDW && qv_useDW != QV_MODE_BITMAP;
  setMagnifiedSize();
  if (!keep) QV_SetWindowMode(qv_useDW);
  qv_usingDW = qv_useDW;
  QV_SetZoom(qv_screenmag);
}

// Replaces the current window in a fixed order: close the old one, build the new one with its view
// and menu, publish the pointers, prepare the drawing target, then show it. A failed full screen
// leaves qv_win null, and callers must cope with that.
void QV_SetWindowMode(int32 mode) {
  if (gDisplayMade) closeWindow();
  qv_useDW = mode;
  qv_fullscreen = mode == QV_MODE_FULL;
  // Still set when the old window could not be given up, or on a first call that finds a window
  // already there; that window stays.
  if (qv_win != nullptr) return;
  setMagnifiedSize();
  const float menu = mode == QV_MODE_FULL ? 0 : QV_MENU_ROWS;
  BWindow* window = nullptr;
  if (mode == QV_MODE_BITMAP) {
    // Edges are inclusive: 320 x 240 at magnification 1 gives a bottom edge of 239 + 19 = 258,
    // which is 259 rows with the menu bar.
    window = new QV_Window(BRect(0, 0, qv_magwidth - 1, qv_magheight - 1 + QV_MENU_ROWS));
  } else if (mode == QV_MODE_DIRECT) {
    window = new QV_DWindow(BRect(0, 0, qv_magwidth - 1, qv_magheight - 1 + QV_MENU_ROWS));
  } else if (mode == QV_MODE_FULL) {
    status_t error = B_ERROR;
    QV_Screen* screen = new QV_Screen("Vrellix", B_8_BIT_640x480, &error);
    if (error == B_OK) {
      window = screen;
      qv_screenPaletteHook = loadScreenPalette;
    } else if (screen->Lock()) {
      screen->Quit();
    }
  }
  if (window == nullptr) return;
  window->Lock();
  BRect bounds = window->Bounds();
  // Starts the view below the menu bar; in full screen there is no bar and it fills the window.
  bounds.top = menu;
  QV_View* view = new QV_View(bounds);
  window->AddChild(view);
  view->MakeFocus();
  BMenuBar* bar = nullptr;
  if (mode != QV_MODE_FULL) {
    bar = QV_MakeMenuBar(BRect(0, 0, qv_magwidth - 1, QV_MENU_ROWS - 1));
    window->AddChild(bar);
    window->SetKeyMenuBar(bar);
  }
  window->Unlock();
  // The three pointers change together under "Write ben", so a holder of it does not see the new
  // window with the old view.
  if (QV_AcquireWben()) {
    qv_win = window;
    qv_view = view;
    qv_menubar = bar;
    QV_ReleaseWben();
  }
  QV_CenterWindow();
  if (QV_AcquireFben()) {
    // A direct window and the full screen get qv_buffer from their Connected callbacks, so they
    // need no bitmap.
    if (mode == QV_MODE_BITMAP)
      bitmapTarget();
    else
      QV_DeleteBitmap();
    QV_ReleaseFben();
  }
  QV_StartDisplayTask();
  gDisplayMade = true;
  // Shown last because the callbacks may then arrive at once on the window's thread, and
  // DirectConnected ignores them unless qv_useDW already names the direct mode.
  window->Show();
  repaintAll();
}

void QV_SetZoom(int32 mag) {
  if (mag != 1 && mag != 2) return;
  // Magnification, sizes and bitmap change under one hold of "Direct Access", so that the display
  // thread cannot draw at the new scale into the old bitmap. The window is locked inside it, in
  // that order. The repaint waits until the hold is over.
  if (!QV_AcquireFben()) return;
  qv_screenmag = mag;
  setMagnifiedSize();
  if (qv_win != nullptr && qv_useDW != QV_MODE_FULL && qv_win->Lock()) {
    qv_win->ResizeTo(qv_magwidth - 1, qv_magheight + QV_MENU_ROWS - 1);
    if (qv_useDW == QV_MODE_BITMAP) bitmapTarget();
    // Locks the window a second time, which is allowed because a looper's lock nests within one
    // thread.
    QV_CenterWindow();
    qv_win->Unlock();
  }
  QV_ReleaseFben();
  repaintAll();
}

void QV_CenterWindow() {
  if (qv_win == nullptr || !qv_win->Lock()) return;
  const BRect screen = BScreen().Frame();
  const BRect frame = qv_win->Frame();
  const int32 x = ((int32)screen.Width() - (int32)frame.Width()) / 2;
  // Counting the menu rows off makes a doubled 320 x 240 picture fill a 640 x 480 screen: (479 -
  // 19 - 498) / 2 = -19, so the menu area lies above the top edge and the picture starts at row 0.
  // On larger screens the window sits slightly above the middle.
  const int32 y = ((int32)screen.Height() - QV_MENU_ROWS - (int32)frame.Height()) / 2;
  qv_win->MoveTo((float)x, (float)y);
  qv_win->Unlock();
}

void QV_SetScreenResolution(int32 screenClass) {
  if (screenClass < 1 || screenClass > 6) return;
  qv_screendim = screenClass;
  // The full screen's class 5 has no column in the table, so 32 bits is used then. Class 2 with
  // depth class 1 picks B_8_BIT_800x600.
  const int32 depth = qv_screencs >= 1 && qv_screencs <= 4 ? qv_screencs : 4;
  setSpace(qv_spaces[screenClass - 1][depth - 1]);
  QV_CenterWindow();
  if (qv_win != nullptr && qv_win->Lock()) {
    qv_win->Activate();
    qv_win->Unlock();
  }
}

void QV_SetScreenDepth(int32 depthClass) {
  if (depthClass < 1 || depthClass > 4) return;
  // Indexes the table with qv_screendim unchecked, so that must stay within 1 to 6: it starts at
  // 1, and the writers here drop an unknown class 0. The depth class is not set here, since
  // bitmapTarget reads it back from the screen.
  setSpace(qv_spaces[qv_screendim - 1][depthClass - 1]);
  // The bitmap follows the screen's new depth at once; a direct window and
  // the full screen keep the depth of their frame buffers.
  if (qv_useDW == QV_MODE_BITMAP && !qv_fullscreen) QV_SetZoom(qv_screenmag);
  QV_CenterWindow();
  if (qv_win != nullptr && qv_win->Lock()) {
    qv_win->Activate();
    qv_win->Unlock();
  }
}

int32 QV_SetFullScreen(int32 on) {
  // Reduced to 0 or 1 so that it compares properly with qv_full; asking for the state already in
  // force changes nothing.
  on = on != 0;
  printf("QV_SetFullScreen(%d, %d)\n", (int)on, (int)qv_full);
  if (on == qv_full) return 1;
  printf("qv_useDW=%d, qv_full=%d\n", (int)qv_useDW, (int)qv_full);
  // The target goes with the window (under "Write ben" then "Direct
  // Access"); no lock is held across the change of window.
  qv_full = on;
  if (!on) {
    qv_fullscreen = false;
    if (QV_AcquireFben()) {
      // Put back before the window is built, because QV_SetWindowMode sizes it from the
      // magnification, and the full screen had replaced both values.
      qv_screencs = gSavedFull.depth;
      qv_screenmag = gSavedFull.mag;
      setMagnifiedSize();
      QV_ReleaseFben();
    }
    QV_SetWindowMode(gSavedFull.mode);
    QV_SetZoom(gSavedFull.mag);
  } else {
    // Saved first: QV_SetWindowMode overwrites the mode, and ScreenConnected then overwrites
    // magnification and depth class.
    gSavedFull.mode = qv_useDW;
    gSavedFull.mag = qv_screenmag;
    gSavedFull.depth = qv_screencs;
    printf("calling set window mode(2)\n");
    QV_SetWindowMode(QV_MODE_FULL);
    printf("called set window mode\n");
  }
  printf("redrawing\n");
  QV_RedrawFull();
  printf("releasing\n");
  printf("returning\n");
  return 1;
}

int32 QV_IsFullScreen() {
  static int32 calls = 0;
  calls++;
  return 0;
}

void QV_LeaveDisplay() {}
void QV_EnterDisplay() {}
void QV_RedrawFull() {}

graphics_card_hook QV_GetCopyHook() {
  QV_Screen* screen = dynamic_cast<QV_Screen*>(qv_win);
  return screen != nullptr ? screen->CardHookAt(7) : nullptr;
}

graphics_card_hook QV_GetSyncHook() {
  QV_Screen* screen = dynamic_cast<QV_Screen*>(qv_win);
  return screen != nullptr ? screen->CardHookAt(10) : nullptr;
}

void QV_ShowAbout() {
  if (qv_AboutWindow == nullptr) {
    QV_AboutWindow* window = new QV_AboutWindow(BRect(0, 0, kLogoSize - 1, kLogoSize - 1));
    window->Lock();
    const BRect screen = BScreen().Frame();
    // On a screen 1024 wide this gives 1023 / 2 - 100 = 411 as the left edge.
    window->MoveTo((float)((int32)screen.Width() / 2 - kLogoSize / 2),
                   (float)((int32)screen.Height() / 2 - kLogoSize / 2));
    window->AddChild(new QV_AboutView(window->Bounds()));
    window->Unlock();
    qv_AboutWindow = window;
    window->Show();
    return;
  }
  if (!qv_AboutWindow->Lock()) return;
  if (qv_AboutWindow->IsHidden())
    qv_AboutWindow->Show();
  else
    qv_AboutWindow->Hide();
  qv_AboutWindow->Unlock();
}

void QV_ShowCursor() {
  if (gCursorHidden.exchange(false)) show_cursor();
}

BMenuBar* QV_MakeMenuBar(BRect frame) {
  BMenuBar* bar =
      new BMenuBar(frame, "MenuBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, false);
  BMenu* game = new BMenu("Game");
  game->AddItem(new BMenuItem("About...", new BMessage('ABUT')));
  BMessage* pause = new BMessage('PSDE');
  BMenuItem* pauseItem = new BMenuItem(kPauseLabel, pause);
  // The message carries a pointer to the very item that owns it, so the pointer is valid no longer
  // than the menu.
  pause->AddPointer("MenuItem", pauseItem);
  pauseItem->SetMarked(qv_deactivate != 0);
  game->AddItem(pauseItem);
  BMenuItem* fast = new BMenuItem(kFastLabel, new BMessage('FAST'));
  fast->SetMarked(qv_fast != 0);
  game->AddItem(fast);
  game->AddItem(new BMenuItem("Quit", new BMessage('QUIT')));
  bar->AddItem(game);

  BMenu* display = new BMenu("Display");
  if (qv_basewidth <= 320) {
    BMenu* size = new BMenu("Window Size");
    size->SetRadioMode(true);
    char label[64];
    formatLabel(label, sizeof label, BASE_MENU_TEXT, 1);
    BMenuItem* base = new BMenuItem(label, new BMessage('BASE'));
    base->SetMarked(qv_screenmag == 1);
    size->AddItem(base);
    formatLabel(label, sizeof label, DOUBLE_MENU_TEXT, 2);
    BMenuItem* twice = new BMenuItem(label, new BMessage('DOUB'));
    twice->SetMarked(qv_screenmag == 2);
    size->AddItem(twice);
    display->AddItem(size);
  }
  BMenu* mode = new BMenu("Window Mode");
  mode->SetRadioMode(true);
  BMenuItem* bitmap = new BMenuItem("DrawBitmap", new BMessage('BTMP'));
  bitmap->SetMarked(qv_useDW == QV_MODE_BITMAP);
  mode->AddItem(bitmap);
  BMenuItem* direct = new BMenuItem("DirectWindow", new BMessage('DIRE'));
  direct->SetEnabled(qv_hasDW != 0);
  direct->SetMarked(qv_useDW == QV_MODE_DIRECT);
  mode->AddItem(direct);
  mode->AddItem(new BMenuItem("Full Screen", new BMessage('FULL')));
  display->AddItem(mode);
  display->AddItem(new BMenuItem("Screen Preferences...", new BMessage('CHSR')));
  bar->AddItem(display);

  if (qv_looper != nullptr) {
    for (BMenu* menu : {game, display}) {
      menu->SetTargetForItems(qv_looper);
      // SetTargetForItems does not go down into submenus, so the size and mode items need a call
      // of their own. One level is enough for these menus; a deeper one would need more.
      for (int32 i = 0; i < menu->CountItems(); i++)
        if (menu->SubmenuAt(i) != nullptr) menu->SubmenuAt(i)->SetTargetForItems(qv_looper);
    }
  }
  return bar;
}

// ---- The direct window ----

QV_DWindow::QV_DWindow(BRect frame)
    : BDirectWindow(frame, "Vrellix", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {}

QV_DWindow::~QV_DWindow() {
  // Gives the pointer back if the window goes away while the in-window full switch has it hidden.
  if (qv_full) QV_ShowCursor();
}

bool QV_DWindow::QuitRequested() {
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

void QV_DWindow::ScreenChanged(BRect frame, color_space space) {
  QV_ScreenChanged(frame, space, false);
}

void QV_DWindow::WindowActivated(bool active) { QV_WindowActivated(active); }

// Runs on the window's thread whenever the server grants, changes or withdraws direct access. It
// must return soon, as the server waits for it, and after a stop nothing may write to the screen
// memory.
void QV_DWindow::DirectConnected(direct_buffer_info* info) {
  if (info == nullptr || qv_useDW != QV_MODE_DIRECT || qv_fullscreen) return;
  if (!QV_AcquireFben()) return;
  switch (info->buffer_state & B_DIRECT_MODE_MASK) {
    case B_DIRECT_STOP:
      qv_buffer = nullptr;
      break;
    case B_DIRECT_START:
    case B_DIRECT_MODIFY: {
      const int32 depth = QV_DepthClassOf(info->pixel_format);
      if (depth == 0) {
        // A pixel format without a depth class cannot be drawn, so the picture goes without a
        // target until a later call brings a known one.
        qv_buffer = nullptr;
        break;
      }
      qv_screencs = depth;
      qv_bpr = info->bytes_per_row;
      const clipping_rect& window = info->window_bounds;
      // Points at the window's top left pixel. With top 100, left 50, 4096 bytes per row and 32
      // bits, the offset is 100 * 4096 + 50 * 4 = 409800 bytes.
      qv_buffer = (uint8*)info->bits + (intptr_t)window.top * info->bytes_per_row +
                  (intptr_t)window.left * (info->bits_per_pixel / 8);
      qv_numclip = 0;
      for (uint32 i = 0; i < info->clip_list_count && qv_numclip < QV_MAX_CLIPS; i++) {
        const clipping_rect& c = info->clip_list[i];
        // Clips are turned from screen to picture coordinates, where row 0 lies just below the
        // menu bar; one that lies wholly within the 19 menu rows is skipped. A clip over the whole
        // window gets a top of -19. Rectangles beyond QV_MAX_CLIPS are left out.
        if (c.bottom - window.top < QV_MENU_ROWS) continue;
        const int32 top = c.top - window.top > 0 ? c.top - window.top : 0;
        qv_clip[qv_numclip++] = QVRect{c.left - window.left, top - QV_MENU_ROWS,
                                       c.right - window.left, c.bottom - window.top - QV_MENU_ROWS};
      }
      break;
    }
    default:
      break;
  }
  QV_ReleaseFben();
  // Where the window now lies, or what was covered, holds nothing of the
  // picture: a window that moved, changed size or was uncovered is drawn
  // whole, as a reset one is, instead of waiting for the game to change it.
  if (info->buffer_state &
      (B_BUFFER_RESET | B_BUFFER_RESIZED | B_BUFFER_MOVED | B_CLIPPING_MODIFIED))
    QV_RequestRepaint(0, 0, qv_basewidth - 1, qv_baseheight - 1);
}

// ---- The full screen ----

QV_Screen::QV_Screen(const char* title, uint32 space, status_t* error)
    : BWindowScreen(title, space, error) {}

QV_Screen::~QV_Screen() {}

void QV_Screen::ScreenConnected(bool connected) {
  qv_inWin = connected ? 1 : 0;
  qv_fsactive = connected;
  if (connected) {
    graphics_card_info* card = CardInfo();
    if (card != nullptr && QV_AcquireFben()) {
      // Outside the classes 1 to 4, so code that indexes by depth class must test for it, as
      // bitmapTarget and QV_SetScreenResolution do.
      qv_screencs = 5;
      // A 320 x 240 picture is doubled to fill the 640 x 480 screen.
      qv_screenmag = smallPicture() ? 2 : 1;
      qv_bpr = card->bytes_per_row;
      qv_buffer = (uint8*)card->frame_buffer;
      setMagnifiedSize();
      qv_numclip = 1;
      qv_clip[0] = QVRect{0, 0, card->width - 1, card->height - 1};
      SetColorList(QV_rgb, 0, 255);
      QV_ReleaseFben();
      QV_RequestRepaint(0, 0, qv_basewidth - 1, qv_baseheight - 1);
    }
  } else {
    if (QV_AcquireFben()) {
      // The frame buffer no longer belongs to this window, so the target goes before anything else
      // can draw. The held keys are released after that, because their key-up changes may not be
      // seen once qv_inWin is 0.
      qv_buffer = nullptr;
      QV_ReleaseFben();
    }
    QV_ReleaseAllDown();
  }
  QV_Activate(connected);
}

// ---- The looper ----

QV_Looper::QV_Looper() : BLooper(nullptr, 10, 100) {}

QV_Looper::~QV_Looper() {}

// Runs on the looper's own thread, one message at a time, so changes asked for by menu or shortcut
// do not overlap. A new command needs a case here and an item or shortcut that posts its code.
void QV_Looper::MessageReceived(BMessage* message) {
  switch (message->what) {
    case 'QUIT':
      if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
      break;
    case 'ABUT':
      QV_ShowAbout();
      break;
    case 'PSDE':
      qv_deactivate = qv_deactivate ? 0 : 1;
      SetMarked(kPauseLabel, qv_deactivate != 0);
      break;
    case 'FAST':
      qv_fast = qv_fast ? 0 : 1;
      SetMarked(kFastLabel, qv_fast != 0);
      break;
    case 'BASE':
      zoomCommand(1);
      break;
    case 'DOUB':
      zoomCommand(2);
      break;
    case 'BTMP':
      // Ignored while any full mode is on, because the saved state to return to belongs to the
      // windowed mode that was left.
      if (qv_useDW == QV_MODE_DIRECT && !qv_full) QV_SetWindowMode(QV_MODE_BITMAP);
      break;
    case 'DIRE':
      if (qv_useDW == QV_MODE_BITMAP && !qv_full) QV_SetWindowMode(QV_MODE_DIRECT);
      break;
    case 'FULL':
      QV_SetFullScreen(1);
      break;
    case 'TOGL':
      QV_SetFullScreen(!qv_full);
      break;
    case 'CHSR':
      restartScreenPrefs();
      break;
    case 'FTGL':
      inWindowFullSwitch();
      break;
    case 'RFSH':
      printf("RFSH!\n");
      break;
    case '6404':
      // The test avoids a needless mode change when the class is already set; the depth cases do
      // the same.
      if (qv_screendim != 1) QV_SetScreenResolution(1);
      break;
    case '8006':
      if (qv_screendim != 2) QV_SetScreenResolution(2);
      break;
    case '1024':
      if (qv_screendim != 3) QV_SetScreenResolution(3);
      break;
    case '8bit':
      if (qv_screencs != 1) QV_SetScreenDepth(1);
      break;
    case '16bt':
      if (qv_screencs != 2) QV_SetScreenDepth(2);
      break;
    case '32bt':
      if (qv_screencs != 4) QV_SetScreenDepth(4);
      break;
    default:
      break;
  }
}

void QV_Looper::SetMarked(const char* label, bool marked) {
  if (qv_win == nullptr || !qv_win->Lock()) return;
  BMenuBar* bar = qv_win->KeyMenuBar();
  // The search includes submenus, so a label alone reaches the items of "Window Size". A full
  // screen has no key menu bar, and the call then does nothing.
  BMenuItem* item = bar != nullptr ? bar->FindItem(label) : nullptr;
  if (item != nullptr) item->SetMarked(marked);
  qv_win->Unlock();
}

// ---- The About window ----

QV_AboutView::QV_AboutView(BRect frame)
    : BView(frame, "About this game", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
      fLogo(new BBitmap(BRect(0, 0, kLogoSize - 1, kLogoSize - 1), B_RGB32)) {
  std::vector<uint8> packed((size_t)kLogoSize * kLogoSize * 3);
  makeLogo(packed.data());
  uint8* bits = (uint8*)fLogo->Bits();
  for (int32 y = 0; y < kLogoSize; y++) {
    // Rows are found by the bitmap's own row length, which may include padding beyond 200 * 4
    // bytes.
    uint32* row = (uint32*)(bits + (size_t)y * (size_t)fLogo->BytesPerRow());
    for (int32 x = 0; x < kLogoSize; x++) {
      const uint8* p = packed.data() + 3 * (y * kLogoSize + x);
      // Packs red, green and blue into one 32-bit pixel with the top byte zero: 230, 60, 60
      // becomes 0x00E63C3C.
      row[x] = (uint32)p[0] << 16 | (uint32)p[1] << 8 | p[2];
    }
  }
}

QV_AboutView::~QV_AboutView() { delete fLogo; }

void QV_AboutView::Draw(BRect) { DrawBitmap(fLogo, BPoint(0, 0)); }

QV_AboutWindow::QV_AboutWindow(BRect frame)
    : BWindow(frame, "About this game...", B_TITLED_WINDOW, B_NOT_RESIZABLE) {}

QV_AboutWindow::~QV_AboutWindow() {}

bool QV_AboutWindow::QuitRequested() {
  if (IsHidden()) return true;
  Hide();
  // Refusing to quit keeps the window alive, so qv_AboutWindow can be shown again by the next
  // 'ABUT'.
  return false;
}
