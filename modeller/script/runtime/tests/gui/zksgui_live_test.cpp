// A script's window on the real port layer, headless, driven by injected
// input: a button, an input with Enter and modify functions, a selection
// list, a combo box, a menu bar with a submenu, a context popup opened by a
// user-drawn widget, and a quit button ending the script's wait loop. The
// script prints what its functions receive. Then the machine is released
// with its window still open. Also a menu item freeing its own window, a
// user-drawn widget added to a window while another was drawn last, and the
// modal dialogs. Pictures are saved beside the test program.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>
#include <vector>

#include "livetest.h"
#include "porttest.h"
#include "zkbe_main.h"
#include "zksguiinput.h"
#include "zksguitest.h"

using namespace livetest;
using namespace zksguiinput;

namespace {

const char *kTitle = "ZKGUI test";

const char *kScript =
    "vardef zkgWin w; vardef bool done; vardef zkgMenu ctx; vardef zkgSelect sel; vardef zkgCombo c;\n"
    "funcdef bool onGo(zkgObj o) { printStr(stringDup(\"go\")); return true; }\n"
    "funcdef bool onQuit(zkgObj o) { done = true; return true; }\n"
    "funcdef bool onEnter(zkgObj o) { printStr(o.getCaption()); return true; }\n"
    "funcdef bool onModify(zkgObj o) { printStr(o.getCaption()); return true; }\n"
    "funcdef bool onSelect(zkgObj o) {\n"
    "  printInt(zkgSelectGetNthSelected(sel, 0)); return true; }\n"
    "funcdef bool onCombo(zkgObj o) {\n"
    "  printStr(zkgComboGetNthItem(c, zkgComboGetSelected(c, 0)));\n"
    "  return true; }\n"
    "funcdef bool onItem(zkgObj m) {\n"
    "  vardef string s; s = m.getCaption(); stringCat(s, \" item\"); printStr(s); return true; }\n"
    "funcdef void drawUser(zkgObj o) {\n"
    "  setColor(intToRgbColor(0x0000FF));\n"
    "  fillRectangle(o.left, o.top, o.left + o.width, o.top + o.height);\n"
    "  setColor(intToRgbColor(0xFF0000));\n"
    "  fillEllipse(o.left + o.width / 2, o.top + o.height / 2, 30, 20);\n"
    "}\n"
    "funcdef bool userEvent(zkgEvent e, int x, int y, int key, zkgObj o) {\n"
    "  if (e == zkgEvLButtonDown) zkgWinPopupMenuShow(w, ctx, x, y);\n"
    "  if (e == zkgEvButtonDown) { printStr(stringDup(\"press\")); printInt(x); printInt(y); }\n"
    "  return true;\n"
    "}\n"
    "funcdef void main(void) {\n"
    "  vardef zkgButton go, quit; vardef zkgInput in;\n"
    "  vardef zkgMenuBar bar; vardef zkgMenu file, recent;\n"
    "  w = zkgWinNew();\n"
    "  go = zkgButtonNew(10, 40, 80, 22, \"Go\"); zkgObjSetCallback(go, &onGo);\n"
    "  quit = zkgButtonNew(300, 260, 80, 22, \"Quit\"); zkgObjSetCallback(quit, &onQuit);\n"
    "  in = zkgInputNew(100, 40, 150, 20, \"abc\");\n"
    "  zkgObjSetCallback(in, &onEnter); zkgObjSetObjModifyCallback(in, &onModify);\n"
    "  sel = zkgSelectNew(10, 80, 120, 80, 0, 1); zkgObjSetCallback(sel, &onSelect);\n"
    "  zkgSelectAddItem(sel, 0, \"red\"); zkgSelectAddItem(sel, 1, \"green\");\n"
    "  zkgSelectAddItem(sel, 2, \"blue\");\n"
    "  c = zkgComboNew(150, 80, 120, 22); zkgObjSetCallback(c, &onCombo);\n"
    "  zkgComboAddItem(c, 0, \"small\"); zkgComboAddItem(c, 1, \"medium\");\n"
    "  zkgComboAddItem(c, 2, \"large\");\n"
    "  file = zkgMenuNew(0, 0, 0, 0, \"File\"); recent = zkgMenuNew(0, 0, 0, 0, \"Recent\");\n"
    "  zkgMenuAddItem(file, \"Open\", &onItem); zkgMenuAddItem(file, \"Recent\", &onItem);\n"
    "  zkgMenuAddItem(recent, \"one\", &onItem); zkgMenuAddItem(recent, \"two\", &onItem);\n"
    "  zkgMenuItemSetSubMenu(file, 1, recent);\n"
    "  bar = zkgMenuBarNew(8); zkgMenuBarAddMenu(bar, file);\n"
    "  ctx = zkgMenuNew(0, 0, 0, 0, \"Context\");\n"
    "  zkgMenuAddItem(ctx, \"Copy\", &onItem); zkgMenuAddItem(ctx, \"Paste\", &onItem);\n"
    "  w.addObj(go); w.addObj(quit); w.addObj(in); w.addObj(sel); w.addObj(c);\n"
    "  w.addObj(zkgFreeObjNew(150, 130, 200, 100, &drawUser, &userEvent));\n"
    "  w.addObj(zkgMenuBarToObj(bar));\n"
    "  w.show(zkgCenter, zkgCenter, \"ZKGUI test\", 400, 300);\n"
    "  while (!done) wait(2147483647);\n"
    "}\n";

}  // namespace

TEST(ZkguiLive, AScriptWindowAnswersInjectedInput) {
  std::string printed, messages;
  int compiled = 0, ran = 0;
  bool windowsLeft = true;
  test_kit::Capture first, popup;
  porttest::runPort(
      [&] {
        zksguitest::Scripted s(kScript);
        compiled = s.compiled;
        messages = s.messages;
        if (!compiled) return;
        ran = s.call();
        printed = s.printed();
        // Released with its window open: the window is closed first.
        s.release();
        windowsLeft = grWindowList != nullptr;
      },
      [&] {
        BWindow *w = test_kit::FindWindow(kTitle, 10000000);
        ASSERT_NE(w, nullptr);
        first = shown(w);
        savePicture(w, "zksgui-live.png");
        click(w, 50, 51);   // Go
        click(w, 240, 50);  // the input, caret at its end
        test_kit::TypeText(w, "de");
        test_kit::TypeKey(w, server::kRawEnter);
        click(w, 40, 80 + 3 + lineHeight + lineHeight / 2);  // "green"
        click(w, 260, 91);                                   // opens the combo's list
        click(w, 200, 102 + lineHeight + 8);                 // "medium"
        // The File menu: opened by a click, "Open" chosen by a click.
        click(w, 20, 10);
        click(w, 30, 22 + 3 + lineHeight / 2);
        // Press-drag-release into the submenu of "Recent": "two".
        moveTo(w, 20, 10);
        test_kit::MouseDown(w, BPoint(20, 10));
        moveTo(w, 30, 22 + 3 + lineHeight + lineHeight - 4);
        moveTo(w, 100, 22 + 3 + lineHeight + lineHeight - 4);
        moveTo(w, 100, 22 + 3 + 2 * lineHeight + lineHeight / 2);
        test_kit::MouseUp(w, BPoint(100, 22 + 3 + 2 * lineHeight + lineHeight / 2));
        test_kit::WaitUntilIdle();
        // The user-drawn widget: a press, then its popup by the secondary
        // button; "Paste" chosen; the popup again, "Copy".
        click(w, 170, 140);
        for (const char *item : {"Paste", "Copy"}) {
          moveTo(w, 200, 150);
          test_kit::MouseDown(w, BPoint(200, 150), B_SECONDARY_MOUSE_BUTTON);
          test_kit::MouseUp(w, BPoint(200, 150), B_SECONDARY_MOUSE_BUTTON);
          test_kit::WaitUntilIdle();
          if (std::string(item) == "Paste") {
            popup = shown(w);
            savePicture(w, "zksgui-live-popup.png");
          }
          int row = std::string(item) == "Paste" ? 1 : 0;
          click(w, 220, 150 + 3 + row * lineHeight + lineHeight / 2);
        }
        click(w, 340, 271);  // Quit
      });
  ASSERT_TRUE(compiled) << messages;
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(printed,
            "go\n"
            "abcd\nabcde\nabcde\nabcde\n"  // modified twice, Enter, the focus leaving
            "1\n"
            "medium\n"
            "File item\n"
            "Recent item\n"
            "press\n170\n140\n"
            "Context item\nContext item\n");
  EXPECT_FALSE(windowsLeft);
  ASSERT_GE(first.width, 400);
  // The user-drawn widget: blue, a red disc in its middle.
  EXPECT_EQ(at(first, 160, 220), 0x0000FFu);
  EXPECT_EQ(at(first, 250, 180), 0xFF0000u);
  // The popup is drawn over the widget.
  EXPECT_GT(changedIn(first, popup, 200, 150, 240, 180), 100);
}

// A menu item that frees its own window: the toolkit is still inside the
// menu bar's event when the script frees the bar, its menu and the window.
TEST(ZkguiLive, AMenuItemMayFreeItsOwnWindow) {
  std::string messages;
  int compiled = 0, ran = 0, openAfter = 1;
  porttest::runPort(
      [&] {
        zksguitest::Scripted s(
            "vardef zkgWin w; vardef bool done;\n"
            "funcdef bool onClose(zkgObj m) { zkgWinFree(w); done = true; return true; }\n"
            "funcdef void main(void) {\n"
            "  vardef zkgMenuBar bar; vardef zkgMenu file;\n"
            "  w = zkgWinNew(); file = zkgMenuNew(0, 0, 0, 0, \"File\");\n"
            "  zkgMenuAddItem(file, \"Close\", &onClose);\n"
            "  bar = zkgMenuBarNew(8); zkgMenuBarAddMenu(bar, file);\n"
            "  w.addObj(zkgMenuBarToObj(bar));\n"
            "  w.show(zkgCenter, zkgCenter, \"ZKGUI close\", 200, 100);\n"
            "  while (!done) wait(2147483647);\n"
            "  zkgWinFree(w);\n"
            "}\n");
        compiled = s.compiled;
        messages = s.messages;
        if (!compiled) return;
        ran = s.call();
        openAfter = grWindowList != nullptr;
      },
      [&] {
        BWindow *w = test_kit::FindWindow("ZKGUI close", 10000000);
        ASSERT_NE(w, nullptr);
        click(w, 20, 10);
        click(w, 30, 22 + 3 + lineHeight / 2);
      });
  ASSERT_TRUE(compiled) << messages;
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(openAfter, 0);
}

// A user-drawn widget added to an open window draws there at once, though
// another window was drawn last: a button of that other window adds it.
TEST(ZkguiLive, AUserDrawnWidgetDrawsInItsOwnWindow) {
  std::string messages;
  int compiled = 0;
  test_kit::Capture own, other;
  porttest::runPort(
      [&] {
        zksguitest::Scripted s(
            "vardef bool done; vardef zkgWin a;\n"
            "funcdef void drawBlue(zkgObj o) {\n"
            "  setColor(intToRgbColor(0x0000FF));\n"
            "  fillRectangle(o.left, o.top, o.left + o.width, o.top + o.height);\n"
            "}\n"
            "funcdef bool ignore(zkgEvent e, int x, int y, int key, zkgObj o) { return true; }\n"
            "funcdef bool onAdd(zkgObj o) {\n"
            "  a.addObj(zkgFreeObjNew(10, 10, 80, 50, &drawBlue, &ignore)); return true; }\n"
            "funcdef bool onQuit(zkgObj o) { done = true; return true; }\n"
            "funcdef void main(void) {\n"
            "  vardef zkgWin b; vardef zkgButton add, quit;\n"
            "  a = zkgWinNew(); b = zkgWinNew();\n"
            "  add = zkgButtonNew(10, 70, 80, 22, \"Add\"); zkgObjSetCallback(add, &onAdd);\n"
            "  quit = zkgButtonNew(110, 70, 80, 22, \"Quit\"); zkgObjSetCallback(quit, &onQuit);\n"
            "  b.addObj(add); b.addObj(quit);\n"
            "  a.show(zkgLeft, zkgTop, \"ZKGUI draw A\", 200, 100);\n"
            "  b.show(zkgRight, zkgTop, \"ZKGUI draw B\", 200, 100);\n"
            "  while (!done) wait(2147483647);\n"
            "  zkgWinFree(a); zkgWinFree(b);\n"
            "}\n");
        compiled = s.compiled;
        messages = s.messages;
        if (!compiled) return;
        s.call();
      },
      [&] {
        BWindow *a = test_kit::FindWindow("ZKGUI draw A", 10000000);
        ASSERT_NE(a, nullptr);
        BWindow *b = test_kit::FindWindow("ZKGUI draw B", 10000000);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        click(b, 50, 81);  // Add
        own = shown(a);
        other = shown(b);
        click(b, 150, 81);  // Quit
      });
  ASSERT_TRUE(compiled) << messages;
  EXPECT_EQ(at(own, 40, 40), 0x0000FFu);
  EXPECT_EQ(countIn(other, 10, 10, 90, 60, 0x0000FFu), 0) << "drawn in the other window";
}

// The modal dialogs from a script: a file selector closed without a choice,
// a typed answer, the button pressed (empty or null labels give no
// button), and the progress window stepping while the script works.
TEST(ZkguiLive, DialogsAnswerTheScript) {
  std::string printed, messages;
  int compiled = 0;
  porttest::runPort(
      [&] {
        zksguitest::Scripted s(
            "funcdef void main(void) {\n"
            "  vardef int i; vardef string file;\n"
            "  file = selectFile(\"*.zks\", zkgDlgSave);\n"
            "  if (file == NULL) printStr(\"no file\");\n"
            "  printStr(askString(\"Script name\", \"Name:\", \"ab\"));\n"
            "  printInt(displayWarningMsg(\"Script check\", \"Sure?\", \"Yes\", \"No\", \"\"));\n"
            "  printInt(displayWarningMsg(\"Script three\", \"Which?\", \"A\", \"B\", \"C\"));\n"
            "  printInt(displayWarningMsg(\"Script one\", \"Only?\", \"Ok\", \"\", NULL));\n"
            "  printInt(displayWarningMsg(\"Script alone\", \"Only?\", \"Ok\", NULL, \"\"));\n"
            "  showDoneInit(3, 0x00FF00, 0x808080, \"Working\");\n"
            "  for (i = 1; i <= 3; i++) showDone(i);\n"
            "  showDoneEnd();\n"
            "  printStr(stringDup(\"done\"));\n"
            "}\n");
        compiled = s.compiled;
        messages = s.messages;
        if (!compiled) return;
        s.call();
        printed = s.printed();
      },
      [&] {
        BWindow *save = test_kit::FindWindow("Save...", 10000000);
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        click(save, 320, 65);  // Cancel
        BWindow *ask = test_kit::FindWindow("Script name", 10000000);
        ASSERT_NE(ask, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::TypeKey(ask, server::kRawEnd);  // keep the default, add to it
        test_kit::TypeText(ask, "cd");
        test_kit::TypeKey(ask, server::kRawEnter);
        BWindow *check = test_kit::FindWindow("Script check", 10000000);
        ASSERT_NE(check, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        click(check, 217, 47);  // "No"
        // Three buttons 70 wide over 310, or one in the middle.
        const struct {
          const char *title;
          int x;
        } boxes[] = {{"Script three", 250}, {"Script one", 155}, {"Script alone", 155}};
        for (const auto &b : boxes) {
          BWindow *box = test_kit::FindWindow(b.title, 10000000);
          ASSERT_NE(box, nullptr) << b.title;
          ASSERT_TRUE(test_kit::WaitUntilIdle());
          click(box, b.x, 47);
        }
      });
  ASSERT_TRUE(compiled) << messages;
  EXPECT_EQ(printed, "no file\nabcd\n2\n3\n1\n1\ndone\n");
}

// Popups in an open window: a button or an empty menu shows none; a menu
// shown twice leaves one copy; each choice runs the item's function and
// lets go of the copy. A window of no width does not open.
TEST(ZkguiLive, APopupNeedsAMenuWithItemsAndServesOneChoice) {
  std::string printed, messages, left;
  int compiled = 0, badOpen = 1, open = 0;
  std::vector<std::string> faults;
  porttest::runPort([&] {
    left = zksguitest::libraryBlocksLeft([&] {
      zksguitest::Scripted s(
          "vardef zkgWin w, bad; vardef zkgButton b; vardef zkgMenu ctx, empty;\n"
          "funcdef bool onItem(zkgObj m) { printStr(m.getCaption()); return true; }\n"
          "funcdef void main(void) {\n"
          "  w = zkgWinNew(); bad = zkgWinNew();\n"
          "  bad.show(zkgCenter, zkgCenter, \"ZKGUI no width\", 0, 100);\n"
          "  b = zkgButtonNew(10, 10, 60, 20, \"b\");\n"
          "  ctx = zkgMenuNew(0, 0, 0, 0, \"Context\"); zkgMenuAddItem(ctx, \"Copy\", &onItem);\n"
          "  empty = zkgMenuNew(0, 0, 0, 0, \"Empty\");\n"
          "  w.show(zkgCenter, zkgCenter, \"ZKGUI popups\", 200, 150);\n"
          "}\n");
      compiled = s.compiled;
      messages = s.messages;
      if (!compiled) return;
      s.call();
      badOpen = zksZkgWindow(s.m, (uint32_t)s.global("bad"))->isOpen;
      grWindowDef *w = zksZkgWindow(s.m, (uint32_t)s.global("w"));
      open = w->isOpen;
      if (!open) return;
      zkgStateDef *state = zksZkgState(s.m);
      auto show = [&](const char *menu) {
        zksZkgWinPopupMenuShow(s.m, (uint32_t)s.global("w"), (uint32_t)s.global(menu), 20, 20);
      };
      for (const char *notShown : {"b", "empty"}) {
        show(notShown);
        if (w->popup) faults.push_back(std::string("a popup of ") + notShown);
      }
      for (int round = 0; round < 2; round++) {
        show("ctx");
        show("ctx");
        if (!w->popup || nbElem(state->popups) != 1) faults.push_back("shown twice: not one copy");
        if (!w->popup) continue;
        popupMenuDef *copy = w->popup;
        copy->current = 0;
        popupMenuHide(copy);
        if (copy->items[0].callback((grObjDef *)copy) != 1) faults.push_back("the item's answer lost");
        if (w->popup || state->popups) faults.push_back("the copy kept after the choice");
      }
      printed = s.printed();
    });
  });
  ASSERT_TRUE(compiled) << messages;
  EXPECT_EQ(badOpen, 0);
  ASSERT_EQ(open, 1);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(printed, "Context\nContext\n");
  EXPECT_EQ(left, "") << "the copies are freed";
}
