// The scene the render export tests write: a box, a sphere, a capped
// cylinder, a torus and a textured mesh with one light and one camera,
// built with the modeller's own constructors in the global edit state of
// SceneTest; textured panels; what the tests read back of the renderers'
// images; and paths of a chosen length for the export windows' fields.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "objprim.h"
#include "peer.h"
#include "pnm.h"
#include "scenetest.h"
#include "tempdir.h"

namespace renderscene {

inline editObj3dDef *front() { return (editObj3dDef *)edit3d.objects->element; }

// Moves the object (its mesh and its construction matrix) by (x, y, z).
inline void moveObject(editObj3dDef *object, float x, float y, float z) {
  for (int i = 0; i < object->mesh.nbPoints; i++) {
    object->mesh.points[i].local.x += x;
    object->mesh.points[i].local.y += y;
    object->mesh.points[i].local.z += z;
  }
  object->csg3d.matrix.m[0][3] += x;
  object->csg3d.matrix.m[1][3] += y;
  object->csg3d.matrix.m[2][3] += z;
}

inline modelerCameraDef *addCamera(const char *name, vector3d at, vector3d target, float fov) {
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup(name);
  camera->cameraDef.position.local = at;
  camera->cameraDef.up.local = {0, 0, 1};
  camera->target.local = target;
  camera->pointedVertex = -1;
  camera->fov = fov;
  addElem(&edit3d.cameras, camera);
  return camera;
}

inline modelerLightDef *addLight(const char *name, vector3d at) {
  modelerLightDef *light = newModelerLight();
  light->name = gStrdup(name);
  light->lightDef.position.local = at;
  light->pointedVertex = -1;
  addElem(&edit3d.lights, light);
  return light;
}

// The whole scene; the textured mesh is named "Textured 1" and its faces
// carry one material of the scene.
inline void buildScene() {
  vector3d size = {2, 2, 2};
  modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
  moveObject(front(), -3, 0, 0);
  modelerNewSphere(&edit3d, 1.2f, 16, 8, NULL);
  moveObject(front(), 0, 0, 0);
  modelerNewCylinder(&edit3d, 0.8f, 2, 1, 16, 1, 1, NULL);
  moveObject(front(), 3, 0, 0);
  modelerNewTorus(&edit3d, 1.2f, 0.3f, 16, 8, NULL);
  moveObject(front(), 0, 3, 0);
  editObj3dDef *textured = addObject(texturedMesh(2), "Textured 1", CSG_MESH);
  moveObject(textured, -1, -3, 0);
  addLight("Light 1", {6, -10, 10});
  addCamera("Camera 1", {0, -12, 8}, {0, 0, 0}, 60);
}

// A square of side 1.5 standing in the plane y = 0 from x to x + 1.5,
// textured whole with a map of one colour, named name.
inline editObj3dDef *panel(const char *name, float x, int colour) {
  obj3dDef *mesh = meshOf({{x, 0, 0}, {x + 1.5f, 0, 0}, {x + 1.5f, 0, 1.5f}, {x, 0, 1.5f}}, {{0, 1, 2, 3}});
  mesh->nbTextures = 1;
  mesh->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
  mesh->textures[0] = plainMap(8, 8, colour);
  textureFace(mesh, 0, 0);
  return addObject(mesh, name, CSG_MESH);
}

// The image's pixels through ImageMagick; false when it cannot be read. The
// converted copy goes to a folder of its own, never beside the image.
inline bool readImage(const std::string &file, testsupport::Image &image) {
  testsupport::TempDir scratch;
  std::string ppm = scratch.file("image.ppm");
  if (testsupport::run(testsupport::imageMagick() + " " + testsupport::shellQuote(file) + " " +
                       testsupport::shellQuote(ppm)) != 0)
    return false;
  return testsupport::readPnm(ppm, image);
}

// The number of distinct colours of an image (a blank one has one).
inline size_t colourCount(const testsupport::Image &image) {
  std::vector<uint32_t> p = image.pixels;
  std::sort(p.begin(), p.end());
  return size_t(std::unique(p.begin(), p.end()) - p.begin());
}

// A path of exactly `length` bytes in `folder` ending in `suffix`: folders
// of at most 200-byte names made on the way, the last name padded to fit.
inline std::string pathOfLength(const std::string &folder, size_t length, const std::string &suffix) {
  std::string path = folder;
  while (length - path.size() > 200 + suffix.size() + 2) {
    path += "/" + std::string(200, 'd');
    mkdir(path.c_str(), 0700);
  }
  return path + "/" + std::string(length - path.size() - 1 - suffix.size(), 'n') + suffix;
}

// The names of the files in a folder and its sub-folders, with their
// folders from `folder` on.
inline std::vector<std::string> filesUnder(const std::string &folder, const std::string &shown = "") {
  std::vector<std::string> files;
  DIR *dir = opendir(folder.c_str());
  if (!dir) return files;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::vector<std::string> inside = filesUnder(folder + "/" + name, shown + name + "/");
    if (entry->d_type == DT_DIR)
      files.insert(files.end(), inside.begin(), inside.end());
    else
      files.push_back(shown + name);
  }
  closedir(dir);
  return files;
}

// One case of a window's path field: a path of `length` bytes and the
// warnings Ok gives for it (none when the path is taken).
struct PathFieldCase {
  const char *name;
  size_t length;
  std::vector<std::string> warned;
};

// Gives each case's path, in a folder of its own, to `setPath`, presses Ok
// with `ok` and expects `warnings` to hold the case's warnings; a refused
// path leaves its folder empty (above all nothing under the path cut
// short), a taken one is written where it names, holding `marker`.
template <typename SetPath, typename Ok>
void expectPathFieldCases(const std::vector<PathFieldCase> &cases, const std::string &suffix, const std::string &marker,
                          std::vector<std::string> &warnings, SetPath setPath, Ok ok) {
  for (const PathFieldCase &c : cases) {
    testsupport::TempDir folder;
    std::string path = pathOfLength(folder.path(), c.length, suffix);
    ASSERT_EQ(path.size(), c.length);
    warnings.clear();
    setPath(path.c_str());
    ok();
    EXPECT_EQ(warnings, c.warned) << c.name;
    std::vector<std::string> files = filesUnder(folder.path());
    if (c.warned.empty())
      EXPECT_NE(testsupport::readFile(path).find(marker), std::string::npos) << c.name;
    else
      EXPECT_TRUE(files.empty()) << c.name << ": wrote "
                                 << (files.empty() ? "" : files[0].substr(files[0].rfind('/') + 1));
  }
}

}  // namespace renderscene
