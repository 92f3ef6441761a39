/* Texture packing: the images of many faces of one object gathered into
   one atlas (with a gloss atlas and a bump atlas when the faces have such
   maps), the faces' texture positions moved into it and the object's
   texture table renumbered. Shelf placement: images by decreasing height,
   left to right in rows about the square root of their count wide, 2
   texels apart.

   A face's gloss and bump maps go with its colour image into the grey
   atlases at the same place. Packed chains are freed when the free flag
   is set; the atlases are new chains in the table. When an atlas cannot be
   made (too large) nothing changes. Logic thread only. */
#ifndef TXTGRP3D_H
#define TXTGRP3D_H

#include "3d.h"

/* One packed colour image with the maps that go with it. */
typedef struct {
  int color, gloss, bump; /* texture indices; -1 none */
  int width, height;      /* of the colour image */
  int x, y;               /* place in the atlas */
} texturePackItemDef;

/* Shelf placement of items (width and height set): fills x and y, sorts
   the items by increasing colour index and gives the atlas size. */
void texturePackPlace(texturePackItemDef *items, int count, int *atlasWidth, int *atlasHeight);

/* Packs every texture the faces use, and every colour texture no face
   uses. Nothing for no object or no texture. */
void obj3dGroupAllTextures(obj3dDef *object, int freeFlag);
/* Packs the textures of the faces whose material is the given one. */
void obj3dGroupMatTextures(obj3dDef *object, int freeFlag, const rawMaterialDef *material);

#endif
