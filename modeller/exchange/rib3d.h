/* The scene as a RenderMan bytestream (".rib") and the modal "RIB export" window that writes it and can start a
 * renderer. */
#ifndef RIB3D_H
#define RIB3D_H

#include "edit3d.h"
#include "graphobj.h"
#include "list.h"
#include "meshxchg.h"

/* What the next write uses: set by the window before each write. The
   writer reads width and height as at least 1. The path's folder receives
   the texture images. */
typedef struct {
  int width, height;
  int alpha;
  double lensDiameter;
  double focalDistance;
} ribExportSettingsDef;

extern ribExportSettingsDef ribExportSettings;

/* Writes the scene seen from camera: display, format, camera and depth of
   field, the lights (shaders "zkSpotlight" and "zkPointlight"), then every
   object whose visible flag is 1 (spheres, cylinders, cones and tori as
   quadrics placed by their construction matrix; the rest as polygons, each
   texture part's map saved once as "<folder><name><part, 3 digits>.tif",
   the name followed by a number of 3 digits (001, 002 ...) when several
   visible objects have the same name, so that each keeps its own images).
   Strings are quoted with '"' and '\' escaped and without line breaks.
   Through the safe writer: XCHG_EXPORT_WRITTEN (1) when written whole;
   XCHG_EXPORT_FAILED (0) when the file cannot be made, a write failed (an
   existing file stays as it was), or without a camera;
   XCHG_EXPORT_TEXTURES_MISSING when the file was written but a texture
   image could not be saved. The camera's aim is brought up to date
   (updateModelerCamera). */
int modeler3dToRibFile(const char *path, modelerCameraDef *camera, listDef *materials, listDef *lights,
                       listDef *objects);

/* The "RIB export" window on the global scene, run until a button closes
   it: "Ok" writes the file, "Render" (shown only with a non-empty setting
   "ribCommand") writes it and runs the setting on the path through
   launchCmd, waiting for the renderer. A file that cannot be written, or
   is written without some of its texture images, is reported with a
   warning. Without a camera it warns and opens nothing. The texts, the
   alpha flag and the camera are kept from one opening to the next. Logic
   thread only. */
void ribWinOpen(void);
void ribWinInit(void);

/* The buttons: 0 when the window closes, 1 when it stays open (an empty
   path or a refused command warns and writes nothing). */
int ribWinOkCallback(grObjDef *object);
int ribWinRenderCallback(grObjDef *object);
int ribWinCancelCallback(grObjDef *object);
int ribWinFileCallback(grObjDef *object);
/* The window's path field; a path longer than the field holds is refused
   with a warning and leaves the field empty. */
void ribWinSetPath(const char *path);

#endif
