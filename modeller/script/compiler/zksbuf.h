/* The source buffer of a script compilation: the declaration lines that the
   host and the standard libraries register, followed by the script's own
   text. One buffer per process, used by one compilation at a time. */
#ifndef ZKSBUF_H
#define ZKSBUF_H

#include <stdio.h>

/* Appends the text and a line end. A text that would take the buffer past
   2 GiB is refused and nothing is appended. */
void zksBufferAddString(const char *text);
/* Appends the whole file from its start (read until its end, so pipes work
   too); returns the bytes appended, 0 for none or a read failure. A file
   longer than limit bytes is refused: nothing is kept of it, the refusal
   is remembered (zksBufferTakeRefusal) and -1 returned. */
int zksBufferAddFile(FILE *file, int limit);
/* Remembers that a source was refused, for the compilation to report. */
void zksBufferRefuse(void);
/* 1 when a source was refused since the last call; the memory is cleared. */
int zksBufferTakeRefusal(void);
/* Bytes of source held. */
int zksBufferSize(void);
/* Line ends among the bytes held, up to the first zero byte. */
int zksBufferNumLines(void);
/* The text held (null while empty); not zero-terminated inside, use
   zksBufferSize. Owned by the buffer. */
const char *zksBufferGet(void);
/* Frees the text; the buffer is empty again. */
void zksBufferFree(void);
/* Hands the text held so far to the caller and empties the buffer; *size
   receives its length. Null when empty. The caller owns the tracked block. */
char *zksBufferDetach(int *size);
/* Appends bytes as they are (no line end added). */
void zksBufferAddBytes(const char *bytes, int size);

#endif
