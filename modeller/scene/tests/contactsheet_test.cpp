// A contact sheet of the procedural objects of the scene layer, drawn by
// the renderer into one picture (contact_sheet.png beside the test program)
// for a person to look at. Each item is one row of the table below; each
// must fill a good part of its cell.
#include <math.h>

#include <string>
#include <vector>

#include "3drender.h"
#include "blob3d.h"
#include "blobpoly.h"
#include "deform3d.h"
#include "equation3d.h"
#include "lsystem.h"
#include "peer.h"
#include "pnm.h"
#include "scenetest.h"
#include "subdiv3d.h"

namespace {

// The plant window's default L-system at three generations, its leaf a
// small square.
obj3dDef *defaultPlant3() {
  lsystemDef *ls = newLsystem();
  ls->axiom = gStrdup("F");
  lsystemAddRule(ls, 'F', "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]");
  vector3d origin = {0, 0, 0}, direction = {0, 1, 0};
  lsystemAddSymbol(ls, 'L', meshOf({{-1, 0, 0}, {1, 0, 0}, {1, 3, 0}, {-1, 3, 0}}, {{0, 1, 2, 3}}), &origin,
                   &direction);
  ls->angle = 30;
  ls->length = 10;
  ls->width = 3;
  ls->widthChange = 35;
  ls->color = 0x7F7F00;
  ls->generations = 3;
  obj3dDef *mesh = lsystemBuild(ls, 6);
  freeLsystem(ls);
  return mesh;
}

obj3dDef *sineSurface() {
  equation3dDef eq = {(char *)"sin(x*20)*3", -10, 10, 0.5f, -10, 10, 0.5f};
  return build3dSurface(&eq);
}

// 27 spheres (radius 6, strength 1) on a lattice of spacing 8, threshold
// 0.5: they melt at the edges of the lattice's cells.
blobDef *lattice27() {
  blobDef *blob = newBlob(0.5f);
  for (int i = 0; i < 27; i++) {
    vector3d c = {float(i % 3 * 8), float(i / 3 % 3 * 8), float(i / 9 * 8)};
    blobAddComponent(blob, newBlobSphere(&c, 6.0f, 1.0f));
  }
  return blob;
}

obj3dDef *blobFull() {
  blobDef *blob = lattice27();
  obj3dDef *mesh = blobPolygonize(blob, 0.75f);
  freeBlob(blob);
  return mesh;
}

obj3dDef *blobQuick() {
  blobDef *blob = lattice27();
  obj3dDef *mesh = blobQuickPolygonize(blob, 1.5f);
  freeBlob(blob);
  return mesh;
}

obj3dDef *cubeSubdividedTwice() {
  obj3dDef *cube = unitCube();
  initSegObj3d(cube, nullptr);
  obj3dDef *once = obj3dSubdivisionSurface(cube);
  obj3dDef *twice = obj3dSubdivisionSurface(once);
  freeObj3d(cube);
  freeObj3d(once);
  return twice;
}

// The outside of a 4 x 4 x 12-cell lattice over the box [-10, 10]^2 x
// [0, 60] once the deformer has placed its control points: one quadrilateral
// per cell side on the six sides, facing out as they do at rest.
obj3dDef *latticeSkin(int (*deform)(ed3ddrawDeformDef *)) {
  const int cells[3] = {4, 4, 12}, size[3] = {5, 5, 13};
  std::vector<point3dDef> controls(size[0] * size[1] * size[2]);
  ed3ddrawDeformDef lattice = {cells[0], cells[1], cells[2], {-10, -10, 0}, {10, 10, 60}, controls.data()};
  deform(&lattice);
  auto at = [&](const int *g) { return (g[2] * size[1] + g[1]) * size[0] + g[0]; };
  std::vector<vector3d> points;
  for (const point3dDef &c : controls) points.push_back(c.local);
  std::vector<std::vector<int>> faces;
  for (int axis = 0; axis < 3; axis++) {
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int side = 0; side < 2; side++)
      for (int a = 0; a < cells[u]; a++)
        for (int b = 0; b < cells[v]; b++) {
          int g[4][3];
          const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
          for (int c = 0; c < 4; c++) {
            g[c][axis] = side * cells[axis];
            g[c][u] = a + du[c];
            g[c][v] = b + dv[c];
          }
          // (u, v, axis) is right-handed: this order faces +axis
          std::vector<int> quad = {at(g[0]), at(g[1]), at(g[2]), at(g[3])};
          if (side == 0) quad = {quad[0], quad[3], quad[2], quad[1]};
          faces.push_back(quad);
        }
  }
  return meshOf(points, faces);
}

obj3dDef *twistedLattice() {
  return latticeSkin([](ed3ddrawDeformDef *l) { return twistDeformer(l, 90); });
}

obj3dDef *bentLattice() {
  return latticeSkin([](ed3ddrawDeformDef *l) { return blendDeformer(l, 90, 10.0f); });
}

struct ContactItem {
  const char *name;
  obj3dDef *(*build)(void);
  int alpha, beta, gamma;  // the view's turn, degrees
};

const ContactItem contactItems[] = {
    {"default plant, 3 generations", defaultPlant3, 0, 30, 0},
    {"sin(x*20)*3", sineSurface, 60, 180, 0},
    {"27-sphere blob, full", blobFull, 20, 30, 0},
    {"27-sphere blob, quick", blobQuick, 20, 30, 0},
    {"cube subdivided twice", cubeSubdividedTwice, 30, 40, 0},
    {"twisted lattice", twistedLattice, 20, -70, 0},
    {"bent lattice", bentLattice, 0, 10, 75},
};

const int CELL = 256, BACK = 0x203040;

class ContactSheet : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    lib3dInit(nullptr);
    time3dInit();
  }
  void TearDown() override {
    lib3dClean();
    SceneTest::TearDown();
  }
};

// Draws the mesh turned and centred, filling most of a new cell.
rasterDef *renderCell(obj3dDef *mesh, const ContactItem &item) {
  rasterDef *cell = newRaster(CELL, CELL, BACK);
  vector3d lo, hi;
  obj3dExtent(mesh, &lo, &hi);
  float radius =
      0.5f * sqrtf((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) + (hi.z - lo.z) * (hi.z - lo.z));
  matrix3d turn, move, place;
  matrixSetUnit(&move);
  move.m[0][3] = -(lo.x + hi.x) / 2;
  move.m[1][3] = -(lo.y + hi.y) / 2;
  move.m[2][3] = -(lo.z + hi.z) / 2;
  matrixSetUnit(&turn);
  makeRotateMatrix(&turn, item.alpha, item.beta, item.gamma);
  matrix4x4Mul(&place, &move, &turn);
  place.m[2][3] += radius * lib3dGetFov() / (CELL * 0.45f);
  lib3dSetRaster(cell);
  lib3dRemoveLights();
  light3dDef light = *lib3dCameraLight();
  light.position.local = {-20 * radius, 20 * radius, -10 * radius};
  lib3dAddLight(&light);
  initObj3dNormal(mesh);
  initObj3dBoundingSphere(mesh);
  obj3dSetDrawFuncs(mesh, 4);
  lib3dAddObject(mesh, &place);
  lib3dProcessRgb();
  lib3dRemoveObjects();
  return cell;
}

TEST_F(ContactSheet, DrawsEveryItemIntoItsCell) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  const int n = (int)(sizeof contactItems / sizeof contactItems[0]);
  testsupport::Image sheet;
  sheet.width = CELL * n;
  sheet.height = CELL;
  sheet.pixels.assign((size_t)sheet.width * sheet.height, 0);
  for (int k = 0; k < n; k++) {
    obj3dDef *mesh = contactItems[k].build();
    ASSERT_NE(mesh, nullptr) << contactItems[k].name;
    rasterDef *cell = renderCell(mesh, contactItems[k]);
    int drawn = 0;
    for (int y = 0; y < CELL; y++)
      for (int x = 0; x < CELL; x++) {
        int p = cell->pixels[y * CELL + x];
        drawn += p != BACK;
        sheet.pixels[(size_t)y * sheet.width + k * CELL + x] = p < 0 ? 0 : p;
      }
    EXPECT_GT(drawn, CELL * CELL / 20) << contactItems[k].name;
    freeRaster(cell);
    freeObj3d(mesh);
  }
  std::string png = testsupport::besideProgram("contact_sheet.png"), ppm = png + ".ppm";
  ASSERT_TRUE(testsupport::writePpm(ppm, sheet));
  EXPECT_EQ(testsupport::run(testsupport::imageMagick() + " " + testsupport::shellQuote(ppm) + " " +
                             testsupport::shellQuote(png)),
            0);
  remove(ppm.c_str());
  printf("picture: %s\n", png.c_str());
}

}  // namespace
