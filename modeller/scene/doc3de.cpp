/* The ".3de" document: sizes, writers and checking readers of its chunks,
   texture names, object identifiers, saving, loading and the preview. */
#include "doc3de.h"

#include <limits.h>
#include <stdio_ext.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "2dpoly.h"
#include "3dpoly.h"
#include "3drender.h"
#include "3dsave.h"
#include "blob3d.h"
#include "equation3d.h"
#include "keyframe.h"
#include "lsystem.h"
#include "modlog.h"
#include "objops.h"
#include "safefile.h"
#include "scenechunk.h"
#include "texelem.h"
#include "txtproj.h"
#include "undo3d.h"
#include "zkmem.h"
#include "wholefile.h"

/* Stream buffers of the document: a few large writes and reads instead of
   many small ones. */
#define DOC_BUFFER (1 << 20)

/* A document stream is used by this thread alone: its many small reads and
   writes need not take the stream's lock. */
static void ownStream(FILE *file) {
  // setvbuf has to come before any other operation on the stream, so this is called right after
  // opening. With a NULL buffer the C library provides the memory itself.
  setvbuf(file, NULL, _IOFBF, DOC_BUFFER);
  // From here on the library no longer locks the stream on its own; sharing it with a second
  // thread would need explicit locking.
  __fsetlocking(file, FSETLOCKING_BYCALLER);
}

// The parameter block is 16 integers followed by 32 floats, 64 + 128 = 192 bytes, so the floats
// start at offset 64 in both the writer and the reader.
#define PARAMS_PAYLOAD (16 * 4 + 32 * 4)
// The identifier and the vertex take 8 bytes; the offset is a child chunk of three floats with its
// own header.
#define POINTER_PAYLOAD (8 + 12 + CHUNK_HEADER)

/* A payload size made of parts: -1 when a part is -1 or the sum leaves the
   range of a chunk length. */
typedef struct {
  int64_t bytes;
  int bad;
} sizeSumDef;

static void addPart(sizeSumDef *sum, int64_t part) {
  // The flag stays set whatever is added later, so one part that cannot be sized makes the whole
  // sum -1. The 64-bit total leaves room to pass INT_MAX without wrapping before sumSize tests it.
  if (part < 0) sum->bad = 1;
  sum->bytes += part;
}

/* A child chunk of that payload size. */
static void addChild(sizeSumDef *sum, int64_t payload) { addPart(sum, payload < 0 ? -1 : payload + CHUNK_HEADER); }

// Chunk lengths are stored as int; a sum above INT_MAX becomes -1, which a parent passes on
// through addChild and writeHeader refuses.
static int sumSize(const sizeSumDef *sum) { return sum->bad || sum->bytes > INT_MAX ? -1 : (int)sum->bytes; }

// A size of -1 stops here, before any byte of that chunk reaches the file.
static int writeHeader(FILE *file, const char *tag, int size) { return size >= 0 && writeChunkHeader(file, tag, size); }

/* --- texture names --- */

char **buildTextureNames(const edit3dDef *edit, const obj3dDef *mesh) {
  // A mesh without textures has no table at all, and NULL is what the size and write functions
  // then receive as its names.
  if (mesh->nbTextures <= 0) return NULL;
  // One more slot than there are textures holds the NULL that ends the table; freeTextureNames
  // relies on it, as it gets no count.
  char **names = (char **)gMallocArray((mesh->nbTextures + 1), sizeof(char *));
  for (int i = 0; i < mesh->nbTextures; i++) {
    const textureElemDef *elem = textureElemOfMidmap(edit, mesh->textures ? mesh->textures[i] : NULL);
    // A texture without a named element still gets a string. A NULL here would end the table
    // early, leaking the later names and shifting nothing into their place on loading.
    names[i] = gStrdup(elem && elem->name ? elem->name : "");
  }
  names[mesh->nbTextures] = NULL;
  return names;
}

void freeTextureNames(char **names) {
  if (!names) return;
  for (int i = 0; names[i]; i++) gFree(names[i]);
  gFree(names);
}

static void buildHistoryNames(const edit3dDef *edit, csg3dDef *record) {
  // The names live in the record only while a document is being written or read. Each build needs
  // a matching freeHistoryNames, since a second build would overwrite the pointer and lose the
  // first table.
  if (record->obj3d) record->textureNames = buildTextureNames(edit, record->obj3d);
  for (int i = 0; i < record->nbHistory; i++) buildHistoryNames(edit, record->history[i]);
}

static void freeHistoryNames(csg3dDef *record) {
  // Setting the pointer to NULL lets this run again on the same tree, which happens on the failure
  // paths of the readers.
  freeTextureNames(record->textureNames);
  record->textureNames = NULL;
  for (int i = 0; i < record->nbHistory; i++) freeHistoryNames(record->history[i]);
}

/* The face without its textures (its rasteriser chosen anew). */
static void dropFaceTextures(face3dDef *face, int bytesPerPixel) {
  face->texture = face->glossTexture = face->bumpTexture = -1;
  if (face->texturePos) gFree(face->texturePos);
  face->texturePos = NULL;
  // The drawing function depends on the face, so it is chosen after the texture fields have been
  // cleared.
  face->drawFunc = face3dChooseDrawFunc(face, bytesPerPixel);
}

static int missingMap(const obj3dDef *mesh, int index) {
  // A negative index means no map and is not missing. The range test comes first because the index
  // is read from a file and may lie past the array.
  return index >= 0 && (index >= mesh->nbTextures || !mesh->textures[index]);
}

/* Texture i of the mesh becomes the chain of the first element named
   names[i]; faces whose map is not found lose their textures. Without
   names the mesh's maps (read whole, so its own) are dropped. */
static void resolveMeshTextures(const edit3dDef *edit, obj3dDef *mesh, char **names) {
  if (mesh->nbTextures <= 0) return;
  int bytes = edit->drawDepth / 8;
  if (!names) {
    for (int i = 0; i < mesh->nbTextures && mesh->textures; i++)
      if (mesh->textures[i]) freeMidmap(mesh->textures[i]);
    if (mesh->textures) gFree(mesh->textures);
    mesh->textures = NULL;
    mesh->nbTextures = 0;
  } else {
    // The mesh may come with a texture count but no array; one is made here, zeroed, so that the
    // slots exist before the names fill them.
    if (!mesh->textures) {
      mesh->textures = (midmapDef **)gMallocArray(mesh->nbTextures, sizeof(midmapDef *));
      memset(mesh->textures, 0, (size_t)mesh->nbTextures * sizeof(midmapDef *));
    }
    int i = 0;
    // The name table can be shorter than the count, and its end is the first NULL. The remaining
    // slots are cleared by the loop after this one, so that the faces using them are found
    // missing.
    for (; i < mesh->nbTextures && names[i]; i++) {
      const textureElemDef *elem = textureElemOfName(edit, names[i]);
      // The mesh borrows the element's chain and does not copy it, so the texture elements must
      // stay alive as long as the meshes that use them.
      mesh->textures[i] = elem ? elem->midmap : NULL;
    }
    for (; i < mesh->nbTextures; i++) mesh->textures[i] = NULL;
  }
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    // Without its main texture a face loses the gloss and bump maps and the texture positions too.
    // If only the gloss or bump map is missing, that index alone is set to -1 and the rest of the
    // face stays as read.
    if (missingMap(mesh, face->texture))
      dropFaceTextures(face, bytes);
    else {
      if (missingMap(mesh, face->glossTexture)) face->glossTexture = -1;
      if (missingMap(mesh, face->bumpTexture)) face->bumpTexture = -1;
    }
  }
}

static void resolveHistoryTextures(const edit3dDef *edit, csg3dDef *record) {
  // A history record resolves its own mesh from its own table, which is released right after, then
  // the same is done down the tree of its history.
  if (record->obj3d) resolveMeshTextures(edit, record->obj3d, record->textureNames);
  freeTextureNames(record->textureNames);
  record->textureNames = NULL;
  for (int i = 0; i < record->nbHistory; i++) resolveHistoryTextures(edit, record->history[i]);
}

/* A projector's texture known by name becomes the element of that name. */
static textureElemDef *elemOfReadName(const edit3dDef *edit, char **name) {
  // The lookup has to come before the free, as it reads the name. Clearing the pointer then leaves
  // the projector with only the element, or NULL when no element has that name.
  textureElemDef *elem = textureElemOfName(edit, *name);
  if (*name) gFree(*name);
  *name = NULL;
  return elem;
}

static void resolveObjectTextures(const edit3dDef *edit, editObj3dDef *obj, char **names) {
  resolveMeshTextures(edit, &obj->mesh, names);
  resolveHistoryTextures(edit, &obj->csg3d);
  for (int i = 0; i < obj->nbTextureProjections; i++) {
    textureProjectionDef *p = obj->textureProjections[i];
    p->colourTexture = elemOfReadName(edit, &p->colourName);
    p->glossTexture = elemOfReadName(edit, &p->glossName);
    p->bumpTexture = elemOfReadName(edit, &p->bumpName);
  }
}

/* --- "csgparam" and "ctrlpts " --- */

int csg3dParamsChunkSize(const csg3dDef *) { return PARAMS_PAYLOAD; }

int writeCsg3dParamsChunk(FILE *file, const csg3dDef *record) {
  unsigned char block[PARAMS_PAYLOAD];
  // The cast keeps the bit pattern of negative values, which getBigInt is expected to hand back on
  // reading.
  for (int i = 0; i < 16; i++) putBigUint32(block + 4 * i, (uint32_t)record->intParams[i]);
  for (int i = 0; i < 32; i++) putBigFloat(block + 64 + 4 * i, record->floatParams[i]);
  return writeChunkHeader(file, "csgparam", PARAMS_PAYLOAD) && fwrite(block, 1, sizeof block, file) == sizeof block;
}

int readCsg3dParamsChunk(FILE *file, const chunkDef *header, csg3dDef *record) {
  unsigned char block[PARAMS_PAYLOAD];
  // Only a payload that is too short is refused. The whole block is read before the record is
  // touched, so a truncated file leaves the parameters as they were.
  if (header->length < PARAMS_PAYLOAD || fread(block, 1, sizeof block, file) != sizeof block) return 0;
  for (int i = 0; i < 16; i++) record->intParams[i] = getBigInt(block + 4 * i);
  for (int i = 0; i < 32; i++) record->floatParams[i] = getBigFloat(block + 64 + 4 * i);
  return 1; /* chunks a longer payload carries are skipped by the caller */
}

// Four bytes for the count and three floats per point: 10 points take 124 bytes. The reader uses
// the same 12 bytes to check the count.
int csg3dCtrlPointsChunkSize(const csg3dDef *record) { return 4 + 12 * record->nbCtrlPoints; }

int writeCsg3dCtrlPointsChunk(FILE *file, const csg3dDef *record) {
  if (!writeChunkHeader(file, "ctrlpts ", csg3dCtrlPointsChunkSize(record)) ||
      !writeBigInt32(file, record->nbCtrlPoints))
    return 0;
  for (int i = 0; i < record->nbCtrlPoints; i++) {
    const vector3d *p = &record->ctrlPoints[i].local;
    if (!writeBigFloat(file, p->x) || !writeBigFloat(file, p->y) || !writeBigFloat(file, p->z)) return 0;
  }
  return 1;
}

int readCsg3dCtrlPointsChunk(FILE *file, const chunkDef *header, csg3dDef *record) {
  int32_t count;
  if (header->length < 4 || !readBigInt32(file, &count)) return 0;
  // The count comes from the file and is checked against the bytes left in the payload before
  // anything is allocated from it.
  if (!chunkCountFits(count, 12, header->length - 4, sizeof(point3dDef))) return 0;
  point3dDef *points = NULL;
  if (count > 0) {
    unsigned char *block = (unsigned char *)gMallocArray(12, count);
    if (fread(block, 12, (size_t)count, file) != (size_t)count) {
      gFree(block);
      return 0;
    }
    points = (point3dDef *)gMallocArray(count, sizeof(point3dDef));
    // Only the local position is stored; the other fields of the points start at zero.
    memset(points, 0, (size_t)count * sizeof(point3dDef));
    for (int i = 0; i < count; i++)
      points[i].local = {getBigFloat(block + 12 * i), getBigFloat(block + 12 * i + 4), getBigFloat(block + 12 * i + 8)};
    gFree(block);
  }
  // The old points are released only once the new ones are complete, so a failed read keeps them.
  // A count of 0 is accepted and leaves the record with a NULL array.
  if (record->ctrlPoints) gFree(record->ctrlPoints);
  record->ctrlPoints = points;
  record->nbCtrlPoints = count;
  return 1;
}

/* --- older polygon sources --- */

int readCsg3dPoly2dChunk(FILE *file, const chunkDef *header, int *smooth, polygon2dDef **polygon) {
  int32_t flag;
  if (header->length < 4 || !readBigInt32(file, &flag)) return 0;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    if (chunkIs(&child, "poly2d  ")) {
      polygon2dDef *read = newPolygon2d(0);
      ok = readPolygon2dChunk(file, &child, read) != NULL;
      // On success the earlier polygon is freed and replaced, on failure the half-read one is.
      // With several polygon children the last one stands.
      freePolygon2d(ok ? *polygon : read);
      if (ok) *polygon = read;
    }
  }
  *smooth = flag;
  return ok;
}

int readCsg3dPoly3dChunk(FILE *file, const chunkDef *header, int *smooth, polygon3dDef **polygon) {
  int32_t flag;
  if (header->length < 4 || !readBigInt32(file, &flag)) return 0;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    if (chunkIs(&child, "poly3d  ")) {
      polygon3dDef *read = newPolygon3d(0);
      ok = readPolygon3dChunk(file, &child, read) != NULL;
      // The same exchange as for the flat polygon: whichever of the two is no longer wanted is
      // freed, so *polygon holds either NULL or a complete polygon.
      freePolygon3d(ok ? *polygon : read);
      if (ok) *polygon = read;
    }
  }
  *smooth = flag;
  return ok;
}

/* --- "csg3d   " --- */

int csg3dChunkSize(const csg3dDef *record) {
  // The sum starts at 4 for the record's identifier. The conditions below must match those of
  // writeCsg3dSized one by one: a child counted but not written, or the reverse, makes the chunk
  // length wrong and the reader then loses its place.
  sizeSumDef sum = {4, 0};
  addChild(&sum, stringChunkSize(record->name));
  addChild(&sum, matrix3dChunkSize());
  if (record->heightfield) addChild(&sum, heightfieldChunkSize(record->heightfield));
  if (record->blob) addChild(&sum, blob3dChunkSize(record->blob));
  if (record->nbCtrlPoints) addChild(&sum, csg3dCtrlPointsChunkSize(record));
  if (record->lsystem) addChild(&sum, lsystemChunkSize(record->lsystem));
  if (record->equation) addChild(&sum, equation3dChunkSize(record->equation));
  if (record->obj3d) addChild(&sum, obj3dChunkSize(record->obj3d, record->textureNames));
  if (record->merge) addChild(&sum, csg3dMergeChunkSize(record->merge));
  // History records nest, so the size is found by walking the whole tree below this record.
  for (int i = 0; i < record->nbHistory; i++) addChild(&sum, csg3dChunkSize(record->history[i]));
  addChild(&sum, csg3dParamsChunkSize(record));
  if (record->curve3d) addChild(&sum, curve3dChunkSize(record->curve3d));
  if (record->shape2d) addChild(&sum, shape2dChunkSize(record->shape2d));
  return sumSize(&sum);
}

/* The record's chunk, its payload size already known. */
static int writeCsg3dSized(FILE *file, const csg3dDef *record, int size) {
  // The identifier comes directly after the header, ahead of the children, because readCsg3dAt
  // reads it before it starts walking them.
  if (!writeHeader(file, "csg3d   ", size) || !writeBigInt32(file, record->id) ||
      !writeStringChunk(file, record->name) || !write3dMatrixChunk(file, &record->matrix))
    return 0;
  if (record->heightfield && !writeHeightfieldChunk(file, record->heightfield)) return 0;
  if (record->blob && !write3dBlobChunk(file, record->blob)) return 0;
  if (record->nbCtrlPoints && !writeCsg3dCtrlPointsChunk(file, record)) return 0;
  if (record->lsystem && !writeLsystemChunk(file, record->lsystem)) return 0;
  if (record->equation && !writeEquation3dChunk(file, record->equation)) return 0;
  if (record->obj3d && !write3dObjectChunk(file, record->obj3d, record->textureNames)) return 0;
  if (record->merge && !writeCsg3dMergeChunk(file, record->merge)) return 0;
  // The nested records go through writeCsg3dChunk and work out their size again; only the
  // outermost record uses the size the caller has kept.
  for (int i = 0; i < record->nbHistory; i++)
    if (!writeCsg3dChunk(file, record->history[i])) return 0;
  if (!writeCsg3dParamsChunk(file, record)) return 0;
  if (record->curve3d && !writeCurve3dChunk(file, record->curve3d)) return 0;
  return !record->shape2d || writeShape2dChunk(file, record->shape2d);
}

int writeCsg3dChunk(FILE *file, const csg3dDef *record) {
  return writeCsg3dSized(file, record, csg3dChunkSize(record));
}

// Declared ahead because records nest: readCsg3dChild calls this function for a record inside a
// record, and this function calls readCsg3dChild for its children.
static int readCsg3dAt(FILE *file, const chunkDef *header, edit3dDef *edit, csg3dDef *record, int depth);

/* The record's L-system and equation: a new record each, replacing any
   earlier one; a bad chunk leaves the history record as it was. The
   materials of the leaves join the scene's, as an object's do. */
static int readCsg3dLsystem(FILE *file, const chunkDef *child, edit3dDef *edit, csg3dDef *record) {
  lsystemDef *ls = newLsystem();
  if (!readLsystemChunk(file, child, ls)) {
    freeLsystem(ls);
    return 0;
  }
  // The material lists of the symbols are needed only until their meshes are joined to the scene's
  // materials; each list is then freed.
  for (int i = 0; i < ls->nbSymbols; i++) {
    lsystemSymbolDef *symbol = &ls->symbols[i];
    if (symbol->object) updateMaterialList(edit, symbol->object, symbol->materials);
    freeList(&symbol->materials);
  }
  freeLsystem(record->lsystem);
  record->lsystem = ls;
  return 1;
}

static int readCsg3dEquation(FILE *file, const chunkDef *child, csg3dDef *record) {
  equation3dDef *eq = (equation3dDef *)gMalloc((int)sizeof(equation3dDef));
  // The record starts zeroed so that freeing it after a failed read meets NULL pointers and not
  // leftover memory.
  memset(eq, 0, sizeof *eq);
  if (!readEquation3dChunk(file, child, eq)) {
    freeEquation3d(eq);
    return 0;
  }
  freeEquation3d(record->equation);
  record->equation = eq;
  return 1;
}

/* The record's blob: a new one replacing any earlier one. */
static int readCsg3dBlob(FILE *file, const chunkDef *child, csg3dDef *record) {
  // The reader makes the blob itself and hands it over through the pointer, unlike the other
  // parts, which are allocated here and filled.
  blobDef *blob = NULL;
  if (!read3dBlobChunk(file, child, &blob)) return 0;
  freeBlob(record->blob);
  record->blob = blob;
  return 1;
}

/* One child of a history record. */
static int readCsg3dChild(FILE *file, const chunkDef *child, edit3dDef *edit, csg3dDef *record, int depth, int *smooth,
                          polygon2dDef **poly2d, polygon3dDef **poly3d) {
  if (chunkIs(child, "string  ")) {
    char *name = NULL;
    if (!readStringChunk(file, child, &name)) return 0;
    if (record->name) gFree(record->name);
    record->name = name;
    return 1;
  }
  if (chunkIs(child, "matrix43")) return read3dMatrixChunk(file, child, &record->matrix) != NULL;
  if (chunkIs(child, "csgparam")) return readCsg3dParamsChunk(file, child, record);
  if (chunkIs(child, "ctrlpts ")) return readCsg3dCtrlPointsChunk(file, child, record);
  if (chunkIs(child, "highfild")) {
    // This pattern repeats for the other parts: read into a new, empty part, throw it away on
    // failure, and only then replace the record's old part. A repeated child therefore replaces
    // the earlier one without a leak.
    heightfieldDef *field = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
    memset(field, 0, sizeof *field);
    if (!readHeightfieldChunk(file, child, field)) {
      freeHeightfield(field);
      return 0;
    }
    freeHeightfield(record->heightfield);
    record->heightfield = field;
    return 1;
  }
  if (chunkIs(child, "object3d")) {
    obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
    memset(mesh, 0, sizeof *mesh);
    char **names = NULL;
    listDef *materials = NULL;
    if (!read3dObjectChunk(file, child, mesh, &names, &materials)) {
      gFree(mesh);
      return 0;
    }
    // The materials read with the mesh are merged into the scene's list before the temporary list
    // goes.
    updateMaterialList(edit, mesh, materials);
    freeList(&materials);
    freeObj3d(record->obj3d);
    // The old name table belongs to the old mesh and goes with it; a table kept beside a new mesh
    // would name the wrong textures.
    freeTextureNames(record->textureNames);
    record->obj3d = mesh;
    record->textureNames = names;
    return 1;
  }
  if (chunkIs(child, "csgmerge")) {
    csg3dMergeDef *merge = (csg3dMergeDef *)gMalloc((int)sizeof(csg3dMergeDef));
    memset(merge, 0, sizeof *merge);
    if (!readCsg3dMergeChunk(file, child, merge)) {
      gFree(merge);
      return 0;
    }
    // A merge record owns its array of sources, so both are freed by hand before the new one takes
    // the place.
    if (record->merge) {
      if (record->merge->sources) gFree(record->merge->sources);
      gFree(record->merge);
    }
    record->merge = merge;
    return 1;
  }
  if (chunkIs(child, "csg3d   ")) {
    csg3dDef *entry = (csg3dDef *)gMalloc((int)sizeof(csg3dDef));
    memset(entry, 0, sizeof *entry);
    // A failed nested read has already emptied the entry, or never filled it when refused at the
    // start, so only the structure itself remains to be freed. The depth grows by one at each
    // level.
    if (!readCsg3dAt(file, child, edit, entry, depth + 1)) {
      gFree(entry);
      return 0;
    }
    csg3dAddHistory(record, entry);
    return 1;
  }
  if (chunkIs(child, "curve3d ")) {
    curve3dDef *curve = newCurve3d(0);
    if (!readCurve3dChunk(file, child, curve)) {
      freeCurve3d(curve);
      return 0;
    }
    freeCurve3d(record->curve3d);
    record->curve3d = curve;
    return 1;
  }
  if (chunkIs(child, "shape2d ")) {
    shape2dDef *shape = newShape2d();
    if (!readShape2dChunk(file, child, shape)) {
      freeShape2d(shape);
      return 0;
    }
    freeShape2d(record->shape2d);
    record->shape2d = shape;
    return 1;
  }
  if (chunkIs(child, "blob3d  ")) return readCsg3dBlob(file, child, record);
  if (chunkIs(child, "lsyseme ")) return readCsg3dLsystem(file, child, edit, record);
  if (chunkIs(child, "surfac3d")) return readCsg3dEquation(file, child, record);
  // The older polygon sources are only collected here, through the caller's pointers. readCsg3dAt
  // turns them into curves once all children are read.
  if (chunkIs(child, "csgpol2d")) return readCsg3dPoly2dChunk(file, child, smooth, poly2d);
  if (chunkIs(child, "csgpol3d")) return readCsg3dPoly3dChunk(file, child, smooth, poly3d);
  return 1; /* skipped by the caller */
}

static int readCsg3dAt(FILE *file, const chunkDef *header, edit3dDef *edit, csg3dDef *record, int depth) {
  int32_t id;
  // The depth limit stops a file with endlessly nested records from exhausting the stack. These
  // early refusals leave the record untouched, while a later failure empties it.
  if (depth > CSG3D_MAX_DEPTH || header->length < 4 || !readBigInt32(file, &id)) return 0;
  record->id = id;
  int ok = 1, smooth2d = 0, smooth3d = 0;
  polygon2dDef *poly2d = NULL;
  polygon3dDef *poly3d = NULL;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    // Each polygon kind keeps its own smooth flag, so a record that holds both does not mix them.
    // For other children the pointer is not used.
    int *smooth = chunkIs(&walk.child, "csgpol2d") ? &smooth2d : &smooth3d;
    ok = readCsg3dChild(file, &walk.child, edit, record, depth, smooth, &poly2d, &poly3d);
  }
  if (ok && poly2d) {
    // The conversion waits until the walk is over, so a converted polygon replaces a shape2d child
    // of the same record wherever that child stood.
    curve2dDef *curve = curve2dFromPolygon2d(poly2d, record->id != CSG_LATHE, smooth2d);
    ok = curve || poly2d->nbPoints == 0; /* a curve too long to hold refuses the record */
    // An empty polygon gives no curve and is not an error; the record then keeps the shape it
    // already has.
    if (curve) {
      freeShape2d(record->shape2d);
      record->shape2d = newShape2d();
      shape2dAdd(record->shape2d, curve2dUpdate(curve));
    }
  }
  if (ok && poly3d) {
    curve3dDef *curve = curve3dFromPolygon3d(poly3d, 0, smooth3d);
    // As with the flat polygon, no curve is a failure only when the polygon has points.
    ok = curve || poly3d->nbPoints == 0;
    if (curve) {
      freeCurve3d(record->curve3d);
      record->curve3d = curve;
    }
  }
  // The polygons were only the source of the curves and are freed on success and failure alike.
  freePolygon2d(poly2d);
  freePolygon3d(poly3d);
  if (!ok) {
    // The names have to go first: freeHistoryNames reaches the nested records through the history
    // that freeCsg3d releases. The record is zeroed afterwards, so a caller that frees it again
    // finds nothing left.
    freeHistoryNames(record);
    freeCsg3d(record);
    memset(record, 0, sizeof *record);
  }
  return ok;
}

int readCsg3dChunk(FILE *file, const chunkDef *header, edit3dDef *edit, csg3dDef *record) {
  return readCsg3dAt(file, header, edit, record, 0);
}

/* --- "edtobj3d" --- */

/* The chunk sizes of an object's parts: its own payload and its record's. */
static int editObjSizes(const editObj3dDef *obj, char **names, int *recordSize) {
  // The record's size is also handed out, because the writer needs it for the record's own header
  // and would otherwise walk the history tree a second time.
  sizeSumDef sum = {0, 0};
  *recordSize = csg3dChunkSize(&obj->csg3d);
  addChild(&sum, dwordChunkSize());
  addChild(&sum, *recordSize);
  addChild(&sum, obj3dChunkSize(&obj->mesh, names));
  // Centre, pivot and maximum are each a vector chunk inside a holder chunk, so two headers count:
  // one is added here, the other by addChild.
  for (int k = 0; k < 3; k++) addChild(&sum, vector3dChunkSize() + CHUNK_HEADER);
  // The animation's bytes are added as they are, with no header on top, unlike the single chunks
  // around it.
  addPart(&sum, editObj3dAnimationBytes(obj));
  for (int i = 0; i < obj->nbTextureProjections; i++)
    addChild(&sum, textureProjectionChunkSize(obj->textureProjections[i]));
  return sumSize(&sum);
}

int editObj3dChunkSize(const editObj3dDef *obj, char **names) {
  int recordSize;
  return editObjSizes(obj, names, &recordSize);
}

static int writeEditObjSized(FILE *file, const editObj3dDef *obj, char **names, int size, int recordSize) {
  int32_t id = (int32_t)obj->fileId;
  // The children are written in the order of the sizes. The centre has to come before the pivot,
  // because reading a centre also sets the pivot.
  if (!writeHeader(file, "edtobj3d", size) || !writeDwordChunk(file, &id) ||
      !writeCsg3dSized(file, &obj->csg3d, recordSize) || !write3dObjectChunk(file, &obj->mesh, names) ||
      !writeVectorHolderChunk(file, "edobjcnt", &obj->center.local) ||
      !writeVectorHolderChunk(file, "edobjpiv", &obj->pivot.local) ||
      !writeVectorHolderChunk(file, "edobjmax", &obj->max.local) || !writeEditObj3dAnimation(file, obj))
    return 0;
  for (int i = 0; i < obj->nbTextureProjections; i++)
    if (!writeTextureProjectionChunk(file, obj->textureProjections[i])) return 0;
  return 1;
}

int writeEditObj3dChunk(FILE *file, const editObj3dDef *obj, char **names) {
  // All sizes are worked out before the first byte is written, since each header carries the
  // length of what follows it.
  int recordSize, size = editObjSizes(obj, names, &recordSize);
  return writeEditObjSized(file, obj, names, size, recordSize);
}

static void addProjection(editObj3dDef *obj, textureProjectionDef *projector) {
  // The array grows by one for each projector, and the object owns both the array and the
  // projectors in it.
  obj->textureProjections = (textureProjectionDef **)gReallocArray(
      obj->textureProjections, (obj->nbTextureProjections + 1), sizeof(textureProjectionDef *));
  obj->textureProjections[obj->nbTextureProjections++] = projector;
}

static int readEditObjChild(FILE *file, const chunkDef *child, edit3dDef *edit, editObj3dDef *obj, char ***names) {
  if (chunkIs(child, "csg3d   ")) {
    // A repeated record replaces the first. Names are freed ahead of the record that leads to
    // them, and the matrix is set to unit again because clearing the structure made it zero.
    freeHistoryNames(&obj->csg3d);
    freeCsg3d(&obj->csg3d);
    memset(&obj->csg3d, 0, sizeof obj->csg3d);
    matrixSetUnit(&obj->csg3d.matrix);
    return readCsg3dChunk(file, child, edit, &obj->csg3d);
  }
  if (chunkIs(child, "object3d")) {
    // The mesh is part of the object and is read in place, so the earlier contents and their name
    // table must go before the new ones arrive.
    freeObj3dContents(&obj->mesh);
    freeTextureNames(*names);
    *names = NULL;
    listDef *materials = NULL;
    if (!read3dObjectChunk(file, child, &obj->mesh, names, &materials)) return 0;
    updateMaterialList(edit, &obj->mesh, materials);
    freeList(&materials);
    return 1;
  }
  if (chunkIs(child, "edobjcnt")) {
    if (!readVectorHolderChunk(file, child, &obj->center.local)) return 0;
    // The pivot follows the centre by default, so an object stored without a pivot chunk turns
    // about its centre; a pivot chunk after this one overrides it.
    obj->pivot = obj->center;
    return 1;
  }
  if (chunkIs(child, "edobjpiv")) return readVectorHolderChunk(file, child, &obj->pivot.local);
  if (chunkIs(child, "edobjmax")) return readVectorHolderChunk(file, child, &obj->max.local);
  if (chunkIs(child, "dword   ")) {
    int32_t id;
    if (!readDwordChunk(file, child, &id)) return 0;
    obj->fileId = (uint32_t)id;
    return 1;
  }
  if (chunkIs(child, "txtproj ")) {
    textureProjectionDef *projector = (textureProjectionDef *)gMalloc((int)sizeof(textureProjectionDef));
    memset(projector, 0, sizeof *projector);
    if (!readTextureProjectionChunk(file, child, projector)) {
      gFree(projector);
      return 0;
    }
    addProjection(obj, projector);
    return 1;
  }
  if (isEditObj3dAnimationChunk(child)) return readEditObj3dAnimationChunk(file, child, obj);
  // Unknown children count as read, and the walk goes on to the next one.
  return 1;
}

int readEditObj3dChunk(FILE *file, const chunkDef *header, edit3dDef *edit, editObj3dDef *obj, char ***names) {
  *names = NULL;
  // The caller passes a zeroed object; the unit matrix makes a usable default for an object that
  // has no record child.
  matrixSetUnit(&obj->csg3d.matrix);
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    ok = readEditObjChild(file, &child, edit, obj, names);
  }
  if (!ok) {
    // After a failure nothing the object owned remains and it is zeroed, so the caller frees only
    // the structure. The name table is also released and set to NULL.
    freeTextureNames(*names);
    *names = NULL;
    freeHistoryNames(&obj->csg3d);
    for (int i = 0; i < obj->nbTextureProjections; i++) freeTextureProjection(obj->textureProjections[i]);
    if (obj->textureProjections) gFree(obj->textureProjections);
    obj->textureProjections = NULL;
    obj->nbTextureProjections = 0;
    freeObj3dContents(&obj->mesh);
    freeCsg3d(&obj->csg3d);
    editObj3dFreeAnimation(obj);
    memset(obj, 0, sizeof *obj);
  }
  /* attached vertices outside the mesh are dropped */
  if (ok) bone3dDropOutside(obj->bones, obj->mesh.nbPoints);
  return ok;
}

/* --- lights and cameras --- */

/* What a light and a camera share: the identifier of the followed object
   (pointedId, set by the writer of the document), or the target. */
static int pointerSize(uint32_t pointedId) {
  // The result includes the chunk's own header, unlike the payload sizes, so the callers add it
  // without a further CHUNK_HEADER.
  return pointedId ? POINTER_PAYLOAD + CHUNK_HEADER : vector3dChunkSize() + CHUNK_HEADER;
}

static int writePointer(FILE *file, const char *tag, uint32_t pointedId, int vertex, const point3dDef *offset,
                        const point3dDef *target) {
  // Either the followed object or the free target is written, never both: an identifier of 0 means
  // that nothing is followed.
  if (!pointedId) return write3dVectorChunk(file, &target->local);
  return writeChunkHeader(file, tag, POINTER_PAYLOAD) && writeBigInt32(file, (int32_t)pointedId) &&
         writeBigInt32(file, vertex) && write3dVectorChunk(file, &offset->local);
}

static int readPointer(FILE *file, const chunkDef *header, uint32_t *id, int *vertex, point3dDef *offset) {
  int32_t v[2];
  // The identifier and vertex come before the children; their 8 bytes are taken off the length
  // given to the walk. The object itself is looked up later, when all objects have been read.
  if (header->length < 8 || !readBigInt32(file, &v[0]) || !readBigInt32(file, &v[1])) return 0;
  *id = (uint32_t)v[0];
  *vertex = v[1];
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 8);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    if (chunkIs(&child, "vector3d")) ok = read3dVectorChunk(file, &child, &offset->local) != NULL;
  }
  return ok;
}

int modelerLightChunkSize(const modelerLightDef *light) {
  return light3dChunkSize(&light->lightDef) + CHUNK_HEADER + stringChunkSize(light->name) + CHUNK_HEADER +
         pointerSize(light->pointedId);
}

int writeModelerLightChunk(FILE *file, const modelerLightDef *light) {
  // The size is worked out from pointedId, so that field must not change between the size and the
  // write; writeDocument sets it for all lights beforehand.
  return writeChunkHeader(file, "modlrli ", modelerLightChunkSize(light)) &&
         write3dLightChunk(file, &light->lightDef) && writeStringChunk(file, light->name) &&
         writePointer(file, "mdliptr ", light->pointedId, light->pointedVertex, &light->pointOffset, &light->target);
}

/* Reads the name child into *name (an earlier one freed). */
static int readName(FILE *file, const chunkDef *child, char **name) {
  char *text = NULL;
  if (!readStringChunk(file, child, &text)) return 0;
  // The new text is read first, so a failed read leaves the earlier name in place.
  if (*name) gFree(*name);
  *name = text;
  return 1;
}

int readModelerLightChunk(FILE *file, const chunkDef *header, modelerLightDef *light) {
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  // The children may come in any order. Fields whose chunk is absent keep what the caller put in
  // them.
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "light3d "))
      ok = read3dLightChunk(file, child, &light->lightDef);
    else if (chunkIs(child, "string  "))
      ok = readName(file, child, &light->name);
    else if (chunkIs(child, "mdliptr "))
      ok = readPointer(file, child, &light->pointedId, &light->pointedVertex, &light->pointOffset);
    else if (chunkIs(child, "vector3d"))
      ok = read3dVectorChunk(file, child, &light->target.local) != NULL;
  }
  return ok;
}

int modelerCameraChunkSize(const modelerCameraDef *camera) {
  // The leading 4 bytes are the field of view, which stands before the children and is read back
  // before the walk.
  return 4 + camera3dChunkSize(&camera->cameraDef) + CHUNK_HEADER + stringChunkSize(camera->name) + CHUNK_HEADER +
         pointerSize(camera->pointedId);
}

int writeModelerCameraChunk(FILE *file, const modelerCameraDef *camera) {
  return writeChunkHeader(file, "modlrcam", modelerCameraChunkSize(camera)) && writeBigFloat(file, camera->fov) &&
         write3dCameraChunk(file, &camera->cameraDef) && writeStringChunk(file, camera->name) &&
         writePointer(file, "mdcamptr", camera->pointedId, camera->pointedVertex, &camera->pointOffset,
                      &camera->target);
}

int readModelerCameraChunk(FILE *file, const chunkDef *header, modelerCameraDef *camera) {
  // The field of view is not a chunk of its own, so it is read here and its 4 bytes are left out
  // of the walk below.
  if (header->length < 4 || !readBigFloat(file, &camera->fov)) return 0;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "camera3d"))
      ok = read3dCameraChunk(file, child, &camera->cameraDef);
    else if (chunkIs(child, "string  "))
      ok = readName(file, child, &camera->name);
    else if (chunkIs(child, "mdcamptr"))
      ok = readPointer(file, child, &camera->pointedId, &camera->pointedVertex, &camera->pointOffset);
    else if (chunkIs(child, "vector3d"))
      ok = read3dVectorChunk(file, child, &camera->target.local) != NULL;
  }
  return ok;
}

/* --- the root --- */

static int writtenMaterial(const rawMaterialDef *material) { return material->id != 0 && material->id != 1; }

/* The root's payload with each object's size put in sizes (one per
   object, in list order) and its record's in recordSizes. */
static int rootSize(const edit3dDef *edit, listDef *names, int *sizes, int *recordSizes) {
  sizeSumDef sum = {0, 0};
  if (edit->icon) addChild(&sum, rasterChunkSize(edit->icon));
  for (listDef *n = edit->materials; n; n = n->next)
    if (writtenMaterial((rawMaterialDef *)n->element))
      addChild(&sum, extendedMaterialChunkSize((rawMaterialDef *)n->element));
  // The name tables are walked beside the objects, one per object in the same order. If the list
  // is shorter or NULL, the remaining objects get no names.
  listDef *table = names;
  int i = 0;
  for (listDef *n = edit->objects; n; n = n->next, i++) {
    char **objNames = table ? (char **)table->element : NULL;
    if (table) table = table->next;
    // The sizes are kept by position, so the writer must go through the objects in the same order
    // and without a change to the list in between.
    sizes[i] = editObjSizes((editObj3dDef *)n->element, objNames, &recordSizes[i]);
    addChild(&sum, sizes[i]);
  }
  for (listDef *n = edit->textures; n; n = n->next) addChild(&sum, textureElemChunkSize((textureElemDef *)n->element));
  for (listDef *n = edit->lights; n; n = n->next) addChild(&sum, modelerLightChunkSize((modelerLightDef *)n->element));
  for (listDef *n = edit->cameras; n; n = n->next)
    addChild(&sum, modelerCameraChunkSize((modelerCameraDef *)n->element));
  addChild(&sum, camera3dChunkSize(&edit->viewCamera));
  return sumSize(&sum);
}

static int *newSizes(const edit3dDef *edit) {
  int count = nbElem(edit->objects);
  // An empty scene still asks for one element, so the allocation is never of size 0.
  return (int *)gMallocArray((count > 0 ? count : 1), sizeof(int));
}

int edit3dChunkSize(const edit3dDef *edit, listDef *names) {
  int *sizes = newSizes(edit), *recordSizes = newSizes(edit);
  int size = rootSize(edit, names, sizes, recordSizes);
  gFree(sizes);
  gFree(recordSizes);
  return size;
}

int write3dEditChunk(FILE *file, const edit3dDef *edit, listDef *names) {
  int *sizes = newSizes(edit), *recordSizes = newSizes(edit);
  // rootSize fills both arrays while the header's size is being worked out, so they are ready for
  // the loop over the objects. If the size is -1 nothing is written and the loops are skipped.
  int ok = writeHeader(file, "edit3d  ", rootSize(edit, names, sizes, recordSizes));
  // The icon has to be the first child: preview3DEFileFunc looks at the first child only and finds
  // no preview elsewhere.
  if (ok && edit->icon) ok = writeWholeRasterChunk(file, edit->icon);
  for (listDef *n = edit->materials; ok && n; n = n->next)
    if (writtenMaterial((rawMaterialDef *)n->element))
      ok = writeExtendedMaterialChunk(file, (rawMaterialDef *)n->element);
  listDef *table = names;
  int i = 0;
  for (listDef *n = edit->objects; ok && n; n = n->next, i++) {
    char **objNames = table ? (char **)table->element : NULL;
    if (table) table = table->next;
    ok = writeEditObjSized(file, (editObj3dDef *)n->element, objNames, sizes[i], recordSizes[i]);
  }
  for (listDef *n = edit->textures; ok && n; n = n->next)
    ok = writeTextureElemChunk(file, (textureElemDef *)n->element);
  for (listDef *n = edit->lights; ok && n; n = n->next)
    ok = writeModelerLightChunk(file, (modelerLightDef *)n->element);
  for (listDef *n = edit->cameras; ok && n; n = n->next)
    ok = writeModelerCameraChunk(file, (modelerCameraDef *)n->element);
  gFree(sizes);
  gFree(recordSizes);
  // The view camera closes the document. The arrays are freed before this last write, so no path
  // leaves them behind.
  return ok && write3dCameraChunk(file, &edit->viewCamera);
}

/* Bytes of a header that remain in the file, at most 8 (for the log). */
static int headerBytesLeft(FILE *file) {
  long at = ftell(file);
  // The position is put back after the jump to the end, so asking for the count does not move the
  // reader.
  if (at < 0 || fseek(file, 0, SEEK_END) != 0) return 0;
  long end = ftell(file);
  fseek(file, at, SEEK_SET);
  long left = end - at;
  return left < 0 ? 0 : left > 8 ? 8 : (int)left;
}

static void reportLoadError(const edit3dDef *edit, int bytes) {
  // The dialog appears only in developer mode, while the log line is written in either case.
  if (edit->devMode) modelerWarning("LOAD ERROR", "Error in read chunks' sizes.", "Ok", NULL, NULL);
  addIntModelerLogFile("####ERROR : load read %d instaed of 8", bytes);
}

/* One child of the root. */
static int readRootChild(FILE *file, const chunkDef *child, edit3dDef *edit, listDef **names) {
  if (chunkIs(child, "edtobj3d")) {
    editObj3dDef *obj = (editObj3dDef *)gMalloc((int)sizeof(editObj3dDef));
    memset(obj, 0, sizeof *obj);
    char **table = NULL;
    if (!readEditObj3dChunk(file, child, edit, obj, &table)) {
      gFree(obj);
      return 0;
    }
    // The object and its name table are added together and by the same function, which keeps the
    // two lists in step. A NULL table is added as well; leaving it out would give later objects
    // the wrong names.
    addElem(&edit->objects, obj);
    addElem(names, table);
    return 1;
  }
  if (chunkIs(child, "texture ")) {
    textureElemDef *elem = (textureElemDef *)gMalloc((int)sizeof(textureElemDef));
    memset(elem, 0, sizeof *elem);
    if (!readTextureElemChunk(file, child, elem)) {
      gFree(elem);
      // An element that failed to read was not yet in the list, so it is freed here; the elements
      // already in the lists are freed with the scene.
      return 0;
    }
    addElem(&edit->textures, elem);
    return 1;
  }
  if (chunkIs(child, "rawmat3d") || chunkIs(child, "extmat  ")) {
    rawMaterialDef *material = (rawMaterialDef *)gMalloc((int)sizeof(rawMaterialDef));
    memset(material, 0, sizeof *material);
    if (!readExtendedMaterialChunk(file, child, material)) {
      gFree(material);
      return 0;
    }
    addElem(&edit->materials, material);
    return 1;
  }
  if (chunkIs(child, "light3d ") || chunkIs(child, "modlrli ")) {
    /* a plain light keeps the defaults of a new light; a scene light
       comes whole from its chunk */
    modelerLightDef *light = newModelerLight();
    addElem(&edit->lights, light); /* freed with the read scene on failure */
    if (chunkIs(child, "light3d ")) return read3dLightChunk(file, child, &light->lightDef);
    memset(light, 0, sizeof *light);
    return readModelerLightChunk(file, child, light);
  }
  if (chunkIs(child, "modlrcam")) {
    modelerCameraDef *camera = newModelerCamera();
    // The camera joins the list before it is read. A failed read must therefore not free it here,
    // because load3dEdit frees the whole scene.
    addElem(&edit->cameras, camera);
    return readModelerCameraChunk(file, child, camera);
  }
  if (chunkIs(child, "camera3d")) return read3dCameraChunk(file, child, &edit->viewCamera);
  if (chunkIs(child, "raster  ")) {
    rasterDef *icon = (rasterDef *)gMalloc((int)sizeof(rasterDef));
    memset(icon, 0, sizeof *icon);
    if (readRasterChunk(file, child, icon) < 0) {
      gFree(icon);
      return 0;
    }
    // The old icon is replaced only after the new one has been read in full.
    freeRaster(edit->icon);
    edit->icon = icon;
    return 1;
  }
  return 1;
}

static editObj3dDef *objectOfId(const edit3dDef *edit, uint32_t id) {
  for (listDef *n = edit->objects; n; n = n->next)
    if (((editObj3dDef *)n->element)->fileId == id) return (editObj3dDef *)n->element;
  return NULL;
}

int read3dEditChunk(FILE *file, const chunkDef *header, edit3dDef *edit, listDef **names) {
  // The root is walked by hand, unlike the other chunks, so that a bad header or child can be
  // reported in the log.
  int budget = header->length, ok = 1;
  while (ok && budget > 0) {
    chunkDef child;
    if (!readChildHeader(file, budget, &child)) {
      reportLoadError(edit, headerBytesLeft(file));
      return 0;
    }
    // The end is taken before the child is read, and childFinish gets it afterwards, so a reader
    // that leaves part of its payload unread does not upset the next child.
    long end = childEnd(file, &child);
    ok = readRootChild(file, &child, edit, names) && childFinish(file, end);
    if (!ok) add2ModelerLogFile("####ERROR : load bad chunk \"%s\"", child.tag);
    budget -= child.length + CHUNK_HEADER;
  }
  if (!ok) return 0;
  for (listDef *n = edit->cameras; n; n = n->next) {
    modelerCameraDef *camera = (modelerCameraDef *)n->element;
    // Followers are linked after the whole root is read, because a light or camera may stand
    // before its object in the file. An identifier that matches no object gives NULL.
    if (!camera->pointedId) continue;
    camera->pointedObj = objectOfId(edit, camera->pointedId);
    updateModelerCamera(camera);
  }
  for (listDef *n = edit->lights; n; n = n->next) {
    modelerLightDef *light = (modelerLightDef *)n->element;
    if (!light->pointedId) continue;
    light->pointedObj = objectOfId(edit, light->pointedId);
    updateModelerLight(light);
  }
  // Visibility is set for every object here, whatever was hidden when the document was saved.
  for (listDef *n = edit->objects; n; n = n->next) ((editObj3dDef *)n->element)->visible = 1;
  return 1;
}

/* --- saving and loading --- */

static void freeNamesElem(void *names) { freeTextureNames((char **)names); }

/* The identifier save3dEdit gives the object: its place in the list from
   1; 0 for none or an object not in the list. */
static uint32_t identifierOf(const edit3dDef *edit, const editObj3dDef *obj) {
  uint32_t id = 1;
  for (listDef *n = edit->objects; obj && n; n = n->next, id++)
    if (n->element == obj) return id;
  return 0;
}

/* Writes the document of edit to file; 1 when everything was written. */
static int writeDocument(FILE *file, edit3dDef *edit) {
  /* identifiers 1 to n in list order; tables built in the same order */
  listDef *names = NULL;
  uint32_t id = 1;
  for (listDef *n = edit->objects; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    // The identifiers are rewritten on each save, so they hold only within one document. This must
    // come before the followers are handled and before any size is worked out.
    obj->fileId = id++;
    addElemAtEnd(&names, buildTextureNames(edit, &obj->mesh));
    buildHistoryNames(edit, &obj->csg3d);
  }
  /* followers name their object by its identifier; one that is not in
     the scene is written as following nothing */
  for (listDef *n = edit->lights; n; n = n->next) {
    modelerLightDef *light = (modelerLightDef *)n->element;
    // A light on the second object in the list gets 2. Working from the pointer and not from an
    // old pointedId keeps the link right after objects were added or removed.
    light->pointedId = identifierOf(edit, light->pointedObj);
  }
  for (listDef *n = edit->cameras; n; n = n->next) {
    modelerCameraDef *camera = (modelerCameraDef *)n->element;
    camera->pointedId = identifierOf(edit, camera->pointedObj);
  }
  int ok = write3dEditChunk(file, edit, names);
  // The names were needed only for the write; both kinds of table are released whether it
  // succeeded or not.
  for (listDef *n = edit->objects; n; n = n->next) freeHistoryNames(&((editObj3dDef *)n->element)->csg3d);
  freeListAndElems(&names, freeNamesElem);
  return ok;
}

int save3dEdit(edit3dDef *edit, const char *path) {
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, path, "wb");
  if (!file) return 0;
  ownStream(file);
  // A failed write is flagged before the close, and the result returned is that of the close, so
  // errors that surface only there are reported too.
  if (!writeDocument(file, edit)) safeFileFail(&sf);
  return safeFileClose(&sf);
}

uint64_t edit3dDocumentDigest(edit3dDef *edit) {
  char *bytes = NULL;
  size_t size = 0;
  FILE *file = open_memstream(&bytes, &size);
  if (!file) return 0;
  /* where the view looks from is kept in the document, but moving the view
     is not a change of the scene */
  camera3dDef view = edit->viewCamera;
  // The camera is zeroed as a whole and restored right after writing, so two digests differ only
  // when something else in the document does.
  memset(&edit->viewCamera, 0, sizeof edit->viewCamera);
  int ok = writeDocument(file, edit);
  edit->viewCamera = view;
  // The stream must be closed before the bytes are used, since open_memstream sets the pointer and
  // size on flush or close. fclose stands first in the test so that it runs even after a failed
  // write.
  ok = fclose(file) == 0 && ok;
  /* FNV-1a over the bytes */
  uint64_t digest = 14695981039346656037ull;
  for (size_t i = 0; ok && i < size; i++) digest = (digest ^ (unsigned char)bytes[i]) * 1099511628211ull;
  free(bytes);
  // 0 stands for failure, so a caller must not take two results of 0 for equal scenes.
  return ok ? digest : 0;
}

/* The fresh edit state a document is read into. */
static edit3dDef *newReadState(const edit3dDef *edit) {
  edit3dDef *read = (edit3dDef *)gMalloc((int)sizeof(edit3dDef));
  memset(read, 0, sizeof *read);
  // These settings are needed while reading: the depth for choosing drawing functions, the
  // developer mode for error reports. The view camera stays as it is now if the document has none.
  read->drawDepth = edit->drawDepth;
  read->devMode = edit->devMode;
  read->viewCamera = edit->viewCamera;
  addElem(&read->materials, &defaultMat);
  addElem(&read->materials, &defaultSmoothMat);
  return read;
}

/* Puts the scene read in the place of edit's scene. */
static void takeScene(edit3dDef *edit, edit3dDef *read) {
  // The old scene must be freed before its lists are overwritten. The undo ring is emptied too, as
  // its steps belong to the scene that has gone.
  edit3dFreeScene(edit);
  undo3dEmptyRing(edit);
  edit->objects = read->objects;
  edit->lights = read->lights;
  edit->cameras = read->cameras;
  edit->materials = read->materials;
  edit->textures = read->textures;
  edit->icon = read->icon;
  edit->viewCamera = read->viewCamera;
  edit->selectKind = selKindObject;
  // Only the structure is freed; its lists now belong to edit.
  gFree(read);
  if (nbElem(edit->objects) == 1) addElem(&edit->selection, newSelected3d((editObj3dDef *)edit->objects->element));
  // A document may hold no camera, so one is made here and the scene has at least one after
  // loading. It stands at z = 150 and looks down the z axis at the origin.
  if (!edit->cameras) {
    modelerCameraDef *camera = newModelerCamera();
    camera->name = gStrdup("Camera00");
    camera->cameraDef.position.local = {0, 0, 150};
    camera->cameraDef.direction.local = {0, 0, -1};
    camera->cameraDef.up.local = {0, 1, 0};
    camera->target.local = {0, 0, 0};
    camera->fov = 80;
    updateModelerCamera(camera);
    addElem(&edit->cameras, camera);
  }
}

int load3dEdit(edit3dDef *edit, const char *path) {
  FILE *file = openRegularFile(path, NULL);
  if (!file) return 0;
  ownStream(file);
  chunkDef root;
  // Everything is read into a separate state, so a bad file leaves the current scene as it was.
  edit3dDef *read = newReadState(edit);
  listDef *names = NULL;
  int ok = readChunkHeader(file, &root) && chunkIs(&root, "edit3d  ") && read3dEditChunk(file, &root, read, &names);
  fclose(file);
  if (ok) {
    listDef *table = names;
    // Textures are matched to names only now, because the texture elements follow the objects in a
    // saved document. Both lists have the same length, so the table needs no test of its own.
    for (listDef *n = read->objects; n; n = n->next, table = table->next)
      resolveObjectTextures(read, (editObj3dDef *)n->element, (char **)table->element);
  } else {
    // Records that were read before the failure still hold their name tables, which must be freed
    // while the objects exist.
    for (listDef *n = read->objects; n; n = n->next) freeHistoryNames(&((editObj3dDef *)n->element)->csg3d);
  }
  freeListAndElems(&names, freeNamesElem);
  if (!ok) {
    edit3dFreeScene(read);
    gFree(read);
    return 0;
  }
  takeScene(edit, read);
  return 1;
}

int preview3DEFileFunc(const char *path, rasterDef *preview) {
  if (!preview) return 0;
  FILE *file = openRegularFile(path, NULL);
  if (!file) return 0;
  rasterDef *icon = NULL;
  chunkDef root, child;
  // Only two headers and the icon are read, so a preview does not load the scene. A first child of
  // another kind means the document has no preview.
  if (readChunkHeader(file, &root) && chunkIs(&root, "edit3d  ") && readChildHeader(file, root.length, &child) &&
      chunkIs(&child, "raster  ")) {
    icon = (rasterDef *)gMalloc((int)sizeof(rasterDef));
    memset(icon, 0, sizeof *icon);
    if (readRasterChunk(file, &child, icon) < 0) {
      gFree(icon);
      icon = NULL;
    }
  }
  fclose(file);
  int w = 0, h = 0;
  if (icon && icon->width > 0 && icon->height > 0) {
    float sx = (float)preview->width / (float)icon->width, sy = (float)preview->height / (float)icon->height;
    // The smaller scale keeps the proportions: an icon of 200 x 100 in a preview of 100 x 100 gets
    // 0.5, becomes 100 x 50 and is placed at (0, 25).
    float s = sx < sy ? sx : sy;
    w = (int)((float)icon->width * s);
    h = (int)((float)icon->height * s);
  }
  // This covers a missing icon, for which both sizes are still 0, and one so narrow that scaling
  // leaves less than a pixel. The preview is then cleared, whereas a file that cannot be opened
  // leaves it untouched.
  if (w < 1 || h < 1) {
    freeRaster(icon);
    fillRaster(preview, 0);
    return 0;
  }
  rasterDef *scaled = scaleRaster(icon, w, h);
  fillRaster(preview, 0xCCCCCC);
  insertRaster(preview, scaled, (preview->width - w) / 2, (preview->height - h) / 2);
  freeRaster(scaled);
  freeRaster(icon);
  return 1;
}
