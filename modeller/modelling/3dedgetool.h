/* The edge tools of the modeller: cutting an edge into equal parts,
   extruding edges into two-sided strips along the surface normal, and
   opening a mesh along a chain of edges, filling the opening with new faces
   or leaving a slit. The edits are made in place; the tools that the user
   then drags return a moving-vertex array (meshface.h) owned by the caller
   and released with freeLinearVertexMoveArray. Edges are named by their
   positions in the mesh's edge list, edge lists given as list.h lists of
   the indexes themselves; indexes that name no edge are passed over. */
#ifndef ZK3DEDGETOOL_H
#define ZK3DEDGETOOL_H

#include "3d.h"
#include "list.h"
#include "meshface.h"

/* Most parts an edge is cut into, and most steps of an extrusion. */
#define EDGE_CUT_MAX_PARTS 65536
#define EDGE_EXTRUDE_MAX_STEPS 1024

/* A new moving-vertex array on the mesh with count entries, zeroed, and
   factor 0. */
linearVertexMoveArrayDef *newLinearVertexMoveArray(obj3dDef *object, int count);

/* Divides the edge into parts equal pieces: parts - 1 vertices are appended
   (the k-th k + 1 pieces from the edge's first end) and inserted, in the
   order the face runs, into the edge's face or faces; faces with normal
   indexes get one new normal per vertex, interpolated between the edge's
   end normals; textured faces get positions interpolated in whole texels
   and kept within their map. The edge keeps its index and ends at the
   first new vertex; the other pieces are appended to the edge list. Nothing
   happens (0) for an edge index outside the list, parts below 2 or above
   EDGE_CUT_MAX_PARTS, or when the edge's first face does not run along it,
   and nothing (-1) when the mesh's vertices, normals or edges or the faces'
   corners would be more than one block holds. 1 when cut. */
int cut3dEgde(obj3dDef *object, int edge, int parts);

/* Grows from each listed edge a strip of steps (1 .. EDGE_EXTRUDE_MAX_STEPS)
   quadrangles, each with its reverse so that the strip shows from both
   sides, along the averaged plane normal of the faces around the edge's
   ends; the strip is a sheet of its own whose bottom row copies the edge's
   ends. A vertex shared by listed edges grows one column used by each of
   its strips. Returns the moving-vertex array of the columns: factor 0 puts
   every column on its vertex, factor 1 stretches it one unit along the
   normal. The float argument is not used. None when the mesh or the list is
   none, or (the mesh unchanged) when the grown mesh would not fit in
   memory. */
linearVertexMoveArrayDef *edge3dExtrude(obj3dDef *object, listDef *edges, float unused, int steps);

/* Opening modes of edge3dListToFace. */
#define EDGE_OPEN_DOUBLE 0 /* one face across each opened edge */
#define EDGE_OPEN_TRIPLE 1 /* two faces meeting on the edge */
#define EDGE_OPEN_HOLE 2   /* no face: a slit */

/* Splits the mesh open along the listed edges that lie between two faces
   and touch another listed edge: every vertex where two or more such edges
   meet is replaced on each side of the chain by a copy used by that side's
   faces, and the gap is filled as the mode says (any mode other than the
   double and triple edges leaves a slit). New faces are appended, the edge
   list is rebuilt. Returns the moving-vertex array of the copies: factor f
   moves each copy f units from its vertex towards the middle of its side.
   None, with the mesh unchanged, when the mesh or the list is none, no
   listed edge qualifies, or the copies or the faces across the opening
   would be more than one block holds. */
linearVertexMoveArrayDef *edge3dListToFace(obj3dDef *object, listDef *edges, int mode);

#endif
