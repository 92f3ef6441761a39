#include "rc.h"

#include <string.h>

#include "safefile.h"
#include "util.h"
#include "zksys.h"
#include "zkhash.h"
#include "zkmem.h"

/* Lines hold at most this many characters; the rest of a longer line is
   read as a further line. */
#define RC_LINE_MAX 1022

int resourceKey(const char *name) { return hashStringFunc(name); }

static resourceDef *newResource(const char *name, unsigned char kind) {
  resourceDef *resource = (resourceDef *)gMalloc(sizeof(resourceDef));
  resource->name = gStrdup(name);
  resource->text = NULL;
  resource->raster = NULL;
  resource->kind = kind;
  resource->written = 0;
  return resource;
}

resourceDef *newStringResource(const char *name, const char *text) {
  if (!name) return NULL;
  resourceDef *resource = newResource(name, RESOURCE_STRING);
  resource->text = gStrdup(text ? text : "");
  return resource;
}

resourceDef *newRasterResource(const char *name, const rasterDef *raster) {
  if (!name || !raster) return NULL;
  resourceDef *resource = newResource(name, RESOURCE_IMAGE);
  resource->raster = dupRaster(raster);
  return resource;
}

resourceDef *newRasterFileResource(const char *name, const char *fileName, int keep) {
  if (!name || !fileName) return NULL;
  rasterDef *raster = loadRaster(fileName);
  if (!raster && !keep) return NULL;
  resourceDef *resource = newResource(name, RESOURCE_IMAGE);
  resource->text = gStrdup(fileName);
  resource->raster = raster;
  return resource;
}

resourceDef *dupResource(const resourceDef *resource) {
  if (!resource) return NULL;
  resourceDef *copy = newResource(resource->name, resource->kind);
  copy->text = gStrdup(resource->text);
  copy->raster = resource->raster ? dupRaster(resource->raster) : NULL;
  return copy;
}

void freeResource(resourceDef *resource) {
  if (!resource) return;
  gFree(resource->name);
  if (resource->text) gFree(resource->text);
  if (resource->raster) freeRaster(resource->raster);
  gFree(resource);
}

/* An image made in memory is saved beside the settings as its name with
   ".tga", blanks and slashes made "_" so that the name stays one file. */
static void nameImageFile(resourceDef *resource) {
  size_t n = strlen(resource->name);
  char *fileName = (char *)gMalloc((int)n + 5);
  for (size_t i = 0; i < n; i++) {
    char c = resource->name[i];
    fileName[i] = c == ' ' || c == '/' ? '_' : c;
  }
  memcpy(fileName + n, ".tga", 5);
  resource->text = fileName;
  if (resource->raster) saveRaster(resource->raster, fileName);
}

int saveResource(FILE *file, resourceDef *resource) {
  if (!resource) return 0;
  if (resource->kind == RESOURCE_IMAGE) {
    if (!resource->text) nameImageFile(resource);
    return fprintf(file, "%s i= %s\n", resource->name, resource->text) >= 0;
  }
  return fprintf(file, "%s s= %s\n", resource->name, resource->text ? resource->text : "") >= 0;
}

/* Reads one line of at most RC_LINE_MAX characters, without its newline.
   0 at the end of the file. */
static int readLine(FILE *file, char line[RC_LINE_MAX + 2]) {
  if (!fgets(line, RC_LINE_MAX + 2, file)) return 0;
  size_t n = strlen(line);
  if (n > 0 && line[n - 1] == '\n') {
    line[--n] = 0;
  } else if (n > RC_LINE_MAX) {
    /* one character too many: it starts the further line */
    ungetc((unsigned char)line[--n], file);
    line[n] = 0;
  }
  return 1;
}

/* The parts of a resource line: name, kind character and value, as spans
   of the line (which is changed to terminate them). 0 for no resource. */
typedef struct {
  const char *name;
  const char *value;
  char kind;
} lineDef;

static int parseLine(char *line, lineDef *parsed) {
  char *equal = strchr(line, '=');
  if (!equal) return 0;
  char *start = line;
  while (*start == ' ') start++;
  if (!*start || equal - start < 2) return 0;
  char *end = equal - 2;
  while (end > start && *end == ' ') end--;
  if (end == start) return 0;
  char *value = equal + 1;
  while (*value == ' ') value++;
  char *valueEnd = value + strlen(value);
  while (valueEnd > value && valueEnd[-1] == ' ') valueEnd--;
  parsed->kind = equal[-1];
  end[1] = 0;
  *valueEnd = 0;
  parsed->name = start;
  parsed->value = value;
  return 1;
}

static resourceDef *lineResource(char *line) {
  lineDef parsed;
  if (!parseLine(line, &parsed)) return NULL;
  if (parsed.kind == 'i') return newRasterFileResource(parsed.name, parsed.value, 0);
  return newStringResource(parsed.name, parsed.value);
}

resourceDef *loadResource(FILE *file) {
  char line[RC_LINE_MAX + 2];
  return readLine(file, line) ? lineResource(line) : NULL;
}

resourceTableDef *newResourceTable(int nbBuckets) {
  if (nbBuckets < 1) nbBuckets = 1;
  resourceTableDef *table = (resourceTableDef *)gMalloc(sizeof(resourceTableDef));
  table->nbBuckets = nbBuckets;
  table->buckets = (listDef **)gMalloc((int)sizeof(listDef *) * nbBuckets);
  memset(table->buckets, 0, sizeof(listDef *) * (size_t)nbBuckets);
  return table;
}

static void freeResourceElem(void *resource) { freeResource((resourceDef *)resource); }

void freeResourceTable(resourceTableDef *table) {
  if (!table) return;
  for (int i = 0; i < table->nbBuckets; i++) freeListAndElems(&table->buckets[i], freeResourceElem);
  gFree(table->buckets);
  gFree(table);
}

static listDef **bucketOf(const resourceTableDef *table, const char *name) {
  return &table->buckets[(unsigned)resourceKey(name) % (unsigned)table->nbBuckets];
}

void resourceTableAddElem(resourceTableDef *table, resourceDef *resource) {
  if (!table || !resource) return;
  resourceDef *old = resourceTableGetElem(table, resource->name);
  if (old == resource) return; /* already there: releasing it would lose it */
  if (old) {
    resourceTableDelElem(table, old);
    freeResource(old);
  }
  addElem(bucketOf(table, resource->name), resource);
}

void resourceTableDelElem(resourceTableDef *table, resourceDef *resource) {
  if (!table || !resource) return;
  delElem(bucketOf(table, resource->name), resource);
}

resourceDef *resourceTableGetElem(const resourceTableDef *table, const char *name) {
  if (!table || !name) return NULL;
  for (listDef *node = *bucketOf(table, name); node; node = node->next) {
    resourceDef *resource = (resourceDef *)node->element;
    if (strcmp(resource->name, name) == 0) return resource;
  }
  return NULL;
}

resourceDef *resourceTableGetElemString(const resourceTableDef *table, const char *text) {
  if (!table || !text) return NULL;
  for (int i = 0; i < table->nbBuckets; i++)
    for (listDef *node = table->buckets[i]; node; node = node->next) {
      resourceDef *resource = (resourceDef *)node->element;
      if (resource->kind == RESOURCE_STRING && resource->text && strcmp(resource->text, text) == 0)
        return resource;
    }
  return NULL;
}

void resourceTableMap(const resourceTableDef *table, resourceMapFunc func, void *user) {
  if (!table) return;
  for (int i = 0; i < table->nbBuckets; i++)
    for (listDef *node = table->buckets[i], *next; node; node = next) {
      next = node->next;
      func((resourceDef *)node->element, user);
    }
}

resourceTableDef *loadResourceTable(FILE *file, int nbBuckets) {
  resourceTableDef *table = newResourceTable(nbBuckets);
  char line[RC_LINE_MAX + 2];
  while (file && readLine(file, line)) {
    resourceDef *resource = lineResource(line);
    if (resource) resourceTableAddElem(table, resource);
  }
  return table;
}

static void clearWritten(resourceDef *resource, void *) { resource->written = 0; }

static void appendUnwritten(resourceDef *resource, void *out) {
  if (resource->written) return;
  saveResource((FILE *)out, resource);
  resource->written = 1;
}

/* Copies the old file's lines into out, writing the table's value in place
   of every line whose value changed. */
static void rewriteLines(FILE *in, FILE *out, resourceTableDef *table) {
  char line[RC_LINE_MAX + 2];
  char parsedLine[RC_LINE_MAX + 2];
  while (readLine(in, line)) {
    lineDef parsed;
    memcpy(parsedLine, line, sizeof line);
    resourceDef *resource = parseLine(parsedLine, &parsed) ? resourceTableGetElem(table, parsed.name)
                                                           : NULL;
    if (resource) {
      resource->written = 1;
      if (!resource->text || strcmp(resource->text, parsed.value) != 0) {
        saveResource(out, resource);
        continue;
      }
    }
    fprintf(out, "%s\n", line);
  }
  resourceTableMap(table, appendUnwritten, out);
}

int updateResourceTable(const char *path, resourceTableDef *table) {
  if (!path || !table) return 0;
  /* Image files named in the settings are relative to their folder. */
  char *oldDir = currentDir();
  const char *folder = filePath(path);
  if (*folder && changeDir(folder) != 0) {
    if (oldDir) gFree(oldDir);
    return 0;
  }
  const char *name = fileWithoutPath(path);
  int ok = 0;
  FILE *in = fopen(name, "r");
  if (in) {
    safeFileDef sf;
    FILE *out = safeFileOpen(&sf, name, "w");
    if (out) {
      resourceTableMap(table, clearWritten, NULL);
      rewriteLines(in, out, table);
      if (ferror(in)) safeFileFail(&sf);
      ok = safeFileClose(&sf);
    }
    fclose(in);
  }
  if (oldDir) {
    changeDir(oldDir);
    gFree(oldDir);
  }
  return ok;
}

void saveResourceTable(void) {}
