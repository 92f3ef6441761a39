/* Object files: one "object3d" chunk, or the older form of three versions
   (a 16-byte version header, then fixed-point numbers), read only. */
#include <string.h>

#include "3dface.h"
#include "3dsave.h"
#include "3dsaveread.h"
#include "color.h"
#include "fixed.h"
#include "safefile.h"
#include "zkmem.h"
#include "wholefile.h"

// Saves a mesh as a single chunk, and loads one from either of two layouts told apart by the first
// bytes of the file. A current file goes to read3dObjectChunk, while an older one is pulled whole
// into memory and parsed through a cursor. Once a read runs past the end, the cursor's ok flag
// stays cleared and later reads give nothing, so failure is tested at only a few points. The older
// mesh is built apart and reaches the caller's mesh only after parsing and check3dReadMesh have
// both succeeded.
int save3dObject(const char *path, const obj3dDef *mesh) {
  safeFileDef sf;
  if (!safeFileOpen(&sf, path, "wb")) return 0;
  if (!write3dObjectChunk(sf.file, mesh, NULL)) safeFileFail(&sf);
  return safeFileClose(&sf);
}

// Each string is padded with blanks to exactly 16 characters, the number of bytes compared; the
// position in the table plus 10 gives the version.
static const char *const oldHeaders[3] = {"3dObject1.0     ", "3dObject1.1     ", "3dObject1.2     "};

/* 10, 11 or 12 for an older-form header, 0 for anything else. */
static int oldVersion(const char *header) {
  for (int i = 0; i < 3; i++)
    if (memcmp(header, oldHeaders[i], 16) == 0) return 10 + i;
  return 0;
}

int load3dObject(const char *path, obj3dDef *mesh, listDef **materials) {
  *materials = NULL;
  FILE *file = openRegularFile(path, NULL);
  if (!file) return 0;
  char head[16];
  size_t n = fread(head, 1, 16, file);
  int ok = 0;
  if (n == 16 && oldVersion(head)) {
    // The 16 bytes read for the test must be given back, because read3dObjectV1 reads the version
    // header itself, as readChunkHeader does below.
    rewind(file);
    ok = read3dObjectV1(file, mesh);
  } else if (n >= 8 && memcmp(head, "object3d", 8) == 0) {
    chunkDef header;
    char **names = NULL;
    rewind(file);
    if (readChunkHeader(file, &header)) {
      ok = read3dObjectChunk(file, &header, mesh, &names, materials);
    } else {
      // The name matched but the 12-byte header could not be read, so this counts as a damaged
      // file and empties the mesh, unlike a file of neither form.
      clear3dReadMesh(mesh);
    }
    /* names come only from chunks written for a document */
    for (int i = 0; names && names[i]; i++) gFree(names[i]);
    if (names) gFree(names);
  }
  fclose(file);
  return ok;
}

int load3dObjectV1(const char *path, obj3dDef *mesh) {
  FILE *file = openRegularFile(path, NULL);
  if (!file) return 0;
  int ok = read3dObjectV1(file, mesh);
  fclose(file);
  return ok;
}

/* --- the older form, parsed from memory --- */

typedef struct {
  // Next unread byte, inside the block that read3dObjectV1 owns and frees once parsing is over.
  const unsigned char *p;
  size_t left;
  int ok; /* cleared by the first read past the end */
} oldReaderDef;

// Hands out the next n bytes in place and steps over them, or returns null. p and left change only
// here, so they stay in step.
static const unsigned char *take(oldReaderDef *c, size_t n) {
  if (!c->ok || c->left < n) {
    c->ok = 0;
    return NULL;
  }
  const unsigned char *p = c->p;
  c->p += n;
  c->left -= n;
  return p;
}

// A failed read gives 0, just like a stored 0; where the difference matters, look at c->ok.
static int getInt(oldReaderDef *c) {
  const unsigned char *p = take(c, 4);
  if (!p) return 0;
  return getBigInt(p);
}

static float getFixed(oldReaderDef *c) { return fixedToFloat(getInt(c)); }

static int getByte(oldReaderDef *c) {
  const unsigned char *p = take(c, 1);
  return p ? *p : 0;
}

/* A count of records of at least recordSize bytes each that the rest of
   the file can hold and an array of memorySize-byte records can take;
   -1 otherwise. */
static int getCount(oldReaderDef *c, size_t recordSize, size_t memorySize) {
  int count = getInt(c);
  // ok is tested as well because a count that could not be read comes back as 0. With 100 bytes
  // left and 16-byte records, 6 fit (96 bytes) and 7 do not.
  if (!c->ok || !chunkCountFits(count, (long long)recordSize, (long long)c->left, memorySize)) {
    c->ok = 0;
    return -1;
  }
  return count;
}

/* Nothing but the texture count sizes the texture list; no real mesh
   comes near this many maps. */
#define MAX_OLD_TEXTURES 65536

// Null means either no values (ok untouched) or too few bytes for a positive count (ok cleared).
// The array is the caller's to free.
static int *getInts(oldReaderDef *c, int count) {
  if (!chunkCountFits(count, 4, (long long)c->left, sizeof(int)) || count == 0) {
    if (count > 0) c->ok = 0;
    return NULL;
  }
  int *values = (int *)gMallocArray(count, sizeof(int));
  for (int i = 0; i < count; i++) values[i] = getInt(c);
  return values;
}

static void readOldPoints(oldReaderDef *c, point3dDef **points, int *count) {
  *count = getCount(c, 12, sizeof(point3dDef));
  if (*count <= 0) {
    if (*count < 0) *count = 0;
    return;
  }
  *points = (point3dDef *)gMallocArray(*count, sizeof(point3dDef));
  // The file gives only the local coordinates, so the other fields of a point start at zero.
  memset(*points, 0, sizeof(point3dDef) * (size_t)*count);
  for (int i = 0; i < *count; i++) {
    (*points)[i].local.x = getFixed(c);
    (*points)[i].local.y = getFixed(c);
    (*points)[i].local.z = getFixed(c);
  }
}

static void readOldFace(oldReaderDef *c, int version, face3dDef *face) {
  // The memory size is that of a u, v pair, since n also sizes the array of 2 * n ints below.
  int n = getCount(c, 4, 2 * sizeof(int));
  if (n < 0) return;
  face->nbPoints = n;
  face->points = getInts(c, n);
  if (version >= 11) {
    if (getInt(c) != 0) face->normals = getInts(c, n);
    face->texture = getInt(c);
    if (version == 11) {
      // Version 11 has 24 bytes here that are not kept; they must still be stepped over or the
      // plane would be read from the wrong place.
      take(c, 24);
    } else if (face->texture >= 0 && n > 0) {
      int *pairs = getInts(c, 2 * n);
      if (pairs) {
        face->texturePos = (texturePosDef *)gMallocArray(n, sizeof(texturePosDef));
        for (int i = 0; i < n; i++) {
          face->texturePos[i].u = pairs[2 * i];
          face->texturePos[i].v = pairs[2 * i + 1];
        }
        gFree(pairs);
      }
    }
  }
  face->normal.local.x = getFixed(c);
  face->normal.local.y = getFixed(c);
  face->normal.local.z = getFixed(c);
  face->D = getFixed(c);
  if (version >= 11) {
    face->ambient = getInt(c);
    face->diffuse = getInt(c);
    if (version == 12) {
      face->thirdLevel = getInt(c);
    } else {
      /* the remainder of the light, kept within a level's 0..255 */
      long long rest = 255LL - face->diffuse - face->ambient;
      // Diffuse 100 and ambient 30 leave 125; 200 and 100 leave -45, which becomes 0. The sum is
      // done in long long because both levels are unchecked 32-bit values.
      face->thirdLevel = rest < 0 ? 0 : rest > 255 ? 255 : (int)rest;
    }
  } else {
    face->thirdLevel = 5;
  }
  face->red = getByte(c);
  face->green = getByte(c);
  face->blue = getByte(c);
  face->color = (unsigned char)RGBToColor(face->red, face->green, face->blue);
  take(c, 4);
  if (version >= 11) {
    int kind = getByte(c);
    // Any kind other than 1 or 2 is drawn flat. A version 10 face has no such byte and keeps what
    // newFace3d set.
    face->drawFunc = kind == 2 ? draw3dFaceTexture : kind == 1 ? draw3dFacePhong : draw3dFaceFlat;
  }
}

/* Every field of the older form, in file order; stops at the first
   read past the end (c->ok cleared). */
static void readOldMesh(oldReaderDef *c, int version, obj3dDef *mesh) {
  readOldPoints(c, &mesh->points, &mesh->nbPoints);
  if (version >= 11) readOldPoints(c, &mesh->normals, &mesh->nbNormals);
  // 27 bytes is a version 10 face without points: 4 for the count, 16 for normal and D, 3 for the
  // colour and 4 skipped.
  int count = getCount(c, 27, sizeof(face3dDef)); /* the smallest face record */
  if (count > 0) {
    // Set before any face is read, so a mesh given up halfway still has its face count when it is
    // freed.
    mesh->nbFaces = count;
    mesh->faces = newFace3d(count);
    for (int i = 0; i < count && c->ok; i++) readOldFace(c, version, &mesh->faces[i]);
  }
  count = getCount(c, 16, sizeof(segmentDef));
  if (count > 0) {
    mesh->nbSegments = count;
    mesh->segments = (segmentDef *)gMallocArray(count, sizeof(segmentDef));
    memset(mesh->segments, 0, sizeof(segmentDef) * (size_t)count);
    // No test of ok is needed, as getCount has already made sure that 16 bytes per segment are
    // there.
    for (int i = 0; i < count; i++) {
      segmentDef *s = &mesh->segments[i];
      s->p1 = getInt(c);
      s->face1 = storedIndex(getInt(c));
      s->p2 = getInt(c);
      s->face2 = storedIndex(getInt(c));
    }
  }
  count = getCount(c, 16, 16);
  // Refusing more than three spheres before the loop keeps it from writing past the third entry.
  if (count > 3) c->ok = 0;
  for (int i = 0; i < count && c->ok; i++) {
    mesh->sphereCentres[i].local.x = getFixed(c);
    mesh->sphereCentres[i].local.y = getFixed(c);
    mesh->sphereCentres[i].local.z = getFixed(c);
    mesh->sphereRadii[i] = getFixed(c);
  }
  if (c->ok && count >= 0) mesh->nbSpheres = count;
  if (version >= 11) {
    count = getInt(c);
    if (count < 0 || count > MAX_OLD_TEXTURES) c->ok = 0;
    if (c->ok && count > 0) {
      mesh->nbTextures = count;
      mesh->textures = (midmapDef **)gMallocArray(count, sizeof(midmapDef *));
      // The file holds only the number of maps, so every slot starts out null.
      memset(mesh->textures, 0, sizeof(midmapDef *) * (size_t)count);
    }
  }
}

/* The rest of a stream in one tracked block. */
static unsigned char *readRest(FILE *file, size_t *size) {
  size_t used = 0, room = 65536;
  unsigned char *block = (unsigned char *)gMalloc((int)room);
  for (;;) {
    size_t n = fread(block + used, 1, room - used, file);
    used += n;
    // A full block may mean more data: a rest of exactly 65536 bytes doubles the room, reads
    // nothing more and stops here.
    if (used < room) break;
    // Stopping at 2^30 keeps the doubled size within the int that gRealloc is given.
    if (room >= (size_t)1 << 30) {
      gFree(block);
      return NULL;
    }
    room *= 2;
    block = (unsigned char *)gRealloc(block, (int)room);
  }
  *size = used;
  return block;
}

int read3dObjectV1(FILE *file, obj3dDef *mesh) {
  char head[16];
  if (fread(head, 1, 16, file) != 16) return 0;
  int version = oldVersion(head);
  if (!version) return 0;
  // Up to here a refused file leaves the mesh as it was; from here on every failure leaves it
  // empty.
  clear3dReadMesh(mesh);
  size_t size;
  unsigned char *data = readRest(file, &size);
  if (!data) return 0;
  obj3dDef read;
  memset(&read, 0, sizeof read);
  oldReaderDef c = {data, size, 1};
  readOldMesh(&c, version, &read);
  // Parsing copied all it kept, so nothing in the mesh points into this block.
  gFree(data);
  if (!c.ok || !check3dReadMesh(&read)) {
    free3dReadMesh(&read);
    return 0;
  }
  take3dReadMesh(mesh, &read);
  return 1;
}
