/* Primitive solids: meshes made from a few numbers or from a 2D shape (box,
   cylinder, sphere, grid, pyramid over a shape, cone, torus, one-sided and
   two-sided flat faces of a shape) and the mesh of a raster of heights.
   The scene model stores a primitive's parameters and rebuilds it, and
   other code addresses the result's vertices and faces by index, so the
   numbering told here is part of the interface.

   Each builder returns a new mesh that the caller owns (freeObj3d), with
   face planes, bounding sphere and edge list computed, faces made by
   newFace3d with their defaults (smooth faces, where stated, carry normal
   indexes equal to their corners, the smooth default material and the
   Phong rasteriser, with one vertex normal per vertex) and no texture
   unless stated. Solids face outward, a mirrored one (a negative size,
   radius or height) too: its corners then run the other way. Shapes and
   rasters are only read. Counts below their least are raised to it;
   angular counts are capped at the whole-degree resolution of the angles
   (360 around a turn, 180 over a half turn) beyond which rings would only
   repeat. A builder returns none when its input gives nothing to build
   (an absent or empty shape, a shape without faces) or when the mesh
   would be too large to allocate. */
#ifndef ZK3DPRIM_H
#define ZK3DPRIM_H

#include "2dshape.h"
#include "3d.h"
#include "raster.h"

/* A box of the sizes centred on the origin, each side divided into nx, ny,
   nz (at least 1). Vertices: the rings of the sides from the top (z =
   +Z/2) down, each counter-clockwise from (+X/2, +Y/2), then the inner
   points of the top and of the bottom; faces: the sides band by band, the
   top cells, the bottom cells. 2(nx + 1)(ny + 1) + 2(nz - 1)(nx + ny)
   vertices, 2(nx ny + nx nz + ny nz) quadrangles. */
obj3dDef *build3dCube(const vector3d *size, int nx, int ny, int nz);

/* A cylinder about the z axis from +height/2 down to -height/2: bands + 1
   (bands at least 1) rings of sides (3 .. 360) vertices from the top down,
   vertex k sides + i at i 360 / sides degrees with its outward radial
   normal ((cos, sin, 0) for a positive radius). Faces: the top cap, the
   bottom cap (each when asked, flat), then the smooth side quadrangles
   band by band. */
obj3dDef *build3dCylinder(float radius, float height, int bands, int sides, int topCap, int bottomCap);

/* A sphere: the north pole (0, 0, radius), parallels - 1 rings of
   meridians vertices from north to south, the south pole; meridians 3 ..
   360, parallels 3 .. 180; the vertex normals are the outward unit radii.
   Faces, all smooth: the triangles round the north pole, the quadrangles
   band by band, the triangles round the south pole. */
obj3dDef *build3dSphere(float radius, int meridians, int parallels);

/* A flat grid in the plane z = 0 centred on the origin: columns by rows
   vertices (each at least 2), vertex j rows + k in column j and row k;
   one quadrangle per cell facing +z, followed when twoSided by the same
   cells facing -z. */
obj3dDef *build3dGrid(float sizeX, float sizeY, int columns, int rows, int twoSided);

/* A pyramid over the shape (flattened with subdivision steps per stretch):
   its P outline points at z = 0, then the apex (0, 0, height); faces: for
   each outline polygon the triangles from its edges to the apex (none for
   a polygon of a single point), then the shape's faces (facing -z) as the
   base. */
obj3dDef *build3dPyramid(const shape2dDef *shape, float height, int subdivision);

/* The pyramid over a circle of the radius (4 subdivision outline points,
   subdivision at least 1), with its base as the last face when base is
   set; without it the rim edges belong to one face each. */
obj3dDef *build3dCone(float radius, float height, int subdivision, int base);

/* The closed lathe of a circle of the tube radius centred at (major
   radius, 0): steps rings (as the closed lathe clamps them) of 4
   subdivision vertices (subdivision at least 1). */
obj3dDef *build3dTorus(float majorRadius, float tubeRadius, int steps, int subdivision);

/* The shape's flat faces in the plane z = 0, facing -z (as
   shapeToFacesObj makes them). */
obj3dDef *build3dSingleFace(const shape2dDef *shape, int subdivision);

/* The shape's F flat faces (facing -z) followed by F copies facing +z,
   copy i being face i with its corners in reverse order. */
obj3dDef *build3dBifacesPoly(const shape2dDef *shape, int subdivision);

/* The mesh of a raster of heights (each pixel a signed 32-bit height):
   vertex j W + k at ((k - W/2) cellSize, (j - H/2) cellSize, height) for
   the raster's W by H pixels (integer halves), the heights centred on 0;
   two triangles per cell facing +z and the complete edge list in the
   height field's order. With a texture raster, the mesh has one 8-bit
   texture map made from a copy of it (the map is the caller's, as the mesh
   never owns its maps) and texture positions into it. A raster of one row
   or column gives vertices only; none for an empty raster. */
obj3dDef *build3dHighFieldFromRaster(const rasterDef *heights, float cellSize, const rasterDef *texture);

#endif
