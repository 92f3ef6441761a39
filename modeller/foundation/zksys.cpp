/* System services on the C library: environment variables, the current
   folder and its listing, and the millisecond clock. */
#include "zksys.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "zkmem.h"

/* Longest variable name or entry, terminator excluded. */
#define ENV_MAX 1023

char *zkGetEnv(const char *name, const char *key) {
  if (!name || !*name || !key || !*key) return NULL;
  char joined[ENV_MAX + 1];
  int n = snprintf(joined, sizeof joined, "%s_%s", name, key);
  if (n < 0 || n > ENV_MAX) return NULL;
  for (char *c = joined; *c; c++)
    if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 'a' + 'A');
  return getenv(joined);
}

void zkSetEnv(const char *name, const char *key, const char *value) {
  if (!name || !*name || !key || !*key || !value || !*value) return;
  char joined[ENV_MAX + 1];
  int n = snprintf(joined, sizeof joined, "%s_%s", name, key);
  if (n < 0 || n > ENV_MAX || (size_t)n + 1 + strlen(value) > ENV_MAX) return;
  setenv(joined, value, 1);
}

char *currentDir(void) {
  size_t size = 1024;
  for (;;) {
    char *buffer = (char *)malloc(size);
    if (!buffer) return NULL;
    if (getcwd(buffer, size)) {
      char *path = gStrdup(buffer);
      free(buffer);
      return path;
    }
    free(buffer);
    if (errno != ERANGE || size > (1u << 20)) return NULL;
    size *= 2;
  }
}

int changeDir(const char *path) { return path ? chdir(path) : -1; }

/* Names of one kind gathered in one pass (untracked scratch space). */
typedef struct {
  char **names;
  int count;
  int capacity;
  size_t bytes; /* sum of the names' lengths plus their NULs */
} nameListDef;

static int addName(nameListDef *list, const char *name) {
  if (list->count == list->capacity) {
    int capacity = list->capacity ? list->capacity * 2 : 32;
    char **grown = (char **)realloc(list->names, (size_t)capacity * sizeof *grown);
    if (!grown) return 0;
    list->names = grown;
    list->capacity = capacity;
  }
  char *copy = strdup(name);
  if (!copy) return 0;
  list->names[list->count++] = copy;
  list->bytes += strlen(name) + 1;
  return 1;
}

static void freeNames(nameListDef *list) {
  for (int i = 0; i < list->count; i++) free(list->names[i]);
  free(list->names);
}

/* "." and ".." before every other name, the rest in byte order. */
static int dotRank(const char *name) {
  if (strcmp(name, ".") == 0) return 0;
  if (strcmp(name, "..") == 0) return 1;
  return 2;
}

static int compareNames(const void *a, const void *b) {
  const char *x = *(const char *const *)a;
  const char *y = *(const char *const *)b;
  int rankX = dotRank(x), rankY = dotRank(y);
  if (rankX != rankY) return rankX - rankY;
  return strcmp(x, y);
}

/* The tracked array and buffer handed to the caller. */
static char **packNames(nameListDef *list) {
  if (list->count > 1) qsort(list->names, (size_t)list->count, sizeof *list->names, compareNames);
  char **array = (char **)gMallocArray(((size_t)list->count + 1), sizeof *array);
  char *buffer = (char *)gMalloc((int)list->bytes + 1);
  char *at = buffer;
  for (int i = 0; i < list->count; i++) {
    size_t length = strlen(list->names[i]) + 1;
    memcpy(at, list->names[i], length);
    array[i] = at;
    at += length;
  }
  array[list->count] = NULL;
  /* With no names the buffer is reachable through no pointer: give it back. */
  if (list->count == 0) gFree(buffer);
  return array;
}

void getDirContent(char ***folders, char ***files) {
  nameListDef dirs = {NULL, 0, 0, 0};
  nameListDef others = {NULL, 0, 0, 0};
  DIR *dir = opendir(".");
  if (dir) {
    struct dirent *entry;
    int ok = 1;
    while (ok && (entry = readdir(dir)) != NULL) {
      struct stat info;
      int isDir = stat(entry->d_name, &info) == 0 && S_ISDIR(info.st_mode);
      ok = addName(isDir ? &dirs : &others, entry->d_name);
    }
    closedir(dir);
    /* A listing cut short by lack of memory is no listing. */
    if (!ok) {
      freeNames(&dirs);
      freeNames(&others);
      memset(&dirs, 0, sizeof dirs);
      memset(&others, 0, sizeof others);
    }
  }
  *folders = packNames(&dirs);
  *files = packNames(&others);
  freeNames(&dirs);
  freeNames(&others);
}

int getTime(void) {
  /* Every reader takes differences of two readings (timers, the renderer's
     stage timing, playback), so the clock that never steps is the right
     one. It is read through the vDSO without entering the kernel, which
     matters to the renderer that reads it for every face, and keeps its
     millisecond (the coarse clock steps by a scheduler tick). */
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  unsigned long long ms = (unsigned long long)now.tv_sec * 1000u + (unsigned long long)now.tv_nsec / 1000000u;
  return (int)(unsigned)ms;
}
