/* The compiler's message list: formatted, bounded, newest first, with the
   error count kept apart from the texts. */
#include "zkserror.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "zkmem.h"

/* Texts kept for the host, and the longest text kept. */
#define MSG_MAX_COUNT 31
#define MSG_MAX_TEXT 511

/* The kept texts, newest first. */
static listDef *msgList;
static int msgCount;
/* Errors are counted even when their text no longer fits, so that a
   compilation whose late error was dropped after many warnings still fails
   instead of passing for a sound one. */
static int errorCount;

static char *formatArgs(const char *format, va_list args) {
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(NULL, 0, format, args);
  if (n < 0) n = 0;
  char *text = (char *)gMalloc(n + 1);
  vsnprintf(text, (size_t)n + 1, format, again);
  va_end(again);
  return text;
}

char *zksFormat(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = formatArgs(format, args);
  va_end(args);
  return text;
}

static void addMsg(int kind, const char *text, int line) {
  if (kind) errorCount++;
  if (msgCount >= MSG_MAX_COUNT) return;
  char *msg = zksFormat(kind ? "Error(%d) : %s" : "Warning(%d) : %s", line, text ? text : "");
  if (strlen(msg) > MSG_MAX_TEXT) msg[MSG_MAX_TEXT] = 0;
  addElem(&msgList, msg);
  msgCount++;
}

void addErrorMsg(const char *text, int line) { addMsg(1, text, line); }
void addWarningMsg(const char *text, int line) { addMsg(0, text, line); }

static void addMsgArgs(int kind, int line, const char *format, va_list args) {
  char *text = formatArgs(format, args);
  addMsg(kind, text, line);
  gFree(text);
}

void zksErrorf(int line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  addMsgArgs(1, line, format, args);
  va_end(args);
}

void zksWarningf(int line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  addMsgArgs(0, line, format, args);
  va_end(args);
}

int getNbErrorMsg(void) { return msgCount; }

const char *getNthErrorMsg(int n) { return (const char *)getNthElem(&msgList, n); }

int hasErrorMsg(void) { return errorCount > 0; }

listDef *getMsgErrorList(void) {
  listDef *texts = NULL;
  /* The message list reads newest first: adding each to the front of the
     copy leaves the copy oldest first. */
  for (listDef *node = msgList; node; node = node->next) addElem(&texts, gStrdup((const char *)node->element));
  freeErrorMsg();
  return texts;
}

void freeErrorMsg(void) {
  freeListAndElems(&msgList, simpleFree);
  msgCount = 0;
  errorCount = 0;
}
