/* Quake II model files (".md2"): the first frame's vertices and the
   triangles as one mesh, with the model's PCX skin as its texture. */
#ifndef MD23D_H
#define MD23D_H

#include <stddef.h>

#include "3d.h"

/* A new mesh of the file (the caller frees it with xchgFreeMesh, which
   frees its texture map too), or null when the file cannot be read, is not
   an "IDP2" file of version 8, has no vertex, triangle or frame, or has an
   offset, count or index outside its data. Triangles are wound in reverse.
   The skin is the first skin name's last component (after "/" or "\")
   beside the model, else the model's name with the suffix ".pcx"; without
   either the mesh is untextured. */
obj3dDef *loadMd23dObject(const char *path);
/* The same over bytes in memory; modelPath (or null: no skin) places the
   skins. */
obj3dDef *readMd2Data(const unsigned char *data, size_t size, const char *modelPath);

#endif
