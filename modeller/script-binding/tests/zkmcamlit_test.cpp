// Cameras and lights as scripts change them: aiming at objects, vertices
// and fixed targets, the light's colour, fall-off and cones, references to
// their points next to their own handles, and records that left the scene.
#include <math.h>

#include "zkmscene_fixture.h"

namespace {

// Drives the script library's camera and light functions straight from C++ on one script machine,
// and checks the native records behind the handles as well as what the getters return. SetUp links
// one camera and one light into the scene beside the fixture's box, then makes the handles the
// tests pass around. Those handles resolve only while their records are in the scene's lists, so
// records are linked first and unlinked before they are freed. The aiming checks build on each
// other: the target follows from the pointed object, its vertex and the displacement left by the
// previous call.
class CameraLightScript : public SceneScript {
 protected:
  modelerCameraDef *camera = nullptr;
  modelerLightDef *light = nullptr;
  uint32_t cam = 0, lit = 0;

  void SetUp() override {
    SceneScript::SetUp();
    camera = newModelerCamera();
    camera->name = gStrdup("Camera 1");
    camera->fov = 45;
    // -1 stands for the centre of the pointed object; 0 would already name its first vertex.
    camera->pointedVertex = -1;
    addElem(&edit3d.cameras, camera);
    light = newModelerLight();
    light->name = gStrdup("Light 1");
    addElem(&edit3d.lights, light);
    cam = zkmCameraHandle(m, camera);
    lit = zkmLightHandle(m, light);
  }
};

// Compares each component on its own, with a tolerance because targets and directions come out of
// float sums and normalisation.
void expectVec(const vector3d &v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5);
  EXPECT_NEAR(v.y, y, 1e-5);
  EXPECT_NEAR(v.z, z, 1e-5);
}

TEST_F(CameraLightScript, ACameraPointsAtSceneObjectsOnlyAndFollowsTheirVertices) {
  camera->cameraDef.position.local = {0, 0, 10};
  // Zeroed, on the stack and never linked into the scene: it gets a handle, yet the camera must
  // refuse it.
  editObj3dDef stranger = {};
  uint32_t outside = zkmObjectHandle(m, &stranger);
  zkmCameraSetPointedObj(m, cam, outside);
  EXPECT_EQ(camera->pointedObj, nullptr) << "an object outside the scene changes nothing";
  EXPECT_EQ(zkmCameraGetPointedVertex(m, cam), -1);
  // With no pointed object there is nothing to measure a vertex or a displacement from, so the
  // target must stay at this saved value.
  const vector3d targetBefore = camera->target.local;
  zkmCameraSetPointedVertex(m, cam, 0);
  zkmCameraSetPointedDelta(m, cam, vec(1, 1, 1));
  expectVec(camera->target.local, targetBefore.x, targetBefore.y, targetBefore.z);  // nothing pointed at

  zkmCameraSetPointedObj(m, cam, zkmObjectHandle(m, box));
  EXPECT_EQ(zkmCameraGetPointedObj(m, cam), zkmObjectHandle(m, box));
  expectVec(camera->target.local, box->center.local.x, box->center.local.y, box->center.local.z);
  EXPECT_EQ(zkmCameraGetPointedVertex(m, cam), -1);

  // The displacement is given while the camera aims at the centre and must survive the change to
  // vertex 3, so the target becomes that vertex plus (0, 1, 0).
  zkmCameraSetPointedDelta(m, cam, vec(0, 1, 0));
  zkmCameraSetPointedVertex(m, cam, 3);
  EXPECT_EQ(zkmCameraGetPointedVertex(m, cam), 3);
  // A reference into the box's own points, used again further down for the fixed target check.
  const vector3d &v3 = box->mesh.points[3].local;
  expectVec(camera->target.local, v3.x, v3.y + 1, v3.z);

  // A direction of length about 15.6, so that a recomputed one shows by its length of 1.
  camera->cameraDef.direction.local = {9, 9, 9};
  zkmCameraSetPointedVertex(m, cam, 8);
  EXPECT_EQ(zkmCameraGetPointedVertex(m, cam), 3) << "8 is past the box's vertices";
  EXPECT_NEAR(vectorLen(&camera->cameraDef.direction.local), 1, 1e-5) << "but the direction is recomputed";

  // Back on the centre, the displacement kept.
  zkmCameraSetPointedVertex(m, cam, -1);
  EXPECT_EQ(zkmCameraGetPointedVertex(m, cam), -1);
  expectVec(camera->target.local, box->center.local.x, box->center.local.y + 1, box->center.local.z);
  // A null displacement is no request for zero: the (0, 1, 0) set earlier stays in force.
  zkmCameraSetPointedDelta(m, cam, 0);
  expectVec(camera->target.local, box->center.local.x, box->center.local.y + 1, box->center.local.z);

  // A new displacement goes from the followed point: the first vertex, the
  // last, or the centre; the camera turns to it.
  for (int vertex : {0, 7, -1}) {
    zkmCameraSetPointedVertex(m, cam, vertex);
    // The new displacement replaces the old one instead of adding to it: on the first round (0, 1,
    // 0) gives way to (0, 0, 2).
    zkmCameraSetPointedDelta(m, cam, vec(0, 0, 2));
    const vector3d &p = vertex < 0 ? box->center.local : box->mesh.points[vertex].local;
    expectVec(camera->target.local, p.x, p.y, p.z + 2);
    // The expected direction runs from the camera's position, (0, 0, 10) since the start of the
    // test, to the target, scaled to length 1.
    vector3d toward;
    vectorSub(&toward, &camera->target.local, &camera->cameraDef.position.local);
    vectorNorm(&toward);
    expectVec(camera->cameraDef.direction.local, toward.x, toward.y, toward.z);
  }
  // A vertex the object has lost since it was pointed at (its last one
  // deleted): the displacement goes from the centre.
  zkmCameraSetPointedVertex(m, cam, 7);
  // Lowering the count puts index 7 out of range while its point stays in memory. The count goes
  // back to 8 right after the call, so the rest of the test sees a whole box.
  box->mesh.nbPoints = 7;
  zkmCameraSetPointedDelta(m, cam, vec(0, 0, 3));
  box->mesh.nbPoints = 8;
  expectVec(camera->target.local, box->center.local.x, box->center.local.y, box->center.local.z + 3);
  // Pointing at the object again starts from its centre, undisplaced,
  // and turns the camera to it; a vertex number below -1 changes nothing.
  camera->cameraDef.direction.local = {9, 9, 9};
  // The object is the same one as before, but the call still resets vertex and displacement;
  // otherwise the target would stay 3 above the centre from the step before.
  zkmCameraSetPointedObj(m, cam, zkmObjectHandle(m, box));
  expectVec(camera->target.local, box->center.local.x, box->center.local.y, box->center.local.z);
  expectVec(camera->pointOffset.local, 0, 0, 0);
  EXPECT_NEAR(vectorLen(&camera->cameraDef.direction.local), 1, 1e-5);
  zkmCameraSetPointedVertex(m, cam, -2);
  EXPECT_EQ(zkmCameraGetPointedVertex(m, cam), -1);
  expectVec(camera->target.local, box->center.local.x, box->center.local.y, box->center.local.z);
  // Puts the camera on vertex 3 displaced by (0, 1, 0) again, the target that the ignored fixed
  // point below must leave standing.
  zkmCameraSetPointedDelta(m, cam, vec(0, 1, 0));
  zkmCameraSetPointedVertex(m, cam, 3);

  uint32_t fixed = vec(5, 5, 5);
  zkmCameraSetPointTo(m, cam, fixed);
  expectVec(camera->target.local, v3.x, v3.y + 1, v3.z);  // ignored while pointing at the box
  // Handle 0 releases the object. Only then is a fixed target accepted, which is why the same call
  // is made again.
  zkmCameraSetPointedObj(m, cam, 0);
  EXPECT_EQ(zkmCameraGetPointedObj(m, cam), 0u);
  zkmCameraSetPointTo(m, cam, fixed);
  expectVec(camera->target.local, 5, 5, 5);
  // From (0, 0, 10) to (5, 5, 5) is (5, 5, -5), whose length is the root of 75.
  const float n = 1 / sqrtf(75);
  expectVec(camera->cameraDef.direction.local, 5 * n, 5 * n, -5 * n);
}

TEST_F(CameraLightScript, PointReferencesWriteThroughAndLeaveTheRecordsHandleAlive) {
  // The position lies at the start of both records: its reference must not
  // take the record's own handle.
  uint32_t pos = zkmCameraGetPos(m, cam);
  ASSERT_NE(pos, 0u);
  // The reference shares the record's memory, so a write through it shows in the camera without a
  // setter being called.
  zkmVector(m, pos)->local.x = 7;
  EXPECT_EQ(camera->cameraDef.position.local.x, 7);
  EXPECT_EQ(zkmCamera(m, cam), camera);
  EXPECT_EQ(text(zkmCameraGetName(m, cam)), "Camera 1");
  uint32_t lpos = zkmLightGetPos(m, lit);
  EXPECT_EQ(zkmLight(m, lit), light);
  EXPECT_EQ(zkmVector(m, lpos), &light->lightDef.position);

  // The up vector is stored at length 1, so (0, 0, 3) becomes (0, 0, 1); a null vector leaves it
  // alone.
  zkmCameraSetUp(m, cam, vec(0, 0, 3));
  expectVec(camera->cameraDef.up.local, 0, 0, 1);
  zkmCameraSetUp(m, cam, 0);
  expectVec(camera->cameraDef.up.local, 0, 0, 1);

  // A new position leaves the direction as it was, for both; no point, no
  // change, and no new target either.
  camera->cameraDef.direction.local = {0, 0, -1};
  light->lightDef.direction.local = {0, 1, 0};
  camera->target.local = {4, 4, 4};
  zkmCameraSetPos(m, cam, vec(1, 2, 3));
  zkmLightSetPos(m, lit, vec(3, 2, 1));
  zkmCameraSetPos(m, cam, 0);
  zkmLightSetPos(m, lit, 0);
  zkmCameraSetPointTo(m, cam, 0);
  expectVec(camera->cameraDef.position.local, 1, 2, 3);
  expectVec(light->lightDef.position.local, 3, 2, 1);
  expectVec(camera->cameraDef.direction.local, 0, 0, -1);
  expectVec(light->lightDef.direction.local, 0, 1, 0);
  expectVec(camera->target.local, 4, 4, 4);
  EXPECT_EQ(display(zkmCameraDisplay(m, "c", (int)cam)),
            "c\n  name = Camera 1\n  pos\n    x = 1\n    y = 2\n    z = 3");
  zkmCameraSetName(m, cam, zksStrNewFromStr(m, ""));
  EXPECT_STREQ(camera->name, "Camera 1") << "an empty name is refused";
}

TEST_F(CameraLightScript, LightColourFallOffAndConesKeepTheirDerivedValues) {
  // The colour word holds red, green and blue from the high byte down: 0x12, 0x34, 0x56.
  zkmLightSetColor(m, lit, 0x123456);
  EXPECT_EQ(light->lightDef.red, 0x12);
  EXPECT_EQ(light->lightDef.green, 0x34);
  EXPECT_EQ(light->lightDef.blue, 0x56);
  EXPECT_EQ(zkmLightGetColor(m, lit), 0x123456);
  zkmLightSetColor(m, lit, 0xFFFFFF);
  // The sum also shows that the channels are unsigned: signed bytes would give -3.
  EXPECT_EQ(light->lightDef.red + light->lightDef.green + light->lightDef.blue, 3 * 255);
  EXPECT_EQ(zkmLightGetColor(m, lit), 0xFFFFFF);
  // A null light: nothing, and nothing back.
  zkmLightSetColor(m, 0, 0);
  zkmLightSetFallOffBegin(m, 0, 1);
  zkmLightSetFallOffEnd(m, 0, 1);
  zkmLightSetConeFull(m, 0, 1);
  zkmLightSetConeOff(m, 0, 1);
  zkmLightSetPointTo(m, 0, vec(0, 0, 1));
  EXPECT_EQ(zkmLightGetColor(m, 0), 0);
  EXPECT_EQ(zkmLightGetPointTo(m, 0), 0u);

  // The square is kept beside the distance and must follow it: 10 gives 100.
  zkmLightSetFallOffBegin(m, lit, 10);
  EXPECT_EQ(light->lightDef.fallOffStart2, 100);
  // An end before the start is raised to the start, so 5 becomes 10 and its square 100.
  zkmLightSetFallOffEnd(m, lit, 5);
  EXPECT_EQ(zkmLightGetFallOffEnd(m, lit), 10);
  EXPECT_EQ(light->lightDef.fallOffEnd2, 100);

  // Angles lose their fraction and wrap into one turn: 30.9 gives 30, 370 gives 10, 360 gives 0
  // and -30 gives 330. An outer angle below the inner one is raised to it, as 20 is to 30. NAN is
  // stored as 0, and even 1e30 wraps to an angle in range.
  struct {
    float full, off;
    int storedFull, storedOff;
  } cones[] = {{30.9f, 20, 30, 30}, {370, 400, 10, 40}, {360, -30, 0, 330}, {NAN, 1e30f, 0, 120}};
  for (const auto &c : cones) {
    // The inner angle goes first, because the outer one is held against the inner angle already
    // stored.
    zkmLightSetConeFull(m, lit, c.full);
    zkmLightSetConeOff(m, lit, c.off);
    EXPECT_EQ(zkmLightGetConeFull(m, lit), c.storedFull) << c.full;
    EXPECT_EQ(zkmLightGetConeOff(m, lit), c.storedOff) << c.off;
    // The cosines must follow the angles as stored, not as asked for.
    EXPECT_FLOAT_EQ(light->lightDef.cosOuter, floatCos(c.storedOff));
    EXPECT_FLOAT_EQ(light->lightDef.cosInner, floatCos(c.storedFull));
  }

  EXPECT_FALSE(zkmLightIsSpotLight(m, lit));
  zkmLightSetPointTo(m, lit, 0);
  EXPECT_FALSE(zkmLightIsSpotLight(m, lit)) << "no target, no change";
  zkmLightSetPointTo(m, lit, vec(0, 0, -1));
  EXPECT_TRUE(zkmLightIsSpotLight(m, lit));
  EXPECT_EQ(light->lightDef.spot, 1);
  expectVec(light->lightDef.direction.local, 0, 0, -1);
  // A pointed object takes precedence over a fixed target for lights too: the target stays on the
  // box's centre.
  zkmLightSetPointedObj(m, lit, zkmObjectHandle(m, box));
  zkmLightSetPointTo(m, lit, vec(0, 0, -5));
  expectVec(light->target.local, box->center.local.x, box->center.local.y, box->center.local.z);
  zkmLightSetPointedObj(m, lit, 0);
  EXPECT_EQ(display(zkmLightDisplay(m, "l", (int)lit)), "l\n  name = Light 1\n  pos\n    x = 0\n    y = 0\n    z = 0");
}

TEST_F(CameraLightScript, RecordsThatLeftTheSceneAreNullEverywhere) {
  // Taken while the camera is still in the scene, to show that a point's reference dies with the
  // record it lies in.
  uint32_t pos = zkmCameraGetPos(m, cam);
  delElem(&edit3d.cameras, camera);
  EXPECT_EQ(zkmCamera(m, cam), nullptr);
  EXPECT_EQ(zkmVector(m, pos), nullptr) << "nor can its points be reached";
  // The record is unlinked but not yet freed, so its field can still be read directly to see that
  // nothing was written.
  zkmCameraSetFov(m, cam, 90);
  EXPECT_EQ(camera->fov, 45);
  EXPECT_EQ(text(zkmCameraGetName(m, cam)), "");
  EXPECT_EQ(display(zkmCameraDisplay(m, "c", (int)cam)), "c = NULL");
  // A handle found dead stays dead, even when a record comes back to the
  // same place, as a new camera could.
  addElem(&edit3d.cameras, camera);
  EXPECT_EQ(zkmCamera(m, cam), nullptr);
  delElem(&edit3d.cameras, camera);
  // From here the camera's memory is gone; its old handle must behave like 0 in the calls below,
  // without reaching the record.
  freeModelerCamera(camera);
  for (uint32_t h : {0u, cam}) {
    EXPECT_EQ(zkmCameraGetPos(m, h), 0u);
    EXPECT_EQ(zkmCameraGetUp(m, h), 0u);
    EXPECT_EQ(zkmCameraGetPointTo(m, h), 0u);
    EXPECT_EQ(zkmCameraGetPointedObj(m, h), 0u);
    EXPECT_EQ(zkmCameraGetPointedDelta(m, h), 0u);
    zkmCameraSetPos(m, h, vec(1, 1, 1));
    zkmCameraSetUp(m, h, vec(1, 1, 1));
    zkmCameraSetPointTo(m, h, vec(1, 1, 1));
  }
  // Three words that name no light: null, the number after the light's handle, and the dead handle
  // of a camera. The vertex getter answers -1 for them, since 0 would be a real vertex.
  for (uint32_t h : {0u, lit + 1, cam}) {
    EXPECT_EQ(zkmLightGetIntensity(m, h), 0);
    EXPECT_EQ(zkmLightGetPointedVertex(m, h), -1);
    EXPECT_EQ(zkmLightGetPos(m, h), 0u);
    EXPECT_EQ(zkmLightGetPointedObj(m, h), 0u);
    EXPECT_EQ(zkmLightGetPointedDelta(m, h), 0u);
    zkmLightSetColor(m, h, 0);
    zkmLightSetPos(m, h, vec(1, 1, 1));
  }
  delElem(&edit3d.lights, light);
  EXPECT_EQ(display(zkmLightDisplay(m, "l", (int)lit)), "l = NULL");
  // Linked again so that the scene's list holds the light when the fixture is torn down.
  addElem(&edit3d.lights, light);
}

}  // namespace
