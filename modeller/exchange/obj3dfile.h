/* Wavefront OBJ files with their MTL material file and texture images:
   the reader puts a whole file into one mesh, the writer puts each pair of
   object and material into a group. OBJ and the modeller differ in the sign
   of z: positions and normals travel as (x, y, -z), texture coordinates as
   (u, 1 - v) of the modeller's texel positions. */
#ifndef OBJ3DFILE_H
#define OBJ3DFILE_H

#include <stddef.h>

#include "3d.h"
#include "list.h"

/* Reads an OBJ file into a new mesh (free it with xchgFreeMesh, which also
   frees its new materials and texture maps); *nameOut is always set to
   null. The "mtllib" files and their "map_Kd" (or "map_") images are
   opened relative to the OBJ file's folder; an absolute name, or one with
   a ".." component, is looked up there by its last component. Vertex, texture and normal numbers may be
   negative (counted back from the last one read); numbers out of range are
   limited to the nearest existing element, a part whose list is empty is
   ignored, and a face of fewer than three corners is dropped. Null when the
   file cannot be read or the mesh cannot be held. */
obj3dDef *loadWObj3dObjects(const char *path, char **nameOut);
/* The same on a text in memory (text[size] a zero byte; the text is cut
   into lines in place); folder (ending in "/", or "") is where the MTL
   files are looked for. */
obj3dDef *readWObj3dText(char *text, size_t size, const char *folder);

/* Writes the meshes as an OBJ file, their materials as the MTL file of the
   same name with the suffix ".mtl", and every texture map used as
   "tex%02d.tga" beside it (both named relative to the OBJ file). names is
   a parallel list of object names (may be shorter, or null). Returns 1
   when every file was written, 0 otherwise. */
int saveWObj3dObjects(const char *path, listDef *meshes, listDef *names);

#endif
