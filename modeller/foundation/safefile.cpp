#include "safefile.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char *joinTemp(const char *path) {
  size_t n = strlen(path);
  char *temp = (char *)malloc(n + 8);
  if (temp) {
    memcpy(temp, path, n);
    memcpy(temp + n, ".XXXXXX", 8);
  }
  return temp;
}

FILE *safeFileOpen(safeFileDef *sf, const char *path, const char *mode) {
  memset(sf, 0, sizeof *sf);
  if (!path || !*path) return NULL;
  sf->target = strdup(path);
  sf->temp = joinTemp(path);
  if (!sf->target || !sf->temp) {
    sf->failed = 1;
    safeFileClose(sf);
    return NULL;
  }
  int fd = mkstemp(sf->temp);
  if (fd < 0) {
    free(sf->temp);
    sf->temp = NULL;
    sf->failed = 1;
    safeFileClose(sf);
    return NULL;
  }
  /* mkstemp makes the file private; give it the usual permissions, or the
     old file's when one exists. */
  struct stat old;
  mode_t perms;
  if (stat(path, &old) == 0) {
    perms = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    perms = 0666 & ~mask;
  }
  fchmod(fd, perms);
  sf->file = fdopen(fd, mode);
  if (!sf->file) {
    close(fd);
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
  int ok = !sf->failed;
  if (sf->file) {
    if (ferror(sf->file)) ok = 0;
    if (fflush(sf->file) != 0) ok = 0;
    if (ok && fsync(fileno(sf->file)) != 0) ok = 0;
    if (fclose(sf->file) != 0) ok = 0;
    sf->file = NULL;
  } else {
    ok = 0;
  }
  if (sf->temp) {
    if (ok) {
      int rotated =
          backup && strcmp(backup, sf->target) != 0 && rename(sf->target, backup) == 0;
      if (rename(sf->temp, sf->target) != 0) {
        if (rotated) rename(backup, sf->target);
        ok = 0;
      }
    }
    if (!ok) unlink(sf->temp);
  }
  free(sf->temp);
  free(sf->target);
  sf->temp = sf->target = NULL;
  return ok;
}

int safeFileClose(safeFileDef *sf) { return finish(sf, NULL); }

int safeFileCloseWithBackup(safeFileDef *sf, const char *backup) { return finish(sf, backup); }
