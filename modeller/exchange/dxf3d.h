/* DXF text files of 3DFACE entities: the reader gives one mesh per layer,
   the writer one layer per mesh; the 256-entry colour table maps colour
   numbers to 0xRRGGBB. */
#ifndef DXF3D_H
#define DXF3D_H

#include <stddef.h>

#include "3d.h"
#include "list.h"

/* The colour of every colour number. */
extern const unsigned int dxfColorTable[256];

/* The colour number whose table colour is nearest (squared distance), the
   lowest number on a tie. */
int dxfRgbToIndex(int red, int green, int blue);
/* The table colour, white (0xFFFFFF) outside 0..255. */
unsigned int dxfIndexToRgb(int index);

/* Reads the 3DFACEs of a DXF file. *meshesOut and *namesOut receive
   parallel lists (the caller's, both emptied first): one new mesh per
   layer with faces, in the order the layers were declared, and a copy of
   its layer's name (an unnamed layer and the file without a layer table
   take the path without its suffix). Points of one layer are shared when
   exactly equal. One new material per distinct face colour, shared by the
   meshes ("%s_%06x" of the first layer using it and the colour); free the
   meshes with xchgFreeMeshes. Line ends may be LF or CRLF. progress, when
   given, receives (bytes read, file size) and (100, 100) at the end.
   Returns 1 after reading, also a truncated file up to where it ends; 0
   with both lists empty when the file cannot be read or what it holds
   cannot be held. */
int loadDxf3dObjects(const char *path, listDef **meshesOut, listDef **namesOut, progress3dFunc progress);
/* The same on a text in memory (text[size] a zero byte; the text is cut
   into lines in place); fallbackName stands for the path without suffix. */
int readDxf3dText(char *text, size_t size, const char *fallbackName, listDef **meshesOut, listDef **namesOut,
                  progress3dFunc progress);

/* Writes every mesh's faces as 3DFACE entities on the layer "%d" of the
   mesh's place (from 0), coloured by the nearest colour number: a quad as
   its corners 0, 3, 2, 1, any other face as a fan of triangles (corners 0,
   k + 1, k, k). names is accepted and not used. Returns 1 when the whole
   file was written, 0 otherwise (an existing file is then left whole). */
int saveDxf3dObjects(const char *path, listDef *meshes, listDef *names);

#endif
