/* The scene's meshes as one DirectX file in its text form, with one BMP image per textured material beside it. */
#ifndef DX3D_H
#define DX3D_H

#include "list.h"
#include "meshxchg.h"

/* Writes meshes (obj3dDef) named by names (texts, same order) to path:
   each mesh is cut along its texture seams (textureSplitObj3d), made
   convex and triangulated; a Material block per pair of raw material and
   texture map met on the faces, a Mesh block per piece with its material
   list, normals (when it has vertex normals) and texture coordinates (when
   it has maps: texel / max(size - 1, 1)). Names become identifiers
   (characters other than letters, digits and "_" become "_", a leading
   digit or a word of the format gets a "_" in front) and are made unique
   by appending 001, 002 ... to each repeated one. A piece without vertices
   or faces is left out. Texture images are saved as "tx_X_<material>.bmp"
   beside the file and named without folder. Lights and cameras are not
   written. Nothing here changes the meshes. Through the safe writer:
   XCHG_EXPORT_WRITTEN (1) when written whole, or at once when the list is
   empty (no file then); XCHG_EXPORT_FAILED (0) when the file cannot be
   made or a write failed (an existing file then stays as it was);
   XCHG_EXPORT_TEXTURES_MISSING when the file was written but a texture
   image could not be saved. */
int modelerXExport(const char *path, listDef *meshes, listDef *names);

/* name as an identifier of the format (see above); a new tracked text. */
char *xExportName(const char *name);

#endif
