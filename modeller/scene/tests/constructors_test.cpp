// The builders' object constructors: naming from the shared counter, a
// rebuild in place that keeps the object's transform, the sources they take
// over, thick objects judged by admesh, every constructor's object through
// a document and rebuilt from what the document kept, and the guides.
#include <gtest/gtest.h>

#include <functional>

#include "2dcurve.h"
#include "3dprim.h"
#include "3dsweep.h"
#include "bone3d.h"
#include "doc3de.h"
#include "meshtest.h"
#include "objops.h"
#include "objprim.h"
#include "scenetest.h"

namespace {

// Adds nothing to SceneTest but a name for this group of tests. They all work on the global
// edit3d, so objects and the name counter carry over from one constructor call to the next within
// a test.
class Constructors : public SceneTest {};

// Wraps one curve in a new shape, running curve2dUpdate on it first, so points must be edited
// before this call. The result is either handed to a constructor, which takes it over, or freed by
// the caller with freeShape2d.
shape2dDef *shapeOf(curve2dDef *curve) {
  shape2dDef *shape = newShape2d();
  shape2dAdd(shape, curve2dUpdate(curve));
  return shape;
}

// A straight path of length 10 along z.
curve3dDef *upPath() { return newCurve3dLine(10); }

// New objects go to the head of the list, so right after a constructor has made one this is it. A
// rebuild adds nothing, and the object rebuilt may sit further down. The list must not be empty:
// the head is read unchecked.
editObj3dDef *front() { return (editObj3dDef *)edit3d.objects->element; }

TEST_F(Constructors, NamesComeFromOneCounterSharedByAllKindsAndTheNewObjectIsTheSelection) {
  vector3d size = {2, 2, 2};
  for (int i = 0; i < 3; i++) modelerNewCube(&edit3d, &size, 1, 1, 1, nullptr);
  modelerNewSphere(&edit3d, 5, 8, 6, nullptr);
  // Newest first. The sphere gets 003 although it is the first of its kind, because the three
  // boxes used up 000 to 002.
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"Sphere 003", "Box 002", "Box 001", "Box 000"}));
  EXPECT_EQ(edit3d.objectCounter, 4);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, front());
  EXPECT_EQ(front()->csg3d.id, CSG_SPHERE);
}

TEST_F(Constructors, ARebuildKeepsNameHistoryAndEveryTransformApplied) {
  vector3d size = {2, 4, 6};
  modelerNewCube(&edit3d, &size, 1, 1, 1, nullptr);
  editObj3dDef *box = front();
  // The skeleton is attached before any transform, so the translation and the scaling below carry
  // it along with the mesh.
  box->bones = newBone3d(&box->mesh);
  editObj3dTranslate(box, 10, 0, 0);
  vector3d origin = {0, 0, 0};
  // The order counts: moving first and then doubling about the origin puts the centre at 2 * (0 +
  // 10) = 20, while doubling first would leave it at 10.
  editObj3dScale(box, 2, 2, 2, &origin);
  // Written directly after the last transform, so it is already a final position. If the rebuild
  // ran it through the transforms again, x would become 2 * (1 + 10) = 22 instead of staying 1.
  box->pivot.local = {1, 2, 3};
  // the skeleton went with the box: down the middle of (20, 0, 0) +- (2, 4, 6)
  EXPECT_NEAR(box->bones->center.local.x, 20, 1e-4);
  // The doubled box reaches from z = -6 to 6: the bone's centre lies at the top end and its length
  // is the full height of 12.
  EXPECT_NEAR(box->bones->center.local.z, 6, 1e-4);
  EXPECT_NEAR(box->bones->length, 12, 1e-4);
  modelerNewSphere(&edit3d, 1, 8, 6, nullptr);  // the rebuild selects the box again
  // Moves the selection mode away from objects, so that the check at the end shows the rebuild
  // setting it back.
  edit3d.selectKind = selKindVertex;

  vector3d bigger = {4, 6, 8};
  modelerNewCube(&edit3d, &bigger, 2, 1, 1, box);
  EXPECT_EQ(nbElem(edit3d.objects), 2);
  EXPECT_STREQ(box->csg3d.name, "Box 000");
  vector3d min, max;
  obj3dExtent(&box->mesh, &min, &max);
  // every point p of the new box went to 2 (p + (10, 0, 0))
  EXPECT_NEAR(min.x, 16, 1e-4);
  // The new box is 4 wide, so its sides at -2 and 2 go to 2 * (-2 + 10) = 16 and 2 * (2 + 10) =
  // 24. The y and z sizes of 6 and 8 double to 12 and 16.
  EXPECT_NEAR(max.x, 24, 1e-4);
  EXPECT_NEAR(max.y - min.y, 12, 1e-4);
  EXPECT_NEAR(max.z - min.z, 16, 1e-4);
  // The object's stored centre and maximum must follow the new mesh too: half of the doubled
  // height of 16 is 8.
  EXPECT_NEAR(box->center.local.x, 20, 1e-4);
  EXPECT_NEAR(box->max.local.z, 8, 1e-4);
  EXPECT_FLOAT_EQ(box->pivot.local.x, 1);
  // the skeleton stays where the transforms put it, not moved a second time
  EXPECT_NEAR(box->bones->center.local.x, 20, 1e-4);
  EXPECT_NEAR(box->bones->center.local.z, 6, 1e-4);
  EXPECT_NEAR(box->bones->length, 12, 1e-4);
  EXPECT_EQ(box->csg3d.intParams[0], 2);
  // The parameters hold the size as it was asked for, 8, not the 16 it has after the object's
  // scaling. Storing the scaled size would make the next rebuild scale it twice.
  EXPECT_FLOAT_EQ(box->csg3d.floatParams[2], 8);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, box);
  EXPECT_EQ(edit3d.selectKind, selKindObject);
}

// Each call lacks something different: the pyramid its shape, the extrusion its path, the skin its
// shape, the face any outline. A source that is given still passes to the constructor, even when
// nothing is built, so the test must not free it. A failed call uses up no number of the counter
// either.
TEST_F(Constructors, MissingSourcesChangeNothingAndWhatWasHandedOverIsFreed) {
  modelerNewPyramid(&edit3d, nullptr, nullptr, 4);
  modelerNewExtrude(&edit3d, 0, nullptr, shapeOf(newCurve2dCircle(2)), 4, nullptr, 4);
  modelerNewSkin(&edit3d, 1, 1, nullptr, nullptr, 4, upPath(), 4);
  modelerNewBiface(&edit3d, nullptr, newShape2d(), 4);  // a shape without faces builds nothing
  EXPECT_EQ(edit3d.objects, nullptr);
  EXPECT_EQ(edit3d.objectCounter, 0);
  // nor does it rebuild: the object keeps its shape and mesh
  modelerNewBiface(&edit3d, nullptr, shapeOf(newCurve2dRectangle(4, 4)), 1);
  editObj3dDef *face = front();
  shape2dDef *kept = face->csg3d.shape2d;
  int faces = face->mesh.nbFaces;
  modelerNewBiface(&edit3d, face, newShape2d(), 4);
  EXPECT_EQ(face->csg3d.shape2d, kept);
  EXPECT_EQ(face->mesh.nbFaces, faces);
  // the leak report of the program shows the handed-over sources freed
}

TEST_F(Constructors, RebuildingAFaceKeepsTheNewShapeAndFreesTheOld) {
  modelerNewBiface(&edit3d, nullptr, shapeOf(newCurve2dRectangle(4, 4)), 1);
  editObj3dDef *face = front();
  EXPECT_EQ(face->csg3d.intParams[1], 0);
  // The outlines and last arguments differ between the three builds here, yet the face count per
  // side stays the same. Only going from two sides to one halves it.
  int twoSided = face->mesh.nbFaces;
  shape2dDef *circle = shapeOf(newCurve2dCircle(3));
  modelerNewSingleface(&edit3d, face, circle, 4);
  // The same pointer, not an equal shape: the object keeps the very shape it was given, so the
  // test never frees the circle.
  EXPECT_EQ(face->csg3d.shape2d, circle);
  EXPECT_EQ(face->csg3d.intParams[1], 1);
  EXPECT_EQ(face->mesh.nbFaces * 2, twoSided);
  // the object's own shape given back rebuilds without being freed
  modelerNewBiface(&edit3d, face, face->csg3d.shape2d, 2);
  // Here the new shape and the old are one, so freeing the old one as in an ordinary replacement
  // would leave the object with a dead pointer.
  EXPECT_EQ(face->csg3d.shape2d, circle);
  EXPECT_EQ(face->mesh.nbFaces, twoSided);
}

// Volume of the outer mesh less that of the inner one, as admesh measures
// each alone.
struct ThickCase {
  const char *name;
  // Takes the object to rebuild, or null to make a new one, which is how the test calls it.
  std::function<void(editObj3dDef *)> build;  // the thick object
  // Each call returns a new mesh that the caller must free.
  std::function<obj3dDef *()> outer, inner;   // its two builders
};

TEST_F(Constructors, ThickObjectsHoldTheOuterVolumeLessTheInnerOneForAdmesh) {
  REQUIRE_TOOL("admesh", "admesh");
  // The box's thickness is the total for two opposite walls: 10 - 2 = 8 along each axis, a wall of
  // 1 on each side. For the round solids it comes off the radius once: 10 - 1 = 9 for the sphere,
  // 5 - 1 = 4 for the cylinder and 3 - 1 = 2 for the torus tube. The cylinder's height loses its
  // base thickness in total, 10 - 2 = 8.
  vector3d outer = {10, 10, 10}, thickness = {2, 2, 2}, inner = {8, 8, 8};
  const ThickCase cases[] = {
      {"box", [&](editObj3dDef *o) { modelerNewThickCube(&edit3d, &outer, &thickness, 2, 2, 2, o); },
       [&] { return build3dCube(&outer, 2, 2, 2); }, [&] { return build3dCube(&inner, 2, 2, 2); }},
      {"sphere", [](editObj3dDef *o) { modelerNewThickSphere(&edit3d, 10, 1, 16, 10, o); },
       [] { return build3dSphere(10, 16, 10); }, [] { return build3dSphere(9, 16, 10); }},
      {"cylinder", [](editObj3dDef *o) { modelerNewThickCylinder(&edit3d, 5, 10, 1, 2, 1, 12, 1, 1, o); },
       [] { return build3dCylinder(5, 10, 1, 12, 1, 1); }, [] { return build3dCylinder(4, 8, 1, 12, 1, 1); }},
      {"torus", [](editObj3dDef *o) { modelerNewThickTorus(&edit3d, 10, 3, 1, 16, 4, o); },
       [] { return build3dTorus(10, 3, 16, 4); }, [] { return build3dTorus(10, 2, 16, 4); }},
  };
  for (const ThickCase &c : cases) {
    c.build(nullptr);
    obj3dDef *o = c.outer(), *i = c.inner();
    double expected = admeshReport(o).volume - admeshReport(i).volume;
    AdmeshReport thick = admeshReport(&front()->mesh);
    // The two shells share no faces and none join them, so the facets simply add up.
    EXPECT_EQ(thick.facets, admeshReport(o).facets + admeshReport(i).facets) << c.name;
    EXPECT_NEAR(thick.volume, expected, 1e-3 * expected) << c.name << thick.text;
    // The inner shell has to be turned inside out as a whole for its volume to count as negative.
    // A shell turned only in part would show up here as backwards edges or reversed facets.
    EXPECT_EQ(thick.backwardsEdges, 0) << c.name << thick.text;
    EXPECT_EQ(thick.facetsReversed, 0) << c.name << thick.text;
    freeObj3d(o);
    freeObj3d(i);
  }
  // The box was built first, so it is last in the newest-first list.
  editObj3dDef *box = sceneObjects().back();  // 10^3 - 8^3
  EXPECT_NEAR(admeshReport(&box->mesh).volume, 488, 1e-3);
}

TEST_F(Constructors, TheThickConeIsInsideOutInsideAndRaisedByItsBase) {
  modelerNewThickCone(&edit3d, 5, 10, 1, 1, 8, 1, nullptr);
  editObj3dDef *cone = front();
  obj3dDef *outer = build3dCone(5, 10, 8, 1);
  // Without an inner shell the loops below would have no points to look at and would leave their
  // starting values standing.
  ASSERT_GT(cone->mesh.nbFaces, outer->nbFaces);
  vector3d min, max;
  obj3dExtent(outer, &min, &max);
  float lowest = 1e9f;
  // Relies on the mesh holding all the points of the outer cone first, so that the inner cone's
  // points start at the outer one's count.
  for (int i = outer->nbPoints; i < cone->mesh.nbPoints; i++) lowest = std::min(lowest, cone->mesh.points[i].local.z);
  EXPECT_NEAR(lowest, min.z + 1, 1e-4);
  float highest = -1e9f;  // 2 bases lower: as far below the outer apex
  for (int i = outer->nbPoints; i < cone->mesh.nbPoints; i++) highest = std::max(highest, cone->mesh.points[i].local.z);
  // The inner cone is 10 - 2 * 1 = 8 high and stands 1 above the outer base, so its apex is at 9
  // of 10, which is 1 below the outer apex.
  EXPECT_NEAR(highest, max.z - 1, 1e-4);
  // the inner base faces up, into the wall
  const face3dDef &innerBase = cone->mesh.faces[cone->mesh.nbFaces - 1];
  // The base is the last face of a capped cone, so the last face of the whole mesh belongs to the
  // inner shell. Turned inside out it points up, where the outer base points down.
  EXPECT_NEAR(innerBase.normal.local.z, 1, 1e-4);
  EXPECT_NEAR(outer->faces[outer->nbFaces - 1].normal.local.z, -1, 1e-4);
  freeObj3d(outer);
}

// Each constructor once, then again as a rebuild of the loaded object from
// the parameters and sources the document kept.
struct KindCase {
  int kind;
  const char *name;
  // Called with null to make the object and with the loaded object to rebuild it.
  std::function<void(editObj3dDef *)> build;
};

std::vector<KindCase> everyKind() {
  // Static because the functions returned below use both after everyKind has ended.
  static vector3d size = {4, 6, 8}, thickness = {1, 1, 1};
  // On a rebuild this gives the object its own shape back, which the constructor must then keep
  // rather than free. The profile and path helpers do the same.
  auto shape = [](editObj3dDef *o) { return o ? o->csg3d.shape2d : shapeOf(newCurve2dCircle(3)); };
  auto profile = [](editObj3dDef *o) { return o ? o->csg3d.shape2d : shapeOf(newCurve2dHalfCircle(3)); };
  auto path = [](editObj3dDef *o) { return o ? o->csg3d.curve3d : upPath(); };
  return {
      {CSG_BOX, "Box 000", [](editObj3dDef *o) { modelerNewCube(&edit3d, &size, 2, 1, 3, o); }},
      {CSG_THICK_CUBE, "Box 000", [](editObj3dDef *o) { modelerNewThickCube(&edit3d, &size, &thickness, 1, 1, 1, o); }},
      {CSG_GRID, "Grid 000", [](editObj3dDef *o) { modelerNewGrid(&edit3d, 10, 5, 4, 3, 1, o); }},
      {CSG_CYLINDER, "Cylinder 000", [](editObj3dDef *o) { modelerNewCylinder(&edit3d, 3, 5, 2, 10, 1, 0, o); }},
      {CSG_THICK_CYLINDER, "Cylinder 000",
       [](editObj3dDef *o) { modelerNewThickCylinder(&edit3d, 3, 5, 1, 1, 2, 10, 1, 1, o); }},
      {CSG_SPHERE, "Sphere 000", [](editObj3dDef *o) { modelerNewSphere(&edit3d, 3, 12, 8, o); }},
      {CSG_THICK_SPHERE, "Sphere 000", [](editObj3dDef *o) { modelerNewThickSphere(&edit3d, 3, 1, 12, 8, o); }},
      {CSG_CONE, "Cone 000", [](editObj3dDef *o) { modelerNewCone(&edit3d, 3, 5, 6, 1, o); }},
      {CSG_THICK_CONE, "Cone 000", [](editObj3dDef *o) { modelerNewThickCone(&edit3d, 3, 5, 1, 1, 6, 1, o); }},
      {CSG_TORUS, "Torus 000", [](editObj3dDef *o) { modelerNewTorus(&edit3d, 8, 2, 12, 3, o); }},
      {CSG_THICK_TORUS, "Torus 000", [](editObj3dDef *o) { modelerNewThickTorus(&edit3d, 8, 2, 1, 12, 3, o); }},
      {CSG_PLANE_POLYGON, "Face 000", [=](editObj3dDef *o) { modelerNewBiface(&edit3d, o, shape(o), 4); }},
      {CSG_PLANE_POLYGON, "Face 000", [=](editObj3dDef *o) { modelerNewSingleface(&edit3d, o, shape(o), 4); }},
      {CSG_PYRAMID, "Pyramid 000", [=](editObj3dDef *o) { modelerNewPyramid(&edit3d, o, shape(o), 4); }},
      {CSG_EXTRUDE, "Extrude 000", [=](editObj3dDef *o) { modelerNewExtrude(&edit3d, 1, o, shape(o), 4, path(o), 4); }},
      {CSG_SKIN, "Skin 000", [=](editObj3dDef *o) { modelerNewSkin(&edit3d, 1, 1, o, shape(o), 4, path(o), 4); }},
      {CSG_LATHE, "Lathe 000",
       [=](editObj3dDef *o) {
         point2dDef axis = {0, 1};
         modelerNewRotate(&edit3d, o, &axis, profile(o), 12, 4);
       }},
      {CSG_CLOSED_LATHE, "Lathe 000",
       [](editObj3dDef *o) {
         shape2dDef *ring = o ? o->csg3d.shape2d : nullptr;
         if (!ring) {
           curve2dDef *circle = newCurve2dCircle(1);
           // Moves the circle off x = 0, so that it spans 4 to 6. This has to come before shapeOf,
           // which updates the curve from its points.
           for (int i = 0; i < circle->nbPoints; i++) circle->points[i].x += 5;
           ring = shapeOf(circle);
         }
         modelerNewClosedRotate(&edit3d, o, ring, 12, 4);
       }},
  };
}

TEST_F(Constructors, EveryKindRoundTripsThroughADocumentAndRebuildsFromWhatItKept) {
  testsupport::TempDir dir;
  std::string path = dir.file("kind.3de");
  for (const KindCase &c : everyKind()) {
    SCOPED_TRACE(c.name + std::string(" kind ") + std::to_string(c.kind));
    // Starts each kind on a fresh scene, which sets the counter back to 0: every expected name
    // ends in 000.
    freeEditState(&edit3d);
    SetUp();
    c.build(nullptr);
    ASSERT_NE(edit3d.objects, nullptr);
    editObj3dDef *made = front();
    EXPECT_STREQ(made->csg3d.name, c.name);
    EXPECT_EQ(made->csg3d.id, c.kind);
    // Gives the object a transform that must survive the document and be applied exactly once by
    // the rebuild.
    editObj3dTranslate(made, 0, 0, 7);
    // A shallow copy: only its parameter arrays are read after loading, since its pointers belong
    // to the scene that the load replaces. The counts and flags below are taken now for the same
    // reason.
    csg3dDef before = made->csg3d;
    int points = made->mesh.nbPoints, faces = made->mesh.nbFaces;
    bool shape = made->csg3d.shape2d != nullptr, curve = made->csg3d.curve3d != nullptr;
    ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
    ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1);

    ASSERT_EQ(nbElem(edit3d.objects), 1);
    editObj3dDef *loaded = front();
    EXPECT_STREQ(loaded->csg3d.name, c.name);
    EXPECT_EQ(loaded->csg3d.id, c.kind);
    EXPECT_EQ(memcmp(loaded->csg3d.intParams, before.intParams, sizeof before.intParams), 0);
    EXPECT_EQ(memcmp(loaded->csg3d.floatParams, before.floatParams, sizeof before.floatParams), 0);
    EXPECT_EQ(loaded->csg3d.shape2d != nullptr, shape);
    EXPECT_EQ(loaded->csg3d.curve3d != nullptr, curve);
    EXPECT_EQ(loaded->mesh.nbPoints, points);
    EXPECT_EQ(loaded->mesh.nbFaces, faces);

    vector3d min0, max0, min1, max1;
    obj3dExtent(&loaded->mesh, &min0, &max0);
    // The numbers come from the table again, while shape and path are the ones the loaded object
    // owns.
    c.build(loaded);
    ASSERT_EQ(nbElem(edit3d.objects), 1);
    EXPECT_EQ(loaded->mesh.nbPoints, points);
    EXPECT_EQ(loaded->mesh.nbFaces, faces);
    obj3dExtent(&loaded->mesh, &min1, &max1);
    // A rebuild that lost the translation, or applied it twice, would be off by 7 here.
    EXPECT_NEAR(min1.z, min0.z, 1e-3);
    EXPECT_NEAR(max1.z, max0.z, 1e-3);
    EXPECT_NEAR(loaded->center.local.z, (min1.z + max1.z) / 2, 1e-3);
    EXPECT_NEAR(loaded->max.local.z, max1.z, 1e-3);
  }
}

// Each constructor hands its arguments to its builder in the builder's
// order: the object holds the mesh the builder gives for them.
TEST_F(Constructors, EachConstructorBuildsWhatItsBuilderGivesForTheSameArguments) {
  // Makes a new shape on each call, because the constructor takes over the one it gets while the
  // direct build has to free its own.
  auto circle = [] { return shapeOf(newCurve2dCircle(3)); };
  struct Case {
    const char *name;
    std::function<void()> construct;
    std::function<obj3dDef *()> build;
  } cases[] = {
      {"cylinder", [] { modelerNewCylinder(&edit3d, 3, 5, 2, 10, 1, 0, nullptr); },
       [] { return build3dCylinder(3, 5, 2, 10, 1, 0); }},
      {"grid", [] { modelerNewGrid(&edit3d, 10, 5, 4, 3, 1, nullptr); }, [] { return build3dGrid(10, 5, 4, 3, 1); }},
      {"cone", [] { modelerNewCone(&edit3d, 3, 5, 6, 0, nullptr); }, [] { return build3dCone(3, 5, 6, 0); }},
      {"torus", [] { modelerNewTorus(&edit3d, 8, 2, 12, 3, nullptr); }, [] { return build3dTorus(8, 2, 12, 3); }},
      {"pyramid", [=] { modelerNewPyramid(&edit3d, nullptr, circle(), 4); },
       [=] {
         shape2dDef *shape = circle();
         // The constructor is given no height, so this 10 is the height it has to use by itself.
         obj3dDef *mesh = build3dPyramid(shape, 10, 4);
         freeShape2d(shape);
         return mesh;
       }},
      {"extrude", [=] { modelerNewExtrude(&edit3d, 1, nullptr, circle(), 4, upPath(), 2); },
       [=] {
         shape2dDef *shape = circle();
         curve3dDef *path = upPath();
         // The constructor takes the leading 1 first and the path after the 4; the builder wants
         // shape and path first. The unequal values 1, 4 and 2 make swapped arguments show up in
         // the mesh.
         obj3dDef *mesh = build3dExtrude(shape, path, 1, 4, 2);
         freeShape2d(shape);
         freeCurve3d(path);
         return mesh;
       }},
      {"skin", [=] { modelerNewSkin(&edit3d, 0, 1, nullptr, circle(), 4, upPath(), 2); },
       [=] {
         shape2dDef *shape = circle();
         curve3dDef *path = upPath();
         // The flags 0 and 1 come first in the constructor but last in the builder.
         obj3dDef *mesh = build3dSkin(shape, path, 4, 2, 0, 1);
         freeShape2d(shape);
         freeCurve3d(path);
         return mesh;
       }},
      {"lathe",
       [] {
         point2dDef axis = {0, 1};
         modelerNewRotate(&edit3d, nullptr, &axis, shapeOf(newCurve2dHalfCircle(3)), 12, 4);
       },
       [] {
         point2dDef axis = {0, 1};
         shape2dDef *shape = shapeOf(newCurve2dHalfCircle(3));
         obj3dDef *mesh = build3dRotate(shape, 12, &axis, 4);
         freeShape2d(shape);
         return mesh;
       }},
  };
  for (const Case &c : cases) {
    c.construct();
    obj3dDef *want = c.build();
    ASSERT_NE(want, nullptr) << c.name;
    const obj3dDef &got = front()->mesh;
    EXPECT_EQ(got.nbPoints, want->nbPoints) << c.name;
    EXPECT_EQ(got.nbFaces, want->nbFaces) << c.name;
    vector3d min0, max0, min1, max1;
    obj3dExtent(want, &min0, &max0);
    obj3dExtent(&got, &min1, &max1);
    EXPECT_NEAR(max1.z - min1.z, max0.z - min0.z, 1e-4) << c.name;
    EXPECT_NEAR(max1.x - min1.x, max0.x - min0.x, 1e-4) << c.name;
    // Adds up the mean height of each face above the lowest point. A cap at the bottom adds 0 and
    // one at the top of a cylinder 5 high adds 5, although point count, face count and extent are
    // the same for both.
    auto faceHeights = [](const obj3dDef *mesh, float floor) {  // tells which end a cap closes
      double sum = 0;
      for (int f = 0; f < mesh->nbFaces; f++)
        for (int k = 0; k < mesh->faces[f].nbPoints; k++)
          sum += (mesh->points[mesh->faces[f].points[k]].local.z - floor) / mesh->faces[f].nbPoints;
      return sum;
    };
    EXPECT_NEAR(faceHeights(&got, min1.z), faceHeights(want, min0.z), 1e-2) << c.name;
    freeObj3d(want);
  }
}

TEST_F(Constructors, TheDuplicateGuidesAreTwoSidedUnitOutlinesScaledByTen) {
  struct Case {
    drawObj3dDef *(*make)(void);
    point3d lastHandle;
    // Width and height of the mesh itself, before its matrix is applied.
    float extent;
  };
  const Case cases[] = {{ellipseDrawObj3d, {1, 1, 0}, 2}, {rectangleDrawObj3d, {0.5f, 0.5f, 0}, 1}};
  for (const Case &c : cases) {
    drawObj3dDef *guide = c.make();
    ASSERT_NE(guide->mesh, nullptr);
    ASSERT_EQ(guide->nbHandles, 3);
    EXPECT_FLOAT_EQ(guide->handles[1].local.x, 0.5f);
    EXPECT_FLOAT_EQ(guide->handles[2].local.x, c.lastHandle.x);
    EXPECT_FLOAT_EQ(guide->handles[2].local.y, c.lastHandle.y);
    EXPECT_FLOAT_EQ(guide->handles[2].local.z, 0);
    // The factor of ten sits in the matrix and not in the points, so the ellipse's mesh still
    // measures 2 across and not 20. The guide is flat, and z keeps a factor of 1.
    EXPECT_FLOAT_EQ(guide->matrix.m[0][0], 10);
    EXPECT_FLOAT_EQ(guide->matrix.m[1][1], 10);
    EXPECT_FLOAT_EQ(guide->matrix.m[2][2], 1);
    ASSERT_EQ(guide->mesh->nbFaces % 2, 0);
    int half = guide->mesh->nbFaces / 2;
    // The second half of the faces is the back side, so face 0 and the first face of that half
    // look in opposite directions.
    EXPECT_NEAR(guide->mesh->faces[0].normal.local.z, -guide->mesh->faces[half].normal.local.z, 1e-5);
    vector3d min, max;
    obj3dExtent(guide->mesh, &min, &max);
    EXPECT_NEAR(max.x - min.x, c.extent, 1e-3);
    EXPECT_NEAR(max.y - min.y, c.extent, 1e-3);
    freeDrawObj3d(guide);
  }
}

}  // namespace
