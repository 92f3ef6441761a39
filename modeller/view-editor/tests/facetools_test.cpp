// The face tools driven through the view's events: picking (the nearer
// face, back faces only in Wire All, hidden faces never, Shift toggling),
// 'n' on empty meshes, rectangle selection in parallel and perspective
// views, connected faces, and the extrusion judged by the mesh checker and
// admesh (closed, outward) with its undo, its zero-distance end and an undo
// in its middle; the scaling and rotation drags.
#include "meshtest.h"
#include "tooltest.h"
#include "txtproj.h"

class FaceTools : public ToolTest {
 protected:
  editObj3dDef *cube() {
    editObj3dDef *obj = addObject(centredCube(20), "Cube");
    selectFaces(obj, {5});
    return obj;
  }
  // The object's mesh is sound: indices in range, edges matching the faces.
  static void expectSound(const obj3dDef *mesh) {
    for (int f = 0; f < mesh->nbFaces; f++)
      for (int k = 0; k < mesh->faces[f].nbPoints; k++) {
        ASSERT_GE(mesh->faces[f].points[k], 0);
        ASSERT_LT(mesh->faces[f].points[k], mesh->nbPoints);
      }
    EXPECT_EQ(edgeProblems(mesh), "");
    Topology t = topologyOf(mesh);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
  }
};

// Unit cube faces: 0 -z, 1 +z, 2 -y, 3 +y, 4 -x, 5 +x; view 1 looks along +z.
TEST_F(FaceTools, APressPicksTheNearerFaceAndBackFacesOnlyInWireAll) {
  // a pick refreshes the views; with the front face hidden in a solid view
  // nothing is picked and the selection stays
  const struct {
    int drawType, hidden;
    std::vector<int> selected;
    std::vector<std::string> refreshes;
  } cases[] = {{ED3D_WIRE_ALL, -1, {0}, {"update"}},
               {ED3D_WIRE_ALL, 0, {1}, {"update"}},
               {ED3D_SOLID, -1, {0}, {"update"}},
               {ED3D_SOLID, 0, {5}, {}}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = cube();
    if (c.hidden >= 0) obj->mesh.faces[c.hidden].hidden = 1;
    draw_->drawType = c.drawType;
    setAction(actionFaceSelect, selKindFace);
    calls().clear();
    click(205, 195);
    EXPECT_EQ(selectedFaces(), c.selected) << c.drawType << " " << c.hidden;
    EXPECT_EQ(calls(), c.refreshes) << c.drawType << " " << c.hidden;
  }
  // Shift adds a face and takes a selected one away
  draw_->drawType = ED3D_WIRE_ALL;
  edit3dFreeScene(&edit3d);
  cube();
  setAction(actionFaceSelect, selKindFace);
  test_kit::SetModifiers(B_LEFT_SHIFT_KEY);
  click(205, 195);
  EXPECT_EQ(selectedFaces(), (std::vector<int>{0, 5}));
  click(205, 195);
  test_kit::SetModifiers(0);
  EXPECT_EQ(selectedFaces(), (std::vector<int>{5}));
  std::vector<std::string> expected = {"face: add face nu 0 to selection list", "face: add face nu 1 to selection list",
                                       "face: add face nu 0 to selection list", "face: add face nu 0 to selection list",
                                       "face: remocve face nu 0 to selection list"};
  EXPECT_EQ(logLines(), expected);
  // an entry of another object on the same face number names another
  // face: Shift adds this object's face beside it
  editObj3dDef *picked = sceneObjects()[0], *other = addObject(centredCube(20), "Other");
  selectFaces(other, {0});
  selected3dDef *first = newSelected3d(picked);
  first->face = &picked->mesh.faces[5];
  addElem(&edit3d.selection, first);
  test_kit::SetModifiers(B_LEFT_SHIFT_KEY);
  click(205, 195);
  test_kit::SetModifiers(0);
  EXPECT_EQ(selectedFaces(), (std::vector<int>{0, 5, 0}));
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, picked);
  // Shift on the only selected face empties the selection, and the face
  // tool then leaves the views alone
  selectFaces(picked, {0});
  test_kit::SetModifiers(B_LEFT_SHIFT_KEY);
  click(205, 195);
  test_kit::SetModifiers(0);
  EXPECT_TRUE(selectedFaces().empty());
  click(205, 195);
  EXPECT_TRUE(selectedFaces().empty());
}

TEST_F(FaceTools, APressTakesTheNearestFaceUnderThePointerAndTheLowerIndexAtEqualDepth) {
  // squares 20 across centred on the line of sight, at view depth 150 + z;
  // -1: nothing picked, the entry stays on no face
  const struct {
    std::vector<float> z;
    int iso, picked;
  } cases[] = {
      {{0, -100}, 1, 1},                     // a later, nearer face replaces the first
      {{-100, 0}, 1, 0},                     // a later, farther one does not
      {{-100, -100}, 1, 0},                  // equal depths: the lower index
      {{0, -100}, 0, 1},                     // the same in perspective
      {{-200, 0}, 0, 1},                     // a plane met behind the eye is no hit
      {{-200}, 0, -1},      {{-200}, 1, 0},  // while a parallel view has no eye to be behind
      {{-150}, 0, -1},                       // a plane through the eye meets every line of sight at the eye: no hit
      {{-149.5f}, 0, 0},                     // half a unit in front of the eye
  };
  // a square off the diagonal, x 60 to 80 and y -20 to 0 (pixels 260 to
  // 280 across, 200 to 220 down in the parallel view), picked inside each
  // corner and missed one pixel beyond it; a triangle whose first corner
  // alone reaches y = -25, picked near that corner and missed inside its
  // screen box beside its slanted side; in perspective, a floor 10 below
  // the eye reaching from depth 250 to 150 behind the eye, whose corners
  // there project above and across the picture (their screen box ends at
  // y 232), picked at depth 200 (pixel y 240) and missed above its horizon
  const std::vector<vector3d> square = {{60, -20, 0}, {80, -20, 0}, {80, 0, 0}, {60, 0, 0}},
                              triangle = {{60, -25, 0}, {80, -5, 0}, {60, -5, 0}},
                              floor = {{-50, -10, -300}, {50, -10, -300}, {50, -10, 100}, {-50, -10, 100}};
  const struct {
    const std::vector<vector3d> &shape;
    int x, y, picked, iso = 1;
  } offDiagonal[] = {{square, 261, 201, 0},    {square, 279, 201, 0},   {square, 261, 219, 0},
                     {square, 279, 219, 0},    {square, 258, 210, -1},  {square, 282, 210, -1},
                     {square, 270, 198, -1},   {square, 270, 222, -1},  {triangle, 263, 210, 0},
                     {triangle, 278, 222, -1}, {floor, 200, 240, 0, 0}, {floor, 200, 190, -1, 0}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = addObject(stackOf({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, c.z), "Squares");
    selectFaces(obj, {0});
    ((selected3dDef *)edit3d.selection->element)->face = nullptr;  // on no face yet
    draw_->isoView = c.iso;
    setAction(actionFaceSelect, selKindFace);
    click(201, 199);
    EXPECT_EQ(selectedFaces(), std::vector<int>{c.picked})
        << c.z.size() << " at z " << c.z[0] << (c.iso ? " iso" : " perspective");
  }
  for (const auto &c : offDiagonal) {
    draw_->isoView = c.iso;
    edit3dFreeScene(&edit3d);
    std::vector<int> corners;
    for (size_t i = 0; i < c.shape.size(); i++) corners.push_back((int)i);
    editObj3dDef *obj = addObject(meshOf(c.shape, {corners}), "Shape");
    selectFaces(obj, {0});
    ((selected3dDef *)edit3d.selection->element)->face = nullptr;
    click(c.x, c.y);
    EXPECT_EQ(selectedFaces(), std::vector<int>{c.picked})
        << c.shape.size() << " corners, " << c.x << "," << c.y << (c.iso ? " iso" : " perspective");
  }
}

TEST_F(FaceTools, NextWrapsToTheFirstFaceAndIgnoresEmptyMeshes) {
  editObj3dDef *cubeObj = cube();
  selectFaces(cubeObj, {5, 2});
  setAction(actionFaceSelect, selKindFace);
  key('N');
  EXPECT_EQ(selectedFaces(), (std::vector<int>{5, 2}));
  key('n');  // the other entries dropped
  EXPECT_EQ(selectedFaces(), std::vector<int>{0});
  key('n');
  EXPECT_EQ(selectedFaces(), std::vector<int>{1});
  // an object without faces: 'n' and Enter have nothing to step to
  obj3dDef *none = meshOf({{0, 0, 0}}, {});
  editObj3dDef *empty = addObject(none, "Empty");
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  addElem(&edit3d.selection, newSelected3d(empty));
  key('n');
  key('\r');
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  // an entry on no face steps to face 0
  selectFaces(cubeObj, {3});
  ((selected3dDef *)edit3d.selection->element)->face = nullptr;
  key('n');
  EXPECT_EQ(selectedFaces(), std::vector<int>{0});
  // a mesh of one face: 'n' stays on it, and says so
  selectFaces(addObject(meshOf({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}), "One"), {0});
  key('n');
  EXPECT_EQ(selectedFaces(), std::vector<int>{0});
  EXPECT_EQ(logLines(), (std::vector<std::string>{"face: select face nu 0", "face: select face nu 1",
                                                  "face: select face nu 0", "face: select face nu 0"}));
}

TEST_F(FaceTools, ARectangleSelectsTheFacesWhollyInsideInFaceOrder) {
  const struct {
    int drawType, iso;
    int x1, y1, x2, y2;
    std::vector<int> faces;
    int hidden = -1;
    int cut = -1, corners = 0;  // face cut keeps only its first corners
  } cases[] = {
      {ED3D_WIRE_ALL, 1, 170, 170, 230, 230, {0, 1, 2, 3, 4, 5}},
      {ED3D_WIRE_ALL, 1, 170, 170, 230, 230, {0, 1, 2, 3, 5}, 4},  // a hidden face is never taken
      // a face without corners lies nowhere, one whose only corner is inside lies inside
      {ED3D_WIRE_ALL, 1, 170, 170, 230, 230, {0, 1, 2, 3, 5}, -1, 4, 0},
      {ED3D_WIRE_ALL, 1, 170, 170, 230, 230, {0, 1, 2, 3, 4, 5}, -1, 4, 1},
      {ED3D_WIRE_ALL, 0, 200, 200, 200, 200, {5}},                 // no rectangle in perspective: the selection stays
      {ED3D_WIRE_ALL, 1, 230, 230, 170, 170, {0, 1, 2, 3, 4, 5}},  // drawn the other way
      {ED3D_SOLID, 1, 230, 170, 170, 230, {0, 2, 3, 4, 5}},        // the back face dropped
      {ED3D_WIRE_ALL, 1, 190, 190, 230, 230, {5}},                 // nothing inside: the selection stays
      // in perspective the far face (+z) projects smaller than the near one
      {ED3D_WIRE_ALL, 0, 100, 100, 300, 300, {1}},
  };
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = cube();
    if (c.hidden >= 0) obj->mesh.faces[c.hidden].hidden = 1;
    if (c.cut >= 0) obj->mesh.faces[c.cut].nbPoints = c.corners;
    draw_->drawType = c.drawType;
    draw_->isoView = c.iso;
    setAction(actionFaceRectSelect, selKindFace);
    press(c.x1, c.y1);
    dragTo((c.x1 + c.x2) / 2, c.y2);
    dragTo(c.x2, c.y2);
    release(c.x2, c.y2);
    EXPECT_EQ(selectedFaces(), c.faces) << c.x1 << "," << c.y1 << " " << c.iso;
  }
}

TEST_F(FaceTools, ConnectedFacesGrowOneRingOrTheWholePiece) {
  cube();
  selectConnected3dFaceCallback();
  std::vector<int> ring = selectedFaces();
  std::sort(ring.begin(), ring.end());
  EXPECT_EQ(ring, (std::vector<int>{0, 1, 2, 3, 5}));
  selectFaces(sceneObjects()[0], {5});
  selectAllConnected3dFaceCallback();
  EXPECT_EQ(nbElem(edit3d.selection), 6);
  // a hidden face adds no neighbours
  selectFaces(sceneObjects()[0], {5});
  sceneObjects()[0]->mesh.faces[5].hidden = 1;
  selectAllConnected3dFaceCallback();
  EXPECT_EQ(selectedFaces(), std::vector<int>{5});
}

TEST_F(FaceTools, ARubberBandedFaceExtrudedFortyPixelsClosesOutwardAndUndoes) {
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  draw_->isoView = 0;
  setAction(actionFaceRectSelect, selKindFace);
  press(100, 100);
  dragTo(300, 300);
  release(300, 300);
  ASSERT_EQ(selectedFaces(), std::vector<int>{1});
  // the extrude tool starts as its callback starts it
  extrude3dFaceInit();
  setAction(actionFaceExtrude, selKindFace);
  press(200, 200);
  dragTo(220, 200);
  EXPECT_EQ(extrude3dFaceGetFactor(), 0) << "the distance before the drag";
  dragTo(240, 200);
  release(240, 200);
  EXPECT_FLOAT_EQ(extrude3dFaceGetFactor(), 2);
  obj3dDef *mesh = &obj->mesh;
  EXPECT_EQ(mesh->nbFaces, 10);
  EXPECT_EQ(mesh->nbPoints, 12);
  EXPECT_EQ(selectedFaces(), std::vector<int>{1}) << "the top face keeps the index";
  for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(mesh->points[mesh->faces[1].points[k]].local.z, 22);
  // the faces after it moved by 4; the side faces follow the top face
  for (int f = 2; f < 6; f++) EXPECT_EQ(cornersOf(mesh, f + 4), before.faces[f]) << f;
  expectSound(mesh);
  extrudeFaceFree();
  EXPECT_EQ(mesh->nbFaces, 10) << "a non-zero distance keeps the extrusion";
  EXPECT_EQ(edit3d.undoCount, 1);
  EXPECT_STREQ(edit3d.undoRing[0].label, "Extrude faces");
  edit3dUndo(1);
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
  std::vector<std::string> expected = {"vertex: rectangle faces selection", "face: extrude faces", "undo: 1 back"};
  EXPECT_EQ(logLines(), expected);
}

TEST_F(FaceTools, AdjacentFacesExtrudeAsOneGroupAndSeparateFacesAsTwo) {
  const struct {
    std::vector<int> faces;
    int nbFaces, nbPoints;
  } cases[] = {{{0, 2}, 12, 14}, {{0, 1}, 14, 16}, {{0, 4, 2}, 12, 15}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = addObject(centredCube(20), "Cube");
    selectFaces(obj, c.faces);
    extrude3dFaceInit();
    extrude3dFaceProceed(3);
    obj3dDef *mesh = &obj->mesh;
    EXPECT_EQ(mesh->nbFaces, c.nbFaces);
    EXPECT_EQ(mesh->nbPoints, c.nbPoints);
    // every top face stands 3 further along its own normal, its plane recomputed
    for (int f : selectedFaces()) {
      const face3dDef &face = mesh->faces[f];
      for (int k = 0; k < face.nbPoints; k++)
        EXPECT_NEAR(vectorDot(&face.normal.local, &mesh->points[face.points[k]].local), 23, 1e-4) << f;
      EXPECT_NEAR(face.D, 23, 1e-4) << f;
    }
    expectSound(mesh);
    extrudeFaceFree();
  }
}

// Two separate faces, the second's extrusion one face past a block: the
// first's, already made, is undone with it and the user is told.
TEST_F(FaceTools, AnExtrusionTheObjectCannotTakeIsUndoneWholeAndTold) {
  std::vector<std::string> &shown = recordWarnings();
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  MeshSnapshot before = snapshotOf(&obj->mesh);
  selectFaces(obj, {0, 1});
  edit3d.selectKind = selKindFace;
  {
    // each face gives way to five: 10 faces after the first, 14 after the second
    BlockLimit limit(14 * (long long)sizeof(face3dDef) - 1);
    extrude3dFaceInit();
  }
  EXPECT_EQ(shown,
            std::vector<std::string>{"Extrude: The object has too many faces to extrude them: it is left as it was."});
  ASSERT_EQ(sceneObjects().size(), 1u);
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
  EXPECT_EQ(extrude3dFaceGroups(), nullptr);
  extrude3dFaceProceed(3);  // nothing left to move
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
  extrudeFaceFree();
}

TEST_F(FaceTools, AZeroDistanceEndGivesTheObjectBackWithItsFaceIndices) {
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  MeshSnapshot before = snapshotOf(&obj->mesh);
  selectFaces(obj, {3, 0});
  edit3d.selectKind = selKindFace;
  extrude3dFaceInit();
  extrude3dFaceProceed(4);
  extrude3dFaceProceed(0);
  extrudeFaceFree();
  EXPECT_EQ(sceneObjects(), std::vector<editObj3dDef *>{obj}) << "the same record";
  EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
  EXPECT_EQ(selectedFaces(), (std::vector<int>{3, 0}));
  EXPECT_EQ(extrude3dFaceGroups(), nullptr);
}

TEST_F(FaceTools, AnExtrusionKeepsTheProjectorsOnTheFacesTheyMapped) {
  // faces 1, 3 and 5 are mapped; face 2, between them, is extruded
  for (float distance : {4.0f, 0.0f}) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = addObject(centredCube(20), "Cube");
    textureProjectionDef *projector = newTextureProjection(NULL, "Decal");
    for (int f : {5, 3, 1}) addElem(&projector->faces, (void *)(intptr_t)f);
    obj->textureProjections = (textureProjectionDef **)gMalloc((int)sizeof(textureProjectionDef *));
    obj->textureProjections[0] = projector;
    obj->nbTextureProjections = 1;
    std::vector<vector3d> normals;
    for (int f : {1, 3, 5}) normals.push_back(obj->mesh.faces[f].normal.local);
    selectFaces(obj, {2});
    extrude3dFaceInit();
    extrude3dFaceProceed(distance);
    extrudeFaceFree();
    // a zero distance gives the object back, projectors included
    projector = obj->textureProjections[0];
    std::vector<int> mapped;
    for (listDef *n = projector->faces; n; n = n->next) mapped.push_back((int)(intptr_t)n->element);
    EXPECT_EQ(mapped, distance != 0 ? (std::vector<int>{1, 7, 9}) : (std::vector<int>{1, 3, 5})) << distance;
    for (size_t k = 0; k < mapped.size() && k < normals.size(); k++) {
      const vector3d &n = obj->mesh.faces[mapped[k]].normal.local;
      EXPECT_TRUE(fabsf(n.x - normals[k].x) + fabsf(n.y - normals[k].y) + fabsf(n.z - normals[k].z) < 1e-4f)
          << distance << " face " << mapped[k];
    }
  }
}

TEST_F(FaceTools, AnUndoInTheMiddleOfAnExtrusionLeavesNothingDangling) {
  for (int cleanUpFirst = 0; cleanUpFirst < 2; cleanUpFirst++) {
    edit3dFreeScene(&edit3d);
    edit3dUndoEmpty();
    editObj3dDef *obj = addObject(centredCube(20), "Cube");
    MeshSnapshot before = snapshotOf(&obj->mesh);
    selectFaces(obj, {1});
    extrude3dFaceInit();
    setAction(actionFaceExtrude, selKindFace);
    press(200, 200);
    dragTo(240, 200);
    // the extrude tool's callback registers its end as the clean-up, which
    // the undo runs first; without it the tool must still let go safely
    if (cleanUpFirst) {
      edit3d.allocatedSet = 1;
      edit3d.allocatedAction = actionFaceExtrude;
      edit3d.allocatedFree = extrudeFaceFree;
    }
    edit3dUndo(1);
    EXPECT_EQ(extrude3dFaceGroups() == nullptr, cleanUpFirst == 1);
    setAction(actionFaceExtrude, selKindFace);
    dragTo(260, 200);
    release(260, 200);
    extrude3dFaceProceed(1);
    extrudeFaceFree();
    EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before) << cleanUpFirst;
    EXPECT_EQ(extrude3dFaceGroups(), nullptr);
  }
}

TEST_F(FaceTools, ScalingDragsInThreePixelStepsAndAClickLeavesNoStep) {
  // the "Face Scale" panel shows the factor of the press and of every drag
  static std::vector<float> panel;
  panel.clear();
  ed3dToolCalls.scaleFaceShowFactor = [](float f) { panel.push_back(f); };
  const struct {
    int dx;
    float factor;
  } cases[] = {{-149, 0.02f}, {-150, 0.02f}, {-400, 0.02f}, {3, 1.05f}, {2, 1.0f}, {-3, 0.98f}, {31, 1.5f}};
  cube();
  setAction(actionFaceScale, selKindFace);
  for (const auto &c : cases) {
    int undo = edit3d.undoCount;
    press(200, 200);
    dragTo(200 + c.dx, 200);
    release(200 + c.dx, 200);
    EXPECT_NEAR(scale3dFaceGetFactor(), c.factor, 1e-6) << c.dx;
    ASSERT_GE(panel.size(), 2u) << c.dx;
    EXPECT_EQ(panel.front(), 1.0f) << c.dx;
    EXPECT_NEAR(panel.back(), c.factor, 1e-6) << c.dx;
    panel.clear();
    EXPECT_EQ(edit3d.undoCount, undo + 1) << c.dx;
    // the +x face scaled about its centre (20, 0, 0)
    const obj3dDef *mesh = &sceneObjects()[0]->mesh;
    for (int k = 0; k < 4; k++) {
      const vector3d &p = mesh->points[mesh->faces[5].points[k]].local;
      EXPECT_FLOAT_EQ(p.x, 20);
      EXPECT_NEAR(fabsf(p.y), 20 * c.factor, 1e-4) << c.dx;
      EXPECT_NEAR(fabsf(p.z), 20 * c.factor, 1e-4) << c.dx;
    }
    edit3dUndo(1);
    selectFaces(sceneObjects()[0], {5});
    edit3d.action = actionFaceScale;
  }
  int undo = edit3d.undoCount;
  click(200, 200);
  EXPECT_EQ(edit3d.undoCount, undo);
  scaleFaceFree();
}

TEST_F(FaceTools, RotationAddsAFifthOfThePixelsUpToFortyFiveDegrees) {
  editObj3dDef *obj = cube();
  selectFaces(obj, {5, 0});
  rotate3dFaceInit();
  EXPECT_EQ(selectedFaces(), std::vector<int>{5}) << "one face only";
  setAction(actionFaceRotate, selKindFace);
  // each drag adds to the angles it starts from: a fifth of the pixels
  // rounded towards zero, at most 45 degrees either way
  const struct {
    int dx, dy, a1, a2;
  } drags[] = {{300, 10, 45, 2}, {-16, 14, 42, 4}, {-500, -4, -3, 4}, {29, -14, 2, 2}, {-230, 230, -43, 47}};
  int a1, a2, a3;
  for (const auto &d : drags) {
    press(200, 200);
    dragTo(200 + d.dx, 200 + d.dy);
    release(200 + d.dx, 200 + d.dy);
    rotate3dFaceGetFactor(&a1, &a2, &a3);
    EXPECT_EQ(a1, d.a1) << d.dx << "," << d.dy;
    EXPECT_EQ(a2, d.a2) << d.dx << "," << d.dy;
    EXPECT_EQ(a3, 0);
  }
  // the turn keeps the face's vertices at their distance from its centre
  const face3dDef &face = obj->mesh.faces[5];
  for (int k = 0; k < 4; k++) {
    vector3d p = obj->mesh.points[face.points[k]].local;
    vector3d c = {20, 0, 0};
    vector3d d;
    vectorSub(&d, &p, &c);
    EXPECT_NEAR(vectorLen(&d), 20 * sqrtf(2), 1e-3);
  }
  rotateFaceFree();
}

TEST_F(FaceTools, TheInsetDragAddsAQuarterPercentForEveryThreePixels) {
  static float panel, applied;
  panel = 50;
  applied = -1;
  ed3dToolCalls.smallFaceGetPercentage = [] { return panel; };
  ed3dToolCalls.smallFaceSetPercentage = [](float p) { panel = p; };
  ed3dToolCalls.small3dFaceProceed = [](float p) { applied = p; };
  cube();
  setAction(actionFaceSmall, selKindFace);
  // each press starts from the panel's value, which the drag before set
  const struct {
    int dx;
    float percentage;
  } drags[] = {{12, 51}, {11, 51.75f}, {-2, 51.75f}, {-13, 50.75f}};
  for (const auto &d : drags) {
    press(200, 200);
    dragTo(200 + d.dx, 200);
    release(200 + d.dx, 200);
    EXPECT_FLOAT_EQ(applied, d.percentage) << d.dx;
    EXPECT_FLOAT_EQ(panel, d.percentage) << d.dx;
  }
}

TEST_F(FaceTools, TheTopAndSideFacesCarryTheFacesTextureAndVertexNormals) {
  obj3dDef *mesh0 = centredCube(20);
  mesh0->nbNormals = 4;
  mesh0->normals = (point3dDef *)gMalloc(4 * (int)sizeof(point3dDef));
  memset(mesh0->normals, 0, 4 * sizeof(point3dDef));
  face3dDef *top = &mesh0->faces[1];
  top->normals = (int *)gMalloc(4 * (int)sizeof(int));
  for (int k = 0; k < 4; k++) {
    mesh0->normals[k].local = {0, 0, 1};
    top->normals[k] = 3 - k;
  }
  textureFace(mesh0, 1, 0);
  editObj3dDef *obj = addObject(mesh0, "Cube");
  obj3dDef *mesh = &obj->mesh;
  std::vector<int> normals(mesh->faces[1].normals, mesh->faces[1].normals + 4);
  selectFaces(obj, {1, 0});
  extrude3dFaceInit();
  extrude3dFaceProceed(3);
  // face 0, selected first, was extruded first: the +z face moved to 5
  ASSERT_EQ(selectedFaces(), (std::vector<int>{5, 0}));
  EXPECT_EQ(mesh->nbNormals, 8);
  // the top face keeps the texture and its positions; its normals are copies
  const face3dDef &face = mesh->faces[5];
  EXPECT_EQ(face.texture, 0);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(face.texturePos[k].u, k);
    EXPECT_EQ(face.texturePos[k].v, 2 * k);
    EXPECT_EQ(face.normals[k], 4 + k);
  }
  // side j runs v(j), v(j+1), new v(j+1), new v(j) with the matching corners
  for (int j = 0; j < 4; j++) {
    const face3dDef &side = mesh->faces[6 + j];
    int c[4] = {j, (j + 1) % 4, (j + 1) % 4, j};
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(side.texturePos[k].u, c[k]) << j;
      EXPECT_EQ(side.normals[k], normals[c[k]]) << j;
    }
  }
  // the untextured face gives untextured faces without normals
  for (int f = 0; f < 5; f++) {
    EXPECT_EQ(mesh->faces[f].texture, -1) << f;
    EXPECT_EQ(mesh->faces[f].normals, nullptr) << f;
  }
  EXPECT_EQ(edgeProblems(mesh), "");
  extrude3dFaceProceed(0);
  extrudeFaceFree();
  EXPECT_EQ(mesh->nbNormals, 4);
  EXPECT_EQ(mesh->nbFaces, 6);
  EXPECT_EQ(mesh->faces[1].texturePos[3].v, 6);
}

TEST_F(FaceTools, EmptyMeshesLeaveEveryFaceToolWithNothingToDo) {
  editObj3dDef *empty = addObject(meshOf({{0, 0, 0}}, {}), "Empty");
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  addElem(&edit3d.selection, newSelected3d(empty));
  const int actions[] = {actionFaceSelect, actionFaceRectSelect, actionFaceExtrude,  actionFaceScale,
                         actionFaceRotate, actionFaceNew,        actionPlanePick3Vtx};
  extrude3dFaceInit();
  EXPECT_EQ(extrude3dFaceGroups(), nullptr);
  scale3dFaceInit();
  scale3dFaceProceed(2);
  rotate3dFaceInit();
  rotate3dFaceProceed(10, 20, 30);
  selectConnected3dFaceCallback();
  selectAllConnected3dFaceCallback();
  for (int action : actions) {
    setAction(action, selKindFace);
    press(200, 200);
    dragTo(250, 250);
    release(250, 250);
    key('n');
  }
  EXPECT_EQ(empty->mesh.nbFaces, 0);
  EXPECT_EQ(empty->mesh.nbPoints, 1);
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  scaleFaceFree();
  rotateFaceFree();
}
