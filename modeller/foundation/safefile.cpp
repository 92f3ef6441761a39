/* Safe file writing: a temporary beside the target, checked writes and
   close, then a rename over the target (with an optional backup). */
#include "safefile.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The longest name the folder of path allows. */
static size_t longestName(const char *path, size_t folderLength) {
  char *folder = folderLength ? strndup(path, folderLength) : NULL;
  long n = pathconf(folder ? folder : ".", _PC_NAME_MAX);
  free(folder);
  return n > 0 ? (size_t)n : NAME_MAX;
}

/* The temporary's name for mkstemp: path with ".XXXXXX" after it. A name too
   long for that is cut short first, so that a target of the longest legal
   name still gets a temporary beside it. */
static char *joinTemp(const char *path) {
  const char *slash = strrchr(path, '/');
  size_t folder = slash ? (size_t)(slash - path) + 1 : 0;
  size_t name = strlen(path) - folder;
  size_t longest = longestName(path, folder);
  if (name + 7 > longest) name = longest > 7 ? longest - 7 : 0;
  char *temp = (char *)malloc(folder + name + 8);
  if (temp) {
    memcpy(temp, path, folder + name);
    memcpy(temp + folder + name, ".XXXXXX", 8);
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

void safeFileIgnoreSizeSignal(void) { signal(SIGXFSZ, SIG_IGN); }
