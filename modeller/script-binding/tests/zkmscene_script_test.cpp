// Scripts compiled with the whole library read and change a small scene:
// a camera and a light aimed through their properties, a material clamped,
// the selection, and a skeleton with a sequence walked from the object.
#include "bone3d.h"
#include "keyframe.h"
#include "texelem.h"
#include "zkmbindtest.h"
#include "zkmscene.h"

namespace {

// Each test compiles this whole script and calls its functions by name. Lists hand out the newest
// entry first, so object(1) is the cube, with the sphere in front of it, and the first material is
// the one SetUp adds. The setters are checked by reading the property back: shine counts a
// material only if 300 comes back as 255. countBones counts its bone as 1 and adds the result for
// each son.
const char *const sceneScript =
    "funcdef zkmCamera camera(void) { return zkmCameraIteratorNthElem(zkmGetCameras(), 0); }\n"
    "funcdef zkmObject object(int n) { return zkmObjectIteratorNthElem(zkmGetObjects(), n); }\n"
    "funcdef float aimCamera(void) {\n"
    "  vardef zkmCamera c;\n"
    "  c = camera();\n"
    "  zkmCameraSetPointedObj(c, object(1));\n"
    "  c.pointedVertexNum = 3;\n"
    "  c.fov = c.fov * 2.0;\n"
    "  return c.pointTo.x;\n"
    "}\n"
    "funcdef rgbColor lightFromMaterial(void) {\n"
    "  vardef zkmLight l; vardef zkmMaterial m;\n"
    "  l = zkmGetSelectedLight();\n"
    "  m = zkmMaterialIteratorNthElem(zkmGetMaterials(), 0);\n"
    "  l.color = m.diffuseColor;\n"
    "  zkmLightSetFullLightAngle(l, 370.5);\n"
    "  return l.color;\n"
    "}\n"
    "funcdef int shine(void) {\n"
    "  vardef zkmMaterialIterator it; vardef zkmMaterial m; vardef int changed;\n"
    "  it = zkmGetMaterials(); changed = 0;\n"
    "  for (zkmMaterialIteratorMoveFirst(it); !zkmMaterialIteratorIsLast(it); zkmMaterialIteratorMoveNext(it)) {\n"
    "    m = zkmMaterialIteratorGetCurrentElem(it);\n"
    "    m.shininess = 300;\n"
    "    if (m.shininess == 255) changed++;\n"
    "  }\n"
    "  zkmMaterialIteratorFree(it);\n"
    "  return changed;\n"
    "}\n"
    "funcdef int countBones(zkmBone b) {\n"
    "  vardef zkmBoneIterator it; vardef int n;\n"
    "  n = 1; it = zkmBoneGetSons(b);\n"
    "  for (zkmBoneIteratorMoveFirst(it); !zkmBoneIteratorIsLast(it); zkmBoneIteratorMoveNext(it))\n"
    "    n += countBones(zkmBoneIteratorGetCurrentElem(it));\n"
    "  zkmBoneIteratorFree(it);\n"
    "  return n;\n"
    "}\n"
    "funcdef int bones(void) { return countBones(zkmObjectGetRootBone(object(1))); }\n"
    "funcdef float retime(void) {\n"
    "  vardef zkmSequence s; vardef zkmKeyframe k;\n"
    "  s = zkmSequenceIteratorNthElem(zkmObjectGetSequences(object(1)), 0);\n"
    "  k = zkmKeyframeIteratorNthElem(zkmSequenceGetKeyframes(s), 0);\n"
    "  k.time = 1.2345;\n"
    "  return k.time;\n"
    "}\n"
    "funcdef int joints(void) {\n"
    "  vardef zkmSequence s;\n"
    "  s = zkmSequenceIteratorNthElem(zkmObjectGetSequences(object(1)), 0);\n"
    "  return zkmJointIteratorGetNumElems(zkmKeyframeGetJoints(zkmKeyframeIteratorNthElem(zkmSequenceGetKeyframes(s), "
    "0)));\n"
    "}\n"
    "funcdef int firstSelectedFace(void) { return intDArrayGetNthElem(zkmGetSelectedFaces(), 0); }\n"
    "funcdef zkmSelectionType selection(void) { return zkmGetSelectionType(); }\n";

// Adds to the base scene one camera, one light, one material, and a skeleton with a sequence on
// the cube, so each list the script indexes with 0 has a known first entry.
class SceneScripts : public ModellerScripts {
 protected:
  // These three point at records the scene's lists also hold; a test that frees one has to take it
  // out of its list first.
  modelerCameraDef *camera = nullptr;
  modelerLightDef *light = nullptr;
  rawMaterialDef *metal = nullptr;
  // The base SetUp has to run first, since the rest fills edit3d and hangs bones on the cube it
  // provides.
  void SetUp() override {
    ModellerScripts::SetUp();
    camera = newModelerCamera();
    // Later checks rest on this angle: aimCamera doubles it to 60, and the held camera handle
    // reads it back as 30.
    camera->fov = 30;
    addElem(&edit3d.cameras, camera);
    light = newModelerLight();
    addElem(&edit3d.lights, light);
    metal = (rawMaterialDef *)gMalloc(sizeof(rawMaterialDef));
    *metal = rawMaterialDef{};
    metal->id = 5;
    metal->name = gStrdup("metal");
    // Three different bytes, so that a swapped channel would show in the packed colour 0x123456.
    metal->diffuseColor[0] = 0x12, metal->diffuseColor[1] = 0x34, metal->diffuseColor[2] = 0x56;
    addElem(&edit3d.materials, metal);
    cube->bones = newBone3d(&cube->mesh);
    point3dDef a = {}, b = {};
    b.local = {0, 0, 1};
    // The inner call runs first and its result is the parent for "hand". With the root made above,
    // countBones gives 3.
    addBone3d(addBone3d(cube->bones, &a, &b, "arm"), &a, &b, "hand");
    cube->sequences = newSequences3d();
    sequence3dDef *walk = newSequence3d("walk");
    // The keyframe is built from the skeleton, so it comes after the bones; the joints call then
    // finds 3, one for each bone.
    sequence3dAddKeyframe(walk, newKeyframe(cube->bones));
    sequences3dAddSequence(cube->sequences, walk);
  }
};

TEST_F(SceneScripts, ScriptsAimCamerasAndLightsThroughTheirProperties) {
  Script s(sceneScript);
  ASSERT_TRUE(s.compiled) << s.messages;
  // Setting the pointed vertex number moves pointTo as well, so the script reads back the x of the
  // cube's vertex 3.
  EXPECT_FLOAT_EQ(s.callFloat("aimCamera"), cube->mesh.points[3].local.x);
  EXPECT_EQ(camera->pointedObj, cube);
  EXPECT_EQ(camera->pointedVertex, 3);
  EXPECT_EQ(camera->fov, 60);

  // Both the kind and the entry's light are needed before the script can find a selected light.
  edit3d.selectKind = selKindLight;
  selected3dDef *entry = newSelected3d(nullptr);
  entry->light = light;
  addElem(&edit3d.selection, entry);
  EXPECT_EQ(s.call("selection"), 4);
  EXPECT_EQ(s.call("lightFromMaterial"), 0x123456);
  // 370.5 less a full turn is 10.5, and the fraction is dropped, which leaves 10.
  EXPECT_EQ(light->lightDef.innerAngle, 10);
  EXPECT_EQ(s.errors, "");
}

TEST_F(SceneScripts, ScriptsChangeMaterialsButNotTheBuiltInOnes) {
  Script s(sceneScript);
  ASSERT_TRUE(s.compiled) << s.messages;
  // The loop writes 300 to the built-in materials too, but they do not read back 255, so only
  // metal is counted.
  EXPECT_EQ(s.call("shine"), 1) << "metal only";
  EXPECT_EQ(metal->shininess, 255);
  EXPECT_NE(defaultMat.shininess, 255);
}

TEST_F(SceneScripts, ScriptsWalkASkeletonAndRetimeItsKeyframes) {
  Script s(sceneScript);
  ASSERT_TRUE(s.compiled) << s.messages;
  EXPECT_EQ(s.call("bones"), 3);
  // Times are kept in whole thousandths: 1.2345 is stored as 1234 and reads back as 1.234.
  EXPECT_FLOAT_EQ(s.callFloat("retime"), 1.234f);
  EXPECT_EQ(cube->sequences->sequences[0]->keyframes[0]->time, 1234);
  EXPECT_EQ(s.call("joints"), 3);

  edit3d.selectKind = selKindFace;
  selected3dDef *entry = newSelected3d(cube);
  // The entry holds a pointer into the cube's face array; the script gets the face's index, 4.
  entry->face = &cube->mesh.faces[4];
  addElem(&edit3d.selection, entry);
  EXPECT_EQ(s.call("firstSelectedFace"), 4);
  EXPECT_EQ(s.call("selection"), 1);
  EXPECT_EQ(s.errors, "");
}

// A script that frees what a scene record lends it (a camera's position,
// a texture's raster) frees nothing: the record keeps its parts, and a
// camera that left the scene answers null.
TEST_F(SceneScripts, HostileScriptsCannotFreeWhatTheSceneLends) {
  textureElemDef *texture = newTextureElem("wood", newRaster(8, 8, 0x808080));
  addElem(&edit3d.textures, texture);
  Script s(
      "funcdef zkmCamera camera(void) { return zkmCameraIteratorNthElem(zkmGetCameras(), 0); }\n"
      "funcdef void freeLent(void) {\n"
      "  vardef zkmCamera c; vardef zkmTexture t;\n"
      "  c = camera();\n"
      "  point3dFree(c.pos);\n"
      "  t = zkmTextureIteratorNthElem(zkmGetTextures(), 0);\n"
      "  zkgRasterFree(zkmTextureGetRaster(t));\n"
      "}\n"
      "funcdef float fov(zkmCamera c) { return c.fov; }\n"
      "funcdef int width(void) { return zkgRasterWidth(zkmTextureGetRaster(zkmTextureIteratorNthElem(zkmGetTextures(), "
      "0))); }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  // The handle is taken while the camera is in the scene and used again after it has gone.
  uint32_t held = (uint32_t)s.call("camera");
  s.call("freeLent");
  EXPECT_EQ(s.call("width"), 8);
  // Looks at the raster from the C++ side too, so the width is not just what the script's handle
  // reports.
  EXPECT_EQ(texture->raster->width, 8);
  EXPECT_FLOAT_EQ(s.callFloat("fov", {held}), 30);
  // The camera leaves the list before it is freed, so the lookup behind the handle no longer finds
  // it and fov reads 0.
  delElem(&edit3d.cameras, camera);
  freeModelerCamera(camera);
  EXPECT_FLOAT_EQ(s.callFloat("fov", {held}), 0) << "a camera that left the scene is null";
}

}  // namespace
