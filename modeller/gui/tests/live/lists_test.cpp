// Radios, options, select lists, combo boxes, scrollbars, sliders, tool
// groups and state bars through the real port layer, headless: input
// injected as the display server delivers it, the window's pixels read back
// where the widgets draw thumbs, marks, bars, lists and tips, and the screen
// under the combo list and the tool tip checked to come back unchanged. A
// picture of the window is saved beside the test for people to look at.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "porttest.h"
#include "color.h"
#include "grcombo.h"
#include "grlist.h"
#include "grradio.h"
#include "grscroll.h"
#include "grstatebar.h"
#include "grtool.h"
#include "livetest.h"
#include "zkbe_main.h"
#include "zkmem.h"

using namespace livetest;

namespace {

struct Widgets {
  grWindowDef window;
  radioDef radio;
  optionDef option;
  selectDef list;
  scrollDef vbar, hbar;
  sliderDef slider;
  comboDef combo;
  toolGrpDef tools;
  exStateBarDef state;
  int radioCalls, optionCalls, listCalls, vbarCalls, hbarCalls, sliderCalls, comboCalls, toolCalls;
};
Widgets ui;

const char *shapes[] = {"cube", "cone", "sphere", "torus", "plane", "ring", "tube", "star", NULL};
const char *colours[] = {"Red", "Green", "Blue", "Cyan", "Magenta", NULL};

int onRadio(grObjDef *) { return ++ui.radioCalls; }
int onOption(grObjDef *) { return ++ui.optionCalls; }
int onList(grObjDef *) { return ++ui.listCalls; }
int onVbar(grObjDef *) { return ++ui.vbarCalls; }
int onHbar(grObjDef *) { return ++ui.hbarCalls; }
int onSlider(grObjDef *) { return ++ui.sliderCalls; }
int onCombo(grObjDef *) { return ++ui.comboCalls; }
int onTool(grObjDef *) { return ++ui.toolCalls; }

template <class T>
void head(T *o, int type, int x, int y, int w, int h) {
  addObject(&ui.window, place(o, &ui.window, type, x, y, w, h));
}

void buildWidgets() {
  memset(&ui, 0, sizeof ui);
  head(&ui.radio, grRadio, 10, 10, 120, 20);
  ui.radio.text = "Wireframe";
  ui.radio.callback = onRadio;
  head(&ui.option, grOption, 10, 40, 130, 75);
  ui.option.title = "Shading";
  ui.option.nbChoices = 3;
  ui.option.choices[0] = "Flat";
  ui.option.choices[1] = "Smooth";
  ui.option.choices[2] = "Metal";
  ui.option.callback = onOption;
  head(&ui.list, grSelect, 150, 10, 150, 74);
  ui.list.items = shapes;
  ui.list.callback = onList;
  head(&ui.vbar, grVScroll, 320, 10, 15, 117);
  ui.vbar.value = 500;
  ui.vbar.callback = onVbar;
  head(&ui.hbar, grHScroll, 150, 100, 117, 15);
  ui.hbar.callback = onHbar;
  head(&ui.slider, grSlider, 150, 130, 206, 30);
  ui.slider.max = 10;
  ui.slider.step = 2;
  ui.slider.callback = onSlider;
  head(&ui.tools, grToolGrp, 10, 170, 130, 60);
  ui.tools.hSpace = 2;
  ui.tools.vSpace = 3;
  ui.tools.nbTools = 5;
  static const char *labels[] = {"A", "B", "C", "D", "E"};
  static const char *tips[] = {"Move", "Rotate", "Scale", "Scale", "Cut"};
  for (int i = 0; i < 5; i++) {
    ui.tools.tools[i].width = 20;
    ui.tools.tools[i].height = 20;
    ui.tools.tools[i].label = labels[i];
    ui.tools.tools[i].tip = tips[i];
    ui.tools.tools[i].callback = onTool;
  }
  head(&ui.combo, grCombo, 10, 250, 100, 20);
  ui.combo.items = colours;
  ui.combo.callback = onCombo;
  head(&ui.state, grExStateBar, 0, 284, 400, 24);
  ui.state.progressText = "Loading";
  ui.state.barColor = 180;
  ui.state.total = 200;
  ui.state.current = 50;
  ui.window.keyFn = escapeEnds;
}

}  // namespace

TEST(ListsLive, WidgetsTakeInjectedInputAndDrawWhereTheyShould) {
  test_kit::Capture first, dragged, listOpen, picked, tipShown, tipGone;
  int listSelected = -1;
  porttest::runPort(
      [&] {
        buildWidgets();
        ASSERT_NE(addWindow(&ui.window, 4, 4, "Lists", 400, 310), 0);
        mainBlockLoop();
        rmWindow(ui.window.id);
        cleanWindow(&ui.window);
        listSelected = ui.list.nbSelected == 1 ? ui.list.selected[0] : -1;
        gFree(ui.list.selected);
      },
      [&] {
        BWindow *w = test_kit::FindWindow("Lists", 10000000);
        ASSERT_NE(w, nullptr);
        first = shown(w);
        savePicture(w, "lists-widgets.png");

        // The radio toggles; the option's third mark is chosen; the list's
        // third row is selected.
        clickAt(w, BPoint(18, 20));
        clickAt(w, BPoint(23, 104));
        clickAt(w, BPoint(200, 13 + 2 * 17 + 8));

        // The vertical thumb, grabbed 8 pixels below its top (61), dragged
        // to value 250; a click right of the horizontal thumb pages by 100.
        test_kit::MouseMove(w, BPoint(327, 69));
        test_kit::MouseDown(w, BPoint(327, 69));
        test_kit::MouseMove(w, BPoint(327, 10 + 8 + 25));
        // The ring keeps one waiting drag per window, whatever presses lie
        // between: let this one be handled before the next drag is posted.
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::MouseUp(w, BPoint(327, 10 + 8 + 25));
        clickAt(w, BPoint(250, 107));
        // The slider's thumb, dragged to where 5.9 lies: the value 4.
        test_kit::MouseMove(w, BPoint(153, 157));
        test_kit::MouseDown(w, BPoint(153, 157));
        test_kit::MouseMove(w, BPoint(153 + 118, 157));
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::MouseUp(w, BPoint(153 + 118, 157));
        // The third tool.
        clickAt(w, BPoint(66, 183));
        dragged = shown(w);

        // The combo near the bottom opens its list above itself, over the
        // tool group; dragging onto the third item and releasing picks it
        // and puts the screen back.
        test_kit::MouseMove(w, BPoint(100, 260));
        test_kit::MouseDown(w, BPoint(100, 260));
        listOpen = shown(w);
        test_kit::MouseMove(w, BPoint(50, 159 + 3 + 2 * 17 + 8));
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::MouseUp(w, BPoint(50, 159 + 3 + 2 * 17 + 8));
        picked = shown(w);

        // The tip of the fourth tool while the secondary button is held.
        test_kit::MouseMove(w, BPoint(88, 183));
        test_kit::MouseDown(w, BPoint(88, 183), B_SECONDARY_MOUSE_BUTTON);
        tipShown = shown(w);
        test_kit::MouseUp(w, BPoint(88, 183), B_SECONDARY_MOUSE_BUTTON);
        tipGone = shown(w);
        test_kit::TypeKey(w, server::kRawEscape);
      });

  ASSERT_GE(first.width, 400);
  ASSERT_GE(first.height, 310);
  // The radio mark (10, 12): black centre off, red on; one callback.
  EXPECT_EQ(at(first, 18, 20), cube(0));
  EXPECT_EQ(at(dragged, 18, 20), 0xFF0000u);
  EXPECT_EQ(ui.radio.checked, 1);
  EXPECT_EQ(ui.radioCalls, 1);
  // The option: rows of 20 from y 55; the marks at (15, 57 + 20 c).
  EXPECT_EQ(at(first, 23, 65), 0xFF0000u);
  EXPECT_EQ(at(first, 23, 105), cube(0));
  EXPECT_EQ(at(dragged, 23, 65), cube(0));
  EXPECT_EQ(at(dragged, 23, 105), 0xFF0000u);
  EXPECT_EQ(ui.option.selected, 2);
  EXPECT_EQ(ui.optionCalls, 1);
  // The list: item 0's bar at first, item 2's after the click (ry 48).
  EXPECT_EQ(at(first, 260, 14 + 8), cube(129));
  EXPECT_EQ(at(first, 260, 48 + 8), cube(172));
  EXPECT_EQ(at(dragged, 260, 48 + 8), cube(129));
  EXPECT_EQ(at(dragged, 260, 14 + 8), cube(172));
  EXPECT_EQ(listSelected, 2);
  EXPECT_EQ(ui.listCalls, 1);
  // The vertical thumb: top edge white on row 61 at 500, on row 36 at 250.
  EXPECT_EQ(at(first, 324, 61), cube(215));
  EXPECT_EQ(at(first, 324, 60), cube(129));
  EXPECT_EQ(at(dragged, 324, 36), cube(215));
  EXPECT_EQ(at(dragged, 324, 35), cube(129));
  EXPECT_EQ(ui.vbar.value, 250);
  EXPECT_GE(ui.vbarCalls, 2);  // the drag, then the release on the thumb
  // The horizontal thumb's left edge: column 151 at 0, 161 at 100.
  EXPECT_EQ(at(first, 151, 107), cube(215));
  EXPECT_EQ(at(dragged, 161, 107), cube(215));
  EXPECT_EQ(ui.hbar.value, 100);
  EXPECT_EQ(ui.hbarCalls, 1);
  // The slider's thumb: its right side black and left side white, at
  // cx = 153 then 233.
  EXPECT_EQ(at(first, 156, 157), cube(0));
  EXPECT_EQ(at(first, 150, 157), cube(215));
  EXPECT_EQ(at(dragged, 236, 157), cube(0));
  EXPECT_EQ(at(dragged, 230, 157), cube(215));
  EXPECT_FLOAT_EQ(ui.slider.value, 4);
  EXPECT_GE(ui.sliderCalls, 1);
  // Tools at 12, 34, 56, 78, 100 on row 173: the third pressed (black top).
  EXPECT_EQ(at(first, 66, 173), cube(215));
  EXPECT_EQ(at(dragged, 66, 173), cube(0));
  EXPECT_EQ(ui.tools.selected, 2);
  EXPECT_EQ(ui.toolCalls, 1);
  // The combo's list above it: 91 high from row 159, raised; the screen
  // under it back after the pick.
  EXPECT_EQ(at(listOpen, 50, 159), cube(215));
  EXPECT_EQ(at(listOpen, 50, 250), cube(0));
  EXPECT_GT(changedIn(dragged, listOpen, 10, 159, 110, 249), 0);
  EXPECT_EQ(changedIn(dragged, picked, 10, 159, 110, 249), 0);
  EXPECT_EQ(ui.combo.current, 2);
  EXPECT_EQ(ui.comboCalls, 1);
  EXPECT_EQ(ui.combo.state, 0);
  // The tip: pale yellow right of its text, gone after the release.
  EXPECT_EQ(at(tipShown, 131, 186), cube(214));
  EXPECT_EQ(at(tipShown, 88, 190), cube(0));
  EXPECT_EQ(changedIn(picked, tipGone, 80, 175, 140, 205), 0);
  EXPECT_EQ(ui.tools.tipImage, 0);
  // The progress bar: 25% of 98 pixels from x 298, red.
  EXPECT_EQ(at(first, 310, 296), cube(180));
  EXPECT_EQ(at(first, 322, 296), cube(180));
  EXPECT_NE(at(first, 324, 296), cube(180));
}
