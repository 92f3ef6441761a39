/* The script compiler's message list: every stage reports its errors and
   warnings here; the compile driver empties it when a compilation starts,
   judges the result from it and hands its texts to the script machine. */
#ifndef ZKSERROR_H
#define ZKSERROR_H

#include "list.h"

/* Stores "Error(line) : text" (or "Warning(line) : text") at the front of the
   list. At most 31 messages are kept, newest first, each text cut to 511
   characters; later ones are dropped. Errors are counted apart from the kept
   texts, so a dropped error still fails the compilation. */
void addErrorMsg(const char *text, int line);
void addWarningMsg(const char *text, int line);
/* The same with a printf format for the reporter's text. */
void zksErrorf(int line, const char *format, ...) __attribute__((format(printf, 2, 3)));
void zksWarningf(int line, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* Kept messages, errors and warnings together. */
int getNbErrorMsg(void);
/* The n-th kept text counted from the newest; null out of range. */
const char *getNthErrorMsg(int n);
/* 1 when any error was reported since the list was last emptied, also one
   that the 31-message limit dropped. */
int hasErrorMsg(void);
/* A new list of copies of the kept texts, oldest first (the caller owns the
   list and the texts, tracked blocks freed with simpleFree); the message list
   is emptied. */
listDef *getMsgErrorList(void);
/* Empties the list and the error count. */
void freeErrorMsg(void);

/* The start of the error of a script whose text, tree, tables or memories
   ask for more than can be held: such a script is refused with it, never
   the end of the program. */
#define ZKS_NO_ROOM "the program needs more memory than can be held: "

/* A new tracked text formatted like printf (never null). */
char *zksFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
