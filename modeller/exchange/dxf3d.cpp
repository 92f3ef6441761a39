/* DXF 3DFACE reading (one mesh per layer, points shared by hash, one
   material per colour) and writing, with the colour-number table. */
#include "dxf3d.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dmat.h"
#include "color.h"
#include "meshxchg.h"
#include "safefile.h"
#include "util.h"
#include "zkmem.h"

const unsigned int dxfColorTable[256] = {
    0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF, 0xFF0000, 0xFF0000, 0xFF0000,
    0xFF7F7F, 0xA50000, 0xA55252, 0x7F0000, 0x7F3F3F, 0x4C0000, 0x4C2626, 0x260000, 0x261313, 0xFF3F00, 0xFF9F7F,
    0xA52900, 0xA56752, 0x7F1F00, 0x7F4F3F, 0x4C1300, 0x4C2F26, 0x260900, 0x261713, 0xFF7F00, 0xFFBF7F, 0xA55200,
    0xA57C52, 0x7F3F00, 0x7F5F3F, 0x4C2600, 0x4C3926, 0x261300, 0x261C13, 0xFFBF00, 0xFFDF7F, 0xA57C00, 0xA59152,
    0x7F5F00, 0x7F6F3F, 0x4C3900, 0x4C4226, 0x261C00, 0x262113, 0xFFFF00, 0xFFFF7F, 0xA5A500, 0xA5A552, 0x7F7F00,
    0x7F7F3F, 0x4C4C00, 0x4C4C26, 0x262600, 0x262613, 0xBFFF00, 0xDFFF7F, 0x7CA500, 0x91A552, 0x5F7F00, 0x6F7F3F,
    0x394C00, 0x424C26, 0x1C2600, 0x212613, 0x7FFF00, 0xBFFF7F, 0x52A500, 0x7CA552, 0x3F7F00, 0x5F7F3F, 0x264C00,
    0x394C26, 0x132600, 0x1C2613, 0x3FFF00, 0x9FFF7F, 0x29A500, 0x67A552, 0x1F7F00, 0x4F7F3F, 0x134C00, 0x2F4C26,
    0x092600, 0x172613, 0x00FF00, 0x7FFF7F, 0x00A500, 0x52A552, 0x007F00, 0x3F7F3F, 0x004C00, 0x264C26, 0x002600,
    0x132613, 0x00FF3F, 0x7FFF9F, 0x00A529, 0x52A567, 0x007F1F, 0x3F7F4F, 0x004C13, 0x264C2F, 0x002609, 0x132617,
    0x00FF7F, 0x7FFFBF, 0x00A552, 0x52A57C, 0x007F3F, 0x3F7F5F, 0x004C26, 0x264C39, 0x002613, 0x13261C, 0x00FFBF,
    0x7FFFDF, 0x00A57C, 0x52A591, 0x007F5F, 0x3F7F6F, 0x004C39, 0x264C42, 0x00261C, 0x132621, 0x00FFFF, 0x7FFFFF,
    0x00A5A5, 0x52A5A5, 0x007F7F, 0x3F7F7F, 0x004C4C, 0x264C4C, 0x002626, 0x132626, 0x00BFFF, 0x7FDFFF, 0x007CA5,
    0x5291A5, 0x005F7F, 0x3F6F7F, 0x00394C, 0x26424C, 0x001C26, 0x132126, 0x007FFF, 0x7FBFFF, 0x0052A5, 0x527CA5,
    0x003F7F, 0x3F5F7F, 0x00264C, 0x26394C, 0x001326, 0x131C26, 0x003FFF, 0x7F9FFF, 0x0029A5, 0x5267A5, 0x001F7F,
    0x3F4F7F, 0x00134C, 0x262F4C, 0x000926, 0x131726, 0x0000FF, 0x7F7FFF, 0x0000A5, 0x5252A5, 0x00007F, 0x3F3F7F,
    0x00004C, 0x26264C, 0x000026, 0x131326, 0x3F00FF, 0x9F7FFF, 0x2900A5, 0x6752A5, 0x1F007F, 0x4F3F7F, 0x13004C,
    0x2F264C, 0x090026, 0x171326, 0x7F00FF, 0xBF7FFF, 0x5200A5, 0x7C52A5, 0x3F007F, 0x5F3F7F, 0x26004C, 0x39264C,
    0x130026, 0x1C1326, 0xBF00FF, 0xDF7FFF, 0x7C00A5, 0x9152A5, 0x5F007F, 0x6F3F7F, 0x39004C, 0x42264C, 0x1C0026,
    0x211326, 0xFF00FF, 0xFF7FFF, 0xA500A5, 0xA552A5, 0x7F007F, 0x7F3F7F, 0x4C004C, 0x4C264C, 0x260026, 0x261326,
    0xFF00BF, 0xFF7FDF, 0xA5007C, 0xA55291, 0x7F005F, 0x7F3F6F, 0x4C0039, 0x4C2642, 0x26001C, 0x261321, 0xFF007F,
    0xFF7FBF, 0xA50052, 0xA5527C, 0x7F003F, 0x7F3F5F, 0x4C0026, 0x4C2639, 0x260013, 0x26131C, 0xFF003F, 0xFF7F9F,
    0xA50029, 0xA55267, 0x7F001F, 0x7F3F4F, 0x4C0013, 0x4C262F, 0x260009, 0x261317, 0x545454, 0x767676, 0x989898,
    0xBABABA, 0xDCDCDC, 0xFFFFFF,
};

int dxfRgbToIndex(int red, int green, int blue) {
  int best = 0;
  long best2 = -1;
  for (int i = 0; i < 256; i++) {
    long dr = red - (int)(dxfColorTable[i] >> 16 & 0xFF);
    long dg = green - (int)(dxfColorTable[i] >> 8 & 0xFF);
    long db = blue - (int)(dxfColorTable[i] & 0xFF);
    long d2 = dr * dr + dg * dg + db * db;
    if (best2 < 0 || d2 < best2) {
      best2 = d2;
      best = i;
    }
  }
  return best;
}

unsigned int dxfIndexToRgb(int index) { return index < 0 || index > 255 ? 0xFFFFFFu : dxfColorTable[index]; }

/* ---- reading ---- */

/* One layer record: its faces and their shared points. */
typedef struct {
  char *name; /* owned; null for an unnamed record */
  unsigned int color;
  xchgPointPoolDef pool;
  face3dDef *faces;
  int nbFaces;
  int capacity;
} dxfLayerDef;

/* The state of one read. The layers are kept in the order they were
   added: the last one is the head of the layer list. */
typedef struct {
  xchgLinesDef lines;
  const char *text;
  size_t size;
  progress3dFunc progress;
  dxfLayerDef *layers;
  int nbLayers;
  int capacity;
  xchgNameIndexDef layerNames; /* a name finds the record added last with it */
  int failed;                  /* something could not be held: the read is given up */
  face3dDef *defaults;         /* one face with the defaults every new face starts from */
  memPoolDef *corners;         /* the faces' corner arrays */
} dxfReaderDef;

static void dxfProgress(dxfReaderDef *r) {
  if (r->progress) r->progress((int)xchgLinesDone(&r->lines, r->text), (int)r->size);
}

/* The next line without surrounding blanks, tabs and carriage returns;
   null at the end of the text. A line keeps no carriage return, so that a
   file saved with two-character line ends still shows its markers and its
   faces instead of reading as empty; lines are taken whole, whatever their
   length, so that a long name never splits one pair into two. */
static char *dxfReadString(dxfReaderDef *r) {
  char *line = xchgNextLine(&r->lines);
  if (!line) return NULL;
  line = xchgSkipBlanks(line);
  xchgTrimEnd(line);
  return line;
}

/* The decimal value of a line, limited to the range of an int. */
static int dxfParseInt(const char *text) {
  long value = strtol(text, NULL, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (int)value;
}

static int dxfReadInt(dxfReaderDef *r, int *value) {
  char *line = dxfReadString(r);
  if (!line) return 0;
  *value = dxfParseInt(line);
  return 1;
}

/* A group code and its value; 0 at the end of the text. */
static int dxfReadPair(dxfReaderDef *r, int *code, char **value) {
  return dxfReadInt(r, code) && (*value = dxfReadString(r)) != NULL;
}

static int dxfIsPair(int code, const char *value, int wantCode, const char *wantValue) {
  return code == wantCode && strcmp(value, wantValue) == 0;
}

/* A new layer record at the head of the list; null when it cannot be held. */
static dxfLayerDef *dxfAddLayer(dxfReaderDef *r, const char *name, unsigned int color) {
  if (!xchgGrow((void **)&r->layers, &r->capacity, (long long)r->nbLayers + 1, (int)sizeof(dxfLayerDef))) {
    r->failed = 1;
    return NULL;
  }
  dxfLayerDef *layer = &r->layers[r->nbLayers++];
  memset(layer, 0, sizeof *layer);
  xchgPoolInit(&layer->pool);
  layer->name = name ? gStrdup(name) : NULL;
  layer->color = color;
  if (name && !xchgNameIndexPut(&r->layerNames, layer->name, (int)strlen(name), r->nbLayers - 1, 1)) r->failed = 1;
  return layer;
}

static void dxfSkipSection(dxfReaderDef *r) {
  int code, pairs = 0;
  char *value;
  while (dxfReadPair(r, &code, &value) && !dxfIsPair(code, value, 0, "ENDSEC"))
    if (++pairs > 100) {
      pairs = 0;
      dxfProgress(r);
    }
}

/* The LAYER table: code 2 names the current record, code 62 colours it;
   an entry marker, (0, "LAYER") or (2, "LAYER"), closes a named record
   and starts the next; the last record is closed at the table's end.
   Entries usually begin with (0, "LAYER"): taking only (2, "LAYER") as the
   marker would fold every layer into one record named after the last, and
   a file of many layers would read as one object. */
static void dxfReadLayerTable(dxfReaderDef *r) {
  /* a line of the text, which is cut in place and kept whole for the read */
  const char *name = NULL;
  unsigned int color = 0xFFFFFF;
  int code;
  char *value;
  while (!r->failed && dxfReadPair(r, &code, &value) && !dxfIsPair(code, value, 0, "ENDTAB")) {
    if ((code == 0 || code == 2) && strcmp(value, "LAYER") == 0) {
      if (name) dxfAddLayer(r, name, color);
      name = NULL;
      color = 0xFFFFFF;
    } else if (code == 2) {
      name = value;
    } else if (code == 62) {
      color = dxfIndexToRgb(dxfParseInt(value));
    }
  }
  dxfAddLayer(r, name, color);
}

static void dxfReadTable(dxfReaderDef *r) {
  int code;
  char *value;
  if (!dxfReadPair(r, &code, &value) || code != 2) return;
  if (strcmp(value, "LAYER") == 0) {
    dxfReadLayerTable(r);
    return;
  }
  while (dxfReadPair(r, &code, &value) && !dxfIsPair(code, value, 0, "ENDTAB")) {
  }
}

static void dxfReadTables(dxfReaderDef *r) {
  int code;
  char *value;
  while (!r->failed && dxfReadPair(r, &code, &value) && !dxfIsPair(code, value, 0, "ENDSEC")) {
    if (dxfIsPair(code, value, 0, "TABLE")) dxfReadTable(r);
    dxfProgress(r);
  }
}

/* The layer named name, searched from the head; -1 when none has it. */
static int dxfFindLayer(const dxfReaderDef *r, const char *name) {
  return xchgNameIndexGet(&r->layerNames, name, (int)strlen(name));
}

/* Adds one face of count corners to a layer; 0 when it cannot be held. */
static int dxfAddFace(const dxfReaderDef *r, dxfLayerDef *layer, const float corners[4][3], int count,
                      unsigned int color) {
  if (!xchgGrow((void **)&layer->faces, &layer->capacity, (long long)layer->nbFaces + 1, (int)sizeof(face3dDef)))
    return 0;
  int *points = (int *)xchgNewCorners(r->corners, count, (int)sizeof(int));
  for (int k = 0; k < count; k++) {
    points[k] = xchgPoolAdd(&layer->pool, corners[k][0], corners[k][1], corners[k][2]);
    if (points[k] < 0) {
      gFree(points);
      return 0;
    }
  }
  face3dDef *face = &layer->faces[layer->nbFaces++];
  *face = *r->defaults;
  face->nbPoints = count;
  face->points = points;
  face->red = (int)(color >> 16 & 0xFF);
  face->green = (int)(color >> 8 & 0xFF);
  face->blue = (int)(color & 0xFF);
  face->color = (unsigned char)RGBToColor(face->red, face->green, face->blue);
  return 1;
}

/* One 3DFACE, up to and including the code 0 of the next entity; 0 at
   the end of the text, where the unfinished face is dropped. */
static int dxfReadFace(dxfReaderDef *r) {
  int layer = r->nbLayers - 1;
  unsigned int color = 0xFFFFFF;
  float corners[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  int code;
  char *value;
  for (;;) {
    if (!dxfReadInt(r, &code)) return 0;
    if (code == 0) break;
    if (!(value = dxfReadString(r))) return 0;
    if (code == 8) {
      int found = dxfFindLayer(r, value);
      if (found >= 0) {
        layer = found;
        color = r->layers[found].color;
      } else {
        layer = 0;
      }
    } else if (code == 62) {
      color = dxfIndexToRgb(dxfParseInt(value));
    } else if (code >= 10 && code <= 33 && code % 10 <= 3) {
      corners[code % 10][code / 10 - 1] = strtof(value, NULL);
    }
  }
  const float *c3 = corners[2], *c4 = corners[3];
  int count = c3[0] == c4[0] && c3[1] == c4[1] && c3[2] == c4[2] ? 3 : 4;
  if (!dxfAddFace(r, &r->layers[layer], corners, count, color)) r->failed = 1;
  return 1;
}

static void dxfReadEntities(dxfReaderDef *r, const char *fallbackName) {
  if (r->nbLayers == 0 && !dxfAddLayer(r, fallbackName, 0xFFFFFF)) return;
  int code;
  if (!dxfReadInt(r, &code)) return;
  while (!r->failed) {
    if (code != 0) {
      if (!dxfReadString(r) || !dxfReadInt(r, &code)) return;
      continue;
    }
    char *value = dxfReadString(r);
    if (!value) return;
    if (strcmp(value, "3DFACE") == 0) {
      if (!dxfReadFace(r)) return;
    } else if (strcmp(value, "ENDSEC") == 0) {
      return;
    }
    dxfProgress(r);
  }
}

static void dxfReadSection(dxfReaderDef *r, const char *fallbackName) {
  int code;
  char *value;
  if (!dxfReadPair(r, &code, &value)) return;
  dxfProgress(r);
  if (code != 2) return;
  if (strcmp(value, "TABLES") == 0)
    dxfReadTables(r);
  else if (strcmp(value, "ENTITIES") == 0)
    dxfReadEntities(r, fallbackName);
  else
    dxfSkipSection(r);
  dxfProgress(r);
}

/* The material of a colour: made from the first face of that colour. */
typedef struct {
  unsigned int key;
  rawMaterialDef *material;
} dxfColorMaterialDef;

static rawMaterialDef *dxfNewMaterial(const char *layerName, unsigned int key) {
  rawMaterialDef *material = rawMaterialDup(&defaultMat);
  size_t size = strlen(layerName) + 16;
  char *name = (char *)gMalloc((int)size);
  snprintf(name, size, "%s_%06x", layerName, key);
  if (material->name) gFree(material->name);
  material->name = name;
  material->diffuseColor[0] = (unsigned char)(key >> 16);
  material->diffuseColor[1] = (unsigned char)(key >> 8);
  material->diffuseColor[2] = (unsigned char)key;
  material->specularColor[0] = material->specularColor[1] = material->specularColor[2] = 0;
  return material;
}

/* Gives every face of the layer the material of its colour; table holds
   at most 256 colours, since every colour comes from the colour table. */
static void dxfGiveMaterials(dxfLayerDef *layer, const char *layerName, dxfColorMaterialDef *table, int *count) {
  int last = -1;
  for (int f = 0; f < layer->nbFaces; f++) {
    face3dDef *face = &layer->faces[f];
    unsigned int key = (unsigned int)(face->red << 16 | face->green << 8 | face->blue);
    if (last < 0 || table[last].key != key) {
      for (last = 0; last < *count && table[last].key != key; last++) {
      }
      if (last == *count) {
        table[last].key = key;
        table[last].material = dxfNewMaterial(layerName, key);
        (*count)++;
      }
    }
    face->material = table[last].material;
  }
}

static void dxfFreeLayers(dxfReaderDef *r) {
  for (int i = 0; i < r->nbLayers; i++) {
    dxfLayerDef *layer = &r->layers[i];
    for (int f = 0; f < layer->nbFaces; f++) freeFace3d(&layer->faces[f]);
    if (layer->faces) gFree(layer->faces);
    xchgPoolFree(&layer->pool);
    if (layer->name) gFree(layer->name);
  }
  if (r->layers) gFree(r->layers);
  r->layers = NULL;
  r->nbLayers = 0;
  xchgNameIndexFree(&r->layerNames);
  gFree(r->defaults);
  r->defaults = NULL;
  gPoolClose(r->corners);
  r->corners = NULL;
}

/* Reads the sections up to the end marker or the end of the text, or until
   something could not be held. */
static void dxfReadSections(dxfReaderDef *r, const char *fallbackName) {
  int code;
  while (!r->failed && dxfReadInt(r, &code)) {
    if (code == 999) {
      if (!dxfReadString(r)) break;
    } else if (code == 0) {
      char *value = dxfReadString(r);
      if (!value || strcmp(value, "EOF") == 0) break;
      if (strcmp(value, "SECTION") == 0) dxfReadSection(r, fallbackName);
    }
  }
}

/* Hands the faces of every layer that has any to a mesh of its own, the
   layer declared last first, each face with the material of its colour. */
static void dxfTakeMeshes(dxfReaderDef *r, const char *fallbackName, listDef **meshesOut, listDef **namesOut) {
  /* There are at most 256 distinct colours (all come from the table). */
  dxfColorMaterialDef materials[256];
  int nbMaterials = 0;
  for (int i = r->nbLayers - 1; i >= 0; i--) {
    dxfLayerDef *layer = &r->layers[i];
    if (layer->pool.count == 0) continue;
    const char *name = layer->name ? layer->name : fallbackName;
    dxfGiveMaterials(layer, name, materials, &nbMaterials);
    obj3dDef *mesh = xchgNewMesh();
    mesh->points = xchgPoolTake(&layer->pool, &mesh->nbPoints);
    mesh->faces = layer->faces;
    mesh->nbFaces = layer->nbFaces;
    layer->faces = NULL;
    layer->nbFaces = 0;
    initObj3dNormal(mesh);
    initObj3dBoundingSphere(mesh);
    addElem(meshesOut, mesh);
    addElem(namesOut, gStrdup(name));
  }
}

int readDxf3dText(char *text, size_t size, const char *fallbackName, listDef **meshesOut, listDef **namesOut,
                  progress3dFunc progress) {
  *meshesOut = NULL;
  *namesOut = NULL;
  dxfReaderDef r;
  memset(&r, 0, sizeof r);
  xchgLinesInit(&r.lines, text, size);
  r.text = text;
  r.size = size;
  r.progress = progress;
  r.defaults = newFace3d(1);
  r.corners = gPoolOpen();
  dxfReadSections(&r, fallbackName);
  if (progress) progress(100, 100);
  int read = !r.failed;
  if (read) dxfTakeMeshes(&r, fallbackName, meshesOut, namesOut);
  dxfFreeLayers(&r);
  return read;
}

int loadDxf3dObjects(const char *path, listDef **meshesOut, listDef **namesOut, progress3dFunc progress) {
  *meshesOut = NULL;
  *namesOut = NULL;
  size_t size = 0;
  char *text = xchgLoadText(path, &size);
  if (!text) return 0;
  int ok = readDxf3dText(text, size, fileWithoutSuffix(path), meshesOut, namesOut, progress);
  gFree(text);
  return ok;
}

/* ---- writing ---- */

static void dxfWriteCorner(FILE *file, int group, const obj3dDef *mesh, int vertex) {
  const vector3d *p = &mesh->points[vertex].local;
  fprintf(file, "  %d\n%f\n  %d\n%f\n  %d\n%f\n", 10 + group, p->x, 20 + group, p->y, 30 + group, p->z);
}

int saveDxf3dObjects(const char *path, listDef *meshes, listDef *names) {
  (void)names;
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, path, "w");
  if (!file) return 0;
  fputs("0\nSECTION\n2\nENTITIES\n", file);
  int layer = 0;
  for (listDef *node = meshes; node; node = node->next, layer++) {
    const obj3dDef *mesh = (const obj3dDef *)node->element;
    for (int f = 0; mesh && f < mesh->nbFaces; f++) {
      const face3dDef *face = &mesh->faces[f];
      const int *v = face->points;
      int color = dxfRgbToIndex(face->red, face->green, face->blue);
      if (face->nbPoints == 4) {
        fprintf(file, "  0\n3DFACE\n  8\n%d\n  62\n%d\n", layer, color);
        dxfWriteCorner(file, 0, mesh, v[0]);
        dxfWriteCorner(file, 1, mesh, v[3]);
        dxfWriteCorner(file, 2, mesh, v[2]);
        dxfWriteCorner(file, 3, mesh, v[1]);
        continue;
      }
      for (int k = 1; k + 1 < face->nbPoints; k++) {
        fprintf(file, "  0\n3DFACE\n  8\n%d\n  62\n%d\n", layer, color);
        dxfWriteCorner(file, 0, mesh, v[0]);
        dxfWriteCorner(file, 1, mesh, v[k + 1]);
        dxfWriteCorner(file, 2, mesh, v[k]);
        dxfWriteCorner(file, 3, mesh, v[k]);
      }
    }
  }
  fputs("0\nENDSEC\n0\nEOF\n", file);
  return safeFileClose(&sf);
}
