/* The face-from-edges tool of the 3D views: points and edges drawn on one face of a mesh, and the build that replaces
 * the face by the convex faces they enclose with its sides. */
/* The tool works on the polygon-drawing state of the global edit state
   (edit3d.polyFaceMesh, polyFaceSave, polyFace, polyFacePointStart F and
   polyFaceSegmentStart G): drawn points are the working mesh's vertices
   from F up, drawn edges its edge records from G up. ed3ddrawFacePolyBegin
   sets that state up, ed3ddrawFacePolyEnd ends it (keeping the build or
   putting the saved copy back); the panels' OK and Cancel commands call
   them. The handlers push no undo step: the only one is pushed when the
   build is kept, and holds the mesh as it was before the build.

   Ownership: face index records and their arrays are tracked blocks owned
   by whoever holds them (freeFaceIndex frees one); a graph's arrays belong
   to its builder. Everything runs on the modeller's logic thread. */
#ifndef ED3DFFE_H
#define ED3DFFE_H

#include "3deddraw.h"

/* A planar graph: points in the face's own 2D frame and edges as pairs of
   point indices (edges[2 i], edges[2 i + 1]). */
typedef struct {
  int nbPoints;
  const float *points; /* x, y per point */
  int nbEdges;
  const int *edges;
} ed3dFaceGraphDef;

/* One face found in the graph: its point indices in order. */
typedef struct {
  int nbPoints;
  int *points;
} faceIndexDef;

/* Frees a record and its index array (null accepted); a list free function. */
void freeFaceIndex(void *face);

/* Traces the convex face that starts with the edge a -> b, turning at each
   point to the side given by the sign of orientation (the sharpest such
   turn; straight on only when no edge turns). A new record with the points
   b, ..., a, or null when no such cycle closes. */
faceIndexDef *ed3ddrawFaceSearchFace(const ed3dFaceGraphDef *graph, float orientation, int a, int b);
/* Pushes the record at the front of the list unless the list holds the same
   cycle in the same direction: 1 added (the list owns it), 0 refused (the
   caller frees it). */
int ed3ddrawFaceAddFace(listDef **list, faceIndexDef *face);
/* Removes (and frees) every face of the list that holds all points of
   another face of the list. */
void ed3ddrawFaceCheckFaces(listDef **list);

/* Starts the tool on the first selected face: keeps only the first entry
   (its index -1), copies the mesh, records the face and the counts F and G,
   selection kind 2, action 192. 0 (nothing changed) without a selected
   face of an object in the scene. */
int ed3ddrawFacePolyBegin(void);
/* Builds the faces on the saved copy from the drawn points and edges (the
   dragged positions of the face's vertices included): the number of faces
   that replaced the face, or 0 when nothing was built (no edge drawn, or no
   face found). Uses the edit state only. */
int ed3ddrawFaceProceed(grObjDef *view);
/* Ends the tool. With keep: the build is done, one undo step "Face insert
   polygons" (returning to face selection) holds the mesh as it was before
   it, the object's mesh becomes the result and its first selection entry
   names its first face. Without: the saved copy becomes the object's mesh
   again. Either way action 32 follows; nothing happens when the tool is not
   running. */
void ed3ddrawFacePolyEnd(int keep);

/* The handler of actions 192 to 197. */
int ed3ddrawFaceEdgeEv(int type, int x, int y, int key, grObjDef *view);

/* The drag state of the tool, shared by the four views: the point drawn
   from or moved (-1: none) and the screen end of the rubber line. */
typedef struct {
  int current;
  int lastX, lastY;
} ed3dFfeDragDef;

extern ed3dFfeDragDef ed3dFfeDrag;
void ed3ddrawFfeResetDrag(void);
/* Registers the handler for actions 192 to 197 with the views' dispatch. */
void ed3ddrawFfeRegister(void);

#endif
