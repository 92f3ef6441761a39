/* The LightWave object reader: an IFF "FORM" of type "LWOB" read into one
   mesh, each surface giving its faces a colour and a material. */
#ifndef LWO3D_H
#define LWO3D_H

#include <stddef.h>

#include "3d.h"

/* Fills the caller's zeroed mesh record from the file: the points, one
   face per polygon (detail polygons dropped) with its surface's colour and
   material (one new material per surface used; levels limited to 0..255),
   face normals, plane distances, bounding spheres and smoothing normals.
   Polygons with a corner outside the points, or without corners, are
   dropped; a face whose surface number names no surface stays white with
   the default material. progress, when given, is called after every chunk
   with the bytes read and the form's length. Returns 1; 0 with the mesh
   left empty when the file cannot be read, is not a "FORM" of type "LWOB",
   or a chunk or value runs past the end of its chunk or of the file. */
int loadLwo3dObject(const char *path, obj3dDef *mesh, progress3dFunc progress);
/* The same on bytes in memory. */
int readLwo3dData(const unsigned char *data, size_t size, obj3dDef *mesh, progress3dFunc progress);

#endif
