// Blobs in the scene: the blob object constructor, the blob in a history
// record through a document (and a damaged one refused), the undo step of
// the blob being edited with its preview rebuilt, and the edit state
// freeing that blob and its preview with the scene.
#include <gtest/gtest.h>

#include <string>

#include "blob3d.h"
#include "blobpoly.h"
#include "doc3de.h"
#include "objnew.h"
#include "scenetest.h"

namespace {

// The blob being edited and its preview are freed with the scene.
class BlobScene : public SceneTest {};

blobDef *latticeBlob() {
  blobDef *blob = newBlob(0.5f);
  for (int i = 0; i < 8; i++) {
    vector3d c = {float(i % 2 * 5), float(i / 2 % 2 * 5), float(i / 4 * 5)};
    blobAddComponent(blob, newBlobSphere(&c, 6.0f, 1.0f));
  }
  vector3d e = {2, 2, 9};
  blobEllipseDef *ellipse = (blobEllipseDef *)newBlobEllipse(&e, 3.0f, 2.0f);
  ellipse->radii[0] = 6;
  ellipse->matrix = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
  ellipse->head.push(&ellipse->head);
  ellipse->head.pop(&ellipse->head);
  blobAddComponent(blob, &ellipse->head);
  blobSplineDef *tube = (blobSplineDef *)newBlobSpline(1.0f);
  tube->radii[0] = 2;
  tube->radii[1] = 3;
  tube->radiusMode = 0;
  blobAddComponent(blob, &tube->head);
  blobFaceDef *face = (blobFaceDef *)newBlobFace(2.0f, 1.5f);
  face->mesh = unitCube();
  face->matrix.m[0][3] = 5;
  blobAddComponent(blob, &face->head);
  return blob;
}

editObj3dDef *firstObject() { return edit3d.objects ? (editObj3dDef *)edit3d.objects->element : nullptr; }

}  // namespace

TEST_F(BlobScene, TheConstructorKeepsACopyAndSkipsEmptyBlobs) {
  blobDef *blob = latticeBlob();
  editObj3dDef *obj = modelerNewBolb(&edit3d, blob, 1.0f, nullptr);
  ASSERT_NE(obj, nullptr);
  EXPECT_STREQ(obj->csg3d.name, "Blob 000");
  EXPECT_EQ(obj->csg3d.id, CSG_BLOB);
  ASSERT_NE(obj->csg3d.blob, nullptr);
  EXPECT_NE(obj->csg3d.blob, blob);
  EXPECT_EQ(obj->csg3d.blob->nbComponents, 11);
  EXPECT_GT(obj->mesh.nbFaces, 0);
  // rebuilt with the object's own blob: it stays
  blobDelComponent(obj->csg3d.blob, 10);
  blobDelComponent(obj->csg3d.blob, 9);
  int faces = obj->mesh.nbFaces;
  blobDef *own = obj->csg3d.blob;
  EXPECT_EQ(modelerNewBolb(&edit3d, own, 1.0f, obj), obj);
  EXPECT_NE(obj->mesh.nbFaces, faces);
  EXPECT_EQ(obj->csg3d.blob->nbComponents, 9);
  freeBlob(own);
  blobDef *empty = newBlob(1.0f);
  EXPECT_EQ(modelerNewBolb(&edit3d, empty, 1.0f, nullptr), nullptr);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
  freeBlob(empty);
  obj = modelerNewBolb(&edit3d, blob, 1.0f, nullptr);
  EXPECT_STREQ(obj->csg3d.name, "Blob 002");
  freeBlob(blob);
}

TEST_F(BlobScene, TheBlobTravelsInTheDocumentAndADamagedOneIsRefused) {
  testsupport::TempDir dir;
  blobDef *blob = latticeBlob();
  ASSERT_NE(modelerNewBolb(&edit3d, blob, 1.0f, nullptr), nullptr);
  std::string path = dir.file("blob.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  freeEditState(&edit3d);
  SetUp();
  ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1);
  editObj3dDef *obj = firstObject();
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(obj->csg3d.blob, nullptr);
  const blobDef *back = obj->csg3d.blob;
  ASSERT_EQ(back->nbComponents, blob->nbComponents);
  EXPECT_EQ(back->threshold, 0.5f);
  // spheres, an ellipse, a tube and a face field around a cube
  for (int i = 0; i < back->nbComponents; i++) {
    ASSERT_EQ(back->components[i]->kind, blob->components[i]->kind);
    vector3d p = {1.5f, 0.5f, i < 10 ? 3.5f + i : 0.5f};
    EXPECT_EQ(back->components[i]->eval(back->components[i], &p), blob->components[i]->eval(blob->components[i], &p));
  }
  // a negative component count refuses the document; the scene stays
  std::string bytes = testsupport::readFile(path);
  size_t at = bytes.find("blob3d  ");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at + 16, 4, "\xff\xff\xff\xff");
  std::string bad = dir.file("bad.3de");
  ASSERT_TRUE(testsupport::writeFile(bad, bytes));
  EXPECT_EQ(load3dEdit(&edit3d, bad.c_str()), 0);
  EXPECT_EQ(firstObject(), obj);
  freeBlob(blob);
}

TEST_F(BlobScene, UndoGivesTheBlobBackAndRebuildsThePreview) {
  vector3d c = {0, 0, 0}, d = {20, 0, 0};
  edit3d.blob = newBlob(0.5f);
  blobAddComponent(edit3d.blob, newBlobSphere(&c, 4.0f, 1.0f));
  edit3d.selectKind = selKindBlob;
  edit3d.blobPreview = 1;
  edit3d.blobStep = 0.5f;
  edit3d.blobPreviewObj = blobQuickPolygonize(edit3d.blob, edit3d.blobStep);
  int before = edit3d.blobPreviewObj->nbFaces;
  edit3dAddUndo(UNDO_BLOB, "Add sphere", 0);
  blobAddComponent(edit3d.blob, newBlobSphere(&d, 4.0f, 1.0f));
  freeObj3d(edit3d.blobPreviewObj);
  edit3d.blobPreviewObj = blobQuickPolygonize(edit3d.blob, edit3d.blobStep);
  edit3dUndo(1);
  ASSERT_NE(edit3d.blob, nullptr);
  EXPECT_EQ(edit3d.blob->nbComponents, 1);
  EXPECT_EQ(edit3d.blobPreviewObj->nbFaces, before);
  EXPECT_EQ(edit3d.undoCount, 0);
}

// The edit state owns the blob being edited and its preview: freeing the
// scene (New, a document loaded, shutdown) frees them and forgets the
// component the curve tools were editing. The leak report judges.
TEST_F(BlobScene, FreeingTheSceneFreesTheEditedBlobAndItsPreview) {
  vector3d c = {0, 0, 0};
  edit3d.blob = newBlob(0.5f);
  blobAddComponent(edit3d.blob, newBlobSpline(1.0f));
  blobAddComponent(edit3d.blob, newBlobSphere(&c, 4.0f, 1.0f));
  edit3d.blobComponent = edit3d.blob->components[0];
  edit3d.blobPreviewObj = blobQuickPolygonize(edit3d.blob, 1.0f);
  ASSERT_NE(edit3d.blobPreviewObj, nullptr);
  edit3dFreeScene(&edit3d);
  EXPECT_EQ(edit3d.blob, nullptr);
  EXPECT_EQ(edit3d.blobComponent, nullptr);
  EXPECT_EQ(edit3d.blobPreviewObj, nullptr);
  // a document loaded over a blob being edited
  testsupport::TempDir dir;
  std::string path = dir.file("empty.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  edit3d.blob = newBlob(0.5f);
  blobAddComponent(edit3d.blob, newBlobSphere(&c, 4.0f, 1.0f));
  edit3d.blobPreviewObj = blobQuickPolygonize(edit3d.blob, 1.0f);
  ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1);
  EXPECT_EQ(edit3d.blob, nullptr);
  EXPECT_EQ(edit3d.blobPreviewObj, nullptr);
}
