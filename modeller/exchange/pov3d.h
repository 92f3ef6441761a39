/* The scene as a POV-Ray scene file ("POV File", or "MegaPov File" with uv-mapped image textures) and the modal "POV"
 * window that writes it and can start the renderer. */
#ifndef POV3D_H
#define POV3D_H

#include "edit3d.h"
#include "graphobj.h"
#include "grinput.h"
#include "list.h"
#include "meshxchg.h"

/* Writes the scene seen from camera: the camera, the lights, one texture
   per material, then every object whose visible flag is 1 (boxes,
   spheres, cylinders, cones and tori as primitives placed by their
   construction matrix, other objects as triangle meshes). textured
   (MegaPOV mode) writes meshes with their texture maps, each map saved as
   "<folder of path><object name><part number, 3 digits>.bmp", the name
   followed by a number of 3 digits (001, 002 ...) when several visible
   objects have the same name, so that each keeps its own images.
   Names become POV identifiers: characters other than letters, digits and
   "_" become "_", and a name that starts with a digit or equals a keyword
   gets a leading "_". A mesh whose triangles are all degenerate is left
   out (POV-Ray refuses a mesh without triangles).
   The file goes through the safe writer: XCHG_EXPORT_WRITTEN (1) when it
   was written whole; XCHG_EXPORT_FAILED (0) when it cannot be made or a
   write failed (the file already there stays as it was), or without a
   camera; XCHG_EXPORT_TEXTURES_MISSING when the file was written but a
   texture image could not be saved. The camera's aim is brought up to date
   (updateModelerCamera); nothing else is changed. */
int modeler3dToPovFile(const char *path, int textured, modelerCameraDef *camera, listDef *materials, listDef *lights,
                       listDef *objects);

/* What the RIB writer shares with this one. */

/* A copy of the mesh with convex faces whose indices all lie inside its
   arrays: faces pointing outside, or textured without positions or map,
   are left out of the copy rather than read out of bounds. The caller
   frees it (freeObj3d); null for null. */
obj3dDef *renderConvexCopy(const obj3dDef *mesh);
/* 1 when the mesh has faces and every one has the first face's material
   record (byRecord), or a material of equal colours, shininess,
   transparency and reflexivity (otherwise). */
int renderOneMaterial(const obj3dDef *mesh, int byRecord);
/* The names of the scene's cameras in list order (a null name as ""),
   null-terminated: a tracked array the caller frees (gFree); the texts
   are the cameras'. */
const char **renderCameraNames(void);
/* A field of a render window whose text (kept from the last opening) gets
   value when empty. */
void renderWinField(grWindowDef *window, inputDef *field, int x, int y, int width, int editable, const char *value);

/* The cleaned names (clean gives a tracked text) of the visible objects in
   list order, made unique by xchgUniqueNames with 3 digits: a tracked
   array of *count texts that renderFreeNames frees. */
char **renderUniqueNames(listDef *objects, char *(*clean)(const char *name), int *count);
void renderFreeNames(char **names, int count);

/* name as a POV identifier (see above), a new tracked text the caller
   frees; null gives "_". */
char *povCleanName(const char *name);

/* The window's file types, ended by a null entry. */
extern const char *const povWinFileType[];

/* The "POV" window on the global scene, run until a button closes it. "Ok"
   writes the scene file; "Render" (shown only with a non-empty setting
   "povCommand") writes it and runs the setting on its path through
   launchCmdWith, the Width and Height fields added as "+W<width>" and
   "+H<height>", waiting for the renderer; sizes that are not whole numbers
   from 1 to 32767 are refused with a warning and the window stays. A file
   that cannot be written, or is written without some of its texture
   images, is reported with a warning. Without a camera in the scene it
   warns and opens nothing. The path, sizes, camera and file type are kept
   from one opening to the next. Logic thread only. */
void povWinOpen(void);

/* The picture's size that a Width or Height field's text gives: a whole
   number from 1 to 32767, blanks after it allowed; 0 for any other text. */
int povRenderSize(const char *text);

/* Fills the window's records (called by povWinOpen). */
void povWinInit(void);

/* What the window's buttons do, for the window and its tests: the path
   field's text, the chosen camera and type. A warning is shown and
   nothing written when the path is empty ("Render") or the command is
   refused. They return 0 when the window closes, 1 when it stays open. */
int povWinOkCallback(grObjDef *object);
int povWinRenderCallback(grObjDef *object);
int povWinCancelCallback(grObjDef *object);
int povWinFileCallback(grObjDef *object);

/* The window's path field, for callers that set the path themselves; a
   path longer than the field holds is refused with a warning and leaves
   the field empty. */
void povWinSetPath(const char *path);
/* The window's file type chooser (position 1: "MegaPov File"). */
struct comboDef *povWinTypeChooser(void);

#endif
