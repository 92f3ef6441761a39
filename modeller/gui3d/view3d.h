/* The 3D preview widget: a user object that renders a list of meshes with the software renderer and turns, zooms and
 * saves the picture. */
#ifndef VIEW3D_H
#define VIEW3D_H

#include "3d.h"
#include "3dlight.h"
#include "3dmath.h"
#include "graphobj.h"
#include "list.h"
#include "raster.h"

/* Draw types of the preview, in the order of the "Draw Type" buttons. */
#define VIEW3D_TEXTURED 0
#define VIEW3D_FLAT 1
#define VIEW3D_EDGES 2

/* The data of a preview (the grUserDef's data), fields in this order.
   The two lists hold pointers the owner keeps: freeing the preview frees
   their nodes only. The rasters and the screen image are the preview's. */
typedef struct view3dDef {
  listDef *lights;        /* light3dDef; only the first lights the scene; empty: a white light at the eye */
  listDef *objects;       /* obj3dDef shown, not owned */
  vector3d homeEye;       /* where "c" puts the eye back */
  vector3d homeDirection; /* and the direction it looks in */
  int backgroundColor;    /* 0x00RRGGBB, used without a background raster; 0: black */
  rasterDef *background;  /* copied under the picture; the work raster's size; or null */
  matrix3d viewMatrix;    /* rows: the view's x, y and z axes in world space with translations */
  int drawType;           /* VIEW3D_TEXTURED, VIEW3D_FLAT or VIEW3D_EDGES */
  rasterDef *work;        /* the render target, the widget's size */
  int screenImage;        /* the picture last put into the window; 0: none */
} view3dDef;

/* The user object around the data. */
typedef grUserDef view3dObjDef;

/* A preview of the given head (its kind set to grUser): both lists empty,
   background 0 and none, unit matrix, a black work raster of the head's
   size (at least 1 x 1), draw type textured, no screen image, and the
   draw and event functions below; then the view from the eye along the
   direction (view3dResetMatrix). Null for a null head. */
view3dObjDef *newDebugView3dObj(const grObjDef *head, const vector3d *eye, const vector3d *direction, const char *file,
                                int line);
#define newView3dObj(head, eye, dir) newDebugView3dObj((head), (eye), (dir), __FILE__, __LINE__)
/* freeView3d on its data, then the data and the object; null accepted. */
void freeView3dObj(view3dObjDef *object);

/* Frees the nodes of both lists, the background and work rasters and the
   screen image, clearing the fields; null does nothing. The record itself
   stays the caller's. */
void freeView3d(view3dDef *view);
/* Stores the eye and the (unit) direction as the home view and builds the
   view matrix from them: up (0, -d.z, d.y) normalised (or (0, 1, 0) when
   d.y and d.z are 0), x = up x d, each row followed by minus the eye's
   projection on it. */
void view3dResetMatrix(grObjDef *object, const vector3d *eye, const vector3d *direction);
/* Builds the matrix the same way into m without touching a preview. */
void view3dLookMatrix(matrix3d *m, const vector3d *eye, const vector3d *direction);
/* The mean of the meshes' first bounding-sphere centres (their own
   frames: the preview shows them unmoved); (0, 0, 0) without
   meshes. */
void view3dComputeBarycenter(const view3dDef *view, point3d *center);
/* Renders the meshes into the work raster (no window drawing). */
void view3dRender(view3dDef *view);
/* Turns the view by degrees about its row axis (0 x, 1 y, 2 z) through
   the point. */
void view3dTurn(view3dDef *view, int axis, int degrees, const point3d *center);
/* Writes the work raster's picture by the name's suffix (".tga", ".bmp",
   ".jpg", ".tif", ".pcx"; any other suffix writes PCX), through the safe
   writer; 1 when written. */
int view3dSavePicture(const view3dDef *view, const char *path);

/* The draw and event functions of the user object. Events: secondary
   button up chooses the draw type; keys "+"/"-" move the eye along the
   view (10 with a shift key held, else 1), "c" goes home, "s" saves the
   picture, arrows and page up/down turn by 5 degrees; a primary drag turns
   one degree per pixel about the meshes' barycentre. Returns 1. */
void view3dDraw(grObjDef *object);
int view3dEvent(int type, int x, int y, int key, grObjDef *object);

/* The modal window "view" around a 400 x 400 preview of the meshes and
   lights (lists of obj3dDef and light3dDef, not owned), eye (0, 0, 150)
   looking along -z, closed by "Ok". */
void view3dWinOpen(listDef *objects, listDef *lights);

#endif
