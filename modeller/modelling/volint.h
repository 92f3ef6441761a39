/* Mass properties of a closed mesh of uniform density: mass, centre of mass
   and inertia tensor about the centre, by reducing the volume integrals to
   integrals over the faces' projections (divergence theorem, then Green's
   theorem). The integrals keep their working values in a record of the
   caller (volumeIntDef), so computations do not share state. */
#ifndef VOLINT_H
#define VOLINT_H

#include "3d.h"

/* The result, owned by the caller (gFree). */
typedef struct {
  float density;
  float mass;          /* density x volume */
  point3dDef centre;   /* centre of mass in local; the rest of the record is zero */
  float inertia[3][3]; /* about the centre: xx xy xz / yx yy yz / zx zy zz */
} massPropertiesDef;

/* The working values of one computation, in double precision. */
typedef struct {
  int alpha, beta, gamma;                                   /* gamma: the axis of the face normal's largest component */
  double P1, Pa, Pb, Paa, Pab, Pbb, Paaa, Paab, Pabb, Pbbb; /* projection integrals */
  double Fa, Fb, Fc, Faa, Fbb, Fcc, Faaa, Fbbb, Fccc, Faab, Fbbc, Fcca; /* face integrals */
  double T0, T1[3], T2[3], TP[3];                                       /* volume integrals */
} volumeIntDef;

/* The mass properties for the density. Meaningful for a closed mesh of
   planar faces whose unit normals point outwards (inward faces give a
   negative volume). Faces of fewer than three corners or with a zero normal
   add nothing; a mesh enclosing no volume gives mass 0 with the centre at
   the origin and the tensor about it. None for none. */
massPropertiesDef *obj3dMassProperties(const obj3dDef *object, float density);
/* T0, T1, T2 and TP of the whole mesh into the record. */
void compVolumeIntegrals(volumeIntDef *work, const obj3dDef *object);
/* The face integrals of one face (its axes set in the record first). */
void compFaceIntegrals(volumeIntDef *work, const obj3dDef *object, const face3dDef *face);
/* The projection integrals of one face on the record's alpha-beta plane. */
void compProjectionIntegrals(volumeIntDef *work, const obj3dDef *object, const face3dDef *face);

#endif
