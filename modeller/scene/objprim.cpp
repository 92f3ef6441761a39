/* Constructors of the builders' parametric objects and the duplicate tools' guides. */
#include "objprim.h"

#include "2dcurve.h"
#include "3dobject.h"
#include "3dprim.h"
#include "3dsweep.h"
#include "meshface.h"
#include "objnew.h"

/* The shared create-or-rebuild path for a built mesh; null (nothing done)
   when the builder gave none. */
static editObj3dDef *place(edit3dDef *edit, editObj3dDef *object, int kind, const char *baseName, obj3dDef *mesh) {
  // Returning before modelerObjFromMesh leaves an object being rebuilt with its old mesh and
  // parameters. Each constructor then sees null and stores nothing.
  if (!mesh) return NULL;
  // The mesh is handed over here, and no constructor uses or frees it afterwards. In a rebuild the
  // object passed in must already be of this kind.
  return modelerObjFromMesh(edit, object, kind, baseName, mesh);
}

/* The outer mesh with the inner one turned inside out appended (both
   consumed); none unless both were built and one mesh holds them. */
static obj3dDef *thick(obj3dDef *outer, obj3dDef *inner) {
  // One of the two builds may have succeeded alone, so both pointers go to freeObj3d, the missing
  // one as null.
  if (!outer || !inner) {
    freeObj3d(outer);
    freeObj3d(inner);
    return NULL;
  }
  // The flip comes before the join, while the inner faces can still be told apart from the outer
  // ones. Afterwards the inner surface faces into the hollow, as the inside of a wall must.
  for (int i = 0; i < inner->nbFaces; i++) obj3dFlipFace(&inner->faces[i]);
  int joined = obj3dAdd(outer, inner);
  freeObj3d(inner);
  // The inner mesh is already gone at this point, so only the outer one is left to free. The
  // caller gets null, as for a failed build.
  if (!joined) { /* more faces than one mesh holds */
    freeObj3d(outer);
    return NULL;
  }
  // Computed after the join, so that the sphere is that of the combined mesh.
  initObj3dBoundingSphere(outer);
  return outer;
}

// Fills the slots from 0 on and leaves those beyond count as they were. The count is not checked
// against the array, so callers must stay within intParams. The position of a value is its meaning
// to a rebuild, so the order in each constructor must not change.
static void setInts(csg3dDef *record, int count, const int *values) {
  for (int i = 0; i < count; i++) record->intParams[i] = values[i];
}

// The counterpart of setInts for floatParams, with the same rules. The longest list here is the
// thick box's six values.
static void setFloats(csg3dDef *record, int count, const float *values) {
  for (int i = 0; i < count; i++) record->floatParams[i] = values[i];
}

/* --- primitives --- */

void modelerNewCube(edit3dDef *edit, const vector3d *size, int nx, int ny, int nz, editObj3dDef *object) {
  // The parameter is reused for the result: from here on object is the created or rebuilt one, or
  // null if the builder gave no mesh.
  object = place(edit, object, CSG_BOX, "Box ", build3dCube(size, nx, ny, nz));
  if (!object) return;
  const int ints[] = {nx, ny, nz};
  const float floats[] = {size->x, size->y, size->z};
  setInts(&object->csg3d, 3, ints);
  setFloats(&object->csg3d, 3, floats);
}

// The vertex counts and the side flag share intParams (slots 0 to 2), while the two sizes go to
// floatParams.
void modelerNewGrid(edit3dDef *edit, float sizeX, float sizeY, int verticesX, int verticesY, int twoSided,
                    editObj3dDef *object) {
  object = place(edit, object, CSG_GRID, "Grid ", build3dGrid(sizeX, sizeY, verticesX, verticesY, twoSided));
  if (!object) return;
  const int ints[] = {verticesX, verticesY, twoSided};
  const float floats[] = {sizeX, sizeY};
  setInts(&object->csg3d, 3, ints);
  setFloats(&object->csg3d, 2, floats);
}

void modelerNewCylinder(edit3dDef *edit, float radius, float height, int bands, int sides, int cap1, int cap2,
                        editObj3dDef *object) {
  obj3dDef *mesh = build3dCylinder(radius, height, bands, sides, cap1, cap2);
  object = place(edit, object, CSG_CYLINDER, "Cylinder ", mesh);
  if (!object) return;
  const int ints[] = {bands, sides, cap1, cap2};
  const float floats[] = {radius, height};
  setInts(&object->csg3d, 4, ints);
  setFloats(&object->csg3d, 2, floats);
}

void modelerNewSphere(edit3dDef *edit, float radius, int meridians, int parallels, editObj3dDef *object) {
  object = place(edit, object, CSG_SPHERE, "Sphere ", build3dSphere(radius, meridians, parallels));
  if (!object) return;
  const int ints[] = {meridians, parallels};
  setInts(&object->csg3d, 2, ints);
  // A single value needs no list: the radius is slot 0, where the thick sphere keeps its outer
  // radius too.
  object->csg3d.floatParams[0] = radius;
}

void modelerNewCone(edit3dDef *edit, float radius, float height, int sides, int base, editObj3dDef *object) {
  object = place(edit, object, CSG_CONE, "Cone ", build3dCone(radius, height, sides, base));
  if (!object) return;
  const int ints[] = {sides, base};
  const float floats[] = {radius, height};
  setInts(&object->csg3d, 2, ints);
  setFloats(&object->csg3d, 2, floats);
}

void modelerNewTorus(edit3dDef *edit, float major, float minor, int steps, int subdivision, editObj3dDef *object) {
  object = place(edit, object, CSG_TORUS, "Torus ", build3dTorus(major, minor, steps, subdivision));
  if (!object) return;
  const int ints[] = {steps, subdivision};
  const float floats[] = {major, minor};
  setInts(&object->csg3d, 2, ints);
  setFloats(&object->csg3d, 2, floats);
}

/* --- thick objects --- */

void modelerNewThickCube(edit3dDef *edit, const vector3d *outer, const vector3d *thickness, int nx, int ny, int nz,
                         editObj3dDef *object) {
  // The thickness is the whole difference in size along an axis, not a margin per side: an outer x
  // of 10 with a thickness of 2 gives an inner x of 8.
  vector3d inner = {outer->x - thickness->x, outer->y - thickness->y, outer->z - thickness->z};
  obj3dDef *mesh = thick(build3dCube(outer, nx, ny, nz), build3dCube(&inner, nx, ny, nz));
  object = place(edit, object, CSG_THICK_CUBE, "Box ", mesh);
  if (!object) return;
  const int ints[] = {nx, ny, nz};
  // The outer size takes slots 0 to 2 as in the plain box, and the thickness follows in 3 to 5.
  // The other thick kinds also put the plain kind's values first. The inner size is not stored,
  // since it follows from these.
  const float floats[] = {outer->x, outer->y, outer->z, thickness->x, thickness->y, thickness->z};
  setInts(&object->csg3d, 3, ints);
  setFloats(&object->csg3d, 6, floats);
}

void modelerNewThickCylinder(edit3dDef *edit, float radius, float height, float radiusThickness, float heightThickness,
                             int bands, int sides, int cap1, int cap2, editObj3dDef *object) {
  // Both cylinders get the same bands, sides and caps, so a cap left out is missing from the inner
  // wall as well as the outer one.
  obj3dDef *mesh = thick(build3dCylinder(radius, height, bands, sides, cap1, cap2),
                         build3dCylinder(radius - radiusThickness, height - heightThickness, bands, sides, cap1, cap2));
  object = place(edit, object, CSG_THICK_CYLINDER, "Cylinder ", mesh);
  if (!object) return;
  const int ints[] = {bands, sides, cap1, cap2};
  const float floats[] = {radius, height, radiusThickness, heightThickness};
  setInts(&object->csg3d, 4, ints);
  setFloats(&object->csg3d, 4, floats);
}

void modelerNewThickSphere(edit3dDef *edit, float radius, float thickness, int meridians, int parallels,
                           editObj3dDef *object) {
  obj3dDef *mesh =
      thick(build3dSphere(radius, meridians, parallels), build3dSphere(radius - thickness, meridians, parallels));
  object = place(edit, object, CSG_THICK_SPHERE, "Sphere ", mesh);
  if (!object) return;
  const int ints[] = {meridians, parallels};
  const float floats[] = {radius, thickness};
  setInts(&object->csg3d, 2, ints);
  setFloats(&object->csg3d, 2, floats);
}

void modelerNewThickCone(edit3dDef *edit, float radius, float height, float wall, float base, int sides, int flag,
                         editObj3dDef *object) {
  // The base value is taken off the height twice but the cone is raised by it once: with height 10
  // and base 1 the inner cone is 8 high and moves up by 1, which leaves 1 of the height above it
  // too.
  obj3dDef *inner = build3dCone(radius - wall, height - 2 * base, sides, flag);
  // A failed inner build must not be dereferenced here; thick deals with the null and frees the
  // outer cone.
  if (inner) {
    for (int i = 0; i < inner->nbPoints; i++) inner->points[i].local.z += base;
    // Has to follow the shift, because the face data set up by the builder belongs to the points
    // before they were raised.
    initFace3dD(inner);
  }
  obj3dDef *mesh = thick(build3dCone(radius, height, sides, flag), inner);
  object = place(edit, object, CSG_THICK_CONE, "Cone ", mesh);
  if (!object) return;
  const int ints[] = {sides, flag};
  const float floats[] = {radius, height, wall, base};
  setInts(&object->csg3d, 2, ints);
  setFloats(&object->csg3d, 4, floats);
}

void modelerNewThickTorus(edit3dDef *edit, float major, float minor, float thickness, int steps, int subdivision,
                          editObj3dDef *object) {
  // Both tori share the major radius, so the tube is hollowed evenly around the same ring: minor 3
  // and thickness 1 give an inner tube of 2.
  obj3dDef *mesh =
      thick(build3dTorus(major, minor, steps, subdivision), build3dTorus(major, minor - thickness, steps, subdivision));
  object = place(edit, object, CSG_THICK_TORUS, "Torus ", mesh);
  if (!object) return;
  const int ints[] = {steps, subdivision};
  const float floats[] = {major, minor, thickness};
  setInts(&object->csg3d, 2, ints);
  setFloats(&object->csg3d, 3, floats);
}

/* --- objects of a shape and a path --- */

/* The given sources become the built object's (the old ones it replaces
   freed); with no object built they are freed unless the rebuilt object
   already holds them. */
static void keepSources(editObj3dDef *built, editObj3dDef *object, shape2dDef *shape, curve3dDef *path) {
  // A failed rebuild leaves the object alive with its old sources. A source that is the object's
  // own must therefore survive, while a different one has no other owner and is freed.
  if (!built) {
    if (!object || object->csg3d.shape2d != shape) freeShape2d(shape);
    if (!object || object->csg3d.curve3d != path) freeCurve3d(path);
    return;
  }
  // When a rebuild is given the object's own shape the pointers are equal, and freeing it would
  // leave the record with a dangling pointer.
  if (built->csg3d.shape2d != shape) {
    freeShape2d(built->csg3d.shape2d);
    built->csg3d.shape2d = shape;
  }
  // A null path comes from the kinds built from a shape alone, and leaves the record's curve
  // alone.
  if (path && built->csg3d.curve3d != path) {
    freeCurve3d(built->csg3d.curve3d);
    built->csg3d.curve3d = path;
  }
}

/* The flat faces of the shape, one-sided or two-sided. */
static void newFace(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps, int oneSided) {
  // Stays null without a shape, which sends the call down the same path as a failed build.
  obj3dDef *mesh = NULL;
  if (shape) mesh = oneSided ? build3dSingleFace(shape, steps) : build3dBifacesPoly(shape, steps);
  editObj3dDef *built = place(edit, object, CSG_PLANE_POLYGON, "Face ", mesh);
  // Must run before the null test below, since it also disposes of the sources when nothing was
  // built. The other shape constructors keep this order too.
  keepSources(built, object, shape, NULL);
  if (!built) return;
  built->csg3d.intParams[0] = steps;
  // Both variants are of one kind, so this flag alone tells a rebuild which builder to use.
  built->csg3d.intParams[1] = oneSided;
}

void modelerNewBiface(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps) {
  newFace(edit, object, shape, steps, 0);
}

void modelerNewSingleface(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps) {
  newFace(edit, object, shape, steps, 1);
}

void modelerNewPyramid(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps) {
  // The height is a constant and is not recorded; only the step count is stored.
  editObj3dDef *built = place(edit, object, CSG_PYRAMID, "Pyramid ", shape ? build3dPyramid(shape, 10, steps) : NULL);
  keepSources(built, object, shape, NULL);
  if (built) built->csg3d.intParams[0] = steps;
}

void modelerNewExtrude(edit3dDef *edit, int convex, editObj3dDef *object, shape2dDef *shape, int steps1,
                       curve3dDef *path, int steps2) {
  // Both sources are required: with one missing nothing is built, and keepSources still disposes
  // of the other.
  obj3dDef *mesh = shape && path ? build3dExtrude(shape, path, convex, steps1, steps2) : NULL;
  editObj3dDef *built = place(edit, object, CSG_EXTRUDE, "Extrude ", mesh);
  keepSources(built, object, shape, path);
  if (!built) return;
  const int ints[] = {steps1, steps2, convex};
  setInts(&built->csg3d, 3, ints);
}

void modelerNewSkin(edit3dDef *edit, int flagA, int flagB, editObj3dDef *object, shape2dDef *shape, int steps1,
                    curve3dDef *path, int steps2) {
  obj3dDef *mesh = shape && path ? build3dSkin(shape, path, steps1, steps2, flagA, flagB) : NULL;
  editObj3dDef *built = place(edit, object, CSG_SKIN, "Skin ", mesh);
  keepSources(built, object, shape, path);
  if (!built) return;
  const int ints[] = {steps1, steps2, flagA, flagB};
  setInts(&built->csg3d, 4, ints);
}

void modelerNewRotate(edit3dDef *edit, editObj3dDef *object, const point2dDef *axis, shape2dDef *shape, int steps1,
                      int steps2) {
  obj3dDef *mesh = shape && axis ? build3dRotate(shape, steps1, axis, steps2) : NULL;
  editObj3dDef *built = place(edit, object, CSG_LATHE, "Lathe ", mesh);
  keepSources(built, object, shape, NULL);
  if (!built) return;
  const int ints[] = {steps1, steps2};
  // A null axis gives no mesh and so has returned above, which makes these reads valid. The axis
  // is copied into the record and stays the caller's, unlike the shape.
  const float floats[] = {axis->x, axis->y};
  setInts(&built->csg3d, 2, ints);
  setFloats(&built->csg3d, 2, floats);
}

void modelerNewClosedRotate(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps1, int steps2) {
  obj3dDef *mesh = shape ? build3dClosedRotate(shape, steps1, steps2) : NULL;
  editObj3dDef *built = place(edit, object, CSG_CLOSED_LATHE, "Lathe ", mesh);
  keepSources(built, object, shape, NULL);
  if (!built) return;
  const int ints[] = {steps1, steps2};
  setInts(&built->csg3d, 2, ints);
}

/* --- guides --- */

/* The guide of a two-sided flat mesh of the curve, its matrix scaled by 10
   in x and y. */
static drawObj3dDef *guideOfCurve(curve2dDef *curve, int steps, const point3dDef *handles) {
  // The shape is only a temporary carrier for the curve, freed once the mesh is built; the mesh in
  // turn is freed once the guide is made from it.
  shape2dDef *shape = newShape2d();
  shape2dAdd(shape, curve2dUpdate(curve));
  obj3dDef *mesh = build3dBifacesPoly(shape, steps);
  freeShape2d(shape);
  drawObj3dDef *guide = drawObj3dFromObj3d(mesh, 3, handles);
  freeObj3d(mesh);
  // Only the matrix is scaled, so the guide's points and handles keep their unit size: x = 0.5
  // becomes 5 when the matrix is applied, and z is unchanged.
  addScaleMatrix(&guide->matrix, 10.0f, 10.0f, 1.0f);
  return guide;
}

drawObj3dDef *ellipseDrawObj3d(void) {
  // The zeroed array makes handle 0 the origin, so only the other two are set.
  point3dDef handles[3] = {};
  handles[1].local = {0.5f, 0, 0};
  handles[2].local = {1, 1, 0};
  return guideOfCurve(newCurve2dCircle(1), 6, handles);
}

drawObj3dDef *rectangleDrawObj3d(void) {
  point3dDef handles[3] = {};
  handles[1].local = {0.5f, 0, 0};
  handles[2].local = {0.5f, 0.5f, 0};
  // One step is enough for straight sides, where the circle needs several to look round.
  return guideOfCurve(newCurve2dRectangle(1, 1), 1, handles);
}
