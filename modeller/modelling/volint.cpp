/* Mass properties of closed meshes: projection, face and volume integrals. */
#include "volint.h"

#include <math.h>
#include <string.h>

#include "zkmem.h"

// Widens the coordinate before any arithmetic, so that differences and fourth powers are formed in
// double.
static double component(const vector3d *v, int axis) { return (double)vectorVal(v, axis); }

// Integrates 1, a, b and their products up to the third degree over the projected polygon by
// summing one term per edge. The caller must have set alpha and beta and checked the corner
// indices. The sign follows the winding: the unit square run counterclockwise gives P1 = 1,
// clockwise -1.
void compProjectionIntegrals(volumeIntDef *w, const obj3dDef *object, const face3dDef *face) {
  w->P1 = w->Pa = w->Pb = w->Paa = w->Pab = w->Pbb = w->Paaa = w->Paab = w->Pabb = w->Pbbb = 0;
  for (int i = 0; i < face->nbPoints; i++) {
    const vector3d *p0 = &object->points[face->points[i]].local;
    // The modulo joins the last corner to the first; the edge sums equal area integrals only for a
    // closed outline.
    const vector3d *p1 = &object->points[face->points[(i + 1) % face->nbPoints]].local;
    double a0 = component(p0, w->alpha), b0 = component(p0, w->beta);
    double a1 = component(p1, w->alpha), b1 = component(p1, w->beta);
    double da = a1 - a0, db = b1 - b0;
    double a0_2 = a0 * a0, a0_3 = a0_2 * a0, a0_4 = a0_3 * a0;
    double b0_2 = b0 * b0, b0_3 = b0_2 * b0, b0_4 = b0_3 * b0;
    double a1_2 = a1 * a1, a1_3 = a1_2 * a1, b1_2 = b1 * b1, b1_3 = b1_2 * b1;
    double C1 = a1 + a0;
    // Each sum extends the one before: Ca is a1^2 + a1 a0 + a0^2, Caa the same pattern in cubes.
    // For the edge (1, 0) to (1, 1), Ca = 3 and db = 1, which the division by 6 turns into Pa =
    // 1/2 for the unit square.
    double Ca = a1 * C1 + a0_2, Caa = a1 * Ca + a0_3, Caaa = a1 * Caa + a0_4;
    double Cb = b1 * (b1 + b0) + b0_2, Cbb = b1 * Cb + b0_3, Cbbb = b1 * Cbb + b0_4;
    double Cab = 3 * a1_2 + 2 * a1 * a0 + a0_2, Kab = a1_2 + 2 * a1 * a0 + 3 * a0_2;
    double Caab = a0 * Cab + 4 * a1_3, Kaab = a1 * Kab + 4 * a0_3;
    double Cabb = 4 * b1_3 + 3 * b1_2 * b0 + 2 * b1 * b0_2 + b0_3;
    double Kabb = b1_3 + 2 * b1_2 * b0 + 3 * b1 * b0_2 + 4 * b0_3;
    w->P1 += db * C1;
    w->Pa += db * Ca;
    w->Paa += db * Caa;
    w->Paaa += db * Caaa;
    w->Pb += da * Cb;
    w->Pbb += da * Cbb;
    w->Pbbb += da * Cbbb;
    w->Pab += db * (b1 * Cab + b0 * Kab);
    w->Paab += db * (b1 * Caab + b0 * Kaab);
    w->Pabb += da * (a1 * Cabb + a0 * Kabb);
  }
  w->P1 /= 2;
  w->Pa /= 6;
  w->Paa /= 12;
  w->Paaa /= 20;
  // Sums weighted by da instead of db run the other way round in Green's theorem, hence the
  // negative divisors.
  w->Pb /= -6;
  w->Pbb /= -12;
  w->Pbbb /= -20;
  w->Pab /= 24;
  w->Paab /= 60;
  w->Pabb /= -60;
}

// Lifts the projection integrals back onto the face, replacing c by -(nA a + nB b + plane) / nC.
// This needs face->D to equal the normal's dot product with any point of the face, so both must be
// current when vertices have moved.
void compFaceIntegrals(volumeIntDef *w, const obj3dDef *object, const face3dDef *face) {
  compProjectionIntegrals(w, object, face);
  const vector3d *n = &face->normal.local;
  double nA = component(n, w->alpha), nB = component(n, w->beta), plane = -(double)face->D;
  // The signed reciprocal also cancels the winding: a face looking down gamma has a negative P1
  // and a negative k1. With gamma the largest part of a unit normal, k1 is at most about 1.74 in
  // size.
  double k1 = 1 / component(n, w->gamma), k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
  double nA2 = nA * nA, nB2 = nB * nB;
  w->Fa = k1 * w->Pa;
  w->Fb = k1 * w->Pb;
  w->Fc = -k2 * (nA * w->Pa + nB * w->Pb + plane * w->P1);
  w->Faa = k1 * w->Paa;
  w->Fbb = k1 * w->Pbb;
  w->Fcc = k3 * (nA2 * w->Paa + 2 * nA * nB * w->Pab + nB2 * w->Pbb +
                 plane * (2 * (nA * w->Pa + nB * w->Pb) + plane * w->P1));
  w->Faaa = k1 * w->Paaa;
  w->Fbbb = k1 * w->Pbbb;
  w->Fccc = -k4 * (nA2 * nA * w->Paaa + 3 * nA2 * nB * w->Paab + 3 * nA * nB2 * w->Pabb + nB2 * nB * w->Pbbb +
                   3 * plane * (nA2 * w->Paa + 2 * nA * nB * w->Pab + nB2 * w->Pbb) +
                   plane * plane * (3 * (nA * w->Pa + nB * w->Pb) + plane * w->P1));
  w->Faab = k1 * w->Paab;
  w->Fbbc = -k2 * (nA * w->Pabb + nB * w->Pbbb + plane * w->Pbb);
  w->Fcca = k3 * (nA2 * w->Paaa + 2 * nA * nB * w->Paab + nB2 * w->Pabb +
                  plane * (2 * (nA * w->Paa + nB * w->Pab) + plane * w->Pa));
}

/* Whether the face can be integrated: three corners of the mesh and a
   normal that is not zero. */
static int integrable(const obj3dDef *object, const face3dDef *face) {
  const vector3d *n = &face->normal.local;
  if (face->nbPoints < 3 || (n->x == 0 && n->y == 0 && n->z == 0)) return 0;
  // One index out of range drops the whole face, before any vertex is read through it.
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] < 0 || face->points[k] >= object->nbPoints) return 0;
  return 1;
}

// Clears the totals itself, so the record needs no preparation, then turns each volume integral
// into a sum over faces weighted by a normal component.
void compVolumeIntegrals(volumeIntDef *w, const obj3dDef *object) {
  w->T0 = 0;
  for (int i = 0; i < 3; i++) w->T1[i] = w->T2[i] = w->TP[i] = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    if (!integrable(object, face)) continue;
    const vector3d *n = &face->normal.local;
    double nx = fabs((double)n->x), ny = fabs((double)n->y), nz = fabs((double)n->z);
    // Ties go to the later axis, which is just as large. As the zero normal is already excluded,
    // the division by this component is defined.
    w->gamma = nx > ny && nx > nz ? 0 : ny > nz ? 1 : 2;
    // Cyclic order keeps alpha, beta, gamma right-handed, so that winding and normal agree in
    // sign: gamma 1 gives alpha 2 and beta 0.
    w->alpha = (w->gamma + 1) % 3;
    w->beta = (w->alpha + 1) % 3;
    compFaceIntegrals(w, object, face);
    double nA = component(n, w->alpha), nB = component(n, w->beta), nC = component(n, w->gamma);
    // The volume uses the x direction alone, so this picks whichever integral belongs to x under
    // the current naming.
    w->T0 += (double)n->x * (w->alpha == 0 ? w->Fa : w->beta == 0 ? w->Fb : w->Fc);
    w->T1[w->alpha] += nA * w->Faa;
    w->T1[w->beta] += nB * w->Fbb;
    w->T1[w->gamma] += nC * w->Fcc;
    w->T2[w->alpha] += nA * w->Faaa;
    w->T2[w->beta] += nB * w->Fbbb;
    w->T2[w->gamma] += nC * w->Fccc;
    // TP[0], TP[1] and TP[2] collect xy, yz and zx: each axis is paired with the next in cyclic
    // order.
    w->TP[w->alpha] += nA * w->Faab;
    w->TP[w->beta] += nB * w->Fbbc;
    w->TP[w->gamma] += nC * w->Fcca;
  }
  // Undoes the factor from differentiating the squares and cubes. For the unit cube only the face
  // x = 1 adds to T1[0], giving 1 / 2.
  for (int i = 0; i < 3; i++) {
    w->T1[i] /= 2;
    w->T2[i] /= 3;
    w->TP[i] /= 2;
  }
}

massPropertiesDef *obj3dMassProperties(const obj3dDef *object, float density) {
  if (!object) return NULL;
  volumeIntDef w;
  memset(&w, 0, sizeof w);
  compVolumeIntegrals(&w, object);
  double rho = density, mass = rho * w.T0, c[3] = {0, 0, 0};
  /* no enclosed volume: the centre stays at the origin */
  if (w.T0 != 0)
    for (int i = 0; i < 3; i++) c[i] = w.T1[i] / w.T0;
  double I[3][3];
  // The totals are about the origin; the parallel axis theorem moves them to the centre. For the
  // unit cube: (1/3 + 1/3) - (1/4 + 1/4) = 1/6.
  I[0][0] = rho * (w.T2[1] + w.T2[2]) - mass * (c[1] * c[1] + c[2] * c[2]);
  I[1][1] = rho * (w.T2[2] + w.T2[0]) - mass * (c[2] * c[2] + c[0] * c[0]);
  I[2][2] = rho * (w.T2[0] + w.T2[1]) - mass * (c[0] * c[0] + c[1] * c[1]);
  // Products of inertia enter negated, so the shift is added. For the right tetrahedron: -1/120 +
  // 1/96 = 1/480.
  I[0][1] = I[1][0] = -rho * w.TP[0] + mass * c[0] * c[1];
  I[1][2] = I[2][1] = -rho * w.TP[1] + mass * c[1] * c[2];
  I[2][0] = I[0][2] = -rho * w.TP[2] + mass * c[2] * c[0];

  massPropertiesDef *result = (massPropertiesDef *)gMalloc((int)sizeof(massPropertiesDef));
  memset(result, 0, sizeof *result);
  result->density = density;
  // Narrowing waits until here, because far from the origin the tensor is a small difference of
  // large terms.
  result->mass = (float)mass;
  result->centre.local.x = (float)c[0];
  result->centre.local.y = (float)c[1];
  result->centre.local.z = (float)c[2];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) result->inertia[i][j] = (float)I[i][j];
  return result;
}
