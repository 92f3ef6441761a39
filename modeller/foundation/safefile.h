/* Writing a file so that a failure never damages the file already there:
   the data goes to a temporary file beside the target, every write, the sync
   and the close are checked, and only then is the temporary renamed over the
   target. On failure the temporary is removed and the old file stays whole.
   This is the platform's safe save (SafeSave.h) behind a stream: its
   temporaries are named as the platform names them (".<name>.<pid>-<n>.part",
   cut short for the longest names), and a save removes the temporaries that
   writers no longer running left beside the same target (a save that was
   killed half way). */
#ifndef SAFEFILE_H
#define SAFEFILE_H

#include <stdio.h>

typedef struct {
  FILE *file; /* where the caller writes; null when the open failed */
  int failed; /* set by safeFileFail or a failed check */
  void *save; /* the platform's safe save behind the stream */
} safeFileDef;

/* Opens a temporary file beside path for writing (mode "w" or "wb").
   Returns the stream, or null when it cannot be made. */
FILE *safeFileOpen(safeFileDef *sf, const char *path, const char *mode);

/* Marks the write as failed: safeFileClose will discard it. */
void safeFileFail(safeFileDef *sf);

/* Writes n bytes, remembering a short write; returns 1 when all were written. */
int safeFileWrite(safeFileDef *sf, const void *data, size_t n);

/* Finishes the write: checks the stream's error state and the close, then
   renames the temporary over the target. Returns 1 on success, 0 when
   anything failed (the target is then untouched and the temporary gone). */
int safeFileClose(safeFileDef *sf);

/* As safeFileClose, but the file being replaced is first renamed to backup
   (when there is one and backup names another file); should the temporary
   then not take the target's place, the old file goes back. */
int safeFileCloseWithBackup(safeFileDef *sf, const char *backup);

/* Makes a write past the process's file-size limit fail (EFBIG) instead of
   ending the process with SIGXFSZ, so that the safe writer reports the
   failure and removes its temporary. Programs call it once at start-up; it
   changes the signal's handling for the whole process. */
void safeFileIgnoreSizeSignal(void);

#endif
