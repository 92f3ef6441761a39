/* The callbacks of the main window's commands and of the tool panels that the view tools' popups and handlers call.
   Both lie above the views, so they fill this table at start-up; an entry left null makes its popup item do nothing and
   its handler step skip the call.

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
  /* the edge bevel tool: writes the percentage its drag reached into the
     "Bevel" panel's input and flags the input and the panel area to show
     it again */
  void (*bevelEdgeShowPercentage)(float percentage);
  /* the face scaling tool: writes the factor a press, a drag or Enter
     reached into the "Face Scale" panel's input and flags the input and
     the panel area to show it again */
  void (*scaleFaceShowFactor)(float factor);
  /* the 3D path's point kinds and shown points (the popups of the tube
     deformer and of the path editor) */
  int (*curve3dCornerPtCallback)(void);
  int (*curve3dContinuousPtCallback)(void);
  int (*curve3dSmoothPtCallback)(void);
  int (*curve3dViewOnCurvePtCallback)(void);
  int (*curve3dViewAllPtCallback)(void);
  int (*curve3dViewNonePtCallback)(void);
  /* the morph target editing popup: the tool used inside target editing */
  int (*morphingTargetEditSelCallback)(void);
  int (*morphingTargetEditRecSelCallback)(void);
  int (*morphingTargetEditMoveCallback)(void);
  int (*morphingTargetEditGrabCallback)(void);
  int (*morphingTargetEditFaceMoveCallback)(void);
  int (*morphingTargetEditNormalMoveCallback)(void);
  int (*morphingTargetEditScaleCallback)(void);
  int (*morphingTargetEditRotateCallback)(void);
  /* the bone popup: removes the bone of the first entry (never the root),
     its sons going to its father, which takes its place in the entry */
  int (*anim3dDelBonesCallback)(void);
  /* the blob popup: deletes the selected components (the selection
     emptied); adds a face component and starts drawing its outline; adds a
     spline component and starts editing its path */
  int (*blobDelCallback)(void);
  int (*blobAddFaceCallback)(void);
  int (*blobAddSplineCallback)(void);
  /* the 2D shape popup: the first selected shape edited in point mode;
     delete, group and ungroup the selected shapes; add a rectangle, a
     circle, a polygon or a text */
  int (*curve2dToSelectPtCallback)(void);
  int (*curve2dDelCallback)(void);
  int (*curve2dGroupCallback)(void);
  int (*curve2dUngroupCallback)(void);
  int (*curve2dAddBoxCallback)(void);
  int (*curve2dAddCircleCallback)(void);
  int (*curve2dAddPolyCallback)(void);
  int (*curve2dAddTextCallback)(void);
  /* the 2D point popup: remove the selected points, straighten or smooth
     the stretch between two of them, set their kind, choose the points
     shown */
  int (*curve2dDelPtCallback)(void);
  int (*curve2dDStraightPtCallback)(void);
  int (*curve2dDSplinePtCallback)(void);
  int (*curve2dCornerPtCallback)(void);
  int (*curve2dContinuousPtCallback)(void);
  int (*curve2dSmoothPtCallback)(void);
  int (*curve2dViewOnCurvePtCallback)(void);
  int (*curve2dViewAllPtCallback)(void);
  int (*curve2dViewNonePtCallback)(void);
  /* the 3D path's point popup: remove the selected points (the owner's
     delete hook told), straighten or smooth a stretch */
  int (*curve3dDelPtCallback)(void);
  int (*curve3dDStraightPtCallback)(void);
  int (*curve3dDSplinePtCallback)(void);
} ed3dToolCallsDef;

extern ed3dToolCallsDef ed3dToolCalls;

/* Calls an entry of the table: its result, or 1 when it is null. */
int ed3dCallTool(int (*callback)(void));

#endif
