/* OBJ and MTL files: reading a whole file into one mesh with its materials
   and texture maps, and writing meshes with one group per object and
   material, the materials and their images beside the OBJ file. */
#include "obj3dfile.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <system_error>

#include "3dface.h"
#include "3dmat.h"
#include "color.h"
#include "meshxchg.h"
#include "midmap.h"
#include "raster.h"
#include "safefile.h"
#include "tga.h"
#include "util.h"
#include "zkmem.h"

/* One material entry of an OBJ file. */
typedef struct {
  int number;               /* writer: the entry's number, from 0 */
  rawMaterialDef *material; /* not owned */
  midmapDef *map;           /* may be null; not owned */
  char *fileName;           /* owned */
  int textureIndex;         /* reader: the map's place in the mesh's textures */
} wobjMaterialDef;

static wobjMaterialDef *wobjNewEntry(rawMaterialDef *material) {
  wobjMaterialDef *entry = (wobjMaterialDef *)gMalloc((int)sizeof(wobjMaterialDef));
  memset(entry, 0, sizeof *entry);
  entry->material = material;
  entry->textureIndex = -1;
  return entry;
}

static void wobjFreeMaterialEntry(void *element) {
  wobjMaterialDef *entry = (wobjMaterialDef *)element;
  if (entry->fileName) gFree(entry->fileName);
  gFree(entry);
}

/* The text with blanks and tabs around it cut and each inner run of them
   made one blank, in place. */
static char *wobjCleanLine(char *text) {
  text = xchgSkipBlanks(text);
  char *out = text;
  for (const char *p = text; *p; p++) {
    if (*p == ' ' || *p == '\t') {
      if (out > text && out[-1] != ' ') *out++ = ' ';
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
  xchgTrimEnd(text);
  return text;
}

/* 1 when line begins with the word key followed by a blank or a tab; *rest
   then points to the cleaned text after it. */
static int wobjKeyword(char *line, const char *key, char **rest) {
  size_t n = strlen(key);
  if (strncmp(line, key, n) != 0 || (line[n] != ' ' && line[n] != '\t')) return 0;
  *rest = wobjCleanLine(line + n);
  return 1;
}

/* folder joined with what name names beside it (xchgNameBeside). */
static char *wobjJoin(const char *folder, const char *name) {
  name = xchgNameBeside(name);
  size_t size = strlen(folder) + strlen(name) + 1;
  char *path = (char *)gMalloc((int)size);
  snprintf(path, size, "%s%s", folder, name);
  return path;
}

/* A float turned to an int by truncation, limited to the range of an int
   (NaN gives 0). */
static int wobjTrunc(double value) {
  if (!(value == value)) return 0;
  if (value >= INT_MAX) return INT_MAX;
  if (value <= INT_MIN) return INT_MIN;
  return (int)value;
}

/* A colour level held within a byte: a level past the ends stays the
   brightest or darkest instead of wrapping round to its opposite. */
static unsigned char wobjByte(double value) {
  int v = wobjTrunc(value);
  return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

/* One float read from text (ending at end, a zero byte) exactly as strtof
   reads it: blanks first, then the longest number; *after is where it
   stopped, text itself when there was no number (the value then 0). Plain
   decimal numbers go through std::from_chars, which rounds them the same
   way several times faster; everything else (a '+' sign, hexadecimal,
   infinities and NaNs with their payloads, values out of range, no number)
   goes to strtof. */
static float wobjFloat(const char *text, const char *end, const char **after) {
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  const char *digits = p + (*p == '-');
  int decimal = (*digits >= '0' && *digits <= '9') || *digits == '.';
  if (decimal && !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
    float value = 0;
    std::from_chars_result read = std::from_chars(p, end, value);
    if (read.ec == std::errc()) {
      *after = read.ptr;
      return value;
    }
  }
  char *stop;
  float value = strtof(text, &stop);
  *after = stop;
  return value;
}

/* Up to count floats of text into values (missing ones 0). */
static void wobjFloats(const char *text, float *values, int count) {
  const char *end = text + strlen(text);
  for (int i = 0; i < count; i++) values[i] = wobjFloat(text, end, &text);
}

/* ---- reading ---- */

typedef struct {
  const char *folder;
  listDef *entries;              /* head: the entry made last */
  wobjMaterialDef *defaultEntry; /* also in entries */
  wobjMaterialDef *current;
  midmapDef **maps; /* every map read, by texture index */
  int nbMaps, capMaps;
  point3dDef *points;
  int nbPoints, capPoints;
  point3dDef *normals;
  int nbNormals, capNormals;
  float *uvs; /* (u, 1 - v) pairs */
  int nbUvs, capUvs;
  face3dDef *faces;
  int nbFaces, capFaces;
  face3dDef *defaults;
  memPoolDef *pool; /* the faces' corner arrays, a few per face */
  /* Faces naming entries not read yet are finished once all is read; the
     others as they are read, so that the face records of a big file, which
     outgrow every cache, are not read back from memory for that. */
  int *waiting;
  int nbWaiting, capWaiting;
  obj3dDef vertices; /* the vertices read so far as a mesh, for face planes */
  int failed;
} wobjReaderDef;

/* An MTL file's entries at the head of the list; 0 when it cannot be read. */
static int wobjLoadMtl(wobjReaderDef *r, const char *mtlPath) {
  size_t size = 0;
  char *text = xchgLoadText(mtlPath, &size);
  if (!text) return 0;
  char *folder = gStrdup(filePath(mtlPath));
  xchgLinesDef lines;
  xchgLinesInit(&lines, text, size);
  wobjMaterialDef *entry = NULL;
  int id = 0;
  for (char *line; (line = xchgNextLine(&lines));) {
    line = xchgSkipBlanks(line);
    char *rest;
    if (wobjKeyword(line, "newmtl", &rest)) {
      rawMaterialDef *material = rawMaterialDup(&defaultMat);
      if (material->name) gFree(material->name);
      material->name = gStrdup(rest);
      material->id = ++id;
      entry = wobjNewEntry(material);
      addElem(&r->entries, entry);
      continue;
    }
    if (!entry) continue;
    float v[3];
    if (wobjKeyword(line, "Ka", &rest) || wobjKeyword(line, "Kd", &rest) || wobjKeyword(line, "Ks", &rest)) {
      wobjFloats(rest, v, 3);
      unsigned char *color = line[1] == 'a'   ? entry->material->ambientColor
                             : line[1] == 'd' ? entry->material->diffuseColor
                                              : entry->material->specularColor;
      for (int i = 0; i < 3; i++) color[i] = wobjByte((double)v[i] * 255.0);
    } else if (wobjKeyword(line, "Ns", &rest)) {
      wobjFloats(rest, v, 1);
      entry->material->shininess = wobjByte(v[0]);
    } else if ((wobjKeyword(line, "map_Kd", &rest) || wobjKeyword(line, "map_", &rest)) && *rest) {
      /* "map_Kd" is the diffuse image's usual keyword, and the one the
         writer puts down: without it a textured model, ours included,
         would come back without its texture. */
      char *imagePath = wobjJoin(folder, rest);
      rasterDef *raster = loadRaster(imagePath);
      gFree(imagePath);
      midmapDef *map = raster ? newMidmap(raster, 0) : NULL;
      if (raster) freeRaster(raster);
      /* Every map read goes to the mesh's textures; a second image for
         the same material takes the entry's place. */
      if (map && xchgGrow((void **)&r->maps, &r->capMaps, (long long)r->nbMaps + 1, (int)sizeof(midmapDef *))) {
        r->maps[r->nbMaps] = map;
        entry->map = map;
        if (entry->fileName) gFree(entry->fileName);
        entry->fileName = gStrdup(rest);
        entry->textureIndex = r->nbMaps++;
      } else if (map) {
        freeMidmap(map);
      }
    }
  }
  gFree(folder);
  gFree(text);
  return 1;
}

/* Corners of an "f" line are runs of anything but blanks and tabs. */
static int wobjBlank(char c) { return c == ' ' || c == '\t'; }

/* The number a part of a corner starts with, read as strtol reads it (other
   white space first, a sign, decimal digits; 0 without digits) but held
   within INT_MAX + 1 either way, which the caller treats as any larger
   value. A part ends at a '/', a blank or the end of the line. */
static long long wobjNumber(const char *p) {
  while (*p >= '\n' && *p <= '\r') p++;
  int negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  long long n = 0;
  for (; *p >= '0' && *p <= '9'; p++)
    if (n <= INT_MAX) n = n * 10 + (*p - '0');
  return negative ? -n : n;
}

/* Whether a part of a corner has any text. */
static int wobjPartText(const char *p) { return *p && *p != '/' && !wobjBlank(*p); }

/* The 0-based element a number of a face corner names, with count elements
   read so far: n > 0 is the n-th, n < 0 counts back from the last one read,
   0 and an empty text give the first. Limited to the whole list later.
   Negative numbers are taken as other programs write them: read as the
   first element, every face of such a file would fall onto one point. */
static int wobjIndex(const char *text, int count) {
  long long n = wobjNumber(text);
  if (n > 0) return n > INT_MAX ? INT_MAX - 1 : (int)(n - 1);
  if (n < 0) return n < -(long long)count ? 0 : (int)(count + n);
  return 0;
}

/* The parts of the corner at p, cut at every '/': returns their number,
   the first three of them in parts, and where the corner ends in *end. */
static int wobjSplitCorner(const char *p, const char **parts, const char **end) {
  int count = 0;
  for (;;) {
    if (count < 3) parts[count] = p;
    count++;
    while (*p && *p != '/' && !wobjBlank(*p)) p++;
    if (*p != '/') break;
    p++;
  }
  *end = p;
  return count;
}

/* The corner written or read at place k of a face of n corners. Negating z
   mirrors the mesh, and a mirror turns a face's winding: the corners go the
   other way round (the first one staying first), so that each face keeps
   facing out and agrees with its normals in both coordinate systems. */
static int wobjMirroredCorner(int k, int n) { return k == 0 ? 0 : n - k; }

/* Limits a number to 0 .. count - 1 (count at least 1). */
static int wobjLimit(int index, int count) { return index < 0 ? 0 : index >= count ? count - 1 : index; }

/* Whether the face's numbers already name entries of the lists read so far,
   which only grow: it is then finished as it will be once all is read. */
static int wobjFaceReady(const wobjReaderDef *r, const face3dDef *face) {
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] < 0 || face->points[k] >= r->nbPoints) return 0;
  for (int k = 0; face->normals && k < face->nbPoints; k++)
    if (face->normals[k] < 0 || face->normals[k] >= r->nbNormals) return 0;
  for (int k = 0; face->texturePos && k < face->nbPoints; k++)
    if (face->texturePos[k].u < 0 || face->texturePos[k].u >= r->nbUvs) return 0;
  return 1;
}

/* Resolves the face's numbers against the lists read so far (at least one
   vertex), gives it its rasteriser, colours, normal and plane distance. */
static void wobjFinishFace(wobjReaderDef *r, face3dDef *face) {
  for (int k = 0; k < face->nbPoints; k++) face->points[k] = wobjLimit(face->points[k], r->nbPoints);
  if (face->normals && r->nbNormals == 0) {
    gFree(face->normals);
    face->normals = NULL;
  }
  for (int k = 0; face->normals && k < face->nbPoints; k++)
    face->normals[k] = wobjLimit(face->normals[k], r->nbNormals);
  if (face->texturePos) {
    const midmapDef *map = r->maps[face->texture];
    for (int k = 0; k < face->nbPoints; k++) {
      texturePosDef *pos = &face->texturePos[k];
      if (r->nbUvs == 0) {
        pos->u = pos->v = 0;
        continue;
      }
      int t = wobjLimit(pos->u, r->nbUvs);
      pos->u = wobjTrunc((double)map->width * r->uvs[2 * t]);
      pos->v = wobjTrunc((double)map->height * r->uvs[2 * t + 1]);
    }
  }
  face->drawFunc = face->texturePos ? (face->normals ? draw3dFaceTexturePhong : draw3dFaceTextureFlat)
                                    : (face->normals ? draw3dFacePhong : draw3dFaceFlat);
  face->ambient = 70;
  face->diffuse = 160;
  face->thirdLevel = 20;
  face->red = face->material->diffuseColor[0];
  face->green = face->material->diffuseColor[1];
  face->blue = face->material->diffuseColor[2];
  face->color = (unsigned char)RGBToColor(face->red, face->green, face->blue);
  face->material->exported = 1;
  r->vertices.points = r->points;
  r->vertices.nbPoints = r->nbPoints;
  initFace3dPlane(&r->vertices, face);
}

/* One "f" line (text: what follows the keyword): corners as in the file,
   the face finished at once when its numbers name entries already read,
   else its numbers kept until the whole file is read. */
static void wobjReadFace(wobjReaderDef *r, const char *text) {
  int n = 0;
  for (const char *p = text; *p;) {
    while (wobjBlank(*p)) p++;
    if (!*p) break;
    n++;
    while (*p && !wobjBlank(*p)) p++;
  }
  if (n < 3) return;
  if (!xchgGrow((void **)&r->faces, &r->capFaces, (long long)r->nbFaces + 1, (int)sizeof(face3dDef)) ||
      !(r->faces[r->nbFaces].points = (int *)xchgNewCorners(r->pool, n, (int)sizeof(int)))) {
    r->failed = 1;
    return;
  }
  face3dDef *face = &r->faces[r->nbFaces];
  int *points = face->points;
  *face = *r->defaults;
  face->points = points;
  face->nbPoints = n;
  r->nbFaces++;
  wobjMaterialDef *entry = r->current;
  const char *p = text;
  for (int k = 0; k < n; k++) {
    while (wobjBlank(*p)) p++;
    const char *parts[3];
    int nbParts = wobjSplitCorner(p, parts, &p);
    int c = wobjMirroredCorner(k, n);
    face->points[c] = wobjIndex(parts[0], r->nbPoints);
    if (k == 0 && nbParts >= 2 && nbParts <= 3 && entry->map && wobjPartText(parts[1])) {
      face->texture = entry->textureIndex;
      face->texturePos = (texturePosDef *)xchgNewCorners(r->pool, n, (int)sizeof(texturePosDef));
    }
    if (k == 0 && nbParts == 3 && wobjPartText(parts[2]))
      face->normals = (int *)xchgNewCorners(r->pool, n, (int)sizeof(int));
    /* A corner without the part, or with too many parts, takes the first
       coordinate or normal, as an empty part does. */
    if (face->texturePos) face->texturePos[c].u = nbParts >= 2 && nbParts <= 3 ? wobjIndex(parts[1], r->nbUvs) : 0;
    if (face->normals) face->normals[c] = nbParts == 3 ? wobjIndex(parts[2], r->nbNormals) : 0;
  }
  face->material = entry->material;
  if (wobjFaceReady(r, face)) {
    wobjFinishFace(r, face);
  } else if (xchgGrow((void **)&r->waiting, &r->capWaiting, (long long)r->nbWaiting + 1, (int)sizeof(int))) {
    r->waiting[r->nbWaiting++] = r->nbFaces - 1;
  } else {
    r->failed = 1;
  }
}

/* The entry whose material is named name (the one made last first), or the
   default entry. */
static wobjMaterialDef *wobjFindEntry(const wobjReaderDef *r, const char *name) {
  for (listDef *node = r->entries; node; node = node->next) {
    wobjMaterialDef *entry = (wobjMaterialDef *)node->element;
    if (entry->material->name && strcmp(entry->material->name, name) == 0) return entry;
  }
  return r->defaultEntry;
}

static int wobjAddPoint(point3dDef **array, int *count, int *capacity, const char *text) {
  if (!xchgGrow((void **)array, capacity, (long long)*count + 1, (int)sizeof(point3dDef))) return 0;
  point3dDef *point = &(*array)[(*count)++];
  memset(point, 0, sizeof *point);
  float v[3];
  wobjFloats(text, v, 3);
  point->local.x = v[0];
  point->local.y = v[1];
  point->local.z = -v[2];
  return 1;
}

static void wobjReadLine(wobjReaderDef *r, char *line) {
  line = xchgSkipBlanks(line);
  char *rest;
  switch (line[0]) {
    case 'v':
      if (line[1] == ' ' || line[1] == '\t') {
        if (!wobjAddPoint(&r->points, &r->nbPoints, &r->capPoints, line + 2)) r->failed = 1;
      } else if (line[1] == 'n' && (line[2] == ' ' || line[2] == '\t')) {
        if (!wobjAddPoint(&r->normals, &r->nbNormals, &r->capNormals, line + 3)) r->failed = 1;
      } else if (line[1] == 't' && (line[2] == ' ' || line[2] == '\t')) {
        if (!xchgGrow((void **)&r->uvs, &r->capUvs, 2LL * r->nbUvs + 2, (int)sizeof(float))) {
          r->failed = 1;
          break;
        }
        float v[2];
        wobjFloats(line + 3, v, 2);
        r->uvs[2 * r->nbUvs] = v[0];
        r->uvs[2 * r->nbUvs + 1] = 1 - v[1];
        r->nbUvs++;
      }
      break;
    case 'f':
      if (wobjBlank(line[1])) wobjReadFace(r, line + 2);
      break;
    case 'm':
      if (wobjKeyword(line, "mtllib", &rest) && *rest) {
        char *mtlPath = wobjJoin(r->folder, rest);
        wobjLoadMtl(r, mtlPath);
        gFree(mtlPath);
      }
      break;
    case 'u':
      if (wobjKeyword(line, "usemtl", &rest)) r->current = wobjFindEntry(r, rest);
      break;
    default: break;
  }
}

/* Finishes the faces left waiting for entries read after them, or drops
   every face when the file has no vertex to use. */
static void wobjFinishFaces(wobjReaderDef *r) {
  if (r->nbPoints == 0) {
    for (int f = 0; f < r->nbFaces; f++) freeFace3d(&r->faces[f]);
    r->nbFaces = 0;
    return;
  }
  for (int i = 0; i < r->nbWaiting; i++) wobjFinishFace(r, &r->faces[r->waiting[i]]);
}

static void wobjFreeReader(wobjReaderDef *r) {
  /* Materials no face took are freed; the flag marking the others goes. */
  for (listDef *node = r->entries; node; node = node->next) {
    rawMaterialDef *material = ((wobjMaterialDef *)node->element)->material;
    if (material->exported || material == &defaultMat)
      material->exported = 0;
    else
      freeRawMaterial(material);
  }
  freeListAndElems(&r->entries, wobjFreeMaterialEntry);
  for (int f = 0; f < r->nbFaces; f++) freeFace3d(&r->faces[f]);
  for (int t = 0; t < r->nbMaps; t++) freeMidmap(r->maps[t]);
  if (r->maps) gFree(r->maps);
  if (r->faces) gFree(r->faces);
  if (r->points) gFree(r->points);
  if (r->normals) gFree(r->normals);
  if (r->uvs) gFree(r->uvs);
  if (r->waiting) gFree(r->waiting);
  gFree(r->defaults);
  gPoolClose(r->pool);
}

static void wobjStart(wobjReaderDef *r, const char *folder) {
  memset(r, 0, sizeof *r);
  r->folder = folder;
  r->defaults = newFace3d(1);
  r->pool = gPoolOpen();
  r->defaultEntry = wobjNewEntry(&defaultMat);
  addElem(&r->entries, r->defaultEntry);
  r->current = r->defaultEntry;
}

/* Reads the lines of text (size bytes, a zero byte after them): each line
   whole, whatever its length, and the last one also without a line end,
   since a line cut in two or left out would lose its face or vertex. */
static void wobjReadText(wobjReaderDef *r, char *text, size_t size) {
  xchgLinesDef lines;
  xchgLinesInit(&lines, text, size);
  for (char *line; !r->failed && (line = xchgNextLine(&lines));) wobjReadLine(r, line);
}

/* The mesh of what was read, null when it could not be held; the reader
   is freed either way. */
static obj3dDef *wobjEnd(wobjReaderDef *r) {
  if (r->failed) {
    /* faces finished so far marked their materials taken: none is now */
    for (int f = 0; f < r->nbFaces; f++) r->faces[f].material->exported = 0;
    wobjFreeReader(r);
    return NULL;
  }
  obj3dDef *mesh = xchgNewMesh();
  mesh->points = r->points;
  mesh->nbPoints = r->nbPoints;
  wobjFinishFaces(r);
  mesh->normals = r->normals;
  mesh->nbNormals = r->nbNormals;
  mesh->faces = r->faces;
  mesh->nbFaces = r->nbFaces;
  mesh->textures = r->maps;
  mesh->nbTextures = r->nbMaps;
  r->points = r->normals = NULL;
  r->faces = NULL;
  r->maps = NULL;
  r->nbFaces = r->nbMaps = 0;
  wobjFreeReader(r);
  if (mesh->nbFaces == 0 && mesh->faces) {
    gFree(mesh->faces);
    mesh->faces = NULL;
  }
  initObj3dBoundingSphere(mesh);
  return mesh;
}

obj3dDef *readWObj3dText(char *text, size_t size, const char *folder) {
  wobjReaderDef r;
  wobjStart(&r, folder);
  wobjReadText(&r, text, size);
  return wobjEnd(&r);
}

/* A file is read through a window of this many bytes, larger only for a
   longer line: the text of a big model never sits in memory whole, and the
   window's pages, touched once, take every block of it. */
#define WOBJ_WINDOW ((size_t)1 << 20)

/* The last line end (line feed or carriage return) in text, null if none. */
static char *wobjLastLineEnd(char *text, size_t size) {
  for (char *p = text + size; p > text; p--)
    if (p[-1] == '\n' || p[-1] == '\r') return p - 1;
  return NULL;
}

/* Reads the length bytes of file line by line; 0 when they cannot all be
   read. A line end split between windows (a carriage return closing one,
   its line feed opening the next) reads as an empty line in between, which
   says nothing. */
static int wobjReadFile(wobjReaderDef *r, FILE *file, size_t length) {
  size_t capacity = length < WOBJ_WINDOW ? length : WOBJ_WINDOW;
  if (capacity == 0) return 1;
  /* one line may take the whole file: its length decides the window's */
  char *window = (char *)gTryMallocArray((long long)capacity + 1, 1);
  if (!window) return 0;
  size_t held = 0, left = length; /* held: bytes of unread lines at the window's start */
  int ok = 1;
  while (ok && !r->failed && (left > 0 || held > 0)) {
    if (held == capacity) {
      /* one line fills the window; the file is longer than it */
      size_t wider = capacity * 2 < length ? capacity * 2 : length;
      char *grown = (char *)gTryReallocArray(window, (long long)wider + 1, 1);
      if (!grown) {
        ok = 0;
        break;
      }
      window = grown;
      capacity = wider;
    }
    size_t want = capacity - held < left ? capacity - held : left;
    if (want > 0 && fread(window + held, 1, want, file) != want) {
      ok = 0;
      break;
    }
    left -= want;
    held += want;
    size_t cut = held;
    if (left > 0) {
      char *lineEnd = wobjLastLineEnd(window, held);
      if (!lineEnd) continue;
      cut = (size_t)(lineEnd - window) + 1;
    }
    char after = window[cut];
    window[cut] = 0;
    wobjReadText(r, window, cut);
    window[cut] = after;
    memmove(window, window + cut, held - cut);
    held -= cut;
  }
  gFree(window);
  return ok;
}

obj3dDef *loadWObj3dObjects(const char *path, char **nameOut) {
  if (nameOut) *nameOut = NULL;
  int64_t length = 0;
  FILE *file = xchgOpenText(path, &length);
  if (!file) return NULL;
  char *folder = gStrdup(filePath(path));
  wobjReaderDef r;
  wobjStart(&r, folder);
  if (!wobjReadFile(&r, file, (size_t)length)) r.failed = 1;
  fclose(file);
  obj3dDef *mesh = wobjEnd(&r);
  gFree(folder);
  return mesh;
}

/* ---- writing ---- */

/* Writes text with every control character, and every blank unless
   blanks are kept, made "_", so that it stays on its line (and one word). */
static void wobjWriteText(FILE *file, const char *text, int keepBlanks) {
  for (const unsigned char *p = (const unsigned char *)text; *p; p++)
    fputc(*p < ' ' || *p == 127 || (*p == ' ' && !keepBlanks) ? '_' : *p, file);
}

static void wobjWriteWord(FILE *file, const char *text) { wobjWriteText(file, text, 0); }

/* The map of a textured face, null for an untextured one. */
static const midmapDef *wobjFaceMap(const obj3dDef *mesh, const face3dDef *face) {
  if (face->texture < 0 || face->texture >= mesh->nbTextures || !mesh->textures || !face->texturePos) return NULL;
  return mesh->textures[face->texture];
}

static const rawMaterialDef *wobjFaceMaterial(const face3dDef *face) {
  return face->material ? face->material : &defaultMat;
}

/* The entries of every face: one per distinct (material id, map), numbered
   from 0 in order of first use, the last made at the head of the list.
   faceData[m] receives per face of mesh m its entry number and the number
   of its first "vt" line (from 0). */
static void wobjMakeEntries(listDef *meshes, listDef **entries, int **faceData) {
  int count = 0, vt = 0, m = 0;
  wobjMaterialDef *last = NULL;
  for (listDef *node = meshes; node; node = node->next, m++) {
    const obj3dDef *mesh = (const obj3dDef *)node->element;
    faceData[m] = NULL;
    if (!mesh || mesh->nbFaces <= 0) continue;
    faceData[m] = (int *)gMallocArray((long long)2 * mesh->nbFaces, sizeof(int));
    for (int f = 0; f < mesh->nbFaces; f++) {
      const face3dDef *face = &mesh->faces[f];
      const rawMaterialDef *material = wobjFaceMaterial(face);
      const midmapDef *map = wobjFaceMap(mesh, face);
      if (!last || last->material->id != material->id || last->map != map) {
        last = NULL;
        for (listDef *e = *entries; e && !last; e = e->next) {
          wobjMaterialDef *entry = (wobjMaterialDef *)e->element;
          if (entry->material->id == material->id && entry->map == map) last = entry;
        }
        if (!last) {
          last = wobjNewEntry((rawMaterialDef *)material);
          last->map = (midmapDef *)map;
          last->number = count++;
          if (map) {
            char name[32];
            snprintf(name, sizeof name, "tex%02d.tga", last->number);
            last->fileName = gStrdup(name);
          }
          addElem(entries, last);
        }
      }
      faceData[m][2 * f] = last->number;
      faceData[m][2 * f + 1] = vt;
      if (map) vt += face->nbPoints;
    }
  }
}

/* The MTL file and the entries' images in folder; 1 when all were written. */
static int wobjSaveMtl(const char *mtlPath, const char *folder, listDef *entries) {
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, mtlPath, "w");
  if (!file) return 0;
  fputs("# generated by Trelliant\n# \n", file);
  for (listDef *node = entries; node; node = node->next) {
    const wobjMaterialDef *entry = (const wobjMaterialDef *)node->element;
    const rawMaterialDef *m = entry->material;
    fputs("newmtl ", file);
    wobjWriteWord(file, m->name ? m->name : "");
    fprintf(file, "%02d\n", entry->number);
    fprintf(file, "Ka %f %f %f\n", m->ambientColor[0] / 255.0, m->ambientColor[1] / 255.0, m->ambientColor[2] / 255.0);
    fprintf(file, "Kd %f %f %f\n", m->diffuseColor[0] / 255.0, m->diffuseColor[1] / 255.0, m->diffuseColor[2] / 255.0);
    fprintf(file, "Ks %f %f %f\n", m->specularColor[0] / 255.0, m->specularColor[1] / 255.0,
            m->specularColor[2] / 255.0);
    fprintf(file, "Ns %d\n", m->shininess);
    if (entry->map) fprintf(file, "map_Kd %s\n", entry->fileName);
    fputs("\n", file);
  }
  int ok = safeFileClose(&sf);
  for (listDef *node = entries; ok && node; node = node->next) {
    const wobjMaterialDef *entry = (const wobjMaterialDef *)node->element;
    if (!entry->map) continue;
    rasterDef *raster = midmapToRaster(entry->map);
    char *imagePath = wobjJoin(folder, entry->fileName);
    ok = raster && writeTgaFile(raster, imagePath);
    gFree(imagePath);
    if (raster) freeRaster(raster);
  }
  return ok;
}

/* One corner of a face, numbered in the whole file. */
static void wobjWriteCorner(FILE *file, const obj3dDef *mesh, const face3dDef *face, int k, int vertexBase,
                            int normalBase, int vtFirst, int textured) {
  int hasNormals = face->normals && mesh->nbNormals > 0;
  int v = face->points[k] + 1 + vertexBase;
  if (textured && hasNormals)
    fprintf(file, "%d/%d/%d ", v, vtFirst + k + 1, face->normals[k] + 1 + normalBase);
  else if (textured)
    fprintf(file, "%d/%d ", v, vtFirst + k + 1);
  else if (hasNormals)
    fprintf(file, "%d//%d ", v, face->normals[k] + 1 + normalBase);
  else
    fprintf(file, "%d ", v);
}

static void wobjWriteGroups(FILE *file, listDef *meshes, listDef *names, listDef *entries, int **faceData) {
  for (listDef *e = entries; e; e = e->next) {
    const wobjMaterialDef *entry = (const wobjMaterialDef *)e->element;
    int vertexBase = 0, normalBase = 0, m = 0;
    listDef *name = names;
    for (listDef *node = meshes; node; node = node->next, m++) {
      const obj3dDef *mesh = (const obj3dDef *)node->element;
      fputs("g ", file);
      if (name && name->element) {
        wobjWriteWord(file, (const char *)name->element);
        fprintf(file, "_%d\n", entry->number);
      } else {
        fprintf(file, "obj%d_%d\n", m, entry->number);
      }
      if (name) name = name->next;
      fputs("usemtl ", file);
      wobjWriteWord(file, entry->material->name ? entry->material->name : "");
      fprintf(file, "%02d\n", entry->number);
      for (int f = 0; mesh && f < mesh->nbFaces; f++) {
        if (faceData[m][2 * f] != entry->number) continue;
        const face3dDef *face = &mesh->faces[f];
        int textured = wobjFaceMap(mesh, face) != NULL;
        fputs("f ", file);
        for (int k = 0; k < face->nbPoints; k++)
          wobjWriteCorner(file, mesh, face, wobjMirroredCorner(k, face->nbPoints), vertexBase, normalBase,
                          faceData[m][2 * f + 1], textured);
        fputs("\n", file);
      }
      if (mesh) {
        vertexBase += mesh->nbPoints;
        normalBase += mesh->nbNormals;
      }
    }
  }
}

static void wobjWriteVertices(FILE *file, listDef *meshes) {
  for (listDef *node = meshes; node; node = node->next) {
    const obj3dDef *mesh = (const obj3dDef *)node->element;
    for (int i = 0; mesh && i < mesh->nbPoints; i++) {
      const vector3d *p = &mesh->points[i].local;
      fprintf(file, "v %f %f %f\n", p->x, p->y, -p->z);
    }
  }
  fputs("\n", file);
  for (listDef *node = meshes; node; node = node->next) {
    const obj3dDef *mesh = (const obj3dDef *)node->element;
    for (int i = 0; mesh && i < mesh->nbNormals; i++) {
      const vector3d *n = &mesh->normals[i].local;
      fprintf(file, "vn %f %f %f\n", n->x, n->y, -n->z);
    }
  }
  fputs("\n", file);
  for (listDef *node = meshes; node; node = node->next) {
    const obj3dDef *mesh = (const obj3dDef *)node->element;
    for (int f = 0; mesh && f < mesh->nbFaces; f++) {
      const face3dDef *face = &mesh->faces[f];
      const midmapDef *map = wobjFaceMap(mesh, face);
      for (int k = 0; map && k < face->nbPoints; k++)
        fprintf(file, "vt %f %f\n", (double)face->texturePos[k].u / map->width,
                1.0 - (double)face->texturePos[k].v / map->height);
    }
  }
  fputs("\n", file);
}

int saveWObj3dObjects(const char *path, listDef *meshes, listDef *names) {
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, path, "w");
  if (!file) return 0;
  const char *base = fileWithoutSuffix(path);
  size_t size = strlen(base) + 5;
  char *mtlPath = (char *)gMalloc((int)size);
  snprintf(mtlPath, size, "%s.mtl", base);
  char *folder = gStrdup(filePath(path));
  int nbMeshes = nbElem(meshes);
  int **faceData = (int **)gMallocArray((nbMeshes > 0 ? nbMeshes : 1), sizeof(int *));
  listDef *entries = NULL;
  wobjMakeEntries(meshes, &entries, faceData);
  int ok = wobjSaveMtl(mtlPath, folder, entries);
  if (ok) {
    fputs("# generated by Trelliant\n# \nmtllib ", file);
    wobjWriteText(file, fileWithoutPath(mtlPath), 1);
    fputs("\n", file);
    wobjWriteVertices(file, meshes);
    wobjWriteGroups(file, meshes, names, entries, faceData);
  } else {
    safeFileFail(&sf);
  }
  ok = safeFileClose(&sf) && ok;
  for (int m = 0; m < nbMeshes; m++)
    if (faceData[m]) gFree(faceData[m]);
  gFree(faceData);
  freeListAndElems(&entries, wobjFreeMaterialEntry);
  gFree(folder);
  gFree(mtlPath);
  return ok;
}
