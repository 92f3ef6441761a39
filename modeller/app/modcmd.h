/* The main window's menu commands (File, Edit, Objects, Effects, Animation, Rendering, Options, Help), the recent
   documents, the incremental document name and the menus' open callbacks.

   Every command is a toolkit callback (grCallbackFn): the object argument
   is never read, so a direct call passes null. A command returns 1, the
   main loop going on; quit3dCallback alone returns 0 (1 when the user
   keeps the program open to save). Commands run on the
   logic thread over the global edit state edit3d; failures are shown with
   a warning box and change nothing. The menus' other commands are declared
   beside their work: the exchange files in modcmdgame.h, modcmdmesh.h and
   modcmdrender.h, the view layouts in modredraw.h, the scripts in
   modscript.h and 3dmodcmd.h, the base objects in 3dmdtobj.h. */
#ifndef MODCMD_H
#define MODCMD_H

#include "edit3d.h"
#include "grmenu.h"
#include "plane3d.h"
#include "raytrace.h"

/* --- File --- */
int new3dCallback(grObjDef *object);
int load3dCallback(grObjDef *object);
int save3dCallback(grObjDef *object);
int saveAs3dCallback(grObjDef *object);
int saveIncremental3dCallback(grObjDef *object);
int modeler3dAddObjectCallback(grObjDef *object);
int quit3dCallback(grObjDef *object);
int modeler3dLoadFile1Callback(grObjDef *object);
int modeler3dLoadFile2Callback(grObjDef *object);
int modeler3dLoadFile3Callback(grObjDef *object);
int modeler3dLoadFile4Callback(grObjDef *object);
/* Open callback of the File menu: appends a separator and one item per
   recent document to its twelve fixed items. */
void modeler3dOpenFileCallback(menuDef *menu);

/* The settings key of recent document n (1 to 4): "lastLoadedFile%d". */
#define RECENT_FILES 4
/* Pushes path first on the recent list (the fourth entry drops out;
   duplicates are kept) and rewrites the settings file when one was
   loaded; 0 when that rewrite failed (reported by a warning). */
int modeler3dPushLastLoadedFile(const char *path);
/* The recent document n (1 to 4), or null when absent or empty. */
const char *modeler3dLastLoadedFile(int n);
/* The next incremental document name of name ("scene.3de" gives
   "scene00.3de", "scene07.3de" gives "scene08.3de", "shot7.3de" gives
   "shot700.3de") into out of size outSize; 0 when it does not fit. */
int modeler3dIncrementalName(const char *name, char *out, int outSize);
/* The document name for a name chosen in the save dialog: ".3de" added
   when its last part has no '.'. 0 when it does not fit out. */
int modeler3dSaveAsName(const char *chosen, char *out, int outSize);
/* Writes the document to path: 1 when written; on failure a warning box,
   the document unchanged on disk, 0. */
int modeler3dSaveDocument(const char *path);
/* Loads the document at path, replacing the scene and the document name:
   1 when loaded; on failure a warning box, scene and name kept, 0. */
int modeler3dLoadDocument(const char *path);
/* Unsaved changes: the document is kept (remembered as saved) by start-up,
   New, a load and a save; it has changed when it would now be saved
   differently (the view's camera aside). modeler3dMayDiscard asks
   "Save changes to ...?" (Save, Don't Save, Cancel) when it has changed,
   and returns 1 when the caller may replace or drop the scene: nothing
   changed, the changes saved, or given up; 0 after Cancel or a save that
   did not happen. New, Load, the recent documents and Quit ask first. */
void modeler3dDocumentKept(void);
int modeler3dDocumentChanged(void);
int modeler3dMayDiscard(void);
/* Moves the objects at the chosen positions of other's object list (list
   elements are positions, 0 first, in the order chosen) into the scene,
   with their materials and texture elements; other keeps the rest. */
void modeler3dAddObjects(edit3dDef *other, listDef *chosen);

/* --- Edit --- */
int undo3dCallback(grObjDef *object);
int redo3dCallback(grObjDef *object);
int undo3dLevelCallback(grObjDef *object);
int translate3dCallback(grObjDef *object);
int rotate3dCallback(grObjDef *object);
int scale3dCallback(grObjDef *object);
int scaleXYZ3dCallback(grObjDef *object);
int center3dCallback(grObjDef *object);
int invert3dCallback(grObjDef *object);
int fixNormal3dCallback(grObjDef *object);
int cut3dCallback(grObjDef *object);
int copy3dCallback(grObjDef *object);
int past3dCallback(grObjDef *object);
int del3dCallback(grObjDef *object);
int showAllFaces3dCallback(grObjDef *object);
int reinit3dCallback(grObjDef *object);
int decimation3dCallback(grObjDef *object);
int stat3dCallback(grObjDef *object);
int speed3dCallback(grObjDef *object);
int doNothing(grObjDef *object);

/* The transforms with their values given, as the dialogs apply them
   (tests and the view editor's Enter key go through the callbacks). */
void modeler3dTranslate(float dx, float dy, float dz);
void modeler3dRotate(int ax, int ay, int az);
void modeler3dScale(float sx, float sy, float sz);

/* --- Objects --- */
int addGrid3dCallback(grObjDef *object);
int addTorus3dCallback(grObjDef *object);
int addThickCube3dCallback(grObjDef *object);
int addThickCylinderCallback(grObjDef *object);
int addThickSphereCallback(grObjDef *object);
int addThickCone3dCallback(grObjDef *object);
int addThickTorus3dCallback(grObjDef *object);
int addBillboardBeam3dCallback(grObjDef *object);
int terrain3dCallback(grObjDef *object);
int plant3dCallback(grObjDef *object);
int texturedPoly2dCallback(grObjDef *object);
int mathSurface3dCallback(grObjDef *object);
int blob3dCallback(grObjDef *object);
int architectureCallback(grObjDef *object);

/* --- Effects --- */
int simplify3dCallback(grObjDef *object);
int roundVertexToGridCallback(grObjDef *object);
int modeler3dBlendDeformerCallback(grObjDef *object);
int modeler3dTwistDeformerCallback(grObjDef *object);
int modeler3dStretchDeformerCallback(grObjDef *object);
int modeler3dShearDeformerCallback(grObjDef *object);
int modeler3dTubeDeformerCallback(grObjDef *object);
int modeler3dFreeDeformerCallback(grObjDef *object);
int recompute3dNormalsCallback(grObjDef *object);
int modeler3dCleanHistoryCallback(grObjDef *object);
int remove3dNearVerticesCallback(grObjDef *object);
int sds3dCallback(grObjDef *object);
int unsds3dCallback(grObjDef *object);
int sds3dToObjectCallback(grObjDef *object);
int objectToSds3dCallback(grObjDef *object);
int symmetrical3dRemoveCallback(grObjDef *object);
int symmetrical3dToObjectCallback(grObjDef *object);
int physicProperties3dCallback(grObjDef *object);
int project3dObjectCallback(grObjDef *object);

/* The mirror plane of a kind-64 or kind-65 object: the plane through the
   three vertices its int parameters 13 to 15 name (normal (B - A) x
   (B - C), normalised). 0 when an index is outside its mesh or the three
   points are in a line: the control mesh is then shown unmirrored. */
int modeler3dMirorPlane(const editObj3dDef *obj, plane3dDef *plane);
/* Merges the vertices of each selected object closer than distance. */
void modeler3dMergeNearVertices(float distance);
/* The physical-properties text of the object (density 1) into out; 0 when
   it cannot be computed. */
int modeler3dPhysicText(const editObj3dDef *obj, char *out, int size);

/* --- Animation --- */
int animation3dCallback(grObjDef *object);
int boneAnimation3dCallback(grObjDef *object);
int morph3dTargetCallback(grObjDef *object);
int set3dMorphingTargetCallback(grObjDef *object);

/* --- Options --- */
int mipmap3dCallback(grObjDef *object);
int modeler3dCfgCallback(grObjDef *object);

/* --- Rendering and Help --- */
int rayTrace3dCallback(grObjDef *object);
int evaluateEquation3dCallback(grObjDef *object);
int modelerAbout3dCallback(grObjDef *object);
int modelerHelp3dCallback(grObjDef *object);

/* The ray-trace job's arrays for one run: the meshes of the visible
   objects and every light, in list order; emptied (arrays freed, counts 0)
   after the run. */
void modeler3dRayJobFill(rayTraceDef *job);
void modeler3dRayJobEmpty(rayTraceDef *job);

/* The calculator's reading of expression: 1 with its value in *value, 0
   when the expression is not understood. */
int modeler3dCalculate(const char *expression, double *value);
/* The calculator box's text for expression: the expression on its first
   line and "result = " with the value on its second, cut to size; 0 (out
   left alone) when the expression is not understood. */
int modeler3dCalculatorText(const char *expression, char *out, int size);

/* Materials "Textures ..." and "Materials ...", also the quick buttons:
   the texture list (nothing picked), and the material window on the flat
   default material followed by the objects' smoothed normals. */
int projector3dCallback(grObjDef *object);
int viewTextureList3dCallback(grObjDef *object);
int rawMaterial3dCallback(grObjDef *object);

/* --- menu open callbacks: grey what the selection does not allow --- */
void objectMenuOpen3dCallback(menuDef *menu);
void editMenuOpen3dCallback(menuDef *menu);
void effectMenuOpen3dCallback(menuDef *menu);
void materialMenuOpen3dCallback(menuDef *menu);

#endif
