// The game's side of the porting layer's display: the picture, the lists of
// changed rectangles, the palette and its conversion tables, numbered
// captures, the display target the window layer sets, and the tracked
// allocator.
//
// The main task changes the picture and the dirty list under "Write ben";
// the display thread (QVDraw.h) converts the dirty rectangles into the
// target and empties the list under "Write ben" then "Direct Access"
// (always in that order). The cached list has no lock: one producer.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <atomic>
#include <vector>

#include "QVBenaphore.h"

// A rectangle of picture coordinates, all four inclusive; valid when right
// >= left and bottom >= top.
struct QVRect {
  int32 left, top, right, bottom;
};

void QVR_Set(QVRect* rect, int32 left, int32 top, int32 right, int32 bottom);
void QVR_Assign(QVRect* rect, int32 left, int32 top, int32 right, int32 bottom);
void QVR_And(QVRect* rect, int32 left, int32 top, int32 right, int32 bottom);
bool QVR_Equal(QVRect a, QVRect b);
bool QVR_Contains(QVRect outer, QVRect inner);
bool QVR_IsValid(int32 left, int32 top, int32 right, int32 bottom);

// ---- The picture ----

enum { QV_MAX_RECTS = 1200 };

extern uint8* qv_bits;      // base width x base height pixels, rows packed
extern int32 qv_bitsdepth;  // 8 or 32
extern int32 qv_basewidth, qv_baseheight;

extern QVRect qv_ur[QV_MAX_RECTS];  // dirty list
extern int32 qv_numur;
extern std::atomic<uint8> qv_needsupdate;
extern QVRect qv_cur[QV_MAX_RECTS];  // cached list
extern int32 qv_numcur;

// Makes a new zeroed picture (freeing the old one); false when it cannot.
bool QV_SetBaseDimensions(int32 width, int32 height, int32 depth);
// Replaces the picture by p (which must come from malloc and be base width
// x base height pixels; the layer owns and frees it from now on), freeing
// the old one; null or the picture itself changes nothing.
void QV_SetFrameBuffer(uint8* p);

// ---- The display target, set by the window layer under "Direct Access" ----

enum qv_window_mode { QV_MODE_BITMAP = 0, QV_MODE_DIRECT = 1, QV_MODE_FULL = 2 };
enum { QV_MAX_CLIPS = 64, QV_MENU_ROWS = 19 };

extern uint8* qv_buffer;  // target pixels, or null when there is none
extern int32 qv_bpr;      // bytes per target row
// 1: 8-bit through QV_colLUT, 2: 15-bit, 3: 16-bit, 4: 32-bit, 5: 8-bit
// with the game's own palette (full screen).
extern int32 qv_depthclass;
extern std::atomic<int32> qv_mag;      // 1 or 2; read by window redraws without a lock
extern int32 qv_winmode;               // qv_window_mode
extern bool qv_fullscreen;             // the full screen (QV_MODE_FULL) is on
extern bool qv_fsactive;               // and the screen connected
extern std::atomic<bool> qv_changing;  // a full-screen change in progress
// Where the target may be written, in target coordinates (below the menu
// rows in a direct window), inclusive.
extern QVRect qv_clip[QV_MAX_CLIPS];
extern int32 qv_numclip;

// ---- Picture and updates ----

QV_Benaphore& QV_Wben();  // "Write ben"
QV_Benaphore& QV_Fben();  // "Direct Access"
bool QV_AcquireWben();
void QV_ReleaseWben();

// The buffer the game draws into: the frame buffer in active full screen,
// else the picture.
uint8* QV_FrameBuffer();
// Copies the rectangle from source (a full-size picture of the same depth;
// null or the picture itself copies nothing) and marks it dirty, unless a
// rectangle in the list already contains it; a full list drops it.
void QV_UpdateDisplayPartial(int32 left, int32 top, int32 right, int32 bottom, const void* source);
void QV_UpdateDisplay(const void* source);
void QV_UpdateDisplayPartialCached(int32 left, int32 top, int32 right, int32 bottom);
void QV_SyncCachedPartials();
// A repaint asked for by a window's redraw, which holds the window's lock
// and so must never wait for "Write ben": the rectangle waits under a lock
// of its own until the display thread moves it to the dirty list
// (QV_TakeRepaints, "Write ben" held).
void QV_RequestRepaint(int32 left, int32 top, int32 right, int32 bottom);
void QV_TakeRepaints();

// ---- Palette ----

extern uint32 QV_palette[256];  // 0x00RRGGBB
extern uint16 QV_pal15[256];
extern uint16 QV_pal16[256];
extern rgb_color QV_rgb[256];
extern uint8 QV_colLUT[256];  // nearest colour of the screen's colour map

// rgb: 768 bytes, red, green, blue (0..255) for colours 0..255. Builds the
// tables, then repaints the whole picture (after QV_WaitForUpdate) unless
// full screen is active, where the screen's colour list takes the colours
// through the hook below.
void QV_SetPalette(const uint8* rgb);
// Set by the window layer: loads QV_rgb into the full screen's colour list.
extern void (*qv_screenPaletteHook)();

// ---- Captures and waiting ----

extern std::atomic<int32> qv_capture;
extern int32 qv_capnum;
// Writes "Capture%03d.ppm" (P6, the picture through QV_palette) in the
// current folder, numbered from qv_capnum, which counts up, through a safe
// save; false (an older capture of that name kept) when it cannot be written.
bool QV_WriteCapture();
// Writes a capture when capture mode is on, then waits until the display
// thread has drawn every dirty rectangle (returns at once in active full
// screen, or when "Write ben" has been quit).
void QV_WaitForUpdate();
void QV_ClearDisplay(int32 fill);

// ---- Tracked allocator (main task only) ----

// One recorded block.
struct QV_MRecord {
  void* block;
  int32 size;
};
// The records, made before main runs and destroyed after it.
extern std::vector<QV_MRecord> mlist;

// A recorded block of size bytes. Out of memory is fatal: a message on
// standard error and exit status 1.
void* QV_Malloc(int32 size);
void QV_Free(void* block);
void* QV_ReAlloc(void* block, int32 size);
// Frees every recorded block, reporting how many there were.
void QV_FreeAll();
