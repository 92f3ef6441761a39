/* Texture packing into atlases. */
#include "3dtxtgrp.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "zkmem.h"

/* Decreasing height; equal heights keep their gathering order. */
static int byHeight(const void *a, const void *b) {
  const texturePackItemDef *p = (const texturePackItemDef *)a, *q = (const texturePackItemDef *)b;
  if (p->height != q->height) return p->height > q->height ? -1 : 1;
  // Colour indices are unique among the gathered items, so this tie-break leaves no two equal and
  // the order does not depend on how qsort treats equal elements.
  return p->color < q->color ? -1 : p->color > q->color;
}

static int byColor(const void *a, const void *b) {
  const texturePackItemDef *p = (const texturePackItemDef *)a, *q = (const texturePackItemDef *)b;
  return p->color < q->color ? -1 : p->color > q->color;
}

// Packs the items in rows, tallest first, so that neighbours in a row have similar heights. The
// row limit is the truncated square root of the count times the mean width with its gap: four 10 x
// 10 items give 2 * 48 / 4 = 24, so they land at x = 0 and 12 in rows at y = 0 and 12, and the
// atlas is 24 x 22. The items come back sorted by colour index, not in the caller's order.
void texturePackPlace(texturePackItemDef *items, int count, int *atlasWidth, int *atlasHeight) {
  *atlasWidth = *atlasHeight = 0;
  if (count <= 0) return;
  qsort(items, (size_t)count, sizeof *items, byHeight);
  int64_t sum = 0;
  int widest = 0;
  for (int i = 0; i < count; i++) {
    sum += items[i].width + 2;
    if (items[i].width > widest) widest = items[i].width;
  }
  int64_t limit = (int64_t)sqrt((double)count) * sum / count;
  // Keeps the widest item within the limit, so the wrap below cannot happen on an empty row.
  if (limit < widest) limit = widest;
  int x = 0, y = 0, h = 0, wa = 0;
  for (int i = 0; i < count; i++) {
    if (x + items[i].width > limit) {
      y += h + 2;
      if (x > wa) wa = x;
      x = 0;
      h = 0;
    }
    items[i].x = x;
    items[i].y = y;
    x += items[i].width + 2;
    if (items[i].height > h) h = items[i].height;
  }
  *atlasHeight = y + h;
  *atlasWidth = x > wa ? x : wa;
  qsort(items, (size_t)count, sizeof *items, byColor);
}

static int validIndex(const obj3dDef *object, int index) {
  return index >= 0 && index < object->nbTextures && object->textures[index];
}

/* Adds the face's maps as an item unless its colour index is gathered. */
static void gatherFace(const obj3dDef *object, const face3dDef *face, texturePackItemDef *items, int *count,
                       unsigned char *gathered) {
  // The first face that names a colour index decides its gloss and bump maps; later faces with
  // that index add nothing.
  if (!validIndex(object, face->texture) || gathered[face->texture]) return;
  gathered[face->texture] = 1;
  texturePackItemDef *item = &items[(*count)++];
  item->color = face->texture;
  item->gloss = validIndex(object, face->glossTexture) ? face->glossTexture : -1;
  item->bump = validIndex(object, face->bumpTexture) ? face->bumpTexture : -1;
  item->width = object->textures[face->texture]->width;
  item->height = object->textures[face->texture]->height;
}

// Builds the atlases, then renumbers the faces and the table. Until the atlases exist nothing in
// the object is changed, so too large an area or a failed raster returns with the object as it
// was.
static void pack(obj3dDef *object, texturePackItemDef *items, int count, int freeFlag) {
  if (count == 0) return;
  int hasGloss = 0, hasBump = 0;
  for (int i = 0; i < count; i++) {
    hasGloss |= items[i].gloss >= 0;
    hasBump |= items[i].bump >= 0;
  }
  int wa, ha;
  // Reorders the items, so their positions may be stored in itemOf only after this call.
  texturePackPlace(items, count, &wa, &ha);
  // The limit is 2^26 texels: 8192 x 8192 still passes.
  if ((int64_t)wa * ha > (int64_t)1 << 26) return;
  rasterDef *atlas = newRaster(wa, ha, 0);
  monoRasterDef *glossAtlas = hasGloss ? newMonoRaster(wa, ha, 0) : NULL;
  monoRasterDef *bumpAtlas = hasBump ? newMonoRaster(wa, ha, 0) : NULL;
  if (!atlas || (hasGloss && !glossAtlas) || (hasBump && !bumpAtlas)) {
    freeRaster(atlas);
    if (glossAtlas) freeMonoRaster(glossAtlas);
    if (bumpAtlas) freeMonoRaster(bumpAtlas);
    return;
  }
  int n = object->nbTextures;
  /* per old index: the item whose colour it is (-1), and its role */
  int *itemOf = (int *)gMallocArray(n, sizeof(int));
  unsigned char *role = (unsigned char *)gMalloc(n);
  memset(role, 0, (size_t)n);
  for (int i = 0; i < n; i++) itemOf[i] = -1;
  enum { KEEP = 0, COLOR = 1, GLOSS = 2, BUMP = 3 };
  for (int k = 0; k < count; k++) {
    itemOf[items[k].color] = k;
    role[items[k].color] = COLOR;
  }
  // Colours were marked first, so a map that is also some item's colour stays COLOR; one named as
  // both gloss and bump counts as gloss.
  for (int k = 0; k < count; k++) {
    if (items[k].gloss >= 0 && role[items[k].gloss] == KEEP) role[items[k].gloss] = GLOSS;
    if (items[k].bump >= 0 && role[items[k].bump] == KEEP) role[items[k].bump] = BUMP;
  }
  /* the atlases' content */
  for (int k = 0; k < count; k++) {
    const midmapDef *map = object->textures[items[k].color];
    if (map->type == MIDMAP_RASTER) {
      addRaster(atlas, map->rasters[0], items[k].x, items[k].y);
    } else {
      rasterDef *image = midmapToRaster(map);
      if (image) addRaster(atlas, image, items[k].x, items[k].y);
      freeRaster(image);
    }
    const int maps[2] = {items[k].gloss, items[k].bump};
    monoRasterDef *targets[2] = {glossAtlas, bumpAtlas};
    for (int j = 0; j < 2; j++) {
      if (maps[j] < 0 || role[maps[j]] == COLOR) continue;
      monoRasterDef *image = midmapToMonoRaster(object->textures[maps[j]]);
      if (image) addMonoRaster(targets[j], image, items[k].x, items[k].y);
      if (image) freeMonoRaster(image);
    }
  }
  /* new indices */
  int s = 1 + hasGloss + hasBump;
  int *newIndex = (int *)gMallocArray(n, sizeof(int));
  // The new table holds the colour atlas at 0, then the gloss and bump atlases if there are any,
  // then the kept maps in their old order. With a colour, a gloss, a kept and a bump map at 0 to
  // 3, the new indices are 0, 1, 3 and 2.
  int next = s;
  for (int i = 0; i < n; i++) {
    switch (role[i]) {
      case COLOR: newIndex[i] = 0; break;
      case GLOSS: newIndex[i] = 1; break;
      case BUMP: newIndex[i] = hasGloss ? 2 : 1; break;
      default: newIndex[i] = object->textures[i] ? next++ : -1; break;
    }
  }
  /* the faces */
  for (int f = 0; f < object->nbFaces; f++) {
    // Faces of other materials are walked too, since one that shares a packed image must follow
    // it. Positions are in texels: a point at 3, 4 of an image placed at 12, 0 moves to 15, 4. The
    // shift needs the old texture index, so it comes before the renumbering.
    face3dDef *face = &object->faces[f];
    if (face->texture >= 0 && face->texture < n && itemOf[face->texture] >= 0 && face->texturePos) {
      const texturePackItemDef *item = &items[itemOf[face->texture]];
      for (int i = 0; i < face->nbPoints; i++) {
        face->texturePos[i].u += item->x;
        face->texturePos[i].v += item->y;
      }
    }
    int *indices[3] = {&face->texture, &face->glossTexture, &face->bumpTexture};
    for (int j = 0; j < 3; j++)
      if (*indices[j] >= 0) *indices[j] = *indices[j] < n ? newIndex[*indices[j]] : -1;
  }
  /* the table */
  midmapDef **table = (midmapDef **)gMallocArray((next > 0 ? next : 1), sizeof(midmapDef *));
  table[0] = newMidmap(atlas, MIDMAP_RASTER);
  if (hasGloss) table[1] = newMonoMidmap(glossAtlas);
  if (hasBump) table[hasGloss ? 2 : 1] = newMonoMidmap(bumpAtlas);
  // Kept maps move to the new table as the same pointers. Packed ones are freed only with
  // freeFlag; otherwise they just drop out of the table.
  for (int i = 0; i < n; i++) {
    if (role[i] == KEEP) {
      if (object->textures[i]) table[newIndex[i]] = object->textures[i];
    } else if (freeFlag) {
      freeMidmap(object->textures[i]);
    }
  }
  freeRaster(atlas);
  if (glossAtlas) freeMonoRaster(glossAtlas);
  if (bumpAtlas) freeMonoRaster(bumpAtlas);
  gFree(object->textures);
  object->textures = table;
  object->nbTextures = next;
  gFree(itemOf);
  gFree(role);
  gFree(newIndex);
}

void obj3dGroupAllTextures(obj3dDef *object, int freeFlag) {
  if (!object || object->nbTextures <= 0) return;
  int n = object->nbTextures;
  // One slot per texture is enough: gathered lets a colour index in once, and the later loop over
  // unused images skips those already in.
  texturePackItemDef *items = (texturePackItemDef *)gMallocArray(n, sizeof(texturePackItemDef));
  unsigned char *gathered = (unsigned char *)gMalloc(n);
  memset(gathered, 0, (size_t)n);
  int count = 0;
  for (int f = 0; f < object->nbFaces; f++) gatherFace(object, &object->faces[f], items, &count, gathered);
  /* colour images no face uses are packed too; grey maps no face names
     as colour are gloss or bump maps, or stay as they are */
  unsigned char *named = (unsigned char *)gMalloc(n);
  memset(named, 0, (size_t)n);
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    if (validIndex(object, face->glossTexture)) named[face->glossTexture] = 1;
    if (validIndex(object, face->bumpTexture)) named[face->bumpTexture] = 1;
  }
  for (int i = 0; i < n; i++) {
    const midmapDef *map = object->textures[i];
    if (!map || gathered[i] || named[i] || map->type == MIDMAP_MONO) continue;
    texturePackItemDef *item = &items[count++];
    item->color = i;
    item->gloss = item->bump = -1;
    item->width = map->width;
    item->height = map->height;
  }
  pack(object, items, count, freeFlag);
  gFree(named);
  gFree(gathered);
  gFree(items);
}

// Packs only the images that faces of this material use as colour, with their gloss and bump maps.
// Materials are compared by pointer, so a null one picks the faces that have none. Other images
// stay separate behind the atlases, under new indices.
void obj3dGroupMatTextures(obj3dDef *object, int freeFlag, const rawMaterialDef *material) {
  if (!object || object->nbTextures <= 0) return;
  int n = object->nbTextures;
  texturePackItemDef *items = (texturePackItemDef *)gMallocArray(n, sizeof(texturePackItemDef));
  unsigned char *gathered = (unsigned char *)gMalloc(n);
  memset(gathered, 0, (size_t)n);
  int count = 0;
  for (int f = 0; f < object->nbFaces; f++)
    if (object->faces[f].material == material) gatherFace(object, &object->faces[f], items, &count, gathered);
  pack(object, items, count, freeFlag);
  gFree(gathered);
  gFree(items);
}
