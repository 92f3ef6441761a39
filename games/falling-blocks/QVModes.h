// The porting layer's display modes: the DrawBitmap window, the direct
// window and the full screen, the window size, screen resolution and depth
// changes, the layer's looper with its "Game" and "Display" menus, and the
// About window.
//
// The window classes run on their window's thread, the looper on its own;
// the game calls vmode on the main task. "Direct Access" guards the display
// target (QVDisplay.h) against the display thread's pass; "Write ben"
// guards the replacement of a window. Nothing here holds a window's lock and
// then waits for either benaphore.
//
// Screen resolution and depth changes last the session only: the screen's
// first mode is put back when full screen is left and when the display is
// closed (QV_CloseDisplay).
#pragma once

#include <DirectWindow.h>
#include <GraphicsDefs.h>
#include <Looper.h>
#include <View.h>
#include <Window.h>
#include <WindowScreen.h>

#include <atomic>

#include "QVDisplay.h"
#include "QVWindow.h"

class BMenuBar;
class BBitmap;

// ---- Display state ----

// The mode codes of qv_useDW and qv_usingDW: QV_MODE_BITMAP, QV_MODE_DIRECT
// and QV_MODE_FULL (QVDisplay.h).
extern int32& qv_useDW;     // the mode wanted (the same variable as qv_winmode)
extern int32 qv_usingDW;    // the mode in use, -1 before the first display
extern uint8 qv_hasDW;      // direct windows are supported
extern int32 qv_screendim;  // screen class 1..6: 640, 800, 1024, 1152, 1280, 1600 wide
extern int32& qv_screencs;  // depth class (qv_depthclass)
extern std::atomic<int32>& qv_screenmag;  // magnification (qv_mag)
extern int32 qv_magwidth, qv_magheight;
// A full-screen mode is on: the window screen (then qv_fullscreen, which
// the display thread reads, is set too) or the in-window switch ('FTGL').
extern int32 qv_full;
extern int32 qv_fullflagset;  // 2 after the in-window full switch
extern uint8 qv_screenprefs;  // the layer (re)started the Screen preferences
extern QVRect* const qv_fcr;  // the clip list (qv_clip) ...
extern int32& qv_numcr;       // ... and its count (qv_numclip)

// Colour space of depth classes 1..4.
extern const color_space qv_colorspaces[4];
// Screen space of each screen class (rows) and depth class 1..4 (columns
// 8, 15, 16 and 32 bits).
extern const uint32 qv_spaces[6][4];

// Texts of the two window-size items, formatted with a width and a height.
extern const char BASE_MENU_TEXT[];
extern const char DOUBLE_MENU_TEXT[];

class QV_Looper;
class QV_AboutWindow;
extern QV_View* qv_view;
extern BMenuBar* qv_menubar;
extern QV_AboutWindow* qv_AboutWindow;
// qv_win (QVWindow.h) is the current window of any mode; qv_looper
// (QVKeys.h) is the layer's QV_Looper.

// The screen class of a frame's right edge and the depth class of a colour
// space; other values give 0 ("keep the class").
int32 QV_ScreenClassOf(BRect frame);
int32 QV_DepthClassOf(color_space space);
// Classifies the main screen into qv_screendim and qv_screencs (unknown
// widths and spaces keep the classes). For start-up, before any window.
void QV_ClassifyScreen();
// A window's screen change (on its thread): the screen class anew, the
// window centred; a DrawBitmap window whose screen depth changed asks the
// looper to rebuild its bitmap ('BASE' or 'DOUB'). The depth class itself
// changes only with the target, under "Direct Access".
void QV_ScreenChanged(BRect frame, color_space space, bool drawBitmapWindow);
// Puts back the screen mode found before this session's first change.
void QV_RestoreScreen();

// ---- Making the display ----

// The game's request for a video mode: the first call makes the display
// (320 x 240 x 8 picture, event queue, QV_SetMode); later calls do nothing.
void vmode(int32 mode);
// Whether vmode has made the display; QV_CloseDisplay clears it, so that a
// game started again in the same process makes its display anew.
extern std::atomic<bool> qv_modeMade;
// vmode, then (unless the mode is 147) an all-black palette.
void set_mode_x(int32 mode);
// Makes the display in the wanted mode (qv_useDW); the looper is started
// on first use (no name, priority 10, port capacity 100).
void QV_SetMode();
// Builds the window of mode 0 (DrawBitmap), 1 (direct) or 2 (full screen);
// a window that could not be made leaves none (nothing is drawn).
void QV_SetWindowMode(int32 mode);
// Magnification 1 or 2: resizes the window, rebuilds the DrawBitmap
// bitmap when needed and repaints.
void QV_SetZoom(int32 mag);
// Centres the window on the screen (its height less 19 rows); nothing when
// there is none or it cannot be locked.
void QV_CenterWindow();
// Set the screen's mode to the qv_spaces entry of the (new) classes for
// this session, then centre and activate the window.
void QV_SetScreenResolution(int32 screenClass);
void QV_SetScreenDepth(int32 depthClass);
// Switches between the windowed mode in use and full screen, restoring
// mode, magnification and depth class on the way back. Returns 1.
int32 QV_SetFullScreen(int32 on);
int32 QV_IsFullScreen();  // 0 (counts its calls)
void QV_LeaveDisplay();
void QV_EnterDisplay();
void QV_RedrawFull();
// The full screen's card hooks 7 (copy) and 10 (sync); null without one.
graphics_card_hook QV_GetCopyHook();
graphics_card_hook QV_GetSyncHook();
// Makes the About window on first use, then shows or hides it.
void QV_ShowAbout();
// Shows the pointer again when the layer hid it (the in-window full
// switch); otherwise nothing. Safe to call more than once.
void QV_ShowCursor();
// The "Game" and "Display" menus for the current state, items targeted at
// the layer's looper.
BMenuBar* QV_MakeMenuBar(BRect frame);

// ---- Classes ----

class QV_DWindow : public BDirectWindow {
 public:
  explicit QV_DWindow(BRect frame);
  ~QV_DWindow() override;
  bool QuitRequested() override;
  void ScreenChanged(BRect frame, color_space space) override;
  void WindowActivated(bool active) override;
  void DirectConnected(direct_buffer_info* info) override;
};

class QV_Screen : public BWindowScreen {
 public:
  QV_Screen(const char* title, uint32 space, status_t* error);
  ~QV_Screen() override;
  void ScreenConnected(bool connected) override;
};

// Carries out the menu commands and shortcuts ('QUIT', 'ABUT', 'PSDE',
// 'FAST', 'BASE', 'DOUB', 'BTMP', 'DIRE', 'FULL', 'TOGL', 'CHSR', 'FTGL',
// 'RFSH', '6404', '8006', '1024', '8bit', '16bt', '32bt'); other codes are
// dropped.
class QV_Looper : public BLooper {
 public:
  QV_Looper();
  ~QV_Looper() override;
  void MessageReceived(BMessage* message) override;
  // Marks or unmarks the current window's menu item of that label; nothing
  // when the window cannot be locked or has no such item.
  void SetMarked(const char* label, bool marked);
};

class QV_AboutView : public BView {
 public:
  explicit QV_AboutView(BRect frame);
  ~QV_AboutView() override;
  void Draw(BRect updateRect) override;

 private:
  BBitmap* fLogo;  // 200 x 200, B_RGB32
};

// Closing it only hides it.
class QV_AboutWindow : public BWindow {
 public:
  explicit QV_AboutWindow(BRect frame);
  ~QV_AboutWindow() override;
  bool QuitRequested() override;
};
