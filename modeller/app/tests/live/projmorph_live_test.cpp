// Texture projectors and morph targets in the real program on the port
// layer, headless, driven as a user would. A box from the Objects menu;
// its "Material edit" tool makes a plane projector (its name dialog
// answered with Enter); "Select the texture" picks a texture in the
// "Texture List" window, "Select the gloss texture" a smaller colour one,
// whose monochrome copy "_gloss" (sized like the texture) the question
// makes; 20 typed into "w:"; OK textures every face of the box. Then
// Animation > Create Morphing Target: a target added by name, the box's
// top face picked, a top vertex picked and dragged with the move tool, the
// edit ended; in the test step 50 typed into the target's weight shows the
// vertex half-way. A picture per stage is left beside the test program.
#include <gtest/gtest.h>

#include <TestKit.h>

#include <chrono>
#include <future>

#include "3dmdmorp.h"
#include "3dmdptxt.h"
#include "action3d.h"
#include "edit3d.h"
#include "grdropdown.h"
#include "grinput.h"
#include "livetest.h"
#include "morph3d.h"
#include "programtest.h"
#include "programviews.h"
#include "texelem.h"
#include "toolframe.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::faceMiddle;
using programviews::pressTool;
using programviews::typeIntoPanel;

const int VIEW = 3;  // view 4: solid faces in perspective

// The one-line prompt of that title answered with the text and Enter.
void answer(const char *title, const char *text) {
  BWindow *dialog = livetest::dialog(title);
  ASSERT_NE(dialog, nullptr);
  if (text[0]) programtest::type(dialog, text);
  test_kit::TypeKey(dialog, server::kRawEnter);
  idle();
}

// "Ok" of the "Texture List" window on the element it preselects.
void textureListOk() {
  BWindow *list = livetest::dialog("Texture List");
  ASSERT_NE(list, nullptr);
  stage(list, "texture_list");
  programtest::click(list, pt(55, 540 - 20));
}

// "Yes", the first of two 70-wide buttons of the 310-wide question.
void answerYes(const char *title) {
  BWindow *question = livetest::dialog(title);
  ASSERT_NE(question, nullptr);
  stage(question, "question");
  int height = (int)question->Bounds().Height() + 1;
  programtest::click(question, pt(56 + 35, height - 20));
}

}  // namespace

TEST(ProjMorphLive, APlaneProjectorWithAGlossMapThenAMorphTargetPlayedAtHalfStrength) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("projmorph");

  programtest::addBox(w);
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  editObj3dDef *box = (editObj3dDef *)edit3d.objects->element;
  obj3dDef *mesh = &box->mesh;
  idle();
  textureElemDef *wood = newTextureElem("wood", newRaster(16, 16, 0x996633));
  addElem(&edit3d.textures, wood);
  stage(w, "box");

  // A projector on the whole box, named as proposed.
  pressTool(w, "Material edit");
  answer("Texture Projector", "");
  ASSERT_EQ(edit3d.action, actionTextureProj);
  ASSERT_EQ(box->nbTextureProjections, 1);
  textureProjectionDef *projector = box->textureProjections[0];
  EXPECT_STREQ(projector->name, "projector");
  EXPECT_EQ(projector->projType, TXTPROJ_PLANE);
  ASSERT_NE(edit3d.guideObj, nullptr);
  EXPECT_EQ(edit3d.guideObj->mesh->nbPoints, 4);
  stage(w, "projector");

  pressTool(w, "Select the texture");
  textureListOk();
  idle();
  EXPECT_EQ(projector->colourTexture, wood);
  stage(w, "texture");

  // A colour texture half the size as gloss map: a grey copy at 16 x 16.
  textureElemDef *marks = newTextureElem("marks", newRaster(8, 8, 0xff0000));
  addElem(&edit3d.textures, marks);
  pressTool(w, "Select the gloss texture");
  textureListOk();
  answerYes("Texture Projector Gloss Map");
  idle();
  ASSERT_NE(projector->glossTexture, nullptr);
  EXPECT_STREQ(projector->glossTexture->name, "marks_gloss");
  EXPECT_EQ(projector->glossTexture->kind, TEXTURE_ELEM_MONO);
  EXPECT_EQ(projector->glossTexture->raster->width, 16);
  EXPECT_EQ(projector->glossTexture->raster->height, 16);
  stage(w, "gloss");

  paramsPanelDef *plane = paramsGetPanel(pnTextureProjPlane);
  ASSERT_NE(plane, nullptr);
  typeIntoPanel(w, plane->fields[pfProjPlaneW], "20");
  EXPECT_EQ(projector->size.local.x, 20);
  EXPECT_FLOAT_EQ(edit3d.guideObj->position2.local.x * 10, 20);
  stage(w, "width_20");

  // A cylinder for a moment: its height typed as 30 and shown back.
  programviews::clickTool(w, "Cylinder texture projector");
  EXPECT_EQ(projector->projType, TXTPROJ_CYLINDER);
  EXPECT_EQ(edit3d.guideObj->mesh->nbPoints, 50);
  paramsPanelDef *cylinder = paramsGetPanel(pnTextureProjCyl);
  ASSERT_NE(cylinder, nullptr);
  ffvalInputDef *height = (ffvalInputDef *)cylinder->fields[pfProjCylHeight];
  typeIntoPanel(w, height, "30");
  EXPECT_EQ(projector->size.local.z, 30);
  EXPECT_EQ(height->value, 30) << "the panel shows the cylinder's height";
  stage(w, "cylinder_30");
  programviews::clickTool(w, "Plane texture projector");
  EXPECT_EQ(projector->projType, TXTPROJ_PLANE);

  programviews::clickTool(w, "Returns to the object toolbox");
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(edit3d.guideObj, nullptr);
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef &face = mesh->faces[f];
    ASSERT_GE(face.texture, 0);
    EXPECT_EQ(mesh->textures[face.texture], wood->midmap);
    ASSERT_GE(face.glossTexture, 0);
    EXPECT_EQ(mesh->textures[face.glossTexture], projector->glossTexture->midmap);
  }
  stage(w, "textured");

  // Morph mode on the box: a target "smile" of the top face.
  programtest::chooseMenu(w, &win3d.animationMenu, 2);
  idle();
  ASSERT_EQ(edit3d.action, actionMorph);
  ASSERT_EQ(edit3d.morphObj, box);
  pressTool(w, "Add a new Morphing target");
  answer("Morphing Target", "smile");
  ASSERT_EQ(edit3d.action, actionMorphFaceSelect);
  ASSERT_EQ(box->nbMorphTargets, 1);
  const int top = 1;  // +z
  programviews::clickWith(w, faceMiddle(VIEW, mesh, top));
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  stage(w, "top_face");
  programviews::clickTool(w, "Morphing target Faces selected");
  ASSERT_EQ(edit3d.action, actionMorphEdit);
  morph3dTargetDef *target = edit3d.morphTarget;
  ASSERT_NE(target, nullptr);
  EXPECT_STREQ(target->name, "smile");
  EXPECT_EQ(target->nbVertices, 4);

  // One corner of the top picked and dragged up in the view.
  const int corner = mesh->faces[top].points[0];
  const vector3d rest = mesh->points[corner].world;
  BPoint at = programviews::pixelOf(VIEW, mesh->points[corner].local);
  programviews::clickWith(w, at);
  ASSERT_EQ(programviews::selectedIndexes(), std::vector<int>{corner});
  // A bottom corner is outside the target: Shift-clicking it adds nothing.
  int outside = -1;
  for (int p = 0; p < mesh->nbPoints && outside < 0; p++)
    if (mesh->points[p].local.z < rest.z - 0.1f) outside = p;
  ASSERT_GE(outside, 0);
  programviews::clickWith(w, programviews::pixelOf(VIEW, mesh->points[outside].local), B_LEFT_SHIFT_KEY);
  EXPECT_EQ(programviews::selectedIndexes(), std::vector<int>{corner});
  programviews::clickTool(w, "Move selected vertices");
  EXPECT_EQ(edit3d.morphAction, actionVertexMove);
  programviews::drag(w, at, pt((int)at.x, (int)at.y - 40));
  vector3d moved;
  vectorSub(&moved, &mesh->points[corner].local, &rest);
  ASSERT_GT(vectorLen(&moved), 0.1f);
  stage(w, "vertex_moved");
  programviews::clickTool(w, "Morphing target Edited");
  ASSERT_EQ(edit3d.action, actionMorph);
  vector3d d = {};
  for (int k = 0; k < target->nbVertices; k++) {
    if (target->vertexIndexes[k] == corner)
      d = target->displacements[k].local;
    else
      EXPECT_EQ(vectorLen(&target->displacements[k].local), 0);
  }
  EXPECT_FLOAT_EQ(d.x, moved.x);
  EXPECT_FLOAT_EQ(d.y, moved.y);
  EXPECT_FLOAT_EQ(d.z, moved.z);
  EXPECT_EQ(mesh->points[corner].world.z, rest.z) << "the rest shape kept";
  stage(w, "target_edited");

  // The test step: 50 in the target's weight, the corner half-way.
  programviews::clickTool(w, "Test the Morphing targets");
  ASSERT_EQ(edit3d.action, actionMorphPlay);
  listDef *panels = paramsMorphTargetPanels();
  ASSERT_EQ(nbElem(panels), 1);
  paramsMorphTargetDef *weight = (paramsMorphTargetDef *)panels->element;
  EXPECT_STREQ(weight->panel.drop.title, "smile");
  typeIntoPanel(w, &weight->input, "50");
  EXPECT_EQ(target->weight, 50);
  const vector3d &shown = mesh->points[corner].local;
  EXPECT_NEAR(shown.x, rest.x + d.x / 2, 1e-4);
  EXPECT_NEAR(shown.y, rest.y + d.y / 2, 1e-4);
  EXPECT_NEAR(shown.z, rest.z + d.z / 2, 1e-4);
  stage(w, "played_50");

  programviews::clickTool(w, "Return to morphing target Edition");
  EXPECT_EQ(paramsMorphTargetPanels(), nullptr);
  programviews::clickTool(w, "Return to the modeling tools");
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(edit3d.morphObj, nullptr);
  EXPECT_EQ(mesh->points[corner].local.z, rest.z) << "back to the rest shape";
  stage(w, "done");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
