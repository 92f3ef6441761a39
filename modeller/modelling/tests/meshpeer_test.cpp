// Edits of closed solids judged by admesh: each edited mesh, written as STL,
// must stay closed (no facet with a disconnected edge), oriented (no
// backwards edge, no facet admesh has to reverse), in one part, with the
// Euler characteristic of a sphere and the volume the edit should leave,
// which our mass properties must give too.
#include <math.h>

#include <algorithm>

#include "3dedge.h"
#include "3dobject.h"
#include "3dplane.h"
#include "3dtools.h"
#include "3dvertex.h"
#include "meshface.h"
#include "meshtest.h"
#include "volint.h"

namespace {

using Admesh = ModellingTest;

obj3dDef *cube() { return withEdges(unitCube()); }
obj3dDef *sphere() { return withEdges(uvSphere(1, 24, 32)); }

obj3dDef *lPrism() {
  std::vector<vector3d> p = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  for (int i = 0; i < 6; i++) p.push_back({p[i].x, p[i].y, 1});
  std::vector<std::vector<int>> f = {{5, 4, 3, 2, 1, 0}, {6, 7, 8, 9, 10, 11}};
  for (int i = 0; i < 6; i++) f.push_back({i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i});
  return withEdges(meshOf(p, f));
}

listDef *listOfAll(int count) {
  listDef *list = nullptr;
  for (int i = count - 1; i >= 0; i--) addElem(&list, intToElem(i));
  return list;
}

double massOf(const obj3dDef *o) {
  massPropertiesDef *m = obj3dMassProperties(o, 1);
  double mass = m->mass;
  gFree(m);
  return mass;
}

plane3dDef tiltedPlane() {
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  plane.normal.local = {0.1f, 0.2f, 1};
  vectorNorm(&plane.normal.local);
  plane.d = 0.3f;
  return plane;
}

// The edit returns the mesh to judge: the one it was given, or a new one
// (the given one is then freed).
struct Case {
  const char *name;
  obj3dDef *(*build)();
  obj3dDef *(*edit)(obj3dDef *);
  double volume;     // < 0: the volume of the mesh before the edit
  double tolerance;  // relative
};

const Case cases[] = {
    {"merge of two quadrangles of a divided face", cube,
     [](obj3dDef *o) {
       listDef *faces = nullptr;
       addElem(&faces, intToElem(1));
       listDef *made = divideFaces(o, faces, nullptr);
       freeList(&made);
       freeList(&faces);
       EXPECT_EQ(merge3dFaces(o, 1, 2), 1);
       return o;
     },
     1, 1e-5},
    {"convex split of an L prism", lPrism,
     [](obj3dDef *o) {
       obj3dDef *convex = obj3dToConvexFaces(o);
       freeObj3d(o);
       return convex;
     },
     3, 1e-5},
    {"centre fan", cube,
     [](obj3dDef *o) {
       splitFaceMiddle(o, 1);
       return o;
     },
     1, 1e-5},
    {"division of every face", cube,
     [](obj3dDef *o) {
       listDef *faces = listOfAll(6);
       listDef *made = divideFaces(o, faces, nullptr);
       freeList(&made);
       freeList(&faces);
       return o;
     },
     1, 1e-5},
    {"inset at half size", cube,
     [](obj3dDef *o) {
       smallFaceMiddle(o, 1, 50);
       return o;
     },
     1, 1e-5},
    {"full inset raising the face", cube,
     [](obj3dDef *o) {
       smallFaceMiddle(o, 1, 100);
       return o;
     },
     2, 1e-5},
    {"face on an edge", cube,
     [](obj3dDef *o) {
       edgeAddFace(o, 0, 1);
       return o;
     },
     1, 1e-5},
    {"edge added and removed", cube,
     [](obj3dDef *o) {
       addEgde(o, 0, 3);
       EXPECT_EQ(o->nbFaces, 7);
       removeEgde(o, 0, 3);
       EXPECT_EQ(o->nbFaces, 6);
       return o;
     },
     1, 1e-5},
    {"mirror of a cube in one of its faces", cube,
     [](obj3dDef *o) {
       plane3dDef plane;
       memset(&plane, 0, sizeof plane);
       plane.normal.local = {1, 0, 0};
       obj3dDef *mirrored = mirorObj3d(o, &plane, 0.001f);
       freeObj3d(o);
       return mirrored;
     },
     2, 1e-5},
    {"cube cut in half", cube,
     [](obj3dDef *o) {
       plane3dDef plane;
       memset(&plane, 0, sizeof plane);
       plane.normal.local = {0, 0, 1};
       plane.d = 0.5f;
       obj3dDef *half = obj3dPlaneCut(o, &plane);
       freeObj3d(o);
       return half;
     },
     0.5, 1e-5},
    {"sphere cut by a tilted plane and capped", [] { return withEdges(uvSphere(1, 64, 64)); },
     [](obj3dDef *o) {
       plane3dDef plane = tiltedPlane();
       obj3dDef *cap = obj3dPlaneCut(o, &plane);
       freeObj3d(o);
       return cap;
     },
     // the cap of the unit sphere above the plane at 0.3 from its centre
     M_PI * 0.7 * 0.7 * (3 - 0.7) / 3, 0.01},
    {"triangulation", sphere,
     [](obj3dDef *o) {
       obj3dTriangulate(o);
       return o;
     },
     -1, 1e-5},
    {"orientation fix of a sphere with every fifth face flipped", sphere,
     [](obj3dDef *o) {
       for (int f = 2; f < o->nbFaces; f += 5) obj3dFlipFace(&o->faces[f]);
       obj3dFixNormals(o);
       return o;
     },
     -1, 1e-5},
    {"edge collapse", sphere,
     [](obj3dDef *o) {
       EXPECT_EQ(removeEdge(o, 40, 41), 1);
       initObj3dNormal(o);  // the callers' part
       return o;
     },
     -1, 0.01},
    {"vertex merge", sphere,
     [](obj3dDef *o) {
       obj3dMergeVertex(o, 100, 132);
       initObj3dNormal(o);
       return o;
     },
     -1, 0.01},
    {"vertex dissolve", sphere,
     [](obj3dDef *o) {
       EXPECT_EQ(removeVertex(o, 200), 1);
       initObj3dNormal(o);
       return o;
     },
     -1, 0.01},
};

TEST_F(Admesh, EditedSolidsStayClosedOrientedAndWhole) {
  REQUIRE_TOOL("admesh", "admesh");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    obj3dDef *o = c.build();
    double before = massOf(o);
    o = c.edit(o);
    double volume = c.volume >= 0 ? c.volume : before;
    Topology t = topologyOf(o);
    EXPECT_TRUE(t.closed);
    EXPECT_TRUE(t.oriented);
    EXPECT_EQ(t.euler(), 2);
    AdmeshReport report = admeshReport(o);
    EXPECT_ADMESH_CLOSED_OUTWARDS(report);
    EXPECT_NEAR(report.volume, volume, c.tolerance * volume) << report.text;
    // vertices within the cut's tolerance of the plane make its cap slightly
    // uneven: the fan admesh reads and the face planes then differ a little
    EXPECT_NEAR(massOf(o), report.volume, std::max(1e-4, c.tolerance) * volume) << "our mass properties agree";
    freeObj3d(o);
  }
}

TEST_F(Admesh, SmoothingKeepsASolidClosedAndShrinksIt) {
  REQUIRE_TOOL("admesh", "admesh");
  obj3dDef *o = withEdges(cubeAt(2, -1, -1, -1));
  double volume = 8;
  for (int step = 0; step < 2; step++) {
    smoothObj3d(o);
    Topology t = topologyOf(o);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_EQ(t.euler(), 2);
    AdmeshReport report = admeshReport(o);
    EXPECT_ADMESH_CLOSED_OUTWARDS(report);
    EXPECT_GT(report.volume, 0);
    EXPECT_LT(report.volume, volume);
    volume = report.volume;
  }
  EXPECT_EQ(o->nbFaces, 96);
  freeObj3d(o);
}

TEST_F(Admesh, AFlippedFaceIsSeen) {
  // the judge itself: one facet turned the wrong way is reported
  REQUIRE_TOOL("admesh", "admesh");
  obj3dDef *o = tetrahedron();
  obj3dFlipFace(&o->faces[1]);
  AdmeshReport report = admeshReport(o);
  EXPECT_EQ(report.facets, 4) << report.text;
  EXPECT_GT(report.backwardsEdges + report.facetsReversed, 0) << report.text;
  freeObj3d(o);
}

}  // namespace
