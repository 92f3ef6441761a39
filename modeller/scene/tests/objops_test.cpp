// Operations on whole objects: rotation and scaling about a centre
// carrying the skeleton, the morph targets and the projectors with the
// mesh, the order the accumulated matrix composes in and the placing of an
// object (all judged by Eigen), mirroring, inverting, perturbing,
// triangulating, the bounding box, merging and splitting back (a property
// over random meshes) and the "csgmerge" chunk.
#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "3dproject.h"
#include "bone3d.h"
#include "morph3d.h"
#include "objops.h"
#include "txtproj.h"
#include "scenetest.h"

using ObjOps = SceneTest;
using Affine = Eigen::Transform<float, 3, Eigen::Affine>;

// Copies three rows of four: the fourth column is the translation and points are columns
// multiplied from the right. The bottom row 0 0 0 1 comes from Identity.
static Affine affineOf(const matrix3d &m) {
  Affine a = Affine::Identity();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) a.matrix()(r, c) = m.m[r][c];
  return a;
}

static Eigen::Vector3f eig(const vector3d &v) { return {v.x, v.y, v.z}; }

// Every vertex of the object against the Eigen transform of the original.
static void expectMovedBy(const editObj3dDef *obj, const obj3dDef *original, const Affine &t) {
  // A failed ASSERT leaves this helper but not the calling test; it is here because the loop
  // indexes both meshes with one count.
  ASSERT_EQ(obj->mesh.nbPoints, original->nbPoints);
  for (int i = 0; i < original->nbPoints; i++) {
    Eigen::Vector3f want = t * eig(original->points[i].local);
    // isApprox is relative to the lengths compared, so near the origin it would ask for almost
    // exact equality. The absolute distance in the second half accepts those vertices.
    EXPECT_TRUE(eig(obj->mesh.points[i].local).isApprox(want, 1e-4f) ||
                (eig(obj->mesh.points[i].local) - want).norm() < 1e-4f)
        << "vertex " << i << ": " << eig(obj->mesh.points[i].local).transpose() << " want " << want.transpose();
  }
}

// The start and the end of every bone, in preorder.
static std::vector<Eigen::Vector3f> boneEnds(const bone3dDef *bone) {
  std::vector<Eigen::Vector3f> ends;
  // The lambda is held in a std::function so that it can call itself by name. Preorder gives an
  // end the same index in two calls as long as the tree keeps its shape, which lets the rotation
  // test compare lists taken before and after a step.
  std::function<void(const bone3dDef *)> walk = [&](const bone3dDef *b) {
    ends.push_back(eig(b->center.local));
    // The end is derived, not stored: a stretch has to update both the length and the axis for it
    // to land in the right place.
    ends.push_back(eig(b->center.local) + b->length * eig(b->zAxis.local));
    for (int i = 0; i < b->nbSons; i++) walk(b->sons[i]);
  };
  walk(bone);
  return ends;
}

// A root down the mesh and two sons in different directions.
static void addSkeleton(editObj3dDef *obj) {
  obj->bones = newBone3d(&obj->mesh);
  point3dDef a = {}, b = {}, c = {};
  a.local = {0, 0, 4};
  b.local = {1, 2, 7};
  c.local = {-2, 0.5f, 5};
  addBone3d(obj->bones, &a, &b, "arm");
  // The hand is added under the root's first son and starts at b, where the arm ends, so a change
  // must travel down more than one level.
  addBone3d(obj->bones->sons[0], &b, &c, "hand");
}

// Runs the object through a list of steps and keeps the same product in Eigen beside it. Mesh and
// bones are compared after each step, so a failure points at the step that caused it; the
// accumulated matrix and the pivot are compared at the end.
TEST_F(ObjOps, RotationsAndScalingsTurnAboutTheGivenCentreAndComposeInOrder) {
  editObj3dDef *obj = addObject(gridMesh(3, 2), "a");
  // Done before the bones and the original are recorded, so expected starts at identity for them,
  // while the object's matrix also holds this move and is compared with it multiplied in on the
  // right.
  editObj3dTranslate(obj, 0, 0, 4);
  addSkeleton(obj);
  std::vector<Eigen::Vector3f> bones = boneEnds(obj->bones);
  obj3dDef *original = dupObj3d(&obj->mesh);
  vector3d centre = {1.5f, -2, 0.25f};
  Affine expected = Affine::Identity();
  // An entry with all three scales 1 is a rotation, any other a scaling. The list covers a plain
  // turn, an uneven stretch, angles outside 0 to 359 and a mirroring scale of -1.
  struct Step {
    int ax, ay, az;
    float sx, sy, sz;
  } steps[] = {{30, 0, 0, 1, 1, 1}, {0, 0, 0, 2, 0.5f, 3}, {-90, 450, 10, 1, 1, 1}, {0, 0, 0, -1, 1, 1}};
  for (const Step &s : steps) {
    Affine step = Affine::Identity();
    if (s.sx == 1 && s.sy == 1 && s.sz == 1) {
      matrix3d r = matrixUnit;
      // In C++ the remainder keeps the sign, so 360 is added before the second one: -90 stays -90,
      // becomes 270 and stays 270, while 450 gives 90, 450 and 90 again. The z angle goes in first
      // and negated, so az = 10 is passed as 350.
      makeRotateMatrix(&r, ((-s.az % 360) + 360) % 360, ((s.ax % 360) + 360) % 360, ((s.ay % 360) + 360) % 360);
      step.linear() = affineOf(r).linear();
      editObj3dRotate(obj, s.ax, s.ay, s.az, &centre);
    } else {
      step.linear() = Eigen::Vector3f(s.sx, s.sy, s.sz).asDiagonal();
      editObj3dScale(obj, s.sx, s.sy, s.sz, &centre);
    }
    // Read from the right: the centre is moved to the origin, the step applied, and the centre
    // moved back. The centre itself therefore stays where it is.
    Affine about = Eigen::Translation3f(eig(centre)) * step * Eigen::Translation3f(-eig(centre));
    expected = about * expected;  // the new step applies after the ones before
    expectMovedBy(obj, original, expected);
    // After the uneven stretch a bone's direction and length both change, so its end fits only if
    // the two were recomputed together.
    std::vector<Eigen::Vector3f> now = boneEnds(obj->bones);
    for (size_t i = 0; i < bones.size(); i++)
      EXPECT_LT((now[i] - expected * bones[i]).norm(), 1e-4f) << "bone end " << i << ": " << now[i].transpose();
  }
  // the accumulated matrix: the first translation, then every step
  Affine all = expected * Eigen::Translation3f(0, 0, 4);
  EXPECT_TRUE(affineOf(obj->csg3d.matrix).matrix().isApprox(all.matrix(), 1e-4f));
  // centre and pivot are carried as points
  EXPECT_TRUE(eig(obj->pivot.local).isApprox(expected * Eigen::Vector3f(1.5f, 1, 4), 1e-4f));
  freeObj3d(original);
  // -90, 450, 0 is 270, 90, 0
  editObj3dDef *a = addObject(gridMesh(1, 1), "a"), *b = addObject(gridMesh(1, 1), "b");
  vector3d zero = {0, 0, 0};
  editObj3dRotate(a, -90, 450, 0, &zero);
  editObj3dRotate(b, 270, 90, 0, &zero);
  // Bytes are compared, without a tolerance, so both ways of writing the angles must lead to
  // identical floats.
  EXPECT_EQ(memcmp(&a->csg3d.matrix, &b->csg3d.matrix, sizeof(matrix3d)), 0);
}

// "around x", "around y" and "around z" turn about those axes, right-handed.
TEST_F(ObjOps, EachAngleTurnsAboutItsOwnAxis) {
  const struct {
    int ax, ay, az;
    Eigen::Vector3f axis;
    float degrees;
  } cases[] = {{90, 0, 0, Eigen::Vector3f::UnitX(), 90},
               {0, 30, 0, Eigen::Vector3f::UnitY(), 30},
               {0, 0, 90, Eigen::Vector3f::UnitZ(), 90},
               {0, 0, -45, Eigen::Vector3f::UnitZ(), -45}};
  for (const auto &c : cases) {
    // A new object for each case, so that no earlier turn is left in its matrix or its vertices.
    editObj3dDef *obj = addObject(gridMesh(2, 2), "turned");
    obj3dDef *original = dupObj3d(&obj->mesh);
    vector3d zero = {0, 0, 0};
    editObj3dRotate(obj, c.ax, c.ay, c.az, &zero);
    // Eigen's positive angles are right-handed: 90 about z takes +x to +y. The -45 case checks
    // that the sign is kept.
    Affine expected(Eigen::AngleAxisf(c.degrees * float(M_PI) / 180, c.axis));
    expectMovedBy(obj, original, expected);
    freeObj3d(original);
  }
}

// Morphing a turned and stretched object gives what turning and stretching
// the morphed one gives.
TEST_F(ObjOps, MorphTargetsTurnAndStretchWithTheObject) {
  // Goes two ways to one result: a copy is morphed and then transformed, the object is transformed
  // and then morphed. A shift of (1, 0, 0) before the steps corresponds to (0, 0.5, 0) after them,
  // as the quarter turn gives (0, 1, 0) and the stretch halves y; centre and translation drop out
  // of a shift.
  editObj3dDef *obj = addObject(gridMesh(2, 2), "face");
  morph3dTargetDef *target = newMorph3dTarget(nullptr, "smile");
  point3dDef d0 = {}, d3 = {};
  d0.local = {1, 0, 0};
  d3.local = {0.5f, -2, 3};
  morph3dTargetAddVertex(target, 0, &d0);
  morph3dTargetAddVertex(target, 3, &d3);
  obj->morphTargets = (morph3dTargetDef **)gMalloc((int)sizeof(morph3dTargetDef *));
  obj->morphTargets[0] = target;
  obj->nbMorphTargets = 1;
  // The copy must be taken before the object moves, since it gets the whole transformation in one
  // go further down.
  obj3dDef *morphedFirst = dupObj3d(&obj->mesh);
  obj3dMorph(morphedFirst, target, 1);

  vector3d centre = {1, 2, 3};
  editObj3dRotate(obj, 0, 0, 90, &centre);
  editObj3dScale(obj, 2, 0.5f, 3, &centre);
  editObj3dTranslate(obj, 4, 0, -1);
  // The object's matrix has gathered the three steps, so applying it once to the copy repeats them
  // in their order.
  transformObject(morphedFirst, &obj->csg3d.matrix);
  obj3dMorph(&obj->mesh, target, 1);
  for (int i = 0; i < obj->mesh.nbPoints; i++)
    EXPECT_LT((eig(obj->mesh.points[i].local) - eig(morphedFirst->points[i].local)).norm(), 1e-4f)
        << "vertex " << i << ": " << eig(obj->mesh.points[i].local).transpose() << " want "
        << eig(morphedFirst->points[i].local).transpose();
  freeObj3d(morphedFirst);

  // and mirroring the morphed object gives what morphing the mirrored one gives
  obj3dMorphReset(&obj->mesh);
  // Copied after the reset and before the mirroring: the mesh is turned but not morphed, and the
  // target has already been carried through the same steps.
  obj3dDef *mirroredAfter = dupObj3d(&obj->mesh);
  obj3dMorph(mirroredAfter, target, 1);
  obj3dSymetry(obj, 0, 5);
  obj3dMorph(&obj->mesh, target, 1);
  for (int i = 0; i < obj->mesh.nbPoints; i++) {
    Eigen::Vector3f want = eig(mirroredAfter->points[i].local);
    // Mirroring in the plane x = 5 takes x to 2 * 5 - x, so 2 goes to 8.
    want.x() = 10 - want.x();
    EXPECT_LT((eig(obj->mesh.points[i].local) - want).norm(), 1e-4f) << "mirrored vertex " << i;
  }
  freeObj3d(mirroredAfter);
}

// A texture projector stays where it was put on the mesh: its centre moves
// as a point, its axes turn and stay unit, its size takes their stretch.
TEST_F(ObjOps, TextureProjectorsMoveTurnAndStretchWithTheObject) {
  editObj3dDef *obj = addObject(gridMesh(2, 2), "boxed");
  textureProjectionDef *projector = newTextureProjection(nullptr, "label");
  projector->position.local = {1, 2, 3};
  obj->textureProjections = (textureProjectionDef **)gMalloc((int)sizeof(textureProjectionDef *));
  obj->textureProjections[0] = projector;
  obj->nbTextureProjections = 1;
  vector3d origin = {0, 0, 0};
  // The stretch comes before the turn, so it acts along the projector's first axis while that
  // still lies on x; the turn then carries the stretched axis to y.
  editObj3dScale(obj, 3, 1, 1, &origin);
  editObj3dRotate(obj, 0, 0, 90, &origin);
  editObj3dTranslate(obj, 0, 0, 7);
  Affine all = affineOf(obj->csg3d.matrix);
  // The point goes from (1, 2, 3) to (3, 2, 3) by the stretch, to (-2, 3, 3) by the turn and to
  // (-2, 3, 10) by the move.
  EXPECT_LT((eig(projector->position.local) - all * Eigen::Vector3f(1, 2, 3)).norm(), 1e-4f);
  const Eigen::Vector3f axes[3] = {Eigen::Vector3f::UnitY(), -Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitZ()};
  // The factor 3 belongs to the projector's own first axis, so it stays in size.x although that
  // axis now points along y.
  const float sizes[3] = {30, 10, 10};
  for (int r = 0; r < 3; r++) {
    // The projector's axes are the rows of its matrix, not the columns.
    Eigen::Vector3f row(projector->matrix.m[r][0], projector->matrix.m[r][1], projector->matrix.m[r][2]);
    EXPECT_LT((row - axes[r]).norm(), 1e-4f) << "axis " << r << ": " << row.transpose();
  }
  EXPECT_NEAR(projector->size.local.x, sizes[0], 1e-3);
  EXPECT_NEAR(projector->size.local.y, sizes[1], 1e-3);
  EXPECT_NEAR(projector->size.local.z, sizes[2], 1e-3);
}

TEST_F(ObjOps, PlacingTurnsTheDirectionOntoTheTargetAndBringsThePointOnIt) {
  // As the checks below use them, p is to land on t, and the direction d is to turn onto n. The
  // directions need not be unit length, as the third case shows.
  struct Case {
    vector3d p, d, t, n;
  } cases[] = {{{1, 1, 0}, {0, 0, 1}, {5, 6, 7}, {1, 0, 0}},
               {{0.5f, 0.5f, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, -1}},  // opposite: half a turn
               {{2, 1, 0}, {1, 2, 3}, {-4, 0, 2}, {0.3f, -1, 0.2f}},
               {{0, 0, 0}, {0, 1, 0}, {3, 3, 3}, {0, 1, 0}}};
  for (const Case &c : cases) {
    editObj3dDef *obj = addObject(gridMesh(2, 2), "a");
    obj3dDef *original = dupObj3d(&obj->mesh);
    editObj3dMove(obj, &c.p, &c.d, &c.t, &c.n);
    Affine moved = affineOf(obj->csg3d.matrix);
    Eigen::Vector3f d = eig(c.d).normalized(), n = eig(c.n).normalized();
    // The point must arrive within the tolerance although the angle is rounded, so the move has to
    // be worked out from the rounded turn.
    EXPECT_LT((moved * eig(c.p) - eig(c.t)).norm(), 1e-4f);
    // Rounding can lift the dot product of two unit vectors just above 1, where acos gives NaN;
    // min prevents that.
    float angle = std::acos(std::min(1.0f, (moved.linear() * d).dot(n))) * 180.0f / float(M_PI);
    EXPECT_LT(angle, 1.0f);                                                        // to the whole degree
    // A matrix times its transpose is the identity when its rows are unit length and at right
    // angles, so any stretch or shear would show here.
    EXPECT_TRUE((moved.linear() * moved.linear().transpose()).isIdentity(1e-4f));  // rigid
    // Eigen's own rotation between the directions agrees but for the rounding
    Eigen::Quaternionf q = Eigen::Quaternionf::FromTwoVectors(d, n);
    // Rounding to a whole degree is off by at most half a degree, about 0.0087 radians, and
    // between unit vectors the distance is no larger than that angle; 0.02 leaves room for float
    // error. Comparing the turned direction rather than the matrices leaves the axis of a half
    // turn free.
    EXPECT_LT((moved.linear() * d - q * d).norm(), 0.02f);
    expectMovedBy(obj, original, moved);
    freeObj3d(original);
  }
  // the angle rounds to the nearest degree: 30.6 turns by 31
  editObj3dDef *obj = addObject(gridMesh(1, 1), "b");
  const float a = 30.6f * float(M_PI) / 180;
  vector3d p = {0, 0, 0}, d = {1, 0, 0}, n = {std::cos(a), std::sin(a), 0}, zero = {0, 0, 0};
  // The point is its own target, so the turn is all that is left; 0.01 degree is fine enough to
  // tell 31 from 30 and from 30.6.
  editObj3dMove(obj, &p, &d, &p, &n);
  Eigen::Vector3f turned = affineOf(obj->csg3d.matrix).linear() * Eigen::Vector3f(1, 0, 0);
  EXPECT_NEAR(std::atan2(turned.y(), turned.x()) * 180 / float(M_PI), 31.0f, 0.01f);
  // without directions nothing moves
  matrix3d before = obj->csg3d.matrix;
  // The target differs from the point here, yet the matrix must stay as it was: zero directions
  // cancel the move as well as the turn.
  editObj3dMove(obj, &p, &zero, &d, &zero);
  EXPECT_EQ(memcmp(&before, &obj->csg3d.matrix, sizeof before), 0);
}

// The second object is the one that moves: its face ends up centred on the face of the first, with
// opposite normals. It is translated away beforehand so that the fit cannot come from where it was
// created.
TEST_F(ObjOps, StickingPutsFaceOnFaceFacingEachOther) {
  editObj3dDef *a = addObject(gridMesh(1, 1), "a");  // faces +z or -z, centre (0.5, 0.5, 0)
  editObj3dDef *b = addObject(gridMesh(2, 2), "b");
  editObj3dTranslate(b, 10, 3, 5);
  editObj3dStickFace(a, 0, b, 3);
  const face3dDef &fa = a->mesh.faces[0], &fb = b->mesh.faces[3];
  EXPECT_NEAR(eig(fa.normal.local).dot(eig(fb.normal.local)), -1.0f, 1e-4f);
  Eigen::Vector3f centre = Eigen::Vector3f::Zero();
  // The mean of the face's four corners, read after the move.
  for (int k = 0; k < 4; k++) centre += eig(b->mesh.points[fb.points[k]].local) / 4;
  EXPECT_LT((centre - Eigen::Vector3f(0.5f, 0.5f, 0)).norm(), 1e-4f);
  // a face index outside either mesh moves nothing
  matrix3d placed = b->csg3d.matrix;
  // One past the last face of a, one past the last face of b, and a negative index, each paired
  // with a valid one so that both arguments are checked separately.
  for (auto faces : {std::make_pair(a->mesh.nbFaces, 0), std::make_pair(0, b->mesh.nbFaces), std::make_pair(0, -1)}) {
    editObj3dStickFace(a, faces.first, b, faces.second);
    EXPECT_EQ(memcmp(&placed, &b->csg3d.matrix, sizeof placed), 0) << faces.first << " " << faces.second;
  }
}

TEST_F(ObjOps, MirroringReflectsVerticesAndKeepsFacesFacingOut) {
  editObj3dDef *obj = addObject(gridMesh(2, 1), "a");
  Eigen::Vector3f normal = eig(obj->mesh.faces[0].normal.local);
  // A copy, because mirroring reorders the face's own array in place.
  std::vector<int> corners(obj->mesh.faces[0].points, obj->mesh.faces[0].points + 4);
  obj3dSymetry(obj, 0, 5.0f);
  EXPECT_FLOAT_EQ(obj->mesh.points[2].local.x, 8.0f);  // x = 2 goes to 8
  // The mesh spans x from 0 to 2, so its centre at 1 goes to 9.
  EXPECT_FLOAT_EQ(obj->center.local.x, 9.0f);
  EXPECT_FLOAT_EQ(obj->max.local.x, 8.0f);
  // A reflection alone would turn the winding round and make the face look inwards; listing the
  // corners backwards undoes that.
  std::vector<int> reversed(corners.rbegin(), corners.rend());
  EXPECT_EQ(std::vector<int>(obj->mesh.faces[0].points, obj->mesh.faces[0].points + 4), reversed);
  EXPECT_FLOAT_EQ(obj->mesh.faces[0].normal.local.z, normal.z());  // a plane in x: z stays
  // inverting turns every face of the selection
  selectObjects({obj});
  // A second reversal, so the corners are back in their first order while the normal now points
  // the other way.
  invert3dFaces(&edit3d);
  EXPECT_EQ(std::vector<int>(obj->mesh.faces[0].points, obj->mesh.faces[0].points + 4), corners);
  EXPECT_FLOAT_EQ(obj->mesh.faces[0].normal.local.z, -normal.z());
  // mirrored in z = 5 the faces' planes are at z = 10; no fourth axis
  obj3dSymetry(obj, 2, 5.0f);
  const face3dDef &face = obj->mesh.faces[0];
  // D is the dot product of the normal with any corner, without a minus sign. It has to be
  // recomputed after mirroring: the corners went from z = 0 to z = 10.
  EXPECT_FLOAT_EQ(face.D, vectorDot(&face.normal.local, &obj->mesh.points[face.points[0]].local));
  EXPECT_FLOAT_EQ(std::fabs(face.D), 10.0f);
  // Kept to show that axis numbers outside 0 to 2 leave the vertices byte for byte as they were.
  obj3dDef *kept = dupObj3d(&obj->mesh);
  for (int axis : {3, -1}) {
    obj3dSymetry(obj, axis, 5.0f);
    EXPECT_EQ(memcmp(kept->points, obj->mesh.points, kept->nbPoints * sizeof(point3dDef)), 0) << axis;
  }
  freeObj3d(kept);
}

// Inverting turns the faces of every selected object, planes included; a
// face selection lies on its first object alone.
TEST_F(ObjOps, InvertingTurnsEverySelectedObjectOrTheFirstOneOfAFaceSelection) {
  for (edit3dSelectKind kind : {selKindObject, selKindFace}) {
    editObj3dDef *a = addObject(gridMesh(1, 1), "a"), *b = addObject(gridMesh(1, 1), "b");
    // Lifted off the origin because a face in the plane z = 0 has D = 0, and its change of sign
    // could not be seen.
    editObj3dTranslate(a, 0, 0, 3);
    editObj3dTranslate(b, 0, 0, 3);
    float d = a->mesh.faces[0].D, z = a->mesh.faces[0].normal.local.z;
    selectObjects({a, b});
    // Set after selecting, so both rounds have the same two selected objects and differ in the
    // kind alone.
    edit3d.selectKind = kind;
    invert3dFaces(&edit3d);
    EXPECT_FLOAT_EQ(a->mesh.faces[0].D, -d) << kind;
    EXPECT_FLOAT_EQ(a->mesh.faces[0].normal.local.z, -z) << kind;
    // The values saved from a serve for b too, as both have the same mesh and the same move.
    EXPECT_FLOAT_EQ(b->mesh.faces[0].D, kind == selKindObject ? -d : d) << kind;
  }
}

// Each face moves along its normal by ((rand() >> 4) % 1000) 2 x / 1001 - x.
TEST_F(ObjOps, PerturbingMovesAFaceByTheDrawnFractionOfTheAmplitude) {
  for (unsigned seed : {3u, 11u, 29u}) {
    srand(seed);
    int k = (rand() >> 4) % 1000;
    // k runs from 0 to 999, so the shift goes from -0.5 to just under 0.5; k = 500 gives 500 /
    // 1001 - 0.5, about -0.0005.
    float want = (float)k * 2 * 0.5f / 1001 - 0.5f;
    editObj3dDef *obj = addObject(gridMesh(1, 1), "a");
    float nz = obj->mesh.faces[0].normal.local.z;
    // Seeded again so that the call draws the number predicted above. The mesh has a single face,
    // so one draw moves all four vertices by the same amount.
    srand(seed);
    editObj3dPerturb(obj, 0.5f);
    for (int i = 0; i < obj->mesh.nbPoints; i++) EXPECT_FLOAT_EQ(obj->mesh.points[i].local.z, want * nz) << seed;
  }
}

// The box takes in every vertex, the first and the last alike.
TEST_F(ObjOps, TheBoxOfAMeshTakesInEveryVertex) {
  // The extreme vertex comes last in the first case, in the middle for the second, and the third
  // is a single point whose box has no size. In the second case x runs from -4 to 1, which gives
  // the centre -1.5.
  const struct {
    std::vector<vector3d> points;
    vector3d centre, max;
  } cases[] = {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 0, 0}}, {4.5f, 0.5f, 0}, {9, 1, 0}},
               {{{0, 0, 0}, {-4, 2, 0}, {1, 1, 1}}, {-1.5f, 1, 0.5f}, {1, 2, 1}},
               {{{3, 4, 5}}, {3, 4, 5}, {3, 4, 5}}};
  for (const auto &c : cases) {
    std::vector<std::vector<int>> faces;
    if (c.points.size() >= 3) faces.push_back({0, 1, 2});
    editObj3dDef *obj = addObject(meshOf(c.points, faces), "a");
    // Values that no case expects, so a field the call failed to fill would show.
    obj->center.local = obj->max.local = {-7, -7, -7};
    editObj3dCenterMax(obj);
    EXPECT_EQ(memcmp(&obj->center.local, &c.centre, sizeof c.centre), 0) << c.points.size();
    EXPECT_EQ(memcmp(&obj->max.local, &c.max, sizeof c.max), 0) << c.points.size();
  }
}

TEST_F(ObjOps, DeletingActsOnAnObjectSelectionOnly) {
  editObj3dDef *obj = addObject(gridMesh(1, 1), "a");
  // The selection holds an object each time and only its kind is changed, so the kind alone must
  // stop the deletion from touching either the scene or the selection.
  for (edit3dSelectKind kind : {selKindFace, selKindVertex, selKindEdge}) {
    selectObjects({obj});
    edit3d.selectKind = kind;
    delSelected3dObj(&edit3d);
    EXPECT_EQ(sceneObjects(), std::vector<editObj3dDef *>{obj}) << kind;
    EXPECT_EQ(nbElem(edit3d.selection), 1) << kind;
  }
}

TEST_F(ObjOps, PerturbingKeepsFacesPlanarAndTriangulatingMakesTriangles) {
  srand(7);
  editObj3dDef *obj = addObject(gridMesh(4, 4), "a");
  editObj3dPerturb(obj, 0.5f);
  // At least the 4 by 4 faces of the grid: more are allowed, because a face whose corners moved
  // apart may need splitting to stay flat.
  EXPECT_GE(obj->mesh.nbFaces, 16);
  for (int i = 0; i < obj->mesh.nbFaces; i++) {
    // Each corner is put into its face's plane equation, so this checks the flatness together with
    // the stored normal and D.
    const face3dDef &f = obj->mesh.faces[i];
    for (int k = 0; k < f.nbPoints; k++)
      EXPECT_NEAR(vectorDot(&f.normal.local, &obj->mesh.points[f.points[k]].local), f.D, 1.0f / 256);
  }
  editObj3dTriangleAndQuadrangle(obj);
  editObj3dTriangulate(obj);
  for (int i = 0; i < obj->mesh.nbFaces; i++) EXPECT_EQ(obj->mesh.faces[i].nbPoints, 3);
  // the box takes in the last vertex too
  obj->mesh.points[obj->mesh.nbPoints - 1].local.x = 50;
  editObj3dCenterMax(obj);
  EXPECT_FLOAT_EQ(obj->max.local.x, 50.0f);
}

// A random mesh: a grid with vertex normals on some faces, textures on
// others (with gloss and bump maps), its edges.
static obj3dDef *randomMesh(std::mt19937 &random, int textures) {
  // From 1 to 3 cells each way. The generator is passed by reference, so successive meshes of one
  // seed continue the same sequence and differ.
  obj3dDef *mesh = gridMesh(1 + (int)(random() % 3), 1 + (int)(random() % 3));
  mesh->nbNormals = mesh->nbPoints;
  mesh->normals = (point3dDef *)gMalloc(mesh->nbNormals * (int)sizeof(point3dDef));
  // The values do not matter here, but there is one normal for each vertex, so a vertex index is
  // also a valid normal index further down.
  memset(mesh->normals, 0, mesh->nbNormals * sizeof(point3dDef));
  mesh->nbTextures = textures;
  mesh->textures = textures ? (midmapDef **)gMalloc(textures * (int)sizeof(midmapDef *)) : nullptr;
  // These are not maps but distinct addresses to be compared, 0x1000 and 0x2000 for two; nothing
  // may read through them.
  for (int t = 0; t < textures; t++) mesh->textures[t] = (midmapDef *)(uintptr_t)(0x1000 * (t + 1));
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    if (random() % 2) {
      face->normals = (int *)gMalloc(face->nbPoints * (int)sizeof(int));
      for (int k = 0; k < face->nbPoints; k++) face->normals[k] = face->points[k];
    }
    // Testing textures first also keeps the remainders below from dividing by zero.
    if (textures && random() % 2) {
      textureFace(mesh, f, (int)(random() % textures));
      // Drawn apart from the main texture, so a merge that shifted just one of the three indexes
      // would be noticed.
      face->glossTexture = (int)(random() % textures);
      face->bumpTexture = (int)(random() % textures);
    }
  }
  return mesh;
}

// An object of the mesh outside the scene (its maps stand for any).
static editObj3dDef *bareObject(obj3dDef *mesh, const char *name, int kind) {
  editObj3dDef *obj = (editObj3dDef *)gMalloc(sizeof(editObj3dDef));
  // Cleared first, so fields not set below are zero or null. That includes visible, although the
  // parts split back from a merge are expected to be shown.
  memset(obj, 0, sizeof *obj);
  obj3dMoveInto(&obj->mesh, mesh);
  csg3dInit(&obj->csg3d, kind, name);
  return obj;
}

static void expectSameMesh(const obj3dDef *a, const obj3dDef *b) {
  // The counts are asserted before anything else because the loops below index both meshes with
  // the count of one.
  ASSERT_EQ(a->nbPoints, b->nbPoints);
  ASSERT_EQ(a->nbNormals, b->nbNormals);
  ASSERT_EQ(a->nbFaces, b->nbFaces);
  ASSERT_EQ(a->nbTextures, b->nbTextures);
  ASSERT_EQ(a->nbSegments, b->nbSegments);
  EXPECT_EQ(memcmp(a->points, b->points, a->nbPoints * sizeof(point3dDef)), 0);
  for (int t = 0; t < a->nbTextures; t++) EXPECT_EQ(a->textures[t], b->textures[t]);
  for (int f = 0; f < a->nbFaces; f++) {
    const face3dDef &x = a->faces[f], &y = b->faces[f];
    ASSERT_EQ(x.nbPoints, y.nbPoints);
    EXPECT_EQ(std::vector<int>(x.points, x.points + x.nbPoints), std::vector<int>(y.points, y.points + y.nbPoints));
    ASSERT_EQ(x.normals == nullptr, y.normals == nullptr);
    if (x.normals) {
      EXPECT_EQ(std::vector<int>(x.normals, x.normals + x.nbPoints),
                std::vector<int>(y.normals, y.normals + y.nbPoints));
    }
    EXPECT_EQ(x.texture, y.texture);
    EXPECT_EQ(x.glossTexture, y.glossTexture);
    EXPECT_EQ(x.bumpTexture, y.bumpTexture);
    // A negative texture index means the face has none, and its texture positions are then not
    // compared.
    if (x.texture >= 0) {
      EXPECT_EQ(memcmp(x.texturePos, y.texturePos, x.nbPoints * sizeof(texturePosDef)), 0);
    }
  }
  for (int s = 0; s < a->nbSegments; s++) {
    EXPECT_EQ(a->segments[s].p1, b->segments[s].p1);
    EXPECT_EQ(a->segments[s].p2, b->segments[s].p2);
    // Edges point into the face array of their own mesh, so the addresses differ between equal
    // meshes; the offset from the start of the array is what must agree.
    EXPECT_EQ(a->segments[s].face1 - a->faces, b->segments[s].face1 - b->faces);
    EXPECT_EQ(a->segments[s].face2 - a->faces, b->segments[s].face2 - b->faces);
  }
}

TEST_F(ObjOps, MergingThenSplittingGivesTheSourcesBack) {
  for (unsigned seed = 1; seed <= 25; seed++) {
    std::mt19937 random(seed);
    listDef *sources = nullptr;
    // Two to four sources, each with none to two textures, so the shares recorded by the merge may
    // be zero for some.
    int n = 2 + (int)(random() % 3);
    for (int i = 0; i < n; i++) {
      editObj3dDef *obj = bareObject(randomMesh(random, (int)(random() % 3)), ("part " + std::to_string(i)).c_str(),
                                     1 + (int)(random() % 5));
      // A value that merging has to carry in the source's record and splitting has to give back.
      obj->csg3d.intParams[3] = (int)seed;
      addElemAtEnd(&sources, obj);
    }
    editObj3dDef *merged = merge3dObjects(sources, "Merged");
    EXPECT_EQ(merged->csg3d.id, CSG_MERGE);
    listDef *parts = nullptr;
    unmerge3dObjects(merged, &parts);
    ASSERT_EQ(nbElem(parts), n);
    for (int i = 0; i < n; i++) {
      // Parts come out last source first: with n = 3, source 0 is part 2.
      editObj3dDef *part = (editObj3dDef *)getNthElem(&parts, n - 1 - i);  // reverse order
      editObj3dDef *source = (editObj3dDef *)getNthElem(&sources, i);
      EXPECT_STREQ(part->csg3d.name, source->csg3d.name);
      EXPECT_EQ(part->csg3d.id, source->csg3d.id);
      EXPECT_EQ(part->csg3d.intParams[3], (int)seed);
      EXPECT_EQ(part->visible, 1);
      expectSameMesh(&part->mesh, &source->mesh);
    }
    while (parts) freeEditObj3d((editObj3dDef *)rmNthElem(&parts, 0));
    freeEditObj3d(merged);
    while (sources) freeEditObj3d((editObj3dDef *)rmNthElem(&sources, 0));
  }
}

TEST_F(ObjOps, MergedIndexesFollowTheEarlierSources) {
  editObj3dDef *box = addObject(unitCube(), "box");
  editObj3dDef *row = addObject(gridMesh(3, 1), "row");
  listDef *sources = nullptr;
  addElemAtEnd(&sources, box);
  addElemAtEnd(&sources, row);
  box->visible = row->visible = 0;
  editObj3dDef *merged = merge3dObjects(sources, "m");
  EXPECT_EQ(merged->visible, 1);
  EXPECT_EQ(merged->mesh.nbPoints, 8 + 8);
  // The cube has six faces and eight vertices, so the row's first face becomes face 6 and its
  // vertex indexes go up by 8.
  EXPECT_EQ(merged->mesh.faces[6].points[0], row->mesh.faces[0].points[0] + 8);
  // The edge must point into the merged face array, not the row's own, and be moved on by the
  // cube's six faces.
  EXPECT_EQ(merged->mesh.segments[box->mesh.nbSegments].face1,
            &merged->mesh.faces[6 + (row->mesh.segments[0].face1 - row->mesh.faces)]);
  // a merge record on another kind gives nothing
  listDef *parts = (listDef *)1;
  merged->csg3d.id = CSG_MESH;
  // The list held a non-null marker, so null afterwards shows that the call reset it rather than
  // left it alone.
  unmerge3dObjects(merged, &parts);
  EXPECT_EQ(parts, nullptr);
  merged->csg3d.id = CSG_MERGE;
  // the parts are shown as the merged object is; a part whose record the
  // history lacks is a mesh named after the merged object
  merged->visible = 0;
  // The record's contents go first, then the record, and the count is lowered so that freeing the
  // merged object later does not reach it again.
  freeCsg3d(merged->csg3d.history[1]);
  gFree(merged->csg3d.history[1]);
  merged->csg3d.nbHistory = 1;
  unmerge3dObjects(merged, &parts);
  ASSERT_EQ(nbElem(parts), 2);
  // The head of the list is the last source, so the row comes first and the box second.
  editObj3dDef *second = (editObj3dDef *)parts->element, *first = (editObj3dDef *)parts->next->element;
  EXPECT_EQ(first->visible, 0);
  EXPECT_STREQ(first->csg3d.name, "box");
  EXPECT_EQ(second->csg3d.id, CSG_MESH);
  EXPECT_STREQ(second->csg3d.name, "m");
  while (parts) freeEditObj3d((editObj3dDef *)rmNthElem(&parts, 0));
  // shares that no longer fit the edited mesh give nothing
  const struct {
    const char *change;
    // Here the box owns vertices 0 to 7 and faces 0 to 5, the row vertices 8 to 15 and faces 6 to
    // 8. An index across that border cannot be split, and a row share of 9 vertices makes 17 where
    // the mesh has 16.
    std::function<void(editObj3dDef *)> edit;
  } unfit[] = {
      {"more vertices than the mesh", [](editObj3dDef *m) { m->csg3d.merge->sources[1].nbPoints = 9; }},
      {"a box face on the row's first vertex", [](editObj3dDef *m) { m->mesh.faces[0].points[0] = 8; }},
      {"a row face on the box's last vertex", [](editObj3dDef *m) { m->mesh.faces[6].points[0] = 7; }},
      {"a row face on a texture the row lacks", [](editObj3dDef *m) { m->mesh.faces[6].texture = 0; }},
      {"a box edge on the row's first face", [](editObj3dDef *m) { m->mesh.segments[0].face1 = &m->mesh.faces[6]; }},
      {"a share of no vertices less one",
       [](editObj3dDef *m) {
         // The shares -1 and 17 still add up to the 16 vertices, so comparing totals is not
         // enough: a negative share has to be refused by itself.
         m->csg3d.merge->sources[0] = {-1, 0, 0, 0, 0};
         m->csg3d.merge->sources[1] = {m->mesh.nbPoints + 1, m->mesh.nbNormals, m->mesh.nbFaces, m->mesh.nbTextures,
                                       m->mesh.nbSegments};
       }},
  };
  for (const auto &u : unfit) {
    // Each change is made on its own copy, so the damage of one case does not reach the next.
    editObj3dDef *copy = dupEditObj3d(merged);
    u.edit(copy);
    parts = (listDef *)1;
    unmerge3dObjects(copy, &parts);
    EXPECT_EQ(parts, nullptr) << u.change;
    while (parts && parts != (listDef *)1) freeEditObj3d((editObj3dDef *)rmNthElem(&parts, 0));
    freeEditObj3d(copy);
  }
  freeEditObj3d(merged);
  // The box and the row belong to the scene, so they are not freed one by one as the bare sources
  // of the previous test are.
  freeList(&sources);
}

TEST_F(ObjOps, TheMergeChunkOfTwoSourcesTakesEightyBytes) {
  csg3dMergeObjDef shares[2] = {{8, 0, 6, 1, 12}, {4, 4, 1, 0, 4}};
  csg3dMergeDef merge = {2, shares};
  // The count takes 4 bytes and each source 32, a 12-byte header and five 4-byte numbers: 4 + 2 *
  // 32 = 68. The chunk's own 12-byte header makes the 80 of the file.
  EXPECT_EQ(csg3dMergeChunkSize(&merge), 68);
  FILE *f = tmpfile();
  ASSERT_EQ(writeCsg3dMergeChunk(f, &merge), 1);
  std::string bytes = bytesOf(f);
  fclose(f);
  ASSERT_EQ(bytes.size(), 80u);
  EXPECT_EQ(bytes.substr(0, 8), "csgmerge");
  EXPECT_EQ(bytes.substr(16, 8), "csgmrgob");
  struct Case {
    // The cases replace bytes 12 to 15, the number of sources, stored with the high byte first.
    // The length 4 is passed to std::string because the zeros would otherwise end the text. The
    // last count, 0xff000000, is negative as a 32-bit int.
    std::string bytes;
    bool read;
    int sources;
  } cases[] = {{bytes, true, 2},
               {bytes.substr(0, 12) + std::string("\0\0\0\1", 4) + bytes.substr(16), true, 1},   // fewer announced
               {bytes.substr(0, 12) + std::string("\0\0\0\3", 4) + bytes.substr(16), false, 0},  // more than fit
               {bytes.substr(0, 12) + std::string("\xff\0\0\0", 4) + bytes.substr(16), false, 0}};
  for (const Case &c : cases) {
    FILE *in = streamOf(c.bytes);
    chunkDef header;
    // The reader expects the header to have been consumed, so the stream stands at the count when
    // it is called.
    ASSERT_EQ(readChunkHeader(in, &header), 1);
    csg3dMergeDef read = {0, nullptr};
    EXPECT_EQ(readCsg3dMergeChunk(in, &header, &read), c.read ? 1 : 0);
    // A refused chunk has to leave no sources behind, even when the first ones could have been
    // read.
    EXPECT_EQ(read.nbSources, c.sources);
    if (c.sources) {
      // With one source announced just the first share is compared; the second is still in the
      // stream's data but must not be counted.
      EXPECT_EQ(memcmp(read.sources, shares, c.sources * sizeof(csg3dMergeObjDef)), 0);
    }
    if (read.sources) gFree(read.sources);
    fclose(in);
  }
}
