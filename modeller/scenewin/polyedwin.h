/* The planar polygon editor: a widget that edits a closed outline of cubic Bezier segments, the flat two-sided mesh
 * made from it, and the modal window around the widget. */
#ifndef POLYEDWIN_H
#define POLYEDWIN_H

#include "2dpoly.h"
#include "3d.h"
#include "graphobj.h"
#include "midmap.h"
#include "raster.h"

/* Modes of the editor. */
#define PLANE_EDIT_MOVE 0
#define PLANE_EDIT_ADD 1
#define PLANE_EDIT_REMOVE 2

/* The editor's data. Points: 3 x nbSegments + 1 (x, y) pairs; point 3i
   starts segment i, 3i + 1 and 3i + 2 are its handles, 3i + 3 ends it; the
   last point equals the first. A point p shows at
   (cx + (int)((ox + p.x) zoom), cy - (int)((oy + p.y) zoom)) with
   ox = 500 - scrollX, oy = scrollY - 500 and (cx, cy) the centre of the
   drawing area (the widget less 18 pixels on the right and bottom). */
typedef struct {
  int scrollX, scrollY;       /* 0 .. 1000; 500 centred */
  int hScrolling, vScrolling; /* 1 while that scrollbar holds the mouse */
  int nbSegments;
  int resolution;     /* steps per segment */
  point2dDef *points; /* owned */
  int picked;         /* the point dragged; -1 none */
  int showHandles;
  int mode;           /* PLANE_EDIT_MOVE, _ADD or _REMOVE */
  float zoom;         /* pixels per unit; kept above 0 */
  float gridStep;     /* units; 0 no grid */
  rasterDef *texture; /* shown under the outline, 10 texels per unit; owned; or null */
  int textureImage;   /* cached screen image of it; 0 none */
} planeObj3dEditDef;

/* A user object at the head's place whose data is a new edit record: one
   segment (3, 50), (100, 50), (100, 150), (3, 150), resolution 8, zoom 1,
   no grid, handles shown. Null for a null head. */
grUserDef *makeDebugPlaneObj3dEdit(const grObjDef *head, const char *file, int line);
#define makePlaneObj3dEdit(head) makeDebugPlaneObj3dEdit((head), __FILE__, __LINE__)
/* Frees the points, texture, cached image, record and widget; null accepted. */
void freePlaneObj3dEdit(grUserDef *widget);
/* Replaces the outline by a copy of n points (n = 3 x segments + 1, at
   least 4); 0 (outline unchanged) for another count. */
int planeObj3dEditSetPoints(planeObj3dEditDef *edit, const point2dDef *points, int n);

void editPlaneObj3dDraw(grObjDef *widget);
/* "w" centres; the scrollbars; in the drawing area, by mode: a press picks
   the point under the pointer and a drag moves it (the first and last
   together), a release adds (mode 1) or removes (mode 2) a point. */
int editPlaneObj3dEvent(int type, int x, int y, int key, grObjDef *widget);
/* Splits the segment nearest the mouse at its nearest point: three more
   points, one more segment. Nothing without segments. */
void editPlaneObj3dAdd(grObjDef *widget, int mx, int my);
/* Removes the on-curve point under the mouse (within 2 pixels) with its
   two handles, but never the first or the last point. */
void editPlaneObj3dDel(grObjDef *widget, int mx, int my);

/* A new two-sided flat mesh of the outline, every face in the colour
   (0x00RRGGBB); with a texture, the mesh's one map is a copy of it mapped
   at 10 texels per unit centred on the origin. Null for fewer than one
   segment. The mesh and its map are the caller's (freeObj3d does not
   free maps). */
obj3dDef *objPlaneObj3dEdit(const planeObj3dEditDef *edit, int color, const midmapDef *texture);
/* The mesh of the default outline (0, 5), (-4, 4), (-2, -3), (0, -5),
   (2, -3), (4, 4), (0, 5) in the colour: the plant's default leaf. */
obj3dDef *planeObj3dDefaultLeaf(int color);

/* The modal window titled as given around an editor of the default
   outline; "Ok" gives the mesh (the caller's), "Cancel" null, as does a
   call while the window is open. The material tool's "Texture" choice
   offers the scene's texture list (dlgTextureListWinOpen); the mesh gets
   its own copy of the chosen map. */
obj3dDef *editPoly2dObjWinOpen(const char *title);

/* A 5 x 5 square outline centred on (x, y); a 3 x 3 one from (x, y) drawn
   inverted. */
void drawEditPlaneRect(int x, int y);
void xorEditPlaneRect(int x, int y);
/* A new polygon of a's points followed by b's. */
polygon2dDef *polygon2dAdd(const polygon2dDef *a, const polygon2dDef *b);

#endif
