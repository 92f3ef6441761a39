// The porting layer's event queue of key and mouse events, guarded by the
// benaphore "Event Ben". The game itself polls keys and does not use it.
//
// Every call is safe from any thread; calls before QV_StartEventHandler or
// after QV_StopEventHandler fail with -1 (or report nothing pending).
#pragma once

#include <SupportDefs.h>

enum qv_event_kind {
  QV_KEY_RELEASED = 0,
  QV_KEY_PRESSED = 1,
  QV_MOUSE_MOVED = 2,
  QV_MOUSE_DOWN = 3,
  QV_MOUSE_UP = 4
};

void QV_StartEventHandler();
void QV_StopEventHandler();
int QV_KeyEvent(bool pressed, int32 key);
int QV_MouseDownEvent(int32 buttons);
int QV_MouseUpEvent(int32 buttons);
// Overwrites the newest move record with the current buttons, or appends.
int QV_MouseMoveEvent(int32 x, int32 y);
// The oldest record's fields; 0, or -1 when not running or empty.
int QV_RemoveFromEventList(int32* kind, int32* value, int32* x, int32* y, int32* buttons);
bool QV_EventPending();
int32 QV_GetLastMouse(int32* x, int32* y, int32* buttons);
