// The RenderMan bytestream writer: a golden file of a small scene, a
// structural check of every file written (nothing packaged renders RIB),
// and the camera, light, surface and quadric cases.
#include <gtest/gtest.h>
#include <math.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "askstring.h"
#include "grinput.h"
#include "pov3d.h"
#include "rib3d.h"
#include "recordedwarnings.h"
#include "renderscene.h"

using renderscene::front;

// The port layer linked with the windows calls the program's mainApp; this
// test never starts it.
int mainApp(int, char **) { return 0; }

namespace {

// The RIB's tokens: words, numbers, "[", "]" and quoted strings (kept with
// their quotes); "" when a string is not closed.
std::vector<std::string> tokens(const std::string &rib, bool *ok) {
  std::vector<std::string> out;
  *ok = true;
  for (size_t i = 0; i < rib.size();) {
    char c = rib[i];
    if (isspace((unsigned char)c)) {
      i++;
    } else if (c == '#') {
      while (i < rib.size() && rib[i] != '\n') i++;
    } else if (c == '[' || c == ']') {
      out.push_back(std::string(1, c));
      i++;
    } else if (c == '"') {
      size_t j = i + 1;
      while (j < rib.size() && rib[j] != '"' && rib[j] != '\n') j += rib[j] == '\\' ? 2 : 1;
      if (j >= rib.size() || rib[j] != '"') {
        *ok = false;
        return out;
      }
      out.push_back(rib.substr(i, j + 1 - i));
      i = j + 1;
    } else {
      size_t j = i;
      while (j < rib.size() && !isspace((unsigned char)rib[j]) && rib[j] != '[' && rib[j] != ']' && rib[j] != '"') j++;
      out.push_back(rib.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// What is wrong with the file's structure: blocks that do not pair up,
// polygon arrays whose lengths disagree with the corner count, numbers that
// are not finite; "" when nothing is.
std::string ribProblems(const std::string &rib) {
  bool ok;
  std::vector<std::string> t = tokens(rib, &ok);
  if (!ok) return "an unclosed string";
  std::vector<std::string> open;
  const char *blocks[][2] = {{"FrameBegin", "FrameEnd"},
                             {"WorldBegin", "WorldEnd"},
                             {"AttributeBegin", "AttributeEnd"},
                             {"TransformBegin", "TransformEnd"}};
  for (size_t i = 0; i < t.size(); i++) {
    const std::string &w = t[i];
    if (w.find("inf") != std::string::npos || w.find("nan") != std::string::npos) {
      if (w[0] != '"') return "a number that is not finite: " + w;
    }
    for (auto &b : blocks) {
      if (w == b[0]) open.push_back(b[1]);
      if (w == b[1]) {
        if (open.empty() || open.back() != w) return "unpaired " + w;
        open.pop_back();
      }
    }
    if (w == "Polygon") {
      size_t corners = 0;
      size_t j = i + 1;
      while (j + 1 < t.size() && t[j][0] == '"') {
        std::string name = t[j];
        if (t[j + 1] != "[") return "a parameter without array";
        size_t k = j + 2, n = 0;
        while (k < t.size() && t[k] != "]") {
          char *end;
          strtod(t[k].c_str(), &end);
          if (*end) return "not a number in " + name + ": " + t[k];
          n++;
          k++;
        }
        if (k >= t.size()) return "an unclosed array";
        if (name == "\"P\"") {
          if (n % 3 || n < 9) return "P of " + std::to_string(n) + " numbers";
          corners = n / 3;
        } else if (name == "\"N\"" && n != 3 * corners) {
          return "N of " + std::to_string(n) + " numbers for " + std::to_string(corners) + " corners";
        } else if (name == "\"st\"" && n != 2 * corners) {
          return "st of " + std::to_string(n) + " numbers for " + std::to_string(corners) + " corners";
        }
        j = k + 1;
      }
      if (!corners) return "a polygon without P";
    }
  }
  if (!open.empty()) return "unclosed " + open.back();
  return "";
}

class RibTest : public SceneTest {
 protected:
  testsupport::TempDir dir;

  void SetUp() override {
    SceneTest::SetUp();
    ribExportSettings = ribExportSettingsDef{320, 240, 0, 0, 60};
  }

  modelerCameraDef *camera() { return (modelerCameraDef *)edit3d.cameras->element; }

  std::string write(const std::string &name = "scene.rib") {
    std::string path = dir.file(name);
    if (!modeler3dToRibFile(path.c_str(), camera(), edit3d.materials, edit3d.lights, edit3d.objects)) return "";
    return testsupport::readFile(path);
  }

  // The text with the temporary folder written as "DIR".
  std::string relative(std::string text) {
    for (size_t at; (at = text.find(dir.path())) != std::string::npos;) text.replace(at, dir.path().size(), "DIR");
    return text;
  }
};

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(RibChecker, FindsWhatIsWrong) {
  EXPECT_EQ(ribProblems("FrameBegin 0\nWorldBegin\nWorldEnd\nFrameEnd\n"), "");
  EXPECT_NE(ribProblems("FrameBegin 0\nWorldBegin\nFrameEnd\nWorldEnd\n"), "");
  EXPECT_NE(ribProblems("AttributeBegin\n"), "");
  EXPECT_NE(ribProblems("Polygon \"P\" [ 0 0 0 1 0 0 ] \n"), "");
  EXPECT_NE(ribProblems("Polygon \"P\" [ 0 0 0 1 0 0 1 1 0 ] \"N\" [ 0 0 1 ]\n"), "");
  EXPECT_NE(ribProblems("Polygon \"P\" [ 0 0 0 1 0 0 1 1 0 ] \"st\" [ 0 0 1 1 ]\n"), "");
  EXPECT_NE(ribProblems("Surface \"plastic\" \"roughness\" [inf]\n"), "");
  EXPECT_NE(ribProblems("Attribute \"identifier\" \"name\" [ \"a ]\n"), "");
}

TEST_F(RibTest, WritesASmallSceneAsTheGoldenFile) {
  modelerNewSphere(&edit3d, 1.5f, 8, 4, NULL);
  renderscene::moveObject(front(), 1, 2, 3);
  obj3dDef *quad = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  addObject(quad, "floor \"tile\"", CSG_MESH);
  modelerLightDef *spot = renderscene::addLight("Spot", {0, 0, 10});
  spot->lightDef.spot = 1;
  spot->lightDef.innerAngle = 30;
  spot->lightDef.outerAngle = 45;
  spot->lightDef.fallOffStart = 5;
  spot->lightDef.fallOffEnd = 20;
  spot->target.local = {0, 0, 0};
  renderscene::addLight("Point", {5, 5, 5})->lightDef.red = 0;
  renderscene::addCamera("Camera", {0, -10, 0}, {0, 0, 0}, 45);
  std::string rib = relative(write());
  const std::string golden =
      "## Created by Trelliant\n\n"
      "Declare \"conefull\" \"float\"\nDeclare \"coneoff\" \"float\"\n"
      "Declare \"fadebegin\" \"float\"\nDeclare \"fadeend\" \"float\"\n\n\n"
      "Display \"DIR/scene.tiff\" \"file\" \"rgb\"\n"
      "ShadingRate 4.000000\nFrameBegin 0\nFormat 320 240 1.000000\n"
      "Projection \"perspective\" \"fov\" [ 45 ]\n"
      "DepthOfField 1e+38 1e-10 1\n"
      // looking along y: U is z, R = U x D
      "Transform [ -1 0 0 0\n"
      "            0 -0 1 0\n"
      "            0 1 0 0\n"
      "            -0 -0 10 1 ]\n"
      "WorldBegin\nAttribute \"light\" \"shadows\" \"on\"\n\n"
      "LightSource \"zkPointlight\" 0  \"intensity\" [ 1 ] \"lightcolor\" [0 1 1] \"from\" [5 5 5] \n"
      "LightSource \"zkSpotlight\" 1  \"intensity\" [ 1 ] \"lightcolor\" [1 1 1] \"from\" [0 0 10] "
      " \"fadebegin\" [ 5 ] \"fadeend\" [ 20 ]  \"to\" [0 0 0]  \"conefull\" [ 0.523599 ] \"coneoff\" [ 0.785398 ]\n"
      "\n\n\n\n"
      "AttributeBegin\nAttribute \"identifier\" \"name\" [ \"floor_\\\"tile\\\"\" ]\nTransformBegin\n"
      "Surface \"plastic\" \"Ka\" [0.0316456] \"Kd\" [0.43038] \"Ks\" [0.537975]\"roughness\" [0.01] "
      "\"specularcolor\" [1 1 1] \nColor [ 0.8 0.8 0.8 ]\n"
      "  Polygon \"P\" [ 0 0 0  1 0 0  1 1 0  0 1 0 ] \n"
      "TransformEnd\nAttributeEnd\n\n\n"
      "AttributeBegin\nAttribute \"identifier\" \"name\" [ \"Sphere_000\" ]\nTransformBegin\n"
      "Surface \"plastic\" \"Ka\" [0.0316456] \"Kd\" [0.43038] \"Ks\" [0.537975]\"roughness\" [0.01] "
      "\"specularcolor\" [1 1 1] \nColor [ 0.8 0.8 0.8 ]\n"
      "Transform [ 1 0 0 0\n            0 1 0 0\n            0 0 1 0\n            1 2 3 1 ]\n"
      "Sphere 1.5 -1.5 1.5 360\n"
      "TransformEnd\nAttributeEnd\n\n\n"
      "WorldEnd\nFrameEnd\n\n";
  EXPECT_EQ(rib, golden);
  EXPECT_EQ(ribProblems(rib), "");
}

TEST_F(RibTest, WritesTheWholeSceneSoundlyWithEachTextureImageOnce) {
  renderscene::buildScene();
  obj3dDef *shared = texturedMesh(2);
  shared->faces[1].texture = 0;
  freeMidmap(shared->textures[0]);  // wider than high: u and v each over their own side
  shared->textures[0] = plainMap(16, 8, 0x102030);
  addObject(shared, "Shared", CSG_MESH);
  std::string rib = write("whole scene.rib");
  ASSERT_FALSE(rib.empty());
  EXPECT_EQ(ribProblems(rib), "");
  // a cube has no quadric: polygons
  EXPECT_NE(rib.find("[ \"Box_000\" ]\nTransformBegin\nSurface"), std::string::npos);
  EXPECT_EQ(count(rib, "Sphere 1.2 -1.2 1.2 360\n"), 1u);
  EXPECT_EQ(count(rib, "Cylinder 0.8 -1 1 360\nDisk -1 0.8 -360\nDisk 1 0.8 360\n"), 1u);
  EXPECT_EQ(count(rib, "Torus 1.2 0.3 0 360 360\n"), 1u);
  // two maps: two parts, each named by every face using it
  for (const char *image : {"Textured_1000.tif", "Textured_1001.tif"}) {
    EXPECT_EQ(count(rib, "\"texturename\" \"" + dir.file(image) + "\""), 1u) << image;
    testsupport::Image read;
    EXPECT_TRUE(renderscene::readImage(dir.file(image), read)) << image;
    EXPECT_EQ(read.width, 8);
  }
  // two faces of one map: one part, one image
  EXPECT_EQ(count(rib, "\"texturename\" \"" + dir.file("Shared000.tif") + "\""), 2u);
  EXPECT_EQ(count(rib, "Shared001"), 0u);
  EXPECT_EQ(count(rib, "Surface \"paintedplastic\""), 4u);
  EXPECT_NE(rib.find("\"st\" [ -1 -1  -0.875 -0.75  -0.75 -0.5  -0.625 -0.25 ]"), std::string::npos) << rib;
  // u over 16, v over 8
  EXPECT_EQ(count(rib, "\"st\" [ -1 -1  -0.9375 -0.75  -0.875 -0.5  -0.8125 -0.25 ]"), 2u) << rib;
}

TEST_F(RibTest, DepthOfFieldUsesTheImageAspect) {
  renderscene::addCamera("c", {0, -10, 0}, {0, 0, 0}, 60);
  const struct {
    int width, height;
    double lens;
    const char *line;
  } cases[] = {
      {320, 240, 0, "DepthOfField 1e+38 1e-10 1\n"},
      // f = (320 / 240) / tan 30 = 2.3094, f-stop f / 0.5
      {320, 240, 0.5, "DepthOfField 4.6188 2.3094 60\n"},
      {240, 320, 0.5, "DepthOfField 2.59808 1.29904 60\n"},
      // a height of 0 reads as 1
      {320, 0, 1, "DepthOfField 554.256 554.256 60\n"},
      // and so does a width of 0
      {0, 240, 1, "DepthOfField 0.00721688 0.00721688 60\n"},
  };
  for (const auto &c : cases) {
    ribExportSettings.width = c.width;
    ribExportSettings.height = c.height;
    ribExportSettings.lensDiameter = c.lens;
    std::string rib = write();
    EXPECT_NE(rib.find(c.line), std::string::npos) << c.line << rib;
    EXPECT_EQ(ribProblems(rib), "");
  }
}

// The up vector is the world's y made square to the direction; looking
// along y it is z.
TEST_F(RibTest, CameraTransformStaysARotationInEveryDirection) {
  const struct {
    vector3d target, up;
  } cases[] = {{{0, 0, 0}, {0, 0, 1}},  {{0, 20, 0}, {0, 0, 1}}, {{0, -20, 0}, {0, 0, 1}},
               {{5, 10, 0}, {0, 1, 0}}, {{0, 10, 5}, {0, 1, 0}}, {{3, 4, -2}, {NAN, 0, 0}}};
  renderscene::addCamera("c", {0, 10, 0}, {0, 0, 0}, 45);
  for (const auto &c : cases) {
    const vector3d &target = c.target;
    camera()->target.local = target;
    std::string rib = write();
    size_t at = rib.find("Transform [ ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(rib.substr(at + 12));
    double m[4][4];
    std::string skip;
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 4; c++) in >> m[r][c];
    }
    // the columns R, U, D: orthonormal and right-handed as written
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++) {
        double d = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
        EXPECT_NEAR(d, a == b ? 1 : 0, 1e-4) << target.x << " " << target.y << " " << target.z;
      }
    if (c.up.x == c.up.x) {
      EXPECT_EQ((std::vector<double>{m[0][1], m[1][1], m[2][1]}), (std::vector<double>{c.up.x, c.up.y, c.up.z}))
          << target.x << " " << target.y << " " << target.z;
    }
    EXPECT_EQ(ribProblems(rib), "");
  }
}

TEST_F(RibTest, SurfacesAndLightsWriteOnlyWhatTheyHave) {
  renderscene::addCamera("c", {0, -10, 0}, {0, 0, 0}, 45);
  obj3dDef *quad = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
  addObject(quad, "tri", CSG_MESH);
  rawMaterialDef *dull = rawMaterialDup(&defaultMat);
  dull->shininess = 0;
  memset(dull->ambientColor, 0, 3);
  memset(dull->diffuseColor, 0, 3);
  memset(dull->specularColor, 0, 3);
  front()->mesh.faces[0].material = dull;
  renderscene::addLight("plain", {1, 1, 1});
  std::string rib = write();
  EXPECT_NE(rib.find("\"Ka\" [0] \"Kd\" [0] \"Ks\" [0]\"roughness\" [1] "), std::string::npos) << rib;
  EXPECT_EQ(count(rib, "fadebegin\" ["), 0u);
  EXPECT_EQ(count(rib, "\"to\""), 0u);
  EXPECT_EQ(count(rib, "conefull\" ["), 0u);
  EXPECT_EQ(ribProblems(rib), "");
  // the fade needs a start other than 0 and an end above 0
  const struct {
    float start, end;
    bool fade;
  } fades[] = {{0, 20, false}, {1, 20, true}, {-1, 20, true}, {5, 0, false}, {5, 1, true}};
  modelerLightDef *light = (modelerLightDef *)edit3d.lights->element;
  for (const auto &f : fades) {
    light->lightDef.fallOffStart = f.start;
    light->lightDef.fallOffEnd = f.end;
    EXPECT_EQ(count(write(), "fadebegin\" ["), f.fade ? 1u : 0u) << f.start << " " << f.end;
  }
  front()->mesh.faces[0].material = &defaultMat;
  freeRawMaterial(dull);
}

TEST_F(RibTest, CylinderCapsGiveTheirDisks) {
  renderscene::addCamera("c", {0, -10, 0}, {0, 0, 0}, 45);
  const struct {
    bool cone;
    int top, bottom;
    size_t disks;
  } cases[] = {{false, 0, 0, 0}, {false, 1, 0, 1}, {false, 0, 1, 1},
               {false, 1, 1, 2}, {true, 0, 0, 0},  {true, 0, 1, 1}};
  for (const auto &c : cases) {
    if (c.cone)
      modelerNewCone(&edit3d, 1, 2, 8, c.bottom, NULL);
    else
      modelerNewCylinder(&edit3d, 1, 2, 1, 8, c.top, c.bottom, NULL);
    std::string rib = write();
    EXPECT_EQ(count(rib, "Disk "), c.disks);
    EXPECT_EQ(count(rib, "Cone 2 1 360\n"), size_t(c.cone));
    EXPECT_EQ(count(rib, "Disk 1 1 360"), size_t(c.top));
    EXPECT_EQ(count(rib, c.cone ? "Disk 0 1 -360" : "Disk -1 1 -360"), size_t(c.bottom));
    editObj3dDef *cylinder = front();
    edit3dEmptySelection(&edit3d);
    delElem(&edit3d.objects, cylinder);
    freeEditObj3d(cylinder);
  }
}

TEST_F(RibTest, ObjectsOfOneNameKeepTheirOwnTextureImages) {
  renderscene::panel("Panel", -2, 0xE00000);
  renderscene::panel("Panel", 0.5f, 0x0000E0);
  renderscene::panel("Lone", -0.75f, 0x00E000);
  renderscene::addCamera("c", {0, -7, 1.5f}, {0, 0, 1.5f}, 60);
  std::string rib = write("panels.rib");
  ASSERT_FALSE(rib.empty());
  EXPECT_EQ(ribProblems(rib), "");
  // in list order (the newest object first): a name alone keeps its images' name
  const struct {
    const char *image;
    uint32_t colour;
  } cases[] = {{"Lone000.tif", 0x00E000}, {"Panel001000.tif", 0x0000E0}, {"Panel002000.tif", 0xE00000}};
  for (const auto &c : cases) {
    EXPECT_EQ(count(rib, "\"texturename\" \"" + dir.file(c.image) + "\""), 1u) << c.image;
    testsupport::Image read;
    ASSERT_TRUE(renderscene::readImage(dir.file(c.image), read)) << c.image;
    EXPECT_EQ(read.at(4, 4), c.colour) << c.image;
  }
}

TEST_F(RibTest, ATextureImageThatCannotBeSavedIsReportedWithTheFileWritten) {
  renderscene::panel("Panel", 0, 0xE00000);
  renderscene::addCamera("c", {0, -7, 1}, {0, 0, 1}, 60);
  // a folder where the image would go
  ASSERT_EQ(mkdir(dir.file("Panel000.tif").c_str(), 0755), 0);
  std::string path = dir.file("blocked.rib");
  EXPECT_EQ(modeler3dToRibFile(path.c_str(), camera(), edit3d.materials, edit3d.lights, edit3d.objects),
            XCHG_EXPORT_TEXTURES_MISSING);
  EXPECT_NE(testsupport::readFile(path).find("Panel000.tif"), std::string::npos);
}

// The window's path field takes a path whole or refuses it: one byte more
// than it holds is refused with the warning, and Ok then asks for a file
// and writes nothing anywhere, above all not under the path cut short; a
// path that just fits is written where it names.
TEST_F(RibTest, ThePathFieldTakesAPathWholeOrRefusesIt) {
  modelerNewSphere(&edit3d, 1.5f, 8, 4, NULL);
  renderscene::addCamera("Camera", {0, -10, 0}, {0, 0, 0}, 45);
  renderscene::expectPathFieldCases(
      {
          {"one byte too long",
           GR_INPUT_SIZE,
           {"RIB: The path is too long for the scene file.", "Error: Please, select an export file name before."}},
          {"just fits", GR_INPUT_SIZE - 1, {}},
      },
      ".rib", "WorldBegin", warnings(), ribWinSetPath, [] { ribWinOkCallback(nullptr); });
}

// Ok and Render ask for a path and keep the window; with one, Render asks
// for its setting before it writes, and Ok writes and closes.
TEST_F(RibTest, OkAndRenderNeedAPath) {
  renderscene::addCamera("c", {0, -10, 0}, {0, 0, 0}, 45);
  const std::string error = "Error: Please, select an export file name before.";
  ribWinSetPath("");
  warnings().clear();
  EXPECT_EQ(ribWinOkCallback(nullptr), 1);
  EXPECT_EQ(ribWinRenderCallback(nullptr), 1);
  EXPECT_EQ(warnings(), (std::vector<std::string>{error, error}));
  std::string path = dir.file("window.rib");
  ribWinSetPath(path.c_str());
  warnings().clear();
  EXPECT_EQ(ribWinRenderCallback(nullptr), 1);
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"RIB export: The render command cannot be used: there is no ribCommand setting."});
  EXPECT_EQ(testsupport::readFile(path), "");
  // The settings written are the window's, its lens diameter of 0 (no
  // depth of field) over whatever the last export used.
  ribExportSettings.lensDiameter = 0.5;
  EXPECT_EQ(ribWinOkCallback(nullptr), 0);
  EXPECT_NE(testsupport::readFile(path).find("WorldBegin"), std::string::npos);
  EXPECT_NE(testsupport::readFile(path).find("DepthOfField 1e+38 1e-10 1\n"), std::string::npos);
}

// The render windows' camera choice: each camera by name in the scene's
// order (the newest first), one without a name as "", and the list ends
// there, whatever the block held before.
TEST_F(RibTest, TheCameraChoiceNamesEachCameraAndEnds) {
  renderscene::addCamera("front", {0, -10, 0}, {0, 0, 0}, 45);
  renderscene::addCamera(nullptr, {10, 0, 0}, {0, 0, 0}, 45);
  void *stale = gMalloc(3 * (int)sizeof(char *));
  memset(stale, 0xA5, 3 * sizeof(char *));
  gFree(stale);
  const char **names = renderCameraNames();
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names[0], "");
  EXPECT_STREQ(names[1], "front");
  EXPECT_EQ(names[2], nullptr);
  gFree(names);
}

TEST_F(RibTest, RefusesWithoutCamera) {
  renderscene::buildScene();
  std::string path = dir.file("none.rib");
  EXPECT_EQ(modeler3dToRibFile(path.c_str(), NULL, edit3d.materials, edit3d.lights, edit3d.objects), 0);
  EXPECT_EQ(testsupport::readFile(path), "");
}

}  // namespace
