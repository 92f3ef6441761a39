/* The face texture question, the "multifractal Parameters" window, and the
   table of outside dialogs the material and texture windows ask through. */
#ifndef MAT3DW_H
#define MAT3DW_H

#include "askstring.h"
#include "graphobj.h"
#include "list.h"
#include "3d.h"
#include "midmap.h"
#include "raster.h"

/* The dialogs of the lower layers that the material windows open, one
   entry each, filled with the toolkit's own dialogs; a program or a test
   may put others in their place. Returned texts are the dialog's buffers
   (never freed by the caller); an empty text or null means cancelled. */
typedef struct materialDialogsDef {
  /* A file to load (save 0) or to save, filtered by the pattern. */
  char *(*selectFile)(const char *filter, int save);
  /* An image file to load, with a preview of the name in the field. */
  char *(*selectImage)(const char *filter);
  void (*askMultipleStrings)(const char *title, int n, askStringEntryDef *entries);
  char *(*askString)(const char *title, const char *prompt, const char *defaultText);
  /* A true colour 0x00RRGGBB: the chosen one, the given one when cancelled. */
  int (*colorSelect)(int color);
  /* The image editor ("Draw Images") on a copy of a texture's image: a
     new raster the caller owns, or null when nothing came back. */
  rasterDef *(*imageEditor)(const rasterDef *raster);
  /* The texture list (textureListWinOpen) and the placement window
     (materialTextureWinOpen) as the face texture question opens them. */
  midmapDef *(*textureList)(midmapDef *preselect);
  void (*placement)(obj3dDef *mesh, int faceIndex);
} materialDialogsDef;

extern materialDialogsDef materialDialogs;

/* Asks "Do you want to use a texture for the diffuse color ?" for the
   selection (kind 0 objects, 1 faces, others as objects): "Yes" gives the
   target face (the selected face, else the first object's first face) a
   texture chosen in the texture list with a default placement, and for a
   single selected face opens the placement window; "No" takes the
   textures off the selected faces (kind 1) or off every face of the
   selected objects with their meshes' tables (kind 0). Whatever the
   answer, the smoothed normals are recomputed. An empty selection does
   nothing. The face gets its texture index only once its positions are
   built. Returns 1 (a command callback's result). */
int materialWinOpen(int kind, listDef *selection);

/* Edits the four values, each passing through its "%g" text: read at
   opening, written when "Close" ends the window. Null pointers: nothing. */
void multifractalWinOpen(float *dimension, float *lacunarity, float *octaves, float *offset);
/* Fills the widget records the first time; later calls return. */
void multifractalWinInit(void);
/* Each bar's position from its text (x 1000 dimension and lacunarity,
   x 100 octaves and offset, truncated). */
void multifractalSetScrolls(void);
/* The bars' callback: every text from its bar; returns 1. */
int multifractalWinUpdate(grObjDef *object);
/* "Close": closes the window; returns 0. */
int multifractalWinCloseCallback(grObjDef *object);
/* The window's two ends: the texts and bars from the values (building
   the records the first time), and the values from the texts. */
void multifractalWinLoad(float dimension, float lacunarity, float octaves, float offset);
void multifractalWinRead(float *dimension, float *lacunarity, float *octaves, float *offset);
/* The four texts and bar positions, for the window's callers and tests:
   index 0 dimension, 1 lacunarity, 2 octaves, 3 offset. */
const char *multifractalText(int index);
int multifractalBar(int index);
void multifractalSetBar(int index, int position);

#endif
