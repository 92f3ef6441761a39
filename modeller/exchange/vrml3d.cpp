/* VRML 1.0 geometry reading and VRML 2.0 writing. */
#include "vrml3d.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "color.h"
#include "jpeg.h"
#include "meshxchg.h"
#include "midmap.h"
#include "raster.h"
#include "safefile.h"
#include "util.h"
#include "zkmem.h"

/* ---- reading ---- */

#define VRML_WORD 512

/* The state of one read. */
typedef struct {
  const char *p, *end;
  char word[VRML_WORD];
  int unread; /* the word in the buffer is to be read again */
  int atEnd;  /* the last read found no word */
  point3dDef *points;
  int nbPoints, capPoints;
  char *defName; /* owned, or null */
  listDef *meshes, *names;
  face3dDef *defaults;
  memPoolDef *corners; /* the faces' corner arrays */
  int failed;
} vrmlReaderDef;

static int vrmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* The next word in r->word (at most 511 characters: the rest of a longer
   one is the next word); 0 at the end of the text. */
static int vrmlReadWord(vrmlReaderDef *r) {
  if (r->unread) {
    r->unread = 0;
    return !r->atEnd;
  }
  for (;;) {
    while (r->p < r->end && vrmlSpace(*r->p)) r->p++;
    if (r->p < r->end && *r->p == '#') {
      while (r->p < r->end && *r->p != '\n' && *r->p != '\r') r->p++;
      continue;
    }
    break;
  }
  int n = 0;
  while (r->p < r->end && !vrmlSpace(*r->p) && n < VRML_WORD - 1) r->word[n++] = *r->p++;
  r->word[n] = 0;
  r->atEnd = n == 0;
  return n > 0;
}

static int vrmlIs(const vrmlReaderDef *r, const char *word) { return strcmp(r->word, word) == 0; }

/* Skips blanks, line ends, comments and commas. */
static void vrmlSkipSeparators(vrmlReaderDef *r) {
  while (r->p < r->end) {
    if (vrmlSpace(*r->p) || *r->p == ',') {
      r->p++;
    } else if (*r->p == '#') {
      while (r->p < r->end && *r->p != '\n' && *r->p != '\r') r->p++;
    } else {
      break;
    }
  }
}

/* Opens a bracketed list: 1 when a "[" comes next (also joined to what
   follows it). */
static int vrmlOpenList(vrmlReaderDef *r) {
  vrmlSkipSeparators(r);
  if (r->p >= r->end || *r->p != '[') return 0;
  r->p++;
  return 1;
}

/* The next number of a bracketed list, whether commas stand alone, follow
   a number or join numbers into one word; 0 after the list's "]" or at the
   end of the text. Something that is not a number reads as 0. */
static int vrmlReadNumber(vrmlReaderDef *r, double *value) {
  vrmlSkipSeparators(r);
  if (r->p >= r->end) return 0;
  if (*r->p == ']') {
    r->p++;
    return 0;
  }
  char *after = NULL;
  *value = strtod(r->p, &after);
  if (after == r->p || after > r->end) {
    *value = 0;
    while (r->p < r->end && !vrmlSpace(*r->p) && *r->p != ',' && *r->p != ']') r->p++;
  } else {
    r->p = after;
  }
  return 1;
}

/* The change of nesting depth that the brackets and braces of a word make. */
static int vrmlDepthChange(const char *word) {
  int change = 0;
  for (const char *c = word; *c; c++) change += (*c == '{' || *c == '[') - (*c == '}' || *c == ']');
  return change;
}

/* Skips words until the nesting depth, counting brackets and braces
   wherever they stand in a word, falls to 0. */
static void vrmlSkipBlock(vrmlReaderDef *r, int depth) {
  while (depth > 0 && vrmlReadWord(r)) depth += vrmlDepthChange(r->word);
}

/* Passes over an unknown node or field: its braced or bracketed body when
   one follows; a closing brace is left for the enclosing node. */
static void vrmlSkipNode(vrmlReaderDef *r) {
  if (!vrmlReadWord(r)) return;
  if (r->word[0] == '{' || r->word[0] == '[')
    vrmlSkipBlock(r, vrmlDepthChange(r->word));
  else if (vrmlIs(r, "}"))
    r->unread = 1;
}

/* A bracketed list of numbers is passed over. */
static void vrmlSkipMFLong(vrmlReaderDef *r) {
  double value;
  if (vrmlOpenList(r))
    while (vrmlReadNumber(r, &value)) {
    }
}

static void vrmlReadCoordinate3(vrmlReaderDef *r) {
  r->nbPoints = 0;
  if (!vrmlReadWord(r) || !vrmlIs(r, "{")) return;
  if (!vrmlReadWord(r) || !vrmlIs(r, "point")) return;
  if (!vrmlOpenList(r)) return;
  for (;;) {
    double v[3];
    int k = 0;
    while (k < 3 && vrmlReadNumber(r, &v[k])) k++;
    if (k < 3) break;
    if (!xchgGrow((void **)&r->points, &r->capPoints, (long long)r->nbPoints + 1, (int)sizeof(point3dDef))) {
      r->failed = 1;
      return;
    }
    point3dDef *point = &r->points[r->nbPoints++];
    memset(point, 0, sizeof *point);
    point->local.x = (float)v[0];
    point->local.y = (float)v[1];
    point->local.z = (float)v[2];
  }
  vrmlReadWord(r); /* the node's "}" */
}

/* The coordIndex runs of one face set: a mesh on a copy of the current
   points at the front of the lists. */
static void vrmlReadCoordIndex(vrmlReaderDef *r) {
  int *indices = NULL, nbIndices = 0, capIndices = 0;
  face3dDef *faces = NULL;
  int nbFaces = 0, capFaces = 0, run = 0;
  if (!vrmlOpenList(r)) return;
  double number;
  while (!r->failed && vrmlReadNumber(r, &number)) {
    double value = trunc(number);
    if (value != -1) {
      if (!xchgGrow((void **)&indices, &capIndices, (long long)nbIndices + 1, (int)sizeof(int))) r->failed = 1;
      if (!r->failed) indices[nbIndices++] = !(value >= 0 && value < r->nbPoints) ? -1 : (int)value;
      continue;
    }
    int usable = nbIndices - run >= 3;
    for (int i = run; i < nbIndices; i++) usable = usable && indices[i] >= 0;
    if (usable) {
      if (!xchgGrow((void **)&faces, &capFaces, (long long)nbFaces + 1, (int)sizeof(face3dDef))) {
        r->failed = 1;
        break;
      }
      face3dDef *face = &faces[nbFaces++];
      *face = *r->defaults;
      face->nbPoints = nbIndices - run;
      face->points = (int *)xchgNewCorners(r->corners, face->nbPoints, (int)sizeof(int));
      for (int k = 0; k < face->nbPoints; k++) face->points[k] = indices[nbIndices - 1 - k];
    }
    nbIndices = run = 0;
  }
  if (indices) gFree(indices);
  if (r->failed) {
    for (int f = 0; f < nbFaces; f++) freeFace3d(&faces[f]);
    if (faces) gFree(faces);
    return;
  }
  /* Faces come in the reverse of their order in the file. */
  for (int i = 0, j = nbFaces - 1; i < j; i++, j--) {
    face3dDef swap = faces[i];
    faces[i] = faces[j];
    faces[j] = swap;
  }
  obj3dDef *mesh = xchgNewMesh();
  if (r->nbPoints > 0) {
    mesh->points = (point3dDef *)gMallocArray(r->nbPoints, sizeof(point3dDef));
    memcpy(mesh->points, r->points, (size_t)r->nbPoints * sizeof(point3dDef));
    mesh->nbPoints = r->nbPoints;
  }
  mesh->faces = faces;
  mesh->nbFaces = nbFaces;
  if (nbFaces == 0 && faces) {
    gFree(faces);
    mesh->faces = NULL;
  }
  initObj3dPlanes(mesh);
  initObj3dBoundingSphere(mesh);
  addElem(&r->meshes, mesh);
  addElem(&r->names, gStrdup(r->defName ? r->defName : ""));
}

static void vrmlReadIndexedFaceSet(vrmlReaderDef *r) {
  if (!vrmlReadWord(r) || !vrmlIs(r, "{")) return;
  while (!r->failed && vrmlReadWord(r) && !vrmlIs(r, "}")) {
    if (vrmlIs(r, "coordIndex"))
      vrmlReadCoordIndex(r);
    else if (vrmlIs(r, "materialIndex") || vrmlIs(r, "normalIndex") || vrmlIs(r, "textureCoordIndex"))
      vrmlSkipMFLong(r);
    else if (r->word[0] == '{' || r->word[0] == '[')
      vrmlSkipBlock(r, vrmlDepthChange(r->word));
  }
}

static void vrmlReadSeparator(vrmlReaderDef *r, int depth) {
  if (!vrmlReadWord(r) || !vrmlIs(r, "{")) return;
  while (!r->failed && vrmlReadWord(r) && !vrmlIs(r, "}")) {
    if (vrmlIs(r, "DEF")) {
      if (!vrmlReadWord(r)) return;
      if (r->defName) gFree(r->defName);
      r->defName = gStrdup(r->word);
    } else if (vrmlIs(r, "Separator")) {
      /* Nesting deeper than any real file is passed over whole, so that
         hostile input cannot exhaust the stack. */
      if (depth < 256)
        vrmlReadSeparator(r, depth + 1);
      else
        vrmlSkipNode(r);
    } else if (vrmlIs(r, "Coordinate3")) {
      vrmlReadCoordinate3(r);
    } else if (vrmlIs(r, "IndexedFaceSet")) {
      vrmlReadIndexedFaceSet(r);
    } else if (r->word[0] == '{' || r->word[0] == '[') {
      vrmlSkipBlock(r, vrmlDepthChange(r->word));
    } else if (!vrmlIs(r, ",")) {
      vrmlSkipNode(r);
    }
  }
}

int readVrml3dText(const char *text, size_t size, listDef **meshesOut, listDef **namesOut) {
  *meshesOut = NULL;
  *namesOut = NULL;
  if (size < 7 || strncmp(text, "#VRML V", 7) != 0) return 0;
  vrmlReaderDef r;
  memset(&r, 0, sizeof r);
  r.p = text;
  r.end = text + size;
  while (r.p < r.end && *r.p != '\n' && *r.p != '\r') r.p++; /* the header line */
  r.defaults = newFace3d(1);
  r.defaults->ambient = 51;
  r.defaults->diffuse = 204;
  r.defaults->thirdLevel = 0;
  r.defaults->color = (unsigned char)RGBToColor(255, 255, 255);
  r.corners = gPoolOpen();
  while (vrmlReadWord(&r))
    if (vrmlIs(&r, "Separator")) {
      vrmlReadSeparator(&r, 0);
      break;
    }
  if (r.points) gFree(r.points);
  if (r.defName) gFree(r.defName);
  gFree(r.defaults);
  gPoolClose(r.corners);
  if (r.failed) {
    xchgFreeMeshes(&r.meshes);
    xchgFreeNames(&r.names);
    return 0;
  }
  *meshesOut = r.meshes;
  *namesOut = r.names;
  return 1;
}

int loadVrml3dObjects(const char *path, listDef **meshesOut, listDef **namesOut) {
  *meshesOut = NULL;
  *namesOut = NULL;
  size_t size = 0;
  char *text = xchgLoadText(path, &size);
  if (!text) return 0;
  int ok = readVrml3dText(text, size, meshesOut, namesOut);
  gFree(text);
  return ok;
}

/* ---- writing ---- */

/* name made a VRML identifier in a new block: blanks and every character
   an identifier cannot hold become "_"; a leading digit, sign or a
   reserved word gets a "_" in front. */
static char *vrmlIdentifier(const char *name) {
  static const char *const reserved[] = {"DEF",  "USE",   "PROTO", "EXTERNPROTO", "IS",       "ROUTE",        "TO",
                                         "TRUE", "FALSE", "NULL",  "eventIn",     "eventOut", "exposedField", "field"};
  size_t n = strlen(name);
  char *id = (char *)gMalloc((int)n + 2);
  char *out = id;
  int prefix = n == 0 || (name[0] >= '0' && name[0] <= '9') || name[0] == '+' || name[0] == '-';
  for (size_t i = 0; i < sizeof reserved / sizeof reserved[0]; i++) prefix = prefix || strcmp(name, reserved[i]) == 0;
  if (prefix) *out++ = '_';
  for (const unsigned char *p = (const unsigned char *)name; *p; p++)
    *out++ = *p <= ' ' || *p == 127 || strchr("\"#',.[\\]{}", *p) ? '_' : (char)*p;
  *out = 0;
  return id;
}

static const midmapDef *vrmlFaceMap(const obj3dDef *mesh, const face3dDef *face) {
  if (face->texture < 0 || face->texture >= mesh->nbTextures || !mesh->textures || !face->texturePos) return NULL;
  return mesh->textures[face->texture];
}

static int vrmlFaceNormals(const obj3dDef *mesh, const face3dDef *face) { return face->normals && mesh->nbNormals > 0; }

static double vrmlClamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

static void vrmlWriteMaterial(FILE *file, const rawMaterialDef *m) {
  fputs("      appearance Appearance {\n        material Material {\n", file);
  fprintf(file, "          diffuseColor %g %g %g\n", m->diffuseColor[0] / 255.0, m->diffuseColor[1] / 255.0,
          m->diffuseColor[2] / 255.0);
  double a = sqrt((double)m->ambientColor[0] * m->ambientColor[0] + (double)m->ambientColor[1] * m->ambientColor[1] +
                  (double)m->ambientColor[2] * m->ambientColor[2]);
  double d = sqrt((double)m->diffuseColor[0] * m->diffuseColor[0] + (double)m->diffuseColor[1] * m->diffuseColor[1] +
                  (double)m->diffuseColor[2] * m->diffuseColor[2]);
  fprintf(file, "          ambientIntensity %g\n", d > 0 ? vrmlClamp01(a / d) : 0.0);
  fprintf(file, "          specularColor %g %g %g\n", m->specularColor[0] / 255.0, m->specularColor[1] / 255.0,
          m->specularColor[2] / 255.0);
  fprintf(file, "          shininess %g\n", vrmlClamp01(m->shininess / 128.0));
  fprintf(file, "          transparency %g\n        }\n", m->transparency / 255.0);
}

/* The index lists of a Shape, by kind: the corners' points, normals and
   texture coordinates. */
enum { VRML_COORD_INDEX, VRML_NORMAL_INDEX, VRML_TEXCOORD_INDEX };
static const char *const vrmlIndexField[] = {"coordIndex", "normalIndex", "texCoordIndex"};

/* The index of corner k of face f in the list of kind. */
static int vrmlCornerIndex(const obj3dDef *mesh, int f, int k, int kind, const int *firstTex) {
  const face3dDef *face = &mesh->faces[f];
  switch (kind) {
    case VRML_COORD_INDEX: return face->points[k];
    case VRML_NORMAL_INDEX: return vrmlFaceNormals(mesh, face) ? face->normals[k] + mesh->nbFaces : f;
    default: return firstTex[f] + k;
  }
}

/* The index list of kind over the faces of the group (written[f] == 2)
   from face h on, every face's corners in reverse order ended by -1. */
static void vrmlWriteIndexes(FILE *file, const obj3dDef *mesh, int h, const char *written, int kind,
                             const int *firstTex) {
  fprintf(file, "        %s [\n", vrmlIndexField[kind]);
  for (int f = h; f < mesh->nbFaces; f++) {
    if (written[f] != 2) continue;
    fputs("          ", file);
    for (int k = mesh->faces[f].nbPoints - 1; k >= 0; k--)
      fprintf(file, "%d, ", vrmlCornerIndex(mesh, f, k, kind, firstTex));
    fputs("-1,\n", file);
  }
  fputs("        ]\n", file);
}

/* The Shapes of one mesh: one per (material, texture), in order of their
   first face. firstTex holds each textured face's first texture
   coordinate. */
static void vrmlWriteGroups(FILE *file, const obj3dDef *mesh, const char *name, const int *firstTex) {
  char *written = (char *)gMalloc(mesh->nbFaces > 0 ? mesh->nbFaces : 1);
  memset(written, 0, (size_t)(mesh->nbFaces > 0 ? mesh->nbFaces : 1));
  for (int h = 0; h < mesh->nbFaces; h++) {
    if (written[h]) continue;
    const face3dDef *head = &mesh->faces[h];
    const rawMaterialDef *material = head->material ? head->material : &defaultMat;
    const int textured = vrmlFaceMap(mesh, head) != NULL, normals = vrmlFaceNormals(mesh, head);
    fputs("    Shape {\n", file);
    vrmlWriteMaterial(file, material);
    if (textured)
      fprintf(file, "        texture ImageTexture {\n          url \"%s-%d.jpg\"\n        }\n", name, head->texture);
    fprintf(file,
            "      }\n      geometry DEF %s-FACES IndexedFaceSet {\n        ccw TRUE\n        coord USE %s-COORD\n",
            name, name);
    if (normals) fprintf(file, "        normal USE %s-NORM\n", name);
    if (textured) fprintf(file, "        texCoord USE %s-TEXCOORD\n", name);
    /* The group: every unwritten face of the same material and texture. */
    for (int f = h; f < mesh->nbFaces; f++) {
      const face3dDef *face = &mesh->faces[f];
      const rawMaterialDef *m = face->material ? face->material : &defaultMat;
      const int t = vrmlFaceMap(mesh, face) ? face->texture : -1;
      written[f] = !written[f] && m == material && t == (textured ? head->texture : -1) ? 2 : written[f];
    }
    vrmlWriteIndexes(file, mesh, h, written, VRML_COORD_INDEX, firstTex);
    if (normals) vrmlWriteIndexes(file, mesh, h, written, VRML_NORMAL_INDEX, firstTex);
    if (textured) vrmlWriteIndexes(file, mesh, h, written, VRML_TEXCOORD_INDEX, firstTex);
    fputs("      }\n    }\n", file);
    for (int f = h; f < mesh->nbFaces; f++)
      if (written[f] == 2) written[f] = 1;
  }
  gFree(written);
}

/* The Transform of one mesh; its texture images go to folder. Returns 0
   when an image could not be written. */
static int vrmlWriteMesh(FILE *file, const obj3dDef *mesh, const char *name, const char *folder) {
  fprintf(file, "DEF %s Transform {\n  children [\n    Shape {\n      geometry DEF %s-FACES IndexedFaceSet {\n", name,
          name);
  fprintf(file, "        ccw TRUE\n        coord DEF %s-COORD Coordinate { point [\n", name);
  for (int i = 0; i < mesh->nbPoints; i++) {
    const vector3d *p = &mesh->points[i].local;
    fprintf(file, "          %g %g %g%s\n", p->x / 100, p->y / 100, -p->z / 100, i + 1 < mesh->nbPoints ? "," : "");
  }
  fputs("          ]\n        }\n", file);
  if (mesh->nbNormals > 0) {
    fprintf(file, "        normal DEF %s-NORM Normal { vector [\n", name);
    for (int f = 0; f < mesh->nbFaces; f++) {
      const vector3d *n = &mesh->faces[f].normal.local;
      fprintf(file, "          %g %g %g,\n", n->x, n->y, -n->z);
    }
    for (int i = 0; i < mesh->nbNormals; i++) {
      const vector3d *n = &mesh->normals[i].local;
      fprintf(file, "          %g %g %g%s\n", n->x, n->y, -n->z, i + 1 < mesh->nbNormals ? "," : "");
    }
    fputs("          ]\n        }\n", file);
  }
  int *firstTex = (int *)gMallocArray((mesh->nbFaces > 0 ? mesh->nbFaces : 1), sizeof(int));
  if (mesh->nbTextures > 0) {
    fprintf(file, "        texCoord DEF %s-TEXCOORD TextureCoordinate { point [\n", name);
    int running = 0;
    for (int f = 0; f < mesh->nbFaces; f++) {
      const face3dDef *face = &mesh->faces[f];
      const midmapDef *map = vrmlFaceMap(mesh, face);
      firstTex[f] = running;
      if (!map) continue;
      for (int k = 0; k < face->nbPoints; k++)
        fprintf(file, "          %g %g,\n", (double)face->texturePos[k].u / map->width,
                (double)face->texturePos[k].v / map->height);
      running += face->nbPoints;
    }
    fputs("          ]\n        }\n", file);
  }
  fputs("      }\n    }\n", file);
  vrmlWriteGroups(file, mesh, name, firstTex);
  gFree(firstTex);
  fputs("  ]\n}\n\n", file);
  int ok = 1;
  for (int t = 0; t < mesh->nbTextures && mesh->textures; t++) {
    rasterDef *raster = mesh->textures[t] ? midmapToRaster(mesh->textures[t]) : NULL;
    if (!raster) continue;
    size_t size = strlen(folder) + strlen(name) + 32;
    char *imagePath = (char *)gMalloc((int)size);
    snprintf(imagePath, size, "%s%s-%d.jpg", folder, name, t);
    ok = writeJpegFile(raster, imagePath) && ok;
    gFree(imagePath);
    freeRaster(raster);
  }
  return ok;
}

int saveVrml3dObjects(const char *path, listDef *meshes, listDef *names) {
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, path, "w");
  if (!file) return 0;
  char *folder = gStrdup(filePath(path));
  fputs(
      "#VRML V2.0 utf8\n\n# Expoted by Trelliant\n"
      "DEF DirLigth DirectionalLight {\n  color 1 1 1\n  direction 0 -1 0\n  intensity 1\n  on TRUE\n}\n\n"
      "DEF NavInfo NavigationInfo {\n  headlight TRUE\n  speed 1\n  type \"EXAMINE\"\n}\n\n",
      file);
  int ok = 1, m = 0;
  listDef *nameNode = names;
  for (listDef *node = meshes; node; node = node->next, m++) {
    const obj3dDef *mesh = (const obj3dDef *)node->element;
    const char *given = nameNode ? (const char *)nameNode->element : NULL;
    if (nameNode) nameNode = nameNode->next;
    if (!mesh) continue;
    char fallback[32];
    snprintf(fallback, sizeof fallback, "obj_%02d", m);
    char *name = vrmlIdentifier(given ? given : fallback);
    ok = vrmlWriteMesh(file, mesh, name, folder) && ok;
    gFree(name);
  }
  gFree(folder);
  if (!ok) safeFileFail(&sf);
  return safeFileClose(&sf) && ok;
}
