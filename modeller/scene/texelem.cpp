/* Texture elements, the modeller part of materials, their chunks, material
   assignment and the removal of unused generated textures. */
#include "texelem.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "3drender.h"
#include "edit3d.h"
#include "scenechunk.h"
#include "txtproj.h"
#include "undo3d.h"
#include "zkmem.h"

/* --- elements --- */

textureElemDef *newTextureElem(const char *name, rasterDef *raster) {
  textureElemDef *elem = (textureElemDef *)gMalloc((int)sizeof(textureElemDef));
  // Zeroing leaves generated at 0, so an element made here survives textureListRemoveUnused unless
  // its caller sets the flag, as registerGeneratedTexture does.
  memset(elem, 0, sizeof *elem);
  elem->raster = raster;
  elem->kind = TEXTURE_ELEM_COLOR;
  // Without a raster there is no chain. The lookups by chain then pass the element over and
  // edit3dTextureElemUsed answers 0 for it.
  elem->midmap = raster ? newMidmap(raster, MIDMAP_RASTER) : NULL;
  elem->name = name ? gStrdup(name) : NULL;
  return elem;
}

textureElemDef *newMonoTextureElem(const char *name, monoRasterDef *mono) {
  textureElemDef *elem = (textureElemDef *)gMalloc((int)sizeof(textureElemDef));
  memset(elem, 0, sizeof *elem);
  // The chain is built straight from the mono image, while raster keeps a grey version for saving
  // and for later rebuilds by elemChain. The mono raster may therefore go only after both have
  // been made.
  elem->raster = monoRasterToRaster(mono);
  elem->kind = TEXTURE_ELEM_MONO;
  elem->midmap = mono ? newMonoMidmap(mono) : NULL;
  elem->name = name ? gStrdup(name) : NULL;
  if (mono) freeMonoRaster(mono);
  return elem;
}

// Meshes hold bare pointers to the chain freed here, so an element must be out of use first.
// textureListRemoveUnused establishes that by marking before it frees.
void freeTextureElem(textureElemDef *elem) {
  if (!elem) return;
  freeRaster(elem->raster);
  if (elem->midmap) freeMidmap(elem->midmap);
  if (elem->name) gFree(elem->name);
  gFree(elem);
}

/* A chain of the element's kind built from its raster; null without one. */
static midmapDef *elemChain(const textureElemDef *elem) {
  if (!elem->raster) return NULL;
  // The kind doubles as the storage type handed to newMidmap, since TEXTURE_ELEM_COLOR is defined
  // as MIDMAP_RASTER.
  if (elem->kind != TEXTURE_ELEM_MONO) return newMidmap(elem->raster, elem->kind);
  monoRasterDef *mono = rasterToMonoRaster(elem->raster);
  midmapDef *chain = newMonoMidmap(mono);
  freeMonoRaster(mono);
  return chain;
}

void textureElemRecompute(textureElemDef *elem) {
  if (!elem) return;
  // An element without a raster gives no fresh chain and keeps the one it has.
  midmapDef *fresh = elemChain(elem);
  if (!fresh) return;
  if (!elem->midmap) {
    elem->midmap = fresh;
    return;
  }
  /* the record the meshes point at takes the new levels; the old levels
     leave in the fresh record, which is then freed */
  midmapDef old = *elem->midmap;
  *elem->midmap = *fresh;
  *fresh = old;
  freeMidmap(fresh);
}

// Payload length without the element's own header. It has to match what writeTextureElemChunk
// emits: a monochrome element with an image counts four child headers, for name, flag, raster and
// marker.
int textureElemChunkSize(const textureElemDef *elem) {
  int size = stringChunkSize(elem->name) + CHUNK_HEADER + byteChunkSize() + CHUNK_HEADER;
  if (elem->raster) size += rasterChunkSize(elem->raster) + CHUNK_HEADER;
  // The "mtexture" marker has no payload, so its header is its whole cost.
  if (elem->kind == TEXTURE_ELEM_MONO) size += CHUNK_HEADER;
  return size;
}

int writeTextureElemChunk(FILE *file, const textureElemDef *elem) {
  if (!writeChunkHeader(file, "texture ", textureElemChunkSize(elem))) return 0;
  if (elem->kind == TEXTURE_ELEM_MONO && !writeChunkHeader(file, "mtexture", 0)) return 0;
  if (elem->raster && !writeWholeRasterChunk(file, elem->raster)) return 0;
  return writeStringChunk(file, elem->name) && writeByteChunk(file, &elem->generated);
}

int readTextureElemChunk(FILE *file, const chunkDef *header, textureElemDef *elem) {
  // The marker is only remembered during the walk, because the kind and the chain need both it and
  // the raster, and the children may come in either order.
  int ok = 1, mono = 0;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "raster  ")) {
      rasterDef *raster = (rasterDef *)gMalloc((int)sizeof(rasterDef));
      memset(raster, 0, sizeof *raster);
      ok = readRasterChunk(file, child, raster) >= 0;
      // The raster is hung on the element only after a complete read. A second "raster  " child
      // replaces the first, which is freed here.
      if (ok) {
        freeRaster(elem->raster);
        elem->raster = raster;
      } else {
        gFree(raster);
      }
    } else if (chunkIs(child, "string  ")) {
      char *name = NULL;
      ok = readStringChunk(file, child, &name);
      if (ok) {
        if (elem->name) gFree(elem->name);
        elem->name = name;
      }
    } else if (chunkIs(child, "byte    ")) {
      ok = readByteChunk(file, child, &elem->generated);
    } else if (chunkIs(child, "mtexture")) {
      mono = 1;
    }
  }
  // The chain is not built yet at this point, so raster and name are the only things to release.
  // Zeroing afterwards leaves the caller a record it can discard without a double free.
  if (!ok) {
    freeRaster(elem->raster);
    if (elem->name) gFree(elem->name);
    memset(elem, 0, sizeof *elem);
    return 0;
  }
  elem->kind = mono ? TEXTURE_ELEM_MONO : TEXTURE_ELEM_COLOR;
  // Built last, from the final raster and kind; it stays null when no image came.
  elem->midmap = elemChain(elem);
  return 1;
}

/* --- materials --- */

textureGenOpsDef textureGenOps;

modelerMaterialDef *newModelerMaterial(void) {
  modelerMaterialDef *part = (modelerMaterialDef *)gMalloc((int)sizeof(modelerMaterialDef));
  memset(part, 0, sizeof *part);
  // This default also stands for a part read from a "modmat  " chunk that has no "float   " child.
  part->density = 10.0f;
  return part;
}

void freeModelerMaterial(modelerMaterialDef *part) {
  if (!part) return;
  if (part->textureGen && textureGenOps.free) textureGenOps.free(part->textureGen);
  freeRaster(part->preview);
  gFree(part);
}

// The copy gets its own generator and preview, since freeModelerMaterial releases both for each
// part. Without the lent dup operation the copy's generator stays null from newModelerMaterial.
modelerMaterialDef *modelerMaterialDup(const modelerMaterialDef *part) {
  if (!part) return NULL;
  modelerMaterialDef *copy = newModelerMaterial();
  copy->density = part->density;
  if (part->textureGen && textureGenOps.dup) copy->textureGen = textureGenOps.dup(part->textureGen);
  copy->preview = dupRaster(part->preview);
  return copy;
}

void freeExtendedMaterial(rawMaterialDef *material) {
  if (!material) return;
  freeModelerMaterial((modelerMaterialDef *)material->modelerMaterial);
  // Cleared before the material itself is freed, so that freeRawMaterial cannot meet a pointer to
  // the released part.
  material->modelerMaterial = NULL;
  freeRawMaterial(material);
}

rawMaterialDef *extendedMaterialDup(const rawMaterialDef *material) {
  if (!material) return NULL;
  rawMaterialDef *copy = rawMaterialDup(material);
  // Both materials will free their part through freeExtendedMaterial, so the copy needs one of its
  // own; a shared part would be freed twice.
  copy->modelerMaterial = modelerMaterialDup((const modelerMaterialDef *)material->modelerMaterial);
  return copy;
}

/* The modeller part written with a material, or none. */
static const modelerMaterialDef *storedPart(const rawMaterialDef *material) {
  const modelerMaterialDef *part = (const modelerMaterialDef *)material->modelerMaterial;
  // The size and the writer of an extended material both ask this function, so they agree on the
  // form. A missing operation or a generator that is not storable makes the material fall back to
  // the plain "rawmat3d".
  if (!part || !part->textureGen || !textureGenOps.storable || !textureGenOps.write) return NULL;
  return textureGenOps.storable(part->textureGen) ? part : NULL;
}

int modelerMaterialChunkSize(const modelerMaterialDef *part) {
  if (!part->textureGen || !textureGenOps.chunkSize) return 0;
  // Two children are counted here, generator and density, each with its header; the preview adds a
  // third when there is one.
  int size = CHUNK_HEADER + textureGenOps.chunkSize(part->textureGen) + CHUNK_HEADER + floatChunkSize();
  if (part->preview) size += CHUNK_HEADER + rasterChunkSize(part->preview);
  return size;
}

int writeModelerMaterialChunk(FILE *file, const modelerMaterialDef *part) {
  if (!writeChunkHeader(file, "modmat  ", modelerMaterialChunkSize(part))) return 0;
  // A part without a generator has size 0, so the header just written is already the complete
  // chunk.
  if (!part->textureGen || !textureGenOps.write) return 1;
  return textureGenOps.write(file, part->textureGen) && writeFloatChunk(file, &part->density) &&
         (!part->preview || writeRasterChunk(file, part->preview));
}

int extendedMaterialChunkSize(const rawMaterialDef *material) {
  const modelerMaterialDef *part = storedPart(material);
  if (!part) return material3dChunkSize(material);
  // Payload of "extmat  ": two nested chunks, each with its header. The header of "extmat  "
  // itself is left out, as in the other size functions.
  return CHUNK_HEADER + material3dChunkSize(material) + CHUNK_HEADER + modelerMaterialChunkSize(part);
}

int writeExtendedMaterialChunk(FILE *file, const rawMaterialDef *material) {
  const modelerMaterialDef *part = storedPart(material);
  if (!part) return write3dMaterialChunk(file, material);
  return writeChunkHeader(file, "extmat  ", extendedMaterialChunkSize(material)) &&
         write3dMaterialChunk(file, material) && writeModelerMaterialChunk(file, part);
}

int readModelerMaterialChunk(FILE *file, const chunkDef *header, modelerMaterialDef *part) {
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  // Children are taken in the order they come, and a repeated one replaces what the earlier one
  // gave. The walk stops at the first child that fails.
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    if (chunkIs(&child, "float   ")) {
      ok = readFloatChunk(file, &child, &part->density);
    } else if (chunkIs(&child, "raster  ")) {
      rasterDef *raster = (rasterDef *)gMalloc((int)sizeof(rasterDef));
      memset(raster, 0, sizeof *raster);
      ok = readRasterChunk(file, &child, raster) >= 0;
      if (ok) {
        freeRaster(part->preview);
        part->preview = raster;
      } else {
        gFree(raster);
      }
    } else if (chunkIs(&child, "txtgendp") && textureGenOps.read) {
      struct textureGenDispDef *generator = textureGenOps.read(file, &child);
      ok = generator != NULL;
      if (ok) {
        if (part->textureGen) textureGenOps.free(part->textureGen);
        part->textureGen = generator;
      }
    }
  }
  // A preview only has meaning beside its generator, so it is dropped here, also after a failed
  // walk.
  if (!part->textureGen) {
    freeRaster(part->preview);
    part->preview = NULL;
  }
  return ok;
}

int readExtendedMaterialChunk(FILE *file, const chunkDef *header, rawMaterialDef *material) {
  // A plain material is stored without a wrapper, so the header already read is the one that
  // read3dMaterialChunk wants.
  if (chunkIs(header, "rawmat3d")) return read3dMaterialChunk(file, header, material);
  memset(material, 0, sizeof *material);
  int ok = 1, haveRaw = 0;
  modelerMaterialDef *part = NULL;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "rawmat3d")) {
      // Only one "rawmat3d" is accepted. A second one fails the read before it can overwrite the
      // material already filled in.
      ok = !haveRaw && read3dMaterialChunk(file, child, material);
      haveRaw = 1;
    } else if (chunkIs(child, "modmat  ")) {
      modelerMaterialDef *read = newModelerMaterial();
      ok = readModelerMaterialChunk(file, child, read);
      // The new part takes the place of the old one even when its read failed; the common exit
      // below then frees it.
      freeModelerMaterial(part);
      part = read;
    }
  }
  if (ok && part && part->textureGen) {
    material->modelerMaterial = part;
    // Ownership has passed to the material. Clearing the local keeps the free that follows from
    // releasing the attached part; a part without a generator is still held here and is freed.
    part = NULL;
  }
  freeModelerMaterial(part);
  if (!ok || !haveRaw) {
    if (material->name) gFree(material->name);
    memset(material, 0, sizeof *material);
    return 0;
  }
  return 1;
}

/* --- the scene's elements --- */

textureElemDef *textureElemOfName(const edit3dDef *scene, const char *name) {
  // Unnamed elements are skipped in the loop as well, so a null name matches nothing.
  if (!name) return NULL;
  for (listDef *n = scene->textures; n; n = n->next) {
    textureElemDef *elem = (textureElemDef *)n->element;
    if (elem->name && strcmp(elem->name, name) == 0) return elem;
  }
  return NULL;
}

textureElemDef *textureElemOfMidmap(const edit3dDef *scene, const midmapDef *map) {
  // An element without a chain has a null midmap, and this test keeps a null map from matching it.
  if (!map) return NULL;
  for (listDef *n = scene->textures; n; n = n->next)
    if (((textureElemDef *)n->element)->midmap == map) return (textureElemDef *)n->element;
  return NULL;
}

// With "wall" and "wall_2" taken, the loop tries k = 2, finds it in use and returns "wall_3". A
// null base counts as empty text, and the caller frees the result.
char *textureElemUniqueName(const edit3dDef *scene, const char *base) {
  if (!base) base = "";
  if (!textureElemOfName(scene, base)) return gStrdup(base);
  // The suffix needs at most 12 bytes: an underscore, ten digits for the largest int and the
  // terminating zero. Sixteen leave room to spare.
  int size = (int)strlen(base) + 16;
  char *name = (char *)gMalloc(size);
  for (int k = 2;; k++) {
    snprintf(name, (size_t)size, "%s_%d", base, k);
    if (!textureElemOfName(scene, name)) return name;
  }
}

textureElemDef *edit3dGetTextureElem(int id) {
  for (listDef *n = edit3d.textures; n; n = n->next)
    if (n->id == id) return (textureElemDef *)n->element;
  return NULL;
}

static int meshUsesMap(const obj3dDef *mesh, const midmapDef *map) {
  for (int i = 0; i < mesh->nbTextures && mesh->textures; i++)
    if (mesh->textures[i] == map) return 1;
  return 0;
}

// Looks at the meshes' texture tables, not at their faces: an entry that no face refers to still
// counts as use here, while markMeshTextures goes by the faces.
int edit3dTextureElemUsed(const textureElemDef *elem) {
  if (!elem || !elem->midmap) return 0;
  for (listDef *n = edit3d.objects; n; n = n->next)
    if (meshUsesMap(&((editObj3dDef *)n->element)->mesh, elem->midmap)) return 1;
  return 0;
}

/* Marks the element of each texture a face of the mesh uses. */
static void markMeshTextures(const obj3dDef *mesh) {
  if (!mesh || !mesh->textures || mesh->nbTextures <= 0) return;
  unsigned char *used = (unsigned char *)gMalloc(mesh->nbTextures);
  memset(used, 0, (size_t)mesh->nbTextures);
  for (int i = 0; i < mesh->nbFaces; i++) {
    const face3dDef *face = &mesh->faces[i];
    const int indexes[3] = {face->texture, face->glossTexture, face->bumpTexture};
    // A negative index means the face has no such texture, and one past the table is ignored, so
    // neither writes outside used.
    for (int k = 0; k < 3; k++)
      if (indexes[k] >= 0 && indexes[k] < mesh->nbTextures) used[indexes[k]] = 1;
  }
  for (int t = 0; t < mesh->nbTextures; t++) {
    // A chain that belongs to no element of the scene gives null and marks nothing.
    textureElemDef *elem = used[t] ? textureElemOfMidmap(&edit3d, mesh->textures[t]) : NULL;
    if (elem) elem->inUse = 1;
  }
  gFree(used);
}

// Goes down the whole history tree, since a source record can have a history of its own. A record
// without a mesh is accepted by markMeshTextures.
static void markRecordTextures(const csg3dDef *record) {
  markMeshTextures(record->obj3d);
  for (int i = 0; i < record->nbHistory; i++) markRecordTextures(record->history[i]);
}

/* Marks what an object holds: its mesh, the source meshes of its history
   and its projectors' elements. */
static void markObjectTextures(const editObj3dDef *obj) {
  if (!obj) return;
  markMeshTextures(&obj->mesh);
  markRecordTextures(&obj->csg3d);
  for (int i = 0; i < obj->nbTextureProjections; i++) {
    const textureProjectionDef *p = obj->textureProjections[i];
    // Projectors refer to elements directly, so these are marked without a search by chain, even
    // when no face shows them at the moment.
    textureElemDef *used[3] = {p->colourTexture, p->glossTexture, p->bumpTexture};
    for (int k = 0; k < 3; k++)
      if (used[k]) used[k]->inUse = 1;
  }
}

// Works as mark and sweep: clear the flags, mark from each holder of textures, then free what is
// generated and unmarked. A new place that keeps chain or element pointers has to be marked here
// too, or its pointers would dangle.
void textureListRemoveUnused(void) {
  for (listDef *n = edit3d.textures; n; n = n->next) ((textureElemDef *)n->element)->inUse = 0;
  for (listDef *n = edit3d.objects; n; n = n->next) markObjectTextures((editObj3dDef *)n->element);
  /* copies held for undo and paste still point at the chains */
  markObjectTextures(edit3d.copyObj);
  for (int k = 0; k < edit3d.undoCount; k++) {
    // The undo steps lie in a ring. With undoFirst at UNDO_LEVELS - 1, the step for k = 1 is found
    // in slot 0.
    const edit3dUndoDef *step = &edit3d.undoRing[(edit3d.undoFirst + k) % UNDO_LEVELS];
    for (int i = 0; i < step->nbCopies; i++) markObjectTextures(step->copies[i].obj);
  }
  // Walking by the address of the link lets a node be removed without tracking its predecessor.
  // After a removal link stays put, because it then already leads to the next node.
  listDef **link = &edit3d.textures;
  while (*link) {
    textureElemDef *elem = (textureElemDef *)(*link)->element;
    if (!elem->inUse && elem->generated) {
      delElem(link, elem);
      freeTextureElem(elem);
    } else {
      link = &(*link)->next;
    }
  }
}

/* Drops the mesh textures no face uses: the used ones keep their order,
   renumbered from 0, and the faces follow. */
static void dropUnusedMeshTextures(obj3dDef *mesh) {
  if (mesh->nbTextures <= 0) return;
  int *renumber = (int *)gMallocArray(mesh->nbTextures, sizeof(int));
  // -1 stands for unused. The faces turn used entries to 0, and the compaction below replaces that
  // 0 by the new number.
  for (int t = 0; t < mesh->nbTextures; t++) renumber[t] = -1;
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef *face = &mesh->faces[f];
    for (int index : {face->texture, face->glossTexture, face->bumpTexture})
      if (index >= 0 && index < mesh->nbTextures) renumber[index] = 0;
  }
  int kept = 0;
  // With four textures of which the faces use 1 and 3, renumber becomes {-1, 0, -1, 1} and kept
  // ends at 2. The table can be packed in place because kept never exceeds t.
  for (int t = 0; t < mesh->nbTextures; t++) {
    if (renumber[t] < 0) continue;
    renumber[t] = kept;
    mesh->textures[kept++] = mesh->textures[t];
  }
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    for (int *index : {&face->texture, &face->glossTexture, &face->bumpTexture})
      if (*index >= 0) *index = *index < mesh->nbTextures ? renumber[*index] : -1;
  }
  mesh->nbTextures = kept;
  gFree(renumber);
}

/* The mesh's texture at index becomes a generated element of the scene
   named "object_material" plus suffix; the mesh then points at the
   element's chain instead of its own. */
static void registerGeneratedTexture(editObj3dDef *obj, int index, const rawMaterialDef *material, const char *suffix) {
  obj3dDef *mesh = &obj->mesh;
  // A face without a gloss image brings a negative index here, and nothing is registered for it.
  if (index < 0 || index >= mesh->nbTextures || !mesh->textures[index]) return;
  midmapDef *chain = mesh->textures[index];
  const char *object = obj->csg3d.name ? obj->csg3d.name : "";
  const char *name = material->name ? material->name : "";
  // The 2 covers the underscore and the terminating zero: "box", "wood" and "_gloss" give 3 + 4 +
  // 6 + 2 = 15, exactly "box_wood_gloss" with its zero.
  size_t size = strlen(object) + strlen(name) + strlen(suffix) + 2;
  char *label = (char *)gMalloc((int)size);
  snprintf(label, size, "%s_%s%s", object, name, suffix);
  textureElemDef *elem = NULL;
  if (midmapIsMonochrome(chain)) {
    monoRasterDef *mono = midmapToMonoRaster(chain);
    if (mono) elem = newMonoTextureElem(label, mono);
  } else {
    rasterDef *raster = midmapToRaster(chain);
    if (raster) elem = newTextureElem(label, raster);
  }
  gFree(label);
  // When no element or chain could be made, the mesh keeps its own chain and the scene's list is
  // left as it was.
  if (!elem || !elem->midmap) {
    freeTextureElem(elem);
    return;
  }
  elem->generated = 1;
  addElem(&edit3d.textures, elem);
  // The element has built a chain of its own, so the mesh's old one goes and its table entry is
  // redirected at once.
  freeMidmap(chain);
  mesh->textures[index] = elem->midmap;
}

void modelerSetTextureMaterial(rawMaterialDef *material, void (*progress)(int, int)) {
  modelerMaterialDef *part = material ? (modelerMaterialDef *)material->modelerMaterial : NULL;
  if (!part || !part->textureGen || !edit3d.selection || !textureGenOps.faceTexture) return;
  // Runs once before the faces, as the generator's values must be in its script before faceTexture
  // uses it.
  if (textureGenOps.prepare) textureGenOps.prepare(part->textureGen);
  int total = 0, done = 0;
  // The faces are counted beforehand only for the progress display, which needs the total from its
  // first call.
  if (progress)
    for (listDef *n = edit3d.objects; n; n = n->next) {
      const obj3dDef *mesh = &((editObj3dDef *)n->element)->mesh;
      for (int f = 0; f < mesh->nbFaces; f++) total += mesh->faces[f].material == material;
    }
  for (listDef *n = edit3d.objects; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    obj3dDef *mesh = &obj->mesh;
    // Remembers one face of the material per object; its indexes lead to the images to register,
    // and -1 lets objects without the material be skipped.
    int first = -1;
    for (int f = 0; f < mesh->nbFaces; f++) {
      if (mesh->faces[f].material != material) continue;
      if (first < 0) first = f;
      textureGenOps.faceTexture(mesh, f, part->density, part->textureGen);
      if (progress) progress(++done, total);
    }
    if (first < 0) continue;
    if (textureGenOps.group) textureGenOps.group(mesh, material);
    // Packing and renumbering change the face indexes, so the registration below reads them from
    // the face afterwards, not before.
    dropUnusedMeshTextures(mesh);
    registerGeneratedTexture(obj, mesh->faces[first].texture, material, "");
    registerGeneratedTexture(obj, mesh->faces[first].glossTexture, material, "_gloss");
  }
  if (progress) progress(-1, -1);
}

void modelerSetMaterial(rawMaterialDef *material, void (*progress)(int, int)) {
  if (!edit3d.selection) return;
  selected3dDef *first = (selected3dDef *)edit3d.selection->element;
  int bytes = edit3d.drawDepth / 8;
  int plain = material->modelerMaterial == NULL;
  if (edit3d.selectKind == selKindObject || edit3d.selectKind == selKindFace) {
    for (listDef *n = edit3d.selection; n; n = n->next) {
      selected3dDef *entry = (selected3dDef *)n->element;
      if (!entry->obj) continue;
      obj3dDef *mesh = &entry->obj->mesh;
      int from = 0, to = mesh->nbFaces;
      if (edit3d.selectKind == selKindFace) {
        if (!entry->face) continue;
        // The selection holds a pointer into the face array; its distance from the start is the
        // index. An entry outside the array is passed over.
        from = (int)(entry->face - mesh->faces);
        if (from < 0 || from >= mesh->nbFaces) continue;
        to = from + 1;
      } else if (entry != first) {
        // For an object selection only the first entry receives the material.
        break;
      }
      for (int i = from; i < to; i++) {
        face3dDef *face = &mesh->faces[i];
        if (plain && face->texture >= 0) {
          face->texture = face->glossTexture = face->bumpTexture = -1;
          if (face->texturePos) gFree(face->texturePos);
          face->texturePos = NULL;
        }
        face->material = material;
        // Chosen last, because the choice is made from the face, whose material and textures have
        // just changed.
        face->drawFunc = face3dChooseDrawFunc(face, bytes);
      }
    }
  }
  if (!plain) modelerSetTextureMaterial(material, progress);
  // Must follow the assignment and the generation, since only then do the faces show which
  // generated elements are still wanted.
  textureListRemoveUnused();
  /* the projectors put back the textures they lay on the faces */
  if (!edit3dHooks.modelerObjUpdateTxtProj) return;
  if (edit3d.selectKind != selKindObject && edit3d.selectKind != selKindFace) return;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj) edit3dHooks.modelerObjUpdateTxtProj(obj);
    if (edit3d.selectKind == selKindFace) break; /* a face selection lies on one object */
  }
}

void modelerMaterialProgress(int i, int n) {
  if (!edit3dHooks.stateBarProgress) return;
  // Catches the closing call (-1, -1) of modelerSetTextureMaterial and empties the bar. Otherwise
  // i is held to 0..n, so 12 of 10 shows as 10.
  if (n < 1) {
    edit3dHooks.stateBarProgress(NULL, 0, 0);
    return;
  }
  edit3dHooks.stateBarProgress("Generating material textures:", i < 0 ? 0 : i > n ? n : i, n);
}
