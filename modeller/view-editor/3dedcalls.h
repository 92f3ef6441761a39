/* The callbacks of the main window's commands and of the tool panels that the view tools' popups and handlers call. Both lie above the views, so they fill this table at start-up; an entry left null makes its popup item do nothing and its handler step skip the call.

   Every callback takes no argument and returns 1, as the panels' tool
   callbacks do; the panel reading and writing functions are described at
   their entries. The table owns nothing. */
#ifndef ED3DCALLS_H
#define ED3DCALLS_H

typedef struct {
  /* the main window's dialogs that Enter opens in the object tools */
  int (*translate3dCallback)(void);
  int (*rotate3dCallback)(void);
  int (*scale3dCallback)(void);
  /* object popup */
  int (*pivot3dObjCallback)(void);
  int (*xySymetry3dObjCallback)(void);
  int (*xzSymetry3dObjCallback)(void);
  int (*yzSymetry3dObjCallback)(void);
  int (*xyRotation3dObjCallback)(void);
  int (*xzRotation3dObjCallback)(void);
  int (*yzRotation3dObjCallback)(void);
  /* camera and light popups */
  int (*delCameraCallback)(void);
  int (*cameraToCenterCallback)(void);
  int (*del3dLightCallback)(void);
  /* face popup: plane picking */
  int (*selFaceXYPlaneCallback)(void);
  int (*selFaceXZPlaneCallback)(void);
  int (*selFaceYZPlaneCallback)(void);
  int (*selFaceCancelCallback)(void);
  /* face popup: the face tools */
  int (*extrude3dFaceCallback)(void);
  int (*rotate3dFaceCallback)(void);
  int (*scale3dFaceCallback)(void);
  int (*midPoint3dFaceCallback)(void);
  int (*small3dFaceCallback)(void);
  int (*invert3dFaceCallback)(void);
  int (*vertex3dFaceCallback)(void);
  /* the new-face tool's popup */
  int (*faceNewOkCallback)(void);
  int (*faceNewCancelCallback)(void);
  /* the inset tool: moves the pending inset to a percentage of its way,
     and reads and writes the value of the "Small Face" panel (the write
     also flags the panel to show it again) */
  void (*small3dFaceProceed)(float percentage);
  float (*smallFaceGetPercentage)(void);
  void (*smallFaceSetPercentage)(float percentage);
} ed3dToolCallsDef;

extern ed3dToolCallsDef ed3dToolCalls;

/* Calls an entry of the table: its result, or 1 when it is null. */
int ed3dCallTool(int (*callback)(void));

#endif
