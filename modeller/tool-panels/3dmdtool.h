/* The tools toolbox: whole-object modifiers (mirrors and 45-degree turns about the selection's centre, random
   perturbation, merging of coplanar faces, triangulation, one subdivision step), the starts of plane cut, polygon cut
   and sticking, the mirror and deformer entries, pivot editing, and the re-editing of an object by its construction
   kind.

   Every callback takes no argument and returns 1 (the views' popups call
   the mirrors, turns and pivot through ed3dToolCalls). They work on the
   global edit state edit3d: in the object selection kind on every selected
   object (each once), in any other kind on the first entry's object only.
   Each writes its log line, pushes its undo step (kind 1) before changing
   an object, and reaches the main window through edit3dHooks. Without a
   selection a tool only goes back to the tools toolbox (pivot, mirror and
   deformer entries excepted). The modal dialogs are obj3dDialogs' and
   modif3dDialogs' so that tests can answer them. Logic thread only. */
#ifndef ED3DMDTOOL_H
#define ED3DMDTOOL_H

#include "3d.h"
#include "action3d.h"
#include "edit3d.h"
#include "highfild.h"
#include "lsystem.h"

#define MODIF3D_NB_TOOLS 18
extern toolFuncDef modif3dFunc[MODIF3D_NB_TOOLS];
/* Start-up: hands modif3dFunc to the main window's switch and loads its
   settings; returns the loader's result. */
int modif3dInitTools(void);

/* The windows the tools open (the program's own by default: the terrain
   and plant windows, the deformer tools' "Deformers" chooser; a null entry
   opens nothing). The height field and L-system windows follow
   heightfieldWinOpen and plantWinOpen: a new record for the caller, or
   null when the user cancelled. */
typedef struct {
  heightfieldDef *(*heightfieldWinOpen)(edit3dDef *edit, const heightfieldDef *source);
  lsystemDef *(*plantWinOpen)(edit3dDef *edit, lsystemDef *ls);
  void (*chooseDeformersWinOpen)(void);
} modif3dDialogsDef;
extern modif3dDialogsDef modif3dDialogs;

int toolSelectCallback(void);
/* Keeps only the first entry and lets the views move its pivot. */
int pivot3dObjCallback(void);
/* Mirror across the plane x, y or z = c through the selection's centre c
   (the pivot of an only selected object, else the mean of the objects'
   centres). */
int yzSymetry3dObjCallback(void);
int xzSymetry3dObjCallback(void);
int xySymetry3dObjCallback(void);
/* A 45-degree turn about the x, y or z axis through that centre. */
int yzRotation3dObjCallback(void);
int xzRotation3dObjCallback(void);
int xyRotation3dObjCallback(void);
/* Asks the largest move and moves each face along its normal. */
int perturbFaces3dObjCallback(void);
int simplify3dObjCallback(void);
/* Asks "Triangles" or "Triangles and Quandrangles". */
int triangulate3dObjCallback(void);
int smooth3dObjCallback(void);
/* Plane picking then completes the cut, the polygon cut or the sticking
   (3dmdplan.h); sticking needs two selected objects. */
int stick3dFacesCallback(void);
int planeCut3dObjCallback(void);
int polycut3dObjCallback(void);
/* The mirror tool (3dmdmiro.h) with a thickness of 0.1. */
int planeMiror3dObjCallback(void);
int deform3dObjCallback(void);
/* Re-edits the first entry's object by its construction kind: the
   primitives are rebuilt in place from the subdivisions asked (their sizes
   kept, one undo step), shape-built objects and blobs go back to their
   shape or blob tools, terrains and plants to their windows. Other kinds
   change nothing. */
int edit3dObjCallback(void);

/* Merges coplanar neighbours of the mesh (merge3dFaces) until a pass
   merges none: each pass tries every pair of neighbouring faces once, the
   longest shared runs first, merging each face at most once (so that
   faces grow evenly), then drops the merged faces and rebuilds the edge
   list once (edge weights kept). A pass goes on only after faces were
   merged, so the passes end. progress, when not null, gets each pair's
   place of a pass with the pair count, and the final edge count twice at
   the end. Returns the number of faces merged away. */
int obj3dMergeCoplanar(obj3dDef *mesh, progress3dFunc progress);

#endif
