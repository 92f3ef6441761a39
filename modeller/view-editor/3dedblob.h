/* The blob editor of the 3D views: the sketch and preview drawing of the edited blob with its handles, the blob popup,
 * the ".3db" blob files, and the seven blob tools. */
/* Everything works on the global edit state (edit3d): its blob, preview
   flag and preview object (owned by the edit state), and its selection,
   whose entries name components by their index in the blob's array
   (entries made here are owned by the selection). The drag state is the
   record below, shared by the four views; it holds indexes only, checked
   against the blob at every event, so a blob replaced under a drag (undo,
   load) is never read out of range. A gesture registers ed3ddrawBlobResetDrag
   as the clean-up of its action, so an undo ends it first.

   A ".3db" file is exactly one "blob3d  " chunk. Loading reads into a new
   blob and swaps it in only when the whole file was read; anything else
   leaves the blob, the selection and the undo ring as they were and warns.
   Saving goes through a temporary file, so a failed save keeps the old file
   whole and warns. Everything runs on the modeller's logic thread. */
#ifndef ED3DBLOB_H
#define ED3DBLOB_H

#include "3deddraw.h"
#include "blob3d.h"
#include "grmenu.h"

/* The warning texts of the blob files (title "Error", button "Ok"). */
extern const char *const ed3dBlobOpenFailText;  /* "Unable to open the file !" */
extern const char *const ed3dBlobNotBlobText;   /* "Not a Trelliant blob File !" */
extern const char *const ed3dBlobDamagedText;   /* a blob file whose contents do not hold together */
extern const char *const ed3dBlobWriteFailText; /* "Unable to write the file !" */

/* --- files --- */

/* Writes the edited blob as the file at path (no extension added): 1, or 0
   without a blob, or after the warning when the file cannot be made or
   written (an old file at path is then left whole). */
int ed3dblobSaveFile(const char *path);
/* Reads the file at path: 1 when it replaced the edited blob (one undo step
   "Load" first, the selection emptied, the selected path point cleared),
   0 after the warning, everything left as it was. */
int ed3dblobLoadFile(const char *path);
/* The popup's file items: the file selector ("*.3db"), then the above;
   a cancelled selector does nothing. Both return 1. */
int blobSaveCallback(void);
int blobLoadCallback(void);
/* Switches between the sketch and the preview (the preview object built or
   freed), sets the action 768 and redraws. Returns 1. */
int blobViewCallback(void);

/* --- drawing --- */

/* The blob popup of the view at (x, y); null when the view's window is not
   registered. The record is static and rebuilt at every opening. */
popupMenuDef *ed3ddrawObjSetBlobPopup(grObjDef *view, int x, int y);
/* Draws the edited blob (sketch or preview), its centre boxes and the two
   selection handles; nothing without a blob. */
void ed3ddrawPutBlob(grObjDef *view);
/* The box of the selected components: 1 with its centre and its maximum
   corner written, 0 (nothing written) for an empty selection. Entries
   naming no component are skipped. */
int ed3dblobSelectionBounds(vector3d *centre, vector3d *corner);
/* The midpoint of a component's extent. */
void ed3dblobComponentCentre(blobComponentDef *component, vector3d *out);
/* The selected path point (-1 none) and the spline component owning it (-1
   none), read by the spline-component panel. */
int ed3dblobGetSelectedPoint(void);
int ed3dblobGetSelectedOwner(void);

/* --- the tools: (type, x, y, key, view) -> 1 --- */

int ed3ddrawBlobSelEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawBlobMoveEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawBlobScaleEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawBlobRotateEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawBlobDupEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawBlobAddSphereEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawBlobAddEllipseEv(int type, int x, int y, int key, grObjDef *view);

/* The state of the blob tools between events (-1: none or idle). */
typedef struct {
  int selectedPoint, selectedOwner; /* the selected path point and its spline */
  int component, pathPoint;         /* selection tool: dragged component and path point */
  int pressX, pressY;               /* selection tool: the press */
  int pushed;                       /* the press pushed an undo step */
  point3dDef grabbed;               /* centre of the component last tested or grabbed */
  int creating;                     /* add tools: 1 while a new component is sized */
  int tool;                         /* move, scale, rotate, duplicate: the action dragging */
  vector3d centre, corner;          /* selection centre and maximum corner at the press */
  point3dDef ref;                   /* the point whose depth the drag keeps */
  vector3d refDir;                  /* rotate: the reference direction */
} ed3dBlobDragDef;

extern ed3dBlobDragDef ed3dBlobDrag;
/* Ends a gesture in progress (what it changed stays) and clears the state,
   the selected path point included. */
void ed3ddrawBlobResetDrag(void);
/* Clears the state and registers the handlers of the blob actions and the
   blob drawing. */
void ed3ddrawBlobRegister(void);

#endif
