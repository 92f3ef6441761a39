// The edit state, scene objects and their construction history: naming by
// the shared counter, rebuilding in place, kind changes, copies, texture
// elements of new objects, material merging, the selection measures, the
// aim of lights and cameras (the up vector judged by Eigen), progress and
// forgetting objects that leave the scene.
#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "3drender.h"
#include "bone3d.h"
#include "morph3d.h"
#include "objnew.h"
#include "objops.h"
#include "scenetest.h"
#include "txtproj.h"

using Records = SceneTest;

static editObj3dDef *newBox(const char *base = "Box ", int kind = CSG_BOX, int n = 1) {
  return modelerObjFromMesh(&edit3d, nullptr, kind, base, gridMesh(n, n));
}

TEST_F(Records, ConstructorsNameObjectsByOneCounterSharedByAllKinds) {
  newBox();
  newBox();
  editObj3dDef *third = newBox();
  newBox("Sphere ", CSG_SPHERE);
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"Sphere 003", "Box 002", "Box 001", "Box 000"}));
  // deleting does not give a number back
  selectObjects({third});
  delSelected3dObj(&edit3d);
  newBox();
  EXPECT_EQ(objectNames().front(), "Box 004");
  // the newest object is the only selection
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, sceneObjects().front());
  EXPECT_EQ(edit3d.selectKind, selKindObject);
}

// A new object gets the edges its mesh lacks, the rasterisers of the
// views' colour depth, its box with the pivot at its centre, and is shown.
TEST_F(Records, ANewObjectIsShownWithItsEdgesRasterisersAndBox) {
  for (int depth : {8, 32}) {
    edit3d.drawDepth = depth;
    obj3dDef *mesh = meshOf({{0, 0, 0}, {4, 0, 0}, {0, 2, 6}}, {{0, 1, 2}});
    if (depth == 8) mesh->segments = (segmentDef *)gMalloc(sizeof(segmentDef));  // emptied, array kept
    editObj3dDef *obj = addObject(mesh, "tri");
    EXPECT_EQ(obj->mesh.nbSegments, 3) << depth;
    EXPECT_EQ(obj->mesh.faces[0].drawFunc, face3dChooseDrawFunc(&obj->mesh.faces[0], depth / 8)) << depth;
    EXPECT_EQ(obj->visible, 1);
    EXPECT_FLOAT_EQ(obj->center.local.z, 3.0f);
    EXPECT_FLOAT_EQ(obj->max.local.x, 4.0f);
    EXPECT_EQ(memcmp(&obj->pivot, &obj->center, sizeof obj->pivot), 0);
  }
  EXPECT_NE(sceneObjects()[0]->mesh.faces[0].drawFunc, sceneObjects()[1]->mesh.faces[0].drawFunc);
}

TEST_F(Records, RebuildingFromParametersKeepsTheTransformsAppliedSince) {
  editObj3dDef *box = newBox();  // the unit square, centre (0.5, 0.5, 0)
  editObj3dTranslate(box, 10, 0, 0);
  vector3d centre = box->center.local;
  editObj3dScale(box, 2, 2, 2, &centre);
  point3dDef pivot = box->pivot;
  editObj3dDef *same = modelerObjFromMesh(&edit3d, box, CSG_BOX, "Box ", gridMesh(2, 2));
  ASSERT_EQ(same, box);
  EXPECT_STREQ(box->csg3d.name, "Box 000");
  // x -> 2 (x + 10 - 10.5) + 10.5, y -> 2 (y - 0.5) + 0.5
  const vector3d &low = box->mesh.points[0].local, &high = box->mesh.points[8].local;
  EXPECT_FLOAT_EQ(low.x, 9.5f);
  EXPECT_FLOAT_EQ(low.y, -0.5f);
  EXPECT_FLOAT_EQ(high.x, 13.5f);
  EXPECT_FLOAT_EQ(high.y, 3.5f);
  EXPECT_FLOAT_EQ(box->center.local.x, 11.5f);
  EXPECT_FLOAT_EQ(box->max.local.x, 13.5f);
  EXPECT_EQ(memcmp(&pivot, &box->pivot, sizeof pivot), 0);
  EXPECT_EQ(edit3d.objectCounter, 1);
}

TEST_F(Records, TerrainKeepsACopyOfItsFieldAndRebuildsWithTexturesOfItsOwn) {
  heightfieldDef *field = newHeightfield(4, 4);
  field->textureScale = 1;
  field->texture = newRaster(4, 4, 0x336699);
  modelerNewTerrain(&edit3d, field, 2.0f, nullptr);
  editObj3dDef *terrain = sceneObjects().front();
  EXPECT_STREQ(terrain->csg3d.name, "HeighField 000");
  EXPECT_EQ(terrain->csg3d.id, CSG_HEIGHT_FIELD);
  ASSERT_NE(terrain->csg3d.heightfield, nullptr);
  EXPECT_NE(terrain->csg3d.heightfield, field);
  ASSERT_EQ(terrain->mesh.nbTextures, 1);
  textureElemDef *first = textureElemOfMidmap(&edit3d, terrain->mesh.textures[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "HeighField 0000");
  // rebuilding with the object's own field: the copy is the object's, the
  // new texture an element of a name of its own
  heightfieldDef *own = terrain->csg3d.heightfield;
  modelerNewTerrain(&edit3d, own, 3.0f, terrain);
  EXPECT_NE(terrain->csg3d.heightfield, own);
  freeHeightfield(own);  // the given record stays the caller's
  EXPECT_EQ(nbElem(edit3d.objects), 1);
  textureElemDef *second = textureElemOfMidmap(&edit3d, terrain->mesh.textures[0]);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->name, "HeighField 0000_2");
  freeHeightfield(field);
}

TEST_F(Records, KindChangesNestTheHistoryOneLevelPerChange) {
  struct Case {
    int from, to;
    bool changes;
  } cases[] = {{CSG_MESH, CSG_MESH, false},        {CSG_SDS, CSG_MESH, false},
               {CSG_SYMMETRICAL, CSG_MESH, false}, {CSG_SYMMETRICAL_SDS, CSG_MESH, false},
               {CSG_BOX, CSG_MESH, true},          {CSG_SDS, CSG_SYMMETRICAL_SDS, true}};
  for (const Case &c : cases) {
    editObj3dDef *obj = newBox("Box ", c.from);
    obj->csg3d.intParams[0] = 7;
    csg3dChangeId(c.to, 0, obj);
    EXPECT_EQ(obj->csg3d.id, c.changes ? c.to : c.from) << c.from << " to " << c.to;
    EXPECT_EQ(obj->csg3d.nbHistory, c.changes ? 1 : 0) << c.from << " to " << c.to;
  }
  // 1, then 19, then 65: the head 65 holds 19, which holds the box
  editObj3dDef *obj = newBox();
  obj->csg3d.floatParams[2] = 4.5f;
  editObj3dTranslate(obj, 1, 2, 3);
  csg3dChangeId(CSG_SDS, 0, obj);
  csg3dChangeId(CSG_SYMMETRICAL_SDS, 241, obj);
  EXPECT_EQ(obj->csg3d.id, CSG_SYMMETRICAL_SDS);
  EXPECT_EQ(obj->csg3d.changeAction, 241);
  EXPECT_FLOAT_EQ(obj->csg3d.floatParams[2], 4.5f);  // the head keeps the parameters
  EXPECT_FLOAT_EQ(obj->csg3d.matrix.m[0][3], 0.0f);  // ... with a unit matrix
  ASSERT_EQ(obj->csg3d.nbHistory, 1);
  const csg3dDef *sds = obj->csg3d.history[0];
  EXPECT_EQ(sds->id, CSG_SDS);
  ASSERT_EQ(sds->nbHistory, 1);
  const csg3dDef *box = sds->history[0];
  EXPECT_EQ(box->id, CSG_BOX);
  EXPECT_EQ(box->nbHistory, 0);
  EXPECT_STREQ(box->name, obj->csg3d.name);
  EXPECT_FLOAT_EQ(box->matrix.m[2][3], 3.0f);
  // cleaning keeps the head; a merge kind becomes a mesh
  // cleaning keeps the head's kind, but the combined kinds become meshes
  const int union3d = 32, convertedSds = 20;
  const int cleaned[][2] = {
      {CSG_MERGE, CSG_MESH}, {union3d, CSG_MESH}, {convertedSds, convertedSds}, {CSG_SYMMETRICAL, CSG_SYMMETRICAL}};
  for (const auto &c : cleaned) {
    obj->csg3d.id = c[0];
    csg3dChangeId(CSG_MESH, 0, obj);
    obj->csg3d.id = c[0];
    csg3dCleanHistory(obj);
    EXPECT_EQ(obj->csg3d.id, c[1]) << c[0];
    EXPECT_EQ(obj->csg3d.nbHistory, 0) << c[0];
  }
  EXPECT_STREQ(csg3dIdLabel(CSG_SYMMETRICAL_SDS), "Symmetrical subdivision surface");
  EXPECT_STREQ(csg3dIdLabel(99), "UnknowId");
}

TEST_F(Records, ACopyIsVisibleAndOwnsEverythingItHolds) {
  editObj3dDef *obj = newBox();
  obj->visible = 0;
  obj->pivot.local = {1, 2, 3};
  csg3dChangeId(CSG_MESH, 0, obj);
  obj->nbTextureProjections = 1;
  obj->textureProjections = (textureProjectionDef **)gMalloc(sizeof(textureProjectionDef *));
  obj->textureProjections[0] = newTextureProjection(nullptr, "proj");
  addElem(&obj->textureProjections[0]->faces, (void *)3);
  editObj3dDef *copy = dupEditObj3d(obj);
  EXPECT_EQ(copy->visible, 1);
  EXPECT_FLOAT_EQ(copy->pivot.local.z, 3.0f);
  EXPECT_NE(copy->csg3d.history[0], obj->csg3d.history[0]);
  EXPECT_STREQ(copy->csg3d.history[0]->name, "Box 000");
  EXPECT_NE(copy->textureProjections[0], obj->textureProjections[0]);
  EXPECT_EQ(nbElem(copy->textureProjections[0]->faces), 1);
  EXPECT_NE(copy->mesh.faces, obj->mesh.faces);
  EXPECT_EQ(copy->mesh.nbSegments, obj->mesh.nbSegments);
  freeEditObj3d(copy);
}

// A mesh edit that renumbers vertices or inserts faces takes the records
// that name them by index along: the mirror plane (only on mirrored kinds),
// morph targets and bones (entries of departed vertices dropped with their
// values), and the projectors' face lists.
TEST_F(Records, RenumberedVerticesAndInsertedFacesCarryTheirIndexRecordsAlong) {
  const int map[8] = {-1, 0, 1, 2, -1, 3, 4, 5};  // vertices 0 and 4 left
  for (int kind : {CSG_SYMMETRICAL, CSG_SYMMETRICAL_SDS, CSG_MESH}) {
    editObj3dDef *obj = newBox("Box ", kind);
    const int params[4] = {6, 5, 4, 7};  // 12 is no plane vertex
    for (int k = 0; k < 4; k++) obj->csg3d.intParams[12 + k] = params[k];
    int named[5] = {5, 1, 3, 0, 8};  // 8 lies past the map: left as it is
    listDef *vertices = nullptr;
    for (int &v : named) addElemAtEnd(&vertices, &v);
    obj->morphTargets = (morph3dTargetDef **)gMalloc(2 * (int)sizeof(morph3dTargetDef *));
    obj->morphTargets[0] = newMorph3dTarget(vertices, "Smile");
    obj->morphTargets[1] = newMorph3dTarget(nullptr, "Empty");
    obj->nbMorphTargets = 2;
    freeList(&vertices);
    for (int i = 0; i < 5; i++) obj->morphTargets[0]->displacements[i].local = {(float)i, 0, 0};
    obj->bones = newBone3d(&obj->mesh);  // vertices 0 to 3
    point3dDef start = {}, end = {};
    end.local = {0, 0, 1};
    bone3dDef *son = addBone3d(obj->bones, &start, &end, "Son");
    for (int v : {2, 4, 7}) bone3dAttachVertex(son, v);
    son->weights[0] = 0.25f;
    son->weights[2] = 0.5f;
    editObj3dVerticesRenumbered(obj, map, 8);
    const int *param = &obj->csg3d.intParams[12];
    EXPECT_EQ(std::vector<int>(param, param + 4),
              kind == CSG_MESH ? (std::vector<int>{6, 5, 4, 7}) : (std::vector<int>{6, 3, -1, 5}))
        << kind;
    const morph3dTargetDef *target = obj->morphTargets[0];
    ASSERT_EQ(target->nbVertices, 4);
    EXPECT_EQ(std::vector<int>(target->vertexIndexes, target->vertexIndexes + 4), (std::vector<int>{3, 0, 2, 8}));
    for (int i = 0; i < 4; i++) EXPECT_EQ(target->displacements[i].local.x, i < 3 ? i : 4) << i;
    EXPECT_EQ(obj->morphTargets[1]->nbVertices, 0);
    const bone3dDef *root = obj->bones;
    EXPECT_EQ(std::vector<int>(root->vertexIndexes, root->vertexIndexes + root->nbVertices),
              (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(son->nbVertices, 2);
    EXPECT_EQ(son->vertexIndexes[0], 1);
    EXPECT_EQ(son->vertexIndexes[1], 5);
    EXPECT_EQ(son->weights[0], 0.25f);
    EXPECT_EQ(son->weights[1], 0.5f);
  }
  editObj3dDef *obj = sceneObjects().front();
  textureProjectionDef *projector = newTextureProjection(nullptr, "Decal");
  obj->textureProjections = (textureProjectionDef **)gMalloc((int)sizeof(textureProjectionDef *));
  obj->textureProjections[0] = projector;
  obj->nbTextureProjections = 1;
  auto mapped = [&] {
    std::vector<int> faces;
    for (listDef *n = projector->faces; n; n = n->next) faces.push_back((int)(intptr_t)n->element);
    return faces;
  };
  auto mapOnly = [&](std::vector<int> faces) {
    freeList(&projector->faces);
    for (int f : faces) addElemAtEnd(&projector->faces, (void *)(intptr_t)f);
  };
  // faces put beside face 2, or dividing it, or dividing a face not mapped
  const struct {
    int at, count, parts;
    std::vector<int> after;
  } insertions[] = {{2, 4, 0, {0, 2, 7}},
                    {2, 1, 0, {0, 2, 4}},
                    {2, 2, 1, {0, 2, 5, 3, 4}},
                    {1, 2, 1, {0, 4, 5}},
                    {0, 0, 1, {0, 2, 3}}};
  for (const auto &i : insertions) {
    mapOnly({0, 2, 3});
    editObj3dFacesInserted(obj, i.at, i.count, i.parts);
    EXPECT_EQ(mapped(), i.after) << i.at << " " << i.count << " " << i.parts;
  }
  // faces 1 and 3 merged into 1, face 4 left: 2 stays, 5 goes down to 3
  const int merge[6] = {0, 1, 2, 1, -1, 3};
  mapOnly({3, 1, 5, 2, 9});
  editObj3dFacesRenumbered(obj, merge, 6);
  EXPECT_EQ(mapped(), (std::vector<int>{1, 3, 2, 9})) << "a face past the map stays";
  mapOnly({4});
  editObj3dFacesRenumbered(obj, merge, 6);
  EXPECT_EQ(mapped(), std::vector<int>{-1}) << "its only face left: it maps none, not all";
  mapOnly({});
  editObj3dFacesRenumbered(obj, merge, 6);
  EXPECT_EQ(projector->faces, nullptr) << "mapping every face it still does";
}

TEST_F(Records, ANewObjectsTexturesBecomeElementsNamedAfterIt) {
  addObject(texturedMesh(3), "Box 001");
  std::vector<std::string> names;
  for (listDef *n = edit3d.textures; n; n = n->next) names.push_back(((textureElemDef *)n->element)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Box 0012", "Box 0011", "Box 0010"}));
  editObj3dDef *obj = sceneObjects().front();
  for (int i = 0; i < 3; i++) {
    textureElemDef *elem = textureElemOfMidmap(&edit3d, obj->mesh.textures[i]);
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(elem->name, "Box 001" + std::to_string(i));
    EXPECT_EQ(elem->raster->pixels[0], 0x102030 * (i + 1));
  }
  // a second object of the same name does not take the names
  addObject(texturedMesh(1), "Box 001");
  EXPECT_STREQ(((textureElemDef *)edit3d.textures->element)->name, "Box 0010_2");
  EXPECT_EQ(edit3dGetTextureElem(edit3d.textures->id), edit3d.textures->element);
  EXPECT_TRUE(edit3dTextureElemUsed((textureElemDef *)edit3d.textures->element));
}

TEST_F(Records, MaterialsReadWithAMeshMergeIntoEqualSceneMaterials) {
  rawMaterialDef *wood = rawMaterialDup(&defaultMat);
  gFree(wood->name);
  wood->name = gStrdup("wood");
  wood->id = 2;
  wood->diffuseColor[0] = 200;
  addElem(&edit3d.materials, wood);
  obj3dDef *mesh = gridMesh(3, 1);
  rawMaterialDef *read[3] = {rawMaterialDup(wood), rawMaterialDup(wood), rawMaterialDup(wood)};
  gFree(read[2]->name);
  read[2]->name = gStrdup("oak");  // same colours, another name
  listDef *materials = nullptr;
  for (int i = 0; i < 3; i++) {
    mesh->faces[i].material = read[i];
    addElemAtEnd(&materials, read[i]);
  }
  updateMaterialList(&edit3d, mesh, materials);
  EXPECT_EQ(mesh->faces[0].material, wood);
  EXPECT_EQ(mesh->faces[1].material, wood);
  EXPECT_EQ(mesh->faces[2].material, read[2]);
  EXPECT_EQ(getNthElem(&materials, 0), nullptr);
  EXPECT_EQ(getNthElem(&materials, 1), nullptr);
  EXPECT_EQ(read[2]->id, 3);
  EXPECT_EQ(edit3d.materials->element, read[2]);
  // a scene without materials numbers the first one it takes 1
  listDef *held = edit3d.materials, *more = nullptr;
  edit3d.materials = nullptr;
  rawMaterialDef *pine = rawMaterialDup(wood);
  gFree(pine->name);
  pine->name = gStrdup("pine");
  addElem(&more, pine);
  updateMaterialList(&edit3d, mesh, more);
  EXPECT_EQ(pine->id, 1);
  edit3d.materials->next = held;
  freeList(&more);
  freeList(&materials);
  freeObj3d(mesh);
}

TEST_F(Records, SelectionMeasuresFollowTheSelectedObjects) {
  editObj3dDef *a = newBox("Box ", CSG_BOX, 2);  // vertices 0..2
  editObj3dDef *b = newBox();
  editObj3dTranslate(b, 10, 0, 0);
  a->center.local = {0.25f, 0.75f, 0.5f};  // stored points, not the mesh's
  vector3d out, start = {-1, -2, -3};
  selectObjects({a});
  computeBarycenter(&out);
  EXPECT_EQ(memcmp(&out, &a->center.local, sizeof out), 0);  // no division
  computeSize(&out);
  EXPECT_FLOAT_EQ(out.x, 2.0f);  // one object: its vertices
  selectObjects({a, b});
  computeBarycenter(&out);
  EXPECT_FLOAT_EQ(out.x, (0.25f + 10.5f) / 2);
  computeSize(&out);  // two: from 2 c - max of a (x -1.5) to the max of b (11)
  EXPECT_FLOAT_EQ(out.x, 11.0f - (2 * 0.25f - 2.0f));
  computeMax(&out, &start);
  EXPECT_FLOAT_EQ(out.x, 11.0f);
  edit3dEmptySelection(&edit3d);
  computeMax(&out, &start);
  EXPECT_EQ(memcmp(&out, &start, sizeof out), 0);
  selectObjects({a});
  edit3d.selectKind = selKindFace;
  computeBarycenter(&out);
  EXPECT_FLOAT_EQ(vectorLen(&out), 0.0f);
}

// A mirrored object counts by its centre dropped onto its mirror plane,
// named by three of its vertices; a plane naming a vertex the mesh no
// longer has leaves the centre as it is.
TEST_F(Records, MirroredObjectsCountByTheirCentreOnTheMirrorPlane) {
  const struct {
    int kind;
    int plane[3];
    float z;  // of the barycentre; the centre is at z 0.5
  } cases[] = {
      {CSG_SYMMETRICAL, {0, 1, 3}, 0.0f}, {CSG_SYMMETRICAL_SDS, {1, 0, 8}, 0.0f}, {CSG_SYMMETRICAL, {0, 1, 8}, 0.0f},
      {CSG_SYMMETRICAL, {0, 1, 9}, 0.5f}, {CSG_SYMMETRICAL, {-1, 1, 3}, 0.5f},    {CSG_BOX, {0, 1, 3}, 0.5f},
  };
  for (const auto &c : cases) {
    editObj3dDef *obj = newBox("Half ", c.kind, 2);  // vertices 0..8 in z = 0
    obj->center.local = {0.25f, 0.75f, 0.5f};
    for (int k = 0; k < 3; k++) obj->csg3d.intParams[13 + k] = c.plane[k];
    selectObjects({obj});
    vector3d out;
    computeBarycenter(&out);
    EXPECT_FLOAT_EQ(out.x, 0.25f) << c.kind << " " << c.plane[2];
    EXPECT_FLOAT_EQ(out.y, 0.75f) << c.kind << " " << c.plane[2];
    EXPECT_NEAR(out.z, c.z, 1e-6f) << c.kind << " " << c.plane[0] << " " << c.plane[2];
  }
}

// A new entry holds its object and the object's first face and nothing
// else, whatever the memory it was given held before.
TEST_F(Records, ANewSelectionEntryHoldsItsObjectAndFirstFaceOnly) {
  editObj3dDef *one = newBox();  // a single face
  selected3dDef used;
  memset(&used, 0x5a, sizeof used);
  for (editObj3dDef *obj : {one, (editObj3dDef *)nullptr}) {
    selected3dDef *dirty = newSelected3d(nullptr);
    *dirty = used;
    freeSelectedElem(dirty);
    selected3dDef *entry = newSelected3d(obj), want;
    memset(&want, 0, sizeof want);
    want.obj = obj;
    want.face = obj ? &obj->mesh.faces[0] : nullptr;
    EXPECT_EQ(memcmp(entry, &want, sizeof want), 0) << (obj ? "object" : "none");
    freeSelectedElem(entry);
  }
}

// After a face array was replaced, face entries point into the new one,
// those past the given index moved by the shift; one that would fall
// outside the new array is dropped. Other selection kinds are left alone.
TEST_F(Records, FaceEntriesFollowTheirObjectsNewFaceArray) {
  editObj3dDef *obj = addObject(gridMesh(4, 1), "grid");
  std::vector<face3dDef> old(4);
  const struct {
    int before;
    int after;  // -1: dropped
  } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, -1}};
  for (edit3dSelectKind kind : {selKindFace, selKindVertex}) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = kind;
    std::vector<selected3dDef *> entries;
    for (const auto &c : cases) {
      selected3dDef *entry = newSelected3d(obj);
      entry->face = &old[c.before];
      addElemAtEnd(&edit3d.selection, entry);
      entries.push_back(entry);
    }
    selectedFaceUpdate(old.data(), 1, 1);
    for (size_t i = 0; i < entries.size(); i++) {
      const face3dDef *want = kind != selKindFace  ? &old[cases[i].before]
                              : cases[i].after < 0 ? nullptr
                                                   : &obj->mesh.faces[cases[i].after];
      EXPECT_EQ(entries[i]->face, want) << kind << " " << i;
    }
    edit3dEmptySelection(&edit3d);
  }
}

TEST_F(Records, LightsAimAtTheFollowedVertexOrElseTheCentre) {
  editObj3dDef *tri = addObject(meshOf({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0, 1, 2}}), "tri");
  modelerLightDef *light = newModelerLight();
  EXPECT_FLOAT_EQ(light->lightDef.intensity, 1.0f);
  EXPECT_EQ(light->lightDef.red + light->lightDef.green + light->lightDef.blue, 3 * 255);
  light->lightDef.position.local = {2, 2, 10};
  light->pointedObj = tri;
  light->pointOffset.local = {0, 0, 1};
  struct Case {
    int vertex;
    vector3d target;
  } cases[] = {{0, {0, 0, 1}}, {2, {0, 4, 1}}, {3, {2, 2, 1}}, {5, {2, 2, 1}}, {-1, {2, 2, 1}}};
  for (const Case &c : cases) {
    light->pointedVertex = c.vertex;
    updateModelerLight(light);
    EXPECT_FLOAT_EQ(light->target.local.x, c.target.x) << c.vertex;
    EXPECT_FLOAT_EQ(light->target.local.y, c.target.y) << c.vertex;
    EXPECT_FLOAT_EQ(light->target.local.z, c.target.z) << c.vertex;
    EXPECT_NEAR(vectorLen(&light->lightDef.direction.local), 1.0f, 1e-6f);
  }
  freeModelerLight(light);
}

TEST_F(Records, CameraUpVectorsAreMadeOrthogonalUnitVectors) {
  struct Case {
    Eigen::Vector3f position, target, up;
  } cases[] = {{{0, 0, 10}, {0, 0, 0}, {0, 1, 0}},       // already fine
               {{0, 0, 10}, {0, 0, 0}, {0, 0, 5}},       // parallel to the direction
               {{0, 0, 10}, {0, 0, 0}, {0, 0.001f, 0}},  // too short
               {{3, -2, 7}, {1, 4, -2}, {0.3f, 1, 0.2f}}};
  for (const Case &c : cases) {
    modelerCameraDef *camera = newModelerCamera();
    camera->cameraDef.position.local = {c.position.x(), c.position.y(), c.position.z()};
    camera->target.local = {c.target.x(), c.target.y(), c.target.z()};
    camera->cameraDef.up.local = {c.up.x(), c.up.y(), c.up.z()};
    updateModelerCamera(camera);
    const vector3d &d = camera->cameraDef.direction.local, &u = camera->cameraDef.up.local;
    Eigen::Vector3f dir = (c.target - c.position).normalized(), up(u.x, u.y, u.z);
    EXPECT_TRUE(Eigen::Vector3f(d.x, d.y, d.z).isApprox(dir, 1e-5f));
    EXPECT_NEAR(up.norm(), 1.0f, 1e-5f);
    EXPECT_NEAR(up.dot(dir), 0.0f, 1e-5f);
    if (c.up.norm() >= 0.01f && c.up.cross(dir).norm() > 0.01f) {  // Gram-Schmidt of the given up
      EXPECT_TRUE(up.isApprox((c.up - c.up.dot(dir) * dir).normalized(), 1e-4f));
    }
    freeModelerCamera(camera);
  }
}

TEST_F(Records, ProgressIsShownOncePerWholePerCentAndNeverPastTheTotal) {
  for (int i = 0; i <= 1000; i++) progress3dLoad(i, 1000);
  EXPECT_EQ(calls().size(), 100u);  // 1 % to 100 %; 0 % was the last drawn
  EXPECT_EQ(calls().back(), "Load :1000/1000");
  calls().clear();
  progress3dSeg(5, 3);
  progress3dSeg(1, 0);
  progress3dSeg(1, -4);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Update edges :3/3"}));
}

TEST_F(Records, AnObjectLeavingTheSceneLeavesNothingPointingAtIt) {
  editObj3dDef *gone = newBox(), *kept = newBox();
  modelerLightDef *light = newModelerLight();
  light->pointedObj = gone;
  light->pointedVertex = -1;
  updateModelerLight(light);
  addElem(&edit3d.lights, light);
  modelerCameraDef *camera = newModelerCamera();
  camera->pointedObj = kept;
  addElem(&edit3d.cameras, camera);
  edit3d.animObj = edit3d.morphObj = edit3d.projObj = edit3d.editedObj = gone;
  edit3d.editExisting = 1;
  point3dDef target = light->target;
  selectObjects({gone});
  delSelected3dObj(&edit3d);
  EXPECT_EQ(light->pointedObj, nullptr);
  EXPECT_EQ(memcmp(&target, &light->target, sizeof target), 0);  // now a fixed target
  EXPECT_EQ(camera->pointedObj, kept);
  EXPECT_EQ(edit3d.animObj, nullptr);
  EXPECT_EQ(edit3d.morphObj, nullptr);
  EXPECT_EQ(edit3d.projObj, nullptr);
  EXPECT_EQ(edit3d.editedObj, nullptr);
  EXPECT_EQ(edit3d.editExisting, 0);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(sceneObjects(), std::vector<editObj3dDef *>{kept});
}

// An object replaced (as undo does) hands the texture projector being
// edited over to the replacement's projector of the same place, or to none
// where the replacement has fewer.
TEST_F(Records, AReplacedObjectsEditedProjectorIsTheReplacementsOfTheSamePlace) {
  auto withProjectors = [](int n) {
    editObj3dDef *obj = newBox();
    obj->nbTextureProjections = n;
    obj->textureProjections = (textureProjectionDef **)gMalloc(n * (int)sizeof(textureProjectionDef *));
    for (int i = 0; i < n; i++) obj->textureProjections[i] = newTextureProjection(nullptr, "proj");
    return obj;
  };
  editObj3dDef *old = withProjectors(2), *by = withProjectors(1);
  for (int place : {0, 1}) {
    edit3d.projObj = old;
    edit3d.projection = old->textureProjections[place];
    edit3dReplaceObj(&edit3d, old, by);
    EXPECT_EQ(edit3d.projObj, by) << place;
    EXPECT_EQ(edit3d.projection, place == 0 ? by->textureProjections[0] : nullptr) << place;
  }
  edit3d.projObj = nullptr;
  edit3d.projection = nullptr;
}

TEST_F(Records, SelectedFacesAreRecolouredAfterASelectionChange) {
  editObj3dDef *a = newBox("Box ", CSG_BOX, 2), *b = newBox();
  auto colours = [](editObj3dDef *o) {
    std::vector<int> c;
    for (int i = 0; i < o->mesh.nbFaces; i++) c.push_back(o->mesh.faces[i].color);
    return c;
  };
  edit3dEmptySelection(&edit3d);
  std::vector<int> before = colours(a);
  edit3dColorSelectedfaces();
  EXPECT_EQ(colours(a), before);  // nothing selected: nothing changes
  selectObjects({a});
  edit3dColorSelectedfaces();
  EXPECT_EQ(colours(a), std::vector<int>(4, 215));
  EXPECT_EQ(colours(b), std::vector<int>(1, unselectedColor));
  edit3d.selectKind = selKindFace;
  ((selected3dDef *)edit3d.selection->element)->face = &a->mesh.faces[2];
  edit3dColorSelectedfaces();
  EXPECT_EQ(colours(a), (std::vector<int>{215, 215, selectedPartColor, 215}));
  edit3d.selectKind = selKindEdge;  // other kinds leave the colours
  edit3dColorSelectedfaces();
  EXPECT_EQ(colours(a), (std::vector<int>{215, 215, selectedPartColor, 215}));
  edit3d.selectKind = selKindVertex;  // the whole object of the vertices
  edit3dColorSelectedfaces();
  EXPECT_EQ(colours(a), std::vector<int>(4, 215));
  // a subdivided object shows, and is coloured on, its derived mesh
  editObj3dDef *smooth = newBox("Smooth ", CSG_SDS, 1);
  smooth->derivedMesh = gridMesh(2, 1);
  smooth->mesh.faces[0].color = 7;
  selectObjects({smooth});
  edit3dColorSelectedfaces();
  EXPECT_EQ(smooth->derivedMesh->faces[1].color, 215);
  EXPECT_EQ(smooth->mesh.faces[0].color, 7);
}

TEST_F(Records, TheCopyBufferKeepsMaterialsOfItsOwnThatPastingMergesBack) {
  rawMaterialDef *wood = rawMaterialDup(&defaultMat);
  gFree(wood->name);
  wood->name = gStrdup("wood");
  wood->id = 2;
  addElem(&edit3d.materials, wood);
  editObj3dDef *obj = newBox("Box ", CSG_BOX, 2);
  obj->mesh.faces[0].material = obj->mesh.faces[3].material = wood;
  edit3d.copyObj = dupEditObj3dPrivateMaterials(obj);
  rawMaterialDef *own = edit3d.copyObj->mesh.faces[0].material;
  EXPECT_NE(own, wood);
  EXPECT_EQ(edit3d.copyObj->mesh.faces[3].material, own);
  EXPECT_EQ(edit3d.copyObj->mesh.faces[1].material, obj->mesh.faces[1].material);  // built-in: shared
  // a new scene frees the materials the buffer was copied from
  edit3dFreeScene(&edit3d);
  addElem(&edit3d.materials, &defaultMat);
  EXPECT_STREQ(edit3d.copyObj->mesh.faces[0].material->name, "wood");
  // the first paste brings the material, the second finds it there
  for (int paste = 0; paste < 2; paste++) {
    editObj3dDef *pasted = dupEditObj3dPrivateMaterials(edit3d.copyObj);
    editObj3dShareMaterials(&edit3d, pasted);
    addElem(&edit3d.objects, pasted);
    EXPECT_EQ(nbElem(edit3d.materials), 2) << paste;
    EXPECT_EQ(pasted->mesh.faces[3].material, edit3d.materials->element) << paste;
  }
  edit3dFreeCopy();
  EXPECT_EQ(edit3d.copyObj, nullptr);
}
