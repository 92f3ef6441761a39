/* Edge-level edits of a mesh: the fan triangulation and the triangle and
   quadrangle split of whole meshes, collapsing an edge, dissolving a
   vertex, collapsing short edges, adding an edge across a face, and
   removing an edge by merging the faces on its sides. Edits are made in
   place through the face operations of meshface.h; vertex and face numbers
   are array positions, lowered when a record before them goes. */
#ifndef ZK3DEDGE_H
#define ZK3DEDGE_H

#include "3d.h"

/* Replaces every face by the fan of triangles from its first corner (exact
   for convex faces); faces under three corners go. The edge list is rebuilt
   when the mesh has one. 1 when done; 0, the mesh unchanged, for none or
   when the triangles are more than one array of faces may hold (some
   twelve million). */
int obj3dTriangulate(obj3dDef *object);
/* A new mesh (owned by the caller, freeObj3d) whose faces are the source's
   cut into quadrangles and at most one triangle each, from the first
   corner; it shares the source's texture maps and has an edge list when
   the source has one. None for none. */
obj3dDef *obj3dTriangleAndQuadrangle(const obj3dDef *object);

/* Collapses the edge a-b into b (a is removed, b keeps its position): the
   faces around a are fanned from it and the one or two faces on the edge
   go; the edge list is rebuilt. 1 on success; 0, with the mesh unchanged,
   when an index is invalid, the mesh has no edge list or no face holds
   both vertices; -1, the mesh unchanged, when its fanned faces would pass
   one block. */
int removeEdge(obj3dDef *object, int a, int b);
/* Dissolves vertex a: a vertex between exactly two edges leaves its faces'
   outlines (a face left under three corners goes); any other vertex is
   collapsed into its nearest neighbour. 1 on success, 0 on failure, -1
   (the mesh unchanged) when the edit would pass one block. */
int removeVertex(obj3dDef *object, int a);
/* Collapses every edge shorter than length, removing the end used by fewer
   faces, until none is left or no collapse succeeds. */
void removeSmallEdges(obj3dDef *object, float length);
/* Splits the first face holding both a and b along the new edge a-b: 1;
   nothing (0) when the edge exists, the vertices are neighbours in that
   face or no face holds both; nothing (-1) when the split face or the grown
   mesh would pass one block. */
int addEgde(obj3dDef *object, int a, int b);
/* Removes the edge a-b by merging its two faces when they have the same
   rasteriser (and, for textured faces, the same map): 1; nothing (0) for a
   border edge or a missing one; nothing (-1) when the merged outline would
   pass one block. */
int removeEgde(obj3dDef *object, int a, int b);
/* Merges two faces of the mesh that share a run of edges, without testing
   their planes or the shape of the result: the face with the lower index
   keeps the merged outline. Nothing for one face twice, a face and its
   reverse, faces sharing no edge, or faces that are not the mesh's. */
void merge3dUncheckFaces(obj3dDef *object, face3dDef *f1, face3dDef *f2);

#endif
