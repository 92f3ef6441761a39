/* Texture projectors: records, copies and the "txtproj " chunk. */
#include "txtproj.h"

#include <stdint.h>
#include <string.h>

#include "meshface.h"
#include "scenechunk.h"
#include "zkmem.h"

// Creates, copies, frees, saves and loads texture projectors. A projector owns its name, its three
// texture names and its face list, but only refers to the texture elements, which outlive it.
// Saving takes the texture names from the elements, while loading fills the name fields and leaves
// the element pointers alone. The size functions must match the writers byte for byte, because the
// length goes out in the header first.
textureProjectionDef *newTextureProjection(textureElemDef *colour, const char *name) {
  textureProjectionDef *p = (textureProjectionDef *)gMalloc((int)sizeof(textureProjectionDef));
  memset(p, 0, sizeof *p);
  p->projType = TXTPROJ_PLANE;
  p->name = name ? gStrdup(name) : NULL;
  matrixSetUnit(&p->matrix);
  p->size.local = {10.0f, 10.0f, 10.0f};
  p->loops = 1.0f;
  p->colourTexture = colour;
  return p;
}

static void freeNames(textureProjectionDef *p) {
  char *names[3] = {p->colourName, p->glossName, p->bumpName};
  for (int k = 0; k < 3; k++)
    if (names[k]) gFree(names[k]);
  p->colourName = p->glossName = p->bumpName = NULL;
}

void freeTextureProjection(textureProjectionDef *projector) {
  if (!projector) return;
  if (projector->name) gFree(projector->name);
  freeNames(projector);
  freeList(&projector->faces);
  gFree(projector);
}

/* A copy of an int list in the same order. */
static listDef *intListDup(listDef *list) {
  int n = nbElem(list), i = 0;
  if (n == 0) return NULL;
  void **values = (void **)gMallocArray(n, sizeof(void *));
  for (listDef *node = list; node; node = node->next) values[i++] = node->element;
  listDef *copy = NULL;
  while (i > 0) addElem(&copy, values[--i]);
  gFree(values);
  return copy;
}

textureProjectionDef *textureProjectionDup(const textureProjectionDef *projector) {
  if (!projector) return NULL;
  textureProjectionDef *copy = (textureProjectionDef *)gMalloc((int)sizeof(textureProjectionDef));
  *copy = *projector;
  copy->name = projector->name ? gStrdup(projector->name) : NULL;
  // The struct copy duplicated these pointers; left in place, both records would free the same
  // texts. The element pointers stay shared, as neither record owns them.
  copy->colourName = copy->glossName = copy->bumpName = NULL;
  copy->faces = intListDup(projector->faces);
  return copy;
}

/* --- the int list --- */

int intListChunkSize(listDef *list) { return 4 * (nbElem(list) + 1); }

// The payload is the count followed by the numbers, 4 bytes each: three faces make 4 * (3 + 1) =
// 16 bytes.
int writeIntListChunk(FILE *file, const char *tag, listDef *list) {
  if (!writeChunkHeader(file, tag, intListChunkSize(list)) || !writeBigInt32(file, nbElem(list))) return 0;
  for (listDef *node = list; node; node = node->next)
    if (!writeBigInt32(file, elemToInt(node->element))) return 0;
  return 1;
}

int readIntListChunk(FILE *file, const chunkDef *header, listDef **list) {
  int32_t count;
  if (header->length < 4 || !readBigInt32(file, &count)) return 0;
  /* a face number is 4 bytes in the file, a list node several times that:
     the nodes are held to what one block may take */
  if (!chunkCountFits(count, 4, header->length - 4, sizeof(listDef))) return 0;
  // An empty list is valid and leaves *list as the caller passed it.
  if (count == 0) return 1;
  unsigned char *bytes = (unsigned char *)gMallocArray(4, count);
  // The numbers are read in one block before a node is made, so a short file leaves the list
  // untouched.
  if (fread(bytes, 4, (size_t)count, file) != (size_t)count) {
    gFree(bytes);
    return 0;
  }
  /* pushed from the last, so the list reads in file order */
  for (int i = count - 1; i >= 0; i--) addElem(list, intToElem(getBigInt(bytes + 4 * i)));
  gFree(bytes);
  return 1;
}

/* --- the chunk --- */

static const char *const nameTags[3] = {"txtpjtnm", "txtpjgnm", "txtpjbnm"};

// Fixes the order colour, gloss, bump, which has to agree with nameTags and with the names array
// in the reader.
static void projectorElems(const textureProjectionDef *p, textureElemDef *out[3]) {
  out[0] = p->colourTexture;
  out[1] = p->glossTexture;
  out[2] = p->bumpTexture;
}

int textureProjectionChunkSize(const textureProjectionDef *projector) {
  // The 8 bytes are projType and loops, which stand bare at the start of the payload; the three
  // headers belong to matrix, position and size.
  int size = 8 + matrix3dChunkSize() + point3dChunkSize() + vector3dChunkSize() + 3 * CHUNK_HEADER;
  if (projector->name) size += stringChunkSize(projector->name) + CHUNK_HEADER;
  textureElemDef *elems[3];
  projectorElems(projector, elems);
  for (int k = 0; k < 3; k++)
    if (elems[k]) size += stringChunkSize(elems[k]->name) + CHUNK_HEADER;
  if (projector->faces) size += intListChunkSize(projector->faces) + CHUNK_HEADER;
  return size;
}

/* A text with its terminating zero under a tag of its own. */
static int writeNameChunk(FILE *file, const char *tag, const char *text) {
  int size = stringChunkSize(text);
  if (!writeChunkHeader(file, tag, size)) return 0;
  // An element without a name is written as a single zero byte, so its chunk is still present.
  return text ? fwrite(text, 1, (size_t)size, file) == (size_t)size : fputc(0, file) != EOF;
}

int writeTextureProjectionChunk(FILE *file, const textureProjectionDef *projector) {
  if (!writeChunkHeader(file, "txtproj ", textureProjectionChunkSize(projector)) ||
      !writeBigInt32(file, projector->projType) || !writeBigFloat(file, projector->loops))
    return 0;
  if (projector->name && !writeStringChunk(file, projector->name)) return 0;
  if (!write3dMatrixChunk(file, &projector->matrix) || !write3dPointChunk(file, &projector->position.local) ||
      !write3dVectorChunk(file, &projector->size.local))
    return 0;
  textureElemDef *elems[3];
  projectorElems(projector, elems);
  for (int k = 0; k < 3; k++)
    if (elems[k] && !writeNameChunk(file, nameTags[k], elems[k]->name)) return 0;
  return !projector->faces || writeIntListChunk(file, "txtpjfac", projector->faces);
}

// Empties a record that belongs to the caller, unlike freeTextureProjection, which also frees the
// record. Zeroing afterwards lets the caller free it again without harm.
static void freeContents(textureProjectionDef *p) {
  if (p->name) gFree(p->name);
  freeNames(p);
  freeList(&p->faces);
  memset(p, 0, sizeof *p);
}

/* Replaces *slot by a text read from the child. */
static int readNameInto(FILE *file, const chunkDef *child, char **slot) {
  // Read into a local first, so a failed read leaves the old text in the slot for freeContents to
  // release.
  char *text = NULL;
  if (!readStringChunk(file, child, &text)) return 0;
  if (*slot) gFree(*slot);
  *slot = text;
  return 1;
}

int readTextureProjectionChunk(FILE *file, const chunkDef *header, textureProjectionDef *projector) {
  // Values for a chunk that lacks these children; the size is 1 here, not the 10 of a new
  // projector. The pointers of the record must be null or owned on entry, since they are freed
  // when replaced.
  matrixSetUnit(&projector->matrix);
  projector->size.local = {1.0f, 1.0f, 1.0f};
  int32_t type;
  if (header->length < 8 || !readBigInt32(file, &type) || !readBigFloat(file, &projector->loops)) return 0;
  projector->projType = type;
  int ok = 1;
  char **names[3] = {&projector->colourName, &projector->glossName, &projector->bumpName};
  chunkWalkDef walk;
  // The walk covers what remains after the two bare values, hence the 8 less.
  chunkWalkBegin(&walk, file, header->length - 8);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "string  ")) {
      ok = readNameInto(file, child, &projector->name);
    } else if (chunkIs(child, "matrix43")) {
      ok = read3dMatrixChunk(file, child, &projector->matrix) != NULL;
    } else if (chunkIs(child, "point3d ")) {
      ok = read3dPointChunk(file, child, &projector->position.local) != NULL;
    } else if (chunkIs(child, "vector3d")) {
      ok = read3dVectorChunk(file, child, &projector->size.local) != NULL;
    } else if (chunkIs(child, "txtpjfac")) {
      // readIntListChunk adds to the list it is given, so a repeated child would otherwise join
      // its faces to the earlier ones.
      freeList(&projector->faces);
      ok = readIntListChunk(file, child, &projector->faces);
    } else {
      // The position of the tag in nameTags selects the field: "txtpjgnm" is k = 1 and fills
      // glossName. A tag that matches none changes nothing.
      for (int k = 0; k < 3; k++)
        if (chunkIs(child, nameTags[k])) ok = readNameInto(file, child, names[k]);
    }
  }
  if (!ok) freeContents(projector);
  return ok;
}
