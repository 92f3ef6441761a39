/* The file library of scripts: the types `readFile` and `writeFile` over
   buffered streams, text or binary with a chosen byte order. A file opens
   exactly the path given (no shell, no expansion); writers go through a
   temporary that replaces the file when it is closed. */
#ifndef ZKSFILE_H
#define ZKSFILE_H

#include <stdint.h>
#include <stdio.h>

#include "safefile.h"
#include "zkscript.h"

/* An open file: a heap object of kind RM_KIND_READFILE or
   RM_KIND_WRITEFILE. Its machine closes it when it is freed still open (a
   writer then replaces its file with what was written). */
typedef struct {
  FILE *stream;         /* null once closed */
  int32_t binary;       /* 1 for the binary makers */
  int32_t littleEndian; /* 0: numbers are big-endian in the file */
  safeFileDef out;      /* writers: the temporary and its target */
} scriptFileDef;

/* Makers: null for a null or empty name and for a file that cannot be
   opened. bigEndian chooses the byte order of binary numbers. */
uint32_t zksReadFileTextNew(scriptMachineDef *m, uint32_t name);
uint32_t zksReadFileBinaryNew(scriptMachineDef *m, uint32_t name, bool bigEndian);
uint32_t zksWriteFileTextNew(scriptMachineDef *m, uint32_t name);
uint32_t zksWriteFileBinaryNew(scriptMachineDef *m, uint32_t name, bool bigEndian);
/* Closes a reader or a writer and frees it; nothing for null. */
void zksReadFileClose(scriptMachineDef *m, uint32_t file);

/* Readers give 0, 0.0 or null (true for IsEof) for a null or closed file. A
   number that the file holds fewer bytes for than it needs reads as 0. */
bool zksReadFileIsEof(scriptMachineDef *m, uint32_t file);
/* A new string of at most 1023 bytes up to and including a line end; null
   at the end of the file. */
uint32_t zksReadFileGetLine(scriptMachineDef *m, uint32_t file);
int32_t zksReadFileGetByte(scriptMachineDef *m, uint32_t file);
int32_t zksReadFileGetWord(scriptMachineDef *m, uint32_t file);
int32_t zksReadFileGetDWord(scriptMachineDef *m, uint32_t file);
float zksReadFileGetFloat(scriptMachineDef *m, uint32_t file);

/* Writers do nothing for a null or closed file. Text files write numbers
   in decimal ("%d", "%g"), binary files as bytes in their order. */
void zksWriteFilePutLine(scriptMachineDef *m, uint32_t file, uint32_t s);
void zksWriteFilePutByte(scriptMachineDef *m, uint32_t file, int32_t b);
void zksWriteFilePutWord(scriptMachineDef *m, uint32_t file, int32_t w);
void zksWriteFilePutDWord(scriptMachineDef *m, uint32_t file, int32_t d);
void zksWriteFilePutFloat(scriptMachineDef *m, uint32_t file, float f);

/* Registers the two types and seventeen functions. */
int zkscriptSetFileLib(scriptMachineDef *m);

#endif
