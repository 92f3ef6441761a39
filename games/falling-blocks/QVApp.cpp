// The application object, the main task running the game under a jump
// buffer, and the quit sequence.
#include "QVApp.h"

#include <AppDefs.h>
#include <DirectWindow.h>
#include <MediaRoster.h>

#include "QVDisplay.h"
#include "QVDraw.h"
#include "QVEvents.h"
#include "QVKeys.h"
#include "QVModes.h"
#include "QVSound.h"
#include "QVTimers.h"
#include "QVWindow.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

const char kVrellixSignature[] = "application/x-vnd.Ombrixdes.Vrellix";

int targc = 0;
char** targv = nullptr;
sigjmp_buf qv_env;
void (*qv_gameRoutine)(int argc, char** argv) = nullptr;

namespace {

// The folder of the running program, from the executable's link; false
// when it cannot be had.
bool programFolder(char* folder, size_t size) {
  ssize_t length = readlink("/proc/self/exe", folder, size - 1);
  if (length <= 0) return false;
  folder[length] = '\0';
  char* slash = strrchr(folder, '/');
  if (slash == nullptr) return false;
  slash[slash == folder ? 1 : 0] = '\0';
  return true;
}

// Each step is safe to run again: the destructor repeats the sequence.
void quitSequence(thread_id* keyThread) {
  QV_ShowCursor();
  if (qv_AboutWindow != nullptr && qv_AboutWindow->Lock()) qv_AboutWindow->Quit();
  qv_AboutWindow = nullptr;
  // Both timers: nothing of the game ticks once it is gone.
  QV_StopTimerTask();
  QV_StopTimerTask2();
  const thread_id mainTask = MainThread.exchange(-1);
  if (mainTask >= 0 && kill_thread(mainTask) == B_OK) {
    status_t result;
    wait_for_thread(mainTask, &result);
  }
  // The display thread and the key thread read tracked blocks (the
  // picture, the key table): they end before the blocks are freed.
  QV_CloseDisplay();
  if (*keyThread >= 0) {
    QV_StopKeyTask();
    status_t result;
    wait_for_thread(*keyThread, &result);
    *keyThread = -1;
  }
  // Keys still queued belong to this game, not to one started later.
  QV_StopEventHandler();
  QV_FreeAll();
  QV_StopSoundHandler();
}

}  // namespace

QV_App::QV_App(const char* signature) : BApplication(signature), fKeyThread(-1) {
  if (InitCheck() != B_OK) return;
  char folder[PATH_MAX];
  if (!programFolder(folder, sizeof folder)) {
    printf("init check failed\n");
    return;
  }
  if (chdir(folder) != 0) return;
  QV_ClassifyScreen();
  if (BDirectWindow::SupportsWindowMode()) {
    qv_hasDW = 1;
    qv_useDW = QV_MODE_DIRECT;
  }
  MainThread = -1;
  media_node node;
  BMediaRoster* roster = BMediaRoster::Roster();
  if (roster == nullptr || roster->GetAudioOutput(&node) != B_OK) qv_soundok = 0;
}

QV_App::~QV_App() { quitSequence(&fKeyThread); }

void QV_App::ReadyToRun() {
  MainThread = spawn_thread(QV_MainTask, "D_MainMain task", 10, nullptr);
  qv_runKey = 1;
  fKeyThread = spawn_thread(QV_KeyTask, "KeyTask", 10, nullptr);
  resume_thread(MainThread);
  resume_thread(fKeyThread);
}

bool QV_App::QuitRequested() {
  quitSequence(&fKeyThread);
  return true;
}

int32 QV_MainTask(void*) {
  if (sigsetjmp(qv_env, 0) == 0 && qv_gameRoutine != nullptr) qv_gameRoutine(targc, targv);
  thread_info info;
  if (get_thread_info(find_thread(nullptr), &info) == B_OK)
    printf("Main() used %g seconds user time.\n", (double)info.user_time / 1000000.0);
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return 0;
}

void QV_exit() { siglongjmp(qv_env, 1); }

void DetectMMX() { hasMMX = 0; }
