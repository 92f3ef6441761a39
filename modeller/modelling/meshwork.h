/* Working tools of the mesh edits, internal to the modelling library:
   faces made from chosen corners of another face, the face index of an edge's
   face pointer, a table keyed by unordered vertex pairs,
   adjacency tables (vertex to faces, vertex to edges), the
   centre of a face, the merge of two faces and the clean-up of faces that
   lost corners. Every array here is a tracked block owned by the record
   that holds it and released by the matching free function; nothing keeps
   state between calls. */
#ifndef MESHWORK_H
#define MESHWORK_H

#include <stddef.h>

#include "3d.h"
#include "zkmem.h"

/* A face record copied from face whose corners are the corners of face at
   the given positions, in that order: its own vertex array, a normal-index
   array when face has one, texture positions when face has a texture and
   positions (otherwise the copy has texture -1 and none). */
void faceTakeCorners(face3dDef *piece, const face3dDef *face, const int *corners, int count);
/* faceTakeCorners with the arrays carved from pool (see zkmem.h), for a
   mesh made of many small faces at once. */
void faceTakeCornersInPool(face3dDef *piece, const face3dDef *face, const int *corners, int count, memPoolDef *pool);
/* faceTakeCornersInPool for a caller that can do without the face: 0 when
   the system refused a block (gPoolTryMalloc), the face then holding only
   the arrays it got, the others none. */
int faceTryTakeCornersInPool(face3dDef *piece, const face3dDef *face, const int *corners, int count, memPoolDef *pool);

/* A face record copied from face with new, unfilled arrays of count
   corners: vertex indexes, normal indexes when face has them, texture
   positions when face has a texture and positions (otherwise texture -1). */
void faceAllocLike(face3dDef *piece, const face3dDef *face, int count);

/* Position of face in the mesh's face array; -1 when it is not in it.
   Inline: the walks over a large mesh's edges ask it for every edge. */
static inline int meshFaceIndex(const obj3dDef *object, const face3dDef *face) {
  if (!face || !object->faces) return -1;
  ptrdiff_t index = face - object->faces;
  return index >= 0 && index < object->nbFaces ? (int)index : -1;
}

/* Values keyed by unordered pairs of ints >= 0, open addressing; grows as
   needed. */
typedef struct {
  int *slots; /* three ints per slot: the pair, smaller first (-1 when
                 empty), and its value */
  int mask;   /* slot count - 1, a power of two minus one */
  int count;
} pairMapDef;

void pairMapInit(pairMapDef *map, int expected);
void pairMapFree(pairMapDef *map);
/* The value of {a, b}; -1 when absent. */
int pairMapGet(const pairMapDef *map, int a, int b);
/* Stores value for {a, b} unless the pair is there; returns the value the
   pair holds afterwards. */
int pairMapPut(pairMapDef *map, int a, int b, int value);

/* Items of each node: items[start[i]] .. items[start[i + 1] - 1]. */
typedef struct {
  int nbNodes;
  int *start; /* nbNodes + 1 entries */
  int *items; /* none when there are no items */
} adjacencyDef;

void freeAdjacency(adjacencyDef *adjacency);
/* For each vertex the faces holding it, one entry per corner, greatest face
   index first and, within a face, in corner order: the order of
   facesListHaveVertex. Corners naming no vertex of the mesh are left out. */
void vertexFacesAdjacency(const obj3dDef *object, adjacencyDef *adjacency);
/* For each vertex the edges touching it, in edge-list order. */
void vertexSegmentsAdjacency(const obj3dDef *object, adjacencyDef *adjacency);

/* Splits every face that names a vertex twice into the loops it makes at
   that vertex (repeated corners in a row thus go) and drops the faces and
   loops left with fewer than three corners; split faces get their planes
   computed, and when anything changed and the mesh has an edge list, the
   list is rebuilt. 1 when anything changed; -1 with the mesh as it was
   when the faces it may make could pass one block. */
int meshDropDegenerate(obj3dDef *object);

/* Joins edges that name the same vertex pair (the first record stays, and
   when it is a border it takes the other's face as its second) and drops
   edges from a vertex to itself or naming a negative vertex; vertex pairs
   are put smaller first. */
void meshJoinEdges(obj3dDef *object);

/* Merges faces a and b of the mesh into the one with the lower index along
   their shared run of edges (the merge of merge3dFaces and
   merge3dUncheckFaces); checked adds the compatibility, coplanarity and
   convexity tests. 1 when merged, 0 when refused. */
int meshMergeFaces(obj3dDef *object, int a, int b, int checked);

/* The mean of the face's corner positions; zero for a face without corners. */
void faceCentre(const obj3dDef *object, const face3dDef *face, vector3d *centre);

#endif
