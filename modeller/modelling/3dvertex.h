/* Vertex edits of a mesh: a new vertex on an edge, inserted into every
   face along that edge; merging one vertex into another; and the lookups
   between vertex normals and vertices. Changes are made in place; invalid
   vertex indexes leave the mesh unchanged. */
#ifndef ZK3DVERTEX_H
#define ZK3DVERTEX_H

#include "3d.h"

/* Appends the vertex at (1 - t) a + t b (t brought into 0..1) and inserts it
   between a and b in every face where they are neighbours, with a
   normalised, interpolated normal (one new normal shared by those faces)
   and interpolated texture positions; the first edge a-b of the edge list
   is split in two. 1 when added; 0 for an index naming no vertex; -1, the
   mesh as it was, when its vertices, normals or edges are as many as one
   block holds, or a face it would grow has as many corners. */
int obj3dAddVertex(obj3dDef *object, int a, int b, float t);
/* 1 when obj3dAddVertex would not be refused for its size. */
int obj3dTakesVertex(const obj3dDef *object, int a, int b);
/* Merges vertex remove into vertex keep: keep survives (its index lowered
   by one when it was above remove). When an edge joins them it is
   collapsed; otherwise every reference to remove names keep, and corners
   repeated in a row, faces left with fewer than three corners and
   coinciding edges go. Needs the edge list; nothing happens without one. */
void obj3dMergeVertex(obj3dDef *object, int keep, int remove);
/* The normal index the first face with per-corner normals gives the
   vertex; -1 when none does or the mesh has no normals. */
int obj3dNormalIndex(const obj3dDef *object, int vertex);
/* A new table (released with gFree) of the vertex each normal is used
   with, later faces winning; 0 for an unused normal. None for a mesh
   without normals. */
int *obj3dNormalsIndex(const obj3dDef *object);

#endif
