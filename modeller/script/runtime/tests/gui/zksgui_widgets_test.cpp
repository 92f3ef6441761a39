// The GUI library driven by compiled scripts, without windows on screen:
// widgets keep copies of their texts, selection lists, combo boxes and menus
// follow their rules at the edges, and the dispatchers the toolkit calls run
// the script functions with the right arguments (a submenu item with its
// menu). Hostile scripts free twice, use stale handles, free a window from
// its own callback and leave everything to the machine's release; the
// sanitizers judge what is left.
#include <gtest/gtest.h>

#include <string>

#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grlist.h"
#include "grradio.h"
#include "grstatic.h"
#include "color.h"
#include "porttest.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zksguitest.h"

namespace {

using zksguitest::Scripted;

void hostileScript();

TEST(ScriptGui, TheWholeLibraryCompiles) {
  Scripted s(
      "vardef zkgWin w; vardef zkgObj o; vardef zkgRasterList rl; vardef zkgRasterDArray ra;\n"
      "funcdef bool cb(zkgObj obj) { return true; }\n"
      "funcdef void draw(zkgObj obj) { setColor(intToRgbColor(0xFF0000)); putPixel(1, 1); }\n"
      "funcdef bool ev(zkgEvent e, int x, int y, int key, zkgObj obj) {\n"
      "  if (e == zkgEvKeyPressed) return false; return true; }\n"
      "funcdef void main(void) {\n"
      "  vardef zkgMenu mn; vardef zkgMenuBar bar; vardef zkgRaster r; vardef zkgImage img;\n"
      "  w = zkgWinNew();\n"
      "  o = zkgButtonToObj(zkgButtonNew(1, 2, 3, 4, \"b\"));\n"
      "  zkgObjSetCallback(o, &cb); w.addObj(o);\n"
      "  w.addObj(zkgRadioToObj(zkgRadioNew(0, 0, 9, 9, \"r\", true)));\n"
      "  w.addObj(zkgInputToObj(zkgInputNew(0, 0, 9, 9, \"i\")));\n"
      "  w.addObj(zkgPromptToObj(zkgPromptNew(0, 0, \"p\")));\n"
      "  w.addObj(zkgSelectToObj(zkgSelectNew(0, 0, 9, 9, 0, 1)));\n"
      "  w.addObj(zkgComboToObj(zkgComboNew(0, 0, 9, 9)));\n"
      "  w.addObj(zkgGroupToObj(zkgGroupNew(0, 0, 9, 9, \"g\")));\n"
      "  w.addObj(zkgEllipseNew(0, 0, 9, 9, 0xFF));\n"
      "  mn = zkgMenuNew(0, 0, 9, 9, \"m\"); zkgMenuAddItem(mn, \"a\", &cb);\n"
      "  zkgMenuItemState(mn, 0, zkgItemChecked);\n"
      "  bar = zkgMenuBarNew(4); zkgMenuBarAddMenu(bar, mn); w.addObj(zkgMenuBarToObj(bar));\n"
      "  w.addObj(zkgFreeObjNew(0, 0, 9, 9, &draw, &ev));\n"
      "  r = zkgRasterNew(2, 2, rgbColorSetAlpha(rgbColorNew(), 255));\n"
      "  rl = zkgRasterListNew(); zkgRasterListAddElem(rl, r);\n"
      "  ra = zkgRasterDArrayNew(1); zkgRasterDArraySetNthElem(ra, 0, r);\n"
      "  img = zkgImageFromRaster(r);\n"
      "  printInt(o.left + o.top + o.width + o.height);\n"
      "  printInt(rgbColorToInt(zkgRasterGetPixel(zkgRasterListGetNthElem(rl, 0), 1, 1)));\n"
      "  printInt(zkgImageWidth(img));\n"
      "  zkgImageFree(img);\n"
      "  zkgWinFree(w);\n"
      "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  EXPECT_EQ(s.messages, "");
  EXPECT_EQ(s.call(), 1);
  EXPECT_EQ(s.printed(), "10\n-1\n0\n") << "no image without a running display";
}

TEST(ScriptGui, WidgetsKeepCopiesOfTheirTexts) {
  Scripted s(
      "vardef zkgButton b; vardef zkgInput in; vardef zkgCombo c; vardef zkgGroup g;\n"
      "vardef zkgMenu mn; vardef zkgSelect sel;\n"
      "funcdef void main(void) {\n"
      "  vardef string t, u;\n"
      "  t = stringDup(\"Go\");\n"
      "  b = zkgButtonNew(0, 0, 40, 20, t);\n"
      "  mn = zkgMenuNew(0, 0, 40, 20, t);\n"
      "  sel = zkgSelectNew(0, 0, 40, 60, 0, 1);\n"
      "  zkgSelectAddItem(sel, 0, t);\n"
      "  zkgMenuAddItem(mn, t, NULL);\n"
      "  stringCat(t, \" away, this text grows into a new buffer of the heap\");\n"
      "  stringFree(t);\n"
      "  printStr(zkgObjGetCaption(zkgButtonToObj(b)));\n"
      "  printStr(zkgSelectGetNthItem(sel, 0));\n"
      "  u = stringDup(\"typed\");\n"
      "  in = zkgInputNew(0, 0, 40, 20, u);\n"
      "  zkgObjSetCaption(zkgInputToObj(in), \"changed\");\n"
      "  printStr(u);\n"
      "  printStr(zkgObjGetCaption(zkgInputToObj(in)));\n"
      "  c = zkgComboNew(0, 0, 40, 20);\n"
      "  printStr(zkgObjGetCaption(zkgComboToObj(c)));\n"
      "  g = zkgGroupNew(0, 0, 40, 20, NULL);\n"
      "  printStr(zkgObjGetCaption(zkgGroupToObj(g)));\n"
      "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  EXPECT_EQ(s.printed(), "Go\nGo\ntyped\nchanged\n(null)\n\n");
  EXPECT_STREQ(s.widget<buttonDef>("b")->text, "Go");
  EXPECT_STREQ(s.widget<menuDef>("mn")->items[0].text, "Go");
  EXPECT_STREQ(s.widget<menuDef>("mn")->title, "Go");
  EXPECT_STREQ(s.widget<groupDef>("g")->title, "") << "a null text is shown as empty";
}

TEST(ScriptGui, TheDebuggerCutsALongNameBetweenCharacters) {
  Scripted s(
      "vardef zkgButton b;\n"
      "funcdef void main(void) { b = zkgButtonNew(1, 2, 40, 20, \"Go\"); }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  // a two-byte letter straddles the 200 bytes shown
  const std::string kept(199, 'n'), name = kept + "\xc3\xa9" + "tail";
  const struct {
    int value;
    std::string shown;
  } cases[] = {
      {0, kept + " = NULL"},
      {s.global("b"), kept + "\n  left = 1\n  top = 2\n  width = 40\n  height = 20"},
  };
  for (const auto &c : cases) {
    char *text = zksZkgObjDisplay(s.m, name.c_str(), c.value);
    EXPECT_EQ(std::string(text), c.shown);
    gFree(text);
  }
}

TEST(ScriptGui, ListsAndCombosFollowTheirRulesAtTheEdges) {
  Scripted s(
      "funcdef void show(zkgSelect s) {\n"
      "  vardef int i; vardef string line;\n"
      "  line = stringDup(\"\");\n"
      "  for (i = 0; i < 4; i++) { stringCat(line, zkgSelectGetNthItem(s, i)); stringCat(line, \",\"); }\n"
      "  printStr(line);\n"
      "}\n"
      "funcdef void main(void) {\n"
      "  vardef zkgSelect s, one; vardef zkgCombo c;\n"
      "  s = zkgSelectNew(0, 0, 50, 50, 1, 3);\n"
      "  printInt(zkgSelectGetNthSelected(s, 0)); printInt(zkgSelectGetNthSelected(s, 1));\n"
      "  printInt(s.getNumSelected());\n"
      "  zkgSelectAddItem(s, 0, \"b\"); zkgSelectAddItem(s, -3, \"a\");\n"
      "  zkgSelectAddItem(s, 99, \"c\"); show(s);\n"
      "  zkgSelectSetNthItem(s, 1, \"B\"); zkgSelectSetNthItem(s, 3, \"x\"); show(s);\n"
      "  zkgSelectRmItem(s, 5); zkgSelectRmItem(s, -1); zkgSelectRmItem(s, 0); show(s);\n"
      "  one = zkgSelectNew(0, 0, 50, 50, 0, 1);\n"
      "  zkgSelectAddItem(one, 0, \"only\"); zkgSelectRmItem(one, 0); show(one);\n"
      "  c = zkgComboNew(0, 0, 50, 20);\n"
      "  printInt(zkgComboGetSelected(c, 7));\n"
      "  zkgComboAddItem(c, 0, \"x\"); zkgComboAddItem(c, 1, \"y\");\n"
      "  printStr(zkgComboGetNthItem(c, 1));\n"
      "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  EXPECT_EQ(s.printed(),
            "0\n-1\n1\n"
            "a,b,c,,\n"
            "a,B,c,,\n"
            "B,c,,,\n"
            ",,,,\n"
            "0\ny\n");
  // Functions of one kind ignore widgets of another.
  uint32_t button = zksZkgButtonNew(s.m, 0, 0, 1, 1, 0);
  EXPECT_EQ(zksZkgSelectGetNumSelected(s.m, button), 0);
  EXPECT_EQ(zksZkgSelectGetNthSelected(s.m, button, 0), -1);
  EXPECT_EQ(zksZkgComboGetSelected(s.m, button, 0), -1);
  EXPECT_EQ(zksZkgComboGetNthItem(s.m, button, 0), 0u);
  zksZkgSelectAddItem(s.m, button, 0, 0);
  EXPECT_FALSE(zksZkgRadioGetState(s.m, button));
}

TEST(ScriptGui, ShapesBoundsAndDialogsWithoutButtons) {
  Scripted s("funcdef void main(void) { }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  struct {
    uint32_t handle;
    int shape;
  } shapes[] = {{zksZkgLineNew(s.m, 1, 2, 3, 4, 0xFF0000), grShapeLine},
                {zksZkgRectNew(s.m, 1, 2, 3, 4, 0xFF0000), grShapeRectangle},
                {zksZkgEllipseNew(s.m, 1, 2, 3, 4, 0xFF0000), grShapeEllipse}};
  for (const auto &c : shapes) {
    graphicDef *g = (graphicDef *)zksZkgObject(s.m, c.handle);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, grGraphic);
    EXPECT_EQ(g->shape, c.shape);
    EXPECT_EQ(g->color, rgbToColor(0xFF0000));
  }
  // Selection bounds: 0 <= min <= max, max at least 1.
  selectDef *l = (selectDef *)zksZkgObject(s.m, zksZkgSelectNew(s.m, 0, 0, 9, 9, 9, -4));
  EXPECT_EQ(l->maxSelected, 1u);
  EXPECT_EQ(l->minSelected, 1u);
  l = (selectDef *)zksZkgObject(s.m, zksZkgSelectNew(s.m, 0, 0, 9, 9, -2, 3));
  EXPECT_EQ(l->minSelected, 0u);
  EXPECT_EQ(l->nbSelected, 0);
  // A message without a first label shows nothing and answers -1.
  uint32_t empty = zksStrNewFromStr(s.m, "");
  EXPECT_EQ(zksDisplayWarningMsg(s.m, 0, 0, empty, empty, empty), -1);
  EXPECT_EQ(zksDisplayWarningMsg(s.m, 0, 0, 0, 0, 0), -1);
}

TEST(ScriptGui, AMenuBarTheScriptDidNotSizeSpansItsWindow) {
  Scripted s(
      "vardef zkgMenuBar spans, sized, elsewhere; vardef zkgGroup flat;\n"
      "funcdef void main(void) {\n"
      "  vardef zkgWin w, other;\n"
      "  w = zkgWinNew(); other = zkgWinNew();\n"
      "  spans = zkgMenuBarNew(4); sized = zkgMenuBarNew(4); elsewhere = zkgMenuBarNew(4);\n"
      "  zkgObjSize(zkgMenuBarToObj(sized), 1, 5); flat = zkgGroupNew(0, 0, 0, 0, \"g\");\n"
      "  w.addObj(zkgMenuBarToObj(spans)); w.addObj(zkgMenuBarToObj(sized)); w.addObj(flat);\n"
      "  other.addObj(zkgMenuBarToObj(elsewhere));\n"
      "  w.show(zkgLeft, zkgTop, \"bars\", 300, 200);\n"
      "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  const struct {
    const char *name;
    int width, height;
  } cases[] = {
      {"spans", 300, lineHeight + 7},
      {"sized", 1, 5},
      {"elsewhere", 0, 0},
      {"flat", 0, 0},
  };
  for (const auto &c : cases) {
    grObjDef *o = s.widget(c.name);
    ASSERT_NE(o, nullptr) << c.name;
    EXPECT_EQ(o->width, c.width) << c.name;
    EXPECT_EQ(o->height, c.height) << c.name;
  }
}

TEST(ScriptGui, SelectedEntriesFollowRemovedItems) {
  Scripted s(
      "vardef zkgSelect s;\n"
      "funcdef void main(void) {\n"
      "  vardef int i;\n"
      "  s = zkgSelectNew(0, 0, 50, 50, 1, 5);\n"
      "  for (i = 0; i < 4; i++) zkgSelectAddItem(s, i, \"i\");\n"
      "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  selectDef *l = s.widget<selectDef>("s");
  ASSERT_NE(l, nullptr);
  // Items 1 and 3 chosen; removing item 1 drops its entry, item 3 is now 2.
  int chosen[] = {1, 3};
  gFree(l->selected);
  l->selected = (int *)gMalloc(sizeof chosen);
  memcpy(l->selected, chosen, sizeof chosen);
  l->nbSelected = 2;
  zksZkgSelectRmItem(s.m, (uint32_t)s.global("s"), 1);
  ASSERT_EQ(l->nbSelected, 1);
  EXPECT_EQ(l->selected[0], 2);
  // The last entry stays (minSelected 1), on an item that exists.
  zksZkgSelectRmItem(s.m, (uint32_t)s.global("s"), 2);
  ASSERT_EQ(l->nbSelected, 1);
  EXPECT_EQ(l->selected[0], 1);
}

// Script functions that print what reached them and answer as told.
const char *kCallbacks =
    "vardef bool answer;\n"
    "vardef zkgButton go, quiet; vardef zkgRadio r; vardef zkgInput both, modOnly, enterOnly;\n"
    "vardef zkgPrompt p; vardef zkgObj user, plain; vardef zkgMenu file, recent, older;\n"
    "vardef zkgButton stuck;\n"
    "funcdef bool onGo(zkgObj o) { printStr(o.getCaption()); return answer; }\n"
    "funcdef bool onMod(zkgObj o) { printStr(stringDup(\"mod\")); printStr(o.getCaption());\n"
    "  return false; }\n"
    "funcdef bool onItem(zkgObj m) { printStr(m.getCaption()); return answer; }\n"
    "funcdef bool spin(zkgObj o) { while (true) { } return false; }\n"
    "funcdef void draw(zkgObj o) { printInt(o.width); }\n"
    "funcdef bool ev(zkgEvent e, int x, int y, int key, zkgObj o) {\n"
    "  if (e == zkgEvLButtonDown) printStr(\"secondary down\");\n"
    "  printInt(x); printInt(y); printInt(key); printInt(o.height); return answer; }\n"
    "funcdef void main(void) {\n"
    "  vardef int i;\n"
    "  go = zkgButtonNew(0, 0, 40, 20, \"go\"); zkgObjSetCallback(go, &onGo);\n"
    "  quiet = zkgButtonNew(0, 0, 40, 20, \"quiet\");\n"
    "  r = zkgRadioNew(0, 0, 40, 20, \"r\", false); zkgObjSetCallback(r, &onGo);\n"
    "  both = zkgInputNew(0, 0, 40, 20, \"both\");\n"
    "  zkgObjSetCallback(both, &onGo); zkgObjSetObjModifyCallback(both, &onMod);\n"
    "  modOnly = zkgInputNew(0, 0, 40, 20, \"modOnly\"); zkgObjSetObjModifyCallback(modOnly, &onMod);\n"
    "  enterOnly = zkgInputNew(0, 0, 40, 20, \"enterOnly\"); zkgObjSetCallback(enterOnly, &onGo);\n"
    "  p = zkgPromptNew(0, 0, \"p\");\n"
    "  user = zkgFreeObjNew(1, 2, 30, 40, &draw, &ev);\n"
    "  plain = zkgFreeObjNew(1, 2, 30, 40, NULL, NULL);\n"
    "  stuck = zkgButtonNew(0, 0, 40, 20, \"stuck\"); zkgObjSetCallback(stuck, &spin);\n"
    "  file = zkgMenuNew(0, 0, 40, 20, \"File\"); recent = zkgMenuNew(0, 0, 40, 20, \"Recent\");\n"
    "  for (i = 0; i < 70; i++) zkgMenuAddItem(file, \"item\", &onItem);\n"
    "  zkgMenuAddItem(recent, \"one\", &onItem); zkgMenuAddItem(recent, \"two\", &onItem);\n"
    "  older = zkgMenuNew(0, 0, 40, 20, \"Older\"); zkgMenuAddItem(older, \"three\", &onItem);\n"
    "  zkgMenuItemSetSubMenu(recent, 0, older);\n"
    "  zkgMenuItemSetSubMenu(file, 1, recent);\n"
    "  zkgMenuItemState(file, 2, zkgItemDisabled); zkgMenuItemState(file, 3, zkgItemMarked);\n"
    "}\n";

TEST(ScriptGui, DispatchersRunTheAttachedFunctions) {
  Scripted s(kCallbacks);
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  buttonDef *go = s.widget<buttonDef>("go");
  buttonDef *quiet = s.widget<buttonDef>("quiet");
  ASSERT_TRUE(go && quiet);
  for (int answer : {1, 0}) {
    *s.globalAdr("answer") = answer;
    EXPECT_EQ(go->callback(go), answer) << "the script's answer goes to the event loop";
  }
  EXPECT_EQ(quiet->callback(quiet), 1) << "nothing attached: go on";
  EXPECT_EQ(s.printed(), "go\ngo\n");

  inputDef *both = s.widget<inputDef>("both");
  inputDef *modOnly = s.widget<inputDef>("modOnly");
  inputDef *enterOnly = s.widget<inputDef>("enterOnly");
  EXPECT_EQ(modOnly->changeCallback(modOnly), 0);
  EXPECT_EQ(enterOnly->changeCallback(enterOnly), 1);
  EXPECT_EQ(both->enterCallback(both), 0);
  EXPECT_EQ(s.printed(), "mod\nmodOnly\nboth\n");

  grUserDef *user = s.widget<grUserDef>("user");
  *s.globalAdr("answer") = 1;
  user->drawFn(user);
  EXPECT_EQ(user->eventFn(4, 11, 12, 'k', user), 1);
  // Not in a window, the widget has nowhere to draw: only the event runs.
  EXPECT_EQ(s.printed(), "secondary down\n11\n12\n107\n40\n") << "event, x, y, key, widget in order";
  grUserDef *plain = s.widget<grUserDef>("plain");
  plain->drawFn(plain);
  EXPECT_EQ(plain->eventFn(0, 1, 1, 0, plain), 1) << "a user widget without functions lets the loop go on";

  // A callback stopped by its budget lets the loop go on.
  buttonDef *stuck = s.widget<buttonDef>("stuck");
  zkScriptSetBudget(s.m, 100000);
  EXPECT_EQ(stuck->callback(stuck), 1);
  zkScriptSetBudget(s.m, RM_DEFAULT_BUDGET);
}

TEST(ScriptGui, MenuItemsRunWithTheirMenuAlsoInsideASubmenu) {
  Scripted s(kCallbacks);
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  menuDef *file = s.widget<menuDef>("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->nbItems, MENU_MAX_ITEMS) << "items past 64 are not added";
  EXPECT_EQ(file->items[2].kind, MENU_ITEM_DISABLED);
  EXPECT_EQ(file->items[3].kind, MENU_ITEM_MARKED);
  for (int32_t unknown : {-1, 4, 9}) {
    zksZkgMenuItemState(s.m, (uint32_t)s.global("file"), 4, unknown);
    EXPECT_EQ(file->items[4].kind, 0) << "an unknown state changes nothing: " << unknown;
  }

  file->current = 5;
  EXPECT_EQ(file->items[5].callback(file), 0);
  popupMenuDef *sub = file->items[1].subMenu;
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->nbItems, 2);
  EXPECT_STREQ(sub->items[1].text, "two");
  sub->current = 1;
  EXPECT_EQ(sub->items[1].callback(sub), 0);
  EXPECT_EQ(s.printed(), "File\nRecent\n");

  // The copy of Recent shares the copy of Older that Recent's first item
  // owns: removing that item must clear the copy's reference too.
  ASSERT_NE(sub->items[0].subMenu, nullptr);
  zksZkgMenuRmItem(s.m, (uint32_t)s.global("recent"), 0);
  EXPECT_EQ(sub->items[0].subMenu, nullptr);

  // Removing an item frees its submenu; the rest move up.
  zksZkgMenuRmItem(s.m, (uint32_t)s.global("file"), 1);
  EXPECT_EQ(file->nbItems, MENU_MAX_ITEMS - 1);
  EXPECT_EQ(file->items[1].kind, MENU_ITEM_DISABLED);
  EXPECT_EQ(file->items[1].subMenu, nullptr);
}

TEST(ScriptGui, DisablingActsOnRadiosInputsAndPromptsOnly) {
  Scripted s(std::string(kCallbacks) +
             "funcdef void off(void) {\n"
             "  zkgObjEnabled(go, false); zkgObjEnabled(r, false);\n"
             "  zkgObjEnabled(both, false); zkgObjEnabled(p, false);\n"
             "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  s.call("off");
  EXPECT_EQ(s.widget<radioDef>("r")->readOnly, 1);
  EXPECT_EQ(s.widget<inputDef>("both")->editable, 0);
  EXPECT_EQ(s.widget<promptDef>("p")->style, 1) << "drawn engraved";
  buttonDef *go = s.widget<buttonDef>("go");
  EXPECT_EQ(go->callback(go), 0) << "a button stays active";
}

TEST(ScriptGui, HostileScriptsGetNullsAndLeaveNothing) {
  EXPECT_EQ(zksguitest::libraryBlocksLeft([] { hostileScript(); }), "");
}

void hostileScript() {
  Scripted s(
      "vardef zkgWin w; vardef zkgButton b, close; vardef zkgMenu mn, sub;\n"
      "funcdef bool closeMine(zkgObj o) { zkgWinFree(w); zkgWinFree(w); return true; }\n"
      "funcdef void main(void) {\n"
      "  vardef zkgWin gone, one, two; vardef zkgMenuBar bar;\n"
      "  gone = zkgWinNew(); b = zkgButtonNew(0, 0, 5, 5, \"b\"); gone.addObj(b);\n"
      "  zkgWinFree(gone); zkgWinFree(gone);\n"
      "  printStr(zkgObjGetCaption(b)); printInt(b.width);\n"
      "  zkgObjSetCallback(b, NULL); zkgWinAddObj(gone, b);\n"
      "  one = zkgWinNew(); two = zkgWinNew(); b = zkgButtonNew(0, 0, 5, 5, \"in one\");\n"
      "  zkgWinAddObj(NULL, b); zkgWinAddObj(one, NULL); zkgWinShow(NULL, zkgTop, zkgTop, \"x\", 9, 9);\n"
      "  one.addObj(b); two.addObj(b); zkgWinFree(one); printStr(zkgObjGetCaption(b)); zkgWinFree(two);\n"
      "  w = zkgWinNew();\n"
      "  close = zkgButtonNew(0, 0, 5, 5, \"close\"); zkgObjSetCallback(close, &closeMine);\n"
      "  w.addObj(close); w.addObj(close);\n"
      "  w.show(zkgCenter, zkgCenter, NULL, 0, 100);\n"
      "  w.show(zkgCenter, zkgCenter, \"huge\", 100000, 100000);\n"
      "  mn = zkgMenuNew(0, 0, 5, 5, \"m\"); sub = zkgMenuNew(0, 0, 5, 5, \"s\");\n"
      "  zkgMenuAddItem(sub, \"x\", NULL); zkgMenuAddItem(mn, \"y\", NULL);\n"
      "  zkgMenuItemSetSubMenu(mn, 0, sub); zkgMenuItemSetSubMenu(sub, 0, mn);\n"
      "  zkgMenuItemSetSubMenu(mn, 0, sub); zkgMenuItemSetSubMenu(mn, 7, sub);\n"
      "  zkgWinPopupMenuShow(NULL, mn, 1, 1); zkgWinPopupMenuShow(w, NULL, 1, 1);\n"
      "  zkgWinPopupMenuShow(w, mn, 1, 1);\n"
      "  bar = zkgMenuBarNew(3); zkgMenuBarAddMenu(bar, mn); zkgMenuBarAddMenu(bar, mn);\n"
      "  w.addObj(zkgMenuBarToObj(bar));\n"
      "  zkgRasterNew(3, 3, intToRgbColor(0)); zkgRasterNew(-1, 4, intToRgbColor(0));\n"
      "  zkgSelectNew(0, 0, 5, 5, 9, -4); zkgSelectNew(0, 0, 5, 5, -2, 1000000000);\n"
      "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  EXPECT_EQ(s.call(), 1);
  EXPECT_EQ(s.printed(), "(null)\n0\n(null)\n") << "a freed window's widgets are gone, a widget lives in one window";
  EXPECT_EQ(zksZkgWindow(s.m, (uint32_t)s.global("w"))->isOpen, 0) << "no window of a bad size";
  EXPECT_EQ(zksZkgWindow(s.m, (uint32_t)s.global("w"))->popup, nullptr) << "no popup in a closed window";
  // The button frees its own window from its callback: the records stay
  // until the toolkit is done with them.
  buttonDef *close = s.widget<buttonDef>("close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->callback(close), 1);
  EXPECT_EQ(close->type, grButton) << "still readable after its callback freed it";
  EXPECT_EQ(zksZkgObject(s.m, (uint32_t)s.global("close")), nullptr);
  // Kinds that do not fit change nothing.
  uint32_t mn = (uint32_t)s.global("mn"), b = (uint32_t)s.global("b");
  zksZkgMenuBarAddMenu(s.m, mn, mn);
  zksZkgMenuAddItem(s.m, b, 0, 0);
  zksZkgWinPopupMenuShow(s.m, (uint32_t)s.global("w"), b, 0, 0);
  // The menus, their submenu copies, the bar and a raster go with the machine.
  s.release();
}

}  // namespace
