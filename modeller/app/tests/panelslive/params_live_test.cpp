// The parameter container through the real port layer, headless: one box
// selected stacks a pivot panel (made here, as the tool panels will make
// theirs), the material panel and the document panel, laid out to the
// container's width; the pivot's arrows step each axis by its own grid
// step, and the container scrolls down to the document panel. Pictures
// are saved beside the test for people to look at.
#include <gtest/gtest.h>
#include <string.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <atomic>

#include "3deddraw.h"
#include "action3d.h"
#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "grinput.h"
#include "grstatic.h"
#include "livetest.h"
#include "mesh3d_fixture.h"
#include "params3d.h"
#include "porttest.h"
#include "zkmem.h"

using namespace livetest;

namespace {

struct Ui {
  grWindowDef window;
  containerDef params;
  paramsPanelDef pivot;
  promptDef pivotPrompt;
  ffvalInputDef axes[3];
};
Ui ui;

std::atomic<int> arrowX[3], arrowY[3];

int escapeEnds(int key) { return key == grKeyEscape ? -1 : 0; }

void buildPivotPanel() {
  paramsPanelDef *p = &ui.pivot;
  place(&ui.pivotPrompt, &ui.window, grPrompt, 0, 0, 60, 14);
  ui.pivotPrompt.text = "Pivot :";
  p->children = (grObjDef **)gMalloc(5 * (int)sizeof(grObjDef *));
  p->children[0] = &ui.pivotPrompt;
  for (int i = 0; i < 3; i++) {
    ffvalInputDef *f = place(&ui.axes[i], &ui.window, grFfvalInput, 0, 0, 60, 16);
    f->editable = 1;
    f->callback = emptyCallback;
    p->children[i + 1] = p->fields[pfPosX + i] = f;
  }
  p->children[4] = nullptr;
  place(&p->drop, &ui.window, grDropDownButton, 5, 10, 100, 15);
  p->drop.open = 1;
  p->drop.titleHeight = 15;
  place(&p->grid, &ui.window, grGridContainer, 5, 5, 90, 10);
  p->grid.nbColumns = 1;
  p->grid.nbRows = 4;
  p->grid.hGap = p->grid.vGap = 3;
  p->grid.cells = p->children;
  dropDownButtonAdd(&p->drop, &p->grid);
  gridContainerComputeSize(&p->grid);
  dropDownButtonComputeSize(&p->drop);
  p->built = 1;
  paramsRegisterPanel(pnPivot, p, nullptr, nullptr);
}

TEST(ParamsLive, PanelsStackLayOutStepByTheGridAndScroll) {
  test_kit::Capture first, stepped, scrolled;
  float values[3] = {0, 0, 0};
  int fieldWidth = 0;
  paramsPanelRowDef savedPivot = paramsPanels[pnPivot];
  porttest::runPort(
      [&] {
        initFixed();
        initColorVar();
        ed3ddrawDefaultColors();
        memset(&edit3d, 0, sizeof edit3d);
        edit3d.drawDepth = 32;
        edit3d.gridStepX = 0.1f;
        edit3d.gridStepY = 0.2f;
        edit3d.gridStepZ = 0.3f;
        edit3d.fileName = gStrdup("/home/me/scenes/house.3de");
        addElem(&edit3d.materials, &defaultMat);
        addElem(&edit3d.materials, &defaultSmoothMat);
        modelerNewObj3d(&edit3d, 1, "Box 000", unitCube());
        edit3d.selectKind = selKindObject;
        edit3d.action = actionObjSelect;
        memset(&ui, 0, sizeof ui);
        place(&ui.params, &ui.window, grContainer, 10, 10, 240, 300);
        ui.params.title = "Params";
        addObject(&ui.window, &ui.params);
        params = &ui.params;
        buildPivotPanel();
        ui.window.keyFn = escapeEnds;
        ASSERT_NE(addWindow(&ui.window, 4, 4, "Params", 260, 320), 0);
        win3dSetParams();
        for (int i = 0; i < 3; i++) {
          arrowX[i] = ui.axes[i].x + ui.axes[i].width - 6;
          arrowY[i] = ui.axes[i].y + 3;
        }
        fieldWidth = ui.axes[0].width;
        mainBlockLoop();
        for (int i = 0; i < 3; i++) values[i] = ui.axes[i].value;
        rmWindow(ui.window.id);
        cleanWindow(&ui.window);
      },
      [&] {
        BWindow *w = test_kit::FindWindow("Params", 10000000);
        ASSERT_NE(w, nullptr);
        first = shown(w);
        savePicture(w, "params-start.png");
        clickAt(w, BPoint(arrowX[0], arrowY[0]));  // x up by 0.1
        clickAt(w, BPoint(arrowX[2], arrowY[2]));  // z up by 0.3
        stepped = shown(w);
        savePicture(w, "params-stepped.png");
        // ten clicks low in the container's scroll bar page it to the bottom
        for (int i = 0; i < 10; i++) clickAt(w, BPoint(10 + 240 - 8, 300));
        scrolled = shown(w);
        savePicture(w, "params-scrolled.png");
        test_kit::TypeKey(w, server::kRawEscape);
      });

  // the box's centre 0.5 shown on each step's multiples (0.5, 0.6, 0.6),
  // then x and z one step up
  EXPECT_FLOAT_EQ(values[0], 0.6f);
  EXPECT_FLOAT_EQ(values[1], 0.6f);
  EXPECT_FLOAT_EQ(values[2], 0.9f);
  // a one-column grid: the fields fill the drop-down's width less 10
  EXPECT_EQ(fieldWidth, (240 - 25) - 10);
  ASSERT_GE(first.width, 260);
  EXPECT_GT(changedIn(first, stepped, 10, 10, 250, 120), 0);
  EXPECT_GT(changedIn(stepped, scrolled, 15, 30, 225, 300), 0);
  EXPECT_EQ(ui.params.scroll, 1000);

  paramsPanels[pnPivot] = savedPivot;
  gFree(ui.pivot.children);
  dropDownButtonRemoveAll(&ui.pivot.drop);
  freeParams();
  params = nullptr;
  gFree(edit3d.fileName);
  edit3d.fileName = nullptr;
  edit3dEmptySelection(&edit3d);
  edit3dFreeScene(&edit3d);
}

}  // namespace
