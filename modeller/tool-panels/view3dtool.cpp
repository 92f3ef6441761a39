/* The filling of the views' table of tool callbacks. */
#include "view3dtool.h"

#include "3dedcalls.h"
#include "3dmdblob.h"
#include "3dmdanim.h"
#include "3dmdcam.h"
#include "3dmdcurv.h"
#include "3dmdcurvpt.h"
#include "3dmdedge.h"
#include "3dmdface.h"
#include "3dmdlit.h"
#include "3dmdmorp.h"
#include "3dmdplan.h"
#include "3dmdtool.h"

/* The blob popup's entries, as the table calls them. */
static int blobDelTool(void) { return blobDelCallback(NULL); }
// The table's entry takes no argument while the callback wants one, so this wrapper passes NULL
// and hands the callback's result back unchanged.
static int blobAddFaceTool(void) { return blobAddFaceCallback(NULL); }
// Same adaptation as for the face entry: without the wrapper the argument lists would differ and
// the assignment in fillEd3dToolCalls would not compile.
static int blobAddSplineTool(void) { return blobAddSplineCallback(NULL); }

// Fills the table by plain assignment, one member after the other, so a second call stores the
// same pointers again and does no harm. A member not named here keeps whatever it held before. The
// compiler checks each function against its member's type, so a callback whose signature changes
// is caught here.
void fillEd3dToolCalls(void) {
  // The table is a global object that the views read when a popup entry is chosen; the short
  // pointer writes straight into it, and no copy is handed over at the end.
  ed3dToolCallsDef *t = &ed3dToolCalls;
  t->pivot3dObjCallback = pivot3dObjCallback;
  t->xySymetry3dObjCallback = xySymetry3dObjCallback;
  t->xzSymetry3dObjCallback = xzSymetry3dObjCallback;
  t->yzSymetry3dObjCallback = yzSymetry3dObjCallback;
  t->xyRotation3dObjCallback = xyRotation3dObjCallback;
  t->xzRotation3dObjCallback = xzRotation3dObjCallback;
  t->yzRotation3dObjCallback = yzRotation3dObjCallback;
  // The bone popup in 3dedanim.cpp reads this member at the moment its "Remove selected Bones"
  // item runs, so the pointer has to be in place by then, not when the menu is built.
  t->anim3dDelBonesCallback = anim3dDelBonesCallback;
  t->delCameraCallback = delCameraCallback;
  t->cameraToCenterCallback = cameraToCenterCallback;
  t->del3dLightCallback = del3dLightCallback;
  t->selFaceXYPlaneCallback = selFaceXYPlaneCallback;
  t->selFaceXZPlaneCallback = selFaceXZPlaneCallback;
  t->selFaceYZPlaneCallback = selFaceYZPlaneCallback;
  t->selFaceCancelCallback = selFaceCancelCallback;
  t->extrude3dFaceCallback = extrude3dFaceCallback;
  t->rotate3dFaceCallback = rotate3dFaceCallback;
  t->scale3dFaceCallback = scale3dFaceCallback;
  t->midPoint3dFaceCallback = midPoint3dFaceCallback;
  t->small3dFaceCallback = small3dFaceCallback;
  t->invert3dFaceCallback = invert3dFaceCallback;
  t->vertex3dFaceCallback = vertex3dFaceCallback;
  t->faceNewOkCallback = faceNewOkCallback;
  t->faceNewCancelCallback = faceNewCancelCallback;
  // The member and the function differ in name here, so a search for the member's name does not
  // lead to the function that runs.
  t->small3dFaceProceed = small3dFaceScale; /* the views drag the panel's value */
  t->smallFaceGetPercentage = smallFaceGetPercentage;
  t->smallFaceSetPercentage = smallFaceSetPercentage;
  t->bevelEdgeShowPercentage = bevelEdgeShowPercentage;
  t->scaleFaceShowFactor = scaleFaceShowFactor;
  // The three blob entries get the wrappers above instead of the callbacks of the same name,
  // because those expect an argument.
  t->blobDelCallback = blobDelTool;
  t->blobAddFaceCallback = blobAddFaceTool;
  t->blobAddSplineCallback = blobAddSplineTool;
  t->morphingTargetEditSelCallback = morphingTargetEditSelCallback;
  t->morphingTargetEditRecSelCallback = morphingTargetEditRecSelCallback;
  t->morphingTargetEditMoveCallback = morphingTargetEditMoveCallback;
  t->morphingTargetEditGrabCallback = morphingTargetEditGrabCallback;
  t->morphingTargetEditFaceMoveCallback = morphingTargetEditFaceMoveCallback;
  t->morphingTargetEditNormalMoveCallback = morphingTargetEditNormalMoveCallback;
  t->morphingTargetEditScaleCallback = morphingTargetEditScaleCallback;
  t->morphingTargetEditRotateCallback = morphingTargetEditRotateCallback;
  t->curve2dToSelectPtCallback = curve2dToSelectPtCallback;
  t->curve2dDelCallback = curve2dDelCallback;
  t->curve2dGroupCallback = curve2dGroupCallback;
  t->curve2dUngroupCallback = curve2dUngroupCallback;
  t->curve2dAddBoxCallback = curve2dAddBoxCallback;
  t->curve2dAddCircleCallback = curve2dAddCircleCallback;
  t->curve2dAddPolyCallback = curve2dAddPolyCallback;
  t->curve2dAddTextCallback = curve2dAddTextCallback;
  t->curve2dDelPtCallback = curve2dDelPtCallback;
  t->curve2dDStraightPtCallback = curve2dDStraightPtCallback;
  t->curve2dDSplinePtCallback = curve2dDSplinePtCallback;
  t->curve2dCornerPtCallback = curve2dCornerPtCallback;
  t->curve2dContinuousPtCallback = curve2dContinuousPtCallback;
  t->curve2dSmoothPtCallback = curve2dSmoothPtCallback;
  t->curve2dViewOnCurvePtCallback = curve2dViewOnCurvePtCallback;
  t->curve2dViewAllPtCallback = curve2dViewAllPtCallback;
  t->curve2dViewNonePtCallback = curve2dViewNonePtCallback;
  // The 3D curve entries cover points alone; selecting, deleting, grouping and adding whole curves
  // exist just among the 2D entries above.
  t->curve3dCornerPtCallback = curve3dCornerPtCallback;
  t->curve3dContinuousPtCallback = curve3dContinuousPtCallback;
  t->curve3dSmoothPtCallback = curve3dSmoothPtCallback;
  t->curve3dViewOnCurvePtCallback = curve3dViewOnCurvePtCallback;
  t->curve3dViewAllPtCallback = curve3dViewAllPtCallback;
  t->curve3dViewNonePtCallback = curve3dViewNonePtCallback;
  t->curve3dDelPtCallback = curve3dDelPtCallback;
  t->curve3dDStraightPtCallback = curve3dDStraightPtCallback;
  t->curve3dDSplinePtCallback = curve3dDSplinePtCallback;
}
