/* Mesh decimation by edge collapse. A vertex costs the length of its
   cheapest edge weighted by how much the surface bends around it; the
   cheapest vertex is merged into the other end of that edge, again and
   again, until the mesh has the vertices asked for or none is left that may
   go. A vertex at an end of a border edge, or of an edge between two faces
   that do not look alike (face3dCompatibles), never goes, nor one whose
   merge would join the surface to itself away from the edge or fold it
   over (turn a triangle that stays by 90 degrees or more from the way the
   source surface faces at its corners, or by 60 or more at once); the
   surviving vertices never move.

   The adjacency structure (linkObj3dDef) is the working state of one
   decimation: it stands for a mesh's faces fanned into triangles from their
   first corners (as obj3dTriangulate cuts them), with their edges made from
   those triangles when the mesh has an edge list, and lists for every
   vertex the triangles and edges touching it, with its cost and the edge
   along which it goes. Vertex numbers are the mesh's, triangle and edge
   numbers its own, for as long as it lives. One structure serves one
   decimation on one thread; there is no shared state, so separate
   decimations may run side by side. Building the structure of a large
   mesh (tens of thousands of triangles and more) shares its independent
   parts among short-lived threads, one per processor the caller may run
   on, up to eight, and waits for them; the result does not depend on how
   many there are. Everything else runs on the caller's thread. All its
   arrays lie in one block of the tracked allocator, whose size is an int:
   its size is found in 64 bits before the work starts, and a mesh too
   large for one (past some fourteen million triangles with edges), or a
   block the system will not give, makes the decimation refuse rather than
   end the program. */
#ifndef ZK3DDECIMA_H
#define ZK3DDECIMA_H

#include "3d.h"

typedef struct linkObj3dDef linkObj3dDef;

/* Decimation progress: (collapses tried, vertices to remove). */
typedef void (*decimateProgressFunc)(int done, int total);

/* A new mesh owned by the caller (freeObj3d), the mesh left unchanged: a
   plain copy when target equals the vertex count; otherwise its
   triangulated copy with vertices collapsed until target remain or no more
   may go (a mesh without an edge list loses none). progress (none
   accepted) hears (0, total) twice before the first collapse and (i,
   total) after the i-th try, total being the vertex count minus target
   (negative when target is above it). None for none, for a mesh whose
   faces name vertices it lacks, or when the work's memory cannot be had
   (edgeCostAreaBytes, or the system refusing it, at the start or as the
   work grows). Takes O(n log n) for n vertices of bounded valence. */
obj3dDef *edgeCostDecimate(const obj3dDef *mesh, int target, decimateProgressFunc progress);
/* edgeCostDecimate of a mesh the caller gives up, the same result in less
   memory: the mesh itself when target equals its vertex count; otherwise
   its edge list is taken from it before the work starts, its block becoming
   the work's (the mesh, without one, stays whole for a view to draw until
   the result is made), and the mesh is freed once the result is made.
   None for none, for a mesh whose faces name vertices it lacks, or when
   the work's memory cannot be had; the mesh then stays the caller's,
   whole: with its own edge list when the work was refused before it
   started (as a mesh too large always is), else with the same edges made
   again from its faces (in their order, without marks of their own). */
obj3dDef *edgeCostDecimateTaking(obj3dDef *mesh, int target, decimateProgressFunc progress);

/* The bytes of the work area a decimation of a mesh of these counts (its
   faces fanned into `triangles`; allTriangles when every face is one;
   withEdges when it has an edge list) first asks for, found without
   overrunning any count; -1 when that is past the most the tracked
   allocator gives (or gBlockLimit lowered), which refuses the decimation
   before anything is taken. */
long long edgeCostAreaBytes(long long vertices, long long faces, long long triangles, int allTriangles, int withEdges);

/* The structure over the mesh; every vertex gets its cost. The mesh is not
   owned; it must not be changed while the structure lives. None for none,
   for a mesh whose faces name vertices it lacks, or when its memory cannot
   be had. A structure whose area could not grow for a collapse is good
   only for its release, which leaves the mesh as it was. */
linkObj3dDef *buildLinkObj3d(obj3dDef *mesh);
/* Makes the mesh what the structure stands for (its faces fanned into
   triangles, less what the collapses took out, the rest renumbered in
   order, edges named smaller vertex first) and frees the structure. None
   accepted. */
void freeLinkObj3d(linkObj3dDef *link);
/* 1 when the structure agrees with itself: every live face listed with
   each of its corners' vertices, every live edge with both its ends,
   naming live faces that hold its two vertices, nothing else listed, and
   every vertex's costed edge one of its own. */
int linkObj3dCheck(const linkObj3dDef *link);

/* 1 when the face has a corner holding the vertex. */
int edgeCostHasVertex(const face3dDef *face, int vertex);
/* The cost of collapsing the edge's end `vertex1` (which 1) or `vertex2`
   (which 0) onto its other end; -1 when the edge has one face or its two
   faces do not look alike. */
float edgeCollapseCost(linkObj3dDef *link, int edge, int which);
/* The vertex's cost (the least of its edges', -1 when one of them cannot
   collapse or it has none), stored in the structure with the edge that
   gives it. */
float edgeCostAtVertex(linkObj3dDef *link, int vertex);
/* The vertex it would go onto, the other end of its costed edge; -1 for
   none. */
int edgeCostCollapseTarget(const linkObj3dDef *link, int vertex);
/* Collapses the vertex onto the other end of its costed edge: 1 when done
   (the two faces on the edge, the edge and the vertex's edges to their third
   corners leave; the costs around it are refreshed), 0 when the vertex
   cannot go that way, its cost then becoming -1, or when the structure's
   area cannot grow to hold the lists the collapse joins (the structure is
   then given up: see buildLinkObj3d). */
int edgeCostCollapse(linkObj3dDef *link, int vertex);
/* Which lanes the costing of structures built from now on works in: 0
   four, 1 or -1 (the default) eight where the CPU has AVX, four elsewhere.
   The results are the same bit for bit; this is for tests that show it.
   Returns the choice before. */
int edgeCostWideLanes(int choice);
/* How many threads building structures from now on shares its work among:
   0 (the default) as the processors and the mesh's size make worth it,
   else that many (at most eight) whatever the size. The results are the
   same bit for bit; this is for tests that show it. Returns the choice
   before. */
int edgeCostBuildWorkers(int count);

#endif
