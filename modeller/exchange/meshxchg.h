/* What the mesh file readers share: a whole text file in memory cut into
   lines, a vertex pool that merges exactly equal points through a hash,
   growing arrays whose sizes are checked, and the freeing of meshes that a
   reader built together with the materials their faces point to; and what
   the exports that save texture images beside their file report. */
#ifndef MESHXCHG_H
#define MESHXCHG_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "3d.h"
#include "list.h"
#include "zkmem.h"

/* ---- text in memory ---- */

/* The whole file as one tracked block (the caller frees it with gFree)
   ending with an extra zero byte, its length in *size; null when the file
   cannot be opened as a regular file or read whole, or is 2 GB or more,
   or its block is refused. An empty file gives an empty text. */
char *xchgLoadText(const char *path, size_t *size);
/* The file opened for reading as a regular file, its length in *length;
   null when it cannot be, or is too long to be held as one text. The
   caller closes it. */
FILE *xchgOpenText(const char *path, int64_t *length);

/* What a file's name of another file (a texture, a material library)
   names beside it: the name itself while it stays in the folder, else
   (an absolute name, or one with a ".." component) its last component, so
   that a file never sends the reader elsewhere. Points into name. */
const char *xchgNameBeside(const char *name);

/* A cursor over a text that lines are cut from in place. */
typedef struct {
  char *next; /* start of the next line */
  char *end;  /* one past the last byte */
  /* the first line feed and carriage return at or past some earlier line
     start (end when there is none; null before the first line), each
     searched for again only once passed */
  char *lineFeed, *carriageReturn;
} xchgLinesDef;

void xchgLinesInit(xchgLinesDef *lines, char *text, size_t size);
/* The next line, its end (line feed, or carriage return and line feed, or
   a lone carriage return) overwritten with a zero; the last line counts
   even without a line end. Null at the end of the text. A zero byte within
   a line ends the line as its reader sees it. */
char *xchgNextLine(xchgLinesDef *lines);
/* Bytes of the text already cut into lines. */
size_t xchgLinesDone(const xchgLinesDef *lines, const char *text);

/* text without leading blanks and tabs. */
char *xchgSkipBlanks(char *text);
/* Cuts trailing blanks, tabs and carriage returns off text in place. */
void xchgTrimEnd(char *text);

/* ---- growing arrays ---- */

/* Makes room for at least need elements of elemSize bytes in *array
   (a tracked block, or null), doubling its capacity; 1 on success, 0 when
   the size would pass what one tracked block holds (gArrayFits) or the
   system refuses the room (the array is then unchanged). */
int xchgGrow(void **array, int *capacity, long long need, int elemSize);

/* ---- vertex pool ---- */

/* Points in order of first appearance; an exactly equal point (x, y and z
   equal as floats, so 0 and -0 are one point and a NaN equals nothing) is
   found through an open-addressing hash of the coordinates' bits. */
typedef struct {
  point3dDef *points; /* tracked; only local positions are set */
  int count;
  int capacity;
  int *slots;  /* point index + 1 per slot, 0 free */
  int nbSlots; /* a power of two, or 0 before the first point */
} xchgPointPoolDef;

void xchgPoolInit(xchgPointPoolDef *pool);
/* The index of the point equal to (x, y, z), the point appended when there
   is none; -1 when the pool cannot grow. */
int xchgPoolAdd(xchgPointPoolDef *pool, float x, float y, float z);
/* Hands the point array over (the caller frees it) and empties the pool. */
point3dDef *xchgPoolTake(xchgPointPoolDef *pool, int *count);
void xchgPoolFree(xchgPointPoolDef *pool);

/* ---- name index ---- */

/* Finds names (runs of bytes) through a hash of their bytes; the names
   stay the caller's and must outlive the index. */
typedef struct {
  const char *name;
  int length;
  int value;
} xchgNameSlotDef;

typedef struct {
  xchgNameSlotDef *slots; /* name null: free */
  int nbSlots;            /* a power of two, or 0 before the first name */
  int count;
} xchgNameIndexDef;

void xchgNameIndexInit(xchgNameIndexDef *index);
/* Files value under the name; a name already there keeps its value unless
   replace is set. 0 when the index cannot grow. */
int xchgNameIndexPut(xchgNameIndexDef *index, const char *name, int length, int value, int replace);
/* The value filed under the name, -1 when there is none. */
int xchgNameIndexGet(const xchgNameIndexDef *index, const char *name, int length);
void xchgNameIndexFree(xchgNameIndexDef *index);

/* ---- meshes ---- */

/* A zeroed mesh record. */
obj3dDef *xchgNewMesh(void);
/* Frees every mesh of the list as a reader made it: with the materials of
   its faces (each once; the two built-in materials stay) and its texture
   maps; the list is emptied. */
void xchgFreeMeshes(listDef **meshes);
/* Frees one mesh as a reader made it (null accepted). */
void xchgFreeMesh(obj3dDef *mesh);
/* Frees a list of names made with gStrdup and empties it. */
void xchgFreeNames(listDef **names);
/* Makes the names (gStrdup strings, replaced in place) unique and, when
   maxLength is positive, at most that long. Names equal over their first
   maxLength characters (or whole, for 0) are numbered in list order from 1
   with at least minDigits digits, keeping as many of their first
   characters as leave room for the number; a number that would give a name
   already there is passed over. A name alone is only cut to maxLength. */
void xchgUniqueNames(char **names, int count, int maxLength, int minDigits);

/* ---- exports ---- */

/* What a writer that saves texture images beside its file gives back: the
   file could not be written (an existing one stays as it was), it was
   written whole, or it was written but some image could not be saved (the
   file still names it). */
enum { XCHG_EXPORT_FAILED = 0, XCHG_EXPORT_WRITTEN = 1, XCHG_EXPORT_TEXTURES_MISSING = 2 };
/* The warning to show for an export's outcome on path: a tracked text the
   caller frees, naming the path; null when the file was written whole. */
char *xchgExportWarning(int outcome, const char *path);

/* count faces with the defaults of newFace3d; null when count is not 1
   or more or the array would pass what one tracked block holds. */
face3dDef *xchgNewFaces(long long count);
/* A face's corner array of count elements of size bytes carved from a
   reader's pool (a block like any other to whoever edits or frees the face
   later). Its bytes are not cleared: the caller writes every element. Null
   when count is not 1 or more or too large for one block. */
void *xchgNewCorners(memPoolDef *pool, long long count, int size);

#endif
