/*
 * Wraps environment variables, the working directory and a millisecond clock. Variables are
 * addressed by two parts joined with an underscore; empty or null parts and overlong names are
 * refused rather than cut.
 */
#include "zksys.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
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
  // Name, equals sign and value must fit together: a 10-byte name leaves 1012 bytes for the value.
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
    // Doubles from 1024; 2 MiB is the last size tried.
    size *= 2;
  }
}

int changeDir(const char *path) { return path ? chdir(path) : -1; }

int getTime(void) {
  struct timeval now;
  gettimeofday(&now, NULL);
  // Computed in 64 bits, then cut to 32, so it wraps about every 49.7 days: subtract two readings
  // as unsigned.
  unsigned long long ms = (unsigned long long)now.tv_sec * 1000u + (unsigned long long)now.tv_usec / 1000u;
  return (int)(unsigned)ms;
}
