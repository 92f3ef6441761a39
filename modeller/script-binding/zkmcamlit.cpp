/* The script libraries of the scene's cameras and lights: names,
   positions, field of view, up vector, colour, fall-off, spot cones and the
   aim at a fixed target or at an object of the scene. */
#include <math.h>
#include <string.h>

#include "edit3d.h"
#include "fixed.h"
#include "keyframe.h"
#include "zkmbind.h"
#include "zkmscene.h"
#include "zkmsceneint.h"

/* ---- point references ---- */

static int isPointOf(const void *p, const point3dDef *const *points, int count) {
  // Addresses are compared, not coordinates: two points with equal values are still different
  // references.
  for (int i = 0; i < count; i++)
    if (p == points[i]) return 1;
  return 0;
}

static int bonePointInTree(const void *p, const bone3dDef *bone, int depth) {
  // The root is at depth 0, so bones down to depth BONE3D_MAX_DEPTH are searched. The bound ends
  // the recursion whatever the sons' pointers lead to.
  if (!bone || depth > BONE3D_MAX_DEPTH) return 0;
  if (p == &bone->center) return 1;
  for (int i = 0; i < bone->nbSons; i++)
    if (bonePointInTree(p, bone->sons[i], depth + 1)) return 1;
  return 0;
}

static int scenePointOwner(scriptMachineDef *, const void *p) {
  for (listDef *node = edit3d.cameras; node; node = node->next) {
    modelerCameraDef *c = (modelerCameraDef *)node->element;
    // These are the camera fields that the getters below hand out through zkmScenePointRef. A
    // getter for a further field needs its address added here and the count raised, or its handle
    // resolves to null at the first use.
    const point3dDef *points[] = {&c->cameraDef.position, &c->cameraDef.up, &c->target, &c->pointOffset};
    if (isPointOf(p, points, 4)) return 1;
  }
  for (listDef *node = edit3d.lights; node; node = node->next) {
    modelerLightDef *l = (modelerLightDef *)node->element;
    // A light has no up vector to hand out, so three addresses are enough.
    const point3dDef *points[] = {&l->lightDef.position, &l->target, &l->pointOffset};
    if (isPointOf(p, points, 3)) return 1;
  }
  // Bone centres need a walk through the tree of each object, so they come after the cheaper
  // lists. The order affects only the cost, not the answer.
  for (listDef *node = edit3d.objects; node; node = node->next)
    if (bonePointInTree(p, ((editObj3dDef *)node->element)->bones, 0)) return 1;
  return 0;
}

void zkmSceneAddPointOwners(void) { zkmAddPointOwnerCheck(scenePointOwner); }

uint32_t zkmScenePointRef(scriptMachineDef *m, point3dDef *p) {
  // Adding the check with every reference costs little, as a repeated one is dropped. It means
  // that the handle made next can be resolved even if no library has added the check yet.
  zkmSceneAddPointOwners();
  return zkmPointRef(m, p);
}

int zkmWholeDegrees(float angle) {
  // Caught first because converting a NaN to int is undefined.
  if (isnan(angle)) return 0;
  // fmodf keeps the sign of the angle and the cast cuts towards zero, so a negative remainder
  // needs a full turn added. 725.9 leaves 5.9 and gives 5; -90.5 gives -90 and then 270; 360 gives
  // 0. For finite angles the result lies between 0 and 359.
  int degrees = (int)fmodf(angle, 360.0f);
  return degrees < 0 ? degrees + 360 : degrees;
}

/* ---- aiming, shared by cameras and lights ---- */

/* The fields of the aim of a camera or a light. */
typedef struct {
  // Pointers into the camera's or light's own record, so the shared functions below change it in
  // place. An aimDef is built afresh for each call and must not be kept, as it does not keep the
  // record alive.
  point3dDef *position, *direction, *target, *offset;
  editObj3dDef **pointedObj;
  int *pointedVertex;
} aimDef;

static aimDef cameraAim(modelerCameraDef *c) {
  // The initialisers go by position and must follow the field order of aimDef. The first four have
  // the same type, so a swapped pair would build without complaint and aim the camera wrongly.
  return {&c->cameraDef.position, &c->cameraDef.direction, &c->target,
          &c->pointOffset,        &c->pointedObj,          &c->pointedVertex};
}

static aimDef lightAim(modelerLightDef *l) {
  return {&l->lightDef.position, &l->lightDef.direction, &l->target,
          &l->pointOffset,       &l->pointedObj,         &l->pointedVertex};
}

/* Direction from the position to the target, of length 1 (zero when they
   coincide). */
static void reaim(const aimDef &a) {
  // With the position at (0, 0, 0) and the target at (0, 3, 4), the difference has length 5 and
  // the direction becomes (0, 0.6, 0.8). The position and the target themselves are not changed.
  vectorSub(&a.direction->local, &a.target->local, &a.position->local);
  vectorNorm(&a.direction->local);
}

/* The pointed object while it is in the scene. */
static editObj3dDef *pointedObject(const aimDef &a) { return zkmObjectInScene(*a.pointedObj) ? *a.pointedObj : NULL; }

/* The followed point: the object's centre, or its vertex when the pointed
   vertex names one. */
static const point3dDef *pointedPoint(const aimDef &a, editObj3dDef *obj) {
  // The index is checked at each use because the mesh may have fewer points now than when it was
  // stored. -1 and any index out of range lead to the centre.
  int v = *a.pointedVertex;
  return v >= 0 && v < obj->mesh.nbPoints ? &obj->mesh.points[v] : &obj->center;
}

static void setPointedObj(scriptMachineDef *m, const aimDef &a, uint32_t h) {
  // A handle of 0 releases the object, but the target, the vertex and the offset keep their
  // values: the aim stays on the last point, now as a fixed target.
  if (h) {
    editObj3dDef *obj = zkmObject(m, h);
    // A handle that is not 0 but resolves to nothing leaves the whole aim as it was; it does not
    // count as a release.
    if (!obj) return;
    *a.pointedObj = obj;
    *a.target = obj->center;
    *a.pointedVertex = -1;
    // The vertex and the offset belonged to the object aimed at before. With both reset, the
    // target is exactly the new object's centre.
    vectorZero(&a.offset->local);
  } else {
    *a.pointedObj = NULL;
  }
  reaim(a);
}

static void setPointedVertex(const aimDef &a, int32_t vertex) {
  // A vertex means something only together with an object, so with a fixed target the call does
  // nothing.
  editObj3dDef *obj = pointedObject(a);
  if (!obj) return;
  if (vertex == -1) {
    *a.pointedVertex = -1;
    // The target is built from the centre and the offset, not from its old value: a centre of (1,
    // 0, 0) and an offset of (0, 2, 0) give (1, 2, 0).
    vectorAdd(&a.target->local, &obj->center.local, &a.offset->local);
  } else if (vertex >= 0 && vertex < obj->mesh.nbPoints) {
    *a.pointedVertex = vertex;
    *a.target = obj->mesh.points[vertex];
    // The whole vertex record has just been copied into the target, and the offset is then added
    // in place, so the mesh itself is not moved.
    vectorAdd(&a.target->local, &a.target->local, &a.offset->local);
  }
  // Reached for an index out of range too: vertex and target then stay the same, but the direction
  // is brought up to date with the present position.
  reaim(a);
}

static void setPointedDelta(scriptMachineDef *m, const aimDef &a, uint32_t h) {
  point3dDef *delta = zkmVector(m, h);
  editObj3dDef *obj = pointedObject(a);
  // Without an object in the scene the offset is not stored either, so a delta has to be set after
  // the object.
  if (!delta || !obj) return;
  *a.offset = *delta;
  // Starting from the followed point and not from the old target keeps repeated calls from adding
  // up: with the point at the origin, setting (1, 0, 0) twice leaves the target at (1, 0, 0).
  vectorAdd(&a.target->local, &pointedPoint(a, obj)->local, &a.offset->local);
  reaim(a);
}

/* ---- cameras ---- */

uint32_t zkmCameraGetName(scriptMachineDef *m, uint32_t camera) {
  modelerCameraDef *c = zkmCamera(m, camera);
  return zkmTextCopy(m, c ? c->name : NULL);
}
void zkmCameraSetName(scriptMachineDef *m, uint32_t camera, uint32_t name) {
  if (modelerCameraDef *c = zkmCamera(m, camera)) zkmTextSet(m, &c->name, name);
}
uint32_t zkmCameraGetPos(scriptMachineDef *m, uint32_t camera) {
  modelerCameraDef *c = zkmCamera(m, camera);
  // A write through this reference moves the camera but, as with zkmCameraSetPos, does not
  // recompute its direction.
  return c ? zkmScenePointRef(m, &c->cameraDef.position) : 0;
}
void zkmCameraSetPos(scriptMachineDef *m, uint32_t camera, uint32_t pos) {
  modelerCameraDef *c = zkmCamera(m, camera);
  point3dDef *p = zkmVector(m, pos);
  // The direction keeps its old value until a call that aims, such as zkmCameraSetPointTo,
  // measures it again from the new position. A script that moves and aims should therefore move
  // first.
  if (c && p) c->cameraDef.position = *p;
}
float zkmCameraGetFov(scriptMachineDef *m, uint32_t camera) {
  modelerCameraDef *c = zkmCamera(m, camera);
  return c ? c->fov : 0.0f;
}
void zkmCameraSetFov(scriptMachineDef *m, uint32_t camera, float fov) {
  if (modelerCameraDef *c = zkmCamera(m, camera)) c->fov = fov;
}
uint32_t zkmCameraGetUp(scriptMachineDef *m, uint32_t camera) {
  modelerCameraDef *c = zkmCamera(m, camera);
  // The setter normalises the up vector, but a write through this reference goes straight into the
  // record and skips that step.
  return c ? zkmScenePointRef(m, &c->cameraDef.up) : 0;
}
void zkmCameraSetUp(scriptMachineDef *m, uint32_t camera, uint32_t up) {
  modelerCameraDef *c = zkmCamera(m, camera);
  point3dDef *p = zkmVector(m, up);
  if (!c || !p) return;
  c->cameraDef.up = *p;
  // Normalised in the camera's copy, so the script's own vector keeps its length.
  vectorNorm(&c->cameraDef.up.local);
}
uint32_t zkmCameraGetPointTo(scriptMachineDef *m, uint32_t camera) {
  modelerCameraDef *c = zkmCamera(m, camera);
  return c ? zkmScenePointRef(m, &c->target) : 0;
}
void zkmCameraSetPointTo(scriptMachineDef *m, uint32_t camera, uint32_t target) {
  modelerCameraDef *c = zkmCamera(m, camera);
  point3dDef *p = zkmVector(m, target);
  // While an object is pointed at, the target is derived from it, so a fixed one is refused. A
  // script first passes null to zkmCameraSetPointedObj and then sets the target.
  if (!c || !p || c->pointedObj) return;
  c->target = *p;
  reaim(cameraAim(c));
}
uint32_t zkmCameraGetPointedObj(scriptMachineDef *m, uint32_t camera) {
  modelerCameraDef *c = zkmCamera(m, camera);
  // Goes through pointedObject, so an object that left the scene reads as null though the camera
  // may still hold its address.
  return c ? zkmObjectHandle(m, pointedObject(cameraAim(c))) : 0;
}
void zkmCameraSetPointedObj(scriptMachineDef *m, uint32_t camera, uint32_t obj) {
  if (modelerCameraDef *c = zkmCamera(m, camera)) setPointedObj(m, cameraAim(c), obj);
}
int32_t zkmCameraGetPointedVertex(scriptMachineDef *m, uint32_t camera) {
  modelerCameraDef *c = zkmCamera(m, camera);
  // The stored index is reported only together with a live object, so a number left over from a
  // released object is not seen by scripts.
  return c && pointedObject(cameraAim(c)) ? c->pointedVertex : -1;
}
void zkmCameraSetPointedVertex(scriptMachineDef *m, uint32_t camera, int32_t vertex) {
  if (modelerCameraDef *c = zkmCamera(m, camera)) setPointedVertex(cameraAim(c), vertex);
}
uint32_t zkmCameraGetPointedDelta(scriptMachineDef *m, uint32_t camera) {
  modelerCameraDef *c = zkmCamera(m, camera);
  // A write through this reference changes the offset alone; zkmCameraSetPointedDelta also moves
  // the target and the direction.
  return c ? zkmScenePointRef(m, &c->pointOffset) : 0;
}
void zkmCameraSetPointedDelta(scriptMachineDef *m, uint32_t camera, uint32_t delta) {
  if (modelerCameraDef *c = zkmCamera(m, camera)) setPointedDelta(m, cameraAim(c), delta);
}

/* ---- lights ---- */

uint32_t zkmLightGetName(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return zkmTextCopy(m, l ? l->name : NULL);
}
void zkmLightSetName(scriptMachineDef *m, uint32_t light, uint32_t name) {
  if (modelerLightDef *l = zkmLight(m, light)) zkmTextSet(m, &l->name, name);
}
uint32_t zkmLightGetPos(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l ? zkmScenePointRef(m, &l->lightDef.position) : 0;
}
void zkmLightSetPos(scriptMachineDef *m, uint32_t light, uint32_t pos) {
  modelerLightDef *l = zkmLight(m, light);
  point3dDef *p = zkmVector(m, pos);
  if (l && p) l->lightDef.position = *p;
}
float zkmLightGetIntensity(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l ? l->lightDef.intensity : 0.0f;
}
void zkmLightSetIntensity(scriptMachineDef *m, uint32_t light, float intensity) {
  if (modelerLightDef *l = zkmLight(m, light)) l->lightDef.intensity = intensity;
}
int32_t zkmLightGetColor(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  if (!l) return 0;
  const light3dDef *d = &l->lightDef;
  // The masks keep each channel within its own byte: red 255, green 128 and blue 0 give 0xFF8000,
  // and a stored 256 would count as 0 instead of spilling into the next channel.
  return (d->red & 255) << 16 | (d->green & 255) << 8 | (d->blue & 255);
}
void zkmLightSetColor(scriptMachineDef *m, uint32_t light, int32_t rgb) {
  modelerLightDef *l = zkmLight(m, light);
  if (!l) return;
  // The reverse of the getter: 0xFF8000 gives 255, 128 and 0. The shift binds tighter than the
  // mask, and the top byte of rgb is ignored.
  l->lightDef.red = rgb >> 16 & 255;
  l->lightDef.green = rgb >> 8 & 255;
  l->lightDef.blue = rgb & 255;
}
float zkmLightGetFallOffBegin(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l ? l->lightDef.fallOffStart : 0.0f;
}
void zkmLightSetFallOffBegin(scriptMachineDef *m, uint32_t light, float fallOff) {
  modelerLightDef *l = zkmLight(m, light);
  if (!l) return;
  l->lightDef.fallOffStart = fallOff;
  // The square is stored beside the radius and must be renewed with it: a radius of 4 gives 16.
  l->lightDef.fallOffStart2 = fallOff * fallOff;
}
float zkmLightGetFallOffEnd(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l ? l->lightDef.fallOffEnd : 0.0f;
}
void zkmLightSetFallOffEnd(scriptMachineDef *m, uint32_t light, float fallOff) {
  modelerLightDef *l = zkmLight(m, light);
  if (!l) return;
  // The end is raised to the start when it is smaller: with a start of 5, asking for 3 stores 5
  // and a square of 25. The start is read at the time of this call, so a script sets it first. A
  // NaN fails the comparison and gives the start as well.
  float end = fallOff > l->lightDef.fallOffStart ? fallOff : l->lightDef.fallOffStart;
  l->lightDef.fallOffEnd = end;
  l->lightDef.fallOffEnd2 = end * end;
}
bool zkmLightIsSpotLight(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l && l->lightDef.spot != 0;
}
uint32_t zkmLightGetPointTo(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l ? zkmScenePointRef(m, &l->target) : 0;
}
void zkmLightSetPointTo(scriptMachineDef *m, uint32_t light, uint32_t target) {
  modelerLightDef *l = zkmLight(m, light);
  point3dDef *p = zkmVector(m, target);
  // As for a camera, a light that points at an object has to be released before it takes a fixed
  // target. The test comes before spot is set, so a refused call does not turn the light into a
  // spot.
  if (!l || !p || l->pointedObj) return;
  l->target = *p;
  l->lightDef.spot = 1;
  reaim(lightAim(l));
}
float zkmLightGetConeFull(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  // The angle is stored as a whole number of degrees, so a script that set 30.7 reads back 30.
  return l ? (float)l->lightDef.innerAngle : 0.0f;
}
void zkmLightSetConeFull(scriptMachineDef *m, uint32_t light, float angle) {
  modelerLightDef *l = zkmLight(m, light);
  if (!l) return;
  // The angle is wrapped before it is stored, so 400 becomes 40. Angle and cosine are written from
  // the same whole number and must stay in step.
  int degrees = zkmWholeDegrees(angle);
  l->lightDef.innerAngle = degrees;
  l->lightDef.cosInner = floatCos(degrees);
}
float zkmLightGetConeOff(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l ? (float)l->lightDef.outerAngle : 0.0f;
}
void zkmLightSetConeOff(scriptMachineDef *m, uint32_t light, float angle) {
  modelerLightDef *l = zkmLight(m, light);
  if (!l) return;
  int degrees = zkmWholeDegrees(angle);
  // The comparison uses the wrapped angle: with an inner angle of 30, asking for 370 first becomes
  // 10 and is then raised to 30. The inner angle is read now, so it is set before the outer one.
  if (degrees < l->lightDef.innerAngle) degrees = l->lightDef.innerAngle;
  l->lightDef.outerAngle = degrees;
  l->lightDef.cosOuter = floatCos(degrees);
}
uint32_t zkmLightGetPointedObj(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  // The aim is built just for this query; pointedObject reads only the object pointer from it.
  return l ? zkmObjectHandle(m, pointedObject(lightAim(l))) : 0;
}
void zkmLightSetPointedObj(scriptMachineDef *m, uint32_t light, uint32_t obj) {
  if (modelerLightDef *l = zkmLight(m, light)) setPointedObj(m, lightAim(l), obj);
}
int32_t zkmLightGetPointedVertex(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l && pointedObject(lightAim(l)) ? l->pointedVertex : -1;
}
void zkmLightSetPointedVertex(scriptMachineDef *m, uint32_t light, int32_t vertex) {
  if (modelerLightDef *l = zkmLight(m, light)) setPointedVertex(lightAim(l), vertex);
}
uint32_t zkmLightGetPointedDelta(scriptMachineDef *m, uint32_t light) {
  modelerLightDef *l = zkmLight(m, light);
  return l ? zkmScenePointRef(m, &l->pointOffset) : 0;
}
void zkmLightSetPointedDelta(scriptMachineDef *m, uint32_t light, uint32_t delta) {
  if (modelerLightDef *l = zkmLight(m, light)) setPointedDelta(m, lightAim(l), delta);
}

/* ---- the debugger's texts ---- */

static const char placeFormat[] = "%s\n  name = %s\n  pos\n    x = %g\n    y = %g\n    z = %g";

char *zkmCameraDisplay(scriptMachineDef *m, const char *name, int value) {
  modelerCameraDef *c = zkmCamera(m, (uint32_t)value);
  if (!c) return zkmDisplayText(name, 0, "%s", name);
  const vector3d *p = &c->cameraDef.position.local;
  // The arguments must follow placeFormat: the variable's name, the record's name or "" when it
  // has none, then the three coordinates. zkmLightDisplay shares the format, so a change to it
  // concerns both.
  return zkmDisplayText(name, value, placeFormat, name, c->name ? c->name : "", p->x, p->y, p->z);
}

char *zkmLightDisplay(scriptMachineDef *m, const char *name, int value) {
  modelerLightDef *l = zkmLight(m, (uint32_t)value);
  if (!l) return zkmDisplayText(name, 0, "%s", name);
  const vector3d *p = &l->lightDef.position.local;
  return zkmDisplayText(name, value, placeFormat, name, l->name ? l->name : "", p->x, p->y, p->z);
}

/* ---- registration ---- */

static const zkmFuncDef cameraFuncs[] = {
    {ZKS_HOST(zkmCameraGetName), "extern funcdef string zkmCameraGetName(zkmCamera camera);",
     "Returns the camera's name."},
    {ZKS_HOST(zkmCameraSetName), "extern funcdef void zkmCameraSetName(zkmCamera camera, string name);",
     "Sets the camera's name."},
    {ZKS_HOST(zkmCameraGetPos), "extern funcdef point3d zkmCameraGetPos(zkmCamera camera);",
     "Returns the camera's position (a reference: do not free it)."},
    {ZKS_HOST(zkmCameraSetPos), "extern funcdef void zkmCameraSetPos(zkmCamera camera, point3d pos);",
     "Sets the camera's position; the direction is not recomputed."},
    {ZKS_HOST(zkmCameraGetFov), "extern funcdef float zkmCameraGetFov(zkmCamera camera);",
     "Returns the camera's field of view."},
    {ZKS_HOST(zkmCameraSetFov), "extern funcdef void zkmCameraSetFov(zkmCamera camera, float fov);",
     "Sets the camera's field of view."},
    {ZKS_HOST(zkmCameraGetUp), "extern funcdef vector3d zkmCameraGetUp(zkmCamera camera);",
     "Returns the camera's up vector (a reference: do not free it)."},
    {ZKS_HOST(zkmCameraSetUp), "extern funcdef void zkmCameraSetUp(zkmCamera camera, vector3d up);",
     "Sets the camera's up vector (normalised)."},
    {ZKS_HOST(zkmCameraGetPointTo), "extern funcdef point3d zkmCameraGetPointTo(zkmCamera camera);",
     "Returns the point the camera aims at (a reference: do not free it)."},
    {ZKS_HOST(zkmCameraSetPointTo), "extern funcdef void zkmCameraSetPointTo(zkmCamera camera, point3d target);",
     "Aims the camera at a point; ignored while the camera points at an object."},
    {ZKS_HOST(zkmCameraGetPointedObj), "extern funcdef zkmObject zkmCameraGetPointedObject(zkmCamera camera);",
     "Returns the object the camera points at, or null."},
    {ZKS_HOST(zkmCameraSetPointedObj), "extern funcdef void zkmCameraSetPointedObj(zkmCamera camera, zkmObject obj);",
     "Points the camera at an object's centre (null: a fixed target)."},
    {ZKS_HOST(zkmCameraGetPointedVertex), "extern funcdef int zkmCameraGetPointedVertexNum(zkmCamera camera);",
     "Returns the vertex the camera points at (-1: the object's centre or no object)."},
    {ZKS_HOST(zkmCameraSetPointedVertex),
     "extern funcdef void zkmCameraSetPointedVertexNum(zkmCamera camera, int vertexNum);",
     "Points the camera at a vertex of its object (-1: its centre)."},
    {ZKS_HOST(zkmCameraGetPointedDelta), "extern funcdef vector3d zkmCameraGetPointedDelta(zkmCamera camera);",
     "Returns the camera's displacement from the pointed point."},
    {ZKS_HOST(zkmCameraSetPointedDelta),
     "extern funcdef void zkmCameraSetPointedDelta(zkmCamera camera, vector3d delta);",
     "Sets the camera's displacement to the pointed point."},
};

// Some script names differ from the host functions: ConeFull appears as FullLightAngle, ConeOff as
// OffLightAngle, and the vertex functions end in Num. The declaration is what scripts see, and its
// parameters must match the host function's in number, type and order.
static const zkmFuncDef lightFuncs[] = {
    {ZKS_HOST(zkmLightGetName), "extern funcdef string zkmLightGetName(zkmLight light);", "Returns the light's name."},
    {ZKS_HOST(zkmLightSetName), "extern funcdef void zkmLightSetName(zkmLight light, string name);",
     "Sets the light's name."},
    {ZKS_HOST(zkmLightGetPos), "extern funcdef point3d zkmLightGetPos(zkmLight light);",
     "Returns the light's position (a reference: do not free it)."},
    {ZKS_HOST(zkmLightSetPos), "extern funcdef void zkmLightSetPos(zkmLight light, point3d pos);",
     "Sets the light's position; the direction is not recomputed."},
    {ZKS_HOST(zkmLightGetIntensity), "extern funcdef float zkmLightGetIntensity(zkmLight light);",
     "Returns the light's intensity."},
    {ZKS_HOST(zkmLightSetIntensity), "extern funcdef void zkmLightSetIntensity(zkmLight light, float intensity);",
     "Sets the light's intensity."},
    {ZKS_HOST(zkmLightGetColor), "extern funcdef rgbColor zkmLightGetColor(zkmLight light);",
     "Returns the light's colour."},
    {ZKS_HOST(zkmLightSetColor), "extern funcdef void zkmLightSetColor(zkmLight light, rgbColor rgb);",
     "Sets the light's colour."},
    {ZKS_HOST(zkmLightGetFallOffBegin), "extern funcdef float zkmLightGetFallOffBegin(zkmLight light);",
     "Returns the light's full light radius (0 if none defined)."},
    {ZKS_HOST(zkmLightSetFallOffBegin), "extern funcdef void zkmLightSetFallOffBegin(zkmLight light, float fallOff);",
     "Sets the light's full light radius."},
    {ZKS_HOST(zkmLightGetFallOffEnd), "extern funcdef float zkmLightGetFallOffEnd(zkmLight light);",
     "Returns the light's radius (no lightning further)."},
    {ZKS_HOST(zkmLightSetFallOffEnd), "extern funcdef void zkmLightSetFallOffEnd(zkmLight light, float fallOff);",
     "Sets the light's radius (at least its full light radius)."},
    {ZKS_HOST(zkmLightIsSpotLight), "extern funcdef bool zkmLightIsSpotLight(zkmLight ligh);",
     "Returns true for a spot light."},
    {ZKS_HOST(zkmLightGetPointTo), "extern funcdef point3d zkmLightGetPointTo(zkmLight light);",
     "Returns the point the light aims at (a reference: do not free it)."},
    {ZKS_HOST(zkmLightSetPointTo), "extern funcdef void zkmLightSetPointTo(zkmLight light, point3d target);",
     "Aims the light at a point, making it a spot; ignored while the light points at an object."},
    {ZKS_HOST(zkmLightGetConeFull), "extern funcdef float zkmLightGetFullLightAngle(zkmLight light);",
     "Returns the light's full light cone angle in degree."},
    {ZKS_HOST(zkmLightSetConeFull), "extern funcdef void zkmLightSetFullLightAngle(zkmLight light, float angle);",
     "Sets the light's full light cone angle in whole degrees."},
    {ZKS_HOST(zkmLightGetConeOff), "extern funcdef float zkmLightGetOffLightAngle(zkmLight light);",
     "Returns the light's off light cone angle in degree."},
    {ZKS_HOST(zkmLightSetConeOff), "extern funcdef void zkmLightSetOffLightAngle(zkmLight light, float angle);",
     "Sets the light's off light cone angle in whole degrees (at least the full light angle)."},
    {ZKS_HOST(zkmLightGetPointedObj), "extern funcdef zkmObject zkmLightGetPointedObject(zkmLight light);",
     "Returns the object the light points at, or null."},
    {ZKS_HOST(zkmLightSetPointedObj), "extern funcdef void zkmLightSetPointedObj(zkmLight light, zkmObject obj);",
     "Points the light at an object's centre (null: a fixed target)."},
    {ZKS_HOST(zkmLightGetPointedVertex), "extern funcdef int zkmLightGetPointedVertexNum(zkmLight light);",
     "Returns the vertex the light points at (-1: the object's centre or no object)."},
    {ZKS_HOST(zkmLightSetPointedVertex),
     "extern funcdef void zkmLightSetPointedVertexNum(zkmLight light, int vertexNum);",
     "Points the light at a vertex of its object (-1: its centre)."},
    {ZKS_HOST(zkmLightGetPointedDelta), "extern funcdef vector3d zkmLightGetPointedDelta(zkmLight light);",
     "Returns the light's displacement from the pointed point."},
    {ZKS_HOST(zkmLightSetPointedDelta), "extern funcdef void zkmLightSetPointedDelta(zkmLight light, vector3d delta);",
     "Sets the light's displacement to the pointed point."},
};

int zkscriptSetZkCameraLib(scriptMachineDef *m) {
  // Needed for the references to positions, up vectors, targets and offsets; without the check
  // they would resolve to null.
  zkmSceneAddPointOwners();
  zkmDocSection(m, "zkmCamera", " Cameras");
  // The function table names point3d, vector3d and zkmObject besides zkmCamera, so those types
  // must be declared before this library is registered.
  int ok = zkScriptRegisterType(m, "extern typedef zkmCamera;", "Defines Cameras", zkmCameraDisplay) != 0;
  ok &= ZKM_REGISTER_FUNCS(m, cameraFuncs) != 0;
  ok &= zkmRegisterContainers(m, "zkmCamera") != 0;
  zksDocClose(m);
  return ok;
}

int zkscriptSetZkLightLib(scriptMachineDef *m) {
  zkmSceneAddPointOwners();
  zkmDocSection(m, "zkmLight", " Lights");
  int ok = zkScriptRegisterType(m, "extern typedef zkmLight;", "Defines Lights", zkmLightDisplay) != 0;
  // Needs rgbColor in addition to the types that the camera table uses. As in the other libraries,
  // a failure here is kept in ok while the remaining steps still run.
  ok &= ZKM_REGISTER_FUNCS(m, lightFuncs) != 0;
  ok &= zkmRegisterContainers(m, "zkmLight") != 0;
  zksDocClose(m);
  return ok;
}
