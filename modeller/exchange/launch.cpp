/* The renderer launcher: a command setting cut into arguments with the scene path put in place of its %s, run with
 * posix_spawnp and waited for. */
#include "launch.h"

#include <errno.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

extern char **environ;

/* A growing tracked text. */
typedef struct {
  // Kept ending in a zero byte once allocated; null until the first bufAdd, even when an argument
  // has begun.
  char *text;
  int length, capacity;
} launchBufDef;

// Room is kept for the zero byte too: 30 characters plus 5 need 36, so a capacity of 32 doubles to
// 64.
static void bufAdd(launchBufDef *buf, const char *text, int n) {
  if (buf->length + n + 1 > buf->capacity) {
    int capacity = buf->capacity ? buf->capacity : 32;
    while (capacity < buf->length + n + 1) capacity *= 2;
    buf->text = (char *)gRealloc(buf->text, capacity);
    buf->capacity = capacity;
  }
  memcpy(buf->text + buf->length, text, (size_t)n);
  buf->length += n;
  buf->text[buf->length] = 0;
}

/* One argument ends: its text joins the array (the buffer starts over). */
static void argsAdd(char ***args, int *count, launchBufDef *buf) {
  // A quoted empty argument ('') reaches here without any text, and a null entry would end the
  // array early.
  if (!buf->text) bufAdd(buf, "", 0);
  *args = (char **)gReallocArray(*args, (*count + 2), sizeof(char *));
  (*args)[(*count)++] = buf->text;
  (*args)[*count] = NULL;
  // The array owns the text now; keeping the pointer would let the next argument write into it.
  buf->text = NULL;
  buf->length = buf->capacity = 0;
}

// Stops at the null that argsAdd writes after every entry, so a partly built array can be freed
// too.
void launchFreeArgs(char **args) {
  for (int i = 0; args && args[i]; i++) gFree(args[i]);
  gFree(args);
}

// One pass over the setting with two states: quote is the open quote character or 0, inArg says an
// argument has begun. The first refusal stops the loop, and everything built so far is freed at
// the end.
char **launchCmdArgs(const char *command, const char *path, int *count, const char **error) {
  char **args = NULL;
  int n = 0, conversions = 0, inArg = 0;
  char quote = 0;
  launchBufDef buf = {NULL, 0, 0};
  const char *why = NULL;
  for (const char *c = command ? command : ""; *c && !why; c++) {
    if (!quote && (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r')) {
      if (inArg) argsAdd(&args, &n, &buf);
      inArg = 0;
      continue;
    }
    inArg = 1;
    // With no quote open this cannot match, as the loop ends at the zero byte.
    if (*c == quote) {
      quote = 0;
    } else if (!quote && (*c == '\'' || *c == '"')) {
      // The other kind of quote inside an open one falls through to plain text: "it's" gives it's.
      quote = *c;
    } else if (*c == '\\' && ((!quote && c[1]) || (quote == '"' && (c[1] == '"' || c[1] == '\\')))) {
      // A backslash ending the setting has nothing to keep and is added as itself.
      bufAdd(&buf, ++c, 1);
    } else if (*c == '%' && c[1] == '%') {
      bufAdd(&buf, "%", 1);
      c++;
    } else if (*c == '%' && c[1] == 's') {
      // Percent signs are read inside quotes as well, so '%s' also takes the path. The path goes
      // straight to the buffer and is not scanned.
      conversions++;
      if (path) bufAdd(&buf, path, (int)strlen(path));
      c++;
    } else if (*c == '%') {
      why = "the command may hold only %s (the file) and %% (a percent)";
    } else {
      bufAdd(&buf, c, 1);
    }
  }
  if (!why && quote) why = "the command has an unclosed quote";
  if (!why && inArg) argsAdd(&args, &n, &buf);
  if (!why && n == 0) why = "the command is empty";
  if (!why && conversions != 1) why = "the command must hold %s (the file) exactly once";
  // Holds text only when a refusal came in the middle of an argument.
  gFree(buf.text);
  if (why) {
    launchFreeArgs(args);
    if (error) *error = why;
    if (count) *count = 0;
    return NULL;
  }
  if (count) *count = n;
  return args;
}

int launchCmd(const char *command, const char *path, const char **error) {
  return launchCmdWith(command, path, NULL, error);
}

int launchCmdWith(const char *command, const char *path, const char *const *extra, const char **error) {
  int n = 0;
  const char *why = NULL;
  char **args = launchCmdArgs(command, path, &n, &why);
  if (!args) {
    if (error) *error = why;
    return -1;
  }
  int nbExtra = 0;
  while (extra && extra[nbExtra]) nbExtra++;
  /* the setting's arguments, then the extra ones, then the end */
  char **all = (char **)gMallocArray((n + nbExtra + 1), sizeof(char *));
  for (int i = 0; i < n; i++) all[i] = args[i];
  for (int i = 0; i < nbExtra; i++) all[n + i] = (char *)extra[i];
  all[n + nbExtra] = NULL;
  pid_t pid;
  int spawned = posix_spawnp(&pid, all[0], NULL, NULL, all, environ);
  // Frees the pointer array alone: its texts belong to args and to the caller's extra. The started
  // program has its own copy of them.
  gFree(all);
  launchFreeArgs(args);
  if (spawned != 0) {
    if (error) *error = "the program of the command cannot be started";
    return -1;
  }
  int status = 0;
  // A signal handled by this process can interrupt the wait, which is then taken up again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      if (error) *error = "the program of the command was lost";
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program ended by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

char *launchText(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  char small[256];
  // n is the full length even when small cut the text, so 256 characters or more need the second
  // pass.
  int n = vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) n = 0;
  char *text = (char *)gMalloc(n + 1);
  if (n < (int)sizeof small) {
    memcpy(text, small, (size_t)n + 1);
    return text;
  }
  // The first pass used up the argument list, so it is started again.
  va_start(ap, format);
  vsnprintf(text, (size_t)n + 1, format, ap);
  va_end(ap);
  return text;
}

char *launchPathWithSuffix(const char *path, const char *suffix) {
  if (!path) path = "";
  const char *slash = strrchr(path, '/');
  const char *dot = strrchr(path, '.');
  int length = (int)strlen(path);
  // "/a.b/scene" keeps its whole length, since its last dot lies before the last slash.
  if (dot && (!slash || dot > slash)) length = (int)(dot - path);
  return launchText("%.*s%s", length, path, suffix ? suffix : "");
}
