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

// 1 before the thread first runs, 0 while it runs, -1 once it is stopped or
// asked to stop.
extern std::atomic<int32> qv_stopDis;
extern int32 hasMMX;  // 0: no processor probe is made

// Spawns "Display Task" once; later calls do nothing.
void QV_StartDisplayTask();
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

// Each of `count` groups of 4 bytes a b c d becomes a a b b c c d d; the
// first with the processor's byte unpack, the second in plain code.
void QV_Draw_Double8P_MMX(const uint8* source, uint8* destination, int32 count);
void QV_Draw_Double8P_noMMX(const uint8* source, uint8* destination, int32 count);
