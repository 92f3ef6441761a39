/* The 3D views of the modeller: view record, mapping, drawing, events, and the tool and overlay tables. */
/* The record and the mapping between scene points and view pixels, the
   drawing of a view in its six draw types, the event function with the
   view keys and scrollbars, and the two tables the tool modules fill: the
   tool handler of each action value and the overlays drawn for an action.

   Ownership: a view record owns its canvas, raster, screen image and both
   background rasters; freeEd3dDraw frees them with the record. The axes
   object is shared by every view, built by the first draw and freed with
   the first record freed. The tool and overlay tables hold plain function
   pointers and own nothing. Nothing here reports failures: a point at
   depth 0 of a perspective view is placed at +-1024 projected units, pixels
   saturate at +-2^24, and a line of sight parallel to a plane gives 0.
   Everything runs on the modeller's logic thread. */
#ifndef ED3DDRAW_H
#define ED3DDRAW_H

#include "3d.h"
#include "3drstpos.h"
#include "canvas.h"
#include "edit3d.h"
#include "graphobj.h"
#include "raster.h"

/* The draw types, in the order of the draw-type list. */
typedef enum {
  ED3D_WIRE_ALL = 0,
  ED3D_WIRE_VISIBLE = 1,
  ED3D_SOLID = 2,
  ED3D_FLAT = 3,
  ED3D_PHONG = 4,
  ED3D_CARTOON = 5
} ed3dDrawType;

#define ED3D_NB_DRAW_TYPES 6

/* The labels of the status text ("Wire All" ...) and of the view popup's
   draw-type items ("wire, all" ...), both indexed by the draw type; the
   popup list ends with a null entry. */
extern const char *const ed3dDrawTypeLabels[ED3D_NB_DRAW_TYPES];
extern const char *const drawTypeList[ED3D_NB_DRAW_TYPES + 1];

/* The scrollbars and corner strip: the drawing area is the object's
   rectangle less this on the right and at the bottom. */
#define ED3D_SCROLL_STRIP 18

/* Pixels beyond this distance from 0 are held at it. */
#define ED3D_PIXEL_LIMIT 16777216.0f

/* One view. Zero-filled by its creator, which then sets the defaults
   (ed3ddrawInitView does). */
typedef struct ed3dDrawDef {
  int centerX, centerY;         /* scroll positions 0..1000, 500 = not scrolled */
  int hScrollHeld, vScrollHeld; /* 1 while a press begun on that scrollbar is held */
  float zoom;                   /* > 0 */
  canvasDef *canvas;            /* Solid (and 8-bit Flat/Phong) target; owned */
  rasterDef *raster;            /* Flat, Phong, Cartoon target; owned */
  int image;                    /* screen image while it is put on screen; 0 otherwise */
  matrix3d worldToView;         /* rows: right, up, forward, each with its translation */
  int drawType;                 /* ed3dDrawType */
  int lightAtUser;              /* shaded types lit from the eye */
  int isoView;                  /* 1 parallel, 0 perspective */
  int showBones;
  int showBoundingSpheres;
  rasterPosDef backImage;                           /* chosen background; its raster owned */
  rasterDef *backRaster;                            /* the background as placed; owned */
  edit3dDef *edit;                                  /* the edit state shown */
  void (*editCallback)(int kind, const char *text); /* status text; may be null */
} ed3dDrawDef;

/* A new view record with the creator's defaults: not scrolled, zoom 1,
   identity rotation with translation (0, 0, -150), Solid, the edit state
   given, the status callback given (null accepted). */
ed3dDrawDef *newEd3dDraw(edit3dDef *edit, void (*editCallback)(int kind, const char *text));
/* Frees the shared axes object, then the record's canvas, raster, image,
   background rasters and the record itself; null frees only the axes. */
void freeEd3dDraw(ed3dDrawDef *draw);
/* Makes a toolkit user object of the view: kind 0, resize flags 15, data
   the record, ed3ddrawDraw and ed3ddrawEvent. The caller places it and
   owns the object (not the record: free that with freeEd3dDraw). */
void ed3ddrawInitObject(grUserDef *object, ed3dDrawDef *draw);

/* The view record of a view object. */
ed3dDrawDef *ed3ddrawOf(const grObjDef *view);

/* The axes object: the origin and the three unit points joined to it by
   three two-point faces; the caller frees it with freeObj3d. */
obj3dDef *buildAxes(void);

/* --- the view mapping --- */

/* The drawing area's centre and the scroll offsets of a view. */
typedef struct {
  int x0, y0, w, h; /* drawing area (object less the scrollbar strip) */
  int cx, cy;       /* its centre */
  float ox, oy;     /* scroll offsets in projected units */
  float zoom;
} ed3dViewMapDef;
void ed3ddrawViewMap(const grObjDef *view, ed3dViewMapDef *map);

/* The scale of the projection: the renderer's iso scale for an iso view,
   its field of view otherwise. */
float ed3ddrawScale(const ed3dDrawDef *draw);
/* A float pixel held within +-ED3D_PIXEL_LIMIT and truncated toward 0. */
int ed3ddrawPixel(float value);

/* p's view triple = worldToView of p's local position; view x and y are
   then replaced by projected coordinates (scale: iso scale or fov); view z
   keeps the depth. */
void ed3ddrawPointCoord(const grObjDef *view, point3dDef *p, float scale);
/* The pixel of a point whose view triple ed3ddrawPointCoord filled: the
   object drawers' rounding (whole sum truncated). */
void ed3ddrawPointPixel(const grObjDef *view, const point3dDef *p, int *x, int *y);
/* The inverse: the pixel (x, y) at the depth of p's view z becomes p's
   local position. */
void ed3ddrawInvertTrans(const grObjDef *view, int x, int y, point3dDef *p);
/* The line of sight through (x, y) met with the plane n.X = d (a face's
   normal record and distance). 1 and out written, or 0 (out untouched)
   when the line is parallel to the plane. */
int ed3ddrawProjectToPlane(const grObjDef *view, int x, int y, const point3dDef *normal, float d, float out[3]);
/* Snaps p to the edit state's grid, axis by axis (step 0: unchanged). */
void ed3ddrawToGrid(const grObjDef *view, float p[3]);
/* Orients the view for 'c', 'f', 'x', 'y', 'z' (either case); other keys
   change nothing. The caller redraws. */
void ed3ddrawSetView(grObjDef *view, int key);
/* Orients the view onto the selection. The caller redraws. */
void ed3dDrawResetMatrix(grObjDef *view);
/* Turns the world about axis (a unit world direction) by angle whole
   degrees (any integer; reduced modulo 360) through centre, then
   re-orthonormalises. */
void ed3ddrawRotateView(ed3dDrawDef *draw, const vector3d *axis, int angle, const vector3d *centre);
/* The rotation centre of the view keys and tools: the barycentre of the
   selected objects, or the origin. */
void ed3ddrawRotationCentre(vector3d *out);
/* Looks from e along the unit direction z (the up axis from the world's
   y axis; any perpendicular one when z is vertical). */
void ed3ddrawLookFrom(ed3dDrawDef *draw, const vector3d *e, const vector3d *z);

/* --- drawing --- */

/* The view colours (colour-cube indices) named like their settings. */
extern int unselectedBackColor, selectedColor, selectedBackColor, selectedPartBackColor;
extern int cameraColor, unselectedCameraColor, lightColor, unselectedLightColor;
extern int axes3dColor, unselectedAxes3dColor, unselectedBoxColor, selectedBoxColor;
extern int wireBackColor, shadedBackColor, gridColor;
/* Half-size in pixels of the handle boxes ("selBoxSize"). */
extern int boxWidth;

/* One row per view colour: its settings name, its variable and default
   (unselectedColor and selectedPartColor of the edit state included). */
typedef struct {
  const char *name;
  int *color;
  int byDefault;
} ed3dColorDef;
extern const ed3dColorDef ed3dViewColors[];
extern const int ed3dNbViewColors;
/* Sets every view colour to its default and boxWidth to 3. */
void ed3ddrawDefaultColors(void);

void ed3ddrawDraw(grObjDef *view);
/* Takes the mesh's points to the view by localToView and projects them
   (isometric or perspective as the view is) under the white light of the
   wire drawings, whose position is the view camera's direction record. */
void ed3ddrawProjectWire(const ed3dDrawDef *draw, obj3dDef *mesh, const matrix3d *localToView);
/* Wire drawers of a mesh whose points hold projected coordinates. */
void ed3ddrawPutAllObj(grObjDef *view, obj3dDef *mesh);
void ed3ddrawPutVisibleObj(grObjDef *view, obj3dDef *mesh);
void ed3ddrawDrawGrid(grObjDef *view);
void ed3ddrawPutTmpObj(grObjDef *view);
void ed3ddrawDrawBar(grObjDef *view);
/* The status text of the view ("Wire All - || - x 1"); a static buffer. */
const char *ed3ddrawBarText(const ed3dDrawDef *draw);
/* A one-face square (caller frees with freeObj3d). */
obj3dDef *ed3ddrawAdd3dSquare(const vector3d *centre, const vector3d *n, const vector3d *s, int rgb);
/* Markers: box and star of half-size c, drawn or inverted. */
void putBox(int x, int y, int c);
void putStar(int x, int y, int c);
void xorBox(int x, int y, int c);
void xorStar(int x, int y, int c);
/* The arrow head of a line from (x0, y0) to its tip (x, y). */
void ed3ddrawArrowHead(int x0, int y0, int x, int y);

/* The object of the view that has the keyboard focus draws its origin,
   gizmo and status in axes3dColor; set by the main window. */
extern grObjDef *ed3dFocusView;

/* --- the overlays of the tools --- */

/* Where an overlay is drawn in a view: tool drawings right after the scene
   (wire and Solid only), after the lights, and with the origin star in
   every draw type (before it: bones and patches; after it: guides,
   lattices, mirrors, blobs; each followed by the axes colour again). */
typedef enum {
  ED3D_OVERLAY_TOOL = 0,
  ED3D_OVERLAY_AFTER_LIGHTS = 1,
  ED3D_OVERLAY_BEFORE_ORIGIN = 2,
  ED3D_OVERLAY_AFTER_ORIGIN = 3
} ed3dOverlayStage;

typedef void (*ed3ddrawOverlayFn)(grObjDef *view);

/* Draws fn in every view at that stage while the action lies in
   first..last. Returns 0 when the table is full (64 entries). */
int ed3ddrawRegisterOverlay(int first, int last, ed3dOverlayStage stage, ed3ddrawOverlayFn fn);

/* --- events --- */

/* A tool handler: (type, x, y, key, view) -> 1. */
typedef int (*ed3ddrawToolFn)(int type, int x, int y, int key, grObjDef *view);

/* Sends the events of actions first..last to fn (a later registration of
   the same action wins). Returns 0 when the table is full (128 entries). */
int ed3ddrawRegisterTool(int first, int last, ed3ddrawToolFn fn);
/* The handler of an action, or null. */
ed3ddrawToolFn ed3ddrawToolOf(int action);
/* Empties both tables and registers this module's own handlers and
   overlays again (the navigation tools); for tests. */
void ed3ddrawResetTables(void);

int ed3ddrawEvent(int type, int x, int y, int key, grObjDef *view);

/* The navigation tools of the view itself. */
int ed3ddrawViewRotateFreeEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawViewRotateEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawViewZoomEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawViewPanEv(int type, int x, int y, int key, grObjDef *view);

/* The drag state of this module: press positions of the navigation tools
   and the free-rotation marker (-1: none). */
typedef struct {
  int rotateFreeX, rotateFreeY;
  int rotateX, rotateY;
  int zoomX, zoomY;
  int panX, panY;
  int freeRotation;
} ed3dDrawDragDef;
extern ed3dDrawDragDef ed3dDrawDrag;
void ed3ddrawResetDrag(void);

/* The view's default popup, the view popup and its "From ..." submenu. */
popupMenuDef *ed3ddrawViewPopup(grObjDef *view);
popupMenuDef *ed3ddrawViewSettingPopup(grObjDef *view);
int ed3ddrawObjDefaultPopup(grObjDef *view, int x, int y);
ed3dDrawDef *viewFromCamera(ed3dDrawDef *draw, const modelerCameraDef *camera);
ed3dDrawDef *viewFromLight(ed3dDrawDef *draw, const modelerLightDef *light);
int viewModifyToolCallback(void);

/* The "View Config." window of a view: modal, returns when it is closed. */
void ed3ddrawCfgWinOpen(grObjDef *view);
/* The window's widgets built for a view without opening it, and its
   callbacks driven directly (tests): choose zoom entry k (13 asks), choose
   filter entry k, type the five placement values; the zoom list's text. */
void ed3ddrawCfgWinBuild(grObjDef *view);
int ed3ddrawCfgChooseZoom(int entry);
int ed3ddrawCfgChooseFilter(int entry);
int ed3ddrawCfgPlace(int dx, int dy, float sx, float sy, int angle);
const char *ed3ddrawCfgZoomText(void);

/* For the view modules: the shared axes object (null until the first
   draw), and the overlays of a stage for an action, after called after
   each (null: nothing). */
extern obj3dDef *ed3dAxesObj;
void ed3ddrawRunOverlays(grObjDef *view, int action, ed3dOverlayStage stage, void (*after)(grObjDef *view));

#endif
