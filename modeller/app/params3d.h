/* The main window's parameter area: the stack of parameter panels chosen by the current tool and the selection, the
   document and material panels, the refresh that copies the scene's values into the panels, and the release of every
   panel at shutdown.

   Ownership: every panel is one static record of its family; the tool
   frame's table (toolframe.h) only points at it (null until the family
   registers it). A built panel owns its child array (tracked block) and,
   for the material panel, its three swatch rasters; freeParams releases
   them. The container borrows the panels. The refreshed fields of a panel
   are named by slot (the enums of toolframe.h): the panel's init puts each
   field it has in fields[slot]; a slot left null is skipped by the
   refresh. Everything runs on the logic
   thread; failures are silent (a missing panel or field is skipped). */
#ifndef PARAMS3D_H
#define PARAMS3D_H

#include "3dmat.h"
#include "edit3d.h"
#include "grcontainer.h"
#include "grdropdown.h"
#include "grgrid.h"
#include "toolframe.h"

/* The panel record, the table of panels with its field slots, the builder,
   the fitting (paramsLayout) and the release are the tool frame's. */

/* What the panels need of the tool panels, the script binding, the
   materials windows and the view editor's tools, each null until it is
   built (a null entry is skipped). */
typedef struct {
  /* the weight panels of the morph targets, the joint panels of the pose */
  void (*morphTargetInit)(void);
  void (*morphTargetAddToParams)(void);
  void (*morphTargetUpdate)(void);
  void (*skeletonAnimInit)(void);
  void (*skeletonAnimAddToParams)(void);
  void (*skeletonAnimUpdate)(void);
  /* the running script's panel: built for the script, its values taken back */
  paramsPanelDef *(*scriptInit)(struct modelerScriptDef *script);
  void (*scriptUpdate)(void);
  /* the view editor's current vertex scale and picked blob path point */
  float (*vertexScaleFactor)(void);
  int (*blobSelectedPoint)(void);
  /* centre and half extent of the selected 2D shapes */
  void (*shapeExtention)(float *cx, float *cy, float *hx, float *hy);
  /* rebuilds the guide and projection of the current texture projector */
  void (*textureProjectorUpdate)(void);
  /* the modal material window: the material chosen for the one given */
  rawMaterialDef *(*rawMaterialWinOpen)(rawMaterialDef *material);
} paramsHooksDef;

extern paramsHooksDef paramsHooks;

/* Rebuilds the stack for edit3d's action and selection, lays the panels
   out to the container's width and refreshes them. Returns the number of
   selection entries when the selection ended the rebuild early (an empty
   one, or a bone selection of other than one entry; the container is
   drawn all the same, so that no panel of the selection before stays on
   the screen), 0 without a container, else 1. */
int win3dSetParams(void);
/* Copies the scene's values into the stacked panels and draws the
   container (not after an empty object selection, nor for a bone
   selection of other than one entry outside pose editing). Returns 1. */
int win3dUpdateParams(void);
/* Shows a material in the material panel (built when needed); no drawing. */
void win3dUpdateMatParams(const rawMaterialDef *material);
/* The material panel's "Edit ..." button; inert until the material window
   is there (paramsHooks.rawMaterialWinOpen). Returns 1. */
int paramsMaterialEditCallback(grObjDef *button);

void paramsFileInit(void);
void paramFreeFile(void);
void paramsMaterialInit(void);
void paramFreeMaterial(void);
/* Shutdown: frees every built panel in table order and empties the
   container. */
void freeParams(void);

/* The component of edit3d's blob at an index; null when out of range. */
struct blobComponentDef *paramsBlobComponent(int index);

#endif
