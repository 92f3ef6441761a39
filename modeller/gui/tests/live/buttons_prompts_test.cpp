// The prompts and the simple widgets through the real port layer, headless:
// the modeller's start-up with the test's own logic, input injected as the
// display server delivers it, and the windows' pixels read back where the
// widgets draw their frames, carets and shapes. A picture of the widget
// window is saved beside the test for people to look at.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "porttest.h"
#include "askstring.h"
#include "color.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "livetest.h"
#include "zkbe_main.h"

using namespace livetest;

TEST(ButtonsLive, AskStringIsAnsweredByTypedKeys) {
  std::string answer;
  test_kit::Capture before, after;
  porttest::runPort([&] { answer = askString("Name", "Your name:", "ab"); },
                    [&] {
                      BWindow *w = test_kit::FindWindow("Name", 10000000);
                      ASSERT_NE(w, nullptr);
                      before = shown(w);
                      test_kit::TypeText(w, "cdx");
                      test_kit::TypeKey(w, server::kRawBackspace);
                      after = shown(w);
                      test_kit::TypeKey(w, server::kRawEnter);
                    });
  EXPECT_EQ(answer, "cd");  // typed over the selected default
  ASSERT_GE(before.width, 300);
  ASSERT_GE(before.height, 100);
  // The Ok button at (125, 70), 50 x 20, raised: white top, black bottom,
  // grey shadow below it.
  EXPECT_EQ(at(before, 150, 70), cube(215));
  EXPECT_EQ(at(before, 150, 89), cube(0));
  EXPECT_EQ(at(before, 150, 90), cube(129));
  EXPECT_TRUE(anyIn(before, 140, 75, 160, 85, cube(0)));  // "Ok"
  // The field at (10, 30), 280 x 19, sunken, white inside, the default's
  // two characters selected on a blue bar, the caret after them.
  EXPECT_EQ(at(before, 150, 30), cube(0));
  EXPECT_EQ(at(before, 150, 49), cube(215));
  EXPECT_EQ(at(before, 200, 40), cube(215));
  EXPECT_EQ(at(before, 10 + 3, 34), cube(5));
  EXPECT_EQ(at(before, 10 + 2 * 7 + 2, 34), cube(5));
  EXPECT_EQ(at(before, 10 + 2 * 7 + 3, 40), cube(0));
  EXPECT_TRUE(anyIn(before, 10, 10, 80, 24, cube(0)));  // the prompt
  EXPECT_EQ(at(before, 5, 5), cube(172));
  // After "cdx" and Backspace the caret stands after two characters, and
  // the bar is gone.
  EXPECT_EQ(at(after, 10 + 2 * 7 + 3, 40), cube(0));
  EXPECT_EQ(at(after, 10 + 3, 34), cube(215));
}

TEST(ButtonsLive, WarningIgnoresKeysAndIsAnsweredByItsButtons) {
  int result = 0;
  test_kit::Capture idle, pressed;
  porttest::runPort([&] { result = displayWarningMsg("Sure", "Really do it?", "Yes", "No", nullptr); },
                    [&] {
                      BWindow *w = test_kit::FindWindow("Sure", 10000000);
                      ASSERT_NE(w, nullptr);
                      test_kit::MouseMove(w, BPoint(90, 47));  // over "Yes"
                      // The dialog has no keys: Enter, Escape and letters change nothing.
                      test_kit::TypeKey(w, server::kRawEnter);
                      test_kit::TypeKey(w, server::kRawEscape);
                      test_kit::TypeText(w, "y");
                      idle = shown(w);
                      test_kit::MouseMove(w, BPoint(217, 47));
                      test_kit::MouseDown(w, BPoint(217, 47));
                      pressed = shown(w);
                      test_kit::MouseUp(w, BPoint(217, 47));
                    });
  EXPECT_EQ(result, 2);
  // 310 x 67: "Yes" at x 56 and "No" at x 182, 70 x 20 on y 37.
  ASSERT_GE(idle.width, 310);
  ASSERT_GE(idle.height, 67);
  EXPECT_EQ(at(idle, 90, 37), cube(215));
  EXPECT_EQ(at(idle, 217, 37), cube(215));
  EXPECT_EQ(at(idle, 90, 56), cube(0));
  EXPECT_EQ(at(idle, 30, 45), cube(172));              // the gap before the first
  EXPECT_TRUE(anyIn(idle, 10, 12, 110, 27, cube(5)));  // the message, blue
  // Held down, "No" is sunken: black top edge; "Yes" stays raised.
  EXPECT_EQ(at(pressed, 217, 37), cube(0));
  EXPECT_EQ(at(pressed, 90, 37), cube(215));
}

namespace {

// The widget window: every kind of button, static widget and input.
struct Widgets {
  grWindowDef window;
  buttonDef go, toggle;
  promptDef label;
  groupDef group;
  graphicDef ellipse, bar;
  textDef text;
  imageDef image;
  inputDef input;
  intInputDef number;
  ffvalInputDef fraction;
  int goCalls, toggleCalls, imageCalls, numberCalls, fractionCalls, enters;
};
Widgets ui;

int onGo(grObjDef *) { return ++ui.goCalls; }
int onToggle(grObjDef *) { return ++ui.toggleCalls; }
int onImage(grObjDef *) { return ++ui.imageCalls; }
int onNumber(grObjDef *) { return ++ui.numberCalls; }
int onFraction(grObjDef *) { return ++ui.fractionCalls; }
int onEnter(grObjDef *) { return ++ui.enters; }

int iconPixels[8 * 8];
rasterDef icon = {8, 8, iconPixels};

template <class T>
void head(T *o, int type, int x, int y, int w, int h) {
  addObject(&ui.window, place(o, &ui.window, type, x, y, w, h));
}

void buildWidgets() {
  memset(&ui, 0, sizeof ui);
  for (int &p : iconPixels) p = 0x00FF00;
  iconPixels[0] = -1;  // transparent corner
  head(&ui.go, grButton, 10, 10, 60, 24);
  ui.go.text = "Go";
  ui.go.callback = onGo;
  head(&ui.toggle, grStateButton, 80, 10, 60, 24);
  ui.toggle.text = "On";
  ui.toggle.callback = onToggle;
  head(&ui.label, grPrompt, 150, 14, 0, 0);
  ui.label.style = 1;
  ui.label.text = "Engraved";
  head(&ui.group, grGroup, 10, 50, 180, 90);
  ui.group.title = "Shapes";
  head(&ui.ellipse, grGraphic, 20, 70, 60, 40);
  ui.ellipse.shape = 2;
  ui.ellipse.color = 180;
  head(&ui.bar, grGraphic, 120, 70, 30, 20);
  ui.bar.shape = 1;
  ui.bar.color = 5;
  head(&ui.text, grText, 200, 50, 80, 0);
  ui.text.text = "words that wrap in blue";
  head(&ui.image, grImage, 160, 110, 8, 8);
  ui.image.raster = &icon;
  ui.image.callback = onImage;
  head(&ui.input, grInput, 10, 150, 200, inputHeight());
  ui.input.editable = 1;
  ui.input.enterCallback = onEnter;
  head(&ui.number, grIntInput, 10, 180, 80, 19);
  ui.number.editable = 1;
  ui.number.callback = onNumber;
  ui.number.reformat = 1;
  head(&ui.fraction, grFfvalInput, 100, 180, 80, 19);
  ui.fraction.editable = 1;
  ui.fraction.step = 0.5f;
  ui.fraction.callback = onFraction;
  ui.fraction.reformat = 1;
  ui.window.keyFn = escapeEnds;
}

}  // namespace

TEST(ButtonsLive, WidgetsTakeInjectedInputAndDrawWhereTheyShould) {
  test_kit::Capture first, goDown, arrowDown, typed;
  int goCallsWhileDown = -1;
  porttest::runPort(
      [&] {
        buildWidgets();
        ASSERT_NE(addWindow(&ui.window, 4, 4, "Widgets", 300, 220), 0);
        mainBlockLoop();
        rmWindow(ui.window.id);
        cleanWindow(&ui.window);
      },
      [&] {
        BWindow *w = test_kit::FindWindow("Widgets", 10000000);
        ASSERT_NE(w, nullptr);
        first = shown(w);
        savePicture(w, "buttons-widgets.png");

        // The push button sinks while held and calls back on release; the
        // state button keeps its state.
        test_kit::MouseMove(w, BPoint(40, 20));
        test_kit::MouseDown(w, BPoint(40, 20));
        goDown = shown(w);
        goCallsWhileDown = ui.goCalls;
        test_kit::MouseUp(w, BPoint(40, 20));
        clickAt(w, BPoint(110, 20));
        clickAt(w, BPoint(163, 113));

        // The integer input's up arrow: pressed look, then a drag of 30
        // pixels upwards: ten more than the value before the press.
        test_kit::MouseMove(w, BPoint(83, 184));
        test_kit::MouseDown(w, BPoint(83, 184));
        arrowDown = shown(w);
        test_kit::MouseMove(w, BPoint(83, 154));
        test_kit::MouseUp(w, BPoint(83, 154));
        // The float input's up arrow: one step of 0.5.
        clickAt(w, BPoint(173, 184));

        // Typing into the text field, then Enter.
        clickAt(w, BPoint(40, 158));
        test_kit::TypeText(w, "hello");
        typed = shown(w);
        test_kit::TypeKey(w, server::kRawEnter);
        // The integer field: a click in its text moves the focus (the text
        // field commits through its enter callback), then the up key.
        clickAt(w, BPoint(30, 188));
        test_kit::TypeKey(w, server::kRawUp);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::TypeKey(w, server::kRawEscape);
      });

  ASSERT_GE(first.width, 300);
  ASSERT_GE(first.height, 220);
  // Push button at (10, 10), 60 x 24: raised, then sunken while held.
  EXPECT_EQ(at(first, 40, 10), cube(215));
  EXPECT_EQ(at(first, 40, 33), cube(0));
  EXPECT_EQ(at(first, 40, 34), cube(129));
  EXPECT_EQ(at(goDown, 40, 10), cube(0));
  EXPECT_EQ(goCallsWhileDown, 0);
  EXPECT_EQ(ui.goCalls, 1);
  EXPECT_EQ(ui.toggleCalls, 1);
  EXPECT_EQ(ui.toggle.pressed, 1);
  EXPECT_EQ(ui.imageCalls, 1);
  // The engraved label: a white copy under a grey one.
  EXPECT_TRUE(anyIn(first, 150, 14, 210, 30, cube(215)));
  EXPECT_TRUE(anyIn(first, 150, 14, 210, 30, cube(129)));
  // The group's groove, broken by the title's band.
  EXPECT_EQ(at(first, 120, 50), cube(129));
  EXPECT_EQ(at(first, 120, 51), cube(215));
  EXPECT_TRUE(anyIn(first, 19, 43, 60, 57, cube(5)));
  // The ellipse stays inside its 60 x 40 widget and reaches its sides.
  EXPECT_TRUE(anyIn(first, 79, 85, 80, 95, cube(180)));
  EXPECT_TRUE(anyIn(first, 20, 85, 21, 95, cube(180)));
  EXPECT_TRUE(anyIn(first, 45, 70, 55, 71, cube(180)));
  EXPECT_FALSE(anyIn(first, 81, 60, 119, 140, cube(180)));
  EXPECT_FALSE(anyIn(first, 0, 111, 100, 140, cube(180)));
  // The filled rectangle, corners included, and the wrapped blue text.
  EXPECT_EQ(at(first, 120, 70), cube(5));
  EXPECT_EQ(at(first, 150, 90), cube(5));
  EXPECT_TRUE(anyIn(first, 200, 50, 290, 67, cube(5)));
  EXPECT_TRUE(anyIn(first, 200, 68, 290, 84, cube(5)));
  // The image, its transparent corner showing the group's background.
  EXPECT_EQ(at(first, 167, 117), 0x00FF00u);
  EXPECT_EQ(at(first, 160, 110), cube(172));
  // Integer input at (10, 180), 80 x 19: the arrow column from x 79, the
  // up arrow's point at (83, 182), its base on row 185.
  EXPECT_EQ(at(first, 83, 182), cube(0));
  EXPECT_EQ(at(first, 80, 185), cube(0));
  EXPECT_EQ(at(first, 80, 182), cube(172));
  EXPECT_EQ(at(first, 83, 181), cube(215));    // the raised box's top
  EXPECT_EQ(at(arrowDown, 83, 181), cube(0));  // pressed
  EXPECT_EQ(at(first, 50, 188), cube(215));    // white editing area
  // Value: 1 at the press, 10 after the drag, 11 after the up key.
  EXPECT_EQ(ui.number.value, 11);
  EXPECT_STREQ(ui.number.text, "11");
  // Its callback ran for the press, the drag, the commit when the float
  // input took the focus, and the up key; the float input's for its arrow
  // and its commit when the text field took the focus.
  EXPECT_EQ(ui.numberCalls, 4);
  EXPECT_FLOAT_EQ(ui.fraction.value, 0.5f);
  EXPECT_STREQ(ui.fraction.text, "0.5");
  EXPECT_EQ(ui.fractionCalls, 2);
  // The text field: "hello" with the caret after it, then Enter.
  EXPECT_STREQ(ui.input.text, "hello");
  EXPECT_EQ(at(typed, 10 + 5 * 7 + 3, 158), cube(0));
  EXPECT_EQ(at(typed, 150, 158), cube(215));
  EXPECT_EQ(ui.enters, 2);  // Enter, then the commit when the focus left
}
