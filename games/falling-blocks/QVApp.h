// The porting layer's process frame: the application object, the main task
// that runs the game routine oldmain under a jump buffer, QV_exit and the
// quit sequence that ends every thread of the layer.
//
// Threads: the application's looper (constructor, ReadyToRun,
// QuitRequested), "D_MainMain task" (all game logic) and "KeyTask"; the
// timer threads are in QVTimers.h, the display thread in QVDraw.h.
// QV_exit may be called only on the main task. Quitting the application
// while the game runs kills the main task cooperatively: it ends at its
// next kernel call (a sleep, a semaphore, a clock read), unwinding its
// stack (OS.h, kill_thread).
#pragma once

#include <Application.h>
#include <OS.h>

#include <setjmp.h>

// The application signature.
extern const char kVrellixSignature[];

class QV_App : public BApplication {
 public:
  // Makes the program's folder the current folder and classifies the
  // screen and the sound output; a step that fails ends the set-up early
  // (the game then runs with the defaults).
  explicit QV_App(const char* signature);
  // Runs the quit sequence again (each step does nothing once done).
  ~QV_App() override;
  // The quit sequence: the cursor shown, the About window quit, both
  // timer threads stopped, the main task killed and waited for, the
  // display closed and the key thread ended, then the tracked memory
  // freed; true.
  bool QuitRequested() override;
  // Starts "D_MainMain task" and "KeyTask" (priority 10).
  void ReadyToRun() override;

 private:
  thread_id fKeyThread;  // -1 when there is none
};

extern int targc;  // the program's arguments, for the main task
extern char** targv;
extern sigjmp_buf qv_env;  // QV_exit jumps here with the value 1 (no signal mask)
// What the main task runs: the game routine oldmain (set by main; tests
// set their own). Null runs nothing.
extern void (*qv_gameRoutine)(int argc, char** argv);

// The main task: qv_gameRoutine(targc, targv) under qv_env; when control
// comes back prints the task's user time and asks the application to quit
// (the quit sequence frees the tracked memory once the display is
// closed). Returns 0.
int32 QV_MainTask(void*);
// Ends the game from any depth of oldmain (main task only): jumps to
// qv_env with the value 1.
[[noreturn]] void QV_exit();
// No processor probe is made: hasMMX stays 0.
void DetectMMX();
