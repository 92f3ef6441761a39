/* Settings resource tables: the resource records, parsing and writing
   resource lines, the hash table, and rewriting a settings file in place. */
#include "rc.h"

#include <limits.h>
#include <string.h>

#include "safefile.h"
#include "wholefile.h"
#include "zkhash.h"
#include "zkmem.h"

int resourceKey(const char *name) { return hashStringFunc(name); }

/* 1 when a line written with this name reads back as the same name: at
   least two characters, no "=" or line break, no blank at either end. Any
   other name would be appended again by every rewrite, or would break its
   line. */
static int storableName(const char *name) {
  size_t n = strlen(name);
  return n >= 2 && !strpbrk(name, "=\n") && name[0] != ' ' && name[n - 1] != ' ';
}

/* A value (or image file name) holding a line break would end its line and
   start another. */
static int storableValue(const char *text) { return !text || !strchr(text, '\n'); }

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
  if (!name || !storableName(name) || !storableValue(text)) return NULL;
  resourceDef *resource = newResource(name, RESOURCE_STRING);
  resource->text = gStrdup(text ? text : "");
  return resource;
}

resourceDef *newRasterResource(const char *name, const rasterDef *raster) {
  if (!name || !raster || !storableName(name)) return NULL;
  resourceDef *resource = newResource(name, RESOURCE_IMAGE);
  resource->raster = dupRaster(raster);
  return resource;
}

/* The place of a file named in a settings file: a relative name is relative
   to folder ("" for the current folder, else ending in "/"). A tracked
   block. */
static char *placeOf(const char *folder, const char *name) {
  if (!*folder || name[0] == '/') return gStrdup(name);
  size_t n = strlen(folder), m = strlen(name);
  char *place = (char *)gMalloc((int)(n + m + 1));
  memcpy(place, folder, n);
  memcpy(place + n, name, m + 1);
  return place;
}

/* An image resource named fileName in a settings file of the given folder. */
static resourceDef *imageResource(const char *name, const char *fileName, const char *folder, int keep) {
  if (!name || !fileName || !storableName(name) || !storableValue(fileName)) return NULL;
  char *place = placeOf(folder, fileName);
  rasterDef *raster = loadRaster(place);
  gFree(place);
  if (!raster && !keep) return NULL;
  resourceDef *resource = newResource(name, RESOURCE_IMAGE);
  resource->text = gStrdup(fileName);
  resource->raster = raster;
  return resource;
}

resourceDef *newRasterFileResource(const char *name, const char *fileName, int keep) {
  return imageResource(name, fileName, "", keep);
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

/* An image made in memory is saved in the settings file's folder as its
   name with ".tga", blanks and slashes made "_" so that the name stays one
   file there. */
static void nameImageFile(resourceDef *resource, const char *folder) {
  size_t n = strlen(resource->name);
  char *fileName = (char *)gMalloc((int)n + 5);
  for (size_t i = 0; i < n; i++) {
    char c = resource->name[i];
    fileName[i] = c == ' ' || c == '/' ? '_' : c;
  }
  memcpy(fileName + n, ".tga", 5);
  resource->text = fileName;
  if (resource->raster) {
    char *place = placeOf(folder, fileName);
    saveRaster(resource->raster, place);
    gFree(place);
  }
}

/* Writes the resource's line into a settings file of the given folder. */
static int writeResource(FILE *file, resourceDef *resource, const char *folder) {
  if (!resource) return 0;
  if (resource->kind == RESOURCE_IMAGE) {
    if (!resource->text) nameImageFile(resource, folder);
    return fprintf(file, "%s i= %s\n", resource->name, resource->text) >= 0;
  }
  return fprintf(file, "%s s= %s\n", resource->name, resource->text ? resource->text : "") >= 0;
}

int saveResource(FILE *file, resourceDef *resource) { return writeResource(file, resource, ""); }

/* One line of a settings file without its newline, of any length; it may
   hold zero bytes, so its length is kept. text is a tracked block, zero
   after the line. */
typedef struct {
  char *text;
  size_t length;
  size_t capacity;
} lineDef;

static void freeLine(lineDef *line) {
  if (line->text) gFree(line->text);
}

/* Reads the next line: 1 read, 0 at the end of the file, -1 for a line too
   long for a block. */
static int readLine(FILE *file, lineDef *line) {
  line->length = 0;
  int c = getc_unlocked(file);
  if (c == EOF) return 0;
  for (; c != EOF && c != '\n'; c = getc_unlocked(file)) {
    if (line->length + 1 >= line->capacity) {
      if (line->capacity > INT_MAX / 2) return -1;
      size_t capacity = line->capacity ? 2 * line->capacity : 256;
      char *grown = (char *)gTryReallocArray(line->text, (long long)capacity, 1);
      if (!grown) return -1;
      line->text = grown;
      line->capacity = capacity;
    }
    line->text[line->length++] = (char)c;
  }
  if (!line->text) {
    line->capacity = 1;
    line->text = (char *)gMalloc(1);
  }
  line->text[line->length] = 0;
  return 1;
}

/* The parts of a resource line: name, kind character and value, as spans
   of the line's text up to its first zero byte (which is changed to
   terminate them). 0 for no resource. */
typedef struct {
  const char *name;
  const char *value;
  char kind;
} partsDef;

static int parseLine(char *line, partsDef *parsed) {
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

/* The resource of a line of a settings file in the given folder. */
static resourceDef *lineResource(char *line, const char *folder) {
  partsDef parsed;
  if (!parseLine(line, &parsed)) return NULL;
  if (parsed.kind == 'i') return imageResource(parsed.name, parsed.value, folder, 0);
  return newStringResource(parsed.name, parsed.value);
}

resourceDef *loadResource(FILE *file) {
  lineDef line = {NULL, 0, 0};
  resourceDef *resource = readLine(file, &line) > 0 ? lineResource(line.text, "") : NULL;
  freeLine(&line);
  return resource;
}

resourceTableDef *newResourceTable(int nbBuckets) {
  if (nbBuckets < 1) nbBuckets = 1;
  resourceTableDef *table = (resourceTableDef *)gMalloc(sizeof(resourceTableDef));
  table->nbBuckets = nbBuckets;
  table->buckets = (listDef **)gMallocArray(nbBuckets, sizeof(listDef *));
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
      if (resource->kind == RESOURCE_STRING && resource->text && strcmp(resource->text, text) == 0) return resource;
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

/* Adds every resource line of the file, of a settings file in folder. */
static void addResourceLines(resourceTableDef *table, FILE *file, const char *folder) {
  lineDef line = {NULL, 0, 0};
  while (readLine(file, &line) > 0) {
    resourceDef *resource = lineResource(line.text, folder);
    if (resource) resourceTableAddElem(table, resource);
  }
  freeLine(&line);
}

resourceTableDef *loadResourceTable(FILE *file, int nbBuckets) {
  resourceTableDef *table = newResourceTable(nbBuckets);
  if (file) addResourceLines(table, file, "");
  return table;
}

/* The folder part of path, up to and including its last "/"; "" when it has
   none. A tracked block. */
static char *folderOf(const char *path) {
  const char *slash = strrchr(path, '/');
  size_t n = slash ? (size_t)(slash - path) + 1 : 0;
  char *folder = (char *)gMalloc((int)n + 1);
  memcpy(folder, path, n);
  folder[n] = 0;
  return folder;
}

resourceTableDef *loadResourceTableFile(const char *path, int nbBuckets) {
  resourceTableDef *table = newResourceTable(nbBuckets);
  FILE *file = openRegularFileWithin(path, RC_FILE_LIMIT, "settings file");
  if (!file) return table;
  char *folder = folderOf(path);
  addResourceLines(table, file, folder);
  gFree(folder);
  fclose(file);
  return table;
}

static void clearWritten(resourceDef *resource, void *) { resource->written = 0; }

/* Where the rewrite writes: the new file and the settings file's folder. */
typedef struct {
  FILE *out;
  const char *folder;
} rewriteDef;

static void appendUnwritten(resourceDef *resource, void *user) {
  rewriteDef *rewrite = (rewriteDef *)user;
  if (resource->written) return;
  writeResource(rewrite->out, resource, rewrite->folder);
  resource->written = 1;
}

/* Copies the old file's lines into out byte for byte, writing the table's
   value in place of every line whose value changed, then appends the table's
   resources that no line named. 0 when a line of the old file could not be
   held. */
static int rewriteLines(FILE *in, rewriteDef *rewrite, resourceTableDef *table) {
  lineDef line = {NULL, 0, 0}, parsedLine = {NULL, 0, 0};
  int got;
  while ((got = readLine(in, &line)) > 0) {
    if (parsedLine.capacity < line.length + 1) {
      freeLine(&parsedLine);
      parsedLine.capacity = line.capacity;
      if (!(parsedLine.text = (char *)gTryMallocArray((long long)parsedLine.capacity, 1))) {
        got = -1;
        break;
      }
    }
    memcpy(parsedLine.text, line.text, line.length + 1);
    partsDef parsed;
    resourceDef *resource = parseLine(parsedLine.text, &parsed) ? resourceTableGetElem(table, parsed.name) : NULL;
    if (resource) {
      resource->written = 1;
      if (!resource->text || strcmp(resource->text, parsed.value) != 0) {
        writeResource(rewrite->out, resource, rewrite->folder);
        continue;
      }
    }
    fwrite(line.text, 1, line.length, rewrite->out);
    putc('\n', rewrite->out);
  }
  freeLine(&line);
  freeLine(&parsedLine);
  if (got < 0) return 0;
  resourceTableMap(table, appendUnwritten, rewrite);
  return 1;
}

int updateResourceTable(const char *path, resourceTableDef *table) {
  if (!path || !table) return 0;
  FILE *in = openRegularFile(path, NULL);
  if (!in) return 0;
  int ok = 0;
  safeFileDef sf;
  FILE *out = safeFileOpen(&sf, path, "w");
  if (out) {
    char *folder = folderOf(path);
    rewriteDef rewrite = {out, folder};
    resourceTableMap(table, clearWritten, NULL);
    if (!rewriteLines(in, &rewrite, table) || ferror(in)) safeFileFail(&sf);
    ok = safeFileClose(&sf);
    gFree(folder);
  }
  fclose(in);
  return ok;
}

void saveResourceTable(void) {}
