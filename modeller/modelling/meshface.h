/* Face-level edits of a mesh: the coplanarity, convexity and compatibility
   tests, flipping, the array rotations, the replacement of one face by
   several (the one path that keeps the face array and the edge list in
   step), merging two faces, convex split and triangulation, the centre fan,
   division, inset, the face on an edge with the moving-vertex arrays of the
   interactive tools, face removal, the faces of a vertex, objects made from
   faces and the mesh repair.

   Conventions: faces, vertices, normals and edges are named by their
   positions in the mesh's arrays; an operation that removes a record moves
   the later ones down and lowers every reference to them; added records are
   appended. Edges refer to faces by address, so every operation that moves
   faces rewrites the edges' face pointers. Invalid indexes and absent
   arguments leave the mesh unchanged (found before the first change) and
   give 0, -1 or none. Face index lists are list.h lists whose elements are
   the indexes themselves (intToElem / elemToInt). Bounding spheres are left
   to the callers. */
#ifndef MESHFACE_H
#define MESHFACE_H

#include <stdint.h>

#include "2dpoly.h"
#include "3d.h"
#include "list.h"

/* A point is off a plane only when its distance is strictly greater. */
#define FACE_PLANE_TOLERANCE (1.0f / 256)

static inline void *intToElem(int value) { return (void *)(intptr_t)value; }
static inline int elemToInt(const void *element) { return (int)(intptr_t)element; }

/* --- tests, flipping, rotations and replacement --- */

/* 1 when every corner of a lies within the tolerance of b's plane and every
   corner of b within the tolerance of a's plane. */
int is3dFacesCoplanar(const face3dDef *a, const face3dDef *b, const point3dDef *vertices);
/* 1 when every non-zero corner cross product of the outline points to the
   same side as the first non-zero one (collinear corners pass). */
int is3dFaceConvex(int count, const int *indexes, const point3dDef *vertices);
/* Reverses the corners (with normal indexes and texture positions) and
   negates the plane; returns face. Edges are not touched. */
face3dDef *obj3dFlipFace(face3dDef *face);
/* What two faces must share, apart from their corners, to become one: the
   rasteriser, the colours their materials light them by, the colour and
   levels, and the map of a face drawn from one (-1 otherwise). */
typedef struct {
  draw3dFaceFunc drawFunc;
  const rawMaterialDef *material; /* none is the default material */
  int red, green, blue, ambient, diffuse, thirdLevel;
  int texture;
} face3dLookDef;

/* Fills look with the face's look; 1 when two faces of one look are alike
   only with equal texture positions at their shared corners (the face is
   drawn from its map), else 0. */
int face3dLook(const face3dDef *face, face3dLookDef *look);
int face3dSameLook(const face3dLookDef *a, const face3dLookDef *b);
/* 1 when a and b may become one face: the same look, and for faces drawn
   from a map equal texture positions at the shared corners. */
int face3dCompatibles(const face3dDef *a, const face3dDef *b);

/* Rotations by one place: left moves entry k + 1 to k and the first to the
   end, right the reverse. */
void rotateLeftTabInt(int *table, int count);
void rotateRightTabInt(int *table, int count);
void rotateLeftTabCoord(texturePosDef *table, int count);
void rotateRightTabCoord(texturePosDef *table, int count);

/* Replaces face index by the count given faces, appending the given
   vertices and normals (which get the indexes nbPoints.., nbNormals.. the
   mesh had before; the caller writes them into the new faces). The new
   faces take the face's place, later faces move by count - 1; the new
   faces' planes are computed from their outlines. The mesh takes over the
   index arrays of the new face records (not the array holding them) and
   copies the vertex and normal records. Edges of the old outline that a new
   face repeats keep their records; an old edge no new face repeats becomes
   a border of its other face, or goes when the old face was its only face;
   new edges are appended, joining a neighbour's border where they meet one.
   The old face's arrays are released. 1 when done; 0 when nothing happens:
   for an index outside the face array, and for a mesh whose grown arrays
   would pass one block, which is left as it was (the new records' index
   arrays are then released). */
int replace3dFace(obj3dDef *object, int index, face3dDef *faces, int count, const point3dDef *vertices, int nbVertices,
                  const point3dDef *normals, int nbNormals);

/* --- merging --- */

/* Merges faces a and b of the mesh into the one with the lower index when
   they are compatible, coplanar, share a run of at least one edge and give
   a convex outline without repeated corners; the other face and the edges
   between them leave the mesh. 1 when merged; 0 when refused, the two
   faces then possibly starting at another corner (same cyclic order). A
   face is never merged with itself or with its own reverse. */
int merge3dFaces(obj3dDef *object, int a, int b);

/* --- convex split and triangulation --- */

/* Where the segment between vertices a and b lies against the face: -1 when
   the face or vertices are absent or an end is off the face's plane, 0 when
   it meets an edge of the face, 1 inside, 2 outside. */
int checkEdgeIntersection(const face3dDef *face, const point3dDef *vertices, int a, int b);
/* Splits face along the diagonal between corner positions i and j into two
   new faces in a new array of two (*pieces, owned by the caller; each piece
   owns its index arrays). The face keeps its arrays; a face with a texture
   but no positions gets texture -1. */
void faceAddEdge(face3dDef *face, int i, int j, face3dDef **pieces);

/* A candidate corner of the convex split and its squared distance from the
   split axis. */
typedef struct {
  int index;
  float distance;
} ptElemDef;

/* The order of the candidates: 0 equal distances, 1 when p's is smaller, -1
   when larger (ascending, equal distances in the order they came). */
int ptElemSort(const void *p, const void *q);

/* Splits a concave face into convex pieces along inner diagonals: the number
   of pieces and a new array of them in *pieces (owned by the caller), or 0
   and none when the face stays whole (a triangle, a convex face, or no inner
   diagonal). The face keeps its arrays. */
int faceToConvexFaces(face3dDef *face, const point3dDef *vertices, face3dDef **pieces);
/* 1 when the mesh can take a face's n - 2 pieces (a fan, or convex pieces)
   in its place: their arrays fit in one block each. */
int meshTakesPieces(const obj3dDef *object, int index);
/* Replaces a concave face by its convex pieces: the number of faces added,
   or -1 with the mesh as it was when it cannot take them
   (meshTakesPieces). */
int concaveFaceToConvexFaces(obj3dDef *object, int index);
/* A new copy of the mesh with every face split into convex faces; owned by
   the caller (freeObj3d); none for none. */
obj3dDef *obj3dToConvexFaces(const obj3dDef *object);
/* Fans the face into triangles from the corner holding apex (or, for apex
   -1 or a vertex the face lacks, from an end of its longest corner pair):
   returns the corner count - 2 (0 for fewer than three corners) with a new
   array of the triangles in *triangles (owned by the caller). */
int faceToTriangles(const point3dDef *vertices, face3dDef *face, int apex, face3dDef **triangles);
/* Replaces a face that has left its plane by a fan of triangles: the number
   of faces added, 0 when it is planar within the tolerance, -1 with the
   mesh as it was when it cannot take them (meshTakesPieces). */
int faceToPlanarFace(obj3dDef *object, int index);

/* The face's corners in its own plane, in corner order, scaled into the unit
   square (smallest coordinates 0, the larger extent 1; corners that all
   coincide give points at 0): a new polygon owned by the caller; none for
   an index that is not a face's. */
polygon2dDef *faceToPolygon2d(const obj3dDef *object, int index);

/* --- subdivision, inset and moving vertices --- */

/* One vertex moved along a straight line: its position is origin +
   factor * direction (local vectors). */
typedef struct {
  int vertex;
  point3dDef direction;
  point3dDef origin;
} linearVertexMoveDef;

/* The vertices an interactive tool moves together. The mesh is not owned;
   the array stays valid while the mesh keeps those vertices. */
typedef struct {
  obj3dDef *obj;
  int nbMoves;
  linearVertexMoveDef *moves; /* owned */
  float factor;               /* the factor last applied */
} linearVertexMoveArrayDef;

/* An edge to halve during a division. */
typedef struct {
  int vertex1, vertex2;
} sEdgeDef;

/* The face becomes a fan of triangles around a new centre vertex (and a
   centre normal when it has normal indexes): 1. 0 for no face of three
   corners or more at index; -1, the mesh as it was, when the mesh's arrays
   cannot take the fan within one block each. */
int splitFaceMiddle(obj3dDef *object, int index);
/* Divides every listed face into quadrangles through its edge midpoints and
   its centre, keeping its attributes; faces whose corner count is odd after
   halving their edges are left whole. The list's entries are rewritten to
   the faces' current indexes as earlier divisions move them. Returns a new
   list of the new faces' indexes (the caller frees it with freeList).
   When the mesh's arrays could not take the division within one block
   each, nothing changes, the list is none and *refused (null accepted) is
   1; otherwise 0. */
listDef *divideFaces(obj3dDef *object, listDef *faces, int *refused);
/* Insets the face: a smaller copy at percentage% of the way from its centre
   (the face's own index) joined to the outline by side faces. Returns the
   moving-vertex array of the inset corners (owned by the caller, released
   with freeLinearVertexMoveArray); none for an invalid index. */
linearVertexMoveArrayDef *smallFaceMiddleExtended(obj3dDef *object, int index, float percentage);
void smallFaceMiddle(obj3dDef *object, int index, float percentage);
/* Adds the face's centre as a corner between the edge's ends and a triangle
   (centre, edge start, edge end); side 1 takes the edge's face1, any other
   value its face2. */
void edgeAddFace(obj3dDef *object, int segment, int side);
/* Places every moving vertex at origin + factor * direction. */
void linearVertexMoveArrayProceed(linearVertexMoveArrayDef *moves, float factor);
void freeLinearVertexMoveArray(linearVertexMoveArrayDef *moves);
void freeSEdge(void *edge);

/* --- removal, faces of a vertex, objects from faces, repair --- */

/* Deletes the face: its edges with no other face go, the edges it shared
   become borders of the other face; the vertices stay. */
void rm3dFace(obj3dDef *object, int index);
/* A new list of the faces holding the vertex, one element per corner,
   greatest index first (the caller frees it with freeList). */
listDef *facesListHaveVertex(const obj3dDef *object, int vertex);
/* Fans every face holding the vertex into triangles starting at it: 1, or
   0 with the mesh as it was when it cannot take the triangles (their
   arrays would pass one block). */
int triangulateFaceWithVertex(obj3dDef *object, int vertex);
/* Moves the listed faces out of the mesh into a new mesh (owned by the
   caller) with the vertices and normals they use, renumbered in order, and
   the mesh's texture table (the maps shared). Both meshes get new edge
   lists and bounding spheres; the source loses the vertices and normals no
   remaining face uses. None when an argument is absent. */
obj3dDef *newObj3dFromFaces(obj3dDef *object, listDef *faces);
/* Repairs the mesh in place: faces without a material get the default one,
   out-of-range vertex and normal indexes become 0, and the vertices and
   normals no face uses are removed (edge vertex indexes follow). */
void obj3dCheck(obj3dDef *object);

#endif
