/* Loading a file into the text editor and saving it with a backup of the
   file it replaces. */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "gr_edit.h"
#include "gr_editrows.h"
#include "safefile.h"
#include "zkmem.h"
#include "wholefile.h"

/* A file is refused (the editor left as it was) when its text, tabs
   widened to four spaces, cannot be held: textEditFits measures the buffer
   and the row table by the block limit. */
int textEditLoad(textEditDef *e, const char *path) {
  FILE *file = openRegularFile(path, NULL);
  if (!file) return 0;
  long size = fileSize(file);
  char *text = NULL;
  if (size < 0 || !textEditFits(size) || !(text = (char *)gTryMallocArray(textEditCapacity((int)size), 1))) {
    fclose(file);
    return 0;
  }
  int bufferSize = textEditCapacity((int)size), capacity = bufferSize - 1;
  size_t got = fread(text, 1, (size_t)capacity, file);
  int failed = ferror(file);
  fclose(file);
  /* A NUL byte would end the text there and a save would lose the rest. */
  if (failed || memchr(text, 0, got)) {
    gFree(text);
    return 0;
  }
  int length = 0, tabs = 0;
  for (size_t i = 0; i < got; i++) {
    if (text[i] == '\r') continue;
    tabs += text[i] == '\t';
    text[length++] = text[i];
  }
  long long expanded = length + 3LL * tabs;
  if (expanded >= capacity) {
    char *grown = textEditFits(expanded) ? (char *)gTryReallocArray(text, textEditCapacity((int)expanded), 1) : NULL;
    if (!grown) {
      gFree(text);
      return 0;
    }
    text = grown;
    bufferSize = textEditCapacity((int)expanded);
  }
  text[expanded] = 0;
  for (int i = length - 1, j = (int)expanded; i >= 0; i--) {
    if (text[i] == '\t') {
      j -= 4;
      memset(text + j, ' ', 4);
    } else {
      text[--j] = text[i];
    }
  }
  gFree(e->text);
  e->text = text;
  e->textSize = bufferSize;
  e->modified = 0;
  e->topRow = 0;
  e->cursorCol = e->cursorRow = 0;
  e->selStartCol = -1;
  textEditUpdate(e);
  textEditDraw(e);
  return 1;
}

/* The suffix is sought in the last component only: a dot in a folder's
   name would otherwise put the backup outside that folder, under the
   folder's own name, where another file's backup may already stand. */
const char *textEditBackupName(const char *path) {
  static char name[UTIL_PATH_MAX + 8];
  const char *base = strrchr(path, '/');
  base = base ? base + 1 : path;
  const char *dot = strrchr(base, '.');
  size_t keep = dot && dot != base ? (size_t)(dot - path) : strlen(path);
  if (keep >= UTIL_PATH_MAX) return NULL;
  memcpy(name, path, keep);
  memcpy(name + keep, ".bak", 5);
  return name;
}

int textEditSave(textEditDef *e, const char *path) {
  if (!path || !*path || strlen(path) >= UTIL_PATH_MAX) return 0;
  const char *backupName = textEditBackupName(path);
  if (!backupName) return 0;
  char backup[UTIL_PATH_MAX + 8];
  strcpy(backup, backupName);

  /* Only a file is replaced: never a folder or a device. */
  struct stat old;
  if (stat(path, &old) == 0 && !S_ISREG(old.st_mode)) return 0;
  /* First the whole new text under a name of its own, written and checked
     through the safe writer; nothing else changes until that succeeded.
     Then the old file (there may be none yet) becomes the backup and the
     new one takes its place. */
  safeFileDef sf;
  if (!safeFileOpen(&sf, path, "w")) return 0;
  safeFileWrite(&sf, e->text, (size_t)textEditLength(e));
  int ok = safeFileCloseWithBackup(&sf, backup);
  if (ok) e->modified = 0;
  return ok;
}
