/* Texture projection: texture positions for the faces of a mesh computed
   from a plane, a cylinder around an axis or a sphere around a centre. A
   projection registers the map in the mesh's textures (the mesh refers to
   it and never owns it), points the chosen faces at it, gives them the
   textured rasteriser and new (u, v) positions in texels of the map's
   level 0, freeing positions they had. faces is a list (list.h) whose
   elements are face indexes, or null for every face; indexes outside the
   mesh are skipped. A null or empty mesh, or a null map, is left as it is.
   Positions too large for an int are held at the int range. */
#ifndef ZK3DTXTOBJ_H
#define ZK3DTXTOBJ_H

#include "3d.h"
#include "list.h"
#include "plane3d.h"

/* Planar projection along the plane's normal: the origin (moved onto the
   plane) lands on the map's centre; u grows by width x scaleU texels per
   unit along axis, v by height x scaleV per unit along normal x axis. The
   axis and the plane normal are normalised in place; nothing happens when
   they are nearly parallel (|cos| > 0.999). */
void texturePlaneObj3d(obj3dDef *mesh, midmapDef *map, listDef *faces, plane3dDef *plane, vector3d *axis,
                       const vector3d *origin, float scaleU, float scaleV);
/* Cylindrical projection around the axis through origin: u from the angle
   around the axis measured from ref (359 degrees at the last column, times
   repeatU), v from the height along the axis (height x scaleV texels per
   unit, the origin's height at the map's middle row). The axis and ref are
   normalised in place; nothing happens when they are nearly parallel. */
void textureCylinderObj3d(obj3dDef *mesh, midmapDef *map, listDef *faces, vector3d *axis, vector3d *ref,
                          const vector3d *origin, float scaleV, float repeatU);
/* Spherical projection around centre: u from the angle around the polar
   axis measured from ref, v from the angle to the axis (0 along it, the
   last row opposite it). axis and ref are unit vectors, not parallel. */
void textureSphereObj3d(obj3dDef *mesh, midmapDef *map, listDef *faces, const vector3d *axis, const vector3d *ref,
                        const vector3d *centre);

/* The map's index in the mesh's textures, appended when absent (the mesh
   refers to the map and never owns it). */
int obj3dTextureIndex(obj3dDef *mesh, midmapDef *map);

/* The vertices used by the listed faces, in vertex order: *count of them in
   a new array of pointers into the mesh (gFree; null when there are none). */
void obj3dVertexOfFaceList(obj3dDef *mesh, listDef *faces, int *count, point3dDef ***vertices);

#endif
