/* Putting meshes together and lining them up: appending one mesh to
   another, the rigid transform carrying a point and a direction onto
   another and its application to a mesh, the one-face mesh of a 2D
   polygon, and the propagation that gives the faces of each connected part
   of a mesh one orientation. New meshes belong to the caller (freeObj3d);
   texture maps are shared, never copied. */
#ifndef ZK3DOBJECT_H
#define ZK3DOBJECT_H

#include "2dpoly.h"
#include "3d.h"

/* Appends src's vertices, normals, faces (their indexes moved past dst's)
   and texture references to dst; src is unchanged. dst keeps an edge list
   only when both had one. 1 when joined; 0, dst as it was, when either is
   none or a joined array would be more than one block holds (past some
   12.78 million faces in all). */
int obj3dAdd(obj3dDef *dst, const obj3dDef *src);
/* out = the transform that turns the unit direction fromDir onto toDir (to
   the nearest whole degree, about their common perpendicular) and carries
   fromPos exactly onto toPos. */
void getMatchMatrix(const vector3d *fromPos, const vector3d *fromDir, const vector3d *toPos, const vector3d *toDir,
                    matrix3d *out);
/* Transforms the mesh in place by getMatchMatrix. */
void obj3dMove(obj3dDef *object, const vector3d *fromPos, const vector3d *fromDir, const vector3d *toPos,
               const vector3d *toDir);
/* A new mesh of one face facing +z made of the polygon's points centred on
   their mean (z = 0); no normals, edges or bounding sphere. None for a
   polygon without points. */
obj3dDef *polygon2dTo1FaceObj3d(const polygon2dDef *polygon);
/* Flips faces so that neighbouring faces cross their shared edges in
   opposite directions; each connected part keeps the orientation of its
   first face. Needs a current edge list; marks every face it reaches with
   level 1. Takes about O(E). */
void obj3dFixNormals(obj3dDef *object);

#endif
