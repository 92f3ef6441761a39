/* Raw materials: the two built-in ones, copies, lists and the "rawmat3d" chunk. */
#include "3dmat.h"

#include <string.h>

#include "zkmem.h"

// Keeps the two built-in materials and copies, frees, saves and loads material records. A heap
// record owns its name string, while the built-ins point at literals and must never reach the
// allocator's free. The size, write and read functions describe one layout, a fixed head followed
// by child chunks, and have to change together.
rawMaterialDef defaultMat = {
    0, (char *)"default.flat", {15, 15, 15}, {204, 204, 204}, {255, 255, 255}, 100, 0, 0, 0, 0, 0, NULL};
rawMaterialDef defaultSmoothMat = {
    1, (char *)"default.smooth", {15, 15, 15}, {204, 204, 204}, {255, 255, 255}, 100, 0, 0, 1, 0, 0, NULL};

rawMaterialDef *rawMaterialDupDebug(const rawMaterialDef *material, const char *file, int line) {
  rawMaterialDef *copy = (rawMaterialDef *)gDebugMalloc((int)sizeof(rawMaterialDef), file, line);
  *copy = *material;
  // The struct assignment copied the name pointer, so the copy needs its own string, or freeing
  // both records would free one name twice.
  copy->name = material->name ? gDebugStrdup(material->name, file, line) : NULL;
  copy->modelerMaterial = NULL;
  return copy;
}

void freeRawMaterial(rawMaterialDef *material) {
  // The built-ins are recognised by address, so a duplicate of one is freed like any other record.
  if (!material || material == &defaultMat || material == &defaultSmoothMat) return;
  if (material->name) gFree(material->name);
  gFree(material);
}

static void freeMaterialElement(void *material) { freeRawMaterial((rawMaterialDef *)material); }

// Built-in materials in the list survive, because each element goes through freeRawMaterial.
void freeRawMaterialList(listDef **list) { freeListAndElems(list, freeMaterialElement); }

/* id, nine colour bytes, shininess, transparency, smooth group. */
#define MATERIAL_HEAD 16

int material3dChunkSize(const rawMaterialDef *material) {
  int size = MATERIAL_HEAD + 12 + stringChunkSize(material->name);
  // Must test the same condition as write3dMaterialChunk, or the length in the header would not
  // match the bytes that follow.
  if (material->reflexivity) size += 12 + byteChunkSize();
  return size;
}

int write3dMaterialChunk(FILE *file, const rawMaterialDef *material) {
  unsigned char bytes[12];
  memcpy(bytes, material->ambientColor, 3);
  memcpy(bytes + 3, material->diffuseColor, 3);
  memcpy(bytes + 6, material->specularColor, 3);
  bytes[9] = material->shininess;
  bytes[10] = material->transparency;
  // A group of -1 is stored as 255, and the signed char cast in the reader turns it back into -1.
  bytes[11] = (unsigned char)material->smoothGroup;
  if (!writeChunkHeader(file, "rawmat3d", material3dChunkSize(material)) || !writeBigInt32(file, material->id) ||
      fwrite(bytes, 1, 12, file) != 12 || !writeStringChunk(file, material->name))
    return 0;
  if (material->reflexivity && !writeByteChunk(file, &material->reflexivity)) return 0;
  return 1;
}

// Fields without a place in the chunk, such as noShading, stay 0 after a load, and so does
// reflexivity when its child is absent.
int read3dMaterialChunk(FILE *file, const chunkDef *header, rawMaterialDef *material) {
  memset(material, 0, sizeof(rawMaterialDef));
  int32_t id;
  unsigned char bytes[12];
  if (header->length < MATERIAL_HEAD || !readBigInt32(file, &id) || fread(bytes, 1, 12, file) != 12) return 0;
  material->id = id;
  memcpy(material->ambientColor, bytes, 3);
  memcpy(material->diffuseColor, bytes + 3, 3);
  memcpy(material->specularColor, bytes + 6, 3);
  material->shininess = bytes[9];
  material->transparency = bytes[10];
  material->smoothGroup = (signed char)bytes[11];

  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - MATERIAL_HEAD);
  int ok = 1;
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (chunkIs(&walk.child, "string  ")) {
      char *name = NULL;
      ok = readStringChunk(file, &walk.child, &name);
      if (ok) {
        // A repeated string child replaces the earlier name, which is freed first so it does not
        // leak.
        if (material->name) gFree(material->name);
        material->name = name;
      }
    } else if (chunkIs(&walk.child, "byte    ")) {
      ok = readByteChunk(file, &walk.child, &material->reflexivity);
    }
  }
  if (!ok) {
    if (material->name) gFree(material->name);
    // Clearing after the free leaves no dangling name pointer for the caller to free again.
    memset(material, 0, sizeof(rawMaterialDef));
  }
  return ok;
}
