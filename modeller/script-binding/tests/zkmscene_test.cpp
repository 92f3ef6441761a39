// The scene queries of scripts: the scene's lists walked in place (newest
// object first), the selection type and the selected objects, faces, edges
// and vertices of every selection kind.
#include <algorithm>
#include <set>

#include "zkmscene_fixture.h"

namespace {

// The iterator is made once and walked three times. The later walks include a cube added after it
// was made, so it reads the live list and not a copy.
TEST_F(SceneScript, ObjectsComeNewestFirstAndTheIteratorSeesTheSceneAsItIsNow) {
  uint32_t it = zkmModelerGetObjects(m);
  EXPECT_EQ(walk(it), (std::vector<int32_t>{(int32_t)zkmObjectHandle(m, sphere), (int32_t)zkmObjectHandle(m, box)}));
  vector3d size = {1, 1, 1};
  modelerNewCube(&edit3d, &size, 1, 1, 1, nullptr);
  editObj3dDef *third = (editObj3dDef *)edit3d.objects->element;
  // The new cube is at the front without a new iterator.
  EXPECT_EQ(walk(it).front(), (int32_t)zkmObjectHandle(m, third));
  EXPECT_EQ(walk(it).size(), 3u);

  modelerCameraDef *a = newModelerCamera(), *b = newModelerCamera();
  addElem(&edit3d.cameras, a);
  addElem(&edit3d.cameras, b);
  std::vector<int32_t> cams = walk(zkmModelerGetCameras(m));
  ASSERT_EQ(cams.size(), 2u);
  // b was added after a and addElem puts entries in front, so b is the first handle.
  EXPECT_EQ(zkmCamera(m, (uint32_t)cams[0]), b);
  EXPECT_EQ(zkmCamera(m, (uint32_t)cams[1]), a);
  std::vector<int32_t> mats = walk(zkmModelerGetMaterials(m));
  ASSERT_EQ(mats.size(), 2u);
  // The two built-in materials are in the list from the start, with defaultMat at the end.
  EXPECT_EQ(zkmMaterial(m, (uint32_t)mats[1]), &defaultMat);
  EXPECT_TRUE(walk(zkmModelerGetTextures(m)).empty());
}

// One row for each kind. The script's numbers do not follow the order of the rows, and patch
// points and bones share the type 6.
TEST_F(SceneScript, TheSelectionKindMapsToTheScriptsSelectionType) {
  struct {
    edit3dSelectKind kind;
    int type;
  } rows[] = {{selKindObject, 0}, {selKindFace, 1}, {selKindVertex, 3},     {selKindLight, 4},
              {selKindCamera, 5}, {selKindEdge, 2}, {selKindPatchPoint, 6}, {selKindBone, 6}};
  for (const auto &r : rows) {
    // The same entry has an object, a face and an index, so what a query returns depends on the
    // kind and not on which fields are filled.
    select(r.kind, {entry(box, 4, 2)});
    EXPECT_EQ(zkmModelerGetSelectionType(m), r.type) << r.kind;
    // Types 0 to 3 (object, face, edge, vertex) select parts of a mesh; for the others the four
    // mesh queries have to come back empty even though the entry names the box.
    bool mesh = r.type <= 3;
    EXPECT_EQ(elements(zkmModelerGetSelectedObjects(m)).size(), mesh ? 1u : 0u) << r.kind;
    if (!mesh) {
      EXPECT_TRUE(elements(zkmModelerGetSelectedFaces(m)).empty());
      EXPECT_TRUE(elements(zkmModelerGetSelectedEdges(m)).empty());
      EXPECT_TRUE(elements(zkmModelerGetSelectedVertices(m)).empty());
    }
  }
}

TEST_F(SceneScript, ObjectSelectionsGiveTheNewestObjectsWholeMesh) {
  // The box is given last and so stands first in the list. Both objects are reported, but the
  // faces, edges and vertices below are the box's alone.
  select(selKindObject, {entry(sphere), entry(box)});
  EXPECT_EQ(elements(zkmModelerGetSelectedObjects(m)),
            (std::vector<int32_t>{(int32_t)zkmObjectHandle(m, box), (int32_t)zkmObjectHandle(m, sphere)}));
  std::vector<int32_t> faces = elements(zkmModelerGetSelectedFaces(m));
  ASSERT_EQ((int)faces.size(), box->mesh.nbFaces);
  // Indices run from 0 without a gap, so the last one is the count less one.
  EXPECT_EQ(faces.back(), box->mesh.nbFaces - 1);
  EXPECT_EQ((int)elements(zkmModelerGetSelectedEdges(m)).size(), box->mesh.nbSegments);
  EXPECT_EQ(elements(zkmModelerGetSelectedVertices(m)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(SceneScript, FaceSelectionsGatherDistinctEdgesAndVertices) {
  select(selKindFace, {entry(box, 4), entry(box, 1)});
  // Face 4 was selected before face 1, so the list, and the result with it, has 1 in front.
  EXPECT_EQ(elements(zkmModelerGetSelectedFaces(m)), (std::vector<int32_t>{1, 4})) << "the last selected first";

  // Two faces sharing the box's first edge.
  const segmentDef &shared = box->mesh.segments[0];
  // A segment points at its two faces; subtracting the start of the face array turns the pointers
  // into face numbers.
  int f1 = (int)(shared.face1 - box->mesh.faces), f2 = (int)(shared.face2 - box->mesh.faces);
  select(selKindFace, {entry(box, f1), entry(box, f2)});
  std::vector<int32_t> edges = elements(zkmModelerGetSelectedEdges(m));
  std::vector<int32_t> vertices = elements(zkmModelerGetSelectedVertices(m));
  // A set drops duplicates, so equal sizes mean that no edge was returned twice.
  EXPECT_EQ(std::set<int32_t>(edges.begin(), edges.end()).size(), edges.size());
  // 4 + 4 edges less the shared one make 7; 4 + 4 vertices less the shared edge's two ends make 6.
  EXPECT_EQ(edges.size(), 7u) << "two quads sharing an edge";
  EXPECT_EQ(vertices.size(), 6u);
  EXPECT_EQ(std::set<int32_t>(vertices.begin(), vertices.end()).size(), vertices.size());
  EXPECT_NE(std::find(edges.begin(), edges.end(), 0), edges.end());
  // The gathering puts each new value in front: a vertex of the face
  // selected first (the list's second entry) that the other lacks leads.
  const face3dDef &first = box->mesh.faces[f1], &last = box->mesh.faces[f2];
  // Searches the corner numbers of one face, up to that face's own corner count.
  auto has = [](const face3dDef &f, int v) {
    return std::find(f.points, f.points + f.nbPoints, v) != f.points + f.nbPoints;
  };
  // The list is read from f2 to f1 and each new vertex goes in front, so the front one comes from
  // f1 and cannot be a corner of f2.
  EXPECT_TRUE(has(first, vertices.front()) && !has(last, vertices.front()));
  // The vertex gathered first ends up at the back, and it came from f2.
  EXPECT_TRUE(has(last, vertices.back()));
  EXPECT_EQ(elements(zkmModelerGetSelectedObjects(m)), (std::vector<int32_t>{(int32_t)zkmObjectHandle(m, box)}));
}

TEST_F(SceneScript, EdgeAndVertexSelectionsGiveTheirIndicesInListOrder) {
  const segmentDef &e5 = box->mesh.segments[5], &e2 = box->mesh.segments[2];
  select(selKindEdge, {entry(box, -1, 2), entry(box, -1, 5), entry(box, -1, 999)});
  // The edge query passes indices on as they stand, even 999; only the vertex query has to look
  // the edge up in the mesh.
  EXPECT_EQ(elements(zkmModelerGetSelectedEdges(m)), (std::vector<int32_t>{999, 5, 2}));
  std::vector<int32_t> vertices = elements(zkmModelerGetSelectedVertices(m));
  // A set, because edges 5 and 2 may share an end; the expected count is then 3 instead of 4.
  std::set<int32_t> expected = {e5.p1, e5.p2, e2.p1, e2.p2};
  EXPECT_EQ(std::set<int32_t>(vertices.begin(), vertices.end()), expected) << "an edge past the mesh is skipped";
  EXPECT_EQ(vertices.size(), expected.size());
  EXPECT_TRUE(elements(zkmModelerGetSelectedFaces(m)).empty());

  select(selKindVertex, {entry(box, -1, 6), entry(box, -1, 3)});
  // Vertex entries already hold the answer in their index, so they come back in list order: the
  // last one selected first.
  EXPECT_EQ(elements(zkmModelerGetSelectedVertices(m)), (std::vector<int32_t>{3, 6}));
  EXPECT_TRUE(elements(zkmModelerGetSelectedEdges(m)).empty());
}

TEST_F(SceneScript, AnEmptySelectionOrMeshGivesEmptyArrays) {
  // Only the four mesh kinds are tried; with no entry there is no object to take a mesh from.
  for (edit3dSelectKind kind : {selKindObject, selKindFace, selKindEdge, selKindVertex}) {
    select(kind, {});
    EXPECT_TRUE(elements(zkmModelerGetSelectedObjects(m)).empty()) << kind;
    EXPECT_TRUE(elements(zkmModelerGetSelectedFaces(m)).empty()) << kind;
    EXPECT_TRUE(elements(zkmModelerGetSelectedEdges(m)).empty()) << kind;
    EXPECT_TRUE(elements(zkmModelerGetSelectedVertices(m)).empty()) << kind;
  }
  // One point, no face, no edge.
  editObj3dDef *dot = addObject(gridMesh(0, 0), "dot");
  // The grid of 0 by 0 has a single point, so a vertex query must work on a mesh that has neither
  // faces nor edges.
  select(selKindObject, {entry(dot)});
  EXPECT_TRUE(elements(zkmModelerGetSelectedFaces(m)).empty());
  EXPECT_TRUE(elements(zkmModelerGetSelectedEdges(m)).empty());
  EXPECT_EQ(elements(zkmModelerGetSelectedVertices(m)), std::vector<int32_t>{0});
}

// Entries of objects no longer in the scene, faces of another object or
// none, and the first face and edge of a mesh.
TEST_F(SceneScript, EntriesOutsideTheCurrentMeshAreSkipped) {
  // This object is never added to the scene, so an entry for it stands for one whose object has
  // left.
  editObj3dDef gone = {};
  const int32_t boxHandle = (int32_t)zkmObjectHandle(m, box);
  // The missing object is the newest entry. The mesh queries look no further than that entry, so
  // the box behind it does not stand in.
  select(selKindObject, {entry(box), entry(&gone)});
  EXPECT_TRUE(elements(zkmModelerGetSelectedFaces(m)).empty()) << "the newest object is gone";
  EXPECT_TRUE(elements(zkmModelerGetSelectedEdges(m)).empty());
  EXPECT_TRUE(elements(zkmModelerGetSelectedVertices(m)).empty());
  // With the order reversed the box is the newest entry, and the object query drops the missing
  // one behind it.
  select(selKindObject, {entry(&gone), entry(box)});
  EXPECT_EQ(elements(zkmModelerGetSelectedObjects(m)), std::vector<int32_t>{boxHandle});

  // Faces: the first face, and one of another object, which is skipped.
  select(selKindFace, {entry(sphere, 3), entry(box, 0)});
  // 0 is a real face number here and must not be taken for "no face".
  EXPECT_EQ(elements(zkmModelerGetSelectedFaces(m)), std::vector<int32_t>{0});
  const face3dDef &face0 = box->mesh.faces[0];
  EXPECT_EQ(elements(zkmModelerGetSelectedVertices(m)).size(), (size_t)face0.nbPoints);

  // Edges of faces, newest gathered first; an entry without a face adds
  // nothing, though the plate's other face has border edges.
  editObj3dDef *plate = addObject(gridMesh(2, 1), "plate");
  // The list reads face 1, face 0, then the entry without a face. That last one must not match the
  // empty face pointer of a border edge.
  select(selKindFace, {entry(plate), entry(plate, 0), entry(plate, 1)});
  std::vector<int32_t> gathered;
  // Builds the expected edges by hand in the order the list is read, face 1 before face 0.
  for (int f : {1, 0})
    for (int e = 0; e < plate->mesh.nbSegments; e++) {
      const segmentDef &seg = plate->mesh.segments[e];
      bool touches = seg.face1 == &plate->mesh.faces[f] || seg.face2 == &plate->mesh.faces[f];
      // The edge between the two faces touches both, so it is taken for face 1 and skipped for
      // face 0.
      if (touches && std::find(gathered.begin(), gathered.end(), e) == gathered.end()) gathered.push_back(e);
    }
  // push_back puts new edges at the end where the query puts them in front, so the order is turned
  // round before comparing.
  std::reverse(gathered.begin(), gathered.end());
  EXPECT_EQ(elements(zkmModelerGetSelectedEdges(m)), gathered);
  EXPECT_EQ(elements(zkmModelerGetSelectedVertices(m)).size(), 6u);

  // Edges: the first edge, and one at the count, which is skipped.
  const segmentDef &e0 = box->mesh.segments[0];
  // -1 and the edge count lie just outside the valid range on either side; only index 0 gives
  // vertices.
  select(selKindEdge, {entry(box, -1, -1), entry(box, -1, box->mesh.nbSegments), entry(box, -1, 0)});
  // p1 is gathered first and p2 is then put in front of it.
  EXPECT_EQ(elements(zkmModelerGetSelectedVertices(m)), (std::vector<int32_t>{e0.p2, e0.p1})) << "gathered last first";
}

TEST_F(SceneScript, TheSelectedCameraAndLightAreTheNewestEntries) {
  modelerLightDef *l1 = newModelerLight(), *l2 = newModelerLight();
  addElem(&edit3d.lights, l1);
  addElem(&edit3d.lights, l2);
  // Entries for lights and cameras have no object, hence the null; each test entry gets its light
  // or camera by hand.
  selected3dDef *a = newSelected3d(nullptr), *b = newSelected3d(nullptr);
  a->light = l1;
  b->light = l2;
  select(selKindLight, {a, b});
  // b was given last and is therefore first in the list, so its light l2 is the answer.
  EXPECT_EQ(zkmLight(m, zkmModelerGetSelectedLight(m)), l2);
  EXPECT_EQ(zkmModelerGetSelectedCamera(m), 0u);
  EXPECT_TRUE(elements(zkmModelerGetSelectedObjects(m)).empty());

  modelerCameraDef *c1 = newModelerCamera(), *c2 = newModelerCamera();
  addElem(&edit3d.cameras, c1);
  addElem(&edit3d.cameras, c2);
  selected3dDef *c = newSelected3d(nullptr), *d = newSelected3d(nullptr);
  c->camera = c1;
  d->camera = c2;
  d->light = l2;  // what another kind of selection left in the entry
  select(selKindCamera, {c, d});
  EXPECT_EQ(zkmCamera(m, zkmModelerGetSelectedCamera(m)), c2);
  EXPECT_EQ(zkmModelerGetSelectedLight(m), 0u) << "not in the lights kind";
  // Only the kind changes and the entries still hold their cameras, so the camera query has to
  // check the kind before it looks at an entry.
  edit3d.selectKind = selKindLight;
  EXPECT_EQ(zkmModelerGetSelectedCamera(m), 0u) << "not in the cameras kind";

  // Nothing selected, or a camera or light no longer in the scene: none.
  for (edit3dSelectKind kind : {selKindCamera, selKindLight}) {
    select(kind, {});
    EXPECT_EQ(zkmModelerGetSelectedCamera(m), 0u);
    EXPECT_EQ(zkmModelerGetSelectedLight(m), 0u);
  }
  // Stack records never added to the scene's lists: the entry's pointers are set, but the queries
  // must look for the record in the scene before giving a handle.
  modelerCameraDef strayCamera = {};
  modelerLightDef strayLight = {};
  selected3dDef *stray = newSelected3d(nullptr);
  stray->camera = &strayCamera;
  stray->light = &strayLight;
  select(selKindCamera, {stray});
  EXPECT_EQ(zkmModelerGetSelectedCamera(m), 0u);
  // The kind is set directly because select would empty the list and lose the stray entry.
  edit3d.selectKind = selKindLight;
  EXPECT_EQ(zkmModelerGetSelectedLight(m), 0u);
}

}  // namespace
