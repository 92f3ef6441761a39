// The porting layer's display thread and its drawing pass: the dirty
// rectangles of the picture converted into the display target (QVDisplay.h)
// through the palette tables, magnified by 1 or 2, within the clip list.
//
// Lock order: "Write ben", then "Direct Access", then (only inside
// QV_DrawBitmap's hook) the window. No code may hold the window's lock and
// then wait for either benaphore.
#pragma once

#include <OS.h>

#include <atomic>

// 1 before the thread first runs (again, once the display is reopened), 0
// while it runs, -1 once it is stopped or asked to stop.
extern std::atomic<int32> qv_stopDis;
extern int32 hasMMX;  // 0: no processor probe is made

// Spawns "Display Task" once; later calls do nothing until it has been
// stopped.
void QV_StartDisplayTask();
// After a stop, before the display is made anew (a second game in the same
// process): "Write ben" taken again and the display task startable.
// Nothing otherwise.
void QV_ReopenDisplay();
// Asks the thread to stop, quits "Write ben" (waiters wake refused) and
// waits for it.
void QV_StopDisplayTask();
int32 QV_DisplayTask(void*);

// One pass over the dirty list, "Write ben" held. 0 after a pass (also when
// "Direct Access" was refused, a full-screen change is under way, or the
// depth class or magnification is not handled: the list is then kept); -1
// when stopping or without a target buffer (the list is kept).
int QV_Draw();
// Draws the dirty rectangles from the off-screen bitmap into the view
// through the window layer's hook (mag 1 or 2; nothing for other values).
void QV_DrawBitmap(int mag);
extern void (*qv_drawBitmapHook)(int mag);
bool QV_AcquireFben();
void QV_ReleaseFben();

// The display thread's id, -1 when it is not running.
extern thread_id qv_displayThread;

// The conversion paths of QV_Draw, each over the whole dirty list, which
// it then empties (the caller holds "Direct Access"; no lock is taken).
// The target pixel is 32 bits through QV_palette (a 32-bit picture copied
// unchanged), 8 bits through QV_colLUT, 16 bits through QV_pal15 or
// QV_pal16; Single magnifies by 1, Double by 2. The converting ones end
// with QV_DrawBitmap in DrawBitmap mode. The 8P ones copy the indices
// unchanged (the screen holds the game's palette), Double8P in whole groups
// of 4 pixels and without the clip list.
void QV_Draw_Single32();
void QV_Draw_Double32();
void QV_Draw_Single8();
void QV_Draw_Double8();
void QV_Draw_Single15();
void QV_Draw_Double15();
void QV_Draw_Single16();
void QV_Draw_Double16();
void QV_Draw_Single8P();
void QV_Draw_Double8P();
typedef void (*qv_blitter)();
// QV_Draw's choice: by depth class 1..5 (8, 15, 16, 32 bits, full screen
// with the game's palette) and magnification 1..2.
extern const qv_blitter qv_blitters[5][2];

// Each of `count` groups of 4 bytes a b c d becomes a a b b c c d d; the
// first with the processor's byte unpack, the second in plain code.
void QV_Draw_Double8P_MMX(const uint8* source, uint8* destination, int32 count);
void QV_Draw_Double8P_noMMX(const uint8* source, uint8* destination, int32 count);
