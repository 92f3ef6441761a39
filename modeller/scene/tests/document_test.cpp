// The ".3de" document: a scene with history, twenty textures, lights and a
// camera following objects, a merged object, a hidden object and an icon
// round-trips, loading and saving twice gives the first file's bytes, and
// an independent chunk walker (Python) passes every file written. Damaged
// documents are refused with the scene left as it was; a failed save
// leaves the old file; the preview scales the icon; the details of
// loading (selection, default camera, older polygon sources, unknown
// children, unresolved references, an object without its pivot) on
// hand-built documents.
#include <gtest/gtest.h>

#include "2dcurve.h"
#include "3dsave.h"
#include "doc3de.h"
#include "meshface.h"
#include "objnew.h"
#include "objops.h"
#include "peer.h"
#include "safefile.h"
#include "scenetest.h"
#include "txtproj.h"
#include "write_limit.h"

using Document = SceneTest;

// Runs the chunk walker on the file: "" when it passes, else its report.
static std::string walkerFault(const std::string &path) {
  // Both paths go through shellQuote, so a directory with spaces or quotes in its name still
  // reaches the walker as one argument.
  std::string command = testsupport::python3() + " " + testsupport::shellQuote(SCENE_TESTS_DIR "/chunkwalk.py") + " " +
                        testsupport::shellQuote(path);
  int status = 0;
  std::string out = testsupport::runOutput(command, &status);
  // A walker that exits with an error but prints nothing must still give a non-empty string,
  // because the callers take "" to mean the file passed.
  return status == 0 ? "" : out.empty() ? "walker failed" : out;
}

// Works on a copy of defaultMat. The copy's own name is freed before the new one takes its place,
// and the scene's material list then holds the result. The returned pointer can be put on faces,
// but a later load replaces the materials.
static rawMaterialDef *sceneMaterial(const char *name, int id, int red) {
  rawMaterialDef *m = rawMaterialDup(&defaultMat);
  gFree(m->name);
  m->name = gStrdup(name);
  m->id = id;
  m->diffuseColor[0] = (unsigned char)red;
  addElem(&edit3d.materials, m);
  return m;
}

// Gives the first object whose record has this name, or null when there is none. Pointers from
// before a load are stale after it, so the tests look objects up again by name.
static editObj3dDef *objectNamed(const char *name, const edit3dDef *edit = &edit3d) {
  for (editObj3dDef *o : sceneObjects(edit))
    if (strcmp(o->csg3d.name, name) == 0) return o;
  return nullptr;
}

// Copies a linked list's elements into a vector, in list order; a null list gives an empty vector.
// The cast is unchecked, so T must be the type the list really holds.
template <typename T>
static std::vector<T *> listOf(listDef *list) {
  std::vector<T *> out;
  for (listDef *n = list; n; n = n->next) out.push_back((T *)n->element);
  return out;
}

// The scene the round trip carries: every kind of record the writer emits.
static void buildRichScene() {
  edit3d.icon = newRaster(64, 32, 0x203040);
  // Steps of 33 on a raster 64 wide go one row down and one column right, so the marks lie on a
  // diagonal. Pixel 33 gets i = 1, thus 0x10000, which the round trip looks for; only i = 63
  // wraps, to 2079 - 2048 = 31.
  for (int i = 0; i < 64; i++) edit3d.icon->pixels[i * 33 % (64 * 32)] = 0x10000 * i;
  rawMaterialDef *wood = sceneMaterial("wood", 2, 150);
  sceneMaterial("metal", 3, 90);

  editObj3dDef *textured = addObject(texturedMesh(20), "Textured 000");
  for (int f = 0; f < 4; f++) textured->mesh.faces[f].material = wood;

  editObj3dDef *history = modelerObjFromMesh(&edit3d, nullptr, CSG_BOX, "Box ", gridMesh(3, 3));
  history->csg3d.intParams[0] = 3;
  history->csg3d.floatParams[31] = 2.5f;
  editObj3dTranslate(history, 4, 5, 6);
  // At this point the object's top record is still the box, so every source below is attached
  // through it before the kind is changed. After the csg3dChangeId calls the top record is another
  // kind and the box lies two levels down in the history.
  csg3dDef *box = &history->csg3d;
  box->obj3d = dupObj3d(&textured->mesh);
  box->nbCtrlPoints = 3;
  box->ctrlPoints = (point3dDef *)gMalloc(3 * sizeof(point3dDef));
  // Only the local coordinates are set below; the rest of each point is cleared so that nothing
  // undefined stays in the records.
  memset(box->ctrlPoints, 0, 3 * sizeof(point3dDef));
  // Point i is (i, 2i, -1), so the last one has y = 4, the value compared after loading.
  for (int i = 0; i < 3; i++) box->ctrlPoints[i].local = {float(i), 2.0f * i, -1.0f};
  box->heightfield = newHeightfield(3, 3);
  for (int i = 0; i < 9; i++) box->heightfield->samples[i] = 0.5f * i;
  box->shape2d = newShape2d();
  shape2dAdd(box->shape2d, curve2dUpdate(newCurve2dRectangle(4, 2)));
  box->curve3d = newCurve3dLine(8);
  // Each change of kind puts the record it replaces into the history of the new one. Two in a row
  // give a nesting two deep, which makes the writer and the reader recurse.
  csg3dChangeId(CSG_SDS, 0, history);
  csg3dChangeId(CSG_SYMMETRICAL_SDS, 0, history);
  history->nbTextureProjections = 1;
  history->textureProjections = (textureProjectionDef **)gMalloc(sizeof(textureProjectionDef *));
  // The projection refers to texture elements of the scene, found from the maps the textured mesh
  // uses. The colour is map 3 and the gloss map 4, different on purpose so that a mix-up shows;
  // the bump texture stays null to cover the absent case.
  textureProjectionDef *proj = newTextureProjection(textureElemOfMidmap(&edit3d, textured->mesh.textures[3]), "proj");
  proj->glossTexture = textureElemOfMidmap(&edit3d, textured->mesh.textures[4]);
  // Face numbers are stored in the list elements themselves. The order 2 then 0 is not sorted, so
  // the check that 2 comes first also proves that this list keeps its order, unlike the scene's
  // lists.
  addElemAtEnd(&proj->faces, intToElem(2));
  addElemAtEnd(&proj->faces, intToElem(0));
  history->textureProjections[0] = proj;

  editObj3dDef *a = addObject(gridMesh(2, 1), "part a"), *b = addObject(unitCube(), "part b");
  listDef *sources = nullptr;
  addElemAtEnd(&sources, a);
  addElemAtEnd(&sources, b);
  editObj3dDef *merged = merge3dObjects(sources, "Merged");
  // This frees the list's nodes, not the objects: a and b are still in the scene and are selected
  // next.
  freeList(&sources);
  selectObjects({a, b});
  // The parts leave the scene once the merged object exists, so the document can only carry them
  // inside the merged object's record.
  delSelected3dObj(&edit3d);
  addElem(&edit3d.objects, merged);
  editObj3dDef *hidden = addObject(gridMesh(1, 1), "hidden");
  hidden->visible = 0;

  const char *lightNames[3] = {"Light00", "Light01", "Light02"};
  // The three lights cover following a vertex, following an object with no vertex chosen (-1), and
  // following nothing. The last keeps the fixed target (1, 1, 1) set below.
  editObj3dDef *followed[3] = {textured, history, nullptr};
  for (int i = 0; i < 3; i++) {
    modelerLightDef *light = newModelerLight();
    light->name = gStrdup(lightNames[i]);
    light->lightDef.position.local = {10.0f * i, 20, 30};
    light->lightDef.intensity = 0.5f + i;
    light->pointedObj = followed[i];
    light->pointedVertex = i == 0 ? 2 : -1;
    light->pointOffset.local = {0, 0, 1};
    light->target.local = {1, 1, 1};
    updateModelerLight(light);
    addElem(&edit3d.lights, light);
  }
  for (int i = 0; i < 2; i++) {
    modelerCameraDef *camera = newModelerCamera();
    camera->name = gStrdup(i ? "Camera01" : "Camera00");
    camera->fov = i ? 45.0f : 80.0f;
    camera->cameraDef.position.local = {0, 5.0f * i, 150};
    camera->cameraDef.up.local = {0, 1, 0};
    // The second camera follows the merged object, so its reference must be matched to an object
    // that was itself built from others.
    camera->pointedObj = i ? merged : nullptr;
    updateModelerCamera(camera);
    addElem(&edit3d.cameras, camera);
  }
  edit3d.viewCamera.position.local = {1, 2, 3};
  edit3d.viewCamera.direction.local = {0, 0, -1};
  edit3d.viewCamera.up.local = {0, 1, 0};
}

TEST_F(Document, ARichSceneRoundTripsAndTwoLoadsAndSavesGiveTheFirstBytes) {
  REQUIRE_TOOL("python3", "python3");
  buildRichScene();
  testsupport::TempDir dir;
  std::string first = dir.file("first.3de"), second = dir.file("second.3de"), third = dir.file("third.3de");
  ASSERT_EQ(save3dEdit(&edit3d, first.c_str()), 1);
  EXPECT_EQ(walkerFault(first), "");
  ASSERT_EQ(load3dEdit(&edit3d, first.c_str()), 1);

  // New objects go to the front of the scene's list and a load reverses the list, so the names
  // come back in the order they were created. The parts a and b are absent because they were
  // deleted after the merge.
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"Textured 000", "Box 000", "Merged", "hidden"}));
  // The object saved with visible = 0 comes back visible like the others.
  for (editObj3dDef *o : sceneObjects()) EXPECT_EQ(o->visible, 1);
  EXPECT_EQ(edit3d.selection, nullptr);
  editObj3dDef *textured = objectNamed("Textured 000"), *history = objectNamed("Box 000");
  ASSERT_EQ(textured->mesh.nbTextures, 20);
  // The box's source mesh and the projection use the same maps as the textured object. The count
  // must stay at twenty, not grow with each user of a map.
  EXPECT_EQ(nbElem(edit3d.textures), 20);
  EXPECT_STREQ(((textureElemDef *)edit3d.textures->element)->name, "Textured 0000");
  for (int i = 0; i < 20; i++) {
    // Name and pixel both depend on the index, so two maps that changed places would be caught.
    // For i = 1 the name is "Textured 0001" and the pixel 0x204060.
    textureElemDef *elem = textureElemOfMidmap(&edit3d, textured->mesh.textures[i]);
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(elem->name, "Textured 000" + std::to_string(i));
    EXPECT_EQ(elem->raster->pixels[3], 0x102030 * (i + 1));
  }
  EXPECT_STREQ(textured->mesh.faces[0].material->name, "wood");
  // The pointer is compared as well as the name: a face must refer to the scene's own material,
  // not to an equal copy. After loading, wood is the first of the list.
  EXPECT_EQ(textured->mesh.faces[0].material, (rawMaterialDef *)edit3d.materials->element);
  std::vector<std::string> materials;
  for (rawMaterialDef *m : listOf<rawMaterialDef>(edit3d.materials)) materials.push_back(m->name);
  EXPECT_EQ(materials, (std::vector<std::string>{"wood", "metal", "default.smooth", "default.flat"}));

  // the history: 65 holding 19 holding the box with its sources
  EXPECT_EQ(history->csg3d.id, CSG_SYMMETRICAL_SDS);
  // The counts are asserted, not just expected, because the next lines follow the history pointers
  // and would crash on a missing level.
  ASSERT_EQ(history->csg3d.nbHistory, 1);
  ASSERT_EQ(history->csg3d.history[0]->nbHistory, 1);
  const csg3dDef *box = history->csg3d.history[0]->history[0];
  EXPECT_EQ(box->id, CSG_BOX);
  EXPECT_EQ(box->intParams[0], 3);
  EXPECT_FLOAT_EQ(box->floatParams[31], 2.5f);
  EXPECT_FLOAT_EQ(box->matrix.m[1][3], 5.0f);
  ASSERT_EQ(box->nbCtrlPoints, 3);
  EXPECT_FLOAT_EQ(box->ctrlPoints[2].local.y, 4.0f);
  ASSERT_NE(box->heightfield, nullptr);
  EXPECT_FLOAT_EQ(box->heightfield->samples[8], 4.0f);
  ASSERT_NE(box->shape2d, nullptr);
  EXPECT_EQ(box->shape2d->nbCurves, 1);
  ASSERT_NE(box->curve3d, nullptr);
  ASSERT_NE(box->obj3d, nullptr);
  // The mesh inside the history shares the loaded map with the visible object; a second copy of
  // the raster would fail here.
  EXPECT_EQ(box->obj3d->textures[7], textured->mesh.textures[7]);
  EXPECT_EQ(box->textureNames, nullptr);
  ASSERT_EQ(history->nbTextureProjections, 1);
  const textureProjectionDef *proj = history->textureProjections[0];
  EXPECT_EQ(proj->colourTexture, textureElemOfMidmap(&edit3d, textured->mesh.textures[3]));
  EXPECT_EQ(proj->glossTexture, textureElemOfMidmap(&edit3d, textured->mesh.textures[4]));
  EXPECT_EQ(proj->bumpTexture, nullptr);
  EXPECT_EQ(elemToInt(proj->faces->element), 2);
  EXPECT_FLOAT_EQ(history->center.local.x, 5.5f);
  EXPECT_FLOAT_EQ(history->pivot.local.x, 5.5f);

  editObj3dDef *merged = objectNamed("Merged");
  EXPECT_EQ(merged->csg3d.id, CSG_MERGE);
  ASSERT_NE(merged->csg3d.merge, nullptr);
  EXPECT_EQ(merged->csg3d.merge->nbSources, 2);
  EXPECT_EQ(merged->csg3d.nbHistory, 2);

  // lights and cameras, reversed, following the loaded objects
  std::vector<modelerLightDef *> lights = listOf<modelerLightDef>(edit3d.lights);
  ASSERT_EQ(lights.size(), 3u);
  EXPECT_STREQ(lights[0]->name, "Light00");
  EXPECT_EQ(lights[0]->pointedObj, textured);
  EXPECT_EQ(lights[0]->pointedVertex, 2);
  EXPECT_FLOAT_EQ(lights[0]->target.local.x, textured->mesh.points[2].local.x);
  EXPECT_FLOAT_EQ(lights[0]->target.local.z, 1.0f);
  EXPECT_EQ(lights[1]->pointedObj, history);
  EXPECT_EQ(lights[2]->pointedObj, nullptr);
  EXPECT_FLOAT_EQ(lights[2]->target.local.y, 1.0f);
  EXPECT_FLOAT_EQ(lights[2]->lightDef.intensity, 2.5f);
  std::vector<modelerCameraDef *> cameras = listOf<modelerCameraDef>(edit3d.cameras);
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_STREQ(cameras[0]->name, "Camera00");
  EXPECT_FLOAT_EQ(cameras[0]->fov, 80.0f);
  EXPECT_EQ(cameras[1]->pointedObj, merged);
  EXPECT_FLOAT_EQ(edit3d.viewCamera.position.local.z, 3.0f);
  ASSERT_NE(edit3d.icon, nullptr);
  EXPECT_EQ(edit3d.icon->pixels[33], 0x10000);

  ASSERT_EQ(save3dEdit(&edit3d, second.c_str()), 1);
  EXPECT_EQ(walkerFault(second), "");
  // Each load reverses the scene's lists, so the second file holds them in the other order and the
  // third, after two reversals, is back to the order of the first.
  ASSERT_EQ(load3dEdit(&edit3d, second.c_str()), 1);
  ASSERT_EQ(save3dEdit(&edit3d, third.c_str()), 1);
  std::string bytes = testsupport::readFile(first);
  // Guards against the comparison below passing on two nearly empty files.
  EXPECT_GT(bytes.size(), 10000u);
  // Comparing inside EXPECT_TRUE keeps gtest from printing two whole binary files when they
  // differ.
  EXPECT_TRUE(bytes == testsupport::readFile(third)) << "the third file differs from the first";
  EXPECT_FALSE(bytes == testsupport::readFile(second));  // reversed lists
}

// The bytes with a 32-bit big-endian value put at an offset.
static std::string withWord(std::string bytes, size_t at, uint32_t value) {
  // The string was passed by value, so the caller's good document stays intact and each damaged
  // case starts from it.
  putBigUint32((unsigned char *)&bytes[at], value);
  return bytes;
}

TEST_F(Document, DamagedDocumentsAreRefusedAndTheSceneStaysAsItWas) {
  buildRichScene();
  testsupport::TempDir dir;
  std::string path = dir.file("good.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  const std::string good = testsupport::readFile(path);
  // Finds the first chunk with the tag. In a chunk the length stands 8 bytes after the start of
  // the tag and the payload 12 bytes after it, which explains the + 8 and + 12 below.
  auto at = [&](const char *tag) {
    size_t found = good.find(tag);
    EXPECT_NE(found, std::string::npos) << tag;
    return found;
  };
  std::vector<std::pair<std::string, std::string>> cases;
  for (int k = 1; k < 8; k++)
    cases.push_back({"cut at " + std::to_string(k) + "/8", good.substr(0, good.size() * k / 8)});
  cases.push_back({"last byte missing", good.substr(0, good.size() - 1)});
  // The root's true length is the file's size less its 12 byte header. A file of 10012 bytes
  // should say 10000; these two cases say 10012, which runs past the end, and 9999, which leaves
  // one byte over.
  cases.push_back({"root claims more", withWord(good, 8, (uint32_t)good.size())});
  cases.push_back({"root claims less", withWord(good, 8, (uint32_t)good.size() - 13)});
  for (const char *tag : {"edtobj3d", "csg3d   ", "csgparam", "object3d", "txtproj ", "texture ", "modlrli ",
                          "modlrcam", "mdliptr ", "edobjcnt", "extmat  "}) {
    if (good.find(tag) == std::string::npos) continue;
    std::string flipped = good;
    // The length is big-endian, so flipping this bit in its first byte adds 0x40000000, a
    // gigabyte, to a small length.
    flipped[at(tag) + 8] ^= 0x40;  // a length far beyond its parent
    cases.push_back({std::string("length of ") + tag, flipped});
    // Two bytes cannot hold even one 32-bit word, let alone the header of a child.
    cases.push_back({std::string("short length of ") + tag, withWord(good, at(tag) + 8, 2)});
  }
  // The first word of these payloads is a count. The chunk lengths stay right, so only a check of
  // the count against the bytes present can refuse the file.
  cases.push_back({"merge sources", withWord(good, at("csgmerge") + 12, 0x7FFFFFFF)});
  cases.push_back({"projector faces", withWord(good, at("txtpjfac") + 12, 0x40000000)});
  cases.push_back({"control points", withWord(good, at("ctrlpts ") + 12, 0x20000000)});
  // A vertex takes 16 bytes in the file, so 0x10000000 of them make 2^32 bytes, which is 0 in
  // 32-bit arithmetic. The control points above, at 12 bytes each, pass 2^32 too and wrap to
  // 0x80000000.
  cases.push_back({"vertex count", withWord(good, at("vertLst2") + 12, 0x10000000)});
  // This word lies 8 bytes into the face's payload and becomes 16777216, far more than the points
  // the mesh has.
  cases.push_back({"face corner", withWord(good, at("face3d  ") + 20, 0x01000000)});
  std::string other = good;
  // The tag is a valid one elsewhere in a document, but it may not be the root.
  memcpy(&other[0], "object3d", 8);
  cases.push_back({"not a document", other});

  // The addresses are kept as well as the names, so a load that rebuilt an equal scene instead of
  // leaving this one alone would fail.
  std::vector<editObj3dDef *> objects = sceneObjects();
  std::vector<std::string> names = objectNames();
  listDef *textures = edit3d.textures, *lights = edit3d.lights;
  // A selection and an undo step are made first, because a refused load that cleared them could
  // not be noticed if both were empty.
  selectObjects({objects[0]});
  edit3dAddUndo(UNDO_CHANGED, "kept", 0);
  // The cases run one after another on the same scene, so damage done by one would also show in
  // those after it.
  for (const auto &c : cases) {
    std::string bad = dir.file("bad.3de");
    ASSERT_TRUE(testsupport::writeFile(bad, c.second));
    EXPECT_EQ(load3dEdit(&edit3d, bad.c_str()), 0) << c.first;
    EXPECT_EQ(sceneObjects(), objects) << c.first;
    EXPECT_EQ(objectNames(), names) << c.first;
    EXPECT_EQ(edit3d.textures, textures) << c.first;
    EXPECT_EQ(edit3d.lights, lights) << c.first;
    EXPECT_EQ(nbElem(edit3d.selection), 1) << c.first;
    EXPECT_EQ(edit3d.undoCount, 1) << c.first;
  }
  EXPECT_EQ(load3dEdit(&edit3d, dir.file("missing.3de").c_str()), 0);
  // the good one still loads
  EXPECT_EQ(load3dEdit(&edit3d, path.c_str()), 1);
  EXPECT_EQ(edit3d.undoCount, 0);  // its copies referred to the materials replaced
}

TEST_F(Document, AFailedSaveLeavesTheOldFileWhole) {
  addObject(texturedMesh(4), "first");
  testsupport::TempDir dir;
  std::string path = dir.file("scene.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  std::string old = testsupport::readFile(path);
  addObject(gridMesh(40, 40), "second");
  {
    // The new document, with 1600 more faces, is much longer than this limit, so the write breaks
    // off partway. The inner scope lifts the limit before the file is read back and the directory
    // listed.
    WriteLimit limit(old.size() + 100);
    EXPECT_EQ(save3dEdit(&edit3d, path.c_str()), 0);
  }
  EXPECT_TRUE(testsupport::readFile(path) == old);
  // With -A hidden names are listed too, so a temporary file left behind by the failed save would
  // appear.
  EXPECT_EQ(testsupport::runOutput("ls -A " + testsupport::shellQuote(dir.path())), "scene.3de\n");
  EXPECT_EQ(save3dEdit(&edit3d, dir.file("missing/scene.3de").c_str()), 0);
}

TEST_F(Document, ThePreviewScalesTheIconToFitOnGrey) {
  testsupport::TempDir dir;
  std::string path = dir.file("icon.3de");
  edit3d.icon = newRaster(64, 32, 0x00AA00);
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  rasterDef *preview = newRaster(100, 100, 0x123456);
  EXPECT_EQ(preview3DEFileFunc(path.c_str(), preview), 1);
  // The 64 by 32 icon is scaled by 100 / 64 to 100 by 50 and centred, so it covers rows 25 to 74.
  // The probes sit on both sides of its top and bottom edges.
  struct Probe {
    int x, y, color;
  } probes[] = {{0, 24, 0xCCCCCC}, {0, 25, 0x00AA00}, {99, 74, 0x00AA00}, {50, 75, 0xCCCCCC}};
  for (const Probe &p : probes) EXPECT_EQ(preview->pixels[p.y * 100 + p.x], p.color) << p.x << "," << p.y;
  EXPECT_EQ(preview3DEFileFunc(path.c_str(), nullptr), 0);
  // a document without icon, and an icon that would scale to nothing
  freeRaster(edit3d.icon);
  edit3d.icon = nullptr;
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  EXPECT_EQ(preview3DEFileFunc(path.c_str(), preview), 0);
  // A refused preview blackens the raster: this pixel, in the middle, showed the icon's colour a
  // moment ago.
  EXPECT_EQ(preview->pixels[5050], 0);
  // Scaled by 100 / 1000, the side of one pixel comes to 0.1 and rounds down to nothing. Both
  // directions are tried, since width and height are worked out separately.
  for (auto size : {std::make_pair(1, 1000), std::make_pair(1000, 1)}) {
    freeRaster(edit3d.icon);
    edit3d.icon = newRaster(size.first, size.second, 0xFFFFFF);
    ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
    // Refilled each time, so that a black pixel proves this call cleared the raster and not an
    // earlier one.
    fillRaster(preview, 0x123456);
    EXPECT_EQ(preview3DEFileFunc(path.c_str(), preview), 0) << size.first;
    EXPECT_EQ(preview->pixels[0], 0) << size.first;
  }
  EXPECT_EQ(preview3DEFileFunc(dir.file("missing.3de").c_str(), preview), 0);
  freeRaster(preview);
}

// Hand-made chunks.
static std::string be32(uint32_t v) {
  std::string s(4, '\0');
  putBigUint32((unsigned char *)&s[0], v);
  return s;
}
// The tag must have at least eight characters, padded with spaces where shorter, as exactly eight
// are copied. The length counts the payload alone: a "dword   " chunk holding one word says 4 and
// takes 16 bytes.
static std::string chunk(const char *tag, const std::string &payload) {
  return std::string(tag, 8) + be32((uint32_t)payload.size()) + payload;
}
static std::string floats(std::initializer_list<float> values) {
  std::string s;
  for (float f : values) {
    s += be32(0);
    putBigFloat((unsigned char *)&s[s.size() - 4], f);
  }
  return s;
}
// Captures what one of the document's writers puts in a file, using a temporary file that vanishes
// when closed. The writer must return 1; a failure is recorded, but the bytes are still returned.
template <typename Write>
static std::string written(Write write) {
  FILE *f = tmpfile();
  EXPECT_EQ(write(f), 1);
  std::string bytes = bytesOf(f);
  fclose(f);
  return bytes;
}

// A document of one object of the kind whose record carries an older
// polygon source and an unknown child, and a light following identifier 99.
static std::string oneObjectDocument(int kind, const obj3dDef *mesh) {
  // Three points of two floats after their count: (0, 0), (4, 0) and (4, 3), a payload of 4 + 24 =
  // 28 bytes.
  std::string poly = chunk("poly2d  ", be32(3) + floats({0, 0, 4, 0, 4, 3}));
  // The name's length of 10 takes in the closing zero byte. The unknown child sits between known
  // ones, so the reader must step over it by its length to find the polygon. No matrix is written,
  // which leaves the unit one to be supplied by the load.
  std::string record = chunk("csg3d   ", be32((uint32_t)kind) + chunk("string  ", std::string("Lathe 000", 10)) +
                                             chunk("zzzzzzzz", "anything") + chunk("csgpol2d", be32(0) + poly) +
                                             chunk("csgparam", std::string(192, '\0')));
  std::string object = chunk("edtobj3d", chunk("dword   ", be32(1)) + record +
                                             written([&](FILE *f) { return write3dObjectChunk(f, mesh, nullptr); }));
  light3dDef light;
  // The whole light is written out, so the fields not set here must be zero and not whatever the
  // stack held.
  memset(&light, 0, sizeof light);
  light.intensity = 1;
  std::string lamp =
      chunk("modlrli ", written([&](FILE *f) { return write3dLightChunk(f, &light); }) +
                            chunk("string  ", std::string("L", 2)) +
                            chunk("mdliptr ", be32(99) + be32(0) + chunk("vector3d", floats({0, 0, 0}))));
  // Only the view's camera is written and no "modlrcam" chunk, which is the condition for the load
  // to add Camera00.
  return chunk("edit3d  ", object + lamp + chunk("camera3d", std::string(36, '\0')));
}

TEST_F(Document, LoadingSelectsALoneObjectAddsACameraAndReadsOlderSources) {
  testsupport::TempDir dir;
  obj3dDef *mesh = gridMesh(2, 2);
  // The two documents differ only in the kind of object, yet the same three points must give an
  // open curve for the lathe and a closed one for the plane polygon.
  for (int kind : {CSG_LATHE, CSG_PLANE_POLYGON}) {
    std::string path = dir.file("hand.3de");
    ASSERT_TRUE(testsupport::writeFile(path, oneObjectDocument(kind, mesh)));
    // Set to faces beforehand, so the check after the load proves that it went back to objects.
    edit3d.selectKind = selKindFace;
    ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1) << kind;
    EXPECT_EQ(edit3d.selectKind, selKindObject);
    ASSERT_EQ(nbElem(edit3d.objects), 1);
    editObj3dDef *obj = sceneObjects().front();
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, obj);
    ASSERT_NE(obj->csg3d.shape2d, nullptr);
    ASSERT_EQ(obj->csg3d.shape2d->nbCurves, 1);
    EXPECT_EQ(obj->csg3d.shape2d->curves[0]->closed, kind == CSG_LATHE ? 0 : 1) << kind;
    EXPECT_STREQ(obj->csg3d.name, "Lathe 000");
    EXPECT_FLOAT_EQ(obj->csg3d.matrix.m[2][2], 1.0f);  // no matrix read: the unit one
    EXPECT_EQ(obj->mesh.nbFaces, 4);
    modelerLightDef *light = (modelerLightDef *)edit3d.lights->element;
    // An identifier that matches no object leaves the light following nothing; the load still
    // succeeds.
    EXPECT_EQ(light->pointedObj, nullptr);
    ASSERT_EQ(nbElem(edit3d.cameras), 1);
    modelerCameraDef *camera = (modelerCameraDef *)edit3d.cameras->element;
    EXPECT_STREQ(camera->name, "Camera00");
    EXPECT_FLOAT_EQ(camera->fov, 80.0f);
    EXPECT_FLOAT_EQ(camera->cameraDef.position.local.z, 150.0f);
    EXPECT_FLOAT_EQ(camera->cameraDef.direction.local.z, -1.0f);
    EXPECT_FLOAT_EQ(camera->cameraDef.up.local.y, 1.0f);
  }
  freeObj3d(mesh);
}

TEST_F(Document, AnObjectWithoutItsPivotTurnsAboutItsCentre) {
  editObj3dDef *obj = addObject(gridMesh(2, 2), "obj");
  // Centre and pivot are given different values, so the pivot read back tells which of the two it
  // came from.
  obj->center.local = {1, 2, 3};
  obj->pivot.local = {7, 8, 9};
  testsupport::TempDir dir;
  std::string path = dir.file("pivot.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  std::string bytes = testsupport::readFile(path);
  size_t at = bytes.find("edobjpiv");
  ASSERT_NE(at, std::string::npos);
  struct Case {
    const char *tag;
    vector3d pivot;
  } cases[] = {{"edobjpiv", {7, 8, 9}}, {"edobjzzz", {1, 2, 3}}};  // a child nothing knows is passed over
  for (const Case &c : cases) {
    // Eight bytes replace eight, so the lengths in the file stay right and the same offset serves
    // the second case. With "edobjzzz" the pivot is not recognised and takes the centre, (1, 2,
    // 3).
    bytes.replace(at, 8, c.tag);
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1) << c.tag;
    obj = objectNamed("obj");
    ASSERT_NE(obj, nullptr);
    EXPECT_FLOAT_EQ(obj->center.local.x, 1) << c.tag;
    EXPECT_FLOAT_EQ(obj->pivot.local.x, c.pivot.x) << c.tag;
    EXPECT_FLOAT_EQ(obj->pivot.local.y, c.pivot.y) << c.tag;
    EXPECT_FLOAT_EQ(obj->pivot.local.z, c.pivot.z) << c.tag;
  }
}

TEST_F(Document, TexturesNoElementHoldsComeBackAsNoTexture) {
  editObj3dDef *obj = addObject(texturedMesh(2), "obj");
  // the second element goes; its map stays on the mesh
  textureElemDef *gone = textureElemOfMidmap(&edit3d, obj->mesh.textures[1]);
  // The element is only unlinked here; the test still owns it and frees it after the save, as the
  // mesh goes on pointing at its map until then.
  delElem(&edit3d.textures, gone);
  testsupport::TempDir dir;
  std::string path = dir.file("t.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  freeTextureElem(gone);
  ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1);
  obj = sceneObjects().front();
  EXPECT_EQ(obj->mesh.faces[0].texture, 0);
  EXPECT_NE(obj->mesh.faces[0].texturePos, nullptr);
  // The face loses its texture coordinates along with its texture, while face 0, whose element
  // stayed, keeps index 0 and its coordinates.
  EXPECT_EQ(obj->mesh.faces[1].texture, -1);
  EXPECT_EQ(obj->mesh.faces[1].texturePos, nullptr);
}

TEST_F(Document, AFollowerOfAnObjectOutsideTheSceneIsWrittenWithItsFixedTarget) {
  editObj3dDef *inScene = addObject(gridMesh(1, 1), "in");
  // This copy is never added to the scene, so the save has no object to refer the light to. The
  // test owns it and frees it once the file is written.
  editObj3dDef *outside = dupEditObj3d(inScene);
  modelerLightDef *light = newModelerLight();
  light->pointedObj = outside;
  light->target.local = {7, 8, 9};
  addElem(&edit3d.lights, light);
  testsupport::TempDir dir;
  std::string path = dir.file("f.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  freeEditObj3d(outside);
  ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1);
  light = (modelerLightDef *)edit3d.lights->element;
  EXPECT_EQ(light->pointedObj, nullptr);
  EXPECT_FLOAT_EQ(light->target.local.y, 8.0f);
  // a spot or a camera that follows nothing keeps the direction it was
  // saved with, not turned to its target
  light->lightDef.spot = 1;
  // The direction is deliberately not the one towards the target (7, 8, 9), so a load that aimed
  // the spot again would change x from 1.
  light->lightDef.direction.local = {1, 0, 0};
  modelerCameraDef *camera = newModelerCamera();
  camera->cameraDef.position.local = {0, 0, 10};
  camera->cameraDef.direction.local = {1, 0, 0};
  camera->cameraDef.up.local = {0, 1, 0};
  addElem(&edit3d.cameras, camera);
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1);
  light = (modelerLightDef *)edit3d.lights->element;
  EXPECT_FLOAT_EQ(light->lightDef.direction.local.x, 1.0f);
  // The new camera went to the front of the list, so after the reversal it is the last one.
  camera = (modelerCameraDef *)getNthElem(&edit3d.cameras, nbElem(edit3d.cameras) - 1);  // lists come back reversed
  EXPECT_FLOAT_EQ(camera->cameraDef.position.local.z, 10.0f);
  EXPECT_FLOAT_EQ(camera->cameraDef.direction.local.x, 1.0f);
}

// Each object chunk written alone is as long as its size says and is the
// very chunk the document holds for it; the root is as long as its size.
TEST_F(Document, EveryObjectChunkAndTheRootAreAsLongAsTheirSizesSay) {
  buildRichScene();
  std::string document = written([](FILE *f) { return write3dEditChunk(f, &edit3d, nullptr); });
  // The size functions count the payload alone; the 12 added is the header, 8 bytes of tag and 4
  // of length.
  EXPECT_EQ(document.size(), 12u + (size_t)edit3dChunkSize(&edit3d, nullptr));
  for (editObj3dDef *o : sceneObjects()) {
    SCOPED_TRACE(o->csg3d.name);
    std::string alone = written([o](FILE *f) { return writeEditObj3dChunk(f, o, nullptr); });
    EXPECT_EQ(alone.size(), 12u + (size_t)editObj3dChunkSize(o, nullptr));
    // Finding the bytes unchanged inside the document shows that an object is written the same way
    // alone as within the whole scene.
    EXPECT_NE(document.find(alone), std::string::npos);
  }
}
