/* Opening files for reading only when they are regular files, and reading a
   whole file into one tracked block, for readers that parse from memory. */
#ifndef WHOLEFILE_H
#define WHOLEFILE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "raster.h"

/* Opens name for reading ("rb") when it is a regular file, its size in *size
   when size is not null; null when it cannot be opened or is anything else:
   a folder, a FIFO or a device is looked at without waiting for a writer and
   never read, so that a reader never hangs on a name. The caller closes the
   stream. */
FILE *openRegularFile(const char *name, int64_t *size);

/* As openRegularFile, but only for a file of at most limit bytes: a larger
   one is refused with a line on stderr naming it as `what` (a 2 GB file of
   zeros in place of a settings file would otherwise be read whole). */
FILE *openRegularFileWithin(const char *name, int64_t limit, const char *what);

/* Opens name for writing from its start, emptied, made (mode 0644 under the
   umask) when missing: for logs, written in place line by line. Null when
   a link (never followed: it would empty another file), a file with another
   name (a hard link: that file would be emptied) or anything but a regular
   file lies there (a FIFO is never waited on, a device never written) or it
   cannot be opened. The caller closes it. */
FILE *openRegularFileToWrite(const char *name);

/* Opens name for appending, made (mode 0644 under the umask) when missing:
   for records that grow entry by entry. Null when a link lies at the name
   (it is never followed to another file), a file with another name (a hard
   link) or anything but a regular file lies there, or it cannot be opened.
   The caller closes it. */
FILE *openRegularFileToAppend(const char *name);

/* The contents of a regular, non-empty file below 2 GB in a block from
   gMalloc (the caller frees it with gFree), its length in *size; null when
   the file cannot be opened or read whole, or its block is refused. */
unsigned char *loadWholeFile(const char *name, size_t *size);

/* The image of a whole file, decoded from memory by decode; null when the
   file cannot be read whole or decode refuses it. */
rasterDef *decodeWholeFile(const char *name, rasterDef *(*decode)(const unsigned char *data, size_t size));

#endif
