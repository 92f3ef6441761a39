/* Working tools of the mesh builders (primitives and sweeps), internal to
   the modelling library: the size check of a result, a new zeroed mesh,
   faces from corner lists, smooth faces, turning a solid's faces outward
   and the finishing step (face planes, bounding sphere, edge list). The
   mesh and every array made here belong to the mesh (freeObj3d). */
#ifndef BUILDWORK_H
#define BUILDWORK_H

#include <stdint.h>

#include "3d.h"

/* 1 when a mesh of that many vertices, faces and corners (all faces
   together) can be allocated and given its edge list; 0 when any of its
   arrays would exceed what the allocator addresses. */
int buildFits(int64_t vertices, int64_t faces, int64_t corners);

/* A new mesh of nbPoints zeroed vertices, nbNormals zeroed normals and
   nbFaces faces with the defaults of newFace3d; no edges or textures. */
obj3dDef *newBuildMesh(int nbPoints, int nbNormals, int nbFaces);

/* Gives the face a new array of count corners, unfilled. */
void buildFace(face3dDef *face, int count);
void buildTriangle(face3dDef *face, int a, int b, int c);
void buildQuad(face3dDef *face, int a, int b, int c, int d);
/* Makes the face smooth: normal indexes equal to its corners, the smooth
   default material and the Phong rasteriser. */
void buildSmoothFace(face3dDef *face);

/* A solid whose parameters mirror it (a negative size, a profile or path
   running the other way) comes out with its faces facing inward. This
   measures the flux of the field (p - axis (axis . p)) / 2 through the
   faces, which is the enclosed volume for a closed mesh and, for a surface
   of revolution or a sweep about the unit axis through the origin, also
   when its ends perpendicular to the axis are open; when it is negative
   every face is reversed (with its normal indexes). 1 when the faces were
   turned. Vertex normals are the builder's to point outward; face planes
   are left to buildFinish. */
int buildTurnOutward(obj3dDef *object, const vector3d *axis);

/* Face normals and plane distances, the bounding sphere and a new edge
   list; returns the mesh. */
obj3dDef *buildFinish(obj3dDef *object);

#endif
