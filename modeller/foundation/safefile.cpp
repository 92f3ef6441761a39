/* Safe file writing: a stream over the platform's safe save (a temporary
   beside the target, checked writes, sync and close, then a rename over the
   target), with an optional backup. */
#include "safefile.h"

#include <SafeSave.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>

FILE *safeFileOpen(safeFileDef *sf, const char *path, const char *mode) {
  memset(sf, 0, sizeof *sf);
  if (!path || !*path) return NULL;
  SafeSave *save = new (std::nothrow) SafeSave(path);
  sf->save = save;
  /* The stream writes through a descriptor of its own, so that closing it
     leaves the save's descriptor for the sync. */
  int fd = save && save->InitCheck() == B_OK ? fcntl(save->FD(), F_DUPFD_CLOEXEC, 0) : -1;
  if (fd >= 0) sf->file = fdopen(fd, mode);
  if (!sf->file) {
    if (fd >= 0) close(fd);
    sf->failed = 1;
    safeFileClose(sf);
    return NULL;
  }
  return sf->file;
}

void safeFileFail(safeFileDef *sf) { sf->failed = 1; }

int safeFileWrite(safeFileDef *sf, const void *data, size_t n) {
  if (!sf->file || sf->failed) return 0;
  if (n && fwrite(data, 1, n, sf->file) != n) {
    sf->failed = 1;
    return 0;
  }
  return 1;
}

/* Checks and closes the stream, then puts the temporary in the target's
   place, keeping the old target as backup when one is named. */
static int finish(safeFileDef *sf, const char *backup) {
  SafeSave *save = (SafeSave *)sf->save;
  int ok = !sf->failed;
  if (sf->file) {
    if (ferror(sf->file)) ok = 0;
    if (fclose(sf->file) != 0) ok = 0; /* the last flush: a full disk shows here */
    sf->file = NULL;
  } else {
    ok = 0;
  }
  int done = 0;
  if (save) {
    if (!ok) save->Fail(B_IO_ERROR);
    done = save->Commit(backup) == B_OK;
    delete save;
  }
  sf->save = NULL;
  return done;
}

int safeFileClose(safeFileDef *sf) { return finish(sf, NULL); }

int safeFileCloseWithBackup(safeFileDef *sf, const char *backup) { return finish(sf, backup); }

void safeFileIgnoreSizeSignal(void) { safe_save_ignore_size_signal(); }
