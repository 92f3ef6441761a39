/* Settings resource tables: named string and image resources read from a
   line-oriented text file ("name s= value", "name i= image file"), looked up
   by name, and written back into the file in place of the old lines,
   keeping every line that did not change byte for byte. Lines may have any
   length. Image files named in a settings file read or rewritten by its path
   are relative to that file's folder; the process's current folder is never
   changed. */
#ifndef RC_H
#define RC_H

#include <stdio.h>

#include "list.h"
#include "raster.h"

#define RESOURCE_STRING 0
#define RESOURCE_IMAGE 1

typedef struct {
  char *name;
  char *text;            /* string value, or the image file name (null: not saved yet) */
  rasterDef *raster;     /* image resources only; null when the file could not be read */
  unsigned char kind;    /* RESOURCE_STRING or RESOURCE_IMAGE */
  unsigned char written; /* used while a file is rewritten */
} resourceDef;

typedef struct {
  int nbBuckets;
  listDef **buckets;
} resourceTableDef;

typedef void (*resourceMapFunc)(resourceDef *resource, void *user);

int resourceKey(const char *name);

/* New resources own copies of name, text and raster. They are null for a
   null name or raster, and for what a resource line cannot hold: a name
   that would not read back as itself (fewer than two characters, an "=" or a
   line break in it, a blank at either end) or a value or image file name
   holding a line break. A null text is the empty text. */
resourceDef *newStringResource(const char *name, const char *text);
resourceDef *newRasterResource(const char *name, const rasterDef *raster);
/* Loads the image with loadRaster (a relative name from the current
   folder); when it cannot be read: null, or with keep set a resource
   without raster. */
resourceDef *newRasterFileResource(const char *name, const char *fileName, int keep);
resourceDef *dupResource(const resourceDef *resource);
void freeResource(resourceDef *resource);
/* Writes the resource's line; returns 1 when it was written. An image made
   in memory is first saved as its name with ".tga" in the current folder. */
int saveResource(FILE *file, resourceDef *resource);
/* The resource of the next line; null for no resource or end of file. */
resourceDef *loadResource(FILE *file);

resourceTableDef *newResourceTable(int nbBuckets);
void freeResourceTable(resourceTableDef *table);
void resourceTableAddElem(resourceTableDef *table, resourceDef *resource);
void resourceTableDelElem(resourceTableDef *table, resourceDef *resource);
resourceDef *resourceTableGetElem(const resourceTableDef *table, const char *name);
resourceDef *resourceTableGetElemString(const resourceTableDef *table, const char *text);
void resourceTableMap(const resourceTableDef *table, resourceMapFunc func, void *user);

/* A new table of every resource line of the file (a later line of a name
   replaces an earlier one); image names are relative to the current folder.
   A null file gives an empty table. */
resourceTableDef *loadResourceTable(FILE *file, int nbBuckets);
/* As loadResourceTable for the settings file at path, its image names
   relative to its folder; an empty table when it is not a regular file that
   can be read. */
resourceTableDef *loadResourceTableFile(const char *path, int nbBuckets);
/* The largest settings file loadResourceTableFile reads; a larger one gives
   an empty table. */
#define RC_FILE_LIMIT (1 << 20)
/* Rewrites the settings file at path from the table: 1 on success, 0 on
   failure (the old file is then untouched). Images made in memory are saved
   beside it. */
int updateResourceTable(const char *path, resourceTableDef *table);
void saveResourceTable(void);

#endif
