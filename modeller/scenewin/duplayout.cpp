/* The duplicate layouts: the positions of each pattern and the copies made there. */
#include <math.h>

#include "3dproject.h"
#include "csg3d.h"
#include "dupwin.h"
#include "fixed.h"
#include "objops.h"
#include "util.h"
#include "zkmem.h"

/* A whole degree 0..359 of an angle, truncated toward zero; what is not a
   finite number reads as 0. */
static int wholeDegree(float value) {
  // Tested first because converting a NaN or an infinity to int is undefined. The remainder keeps
  // the sign of the angle, so a negative one is raised by a full turn: -90.7 truncates to -90 and
  // gives 270, while 360 gives 0.
  if (!isfinite(value)) return 0;
  int degree = (int)fmod(trunc((double)value), 360.0);
  return degree < 0 ? degree + 360 : degree;
}

// The last of n positions lands on the end value: -10 to 10 with n = 5 steps by 5. With n = 1 the
// step is only ever multiplied by 0, and the test avoids a division by zero.
static float linearStep(float from, float to, int n) { return n >= 2 ? (to - from) / (float)(n - 1) : to - from; }
// Divides by n, not n - 1, so that a full turn does not put two copies at the same angle: 0 to 360
// with n = 4 gives 0, 90, 180, 270.
static float angularStep(float from, float to, int n) { return (to - from) / (float)n; }

static int atLeastOne(int n) { return n < 1 ? 1 : n; }

/* One walk over the positions of a layout. Without a visit function it
   only counts and draws nothing from the generator. It stops once the count
   passes limit. */
typedef void (*dupVisitFn)(const vector3d *offset, void *user);

// State of one walk: r scales the jitter, user is handed to visit as it is, and count ends at
// limit + 1 when the walk was cut short.
typedef struct {
  float r;
  dupVisitFn visit;
  void *user;
  long long count, limit;
} dupWalkDef;

/* R times a fresh draw in -1 .. 1 (no draw while counting). */
static float jitter(dupWalkDef *walk) {
  if (!walk->visit) return 0;
  // A draw of 15000 becomes 5000 / 10000, so half of r is added.
  return walk->r * (float)((double)(zkRand() % 20001 - 10000) / 10000.0);
}

/* Counts a position whose coordinates were computed in order x, y, z;
   returns 0 once the walk must stop. */
static int emit(dupWalkDef *walk, float x, float y, float z) {
  walk->count++;
  if (walk->visit) {
    vector3d v = {x, y, z};
    walk->visit(&v, walk->user);
  }
  return walk->count <= walk->limit;
}

/* Each helper computes the jittered coordinates in the order x, y, z
   before the position is counted. */
static int emitJittered(dupWalkDef *walk, float x, float y, float z, int jitterZ) {
  // Separate statements fix the order of the random draws; within one argument list C++ would
  // leave that order open.
  float jx = x + jitter(walk);
  float jy = y + jitter(walk);
  float jz = jitterZ ? z + jitter(walk) : z;
  return emit(walk, jx, jy, jz);
}

// Counting and making both go through this walk, so the announced number and the copies agree;
// jitter shifts positions but adds none. The three components of f and t change meaning with the
// layout: angle, elevation, radius for the sphere; angle, radius, height for the cylinder.
static void walkLayout(dupWalkDef *walk, int layout, const vector3d *f, const vector3d *t, int nx, int ny, int nz) {
  nx = atLeastOne(nx);
  ny = atLeastOne(ny);
  nz = atLeastOne(nz);
  switch (layout) {
    case DUP_LAYOUT_CUBE: {
      float sx = linearStep(f->x, t->x, nx), sy = linearStep(f->y, t->y, ny), sz = linearStep(f->z, t->z, nz);
      for (int i = 0; i < nx; i++)
        for (int j = 0; j < ny; j++)
          for (int k = 0; k < nz; k++)
            if (!emitJittered(walk, f->x + (float)i * sx, f->y + (float)j * sy, f->z + (float)k * sz, 1)) return;
      return;
    }
    case DUP_LAYOUT_SPHERE: {
      float sx = angularStep(f->x, t->x, nx), sy = linearStep(f->y, t->y, ny), sz = linearStep(f->z, t->z, nz);
      for (int k = 0; k < nz; k++) {
        float r = f->z + (float)k * sz;
        // A first shell of radius zero has all its points at the origin, so it counts as one
        // position whatever nx and ny are.
        if (f->z == 0.0f && k == 0) {
          if (!emitJittered(walk, 0, 0, 0, 1)) return;
          continue;
        }
        // With elevations -90 to 90, ny = 3 and nx = 4, the rows read 270, 0 and 90 degrees: 1 + 4
        // + 1 = 6 positions for the shell.
        for (int j = 0; j < ny; j++) {
          int b = wholeDegree(f->y + (float)j * sy);
          for (int i = 0; i < nx; i++) {
            int a = wholeDegree(f->x + (float)i * sx);
            if (!emitJittered(walk, r * floatCos(b) * floatCos(a), r * floatCos(b) * floatSin(a), r * floatSin(b), 1))
              return;
            if (b == 90 || b == 270) break; /* one position at each pole */
          }
        }
      }
      return;
    }
    case DUP_LAYOUT_CYLINDER:
    case DUP_LAYOUT_CIRCLE: {
      // The circle is a cylinder with one layer at height 0; its z range and nz are not used, and
      // z gets no jitter.
      int cylinder = layout == DUP_LAYOUT_CYLINDER;
      float sx = angularStep(f->x, t->x, nx), sy = linearStep(f->y, t->y, ny);
      float sz = cylinder ? linearStep(f->z, t->z, nz) : 0;
      int layers = cylinder ? nz : 1;
      for (int k = 0; k < layers; k++)
        for (int j = 0; j < ny; j++)
          for (int i = 0; i < nx; i++) {
            if (f->y == 0.0f && j == 0 && i > 0) break; /* a zero radius: one position */
            int a = wholeDegree(f->x + (float)i * sx);
            float r = f->y + (float)j * sy;
            if (!emitJittered(walk, r * floatCos(a), r * floatSin(a), cylinder ? f->z + (float)k * sz : 0, cylinder))
              return;
          }
      return;
    }
    case DUP_LAYOUT_RECTANGLE: {
      float sx = linearStep(f->x, t->x, nx), sy = linearStep(f->y, t->y, ny);
      for (int i = 0; i < nx; i++)
        for (int j = 0; j < ny; j++)
          if (!emitJittered(walk, f->x + (float)i * sx, f->y + (float)j * sy, 0, 0)) return;
      return;
    }
    case DUP_LAYOUT_LINE: {
      float sx = linearStep(f->x, t->x, nx);
      for (int i = 0; i < nx; i++) {
        // Only x is jittered here, so a position costs one draw instead of three.
        float x = f->x + (float)i * sx + jitter(walk);
        if (!emit(walk, x, 0, 0)) return;
      }
      return;
    }
    default: return;
  }
}

int modelerWinDupCount(int layout, const vector3d *from, const vector3d *to, int nx, int ny, int nz) {
  dupWalkDef walk = {0, NULL, NULL, 0, DUP_MAX_POSITIONS};
  walkLayout(&walk, layout, from, to, nx, ny, nz);
  return (int)walk.count;
}

typedef struct {
  listDef *objects;
  listDef *copies;
  dupCopyFn copy;
  dupMoveFn move;
} dupMakeDef;

static void makeCopies(const vector3d *offset, void *user) {
  dupMakeDef *make = (dupMakeDef *)user;
  for (listDef *n = make->objects; n; n = n->next) {
    void *copy = make->copy(n->element);
    make->move(copy, offset);
    addElem(&make->copies, copy);
  }
}

listDef *modelerWinDup(listDef *objects, int layout, const vector3d *from, const vector3d *to, int nx, int ny, int nz,
                       int *count, float r, dupCopyFn copy, dupMoveFn move) {
  *count = modelerWinDupCount(layout, from, to, nx, ny, nz);
  long long elements = nbElem(objects);
  // Refused before anything is copied: 400 positions of 300 elements would be 120000. The product
  // is taken in long long so that it cannot wrap. A count cut short at the limit plus one fails
  // here too as soon as there is one element.
  if ((long long)*count * elements > DUP_MAX_POSITIONS) return NULL;
  dupMakeDef make = {objects, NULL, copy, move};
  dupWalkDef walk = {r, makeCopies, &make, 0, DUP_MAX_POSITIONS};
  walkLayout(&walk, layout, from, to, nx, ny, nz);
  return make.copies;
}

static void translation(matrix3d *m, const vector3d *offset) {
  matrixSetUnit(m);
  // The offset goes into the fourth column of the unit matrix, which leaves rotation and scale
  // alone.
  m->m[0][3] = offset->x;
  m->m[1][3] = offset->y;
  m->m[2][3] = offset->z;
}

void *dupWinCopyMesh(const void *mesh) { return dupObj3d((const obj3dDef *)mesh); }

void dupWinMoveMesh(void *mesh, const vector3d *offset) {
  matrix3d m;
  translation(&m, offset);
  transformObject((obj3dDef *)mesh, &m);
}

void *dupWinCopyEditObj(const void *obj) { return dupEditObj3d((const editObj3dDef *)obj); }

void dupWinMoveEditObj(void *obj, const vector3d *offset) {
  matrix3d m;
  translation(&m, offset);
  editObj3dTransform((editObj3dDef *)obj, &m);
}
