/* LWOB files: points, surface names, polygons and surfaces, every length
   checked against its chunk and the file. */
#include "lwo3d.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "3dmat.h"
#include "color.h"
#include "meshxchg.h"
#include "wholefile.h"
#include "zkmem.h"

/* One surface: its name (in the file's bytes), colour, levels and the
   material made from them. */
typedef struct {
  const char *name;
  int nameLength;
  unsigned char red, green, blue;
  int diffuse, specular, reflection, transparency, glossiness, flags;
  rawMaterialDef *material;
} lwoSurfaceDef;

/* A cursor over bytes; every read past the end sets failed and gives 0. */
typedef struct {
  const unsigned char *p, *end;
  int failed;
} lwoCursorDef;

static int lwoHas(lwoCursorDef *c, size_t n) {
  if (c->failed || (size_t)(c->end - c->p) < n) {
    c->failed = 1;
    return 0;
  }
  return 1;
}

static unsigned lwoU16(lwoCursorDef *c) {
  if (!lwoHas(c, 2)) return 0;
  unsigned v = (unsigned)c->p[0] << 8 | c->p[1];
  c->p += 2;
  return v;
}

static uint32_t lwoU32(lwoCursorDef *c) {
  if (!lwoHas(c, 4)) return 0;
  uint32_t v = (uint32_t)c->p[0] << 24 | (uint32_t)c->p[1] << 16 | (uint32_t)c->p[2] << 8 | c->p[3];
  c->p += 4;
  return v;
}

static float lwoFloat(lwoCursorDef *c) {
  uint32_t bits = lwoU32(c);
  float v;
  memcpy(&v, &bits, sizeof v);
  return v;
}

/* A zero-ended name padded to an even length; its text stays in the data.
   Returns the name's length without the terminator. */
static const char *lwoReadString(lwoCursorDef *c, int *length) {
  const unsigned char *start = c->p;
  const unsigned char *zero = c->failed ? NULL : (const unsigned char *)memchr(start, 0, (size_t)(c->end - start));
  if (!zero) {
    c->failed = 1;
    return NULL;
  }
  size_t n = (size_t)(zero - start) + 1;
  if (n & 1) n++;
  if (!lwoHas(c, n)) return NULL;
  c->p += n;
  *length = (int)(zero - start);
  return (const char *)start;
}

/* The state of one read. */
typedef struct {
  point3dDef *points;
  int nbPoints;
  lwoSurfaceDef *surfaces;
  int nbSurfaces, capSurfaces;
  xchgNameIndexDef surfaceNames; /* a name finds its first surface */
  face3dDef *faces;
  int nbFaces, capFaces;
  int *surfaceOf; /* per face: its surface number as read */
  int capSurfaceOf;
  face3dDef *defaults;
  memPoolDef *corners; /* the faces' corner arrays */
} lwoLoadDef;

static int lwoReadPoints(lwoLoadDef *l, lwoCursorDef *c) {
  size_t count = (size_t)(c->end - c->p) / 12;
  /* 12 bytes a point in the file, more in memory */
  point3dDef *points = NULL;
  if (count > 0 && !(points = (point3dDef *)gTryMallocArray((long long)count, sizeof(point3dDef)))) return 0;
  if (l->points) gFree(l->points);
  l->points = points;
  l->nbPoints = (int)count;
  if (count == 0) return 1;
  memset(l->points, 0, count * sizeof(point3dDef));
  for (size_t i = 0; i < count; i++) {
    l->points[i].local.x = lwoFloat(c);
    l->points[i].local.y = lwoFloat(c);
    l->points[i].local.z = lwoFloat(c);
  }
  return 1;
}

static int lwoReadSurfaceNames(lwoLoadDef *l, lwoCursorDef *c) {
  while (c->p < c->end) {
    int length = 0;
    const char *name = lwoReadString(c, &length);
    if (!name) return 0;
    if (!xchgGrow((void **)&l->surfaces, &l->capSurfaces, (long long)l->nbSurfaces + 1, (int)sizeof(lwoSurfaceDef)))
      return 0;
    lwoSurfaceDef *s = &l->surfaces[l->nbSurfaces++];
    memset(s, 0, sizeof *s);
    s->name = name;
    s->nameLength = length;
    s->red = s->green = s->blue = 255;
    if (!xchgNameIndexPut(&l->surfaceNames, name, length, l->nbSurfaces - 1, 0)) return 0;
  }
  return 1;
}

/* One polygon's corners into a new face; surfaceWord receives its surface
   word. keep 0 reads and drops it. */
static int lwoReadPolygon(lwoLoadDef *l, lwoCursorDef *c, int keep, int *surfaceWord) {
  unsigned count = lwoU16(c);
  if (!lwoHas(c, 2 * (size_t)count + 2)) return 0;
  if (!keep) {
    c->p += 2 * (size_t)count;
    *surfaceWord = (int16_t)lwoU16(c);
    return 1;
  }
  if (!xchgGrow((void **)&l->faces, &l->capFaces, (long long)l->nbFaces + 1, (int)sizeof(face3dDef)) ||
      !xchgGrow((void **)&l->surfaceOf, &l->capSurfaceOf, (long long)l->nbFaces + 1, (int)sizeof(int)))
    return 0;
  face3dDef *face = &l->faces[l->nbFaces++];
  *face = *l->defaults;
  face->nbPoints = (int)count;
  face->points = count ? (int *)xchgNewCorners(l->corners, count, (int)sizeof(int)) : NULL;
  for (unsigned k = 0; k < count; k++) face->points[k] = (int)lwoU16(c);
  *surfaceWord = (int16_t)lwoU16(c);
  return 1;
}

/* Polygons; a negative surface word is followed by detail polygons, which
   are read and dropped, and the polygon takes the word's magnitude. */
static int lwoReadPolygons(lwoLoadDef *l, lwoCursorDef *c) {
  while (c->p < c->end) {
    int surface = 0;
    if (!lwoReadPolygon(l, c, 1, &surface)) return 0;
    if (surface < 0) {
      surface = -surface;
      unsigned details = lwoU16(c);
      for (unsigned i = 0; i < details; i++) {
        int dropped;
        if (!lwoReadPolygon(l, c, 0, &dropped)) return 0;
      }
    }
    l->surfaceOf[l->nbFaces - 1] = surface;
    if (c->failed) return 0;
  }
  return 1;
}

/* A signed 16-bit level; 0 when the value is shorter. */
static int lwoLevel(lwoCursorDef *c, unsigned length) { return length >= 2 ? (int16_t)lwoU16(c) : 0; }

/* The sub-chunks of a surface that hold one level, and the level each sets. */
static const struct {
  char tag[5];
  int lwoSurfaceDef::*level;
} lwoLevelTags[] = {{"DIFF", &lwoSurfaceDef::diffuse},    {"SPEC", &lwoSurfaceDef::specular},
                    {"REFL", &lwoSurfaceDef::reflection}, {"TRAN", &lwoSurfaceDef::transparency},
                    {"GLOS", &lwoSurfaceDef::glossiness}, {"FLAG", &lwoSurfaceDef::flags}};

static int lwoReadSurface(lwoLoadDef *l, lwoCursorDef *c) {
  int length = 0;
  const char *name = lwoReadString(c, &length);
  if (!name) return 0;
  int found = xchgNameIndexGet(&l->surfaceNames, name, length);
  if (found < 0) return 1; /* a surface the names did not list is skipped */
  lwoSurfaceDef *s = &l->surfaces[found];
  while (c->p < c->end) {
    if (!lwoHas(c, 6)) return 0;
    char tag[4];
    memcpy(tag, c->p, 4);
    c->p += 4;
    unsigned size = lwoU16(c);
    size_t padded = (size_t)size + (size & 1);
    if (!lwoHas(c, padded)) return 0;
    lwoCursorDef value = {c->p, c->p + size, 0};
    c->p += padded;
    if (memcmp(tag, "COLR", 4) == 0 && size >= 3) {
      s->red = value.p[0];
      s->green = value.p[1];
      s->blue = value.p[2];
    } else {
      for (const auto &t : lwoLevelTags)
        if (memcmp(tag, t.tag, 4) == 0) s->*t.level = lwoLevel(&value, size);
    }
  }
  return 1;
}

/* A material byte from a level: held at 0 or 255 past its range rather than
   cut to its low 8 bits, which would make a fully transparent surface (256)
   opaque and a doubled diffuse level black. */
static unsigned char lwoByte(long value) { return (unsigned char)(value < 0 ? 0 : value > 255 ? 255 : value); }

static rawMaterialDef *lwoMaterial(const lwoSurfaceDef *s) {
  rawMaterialDef *m = rawMaterialDup(&defaultMat);
  if (m->name) gFree(m->name);
  m->name = (char *)gMalloc(s->nameLength + 1);
  memcpy(m->name, s->name, (size_t)s->nameLength);
  m->name[s->nameLength] = 0;
  m->id = 2;
  const unsigned char color[3] = {s->red, s->green, s->blue};
  for (int i = 0; i < 3; i++) {
    m->ambientColor[i] = 16;
    m->diffuseColor[i] = lwoByte((long)color[i] * s->diffuse / 256);
    m->specularColor[i] = lwoByte((long)color[i] * s->specular / 256);
  }
  m->shininess = lwoByte(s->glossiness / 4);
  m->transparency = lwoByte(s->transparency);
  m->reflexivity = lwoByte(s->reflection);
  m->smoothGroup = (s->flags & 4) ? 1 : 0;
  return m;
}

/* The mesh from the points and the usable faces. */
static void lwoBuildMesh(lwoLoadDef *l, obj3dDef *mesh) {
  int kept = 0;
  for (int f = 0; f < l->nbFaces; f++) {
    face3dDef *face = &l->faces[f];
    int usable = face->nbPoints > 0;
    for (int k = 0; usable && k < face->nbPoints; k++) usable = face->points[k] < l->nbPoints;
    if (!usable) {
      freeFace3d(face);
      continue;
    }
    int s = l->surfaceOf[f] - 1;
    if (s >= 0 && s < l->nbSurfaces) {
      lwoSurfaceDef *surface = &l->surfaces[s];
      if (!surface->material) surface->material = lwoMaterial(surface);
      face->red = surface->red;
      face->green = surface->green;
      face->blue = surface->blue;
      face->color = (unsigned char)RGBToColor(face->red, face->green, face->blue);
      face->material = surface->material;
    }
    l->faces[kept++] = *face;
  }
  memset(mesh, 0, sizeof *mesh);
  mesh->points = l->points;
  mesh->nbPoints = l->nbPoints;
  mesh->faces = kept ? l->faces : NULL;
  mesh->nbFaces = kept;
  if (!kept && l->faces) gFree(l->faces);
  l->points = NULL;
  l->faces = NULL;
  l->nbFaces = 0;
  initObj3dPlanes(mesh);
  initObj3dBoundingSphere(mesh);
  matSmoothObj3d(mesh);
}

static void lwoFree(lwoLoadDef *l) {
  for (int f = 0; f < l->nbFaces; f++) freeFace3d(&l->faces[f]);
  if (l->faces) gFree(l->faces);
  if (l->points) gFree(l->points);
  if (l->surfaces) gFree(l->surfaces);
  if (l->surfaceOf) gFree(l->surfaceOf);
  xchgNameIndexFree(&l->surfaceNames);
  gFree(l->defaults);
  gPoolClose(l->corners);
}

int readLwo3dData(const unsigned char *data, size_t size, obj3dDef *mesh, progress3dFunc progress) {
  lwoCursorDef c = {data, data + size, 0};
  if (!lwoHas(&c, 12) || memcmp(data, "FORM", 4) != 0 || memcmp(data + 8, "LWOB", 4) != 0) return 0;
  c.p += 4;
  uint32_t formLength = lwoU32(&c);
  c.p += 4;
  /* The form ends where its length says, or with the file. */
  const unsigned char *body = c.p;
  size_t formBody = formLength >= 4 ? formLength - 4 : 0;
  if (formBody < (size_t)(c.end - c.p)) c.end = c.p + formBody;
  lwoLoadDef l;
  memset(&l, 0, sizeof l);
  l.defaults = newFace3d(1);
  l.defaults->thirdLevel = 0;
  l.corners = gPoolOpen();
  int ok = 1;
  while (ok && c.p < c.end) {
    if (!lwoHas(&c, 8)) {
      ok = 0;
      break;
    }
    const unsigned char *tag = c.p;
    c.p += 4;
    uint32_t length = lwoU32(&c);
    size_t padded = (size_t)length + (length & 1);
    if ((size_t)(c.end - c.p) < length) {
      ok = 0;
      break;
    }
    lwoCursorDef chunk = {c.p, c.p + length, 0};
    c.p += padded < (size_t)(c.end - c.p) ? padded : (size_t)(c.end - c.p);
    if (memcmp(tag, "PNTS", 4) == 0)
      ok = lwoReadPoints(&l, &chunk);
    else if (memcmp(tag, "SRFS", 4) == 0)
      ok = lwoReadSurfaceNames(&l, &chunk);
    else if (memcmp(tag, "POLS", 4) == 0)
      ok = lwoReadPolygons(&l, &chunk);
    else if (memcmp(tag, "SURF", 4) == 0)
      ok = lwoReadSurface(&l, &chunk);
    ok = ok && !chunk.failed;
    if (progress) progress((int)(c.p - body + 4), (int)(formLength & 0x7FFFFFFF));
  }
  if (ok) lwoBuildMesh(&l, mesh);
  lwoFree(&l);
  return ok;
}

int loadLwo3dObject(const char *path, obj3dDef *mesh, progress3dFunc progress) {
  size_t size = 0;
  unsigned char *data = loadWholeFile(path, &size);
  if (!data) return 0;
  int ok = readLwo3dData(data, size, mesh, progress);
  gFree(data);
  return ok;
}
