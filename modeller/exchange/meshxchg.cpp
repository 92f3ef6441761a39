/* Text lines in memory, the hashed vertex pool, checked array growth, the
   freeing of read meshes with their materials, and the exports' warning. */
#include "meshxchg.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dmat.h"
#include "midmap.h"
#include "util.h"
#include "wholefile.h"
#include "zkmem.h"

FILE *xchgOpenText(const char *path, int64_t *length) {
  *length = 0;
  FILE *file = openRegularFile(path, length);
  if (!file) return NULL;
  if (*length < 0 || *length >= INT_MAX - 16) {
    fclose(file);
    return NULL;
  }
  return file;
}

char *xchgLoadText(const char *path, size_t *size) {
  int64_t length = 0;
  FILE *file = xchgOpenText(path, &length);
  if (!file) return NULL;
  char *text = (char *)gTryMallocArray(length + 1, 1);
  if (!text) {
    fclose(file);
    return NULL;
  }
  size_t got = length > 0 ? fread(text, 1, (size_t)length, file) : 0;
  fclose(file);
  if (got != (size_t)length) {
    gFree(text);
    return NULL;
  }
  text[length] = 0;
  *size = (size_t)length;
  return text;
}

const char *xchgNameBeside(const char *name) {
  int climbs = name[0] == '/';
  for (const char *p = name; !climbs && (p = strstr(p, "..")); p += 2)
    climbs = (p == name || p[-1] == '/') && (p[2] == 0 || p[2] == '/');
  if (!climbs) return name;
  const char *slash = strrchr(name, '/');
  return slash ? slash + 1 : name;
}

void xchgLinesInit(xchgLinesDef *lines, char *text, size_t size) {
  lines->next = text;
  lines->end = text + size;
  lines->lineFeed = lines->carriageReturn = NULL;
}

/* The first byte c at or past from, end when there is none. */
static char *nextByte(char *from, char *end, char c) {
  char *found = (char *)memchr(from, c, (size_t)(end - from));
  return found ? found : end;
}

char *xchgNextLine(xchgLinesDef *lines) {
  char *start = lines->next;
  if (start >= lines->end) return NULL;
  /* Each kind of line end is searched for with memchr once per occurrence,
     so a text with only one kind is still read in one pass. */
  if (!lines->lineFeed || lines->lineFeed < start) lines->lineFeed = nextByte(start, lines->end, '\n');
  if (!lines->carriageReturn || lines->carriageReturn < start)
    lines->carriageReturn = nextByte(start, lines->end, '\r');
  char *p = lines->lineFeed < lines->carriageReturn ? lines->lineFeed : lines->carriageReturn;
  if (p < lines->end) {
    char *after = p + 1;
    if (*p == '\r' && after < lines->end && *after == '\n') after++;
    *p = 0;
    lines->next = after;
  } else {
    lines->next = lines->end; /* the text's own final zero ends this line */
  }
  return start;
}

size_t xchgLinesDone(const xchgLinesDef *lines, const char *text) { return (size_t)(lines->next - text); }

char *xchgSkipBlanks(char *text) {
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

void xchgTrimEnd(char *text) {
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r')) text[--n] = 0;
}

int xchgGrow(void **array, int *capacity, long long need, int elemSize) {
  if (need <= *capacity) return 1;
  long long wanted = *capacity > 0 ? (long long)*capacity * 2 : 16;
  if (wanted < need) wanted = need;
  /* the capacity is an int, and the array one block */
  long long limit = gBlockBytes() / elemSize;
  if (limit > INT_MAX) limit = INT_MAX;
  if (need > limit) return 0;
  if (wanted > limit) wanted = limit;
  void *grown = gTryReallocArray(*array, wanted, (size_t)elemSize);
  if (!grown) return 0;
  *array = grown;
  *capacity = (int)wanted;
  return 1;
}

void xchgPoolInit(xchgPointPoolDef *pool) { memset(pool, 0, sizeof *pool); }

static uint32_t floatBits(float value) {
  value += 0.0f; /* -0 becomes 0, equal points hash alike */
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

static uint32_t pointHash(float x, float y, float z) {
  uint64_t h = floatBits(x) * 0x9E3779B97F4A7C15ull;
  h ^= (h >> 29) + floatBits(y) * 0xC2B2AE3D27D4EB4Full;
  h ^= (h >> 31) + floatBits(z) * 0x165667B19E3779F9ull;
  h ^= h >> 32;
  return (uint32_t)h;
}

/* Puts point index into the first free slot of its chain. */
static void poolPlace(xchgPointPoolDef *pool, int index) {
  const vector3d *p = &pool->points[index].local;
  uint32_t mask = (uint32_t)pool->nbSlots - 1;
  uint32_t slot = pointHash(p->x, p->y, p->z) & mask;
  while (pool->slots[slot]) slot = (slot + 1) & mask;
  pool->slots[slot] = index + 1;
}

/* Keeps the table at most half full. */
static int poolRehash(xchgPointPoolDef *pool) {
  if ((long long)(pool->count + 1) * 2 <= pool->nbSlots) return 1;
  long long slots = pool->nbSlots ? (long long)pool->nbSlots * 2 : 1024;
  int *table = slots <= INT_MAX ? (int *)gTryMallocArray(slots, sizeof(int)) : NULL;
  if (!table) return 0;
  memset(table, 0, (size_t)slots * sizeof(int));
  if (pool->slots) gFree(pool->slots);
  pool->slots = table;
  pool->nbSlots = (int)slots;
  for (int i = 0; i < pool->count; i++) {
    const vector3d *p = &pool->points[i].local;
    if (p->x == p->x && p->y == p->y && p->z == p->z) poolPlace(pool, i);
  }
  return 1;
}

int xchgPoolAdd(xchgPointPoolDef *pool, float x, float y, float z) {
  /* NaN equals nothing: such a point is always new and never in the table. */
  const int comparable = x == x && y == y && z == z;
  if (comparable && pool->nbSlots) {
    uint32_t mask = (uint32_t)pool->nbSlots - 1;
    for (uint32_t slot = pointHash(x, y, z) & mask; pool->slots[slot]; slot = (slot + 1) & mask) {
      const vector3d *p = &pool->points[pool->slots[slot] - 1].local;
      if (p->x == x && p->y == y && p->z == z) return pool->slots[slot] - 1;
    }
  }
  if (!xchgGrow((void **)&pool->points, &pool->capacity, (long long)pool->count + 1, (int)sizeof(point3dDef)))
    return -1;
  if (comparable && !poolRehash(pool)) return -1;
  int index = pool->count++;
  point3dDef *point = &pool->points[index];
  memset(point, 0, sizeof *point);
  point->local.x = x;
  point->local.y = y;
  point->local.z = z;
  if (comparable) poolPlace(pool, index);
  return index;
}

point3dDef *xchgPoolTake(xchgPointPoolDef *pool, int *count) {
  point3dDef *points = pool->points;
  *count = pool->count;
  if (pool->slots) gFree(pool->slots);
  xchgPoolInit(pool);
  return points;
}

void xchgPoolFree(xchgPointPoolDef *pool) {
  if (pool->points) gFree(pool->points);
  if (pool->slots) gFree(pool->slots);
  xchgPoolInit(pool);
}

void xchgNameIndexInit(xchgNameIndexDef *index) { memset(index, 0, sizeof *index); }

static uint32_t nameHash(const char *name, int length) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < length; i++) h = (h ^ (unsigned char)name[i]) * 16777619u;
  return h;
}

/* The slot holding the name, or the free slot where it would go. */
static xchgNameSlotDef *nameSlot(const xchgNameIndexDef *index, const char *name, int length) {
  uint32_t mask = (uint32_t)index->nbSlots - 1;
  for (uint32_t slot = nameHash(name, length) & mask;; slot = (slot + 1) & mask) {
    xchgNameSlotDef *s = &index->slots[slot];
    if (!s->name || (s->length == length && memcmp(s->name, name, (size_t)length) == 0)) return s;
  }
}

int xchgNameIndexPut(xchgNameIndexDef *index, const char *name, int length, int value, int replace) {
  if ((long long)(index->count + 1) * 2 > index->nbSlots) {
    long long slots = index->nbSlots ? (long long)index->nbSlots * 2 : 64;
    xchgNameSlotDef *table =
        slots <= INT_MAX ? (xchgNameSlotDef *)gTryMallocArray(slots, sizeof(xchgNameSlotDef)) : NULL;
    if (!table) return 0;
    xchgNameIndexDef grown = {table, (int)slots, index->count};
    memset(grown.slots, 0, (size_t)slots * sizeof(xchgNameSlotDef));
    for (int i = 0; i < index->nbSlots; i++)
      if (index->slots[i].name) *nameSlot(&grown, index->slots[i].name, index->slots[i].length) = index->slots[i];
    if (index->slots) gFree(index->slots);
    *index = grown;
  }
  xchgNameSlotDef *s = nameSlot(index, name, length);
  if (!s->name) {
    s->name = name;
    s->length = length;
    s->value = value;
    index->count++;
  } else if (replace) {
    s->name = name;
    s->value = value;
  }
  return 1;
}

int xchgNameIndexGet(const xchgNameIndexDef *index, const char *name, int length) {
  if (!index->nbSlots) return -1;
  const xchgNameSlotDef *s = nameSlot(index, name, length);
  return s->name ? s->value : -1;
}

void xchgNameIndexFree(xchgNameIndexDef *index) {
  if (index->slots) gFree(index->slots);
  xchgNameIndexInit(index);
}

obj3dDef *xchgNewMesh(void) {
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  return mesh;
}

static int comparePointers(const void *a, const void *b) {
  uintptr_t x = (uintptr_t) * (void *const *)a, y = (uintptr_t) * (void *const *)b;
  return x < y ? -1 : x > y;
}

/* Frees the distinct materials of the faces of count meshes, then them. */
static void freeMeshArray(obj3dDef **meshes, int count) {
  /* One pass over each mesh's faces notes their materials and frees their
     corner arrays: the face records of a big mesh outgrow every cache, and
     each further pass reads them from memory again. The records themselves
     are only read (they go with the face array right after), so none of
     their lines is written back to memory. Faces in a row mostly share
     their material: each run is noted once. */
  rawMaterialDef **materials = NULL;
  int nbMaterials = 0, capacity = 0, noting = 1;
  for (int i = 0; i < count; i++) {
    if (!meshes[i] || !meshes[i]->faces) continue;
    for (int f = 0; f < meshes[i]->nbFaces; f++) {
      const face3dDef *face = &meshes[i]->faces[f];
      rawMaterialDef *m = face->material;
      if (face->points) gFree(face->points);
      if (face->normals) gFree(face->normals);
      if (face->texturePos) gFree(face->texturePos);
      if (!noting || !m || m == &defaultMat || m == &defaultSmoothMat ||
          (nbMaterials > 0 && materials[nbMaterials - 1] == m))
        continue;
      if (!xchgGrow((void **)&materials, &capacity, (long long)nbMaterials + 1, (int)sizeof *materials))
        noting = 0;
      else
        materials[nbMaterials++] = m;
    }
    gFree(meshes[i]->faces);
    meshes[i]->faces = NULL;
    meshes[i]->nbFaces = 0;
  }
  if (nbMaterials > 0) qsort(materials, (size_t)nbMaterials, sizeof *materials, comparePointers);
  for (int i = 0; i < nbMaterials; i++)
    if (i == 0 || materials[i] != materials[i - 1]) freeRawMaterial(materials[i]);
  if (materials) gFree(materials);
  for (int i = 0; i < count; i++)
    for (int t = 0; meshes[i] && meshes[i]->textures && t < meshes[i]->nbTextures; t++)
      if (meshes[i]->textures[t]) freeMidmap(meshes[i]->textures[t]);
  for (int i = 0; i < count; i++) freeObj3d(meshes[i]);
}

void xchgFreeMesh(obj3dDef *mesh) { freeMeshArray(&mesh, 1); }

void xchgFreeMeshes(listDef **meshes) {
  int count = nbElem(*meshes);
  if (count > 0) {
    obj3dDef **array = (obj3dDef **)gMallocArray(count, sizeof(obj3dDef *));
    int i = 0;
    for (listDef *node = *meshes; node; node = node->next) array[i++] = (obj3dDef *)node->element;
    freeMeshArray(array, count);
    gFree(array);
  }
  freeList(meshes);
}

void xchgFreeNames(listDef **names) { freeListAndElems(names, simpleFree); }

/* Names are the same when what is kept of them is: their first maxLength
   bytes cut as a name alone is cut, never inside a character. */
static int sameNames(const char *a, const char *b, int maxLength) {
  if (maxLength <= 0) return strcmp(a, b) == 0;
  size_t keptA = utf8Prefix(a, (size_t)maxLength), keptB = utf8Prefix(b, (size_t)maxLength);
  return keptA == keptB && memcmp(a, b, keptA) == 0;
}

static int nameTaken(char **names, const char *done, int count, const char *name) {
  for (int i = 0; i < count; i++)
    if (done[i] && strcmp(names[i], name) == 0) return 1;
  return 0;
}

/* A new string: as many of the name's first characters as leave room for
   the number within maxLength bytes (all of them for 0), then the number. */
static char *numberedName(const char *name, int maxLength, int minDigits, int number) {
  int digits = snprintf(NULL, 0, "%0*d", minDigits, number);
  int keep = (int)strlen(name);
  if (maxLength > 0 && keep > maxLength - digits)
    keep = maxLength - digits > 0 ? (int)utf8Prefix(name, (size_t)(maxLength - digits)) : 0;
  char *out = (char *)gMalloc(keep + digits + 1);
  snprintf(out, (size_t)(keep + digits + 1), "%.*s%0*d", keep, name, minDigits, number);
  return out;
}

void xchgUniqueNames(char **names, int count, int maxLength, int minDigits) {
  if (count <= 0) return;
  char *done = (char *)gMalloc(count);
  int *group = (int *)gMallocArray(count, sizeof(int)); /* the first name the same as this one */
  for (int i = 0; i < count; i++) {
    group[i] = i;
    for (int j = 0; j < i && group[i] == i; j++)
      if (sameNames(names[i], names[j], maxLength)) group[i] = group[j];
  }
  /* names alone keep theirs, and take them before any number is given */
  for (int i = 0; i < count; i++) {
    int alone = 1;
    for (int j = 0; j < count && alone; j++) alone = j == i || group[j] != group[i];
    done[i] = (char)alone;
    if (alone && maxLength > 0) names[i][utf8Prefix(names[i], (size_t)maxLength)] = 0;
  }
  for (int first = 0; first < count; first++) {
    if (done[first] || group[first] != first) continue;
    int number = 0;
    for (int i = first; i < count; i++) {
      if (group[i] != first) continue;
      char *numbered = NULL;
      do {
        if (numbered) gFree(numbered);
        numbered = numberedName(names[i], maxLength, minDigits, ++number);
      } while (nameTaken(names, done, count, numbered));
      gFree(names[i]);
      names[i] = numbered;
      done[i] = 1;
    }
  }
  gFree(group);
  gFree(done);
}

void *xchgNewCorners(memPoolDef *pool, long long count, int size) {
  if (count < 1 || size < 1 || !gArrayFits(count, (size_t)size)) return NULL;
  long long bytes = count * size; /* at most one block's most, an int */
  return gPoolMalloc(pool, (int)bytes);
}

face3dDef *xchgNewFaces(long long count) {
  if (count < 1 || !gArrayFits(count, sizeof(face3dDef))) return NULL;
  return newFace3d((int)count);
}

char *xchgExportWarning(int outcome, const char *path) {
  if (outcome == XCHG_EXPORT_WRITTEN) return NULL;
  if (!path) path = "";
  /* the file itself was written: only its texture images are missing */
  const char *format = outcome == XCHG_EXPORT_TEXTURES_MISSING
                           ? "The file was written, but some of its textures could not be saved beside it :\n%s"
                           : "Unable to write the file :\n%s";
  size_t size = strlen(path) + strlen(format) + 1;
  char *text = (char *)gMalloc((int)size);
  snprintf(text, size, format, path);
  return text;
}
