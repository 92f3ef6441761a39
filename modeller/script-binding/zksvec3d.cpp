/* The script library of 3D vectors, points and matrices. Operations read
   their operands into locals before writing, so a result may be an
   operand. */
#include "zksvec3d.h"

#include <math.h>

#include "3dmath.h"
#include "zkmbind.h"

/* ---- vectors and points ---- */

uint32_t zksVector3dNew(scriptMachineDef *m) { return zkmVectorNew(m, NULL); }

// A handle that does not resolve gives 0 here, before zkmVectorNew is reached. The test matters
// because zkmVectorNew treats a null source as a request for a new zero vector, so a bad handle
// would otherwise yield a valid object. The value goes through a local, so the new object is built
// from data that does not depend on p during the allocation.
uint32_t zksVector3dDup(scriptMachineDef *m, uint32_t v) {
  point3dDef *p = zkmVector(m, v);
  if (!p) return 0;
  point3dDef copy = *p;
  return zkmVectorNew(m, &copy);
}

/* Only what a script made is freed; references into host records are
   left alone. */
void zksVector3dFree(scriptMachineDef *m, uint32_t v) {
  // The test asks zksObject for the vector kind instead of calling zkmVector as the other
  // functions do, since zkmVector also resolves references that the script does not own.
  if (zksObject(m, v, RM_KIND_ZKM_VECTOR)) zksFreeObject(m, v, RM_KIND_ZKM_VECTOR);
}

// Assigns the whole point3dDef, not just its local part as the setters and arithmetic do. Both
// handles must resolve, otherwise dst keeps its value. Equal handles leave the vector unchanged.
void zksVector3dCopy(scriptMachineDef *m, uint32_t dst, uint32_t src) {
  point3dDef *d = zkmVector(m, dst), *s = zkmVector(m, src);
  if (d && s) *d = *s;
}

// A handle that does not resolve reads as 0, so a script cannot tell it from a real x of 0 by the
// result alone.
float zksVector3dGetX(scriptMachineDef *m, uint32_t v) {
  point3dDef *p = zkmVector(m, v);
  return p ? p->local.x : 0;
}

float zksVector3dGetY(scriptMachineDef *m, uint32_t v) {
  point3dDef *p = zkmVector(m, v);
  return p ? p->local.y : 0;
}

float zksVector3dGetZ(scriptMachineDef *m, uint32_t v) {
  point3dDef *p = zkmVector(m, v);
  return p ? p->local.z : 0;
}

// Writes into the record behind the handle, so each holder of the same handle sees the new value.
// Only this component changes: a vector of length 1 is not brought back to length 1 afterwards.
void zksVector3dSetX(scriptMachineDef *m, uint32_t v, float x) {
  point3dDef *p = zkmVector(m, v);
  if (p) p->local.x = x;
}

void zksVector3dSetY(scriptMachineDef *m, uint32_t v, float y) {
  point3dDef *p = zkmVector(m, v);
  if (p) p->local.y = y;
}

void zksVector3dSetZ(scriptMachineDef *m, uint32_t v, float z) {
  point3dDef *p = zkmVector(m, v);
  if (p) p->local.z = z;
}

float zksVector3dLen(scriptMachineDef *m, uint32_t v) {
  point3dDef *p = zkmVector(m, v);
  return p ? vectorLen(&p->local) : 0;
}

// Works in place. A script that still needs the original length or value has to take
// zksVector3dLen or zksVector3dDup first.
void zksVector3dNormalise(scriptMachineDef *m, uint32_t v) {
  point3dDef *p = zkmVector(m, v);
  if (p) vectorNorm(&p->local);
}

void zksVector3dNeg(scriptMachineDef *m, uint32_t v) {
  point3dDef *p = zkmVector(m, v);
  if (p) vectorNeg(&p->local);
}

void zksVector3dScale(scriptMachineDef *m, uint32_t v, float s) {
  point3dDef *p = zkmVector(m, v);
  if (p) vectorScale(&p->local, s);
}

// Both operands are needed. The 0 for a missing one is also the answer for two perpendicular
// vectors.
float zksVector3dDot(scriptMachineDef *m, uint32_t v1, uint32_t v2) {
  point3dDef *a = zkmVector(m, v1), *b = zkmVector(m, v2);
  return a && b ? vectorDot(&a->local, &b->local) : 0;
}

/* The operation of two vectors into a third; nothing when one is null. */
typedef vector3d *(*vectorOp)(vector3d *out, const vector3d *a, const vector3d *b);
// Shared body of the two-operand functions; all three handles are resolved before anything is
// written, so a failure leaves the result as it was. The copies matter most for the cross product,
// where each output component mixes several input components. With v = (1, 0, 0) and w = (0, 1,
// 0), storing v x w into v gives (0, 0, 1), because op reads the saved x and not the half-written
// v.
static void binaryOp(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2, vectorOp op) {
  point3dDef *r = zkmVector(m, result), *a = zkmVector(m, v1), *b = zkmVector(m, v2);
  if (!r || !a || !b) return;
  vector3d x = a->local, y = b->local;
  op(&r->local, &x, &y);
}

// The order of the operands counts: exchanging v1 and v2 reverses the direction of the result.
void zksVector3dCross(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2) {
  binaryOp(m, result, v1, v2, vectorCross);
}

void zksVector3dAdd(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2) {
  binaryOp(m, result, v1, v2, vectorAdd);
}

// Subtracts v2 from v1, in that order. It also serves scripts as point3dDisplacement: p1.x = 5 and
// p2.x = 2 give 3, the step that leads from p2 to p1.
void zksVector3dSub(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2) {
  binaryOp(m, result, v1, v2, vectorSub);
}

// Each component is chosen separately, so the result may equal neither operand: (1, 5, 2) and (3,
// 4, 2) give (1, 4, 2). Together with zksVector3dMax this can grow a bounding box point by point,
// using the box corner as both operand and result.
void zksVector3dMin(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2) {
  binaryOp(m, result, v1, v2, vectorMin);
}

void zksVector3dMax(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2) {
  binaryOp(m, result, v1, v2, vectorMax);
}

// For directions: the translation of the matrix has no effect. With a matrix that only moves by
// (10, 0, 0), the vector (1, 2, 3) stays (1, 2, 3), whereas zksPoint3dTransform turns the same
// numbers into (11, 2, 3).
void zksVector3dTransform(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t mat) {
  point3dDef *r = zkmVector(m, result), *v = zkmVector(m, a);
  matrix3d *t = zkmMatrix(m, mat);
  if (!r || !v || !t) return;
  vector3d in = v->local;
  vectorTransform(&r->local, &in, t);
}

// For positions: rotation and translation both apply. Vectors and points are the same kind of
// object to the host, so it is the choice of function, not the handle, that decides whether the
// translation counts.
void zksPoint3dTransform(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t mat) {
  point3dDef *r = zkmVector(m, result), *p = zkmVector(m, a);
  matrix3d *t = zkmMatrix(m, mat);
  if (!r || !p || !t) return;
  point3d in = p->local;
  pointTransform(&r->local, &in, t);
}

/* ---- matrices ---- */

uint32_t zksMatrix3dNew(scriptMachineDef *m) { return zkmMatrixNew(m, NULL); }

// The angles are whole degrees and are handed on as given, with no range check here.
uint32_t zksMatrix3dNewRotate(scriptMachineDef *m, int32_t alpha, int32_t beta, int32_t gamma) {
  matrix3d r = {};
  /* the object library brings each angle into 0..359 */
  makeRotateMatrix(&r, alpha, beta, gamma);
  return zkmMatrixNew(m, &r);
}

// An axis that does not resolve gives 0 and no matrix is made. The axis is only read, so the
// script keeps it and may free it afterwards.
uint32_t zksMatrix3dNewAxeRotate(scriptMachineDef *m, uint32_t axe, int32_t angle) {
  point3dDef *a = zkmVector(m, axe);
  if (!a) return 0;
  matrix3d r;
  axeRotate(&a->local, angle, &r);
  return zkmMatrixNew(m, &r);
}

// Starts from the identity because addScaleMatrix works on the matrix it is given; an unset one
// would carry its leftover contents into the result.
uint32_t zksMatrix3dNewScale(scriptMachineDef *m, float sx, float sy, float sz) {
  matrix3d r = matrixUnit;
  addScaleMatrix(&r, sx, sy, sz);
  return zkmMatrixNew(m, &r);
}

// One component that is infinite or not a number is enough to reject the whole vector.
static bool finiteVector(const vector3d *v) { return isfinite(v->x) && isfinite(v->y) && isfinite(v->z); }

// Two kinds of bad input end differently: a handle that does not resolve gives 0, while unusable
// numbers give a new identity matrix that the script owns like any other. The separate test of the
// dot product is needed because finite components can still overflow: two directions of (1e20, 0,
// 0) multiply to 1e40, beyond the float limit of about 3.4e38.
uint32_t zksMatrix3dMoveTo(scriptMachineDef *m, uint32_t orgPos, uint32_t orgDir, uint32_t endPos, uint32_t endDir) {
  point3dDef *op = zkmVector(m, orgPos), *od = zkmVector(m, orgDir);
  point3dDef *ep = zkmVector(m, endPos), *ed = zkmVector(m, endDir);
  if (!op || !od || !ep || !ed) return 0;
  // Set before the test, so that skipping matrixMoveTo leaves a complete matrix to return.
  matrix3d r = matrixUnit;
  /* Directions or positions that are not numbers, or so large that their
     product is not, have no move: the identity, as when no rotation axis
     exists (the angle between the directions would be no number). */
  if (finiteVector(&op->local) && finiteVector(&od->local) && finiteVector(&ep->local) && finiteVector(&ed->local) &&
      isfinite(vectorDot(&od->local, &ed->local)))
    matrixMoveTo(&op->local, &od->local, &ep->local, &ed->local, &r);
  return zkmMatrixNew(m, &r);
}

// As with vectors, a handle that does not resolve must stop here, since zkmMatrixNew given null
// makes an identity matrix instead of failing.
uint32_t zksMatrix3dDup(scriptMachineDef *m, uint32_t mat) {
  matrix3d *t = zkmMatrix(m, mat);
  if (!t) return 0;
  matrix3d copy = *t;
  return zkmMatrixNew(m, &copy);
}

void zksMatrix3dFree(scriptMachineDef *m, uint32_t mat) {
  if (zkmMatrix(m, mat)) zksFreeObject(m, mat, RM_KIND_ZKM_MATRIX);
}

// Elements are numbered row by row, four to a row: pos 7 is m[1][3], from 7 / 4 = 1 and 7 % 4 = 3.
// The lower bound is needed as well as the upper one, because -1 / 4 is 0 and -1 % 4 is -1 in C++,
// which would index before the row.
float zksMatrix3dGetElem(scriptMachineDef *m, uint32_t mat, int32_t pos) {
  matrix3d *t = zkmMatrix(m, mat);
  return t && pos >= 0 && pos < 12 ? t->m[pos / 4][pos % 4] : 0;
}

// Uses the numbering of zksMatrix3dGetElem and drops a write outside 0 to 11. Setting single
// elements can leave a matrix that is no longer a rotation with a translation, which
// zksMatrix3dInvert relies on.
void zksMatrix3dSetElem(scriptMachineDef *m, uint32_t mat, int32_t pos, float v) {
  matrix3d *t = zkmMatrix(m, mat);
  if (t && pos >= 0 && pos < 12) t->m[pos / 4][pos % 4] = v;
}

typedef matrix3d *(*matrixOp)(matrix3d *out, const matrix3d *a, const matrix3d *b);
// Both operands are copied whole, since each element of a product draws on several elements of a
// and b. Passing the same handle as result and operand therefore multiplies the old values.
static void matrixProduct(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t b, matrixOp op) {
  matrix3d *r = zkmMatrix(m, result), *x = zkmMatrix(m, a), *y = zkmMatrix(m, b);
  if (!r || !x || !y) return;
  matrix3d first = *x, second = *y;
  op(r, &first, &second);
}

// Meant for matrices applied to vectors; use zksMatrix3d4x4Mul when the translations must be
// combined too. In both, exchanging a and b generally changes the result.
void zksMatrix3d3x3Mul(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t b) {
  matrixProduct(m, result, a, b, matrix3x3Mul);
}

void zksMatrix3d4x4Mul(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t b) {
  matrixProduct(m, result, a, b, matrix4x4Mul);
}

// Overwrites the matrix, so duplicate it first if the original is still needed. The input must be
// built from rotations and translations: a matrix from zksMatrix3dNewScale with factors such as 2,
// 2, 2 does not qualify.
void zksMatrix3dInvert(scriptMachineDef *m, uint32_t mat) {
  matrix3d *t = zkmMatrix(m, mat);
  if (t) invertTransform(t);
}

// Useful after a long chain of products, where rounding slowly pulls the matrix away from a pure
// rotation and translation.
void zksMatrix3dNormalise(scriptMachineDef *m, uint32_t mat) {
  matrix3d *t = zkmMatrix(m, mat);
  if (t) matrixNorm(t);
}

/* ---- registration ---- */

static char *displayVector(scriptMachineDef *m, const char *name, int value) {
  // The machine passes the variable as a plain int; the cast turns it back into the handle it
  // holds. When it does not resolve, the text is built with value 0 and zero coordinates, so p is
  // never read while null.
  point3dDef *p = zkmVector(m, (uint32_t)value);
  return zkmDisplayText(name, p ? value : 0, "%s\n  x = %g\n  y = %g\n  z = %g", name, p ? p->local.x : 0.0,
                        p ? p->local.y : 0.0, p ? p->local.z : 0.0);
}

// Each entry ties a host function to its script declaration and help text. The declared parameters
// must match the host function's in order and type, leaving out the leading machine argument.
// Script names need not follow the host names: zksVector3dLen is vector3dLength to a script.
static const zkmFuncDef vectorFuncs[] = {
    {ZKS_HOST(zksVector3dNew), "extern funcdef vector3d vector3dNew(void);", "Creates a new vector (0, 0, 0)."},
    {ZKS_HOST(zksVector3dDup), "extern funcdef vector3d vector3dDup(vector3d v);", "Creates a copy of the vector v."},
    {ZKS_HOST(zksVector3dFree), "extern funcdef void vector3dFree(vector3d v);",
     "Frees a vector created by vector3dNew or vector3dDup."},
    {ZKS_HOST(zksVector3dCopy), "extern funcdef void vector3dCopy(vector3d dst, vector3d src);",
     "Copies src into dst."},
    {ZKS_HOST(zksVector3dGetX), "extern funcdef float vector3dGetX(vector3d v);", "Returns the x component."},
    {ZKS_HOST(zksVector3dGetY), "extern funcdef float vector3dGetY(vector3d v);", "Returns the y component."},
    {ZKS_HOST(zksVector3dGetZ), "extern funcdef float vector3dGetZ(vector3d v);", "Returns the z component."},
    {ZKS_HOST(zksVector3dSetX), "extern funcdef void vector3dSetX(vector3d v, float x);", "Sets the x component."},
    {ZKS_HOST(zksVector3dSetY), "extern funcdef void vector3dSetY(vector3d v, float y);", "Sets the y component."},
    {ZKS_HOST(zksVector3dSetZ), "extern funcdef void vector3dSetZ(vector3d v, float z);", "Sets the z component."},
    {ZKS_HOST(zksVector3dLen), "extern funcdef float vector3dLength(vector3d v);", "Returns the length of the vector."},
    {ZKS_HOST(zksVector3dNormalise), "extern funcdef void vector3dNormalise(vector3d v);",
     "Normalizes a vector (v.length = 1)"},
    {ZKS_HOST(zksVector3dNeg), "extern funcdef void vector3dNeg(vector3d v);", "v = -v"},
    {ZKS_HOST(zksVector3dScale), "extern funcdef void vector3dScale(vector3d v, float s);",
     "Multiplies the components by s."},
    {ZKS_HOST(zksVector3dDot), "extern funcdef float vector3dDot(vector3d v1, vector3d v2);",
     "Returns the dot product of v1 and v2."},
    {ZKS_HOST(zksVector3dCross), "extern funcdef void vector3dCross(vector3d result, vector3d v1, vector3d v2);",
     "Sets the result vector with the cross product of v1 and v2."},
    {ZKS_HOST(zksVector3dAdd), "extern funcdef void vector3dAdd(vector3d result, vector3d v1, vector3d v2);",
     "result = v1 + v2"},
    {ZKS_HOST(zksVector3dSub), "extern funcdef void vector3dSub(vector3d result, vector3d v1, vector3d v2);",
     "result = v1 - v2"},
    {ZKS_HOST(zksVector3dMin), "extern funcdef void vector3dMin(vector3d result, vector3d v1, vector3d v2);",
     "Sets the result vector with the minimum, on each components) of the vector v1 and v2"},
    {ZKS_HOST(zksVector3dMax), "extern funcdef void vector3dMax(vector3d result, vector3d v1, vector3d v2);",
     "Sets the result vector with the maximum, on each components) of the vector v1 and v2"},
};

// Points reuse the vector functions under point3d declarations, so the distinction between the two
// exists only in the script's types. That is why zksVector3dSub appears twice: point minus vector
// gives a point, point minus point gives a vector. A change to a shared function affects both
// libraries.
static const zkmFuncDef pointFuncs[] = {
    {ZKS_HOST(zksVector3dNew), "extern funcdef point3d point3dNew(void);", "Creates a new point (0, 0, 0)."},
    {ZKS_HOST(zksVector3dDup), "extern funcdef point3d point3dDup(point3d v);", "Creates a copy of the point v."},
    {ZKS_HOST(zksVector3dFree), "extern funcdef void point3dFree(point3d p);",
     "Frees a point created by point3dNew or point3dDup."},
    {ZKS_HOST(zksVector3dCopy), "extern funcdef void point3dCopy(point3d dst, point3d src);", "Copies src into dst."},
    {ZKS_HOST(zksVector3dGetX), "extern funcdef float point3dGetX(point3d v);", "Returns the x coordinate."},
    {ZKS_HOST(zksVector3dGetY), "extern funcdef float point3dGetY(point3d v);", "Returns the y coordinate."},
    {ZKS_HOST(zksVector3dGetZ), "extern funcdef float point3dGetZ(point3d v);", "Returns the z coordinate."},
    {ZKS_HOST(zksVector3dSetX), "extern funcdef void point3dSetX(point3d v, float x);", "Sets the x coordinate."},
    {ZKS_HOST(zksVector3dSetY), "extern funcdef void point3dSetY(point3d v, float y);", "Sets the y coordinate."},
    {ZKS_HOST(zksVector3dSetZ), "extern funcdef void point3dSetZ(point3d v, float z);", "Sets the z coordinate."},
    {ZKS_HOST(zksVector3dNeg), "extern funcdef void point3dNeg(point3d p);", "p = -p"},
    {ZKS_HOST(zksVector3dScale), "extern funcdef void point3dScale(point3d p, float s);",
     "Multiplies the coordinates by s."},
    {ZKS_HOST(zksVector3dAdd), "extern funcdef void point3dAdd(point3d result, point3d p, vector3d v);",
     "result = p + v (moves the point)"},
    {ZKS_HOST(zksVector3dSub), "extern funcdef void point3dSub(point3d result, point3d p, vector3d v);",
     "result = p - v"},
    {ZKS_HOST(zksVector3dSub), "extern funcdef void point3dDisplacement(vector3d result, point3d p1, point3d p2);",
     "result = p1 - p2, the displacement from p2 to p1"},
    {ZKS_HOST(zksVector3dMin), "extern funcdef void point3dMin(point3d result, point3d p1, point3d p2);",
     "Sets the result point with the minimum, on each coordinate, of p1 and p2"},
    {ZKS_HOST(zksVector3dMax), "extern funcdef void point3dMax(point3d result, point3d v1, point3d v2);",
     "Sets the result point with the maximum, on each coordinate, of v1 and v2"},
};

// The two transform functions stand here, not with vectors and points, because their declarations
// also name matrix3d.
static const zkmFuncDef matrixFuncs[] = {
    {ZKS_HOST(zksMatrix3dNew), "extern funcdef matrix3d matrix3dNew(void);", "Creates an identity matrix."},
    {ZKS_HOST(zksMatrix3dNewRotate), "extern funcdef matrix3d matrix3dNewEuler(int alpha, int beta, int gamma);",
     "Creates a rotation matrix from three angles in degree."},
    {ZKS_HOST(zksMatrix3dNewAxeRotate), "extern funcdef matrix3d matrix3dNewAxeRotate(vector3d axe, int angle);",
     "Creates a rotation matrix. angle is in degree."},
    {ZKS_HOST(zksMatrix3dNewScale), "extern funcdef matrix3d matrix3dNewScale(float sx, float sy, float sz);",
     "Creates a scale matrix."},
    {ZKS_HOST(zksMatrix3dMoveTo),
     "extern funcdef matrix3d matrix3dNewMove(point3d orgPos, vector3d orgDir, point3d endPos, vector3d endDir);",
     "Creates the matrix that moves orgPos to endPos and turns orgDir to endDir."},
    {ZKS_HOST(zksMatrix3dDup), "extern funcdef matrix3d matrix3dDup(matrix3d m);", "Creates a copy of the matrix m."},
    {ZKS_HOST(zksMatrix3dFree), "extern funcdef void matrix3dFree(matrix3d m);", "Frees a matrix."},
    {ZKS_HOST(zksMatrix3dGetElem), "extern funcdef float matrix3dGetElem(matrix3d m, int pos);",
     "Returns the element pos (0 to 11) of the matrix."},
    {ZKS_HOST(zksMatrix3dSetElem), "extern funcdef void matrix3dSetElem(matrix3d m, int pos, float v);",
     "Sets the element pos (0 to 11) of the matrix."},
    {ZKS_HOST(zksMatrix3d3x3Mul), "extern funcdef void matrix3dMul3x3(matrix3d result, matrix3d a, matrix3d b);",
     "Composes the 2 vector transformations a and b. the result matrix must not be a or b."},
    {ZKS_HOST(zksMatrix3d4x4Mul), "extern funcdef void matrix3dMul4x4(matrix3d result, matrix3d a, matrix3d b);",
     "Composes the 2 point transformations a and b. the result matrix must not be a or b."},
    {ZKS_HOST(zksMatrix3dInvert), "extern funcdef void matrix3dInvert(matrix3d m);",
     "Invert the matrix. This function works only if the matrix m is an arbitrary composition of rotations and "
     "translations"},
    {ZKS_HOST(zksMatrix3dNormalise), "extern funcdef void matrix3dNormalise(matrix3d m);",
     "Normalizes the matrix (ensure that the matrix is a composition of rotations and translations)"},
    {ZKS_HOST(zksVector3dTransform), "extern funcdef void vector3dTransform(vector3d result, vector3d a, matrix3d m);",
     "Applies the rotation of m to a (the translation is not applied)."},
    {ZKS_HOST(zksPoint3dTransform), "extern funcdef void point3dTransform(point3d result, point3d a, matrix3d m);",
     "Applies the matrix m to the point a."},
};

// The order of the sections matters: point declarations use vector3d, and matrix declarations use
// both vector3d and point3d, so each type is registered before a later table names it. Within a
// section the type likewise comes before its functions and containers, and each opened
// documentation section is closed before the next begins.
int zkscriptSetVector3dLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmVector", "   3D Vectors");
  zkScriptRegisterType(m, "extern typedef vector3d;", "Defines a 3D vector", displayVector);
  ZKM_REGISTER_FUNCS(m, vectorFuncs);
  zkmRegisterContainers(m, "vector3d");
  zksDocClose(m);

  zkmDocSection(m, "zkmPoints", "   3D Points");
  // Takes the same display function as vectors, since a point handle resolves through zkmVector
  // too.
  zkScriptRegisterType(m, "extern typedef point3d;", "Defines a 3D points", displayVector);
  ZKM_REGISTER_FUNCS(m, pointFuncs);
  zkmRegisterContainers(m, "point3d");
  zksDocClose(m);

  zkmDocSection(m, "zkmMatrix", "   3D Matrixes");
  // No display function is given for matrices, unlike the two types above.
  zkScriptRegisterType(m, "extern typedef matrix3d;", "Defines a 3D Matrix", NULL);
  ZKM_REGISTER_FUNCS(m, matrixFuncs);
  int result = zkmRegisterContainers(m, "matrix3d");
  zksDocClose(m);
  return result;
}
