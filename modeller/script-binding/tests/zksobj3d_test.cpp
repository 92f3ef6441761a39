// Scripts reading and changing the scene's meshes through the object, face
// and edge libraries: a cube and a sphere walked and edited in place, new
// objects built from a script's points and faces, and hostile scripts
// (freeing a mesh face, stale objects, bad vertex numbers) that get null
// results and leave the scene whole.
#include "zksobj3d.h"

#include "blocklimit.h"
#include "zkmbindtest.h"
#include "zkmscene.h"
#include "zkslist.h"

namespace {

// Read-only script functions that most tests below compile and call by name, passing handles as
// arguments. The counting functions walk an iterator from first to last, while face, edge and
// vertex return the handle of one element, which the tests compare with the handle made from the
// C++ side or keep across a change to the scene.
const char kReader[] =
    "funcdef int countVertices(zkmObject o) {\n"
    "  vardef point3dIterator it; vardef int n;\n"
    "  it = zkmObjectGetVertices(o); n = 0;\n"
    "  point3dIteratorMoveFirst(it);\n"
    "  while (!point3dIteratorIsLast(it)) { n++; point3dIteratorMoveNext(it); }\n"
    "  point3dIteratorFree(it);\n"
    "  return n;\n"
    "}\n"
    "funcdef int countCorners(zkmObject o) {\n"
    "  vardef zkmFaceIterator it; vardef int n;\n"
    "  it = zkmObjectGetFaces(o); n = 0;\n"
    "  for (zkmFaceIteratorMoveFirst(it); !zkmFaceIteratorIsLast(it); zkmFaceIteratorMoveNext(it))\n"
    "    n += zkmFaceGetNumVertices(zkmFaceIteratorGetCurrentElem(it));\n"
    "  return n;\n"
    "}\n"
    "funcdef int countEdges(zkmObject o) { return zkmEdgeIteratorGetNumElems(zkmObjectGetEdges(o)); }\n"
    "funcdef zkmObjectType type(zkmObject o) { return zkmObjectGetType(o); }\n"
    "funcdef string name(zkmObject o) { return o.name; }\n"
    "funcdef float centerX(zkmObject o) { return o.center.x; }\n"
    "funcdef zkmFace face(zkmObject o, int n) { return zkmFaceIteratorNthElem(zkmObjectGetFaces(o), n); }\n"
    "funcdef zkmEdge edge(zkmObject o, int n) { return zkmEdgeIteratorNthElem(zkmObjectGetEdges(o), n); }\n"
    "funcdef point3d vertex(zkmObject o, int n) {\n"
    "  return point3dIteratorNthElem(zkmObjectGetVertices(o), n);\n"
    "}\n";

TEST_F(ModellerScripts, ScriptsReadTheMeshesOfTheScene) {
  Script s(kReader);
  ASSERT_TRUE(s.compiled) << s.messages;
  // Scripts know scene objects only by handle, so both are made here and passed as arguments to
  // the calls below.
  uint32_t c = zkmObjectHandle(s.m, cube), sp = zkmObjectHandle(s.m, sphere);
  EXPECT_EQ(s.call("countVertices", {c}), cube->mesh.nbPoints);
  EXPECT_EQ(s.call("countVertices", {c}), 8);
  // Six faces of four corners each: corners are counted once per face, so the 8 vertices give 24.
  EXPECT_EQ(s.call("countCorners", {c}), 24);
  EXPECT_EQ(s.call("countEdges", {c}), 12);
  EXPECT_EQ(s.call("countVertices", {sp}), sphere->mesh.nbPoints);
  EXPECT_EQ(s.call("type", {c}), 1) << "zkmCube";
  EXPECT_EQ(s.call("type", {sp}), 3) << "zkmSphere";
  EXPECT_EQ(s.text((uint32_t)s.call("name", {c})), cube->csg3d.name);
  EXPECT_FLOAT_EQ(s.callFloat("centerX", {c}), cube->center.local.x);

  // The cube has no sequences, yet the result is an iterator that can be asked for its count.
  EXPECT_EQ(zksArrayIteratorNumElems(s.m, zkmObjectGetSequences(s.m, c)), 0) << "no animation";
  // Equal handles show that both ways of naming a face lead to the same mesh record; a copy would
  // have a handle of its own.
  EXPECT_EQ(s.call("face", {c, 2}), (int32_t)zkmFaceHandle(s.m, &cube->mesh.faces[2]))
      << "a face is a reference: one handle for one face";
  EXPECT_EQ(s.call("vertex", {c, 5}), (int32_t)zkmPointRef(s.m, &cube->mesh.points[5]));
  EXPECT_EQ(s.call("edge", {c, 3}), (int32_t)zkmEdgeHandle(s.m, &cube->mesh.segments[3]));
}

// Writes kind numbers straight into the cube and checks how each one is read. Kinds 1 and 18 keep
// their number as the type, and 255 becomes 20. The other rows become 19, where the three flags
// tell them apart: 19 and 65 are sds, 20 and 66 converted, and 64 to 66 symmetric.
TEST_F(ModellerScripts, ObjectTypesFollowTheConstructionKind) {
  Script s(kReader);
  ASSERT_TRUE(s.compiled) << s.messages;
  struct Case {
    int kind, type;
    bool sds, converted, symmetric;
  } cases[] = {
      {1, 1, false, false, false},  {18, 18, false, false, false},  {19, 19, true, false, false},
      {20, 19, false, true, false}, {64, 19, false, false, true},   {65, 19, true, false, true},
      {66, 19, false, true, true},  {128, 19, false, false, false}, {255, 20, false, false, false},
  };
  uint32_t c = zkmObjectHandle(s.m, cube);
  for (const Case &k : cases) {
    // Handles refer to the object and not to its kind, so the same c serves every row.
    cube->csg3d.id = k.kind;
    EXPECT_EQ(s.call("type", {c}), k.type) << k.kind;
    EXPECT_EQ(zkmObjectIsSds(s.m, c), k.sds) << k.kind;
    EXPECT_EQ(zkmObjectIsConvertedSds(s.m, c), k.converted) << k.kind;
    EXPECT_EQ(zkmObjectIsSymetric(s.m, c), k.symmetric) << k.kind;
  }
  // Puts back the cube's own kind, since the loop leaves 255 in the record.
  cube->csg3d.id = 1;
}

TEST_F(ModellerScripts, AModifierMovesVerticesInPlaceAndRecomputesNormals) {
  Script s(
      "funcdef void grow(zkmObject o) {\n"
      "  vardef point3dIterator it; vardef point3d p;\n"
      "  it = zkmObjectGetVertices(o);\n"
      "  for (point3dIteratorMoveFirst(it); !point3dIteratorIsLast(it); point3dIteratorMoveNext(it)) {\n"
      "    p = point3dIteratorGetCurrentElem(it);\n"
      "    point3dSetZ(p, point3dGetZ(p) * 3.0);\n"
      "  }\n"
      "  zkmObjectComputeFaceNormals(o);\n"
      "}\n"
      "funcdef void paint(zkmObject o, zkmMaterial mat) {\n"
      "  vardef zkmFaceIterator it;\n"
      "  it = zkmObjectGetFaces(o);\n"
      "  for (zkmFaceIteratorMoveFirst(it); !zkmFaceIteratorIsLast(it); zkmFaceIteratorMoveNext(it))\n"
      "    zkmFaceSetMaterial(zkmFaceIteratorGetCurrentElem(it), mat);\n"
      "}\n"
      "funcdef void flip(zkmFace f) { f.flip(); }\n"
      "funcdef void rename(zkmObject o) { o.name = \"renamed\"; zkmObjectSetName(o, \"\"); }\n"
      "funcdef void recentre(zkmObject o) { vardef point3d p; p = point3dNew(); point3dSetX(p, 7.0);\n"
      "  zkmObjectSetCenter(o, p); point3dSetY(zkmObjectGetPivot(o), 4.0); point3dFree(p); }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  uint32_t c = zkmObjectHandle(s.m, cube);
  // Taken before the script runs, since the vertices are changed in place and the old extent is
  // then lost.
  float zBefore = 0;
  for (int i = 0; i < cube->mesh.nbPoints; i++) zBefore = std::max(zBefore, cube->mesh.points[i].local.z);
  s.call("grow", {c});
  float zAfter = 0;
  for (int i = 0; i < cube->mesh.nbPoints; i++) zAfter = std::max(zAfter, cube->mesh.points[i].local.z);
  // The iterator hands out references to the mesh's own points, so setting z through p changes the
  // cube without any step to write it back.
  EXPECT_FLOAT_EQ(zAfter, zBefore * 3);
  // The call that recomputes the face normals also refreshes the extent; without it max would
  // still hold the old height.
  EXPECT_FLOAT_EQ(cube->max.local.z, zAfter) << "centre and extent follow";
  for (int f = 0; f < cube->mesh.nbFaces; f++) {
    const face3dDef &face = cube->mesh.faces[f];
    const vector3d &p = cube->mesh.points[face.points[0]].local;
    // A point on the face's plane satisfies normal · point = D. Checking the first corner shows
    // that the normal and D were both recomputed for the moved vertices; the tolerance allows for
    // float rounding.
    EXPECT_NEAR(vectorDot(&face.normal.local, &p), face.D, 1e-4) << "face " << f << " plane agrees";
  }

  s.call("paint", {c, zkmMaterialHandle(s.m, &defaultSmoothMat)});
  for (int f = 0; f < cube->mesh.nbFaces; f++) EXPECT_EQ(cube->mesh.faces[f].material, &defaultSmoothMat);

  face3dDef *face = &cube->mesh.faces[0];
  // A copy, because flip reverses the corner array in place.
  std::vector<int> before(face->points, face->points + face->nbPoints);
  s.call("flip", {zkmFaceHandle(s.m, face)});
  EXPECT_EQ(std::vector<int>(face->points, face->points + face->nbPoints),
            std::vector<int>(before.rbegin(), before.rend()));

  // The script first sets "renamed" and then an empty string through the setter; the second call
  // is ignored, so the first name stays.
  s.call("rename", {c});
  EXPECT_STREQ(cube->csg3d.name, "renamed") << "an empty name changes nothing";
  s.call("recentre", {c});
  // The script frees its point after setting the centre, and the cube still holds 7: the value was
  // copied into the object.
  EXPECT_EQ(cube->center.local.x, 7);
  EXPECT_EQ(cube->pivot.local.y, 4) << "the pivot is a reference into the object";
  EXPECT_EQ(s.errors, "");
}

// make builds a unit square: point i is at (i % 2, i / 2), so the corner order 0, 1, 3, 2 goes
// round its rim. Its arguments spoil one thing at a time: a missing face, a bad number in the last
// corner, too few corners or no name. It frees its face, points and arrays before returning, so
// the checks that follow also show that the object has copies of its own.
TEST_F(ModellerScripts, ACreateScriptAddsAMeshObject) {
  Script s(
      "funcdef zkmObject make(string name, bool nullFace, int badIndex, int corners, bool smooth) {\n"
      "  vardef point3dDArray pts; vardef zkmFaceDArray faces; vardef zkmFace f; vardef int i;\n"
      "  vardef zkmObject o;\n"
      "  pts = point3dDArrayNew(4);\n"
      "  for (i = 0; i < 4; i++) {\n"
      "    point3dDArraySetNthElem(pts, i, point3dNew());\n"
      "    point3dSetX(point3dDArrayGetNthElem(pts, i), toFloat(i % 2));\n"
      "    point3dSetY(point3dDArrayGetNthElem(pts, i), toFloat(i / 2));\n"
      "  }\n"
      "  faces = zkmFaceDArrayNew(1);\n"
      "  f = zkmFaceNew(corners);\n"
      "  zkmFaceSetNthVertexIndex(f, 0, 0); zkmFaceSetNthVertexIndex(f, 1, 1);\n"
      "  zkmFaceSetNthVertexIndex(f, 3, 2); zkmFaceSetNthVertexIndex(f, badIndex, 3);\n"
      "  if (!nullFace) zkmFaceDArraySetNthElem(faces, 0, f);\n"
      "  o = zkmObjectNew(name, pts, faces, smooth);\n"
      "  zkmFaceFree(f);\n"
      "  for (i = 0; i < 4; i++) point3dFree(point3dDArrayGetNthElem(pts, i));\n"
      "  point3dDArrayFree(pts); zkmFaceDArrayFree(faces);\n"
      "  return o;\n"
      "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  uint32_t name = zksStrNewFromStr(s.m, "made");

  // badIndex 2 is the valid case: it completes the corners as 0, 1, 3, 2.
  uint32_t made = (uint32_t)s.call("make", {name, 0, 2, 4, 0});
  editObj3dDef *o = zkmObject(s.m, made);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(sceneObjects()[0], o) << "the new object comes first";
  // Creating an object also replaces the selection, so a script that makes one changes what is
  // selected.
  ASSERT_NE(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.selection->next, nullptr) << "and is the only selection";
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, o);
  EXPECT_EQ(o->mesh.nbPoints, 4);
  ASSERT_EQ(o->mesh.nbFaces, 1);
  EXPECT_EQ(std::vector<int>(o->mesh.faces[0].points, o->mesh.faces[0].points + 4), (std::vector<int>{0, 1, 3, 2}));
  // Point 3 is (3 % 2, 3 / 2) = (1, 1), the corner opposite the origin.
  EXPECT_EQ(o->mesh.points[3].local.x, 1);
  EXPECT_EQ(o->mesh.points[3].local.y, 1);
  EXPECT_STREQ(o->csg3d.name, "made");
  EXPECT_EQ(zkmObjectGetId(s.m, made), 19) << "zkmMesh";

  uint32_t withNull = (uint32_t)s.call("make", {name, 1, 2, 4, 1});
  o = zkmObject(s.m, withNull);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->mesh.nbFaces, 1);
  EXPECT_EQ(std::vector<int>(o->mesh.faces[0].points, o->mesh.faces[0].points + o->mesh.faces[0].nbPoints),
            (std::vector<int>{0, 0, 0}))
      << "a null face becomes the triangle 0, 0, 0 (here smoothed)";

  // No points and no faces are accepted; it is a face that needs a vertex, not the object.
  uint32_t none = zkmObjectNew(s.m, name, zksNewArray(s.m, 0), zksNewArray(s.m, 0), true);
  ASSERT_NE(zkmObject(s.m, none), nullptr) << "an empty mesh is still an object";
  EXPECT_EQ(zkmObject(s.m, none)->mesh.nbPoints, 0);

  // Counted after the three objects above were made, so any refused call that still added one
  // would show.
  size_t objects = sceneObjects().size();
  struct Refused {
    const char *what;
    uint32_t name;
    int32_t badIndex, corners;
  } refused[] = {
      {"a vertex number past the points", name, 4, 4},
      {"a negative vertex number", name, -1, 4},
      {"a face of two corners", name, 1, 2},
      {"no name", 0, 2, 4},
  };
  // Valid numbers for four points are 0 to 3, so 4 and -1 fail on either side. The face of two
  // corners holds only valid numbers and is refused for its count alone.
  for (const Refused &r : refused) {
    // Arguments travel as 32-bit words; the cast keeps the bits of -1, which the script reads as a
    // negative int again.
    EXPECT_EQ(s.call("make", {r.name, 0, (uint32_t)r.badIndex, (uint32_t)r.corners, 0}), 0) << r.what;
    EXPECT_EQ(sceneObjects().size(), objects) << r.what;
  }
  // These refusals are silent: the script sees a null object and no error is reported.
  EXPECT_EQ(s.errors, "");
}

TEST_F(ModellerScripts, FacesGrowAndShrinkWithTheirArrays) {
  Script s(kReader);
  ASSERT_TRUE(s.compiled) << s.messages;
  uint32_t tri = zksFace3dNew(s.m, 3);
  // The arguments are the vertex number and then the corner: corner 1 gets 7. The next two calls
  // aim at corners 3 and -1 of a triangle and change nothing, and the corners never set stay 0.
  zksFace3dSetNthVertexIndex(s.m, tri, 7, 1);
  zksFace3dSetNthVertexIndex(s.m, tri, 9, 3);
  zksFace3dSetNthVertexIndex(s.m, tri, 9, -1);
  face3dDef *f = zkmFace(s.m, tri);
  EXPECT_EQ(std::vector<int>(f->points, f->points + 3), (std::vector<int>{0, 7, 0}));
  // A negative corner count gives null, while 0 gives a real face that can grow later.
  EXPECT_EQ(zksFace3dNew(s.m, -1), 0u);
  EXPECT_EQ(zksFace3dGetNumVertices(s.m, zksFace3dNew(s.m, 0)), 0);

  // The corner given is where the new one goes, so a position equal to the count appends. From {0,
  // 7, 0}: 5 at the end gives {0, 7, 0, 5}, position 5 is past that and ignored, and 4 at the
  // front gives {4, 0, 7, 0, 5}.
  zksFace3dAddVertex(s.m, tri, 3, 5, 0);
  zksFace3dAddVertex(s.m, tri, 5, 6, 0);  // past the end: nothing
  zksFace3dAddVertex(s.m, tri, 0, 4, 0);
  f = zkmFace(s.m, tri);
  EXPECT_EQ(std::vector<int>(f->points, f->points + f->nbPoints), (std::vector<int>{4, 0, 7, 0, 5}));
  // Removes the 7 and closes the gap, leaving four corners; corner 4 is then already past the end.
  zksFace3dRmVertex(s.m, tri, 2);
  zksFace3dRmVertex(s.m, tri, 4);  // past the end: nothing
  EXPECT_EQ(std::vector<int>(f->points, f->points + f->nbPoints), (std::vector<int>{4, 0, 0, 5}));

  // The index iterator follows the array when it moves.
  uint32_t it = zksFace3dGetVertexIndexes(s.m, tri);
  EXPECT_EQ(zksArrayIteratorNumElems(s.m, it), 4);
  // Appending changes the corner array after the iterator was made; the iterator has to look at
  // the face again and not at an array it remembers.
  zksFace3dAddVertex(s.m, tri, 4, 8, 0);
  EXPECT_EQ(zksArrayIteratorNumElems(s.m, it), 5);
  EXPECT_EQ(zksArrayIteratorGetNthElem(s.m, it, 4), 8);
  EXPECT_EQ(zksArrayIteratorNumElems(s.m, zksFace3dGetNormalIndexes(s.m, tri)), 0) << "a flat face has none";

  // A textured face of the cube keeps a texture position per corner.
  face3dDef *side = &cube->mesh.faces[1];
  side->texture = 0;
  // The positions come from gMalloc because the face takes them as its own array and has to change
  // its size as corners come and go.
  side->texturePos = (texturePosDef *)gMalloc(side->nbPoints * (int)sizeof(texturePosDef));
  for (int k = 0; k < side->nbPoints; k++) side->texturePos[k] = {k, k};
  uint32_t h = zkmFaceHandle(s.m, side);
  // The positions start with u = 0, 1, 2, 3. A corner put at 2 takes the position of the one
  // before it, giving 0, 1, 1, 2, 3.
  zksFace3dAddVertex(s.m, h, 2, side->points[0], 0);
  ASSERT_EQ(side->nbPoints, 5);
  EXPECT_EQ(side->texturePos[2].u, 1) << "the new corner takes its neighbour's position";
  EXPECT_EQ(side->texturePos[4].u, 3);
  // The positions have to move with the corners: without the first, the row is 1, 1, 2, 3.
  zksFace3dRmVertex(s.m, h, 0);
  EXPECT_EQ(side->texturePos[0].u, 1);

  // A smooth face of a mesh takes a normal of that mesh for its new corner,
  // the first one included, and nothing past the last.
  face3dDef *round = &sphere->mesh.faces[0];
  ASSERT_NE(round->normals, nullptr) << "the sphere's faces are smooth";
  int corners = round->nbPoints;
  uint32_t r = zkmFaceHandle(s.m, round);
  // Valid normal numbers end at nbNormals - 1, so the count itself is the first one refused, and
  // the face stays as it was.
  zksFace3dAddVertex(s.m, r, 0, round->points[0], sphere->mesh.nbNormals);
  EXPECT_EQ(round->nbPoints, corners) << "a normal the mesh lacks";
  // Normal 0 is valid and must not be read as "none"; it lands at corner 0 with the new vertex.
  zksFace3dAddVertex(s.m, r, 0, round->points[0], 0);
  ASSERT_EQ(round->nbPoints, corners + 1);
  EXPECT_EQ(round->normals[0], 0);
}

TEST_F(ModellerScripts, EdgesGiveTheirVerticesFacesAndWeights) {
  Script s(kReader);
  ASSERT_TRUE(s.compiled) << s.messages;
  segmentDef *seg = &cube->mesh.segments[0];
  uint32_t e = (uint32_t)s.call("edge", {zkmObjectHandle(s.m, cube), 0});
  EXPECT_EQ(zkmEdgeGetVertex1(s.m, e), seg->p1);
  EXPECT_EQ(zkmEdgeGetVertex2(s.m, e), seg->p2);
  // Compares the records and not the handles: zkmFace turns the handle back into the pointer the
  // segment holds.
  EXPECT_EQ(zkmFace(s.m, zkmEdgeGetFace1(s.m, e)), seg->face1);
  EXPECT_EQ(zkmFace(s.m, zkmEdgeGetFace2(s.m, e)), seg->face2);
  struct Case {
    float weight;
    int stored;
  } cases[] = {{0.5f, 127}, {2.0f, 255}, {0.0f, 0}, {1.0f, 255}, {-1.0f, 0}, {NAN, 0}};
  // A weight is stored as a whole number from 0 to 255: 0.5 * 255 = 127.5 is cut to 127. Values
  // outside 0 to 1 are clamped, and NaN has to be caught and stored as 0.
  for (const Case &c : cases) {
    zkmEdgeSetWeight(s.m, e, c.weight);
    EXPECT_EQ(seg->weight, c.stored) << c.weight;
    // Reading gives the stored step and not the value set: 0.5 comes back as 127 / 255, about
    // 0.498.
    EXPECT_FLOAT_EQ(zkmEdgeGetWeight(s.m, e), c.stored / 255.0f);
  }
  // For a null edge the vertex is -1, since 0 is a real vertex number; the face and the weight are
  // 0.
  EXPECT_EQ(zkmEdgeGetVertex1(s.m, 0), -1);
  EXPECT_EQ(zkmEdgeGetFace1(s.m, 0), 0u);
  EXPECT_EQ(zkmEdgeGetWeight(s.m, 0), 0.0f);
  // Setting a weight on a null edge has no result to compare; the call only has to return.
  zkmEdgeSetWeight(s.m, 0, 0.5f);
}

// Objects made at their edges, the undefined kind, the visible flag, and
// faces edited at their first and last corners and past them.
TEST_F(ModellerScripts, ObjectsAndFacesAtTheirEdges) {
  Script s(kReader);
  ASSERT_TRUE(s.compiled) << s.messages;
  // Builds a script array of points; the element at nullAt is left unset and so stays null.
  auto points = [&](std::vector<std::vector<float>> xyz, int nullAt = -1) {
    uint32_t a = zksNewArray(s.m, (int32_t)xyz.size());
    for (size_t i = 0; i < xyz.size(); i++) {
      if ((int)i == nullAt) continue;
      point3dDef p = {};
      p.local = {xyz[i][0], xyz[i][1], xyz[i][2]};
      zksArraySetNthElem(s.m, a, (int32_t)i, (int32_t)zkmVectorNew(s.m, &p));
    }
    return a;
  };
  // Builds a script array of faces from lists of vertex numbers; an empty list leaves that element
  // null, which the tests use for the triangle 0, 0, 0.
  auto faces = [&](std::vector<std::vector<int>> corners) {
    uint32_t a = zksNewArray(s.m, (int32_t)corners.size());
    for (size_t i = 0; i < corners.size(); i++) {
      if (corners[i].empty()) continue;  // a null element
      uint32_t f = zksFace3dNew(s.m, (int32_t)corners[i].size());
      for (size_t k = 0; k < corners[i].size(); k++) zksFace3dSetNthVertexIndex(s.m, f, corners[i][k], (int32_t)k);
      zksArraySetNthElem(s.m, a, (int32_t)i, (int32_t)f);
    }
    return a;
  };
  uint32_t name = zksStrNewFromStr(s.m, "edge");
  uint32_t tri = zkmObjectNew(s.m, name, points({{5, 6, 7}, {6, 6, 7}, {5, 7, 7}}), faces({{0, 1, 2}}), false);
  editObj3dDef *o = zkmObject(s.m, tri);
  ASSERT_NE(o, nullptr) << "a triangle";
  // The record holds the kind 128, which the type query reports to scripts as 19.
  EXPECT_EQ(o->csg3d.id, 128) << "an edited mesh";
  EXPECT_EQ(o->mesh.points[0].local.x, 5);
  EXPECT_EQ(o->mesh.points[0].local.z, 7);
  // The three points lie in the plane z = 7, so the normal is along z; fabsf accepts either
  // direction.
  EXPECT_NEAR(fabsf(o->mesh.faces[0].normal.local.z), 1, 1e-5) << "the normals are computed";
  uint32_t dot = zkmObjectNew(s.m, name, points({{1, 2, 3}}), faces({{}}), false);
  ASSERT_NE(zkmObject(s.m, dot), nullptr) << "one vertex holds the triangle 0, 0, 0";
  EXPECT_EQ(zkmObject(s.m, dot)->mesh.points[0].local.y, 2);
  uint32_t gap = zkmObjectNew(s.m, name, points({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 1), faces({{0, 1, 2}}), false);
  ASSERT_NE(zkmObject(s.m, gap), nullptr);
  const vector3d &zero = zkmObject(s.m, gap)->mesh.points[1].local;
  EXPECT_TRUE(zero.x == 0 && zero.y == 0 && zero.z == 0) << "a null vertex is the origin";
  // The same null face as above, but with no points: vertex 0 does not exist, so the object is
  // refused.
  EXPECT_EQ(zkmObjectNew(s.m, name, points({}), faces({{}}), false), 0u) << "no vertex for the triangle 0, 0, 0";
  EXPECT_EQ(zkmObjectNew(s.m, name, points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({{3, 1, 2}}), false), 0u)
      << "a first corner past the points";
  // 0 in place of an array is null and refused, unlike the empty arrays accepted elsewhere.
  EXPECT_EQ(zkmObjectNew(s.m, name, 0, faces({{}}), false), 0u);
  EXPECT_EQ(zkmObjectNew(s.m, name, points({{0, 0, 0}}), 0, false), 0u);
  // An array takes any word as an element, so a handle of the wrong kind gets as far as
  // zkmObjectNew, which must check each face itself.
  uint32_t notFaces = zksNewArray(s.m, 1);
  zksArraySetNthElem(s.m, notFaces, 0, (int32_t)zkmVectorNew(s.m, nullptr));
  EXPECT_EQ(zkmObjectNew(s.m, name, points({{0, 0, 0}}), notFaces, false), 0u) << "a vector for a face";

  // The kind 0 and the visible flag.
  cube->csg3d.id = 0;
  EXPECT_EQ(zkmObjectGetId(s.m, zkmObjectHandle(s.m, cube)), 0) << "zkmUndefined";
  cube->csg3d.id = -1;
  EXPECT_EQ(zkmObjectGetId(s.m, zkmObjectHandle(s.m, cube)), 19) << "no kind of its own: a mesh";
  // Back to the cube's own kind before the next checks.
  cube->csg3d.id = 1;
  uint32_t c = zkmObjectHandle(s.m, cube);
  const struct {
    int32_t set;
    bool visible;
  } flags[] = {{0, false}, {1, true}, {2, false}};
  // The value is stored as given, but only 1 of these three reads as visible: 2 is kept in the
  // record and still reads as false.
  for (const auto &f : flags) {
    zkmObjectSetVisible(s.m, c, f.set);
    EXPECT_EQ(cube->visible, f.set);
    EXPECT_EQ(zkmObjectGetVisible(s.m, c), f.visible) << f.set;
  }
  // With a null object the getter answers false and the setter does nothing.
  EXPECT_FALSE(zkmObjectGetVisible(s.m, 0));
  zkmObjectSetVisible(s.m, 0, 1);

  // A scene face takes only its mesh's vertex numbers, at any corner.
  face3dDef *side = &cube->mesh.faces[0];
  uint32_t h = zkmFaceHandle(s.m, side);
  std::vector<int> before(side->points, side->points + side->nbPoints);
  // The cube has 8 points, so 8 and -1 are the nearest numbers outside the range; with the null
  // face in the next call, none of the three may change a corner.
  zksFace3dSetNthVertexIndex(s.m, h, cube->mesh.nbPoints, 1);
  zksFace3dSetNthVertexIndex(s.m, h, -1, 1);
  zksFace3dSetNthVertexIndex(s.m, 0, 1, 1);
  EXPECT_EQ(std::vector<int>(side->points, side->points + side->nbPoints), before);
  // The largest and the smallest valid number are accepted, the first of them at corner 0.
  zksFace3dSetNthVertexIndex(s.m, h, cube->mesh.nbPoints - 1, 0);
  zksFace3dSetNthVertexIndex(s.m, h, 0, 1);
  EXPECT_EQ(side->points[0], cube->mesh.nbPoints - 1);
  EXPECT_EQ(side->points[1], 0);
  // Restores the two corners so that the cube's mesh is whole again for the rest of the test.
  side->points[0] = before[0];
  side->points[1] = before[1];

  // A script's face of one corner has its array; a triangle of its own may
  // lose a corner; nothing happens before the first or past the last.
  EXPECT_NE(zksFace3dNew(s.m, 0), 0u) << "a face of no corner yet";
  // ZKM_FACE_MAX_VERTICES itself is allowed, as the full face below shows; one more is refused.
  EXPECT_EQ(zksFace3dNew(s.m, ZKM_FACE_MAX_VERTICES + 1), 0u);
  uint32_t one = zksFace3dNew(s.m, 1);
  zksFace3dSetNthVertexIndex(s.m, one, 5, 0);
  EXPECT_EQ(zkmFace(s.m, one)->points[0], 5);
  uint32_t own = zksFace3dNew(s.m, 3);
  // A script's own face may drop below three corners, while a face of the scene may not. The calls
  // that follow use corner -1 or a null face and leave the two corners alone.
  zksFace3dRmVertex(s.m, own, 0);
  EXPECT_EQ(zksFace3dGetNumVertices(s.m, own), 2);
  zksFace3dRmVertex(s.m, own, -1);
  zksFace3dRmVertex(s.m, 0, 0);
  zksFace3dAddVertex(s.m, own, -1, 1, 0);
  zksFace3dAddVertex(s.m, 0, 0, 1, 0);
  EXPECT_EQ(zksFace3dGetNumVertices(s.m, own), 2);
  uint32_t full = zksFace3dNew(s.m, ZKM_FACE_MAX_VERTICES);
  // A full face takes no further corner: the count stays at the limit.
  zksFace3dAddVertex(s.m, full, 0, 1, 0);
  EXPECT_EQ(zksFace3dGetNumVertices(s.m, full), ZKM_FACE_MAX_VERTICES);

  // A smooth face: its normal numbers move with its corners.
  face3dDef *round = nullptr;
  // Looks for a sphere face of four corners, because the expected arrays below have four normals
  // and the two removals must still leave three corners.
  for (int i = 0; i < sphere->mesh.nbFaces && !round; i++)
    if (sphere->mesh.faces[i].nbPoints == 4) round = &sphere->mesh.faces[i];
  ASSERT_NE(round, nullptr);
  ASSERT_NE(round->normals, nullptr);
  uint32_t r = zkmFaceHandle(s.m, round);
  // Copied first, since adding and removing corners rewrites the face's array.
  std::vector<int> normals(round->normals, round->normals + 4);
  // Puts normal 0 in front of the four, which makes five.
  zksFace3dAddVertex(s.m, r, 0, round->points[0], 0);
  EXPECT_EQ(std::vector<int>(round->normals, round->normals + 5),
            (std::vector<int>{0, normals[0], normals[1], normals[2], normals[3]}));
  // Removing corner 1 drops normals[0], then removing corner 0 drops the added 0. Three are left,
  // the fewest a scene face may have.
  zksFace3dRmVertex(s.m, r, 1);
  zksFace3dRmVertex(s.m, r, 0);
  EXPECT_EQ(std::vector<int>(round->normals, round->normals + 3),
            (std::vector<int>{normals[1], normals[2], normals[3]}));

  // A textured face: a corner put first takes the first corner's place in
  // the texture, and removing one moves the others down.
  face3dDef *top = &cube->mesh.faces[2];
  top->texture = 0;
  top->texturePos = (texturePosDef *)gMalloc(top->nbPoints * (int)sizeof(texturePosDef));
  // u starts at 10, so a position left at zero could not be mistaken for a copied one.
  for (int k = 0; k < top->nbPoints; k++) top->texturePos[k] = {10 + k, k};
  uint32_t t = zkmFaceHandle(s.m, top);
  // At corner 0 there is no corner before it, so the new one copies the first position, 10. The
  // next goes in at 1 and copies corner 0, again 10, which gives 10, 10, 10, 11, 12, 13.
  zksFace3dAddVertex(s.m, t, 0, top->points[0], 0);
  zksFace3dAddVertex(s.m, t, 1, top->points[0], 0);
  // Reads the u values anew on each call, as the array changes between the checks.
  auto us = [&] {
    std::vector<int> u;
    for (int k = 0; k < top->nbPoints; k++) u.push_back(top->texturePos[k].u);
    return u;
  };
  EXPECT_EQ(us(), (std::vector<int>{10, 10, 10, 11, 12, 13}));
  // Takes out the third 10 and moves 11, 12 and 13 down by one.
  zksFace3dRmVertex(s.m, t, 2);
  EXPECT_EQ(us(), (std::vector<int>{10, 10, 11, 12, 13}));
}

// A mesh whose arrays (vertices, faces, a face's corners, the smoothing's
// normals) would pass a block is refused with the script's error and the
// scene keeps its objects; one short of the limit is made.
TEST_F(ModellerScripts, AMeshPastABlockIsAScriptErrorAndTheSceneIsKept) {
  Script s(kReader);
  ASSERT_TRUE(s.compiled) << s.messages;
  // Corner numbers repeat 0, 1, 2, so a face of any size is valid with only three vertices and
  // only its size can make the call fail.
  auto triangleCorners = [&](int count) {
    std::vector<int> corners(count);
    for (int k = 0; k < count; k++) corners[k] = k % 3;
    return corners;
  };
  // The limit is set in bytes from the size of the records, so that each row hits one array. With
  // 7 * sizeof(point3dDef), 7 vertices fit exactly and 8 do not; with 99 * sizeof(point3dDef), the
  // 100 normals of a smoothed face of 100 corners are one too many.
  const struct {
    const char *name;
    int vertices, faces, corners;
    bool smooth;
    long long limit;
    bool made;
  } rows[] = {
      {"vertices just fit", 7, 1, 3, false, 7 * sizeof(point3dDef), true},
      {"one vertex more", 8, 1, 3, false, 7 * sizeof(point3dDef), false},
      {"faces just fit", 3, 2, 3, false, 2 * sizeof(face3dDef), true},
      {"one face more", 3, 3, 3, false, 2 * sizeof(face3dDef), false},
      {"a face's corners past a block", 3, 1, 1000, false, 999 * sizeof(int), false},
      {"smoothed corners past a block", 3, 1, 100, true, 99 * sizeof(point3dDef), false},
      {"smoothed corners just fit", 3, 1, 100, true, 100 * sizeof(point3dDef), true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The points are left null, and a null vertex counts as the origin, so the vertex count is all
    // that matters here.
    uint32_t points = zksNewArray(s.m, row.vertices), faces = zksNewArray(s.m, row.faces);
    uint32_t face = zksFace3dNew(s.m, row.corners);
    std::vector<int> corners = triangleCorners(row.corners);
    for (int k = 0; k < row.corners; k++) zksFace3dSetNthVertexIndex(s.m, face, corners[k], k);
    // One face fills every element of the array; the object still gets as many faces as the row
    // asks for.
    for (int i = 0; i < row.faces; i++) zksArraySetNthElem(s.m, faces, i, (int32_t)face);
    const int before = nbElem(edit3d.objects);
    // Emptied for each row, because the refused rows compare the whole text with a single message.
    s.errors.clear();
    uint32_t made;
    {
      // The limit object lives only in this inner block. The arrays and the face are made before
      // it, so the limit does not touch them, and made is declared outside to outlast it.
      BlockLimit limit(row.limit);
      made = zkmObjectNew(s.m, zksStrNewFromStr(s.m, "big"), points, faces, row.smooth);
    }
    if (row.made) {
      EXPECT_NE(made, 0u);
      EXPECT_EQ(nbElem(edit3d.objects), before + 1);
      EXPECT_EQ(s.errors, "");
    } else {
      EXPECT_EQ(made, 0u);
      // The count of objects is unchanged, so a mesh refused halfway leaves no partial object in
      // the scene.
      EXPECT_EQ(nbElem(edit3d.objects), before);
      EXPECT_EQ(s.errors, "No memory left for the object's mesh\n");
    }
  }
}

TEST_F(ModellerScripts, HostileScriptsGetNullAndLeaveTheSceneWhole) {
  Script s(
      "funcdef void freeFace(zkmFace f) { zkmFaceFree(f); }\n"
      "funcdef void freePoint(point3d p) { point3dFree(p); }\n"
      "funcdef int corners(zkmFace f) { return zkmFaceGetNumVertices(f); }\n"
      "funcdef void shrink(zkmFace f) { zkmFaceRmVertex(f, 0); }\n"
      "funcdef void stretch(zkmFace f, int v) { zkmFaceAddVertex(f, 0, v, 0); zkmFaceSetNthVertexIndex(f, v, 1); }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  uint32_t c = zkmObjectHandle(s.m, cube);
  face3dDef *face = &cube->mesh.faces[0];
  uint32_t f = zkmFaceHandle(s.m, face);
  // Kept to show that the attempts to free the face leave its corners as they were.
  std::vector<int> corners(face->points, face->points + face->nbPoints);

  // The face, the centre and vertex 0 all belong to the cube and are only lent to the script, so
  // the three frees must do nothing.
  s.call("freeFace", {f});
  s.call("freePoint", {zkmObjectGetCenter(s.m, c)});
  s.call("freePoint", {zkmPointRef(s.m, &cube->mesh.points[0])});
  EXPECT_EQ(s.call("corners", {f}), 4) << "a mesh face cannot be freed";
  EXPECT_EQ(std::vector<int>(face->points, face->points + face->nbPoints), corners);

  // The first call takes the face from 4 corners to 3; the second would leave 2 and is refused.
  s.call("shrink", {f});
  s.call("shrink", {f});
  EXPECT_EQ(face->nbPoints, 3) << "a face of the scene keeps three corners";
  // 8 is the first number past the cube's vertices. Each value is tried both as a new corner and
  // as a replacement for corner 1, so the count alone is not enough and the loop below checks the
  // numbers too.
  for (uint32_t bad : {8u, (uint32_t)-1, 1000000u}) s.call("stretch", {f, bad});
  EXPECT_EQ(face->nbPoints, 3) << "no vertex number outside the cube enters it";
  for (int k = 0; k < face->nbPoints; k++) EXPECT_LT(face->points[k], cube->mesh.nbPoints);

  // A script's face once freed is gone, with the reference to its normal.
  uint32_t own = zksFace3dNew(s.m, 3);
  // The reference to the normal points into the script's own face, so it must stop resolving when
  // the face is freed, or it would lead to released memory.
  uint32_t normal = zksFace3dGetFaceNormal(s.m, own);
  EXPECT_NE(zkmVector(s.m, normal), nullptr);
  s.call("freeFace", {own});
  EXPECT_EQ(s.call("corners", {own}), 0);
  EXPECT_EQ(zkmVector(s.m, normal), nullptr);

  // Forged words and handles of another kind are null.
  uint32_t text = zksStrNewFromStr(s.m, "x");
  // A string handle is a real handle of the wrong kind, and the other words were never given out
  // as faces or edges. Each getter answers with its null value: 0 for the count and the kind, -1
  // for the vertex.
  for (uint32_t forged : {text, c + 1, 0x12345u, (uint32_t)-1}) {
    EXPECT_EQ(s.call("corners", {forged}), 0);
    EXPECT_EQ(zkmObjectGetId(s.m, forged), 0);
    EXPECT_EQ(zkmEdgeGetVertex2(s.m, forged), -1);
  }
  EXPECT_EQ(s.errors, "");
}

TEST_F(ModellerScripts, ObjectsThatLeftTheSceneResolveToNull) {
  Script s(kReader);
  ASSERT_TRUE(s.compiled) << s.messages;
  // One handle of each sort is taken while the cube exists: the object, a face, an edge, a vertex,
  // the centre and two iterators. After deleteObject each is tried again, because a script may
  // hold them for longer than the object lives.
  uint32_t c = zkmObjectHandle(s.m, cube);
  uint32_t face = (uint32_t)s.call("face", {c, 0});
  uint32_t edge = (uint32_t)s.call("edge", {c, 0});
  uint32_t vertex = (uint32_t)s.call("vertex", {c, 0});
  uint32_t center = zkmObjectGetCenter(s.m, c);
  uint32_t vertices = zkmObjectGetVerticesIterator(s.m, c);
  uint32_t indexes = zksFace3dGetVertexIndexes(s.m, face);
  // Makes sure the iterator worked before, so that the 0 found later comes from the deletion.
  EXPECT_EQ(zksArrayIteratorNumElems(s.m, vertices), 8);

  deleteObject(cube);
  EXPECT_EQ(s.call("countVertices", {c}), 0);
  EXPECT_EQ(s.call("type", {c}), 0);
  // The name of a missing object reads as an empty text.
  EXPECT_EQ(s.text((uint32_t)s.call("name", {c})), "");
  EXPECT_EQ(zkmObject(s.m, c), nullptr);
  EXPECT_EQ(zkmFace(s.m, face), nullptr);
  EXPECT_EQ(zkmEdge(s.m, edge), nullptr);
  EXPECT_EQ(zkmVector(s.m, vertex), nullptr);
  EXPECT_EQ(zkmVector(s.m, center), nullptr);
  EXPECT_EQ(zksArrayIteratorNumElems(s.m, vertices), 0) << "an iterator made before walks nothing";
  // An iterator whose object has gone must also report its end, or a script's loop over it would
  // not stop.
  EXPECT_TRUE(zksArrayIteratorIsLastElem(s.m, vertices));
  EXPECT_EQ(zksArrayIteratorNumElems(s.m, indexes), 0);
  // Only the cube's handles are dead; the deletion leaves the sphere's lookups as they were.
  EXPECT_EQ(s.call("countVertices", {zkmObjectHandle(s.m, sphere)}), sphere->mesh.nbPoints) << "the sphere is there";
}

TEST_F(ModellerScripts, TheDebuggerShowsRecordsAndNull) {
  Script s(kReader, 1);
  ASSERT_TRUE(s.compiled) << s.messages;
  // Finds a type by name in the machine's list and returns the text its display function makes for
  // a value. A missing type and a type without a display give different markers, so a failed check
  // tells which it was.
  auto shown = [&](const char *type, uint32_t value) -> std::string {
    for (listDef *n = s.m->types; n; n = n->next) {
      scriptTypeDef *t = (scriptTypeDef *)n->element;
      if (strcmp(t->name, type) != 0) continue;
      if (!t->display) return "<no display>";
      char *text = t->display(s.m, "v", (int)value);
      // Copied into a string before the display's own buffer is freed.
      std::string out = text ? text : "<null>";
      gFree(text);
      return out;
    }
    return "<no type>";
  };
  uint32_t c = zkmObjectHandle(s.m, cube);
  EXPECT_EQ(shown("zkmObject", c), std::string("v\n  name = \"") + cube->csg3d.name +
                                       "\"\n  #vertices = 8\n  #normals = " + std::to_string(cube->mesh.nbNormals) +
                                       "\n  #faces = 6\n  #edges = 12");
  EXPECT_EQ(
      shown("zkmFace", zkmFaceHandle(s.m, &cube->mesh.faces[0])),
      std::string("v\n  #vertices = 4\n  #normals = ") + (cube->mesh.faces[0].normals ? "4" : "0") + "\n  No texture");
  segmentDef *e = &cube->mesh.segments[0];
  EXPECT_EQ(shown("zkmEdge", zkmEdgeHandle(s.m, e)),
            "v\n  v1 = " + std::to_string(e->p1) + "\n v2 = " + std::to_string(e->p2));
  const vector3d &p = cube->mesh.points[7].local;
  char want[128];
  // Formats the expected text with %g from the live vertex, so the check does not depend on where
  // the cube's vertex 7 lies.
  snprintf(want, sizeof want, "v\n  x = %g\n  y = %g\n  z = %g", p.x, p.y, p.z);
  EXPECT_EQ(shown("vector3d", zkmPointRef(s.m, &cube->mesh.points[7])), want);
  // Value 0 shows as NULL for each of these types, without reading a record.
  for (const char *type : {"zkmObject", "zkmFace", "zkmEdge", "point3d"}) EXPECT_EQ(shown(type, 0), "v = NULL");
  // matrix3d is registered but has no display function, so the lookup stops before calling one.
  EXPECT_EQ(shown("matrix3d", 0), "<no display>");
}

}  // namespace
