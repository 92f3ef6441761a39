// The popups of the object, camera, light and face tools: their items in
// order with the greying that depends on the selection, the tool items
// switching the action, the panel items reaching the panels' callbacks
// through the table (and doing nothing while it is empty), the face popup
// of plane picking, and no popup for a window that is not registered.
#include "tooltest.h"

// Each test has a builder make a popup for the fixture's view, compares its flattened texts with
// the full expected list, then picks entries by index and looks at edit3d.action, the selection or
// a record left by a callback. The greying and the choice of menu follow edit3d at the moment of
// building, so a test sets the action, kind and selection first and builds again after changing
// them. The callback table starts empty through ToolTest's set-up, and the callbacks a test
// installs report through one list shared by the whole class.
class ToolPopups : public PopupTest<ToolTest> {
 protected:
  void SetUp() override {
    PopupTest<ToolTest>::SetUp();
    // The list is static and outlives a fixture object, so names recorded by an earlier test in
    // the same process would otherwise still be in it.
    called().clear();
  }
  // Static so that the lambdas put in the table, which capture nothing, can reach it without a
  // fixture object.
  static std::vector<std::string> &called() {
    static std::vector<std::string> c;
    return c;
  }
};

TEST_F(ToolPopups, TheObjectPopupSwitchesToolsAndCallsThePanelsThroughTheTable) {
  addObject(centredCube(20), "Cube");
  popupMenuDef *popup = ed3ddrawObjSetObjPopup(&view_, 50, 50);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(texts(popup), (std::vector<std::string>{"View", "-", "Select objects tool", "Move objects tool",
                                                    "Rotate objects tool", "Scale objects tool", "Move the pivot point",
                                                    "-", "Dup objects tool", "-", "Symmetry (xy)", "Symmetry (xz)",
                                                    "Symmetry (yz)", "Rotate 45 x", "Rotate 45 y", "Rotate 45 z"}));
  // The flattened texts show this entry only as "View", so its submenu needs a check of its own.
  EXPECT_NE(popup->items[0].subMenu, nullptr) << "the view popup";
  // The indices count the separators too: with "-" at 1 and 7, "Dup objects tool" is item 8.
  const struct {
    int item, action;
  } tools[] = {{2, actionObjSelect}, {3, actionObjMove}, {4, actionObjRotate}, {5, actionObjScale}, {8, actionObjDup}};
  for (const auto &t : tools) {
    // Cleared in each round, so the comparison below also shows that one choice reports the change
    // exactly once.
    calls().clear();
    choose(popup, t.item);
    EXPECT_EQ(edit3d.action, t.action) << t.item;
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"}) << t.item;
  }
  // an empty table leaves the panel items inert
  edit3d.action = actionObjMove;
  for (int item : {6, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(choose(popup, item), 1);
  EXPECT_EQ(edit3d.action, actionObjMove);
  ed3dToolCalls.pivot3dObjCallback = [] {
    called().push_back("pivot");
    return 1;
  };
  // The callback is named after the plane the turn happens in: a rotation about x moves points
  // within yz, so "Rotate 45 x" lands here.
  ed3dToolCalls.yzRotation3dObjCallback = [] {
    called().push_back("x rotation");
    return 1;
  };
  // This popup was built while the table was still empty, so reaching the new callbacks shows that
  // the table is read when an item is chosen.
  choose(popup, 6);
  choose(popup, 13);
  EXPECT_EQ(called(), (std::vector<std::string>{"pivot", "x rotation"}));
}

TEST_F(ToolPopups, CameraAndLightItemsAreGreyWithoutASelection) {
  edit3d.selectKind = selKindCamera;
  EXPECT_EQ(texts(ed3ddrawObjCameraPopup(&view_, 10, 10)),
            (std::vector<std::string>{"View", "-", "Select Camera", "Move selected camera tool (grey)",
                                      "Add camera tool", "Remove selected camera (grey)", "Point Camera (grey)"}));
  // The entry has no object and is given no camera; its mere presence in the selection ends the
  // greying.
  selected3dDef *entry = newSelected3d(nullptr);
  addElem(&edit3d.selection, entry);
  popupMenuDef *camera = ed3ddrawObjCameraPopup(&view_, 10, 10);
  EXPECT_EQ(texts(camera), (std::vector<std::string>{"View", "-", "Select Camera", "Move selected camera tool",
                                                     "Add camera tool", "Remove selected camera", "Point Camera"}));
  choose(camera, 3);
  EXPECT_EQ(edit3d.action, actionCameraMove);
  // Without this the camera's entry would still count as a selection and the light items expected
  // grey would not be.
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindLight;
  popupMenuDef *light = ed3ddrawObjLightPopup(&view_, 10, 10);
  EXPECT_EQ(texts(light),
            (std::vector<std::string>{"View", "-", "Select Light", "Move selected light tool (grey)", "Add light tool",
                                      "Add spot light tool", "Remove selected Light (grey)"}));
  choose(light, 5);
  EXPECT_EQ(edit3d.action, actionLightAddSpot);
}

TEST_F(ToolPopups, TheFacePopupOffersPlanesWhilePickingAPlane) {
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectFaces(obj, {0});
  edit3d.action = actionFaceSelect;
  popupMenuDef *faces = ed3ddrawObjSetFacePopup(&view_, 10, 10);
  EXPECT_EQ(texts(faces), (std::vector<std::string>{"View", "-", "Select faces tool", "Select faces by rectangle tool",
                                                    "Select connected faces", "Select all connected faces", "-",
                                                    "Extrude faces tool", "Rotate faces tool", "Scale faces tool", "-",
                                                    "Split middle", "Small middle", "Flip", "-", "Select vertices"}));
  choose(faces, 3);
  EXPECT_EQ(edit3d.action, actionFaceRectSelect);
  // Grows the selection from face 0: a cube face shares edges with four others and not with the
  // opposite one, so 1 + 4 = 5 entries.
  choose(faces, 4);
  EXPECT_EQ(nbElem(edit3d.selection), 5) << "the face and its four neighbours";
  edit3d.action = actionPlanePickFace;
  popupMenuDef *planes = ed3ddrawObjSetFacePopup(&view_, 10, 10);
  EXPECT_EQ(texts(planes), (std::vector<std::string>{"View", "-", "Select (xy) plane", "Select (xz) plane",
                                                     "Select (yz) plane", "-", "Cancel"}));
  ed3dToolCalls.selFaceCancelCallback = [] {
    called().push_back("cancel");
    return 1;
  };
  choose(planes, 6);
  EXPECT_EQ(called(), std::vector<std::string>{"cancel"});
  edit3d.action = actionFaceNew;
  EXPECT_EQ(texts(ed3ddrawObjSetNewFacePopup(&view_, 10, 10)), (std::vector<std::string>{"View", "-", "Ok", "Cancel"}));
}

TEST_F(ToolPopups, NoPopupOpensForAWindowThatIsNotRegisteredOrAnEmptyFaceSelection) {
  delElem(&grWindowList, &window_);
  EXPECT_EQ(ed3ddrawObjSetObjPopup(&view_, 10, 10), nullptr);
  EXPECT_EQ(ed3ddrawObjCameraPopup(&view_, 10, 10), nullptr);
  EXPECT_EQ(ed3ddrawObjLightPopup(&view_, 10, 10), nullptr);
  EXPECT_EQ(ed3ddrawObjSetFacePopup(&view_, 10, 10), nullptr);
  // Registered again so that the missing selection, and not the missing window, is what keeps the
  // popup away below.
  addElem(&grWindowList, &window_);
  // the face tools ignore every event, the popup included, without a selection
  setAction(actionFaceSelect, selKindFace);
  window_.popup = nullptr;
  send(grEvButton2Down, 10, 10);
  EXPECT_EQ(window_.popup, nullptr);
}
