/* Settings resource tables: named string and image resources read from a
   line-oriented text file ("name s= value", "name i= image file"), looked up
   by name, and written back into the file in place of the old lines,
   keeping every line that did not change. */
#ifndef RC_H
#define RC_H

#include <stdio.h>

#include "list.h"
#include "raster.h"

#define RESOURCE_STRING 0
#define RESOURCE_IMAGE 1

typedef struct {
  char *name;
  char *text;         /* string value, or the image file name (null: not saved yet) */
  rasterDef *raster;  /* image resources only; null when the file could not be read */
  unsigned char kind; /* RESOURCE_STRING or RESOURCE_IMAGE */
  unsigned char written; /* used while a file is rewritten */
} resourceDef;

typedef struct {
  int nbBuckets;
  listDef **buckets;
} resourceTableDef;

typedef void (*resourceMapFunc)(resourceDef *resource, void *user);

int resourceKey(const char *name);

resourceDef *newStringResource(const char *name, const char *text);
resourceDef *newRasterResource(const char *name, const rasterDef *raster);
resourceDef *newRasterFileResource(const char *name, const char *fileName, int keep);
resourceDef *dupResource(const resourceDef *resource);
void freeResource(resourceDef *resource);
/* Writes the resource's line; returns 1 when it was written. */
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

resourceTableDef *loadResourceTable(FILE *file, int nbBuckets);
/* Rewrites the file at path from the table: 1 on success, 0 on failure
   (the old file is then untouched). */
int updateResourceTable(const char *path, resourceTableDef *table);
void saveResourceTable(void);

#endif
