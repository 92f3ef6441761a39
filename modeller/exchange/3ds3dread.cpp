/* The 3DS reader: chunks parsed from the whole file in memory, every length,
   count and index checked against the chunk that holds it. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3ds3d.h"
#include "3dobject.h"
#include "3dface.h"
#include "3dproject.h"
#include "color.h"
#include "meshxchg.h"
#include "meshface.h"
#include "midmap.h"
#include "raster.h"
#include "util.h"
#include "wholefile.h"
#include "zkmem.h"

/* One material entry as read. */
typedef struct {
  char name[256];
  int ambient, diffuse, specular; /* 0x00RRGGBB */
  float shininess;                /* percentage x 100 */
  float transparency;             /* fraction */
  int texture;                    /* 1 with a map */
  char textureName[256];
  midmapDef *map;
  rawMaterialDef *raw;
  int used; /* some face points at raw */
} material3dsDef;

/* A material group waiting for the end of its mesh. */
typedef struct {
  material3dsDef *material;
  int count;
  int *faces;
} group3dsDef;

typedef struct {
  size_t start, end;
  unsigned id;
} chunk3dsDef;

/* The reader's state over one file. */
typedef struct {
  const unsigned char *data;
  size_t size;
  size_t pos;
  const char *folder;
  int textureSearch;
  texture3dsSearchFunc search;
  listDef *materials; /* material3dsDef, newest first */
  obj3dDef *object;   /* being filled */
  char name[256];
  int nbMapping;
  float *mapping;  /* u, v per vertex */
  listDef *groups; /* group3dsDef of the current mesh */
  listDef *objects, *names;
  memPoolDef *pool; /* the faces' corner arrays */
  /* Corners checked against the points as the faces are read: which
     points they name (one byte each), how many distinct, and whether one
     names no point. Stale once either array is read again after the
     other: then the mesh's end checks them in a pass of its own. */
  unsigned char *named;
  int nbNamed, badCorner, cornersChecked;
  int status;
} data3dsDef;

/* Little-endian numbers at p, whose room the caller has checked. */
static unsigned wordAt(const unsigned char *p) { return p[0] | (unsigned)p[1] << 8; }

static float floatAt(const unsigned char *p) {
  uint32_t bits = p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

/* Values past end give 0 and the status 3. */
static unsigned readWord(data3dsDef *d, size_t end) {
  if (d->pos + 2 > end) {
    d->status = LOAD3DS_BAD_DATA;
    d->pos = end;
    return 0;
  }
  unsigned v = d->data[d->pos] | (unsigned)d->data[d->pos + 1] << 8;
  d->pos += 2;
  return v;
}

static uint32_t readDWord(data3dsDef *d, size_t end) {
  if (d->pos + 4 > end) {
    d->status = LOAD3DS_BAD_DATA;
    d->pos = end;
    return 0;
  }
  const unsigned char *p = d->data + d->pos;
  d->pos += 4;
  return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static float readFloat(data3dsDef *d, size_t end) {
  uint32_t bits = readDWord(d, end);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

/* A zero-ended string into out (cut to 255 bytes); one without its zero
   before end sets the status 3. */
static void readString(data3dsDef *d, size_t end, char out[256]) {
  size_t n = 0;
  while (d->pos < end && d->data[d->pos]) {
    if (n < 255) out[n++] = (char)d->data[d->pos];
    d->pos++;
  }
  out[n] = 0;
  if (d->pos >= end) {
    d->status = LOAD3DS_BAD_DATA;
    return;
  }
  d->pos++;
}

/* The next child header inside parentEnd: 0 at the end of the parent, or
   with the status 3 when the header or its length do not fit. */
static int startChunk(data3dsDef *d, size_t parentEnd, chunk3dsDef *c) {
  if (d->status == LOAD3DS_BAD_DATA || d->pos + 6 > parentEnd) return 0;
  c->start = d->pos;
  c->id = readWord(d, parentEnd);
  uint32_t length = readDWord(d, parentEnd);
  if (length < 6 || length > parentEnd - c->start) {
    d->status = LOAD3DS_BAD_DATA;
    return 0;
  }
  c->end = c->start + length;
  return 1;
}

static void endChunk(data3dsDef *d, const chunk3dsDef *c) { d->pos = c->end; }

/* value truncated to 0..255; the small bias reads 204 / 255 x 255 back as
   204, not 203.99998. */
static int byteOf(float value) {
  float v = value + 1e-3f;
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : (int)v;
}

static int colorByte(float value) { return byteOf(value * 255.0f); }

static void parseColor(data3dsDef *d, const chunk3dsDef *parent, int *out) {
  chunk3dsDef c;
  if (!startChunk(d, parent->end, &c)) return;
  int r = 0, g = 0, b = 0;
  if (c.id == C3DS_COLOR_F) {
    r = colorByte(readFloat(d, c.end));
    g = colorByte(readFloat(d, c.end));
    b = colorByte(readFloat(d, c.end));
  } else if (c.id == C3DS_COLOR_24) {
    if (c.end - d->pos >= 3) {
      r = d->data[d->pos];
      g = d->data[d->pos + 1];
      b = d->data[d->pos + 2];
    } else {
      d->status = LOAD3DS_BAD_DATA;
    }
  }
  endChunk(d, &c);
  *out = r << 16 | g << 8 | b;
}

static float parsePercentage(data3dsDef *d, const chunk3dsDef *parent) {
  chunk3dsDef c;
  if (!startChunk(d, parent->end, &c)) return 0;
  float value = 0;
  if (c.id == C3DS_PERCENT_I)
    value = (float)(int16_t)readWord(d, c.end) / 100.0f;
  else if (c.id == C3DS_PERCENT_F)
    value = readFloat(d, c.end);
  endChunk(d, &c);
  return value == value ? value : 0;
}

/* folder joined with the file's texture name; a name in the other kind of
   slashes, an absolute one or one that climbs out with ".." is taken by
   its last component. */
static char *texturePath(const char *folder, const char *name) {
  const char *base = name;
  const char *back = strrchr(base, '\\');
  if (back) base = back + 1;
  base = xchgNameBeside(base);
  size_t size = strlen(folder) + strlen(base) + 1;
  char *path = (char *)gMalloc((int)size);
  snprintf(path, size, "%s%s", folder, base);
  return path;
}

static void parseMatTextureEntry(data3dsDef *d, const chunk3dsDef *parent, material3dsDef *m) {
  chunk3dsDef c;
  while (startChunk(d, parent->end, &c)) {
    if (c.id == C3DS_MAT_MAPNAME) readString(d, c.end, m->textureName);
    endChunk(d, &c);
  }
  if (m->map) freeMidmap(m->map);
  m->map = NULL;
  rasterDef *raster = NULL;
  if (m->textureName[0]) {
    char *path = texturePath(d->folder, m->textureName);
    raster = loadRaster(path);
    gFree(path);
    if (!raster && d->textureSearch && d->search) {
      char *chosen = d->search(m->textureName);
      if (chosen) {
        raster = loadRaster(chosen);
        gFree(chosen);
      }
    }
  }
  if (raster) {
    m->map = newMidmap(raster, MIDMAP_CANVAS);
    freeRaster(raster);
  }
  if (!m->map) m->texture = 0;
}

static void parseMatEntry(data3dsDef *d, const chunk3dsDef *parent) {
  material3dsDef *m = (material3dsDef *)gMalloc((int)sizeof(material3dsDef));
  memset(m, 0, sizeof *m);
  addElem(&d->materials, m);
  chunk3dsDef c;
  while (startChunk(d, parent->end, &c)) {
    switch (c.id) {
      case C3DS_MAT_NAME: readString(d, c.end, m->name); break;
      case C3DS_MAT_AMBIENT: parseColor(d, &c, &m->ambient); break;
      case C3DS_MAT_DIFFUSE: parseColor(d, &c, &m->diffuse); break;
      case C3DS_MAT_SPECULAR: parseColor(d, &c, &m->specular); break;
      case C3DS_MAT_SHININESS: m->shininess = parsePercentage(d, &c) * 100.0f; break;
      case C3DS_MAT_TRANSPARENCY: m->transparency = parsePercentage(d, &c); break;
      case C3DS_MAT_TEXMAP:
      case C3DS_MAT_TEXMAP_ALT:
        m->texture = 1;
        parseMatTextureEntry(d, &c, m);
        break;
      default: break;
    }
    endChunk(d, &c);
  }
  rawMaterialDef *raw = (rawMaterialDef *)gMalloc((int)sizeof(rawMaterialDef));
  memset(raw, 0, sizeof *raw);
  raw->name = gStrdup(m->name);
  const int colors[3] = {m->ambient, m->diffuse, m->specular};
  unsigned char *bytes[3] = {raw->ambientColor, raw->diffuseColor, raw->specularColor};
  for (int i = 0; i < 3; i++) {
    bytes[i][0] = (unsigned char)(colors[i] >> 16);
    bytes[i][1] = (unsigned char)(colors[i] >> 8);
    bytes[i][2] = (unsigned char)colors[i];
  }
  raw->shininess = (unsigned char)byteOf(m->shininess);
  raw->transparency = (unsigned char)colorByte(m->transparency);
  m->raw = raw;
}

static material3dsDef *getMaterial(data3dsDef *d, const char *name) {
  for (listDef *n = d->materials; n; n = n->next) {
    material3dsDef *m = (material3dsDef *)n->element;
    if (!strcmp(m->name, name)) return m;
  }
  return NULL;
}

/* A 16-bit count of records of size bytes that must fit before end; 0 sets
   the status 4, too many for the chunk the status 3. */
static int readCount(data3dsDef *d, size_t end, int size) {
  unsigned count = readWord(d, end);
  if (d->status == LOAD3DS_BAD_DATA) return 0;
  if (count == 0) {
    d->status = LOAD3DS_EMPTY;
    return 0;
  }
  if ((size_t)count * (size_t)size > end - d->pos) {
    d->status = LOAD3DS_BAD_DATA;
    return 0;
  }
  return (int)count;
}

/* Each point is written once, whole: a large mesh's fresh array is not
   cleared first and then filled again. readCount has checked the room; the
   chunk's end is where reading goes on. */
static void parsePointArray(data3dsDef *d, const chunk3dsDef *c) {
  int count = readCount(d, c->end, 12);
  if (!count) return;
  obj3dDef *o = d->object;
  point3dDef *points = (point3dDef *)gTryMallocArray(count, sizeof(point3dDef));
  if (!points) {
    d->status = LOAD3DS_EMPTY;
    return;
  }
  if (o->points) gFree(o->points);
  o->points = points;
  o->nbPoints = count;
  const unsigned char *p = d->data + d->pos;
  point3dDef point;
  memset(&point, 0, sizeof point);
  for (int i = 0; i < count; i++, p += 12) {
    point.local.x = floatAt(p);
    point.local.y = floatAt(p + 4);
    point.local.z = floatAt(p + 8);
    o->points[i] = point;
  }
  d->cornersChecked = 0;
}

static void parseMappingCoords(data3dsDef *d, const chunk3dsDef *c) {
  int count = readCount(d, c->end, 8);
  if (!count) return;
  float *mapping = (float *)gTryMallocArray((long long)count * 2, sizeof(float));
  if (!mapping) {
    d->status = LOAD3DS_EMPTY;
    return;
  }
  if (d->mapping) gFree(d->mapping);
  d->mapping = mapping;
  d->nbMapping = count;
  const unsigned char *p = d->data + d->pos;
  for (int i = 0; i < 2 * count; i++) d->mapping[i] = floatAt(p + 4 * i);
}

/* Notes that a corner names vertex v of the current mesh. */
static void nameCorner(data3dsDef *d, int v) {
  if (v >= d->object->nbPoints) {
    d->badCorner = 1;
  } else if (!d->named[v]) {
    d->named[v] = 1;
    d->nbNamed++;
  }
}

/* Forgets the corners noted; the table then covers the current points. */
static void clearNamed(data3dsDef *d) {
  if (d->named) gFree(d->named);
  int count = d->object->nbPoints;
  d->named = count > 0 ? (unsigned char *)gMalloc(count) : NULL;
  if (d->named) memset(d->named, 0, (size_t)count);
  d->nbNamed = d->badCorner = 0;
}

static void freeGroup(void *element) {
  group3dsDef *g = (group3dsDef *)element;
  if (g->faces) gFree(g->faces);
  gFree(g);
}

static void parseObjMatGroup(data3dsDef *d, const chunk3dsDef *c) {
  char name[256];
  readString(d, c->end, name);
  unsigned count = readWord(d, c->end);
  if (d->status == LOAD3DS_BAD_DATA) return;
  if ((size_t)count * 2 > c->end - d->pos) {
    d->status = LOAD3DS_BAD_DATA;
    return;
  }
  material3dsDef *m = getMaterial(d, name);
  if (!m || count == 0) return;
  group3dsDef *g = (group3dsDef *)gMalloc((int)sizeof(group3dsDef));
  g->material = m;
  g->count = (int)count;
  g->faces = (int *)gMallocArray((int)count, sizeof(int));
  for (unsigned i = 0; i < count; i++) g->faces[i] = (int)readWord(d, c->end);
  addElemAtEnd(&d->groups, g);
}

static void parseFaceArray(data3dsDef *d, const chunk3dsDef *c) {
  int count = readCount(d, c->end, 8);
  if (!count) return;
  obj3dDef *o = d->object;
  face3dDef *faces = xchgNewFaces(count);
  if (!faces) {
    d->status = LOAD3DS_EMPTY;
    return;
  }
  if (o->faces) {
    for (int f = 0; f < o->nbFaces; f++) freeFace3d(&o->faces[f]);
    gFree(o->faces);
  }
  o->faces = faces;
  o->nbFaces = count;
  /* the corners are checked as they come against the points read so far
     (none: each is then past them); points read later check them again */
  clearNamed(d);
  d->cornersChecked = 1;
  const unsigned char *p = d->data + d->pos;
  for (int f = 0; f < count; f++, p += 8) {
    face3dDef *face = &o->faces[f];
    int a = (int)wordAt(p), b = (int)wordAt(p + 2), cc = (int)wordAt(p + 4);
    unsigned flags = wordAt(p + 6);
    face->nbPoints = 3;
    face->points = (int *)xchgNewCorners(d->pool, 3, (int)sizeof(int));
    face->points[0] = a;
    face->points[1] = flags == 7 ? b : cc;
    face->points[2] = flags == 7 ? cc : b;
    nameCorner(d, a);
    nameCorner(d, b);
    nameCorner(d, cc);
  }
  d->pos += (size_t)count * 8;
  chunk3dsDef child;
  while (startChunk(d, c->end, &child)) {
    if (child.id == C3DS_FACE_MATERIAL) parseObjMatGroup(d, &child);
    endChunk(d, &child);
  }
}

/* Texel of a mapping coordinate along a side of size texels, truncated
   toward zero (a small bias reads our own u / (size - 1) back exactly);
   tiled coordinates stay outside the map, limited to what an int holds. */
static int texel(float value, int size) {
  float t = value * (float)(size > 1 ? size - 1 : 0);
  t += t >= 0 ? 0.01f : -0.01f;
  if (!(t == t)) return 0;
  const float limit = 16777216.0f;
  return t > limit ? (int)limit : t < -limit ? -(int)limit : (int)t;
}

/* The material groups, once the whole mesh is read. */
static void applyGroups(data3dsDef *d) {
  obj3dDef *o = d->object;
  for (listDef *n = d->groups; n; n = n->next) {
    group3dsDef *g = (group3dsDef *)n->element;
    material3dsDef *m = g->material;
    for (int i = 0; i < g->count; i++) {
      if (g->faces[i] >= o->nbFaces) continue;
      face3dDef *face = &o->faces[g->faces[i]];
      face->material = m->raw;
      face->red = m->ambient >> 16 & 255;
      face->green = m->ambient >> 8 & 255;
      face->blue = m->ambient & 255;
      face->color = (unsigned char)RGBToColor(face->red, face->green, face->blue);
      face->ambient = ((m->ambient >> 16 & 255) + (m->ambient >> 8 & 255) + (m->ambient & 255)) / 3;
      face->diffuse = ((m->diffuse >> 16 & 255) + (m->diffuse >> 8 & 255) + (m->diffuse & 255)) / 3;
      face->thirdLevel = ((m->specular >> 16 & 255) + (m->specular >> 8 & 255) + (m->specular & 255)) / 3;
      if (m->texture != 1) continue; /* set only with a map */
      int t = 0;
      while (t < o->nbTextures && o->textures[t] != m->map) t++;
      if (t == o->nbTextures) {
        o->textures = (midmapDef **)gReallocArray(o->textures, (o->nbTextures + 1), sizeof(midmapDef *));
        o->textures[o->nbTextures++] = m->map;
      }
      face->texture = t;
      if (!face->texturePos) face->texturePos = (texturePosDef *)xchgNewCorners(d->pool, 3, (int)sizeof(texturePosDef));
      for (int k = 0; k < 3; k++) {
        int v = face->points[k];
        float u = 0, w = 0;
        if (v < d->nbMapping) {
          u = d->mapping[2 * v];
          w = d->mapping[2 * v + 1];
        }
        face->texturePos[k].u = texel(u, m->map->width);
        face->texturePos[k].v = texel(1.0f - w, m->map->height);
      }
      face->drawFunc = draw3dFaceTexture;
    }
  }
  freeListAndElems(&d->groups, freeGroup);
}

static void parseTriObject(data3dsDef *d, const chunk3dsDef *parent) {
  chunk3dsDef c;
  while (startChunk(d, parent->end, &c)) {
    switch (c.id) {
      case C3DS_POINTS: parsePointArray(d, &c); break;
      case C3DS_FACES: parseFaceArray(d, &c); break;
      case C3DS_MAPPING: parseMappingCoords(d, &c); break;
      default: break;
    }
    endChunk(d, &c);
  }
  obj3dDef *o = d->object;
  if (d->status == LOAD3DS_OK && !d->cornersChecked) {
    clearNamed(d);
    for (int f = 0; f < o->nbFaces; f++)
      for (int k = 0; k < 3; k++) nameCorner(d, o->faces[f].points[k]);
  }
  if (d->status == LOAD3DS_OK && d->badCorner) d->status = LOAD3DS_BAD_DATA;
  if (d->status == LOAD3DS_OK) applyGroups(d);
  freeListAndElems(&d->groups, freeGroup);
}

static void parseNamedObject(data3dsDef *d, const chunk3dsDef *parent) {
  obj3dDef *o = xchgNewMesh();
  d->object = o;
  readString(d, parent->end, d->name);
  chunk3dsDef c;
  /* Only the first mesh of an object is read: a second one's arrays would
     mix with the first's, faces of one indexing the points of the other. */
  while (startChunk(d, parent->end, &c)) {
    if (c.id == C3DS_TRIMESH && !o->nbPoints && !o->nbFaces) parseTriObject(d, &c);
    endChunk(d, &c);
  }
  if (o->nbPoints > 0 && d->status == LOAD3DS_OK) {
    for (int t = 0; t < o->nbTextures; t++) o->textures[t] = dupMidmap(o->textures[t]);
    /* Every corner names a point (checked above), so the check only drops
       points no corner names; with none such there is nothing to do. */
    if (d->nbNamed < o->nbPoints) obj3dCheck(o);
    /* The face normals orient the faces; the bounding sphere comes with
       the centring. */
    initObj3dNormal(o);
    addElem(&d->objects, o);
    addElem(&d->names, gStrdup(d->name));
  } else {
    /* The maps and materials still belong to the material entries. */
    o->nbTextures = 0;
    for (int f = 0; f < o->nbFaces; f++) o->faces[f].material = &defaultMat;
    xchgFreeMesh(o);
  }
  d->object = NULL;
  if (d->named) gFree(d->named);
  d->named = NULL;
  d->nbNamed = d->badCorner = d->cornersChecked = 0;
  if (d->mapping) gFree(d->mapping);
  d->mapping = NULL;
  d->nbMapping = 0;
}

static void parseMdata(data3dsDef *d, const chunk3dsDef *parent) {
  chunk3dsDef c;
  while (startChunk(d, parent->end, &c)) {
    if (c.id == C3DS_NAMED_OBJECT)
      parseNamedObject(d, &c);
    else if (c.id == C3DS_MATERIAL)
      parseMatEntry(d, &c);
    endChunk(d, &c);
  }
}

static void parse3ds(data3dsDef *d, const chunk3dsDef *parent) {
  chunk3dsDef c;
  while (startChunk(d, parent->end, &c)) {
    if (c.id == C3DS_EDIT) parseMdata(d, &c);
    endChunk(d, &c);
  }
}

/* The materials no kept face uses, and every material's map, go. */
static void freeMaterials(data3dsDef *d) {
  for (listDef *n = d->objects; n; n = n->next) {
    const obj3dDef *o = (const obj3dDef *)n->element;
    for (int f = 0; f < o->nbFaces; f++)
      if (o->faces[f].material != &defaultMat && o->faces[f].material != &defaultSmoothMat)
        o->faces[f].material->exported = 1; /* only this file's new materials */
  }
  for (listDef *n = d->materials; n; n = n->next) {
    material3dsDef *m = (material3dsDef *)n->element;
    m->used = m->raw->exported;
    m->raw->exported = 0;
  }
  for (listDef *n = d->materials; n; n = n->next) {
    material3dsDef *m = (material3dsDef *)n->element;
    if (!m->used) freeRawMaterial(m->raw);
    if (m->map) freeMidmap(m->map);
  }
  freeListAndElems(&d->materials, simpleFree);
}

static void nothing(int current, int total) {
  (void)current;
  (void)total;
}

/* The meshes' common centre to the origin. The edges of every mesh are
   found in one work room, sized by the largest: a file of many large meshes
   then has the system clear that room's pages once, not once per mesh. */
static void centre(listDef *objects) {
  vector3d sum = {0, 0, 0};
  int count = 0;
  segWorkDef work;
  memset(&work, 0, sizeof work);
  for (listDef *n = objects; n; n = n->next) {
    obj3dDef *o = (obj3dDef *)n->element;
    initSegObj3dIn(o, nothing, &work);
    obj3dFixNormals(o);
    vector3d b;
    obj3dBarycentre(o, &b);
    vectorAdd(&sum, &sum, &b);
    count++;
  }
  freeSegWork(&work);
  if (!count) return;
  matrix3d m;
  matrixSetUnit(&m);
  m.m[0][3] = -sum.x / (float)count;
  m.m[1][3] = -sum.y / (float)count;
  m.m[2][3] = -sum.z / (float)count;
  for (listDef *n = objects; n; n = n->next) {
    obj3dDef *o = (obj3dDef *)n->element;
    transformObject(o, &m);
  }
}

int read3dsData(const unsigned char *data, size_t size, const char *folder, int textureSearch,
                texture3dsSearchFunc search, listDef **objects, listDef **names) {
  data3dsDef d;
  memset(&d, 0, sizeof d);
  d.data = data;
  d.size = size;
  d.folder = folder;
  d.textureSearch = textureSearch;
  d.search = search;
  chunk3dsDef main;
  if (!startChunk(&d, size, &main)) {
    /* A main chunk cut inside its header or longer than the data is a cut
       file; anything else is not a 3DS file. */
    if (size >= 2 && data[0] == (C3DS_MAIN & 255) && data[1] == C3DS_MAIN >> 8) return LOAD3DS_BAD_DATA;
    return LOAD3DS_NOT_3DS;
  }
  if (main.id != C3DS_MAIN) return LOAD3DS_NOT_3DS;
  d.pool = gPoolOpen();
  parse3ds(&d, &main);
  gPoolClose(d.pool);
  freeMaterials(&d);
  if (d.status != LOAD3DS_OK) {
    xchgFreeMeshes(&d.objects);
    xchgFreeNames(&d.names);
    return d.status;
  }
  centre(d.objects);
  *objects = d.objects;
  *names = d.names;
  return LOAD3DS_OK;
}

int load3dsFile(const char *path, int textureSearch, texture3dsSearchFunc search, listDef **objects, listDef **names) {
  int64_t length = 0;
  FILE *file = openRegularFile(path, &length);
  if (!file) return LOAD3DS_NO_FILE;
  if (length < 0 || length > INT32_MAX - 16) {
    fclose(file);
    return LOAD3DS_NO_FILE;
  }
  unsigned char *data = (unsigned char *)gTryMallocArray(length + 1, 1);
  size_t got = data && length > 0 ? fread(data, 1, (size_t)length, file) : 0;
  fclose(file);
  if (!data) return LOAD3DS_NO_FILE;
  int status = LOAD3DS_NO_FILE;
  if (got == (size_t)length) {
    char *folder = gStrdup(filePath(path));
    status = read3dsData(data, (size_t)length, folder, textureSearch, search, objects, names);
    gFree(folder);
  }
  gFree(data);
  return status;
}
