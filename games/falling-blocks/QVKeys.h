// The porting layer's keyboard: the key thread that polls the platform's
// key states every 30 ms and turns their changes into the game's key table
// (PC set-1 scan codes, extended keys + 128), with the left-Option
// shortcuts of the layer.
//
// The key table is written by the key thread and read by the main task
// without a lock (bytes only).
#pragma once

#include <OS.h>

#include <atomic>

class BLooper;

extern const int16 qv_keymap[128];  // platform key code -> game key code, 0: none
extern uint8* keys;                 // 256 bytes: 1 while the game key is held
extern uint8* last_keys;            // 32 bytes: released keys, byte 31 the latest
extern int32 key_installed;
extern std::atomic<int32> qv_inWin;   // keys are read only while 1
extern std::atomic<int32> clearkeys;  // 1: release every held key
extern std::atomic<int32> qv_runKey;  // the key thread runs while 1
extern std::atomic<int32> qv_debug;
extern std::atomic<int32> useMMX;
// Passes the key thread has made; a change of the key states is seen once
// this has gone up by two after it.
extern std::atomic<uint32> qv_keyPasses;
// The layer's looper (made by the window layer); shortcuts are posted to it.
extern BLooper* qv_looper;

void install_kb_isr();
void remove_kb_isr();
void QV_KeyDown(int32 code);
void QV_KeyUp(int32 code);
int32 last_key();
void clear_last_keys();
void flush_kb();

// One pass of the key thread over new key states (16 bytes, bit 0x80 of
// byte 0 is code 0): the changes against the previous pass reach the key
// table or act as shortcuts.
void QV_KeyPass(const uint8 states[16]);
// The key thread's loop. Its starter sets qv_runKey to 1 before resuming
// it, so that a stop that comes before the thread first runs stands.
int32 QV_KeyTask(void*);
int32 QV_StopKeyTask();
void QV_ReleaseAllDown();
