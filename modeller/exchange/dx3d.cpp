/* The DirectX text writer. */
#include "dx3d.h"

#include <math.h>
#include <string.h>
#include <strings.h>

#include "3d.h"
#include "3dedge.h"
#include "launch.h"
#include "meshface.h"
#include "meshxchg.h"
#include "pov3d.h"
#include "safefile.h"
#include "texsplit.h"
#include "util.h"
#include "workarray.h"
#include "zkmem.h"

/* The format's own words, which no name may take. */
static const char *const xReserved[] = {"template", "array",   "WORD",  "DWORD",  "FLOAT",
                                        "DOUBLE",   "CHAR",    "UCHAR", "BYTE",   "STRING",
                                        "CSTRING",  "UNICODE", "SWORD", "SDWORD", "ULONGLONG"};

// The text is built one byte into the allocation, which leaves room for a "_" in front without
// knowing yet whether it is needed. A null name counts as empty and gives "_".
char *xExportName(const char *name) {
  if (!name) name = "";
  size_t n = strlen(name);
  char *text = (char *)gMalloc((int)n + 2);
  char *out = text + 1;
  for (size_t i = 0; i < n; i++) {
    char c = name[i];
    int keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    out[i] = keep ? c : '_';
  }
  out[n] = 0;
  int prefix = n == 0 || (out[0] >= '0' && out[0] <= '9');
  // The comparison ignores case, so "Array" and "array" both get the underscore. It runs on the
  // cleaned text, not on the name as given.
  for (const char *word : xReserved) prefix |= !strcasecmp(out, word);
  if (prefix) {
    text[0] = '_';
    return text;
  }
  // The unprefixed name moves to the start of the block, because the caller frees the returned
  // pointer. The ranges overlap, hence memmove, and n + 1 takes the terminator along.
  memmove(text, out, n + 1);
  return text;
}

/* Every repeated name becomes "%s%03d", numbered from 1 in list order past
   the names already there. */
static void uniqueNamesX(char **names, int count) { xchgUniqueNames(names, count, 0, 3); }

/* One pair of raw material and texture map. */
typedef struct {
  rawMaterialDef *material;
  midmapDef *map;
  char *name;
} exportMaterialXDef;

// One table serves all pieces of an export. An entry's index is what the faces store, so entries
// are only appended and keep their order.
typedef struct {
  exportMaterialXDef *entries;
  int count;
  int textured; /* textured entries made so far */
} xMaterialTableDef;

// Finds the pair by pointer, not by content, or appends it. Growing the array may move it, so a
// pointer to an entry does not outlast the next call.
static int xMaterialIndex(xMaterialTableDef *table, rawMaterialDef *material, midmapDef *map) {
  for (int i = 0; i < table->count; i++)
    if (table->entries[i].material == material && table->entries[i].map == map) return i;
  table->entries = (exportMaterialXDef *)gReallocArray(table->entries, (table->count + 1), sizeof(exportMaterialXDef));
  exportMaterialXDef *e = &table->entries[table->count];
  e->material = material;
  e->map = map;
  // The counter runs over all textured entries: "wood" with two maps and then "brick" with one
  // give wood0, wood1 and brick2. Names made here are not yet identifiers and may still repeat;
  // xFaceEntries settles both.
  e->name = map ? launchText("%s%d", material->name ? material->name : "", table->textured++)
                : gStrdup(material->name ? material->name : "");
  return table->count++;
}

/* "%f" of a value, 0 for one that is not finite. */
static double xValue(float value) { return isfinite(value) ? (double)value : 0.0; }

// Scales bytes to the range 0 to 1, so 51 becomes 0.200000. The end text closes the group or adds
// a further component.
static void xWriteColor(FILE *file, const unsigned char *c, const char *end) {
  fprintf(file, "%f;%f;%f;%s", c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, end);
}

/* The material block, its image saved beside the file; 0 when the image
   could not be saved (the block still names it). */
static int xWriteMaterial(FILE *file, const exportMaterialXDef *e, const char *folder) {
  int saved = 1;
  const rawMaterialDef *m = e->material;
  fprintf(file, "Material %s {\n", e->name);
  // The format's Material takes face colour with alpha, power, specular and emissive colour in
  // this order. Alpha is fixed at 1.0 and the ambient colour fills the emissive place.
  xWriteColor(file, m->diffuseColor, "1.0;;\n");
  fprintf(file, "%f;\n", (double)m->shininess);
  xWriteColor(file, m->specularColor, ";\n");
  xWriteColor(file, m->ambientColor, ";\n");
  if (e->map) {
    fprintf(file, "TextureFilename {\n\"tx_X_%s.bmp\";\n}\n", e->name);
    // The folder is used only to save the image. The block names the bare file, so the export can
    // be moved together with its images.
    char *image = launchText("%stx_X_%s.bmp", folder, e->name);
    rasterDef *raster = midmapToRaster(e->map);
    saved = saveRaster(raster, image);
    freeRaster(raster);
    gFree(image);
  }
  fprintf(file, "}\n\n");
  return saved;
}

/* The list "entry,\n" ... "last;;\n" of count entries printed by each. */
static const char *xSeparator(int i, int count) { return i + 1 < count ? ",\n" : ";\n"; }

// Expects a piece from xExportPiece, with at least one point and one face and three corners per
// face: the last element closes each list, and three indices are read without looking at nbPoints.
static void xWriteMesh(FILE *file, const obj3dDef *mesh, const char *name, const int *faceEntry,
                       const xMaterialTableDef *table) {
  fprintf(file, "Mesh %s {\n%d;\n", name, mesh->nbPoints);
  for (int i = 0; i < mesh->nbPoints; i++) {
    const vector3d *p = &mesh->points[i].local;
    fprintf(file, "%f;%f;%f;%s", xValue(p->x), xValue(p->y), xValue(p->z), i + 1 < mesh->nbPoints ? ",\n" : ";\n\n");
  }
  fprintf(file, "%d;\n", mesh->nbFaces);
  for (int i = 0; i < mesh->nbFaces; i++) {
    const int *v = mesh->faces[i].points;
    fprintf(file, "3;%d,%d,%d;%s", v[0], v[1], v[2], xSeparator(i, mesh->nbFaces));
  }
  // Each mesh refers to the whole table, even to materials it does not use, so that the indices in
  // faceEntry hold without renumbering.
  fprintf(file, "\n\nMeshMaterialList {\n%d;\n%d;\n", table->count, mesh->nbFaces);
  // Plain indices have no ";" of their own, so the last one needs both here.
  for (int i = 0; i < mesh->nbFaces; i++) fprintf(file, "%d%s", faceEntry[i], i + 1 < mesh->nbFaces ? ",\n" : ";;\n");
  for (int i = 0; i < table->count; i++) fprintf(file, "{%s}\n", table->entries[i].name);
  fprintf(file, "}\n\n");
  if (mesh->nbNormals > 0) {
    // The vertex normals come first, then one normal per face. With 8 vertex normals and 12 faces
    // the total is 20, and face 3 finds its own normal at 8 + 3 = 11.
    int total = mesh->nbNormals + mesh->nbFaces;
    fprintf(file, "MeshNormals {\n%d;\n", total);
    for (int i = 0; i < mesh->nbNormals; i++) {
      const vector3d *n = &mesh->normals[i].local;
      // No entry here ends the list, as the face normals always follow.
      fprintf(file, "%f;%f;%f;,\n", xValue(n->x), xValue(n->y), xValue(n->z));
    }
    for (int i = 0; i < mesh->nbFaces; i++) {
      const vector3d *n = &mesh->faces[i].normal.local;
      fprintf(file, "%f;%f;%f;%s", xValue(n->x), xValue(n->y), xValue(n->z), i + 1 < mesh->nbFaces ? ",\n" : ";\n\n");
    }
    fprintf(file, "%d;\n", mesh->nbFaces);
    for (int i = 0; i < mesh->nbFaces; i++) {
      const face3dDef *f = &mesh->faces[i];
      int own = mesh->nbNormals + i;
      // A face without vertex normals uses its own normal at all three corners and so is shaded
      // flat.
      if (f->normals)
        fprintf(file, "3;%d,%d,%d;%s", f->normals[0], f->normals[1], f->normals[2], xSeparator(i, mesh->nbFaces));
      else
        fprintf(file, "3;%d,%d,%d;%s", own, own, own, xSeparator(i, mesh->nbFaces));
    }
    fprintf(file, "}\n\n");
  }
  if (mesh->nbTextures > 0) {
    // The format holds one coordinate pair per point, not per face corner. When faces share a
    // point the last one sets it, which is why meshes are cut along their texture seams
    // beforehand. Points of untextured faces keep 0, 0.
    float *uv = (float *)gMallocArray((long long)2 * mesh->nbPoints, sizeof(float));
    memset(uv, 0, 2 * (size_t)mesh->nbPoints * sizeof(float));
    for (int i = 0; i < mesh->nbFaces; i++) {
      const face3dDef *f = &mesh->faces[i];
      if (f->texture < 0) continue;
      const midmapDef *map = mesh->textures[f->texture];
      // The last texel maps to 1: with a width of 256, u = 255 gives 255 / 255. A map one texel
      // wide divides by 1 instead of 0.
      float w = (float)(map->width > 1 ? map->width - 1 : 1), h = (float)(map->height > 1 ? map->height - 1 : 1);
      for (int k = 0; k < 3; k++) {
        uv[2 * f->points[k]] = f->texturePos[k].u / w;
        uv[2 * f->points[k] + 1] = f->texturePos[k].v / h;
      }
    }
    fprintf(file, "MeshTextureCoords {\n%d;\n", mesh->nbPoints);
    for (int i = 0; i < mesh->nbPoints; i++)
      fprintf(file, "%f;%f;%s", uv[2 * i], uv[2 * i + 1], xSeparator(i, mesh->nbPoints));
    fprintf(file, "}\n\n");
    gFree(uv);
  }
  fprintf(file, "}\n");
}

/* A piece ready to write: convex faces whose indices lie inside its
   arrays, in triangles; null when it keeps no vertex or face. */
static obj3dDef *xExportPiece(const obj3dDef *piece) {
  // The work is done on a copy, so the piece passed in stays with the caller, who frees it; the
  // copy returned belongs to the caller too.
  obj3dDef *copy = renderConvexCopy(piece);
  if (!copy) return NULL;
  obj3dTriangulate(copy);
  if (copy->nbPoints > 0 && copy->nbFaces > 0) return copy;
  freeObj3d(copy);
  return NULL;
}

/* The export meshes (pieces, convex, in triangles, whose faces are sound)
   of every mesh with the names they take, given in *pieces and *names;
   their count. */
static int xCollectPieces(listDef *meshes, listDef *names, obj3dDef ***pieces, char ***pieceNames) {
  int count = 0;
  listDef *name = names;
  // Names are walked in step with the meshes. When they run out, the remaining pieces are named
  // from null, which gives "_".
  for (listDef *n = meshes; n; n = n->next, name = name ? name->next : NULL) {
    listDef *split = textureSplitObj3d((const obj3dDef *)n->element);
    for (listDef *p = split; p; p = p->next) {
      obj3dDef *piece = xExportPiece((const obj3dDef *)p->element);
      // The split piece is freed whether or not a copy was kept; the list nodes go after the loop.
      freeObj3d((obj3dDef *)p->element);
      if (!piece) continue;
      *pieces = (obj3dDef **)gReallocArray(*pieces, (count + 1), sizeof(obj3dDef *));
      *pieceNames = (char **)gReallocArray(*pieceNames, (count + 1), sizeof(char *));
      (*pieces)[count] = piece;
      (*pieceNames)[count++] = xExportName(name ? (const char *)name->element : NULL);
    }
    freeList(&split);
  }
  // Has to follow the cleaning, which can make different names equal: "a b" and "a-b" both become
  // "a_b". Pieces of one mesh also start with the same name.
  uniqueNamesX(*pieceNames, count);
  return count;
}

/* Each face's entry in the material table, by piece (the table grows with
   every pair of material and map met); the material names then made
   identifiers, each once. */
static void xFaceEntries(obj3dDef *const *pieces, int count, const workArray<int *> &faceEntries,
                         xMaterialTableDef *table) {
  // All pieces are gone through before any writing, because every Mesh block lists the complete
  // table.
  for (int m = 0; m < count; m++) {
    obj3dDef *mesh = pieces[m];
    faceEntries[m] = (int *)gMallocArray(mesh->nbFaces, sizeof(int));
    for (int i = 0; i < mesh->nbFaces; i++) {
      face3dDef *f = &mesh->faces[i];
      // A face without a material counts as having the default one, so each face gets a valid
      // index.
      rawMaterialDef *material = f->material ? f->material : &defaultMat;
      faceEntries[m][i] = xMaterialIndex(table, material, f->texture >= 0 ? mesh->textures[f->texture] : NULL);
    }
  }
  // The names are gathered in an array of their own because uniqueNamesX works on a plain list of
  // texts. The table takes them back afterwards and modelerXExport frees them.
  workArray<char *> materialNames(table->count);
  for (int i = 0; i < table->count; i++) {
    materialNames[i] = xExportName(table->entries[i].name);
    gFree(table->entries[i].name);
  }
  uniqueNamesX(materialNames.get(), table->count);
  for (int i = 0; i < table->count; i++) table->entries[i].name = materialNames[i];
}

int modelerXExport(const char *path, listDef *meshes, listDef *names) {
  // Tested before the path, so an empty list succeeds even with a null path.
  if (!meshes) return 1;
  if (!path) return 0;
  obj3dDef **pieces = NULL;
  char **pieceNames = NULL;
  int count = xCollectPieces(meshes, names, &pieces, &pieceNames);
  xMaterialTableDef table = {NULL, 0, 0};
  workArray<int *> faceEntries(count);
  xFaceEntries(pieces, count, faceEntries, &table);

  int done = XCHG_EXPORT_FAILED, saved = 1;
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, path, "w");
  if (file) {
    char *folder = gStrdup(filePath(path));
    fprintf(file, "xof 0302txt 0032\nHeader {\n1;\n0;\n1;\n}\n");
    // A failed image does not stop the loop, so the text file still comes out complete. Materials
    // precede the meshes that refer to them by name.
    for (int i = 0; i < table.count; i++)
      if (!xWriteMaterial(file, &table.entries[i], folder)) saved = 0;
    for (int m = 0; m < count; m++) xWriteMesh(file, pieces[m], pieceNames[m], faceEntries[m], &table);
    gFree(folder);
    done = safeFileClose(&sf);
    // Missing images are reported only when the file itself was written; a failed write keeps its
    // own result.
    if (done && !saved) done = XCHG_EXPORT_TEXTURES_MISSING;
  }
  // Reached also when the file could not be opened, since the pieces and the table were made
  // before that.
  for (int i = 0; i < table.count; i++) gFree(table.entries[i].name);
  if (table.entries) gFree(table.entries);
  for (int m = 0; m < count; m++) {
    gFree(faceEntries[m]);
    gFree(pieceNames[m]);
    freeObj3d(pieces[m]);
  }
  if (pieceNames) gFree(pieceNames);
  if (pieces) gFree(pieces);
  return done;
}
