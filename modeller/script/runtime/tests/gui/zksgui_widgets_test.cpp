// The GUI library driven by compiled scripts, without windows on screen:
// widgets keep copies of their texts, selection lists, combo boxes and menus
// follow their rules at the edges, and the dispatchers the toolkit calls run
// the script functions with the right arguments (a submenu item with its
// menu). Hostile scripts free twice, use stale handles, free a window from
// its own callback and leave everything to the machine's release; the
// sanitizers judge what is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Declared ahead because the test that counts leftover blocks around it stands before its body. As
// a plain function it holds the machine's whole life, from compiling to release, so nothing of its
// own is still alive when the count is read.
void hostileScript();

// One script takes a widget of nearly all kinds, a raster, a raster list, a raster array and an
// image through creation and release. It passes callbacks of three signatures (widget, drawing,
// event), so a library prototype that no longer matches its type shows up here as a compile
// message.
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
  // The flag alone is not enough: a message reported along with a successful compile fails the
  // test too.
  EXPECT_EQ(s.messages, "");
  EXPECT_EQ(s.call(), 1);
  // 10 is the button's 1 + 2 + 3 + 4 read back through the object's fields. -1 is the raster's
  // pixel with all 32 bits set, read as a signed int, and 0 is the width asked of an image that
  // could not be made.
  EXPECT_EQ(s.printed(), "10\n-1\n0\n") << "no image without a running display";
}

// The script grows and then frees the string it gave to four widgets, so a widget that had kept
// the script's pointer would print changed or freed text. The input is checked the other way
// round: a new caption must not write into the string the script passed in.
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
  // In order: the button's caption, the list's item, the script's own string untouched by the new
  // caption, the input's caption, the combo box that has none and so prints as null, and the empty
  // line of the group made with a null text.
  EXPECT_EQ(s.printed(), "Go\nGo\ntyped\nchanged\n(null)\n\n");
  // The script's string is freed by now, so the records are read directly. The menu's title and
  // item have no line in the printed output and are checked only here.
  EXPECT_STREQ(s.widget<buttonDef>("b")->text, "Go");
  EXPECT_STREQ(s.widget<menuDef>("mn")->items[0].text, "Go");
  EXPECT_STREQ(s.widget<menuDef>("mn")->title, "Go");
  EXPECT_STREQ(s.widget<groupDef>("g")->title, "") << "a null text is shown as empty";
}

// The expected text shows the format: a null handle gives the name and NULL on one line, a live
// one gives the name followed by its four bounds, one to a line.
TEST(ScriptGui, TheDebuggerCutsALongNameBetweenCharacters) {
  Scripted s(
      "vardef zkgButton b;\n"
      "funcdef void main(void) { b = zkgButtonNew(1, 2, 40, 20, \"Go\"); }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  // a two-byte letter straddles the 200 bytes shown
  const std::string kept(199, 'n'), name = kept + "\xc3\xa9" + "tail";
  // With 199 plain letters, byte 200 would be the first half of the two-byte letter. The cut
  // therefore falls back to 199 bytes, and neither half of the letter nor the tail may appear in
  // the two results.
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
    // The display function hands over a buffer that the caller must free with the toolkit's gFree,
    // so it is copied into a string for the comparison before it goes.
    gFree(text);
  }
}

// The show function always asks for four items, so a position past the end adds nothing between
// its commas: a list of three prints as three texts and one empty place.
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
      "  zkgSelectAddItem(s, 99, \"c\"); show(s); printInt(zkgSelectGetNthSelected(s, 0));\n"
      "  zkgSelectSetNthItem(s, 1, \"B\"); zkgSelectSetNthItem(s, 3, \"x\"); show(s);\n"
      "  zkgSelectSetNthItem(s, 0, \"A\"); zkgSelectSetNthItem(s, -1, \"y\");\n"
      "  zkgSelectAddItem(s, 1, \"m\"); show(s);\n"
      "  zkgSelectRmItem(s, 5); zkgSelectRmItem(s, 4); zkgSelectRmItem(s, -1); zkgSelectRmItem(s, 0);\n"
      "  show(s);\n"
      "  one = zkgSelectNew(0, 0, 50, 50, 0, 1);\n"
      "  zkgSelectAddItem(one, 0, \"only\"); zkgSelectRmItem(one, 0); show(one);\n"
      "  c = zkgComboNew(0, 0, 50, 20);\n"
      "  printInt(zkgComboGetSelected(c, 7));\n"
      "  zkgComboAddItem(c, 0, \"x\"); zkgComboAddItem(c, 1, \"y\");\n"
      "  printStr(zkgComboGetNthItem(c, 1));\n"
      "}\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  // The new list has minimum 1, so entry 0 is chosen even while the list is empty, and there is no
  // second entry (-1). Adding at -3 goes to the front and at 99 to the end, giving a, b, c.
  // Setting or removing outside the list does nothing. The combo box answers 0 for selection 7, as
  // it holds a single choice.
  EXPECT_EQ(s.printed(),
            "0\n-1\n1\n"
            "a,b,c,,\n0\n"
            "a,B,c,,\n"
            "A,m,B,c,\n"
            "m,B,c,,\n"
            ",,,,\n"
            "0\ny\n");
  // Functions of one kind ignore widgets of another.
  uint32_t button = zksZkgButtonNew(s.m, 0, 0, 1, 1, 0);
  // The handle is valid but names a button, so these functions must look at the widget's kind
  // before they read list fields. The refused answers differ by function: 0 for a count, -1 for a
  // position, 0 for a string handle, false for a state.
  EXPECT_EQ(zksZkgSelectGetNumSelected(s.m, button), 0);
  EXPECT_EQ(zksZkgSelectGetNthSelected(s.m, button, 0), -1);
  EXPECT_EQ(zksZkgComboGetSelected(s.m, button, 0), -1);
  EXPECT_EQ(zksZkgComboGetNthItem(s.m, button, 0), 0u);
  zksZkgSelectAddItem(s.m, button, 0, 0);
  EXPECT_FALSE(zksZkgRadioGetState(s.m, button));
  // Null lists and positions before the first item give nothing.
  EXPECT_EQ(zksZkgSelectGetNthSelected(s.m, 0, 0), -1);
  EXPECT_EQ(zksZkgComboGetNthItem(s.m, 0, 0), 0u);
  // These two return nothing to compare; the test is that they come back from a null widget
  // without touching memory.
  zksZkgSelectSetNthItem(s.m, 0, 0, 0);
  zksZkgSelectRmItem(s.m, 0, 0);
  uint32_t c = (uint32_t)zksZkgComboNew(s.m, 0, 0, 9, 9);
  zksZkgComboAddItem(s.m, c, 0, zksStrNewFromStr(s.m, "x"));
  EXPECT_EQ(zksZkgComboGetNthItem(s.m, c, -1), 0u);
}

// What the user chose in a combo box follows removed items.
TEST(ScriptGui, TheComboChoiceFollowsRemovedItems) {
  // The script is empty because the test needs only a machine with the library bound to it. The
  // library functions are then called from C++ with handles, just as the running script would
  // reach them.
  Scripted s("funcdef void main(void) { }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  // With the second of three items chosen, removing the first moves the choice down to 0, and
  // removing the chosen one keeps position 1, now the next item. If the chosen item was the last,
  // the choice steps back from 2 to 1. Positions -1 and 3 remove nothing, and an emptied box stays
  // at 0.
  const struct {
    int items, current, removed, expected;
  } cases[] = {
      {3, 1, 0, 0}, {3, 1, 1, 1}, {3, 1, 2, 1}, {3, 2, 2, 1}, {3, 1, -1, 1}, {3, 1, 3, 1}, {1, 0, 0, 0},
  };
  for (const auto &c : cases) {
    // The choice is written straight into the record after the items are added, in place of a
    // user's click, so that each row starts from a known position.
    uint32_t h = zksZkgComboNew(s.m, 0, 0, 50, 20);
    for (int i = 0; i < c.items; i++) zksZkgComboAddItem(s.m, h, i, zksStrNewFromStr(s.m, "i"));
    ((comboDef *)zksZkgObject(s.m, h))->current = c.current;
    zksZkgComboRmItem(s.m, h, c.removed);
    EXPECT_EQ(zksZkgComboGetSelected(s.m, h, 0), c.expected)
        << c.items << " items, " << c.current << " chosen, " << c.removed << " removed";
  }
}

// The copies of items count against the machine's heap limit as arrays do:
// a script that adds items without end is refused with its error and keeps
// what it has; removed items and freed widgets give their room back.
TEST(ScriptGui, ItemsPastTheHeapLimitAreRefusedWithTheScriptsError) {
  Scripted s("funcdef void main(void) { }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  // What one item costs the heap count: 1000 characters, the closing zero byte and one pointer in
  // the item array, so 1009 bytes where a pointer takes eight. If the library changes what it
  // counts for an item, this sum must follow.
  const int itemBytes = 1000 + 1 + (int)sizeof(char *);
  // Lists and combo boxes share the signatures of add, set and remove but differ in the arguments
  // of their constructors, so a captureless lambda levels that out and one loop body can test
  // both.
  const struct {
    const char *kind;
    uint32_t (*make)(scriptMachineDef *);
    void (*add)(scriptMachineDef *, uint32_t, int32_t, uint32_t);
    void (*set)(scriptMachineDef *, uint32_t, int32_t, uint32_t);
    void (*rm)(scriptMachineDef *, uint32_t, int32_t);
  } kinds[] = {
      {"select", [](scriptMachineDef *m) { return zksZkgSelectNew(m, 0, 0, 50, 50, 0, 1); }, zksZkgSelectAddItem,
       zksZkgSelectSetNthItem, zksZkgSelectRmItem},
      {"combo", [](scriptMachineDef *m) { return zksZkgComboNew(m, 0, 0, 50, 20); }, zksZkgComboAddItem,
       zksZkgComboSetNthItem, zksZkgComboRmItem},
  };
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.kind);
    // The widget goes into a window at once, so that freeing the window at the end of the round
    // also frees the widget with its items.
    uint32_t win = zksZkgWinNew(s.m), widget = k.make(s.m);
    zksZkgWinAddObject(s.m, win, widget);
    uint32_t item = zksStrNewFromStr(s.m, std::string(1000, 'i').c_str());
    uint32_t longer = zksStrNewFromStr(s.m, std::string(1001, 'L').c_str());
    // Read after the window, the widget and both strings exist, so what is added from here on is
    // the cost of the item copies alone.
    const int64_t before = s.m->cpu.heap.bytes;
    // Room for exactly three items: the fourth pass of the loop below must be refused, and
    // afterwards not one byte is left.
    s.m->cpu.heapLimit = before + 3 * itemBytes;
    for (int i = 0; i < 4; i++) k.add(s.m, widget, i, item);
    const zkgWidgetDataDef *d = (const zkgWidgetDataDef *)zksZkgObject(s.m, widget)->ownerWord;
    EXPECT_EQ(d->nbItems, 3);
    // The item array ends in a null pointer, which the refused item must not have overwritten.
    EXPECT_EQ(d->items[3], nullptr);
    k.set(s.m, 0, 0, longer);  // no widget: nothing counted, no error
    // The replacement is one character longer than the text it replaces, so it needs one byte more
    // than the full heap has. The old text of 1000 characters must survive the refusal.
    k.set(s.m, widget, 0, longer);
    EXPECT_EQ(strlen(d->items[0]), 1000u);
    // One line comes from the fourth item and one from the longer replacement. Reading the output
    // also empties it, which is why the check after the next replacement can expect an empty
    // string.
    EXPECT_EQ(s.printed(), "error: No memory left for another item\nerror: No memory left for another item\n");
    // Removing an item gives back its text and its pointer, so the same replacement that was just
    // refused now fits.
    k.rm(s.m, widget, 2);
    k.set(s.m, widget, 0, longer);
    EXPECT_EQ(strlen(d->items[0]), 1001u);
    EXPECT_EQ(s.printed(), "");
    // Two items remain and one of them is a character longer, hence the single extra byte.
    EXPECT_EQ(s.m->cpu.heap.bytes, before + 2 * itemBytes + 1);
    // Zero lifts the limit. Left in place, it would also apply to the strings and widgets the next
    // round makes.
    s.m->cpu.heapLimit = 0;
    zksZkgWinFree(s.m, win);
    EXPECT_EQ(s.m->cpu.heap.bytes, before);
  }
}

// Captions, menu items and copies of a menu as a submenu are counted against
// the heap as items are: one long string copied again and again is refused
// at the limit with the script's error, the widget left as it was, and
// every byte given back when the widgets go.
TEST(ScriptGui, CaptionsMenuItemsAndMenuCopiesPastTheHeapLimitAreRefused) {
  // Four kinds of copy run through the same steps: two copies fit, the third is refused with one
  // error, and the count returns to where it began. The kinds differ only in what a copy costs,
  // how it is made and how its success is recognised.
  Scripted s("funcdef void main(void) { }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  // The handles a round works with. There are three buttons because a caption replaces the one
  // before it: three copies into a single button would cost no more than one.
  struct Widgets {
    uint32_t win, menu, sub, small, buttons[3];
  };
  const int64_t text = 1000 + 1;
  // The cost of a caption is one byte less than the text with its closing zero, because the button
  // already holds an empty caption whose zero byte is counted: 1001 - 1 = 1000. A new widget pays
  // all 1001, a menu item adds its callback record, and a submenu copy adds the popup's record as
  // well.
  const struct {
    const char *kind;
    int64_t bytes;  // what a copy takes
    const char *error;
    void (*copy)(scriptMachineDef *, const Widgets &, int, uint32_t);
    bool (*copied)(scriptMachineDef *, const Widgets &, int);
  } kinds[] = {
      {"caption", text - 1, "No memory left for the caption",
       [](scriptMachineDef *m, const Widgets &w, int i, uint32_t str) { zksZkgObjSetCaption(m, w.buttons[i], str); },
       [](scriptMachineDef *m, const Widgets &w, int i) {
         return strlen(((buttonDef *)zksZkgObject(m, w.buttons[i]))->text) == 1000;
       }},
      {"new widget's caption", text, "No memory left for the caption",
       [](scriptMachineDef *m, const Widgets &w, int, uint32_t str) {
         // The new group is put into the window so that freeing the window releases it. Six
         // widgets exist beforehand, three menus and three buttons, so with two groups made the
         // count is 8: above 6 and 7, but not above 8, which marks the third as refused.
         zksZkgWinAddObject(m, w.win, zksZkgGroupNew(m, 0, 0, 9, 9, str));
       },
       [](scriptMachineDef *m, const Widgets &, int i) { return nbElem(zksZkgState(m)->widgets) > 6 + i; }},
      {"menu item", text + (int64_t)sizeof(scriptCallbackDef), "No memory left for another item",
       [](scriptMachineDef *m, const Widgets &w, int, uint32_t str) { zksZkgMenuAddItem(m, w.menu, str, 0); },
       [](scriptMachineDef *m, const Widgets &w, int i) {
         // The menu starts with three empty items, so two additions make five, and the test for
         // the third copy, more than five, fails.
         return ((menuDef *)zksZkgObject(m, w.menu))->nbItems > 3 + i;
       }},
      {"submenu copy", (int64_t)sizeof(popupMenuDef) + text + (int64_t)sizeof(scriptCallbackDef),
       "No memory left for a copy of the menu",
       [](scriptMachineDef *m, const Widgets &w, int i, uint32_t) { zksZkgMenuItemSetSubMenu(m, w.menu, i, w.sub); },
       [](scriptMachineDef *m, const Widgets &w, int i) {
         // The length of the text tells a new copy from an old one: the third item already has a
         // submenu, but its text is empty, so it does not pass for a copy of the large menu.
         const popupMenuDef *copy = ((menuDef *)zksZkgObject(m, w.menu))->items[i].subMenu;
         return copy && strlen(copy->items[0].text) == 1000;
       }},
  };
  // The state must exist before the rounds begin, since the check for new widgets reads its widget
  // list without testing for null.
  ASSERT_NE(zksZkgState(s.m), nullptr);
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.kind);
    // Taken before the two strings are made and compared after both are freed, so the strings must
    // balance out along with the widgets.
    const int64_t start = s.m->cpu.heap.bytes;
    uint32_t big = zksStrNewFromStr(s.m, std::string(1000, 'c').c_str()), none = zksStrNewFromStr(s.m, "");
    Widgets w = {zksZkgWinNew(s.m),
                 zksZkgMenuNew(s.m, 0, 0, 9, 9, none),
                 zksZkgMenuNew(s.m, 0, 0, 9, 9, none),
                 zksZkgMenuNew(s.m, 0, 0, 9, 9, none),
                 {}};
    zksZkgMenuAddItem(s.m, w.sub, big, 0);
    zksZkgMenuAddItem(s.m, w.small, none, 0);
    for (uint32_t &b : w.buttons) {
      b = zksZkgButtonNew(s.m, 0, 0, 9, 9, none);
      zksZkgMenuAddItem(s.m, w.menu, none, 0);
    }
    // The third item gets a submenu while there is still no limit. The refused copy must leave
    // this one attached, which is checked after the copies.
    zksZkgMenuItemSetSubMenu(s.m, w.menu, 2, w.small);
    for (uint32_t o : {w.menu, w.sub, w.small, w.buttons[0], w.buttons[1], w.buttons[2]})
      zksZkgWinAddObject(s.m, w.win, o);
    const int64_t before = s.m->cpu.heap.bytes;
    // Two and a half copies fit. For captions that is 2500 bytes over the starting count: two take
    // 2000 and the third would need 3000.
    s.m->cpu.heapLimit = before + 2 * k.bytes + k.bytes / 2;
    for (int i = 0; i < 3; i++) k.copy(s.m, w, i, big);
    EXPECT_TRUE(k.copied(s.m, w, 0));
    EXPECT_TRUE(k.copied(s.m, w, 1));
    EXPECT_FALSE(k.copied(s.m, w, 2));
    EXPECT_NE(((menuDef *)zksZkgObject(s.m, w.menu))->items[2].subMenu, nullptr) << "the submenu it had is kept";
    EXPECT_EQ(s.printed(), std::string("error: ") + k.error + "\n");
    // The refused third copy must not stay in the count, not even in part.
    EXPECT_EQ(s.m->cpu.heap.bytes, before + 2 * k.bytes);
    s.m->cpu.heapLimit = 0;
    // The items move up after each removal, so removing position 0 three times takes out the first
    // three. In the menu item round two more are left, and those go with the window.
    for (int i = 0; i < 3; i++) zksZkgMenuRmItem(s.m, w.menu, 0);  // removed items give back too
    zksZkgWinFree(s.m, w.win);
    zksStrFree(s.m, big);
    zksStrFree(s.m, none);
    EXPECT_EQ(s.m->cpu.heap.bytes, start);
  }
}

TEST(ScriptGui, ShapesBoundsAndDialogsWithoutButtons) {
  Scripted s("funcdef void main(void) { }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  // The three constructors make the same kind of record and differ only in its shape field. The
  // colour is given as red, green, blue and must arrive converted to the display's own value.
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
  // The maximum of -4 is raised to 1 first, and the minimum of 9 is then brought down to it.
  EXPECT_EQ(l->maxSelected, 1u);
  EXPECT_EQ(l->minSelected, 1u);
  l = (selectDef *)zksZkgObject(s.m, zksZkgSelectNew(s.m, 0, 0, 9, 9, -2, 3));
  EXPECT_EQ(l->minSelected, 0u);
  // With a minimum of 0 nothing is chosen in advance, unlike the list above whose minimum is 1.
  EXPECT_EQ(l->nbSelected, 0);
  ASSERT_NE(l->items, nullptr) << "an empty list of texts";
  EXPECT_EQ(l->items[0], nullptr);
  comboDef *combo = (comboDef *)zksZkgObject(s.m, zksZkgComboNew(s.m, 0, 0, 9, 9));
  ASSERT_NE(combo->items, nullptr);
  EXPECT_EQ(combo->items[0], nullptr);
  // Besides the lower bound of 1 there is an upper one of 65536: 40000 and 65536 are kept, while
  // 65537 is cut back to 65536.
  const struct {
    int32_t min, max;
    unsigned keptMax;
  } maxima[] = {{0, 0, 1}, {0, 40000, 40000}, {0, 1 << 16, 1 << 16}, {0, (1 << 16) + 1, 1 << 16}};
  for (const auto &c : maxima)
    EXPECT_EQ(((selectDef *)zksZkgObject(s.m, zksZkgSelectNew(s.m, 0, 0, 9, 9, c.min, c.max)))->maxSelected, c.keptMax)
        << c.max;
  // Two chosen from the start: the first two items.
  uint32_t two = zksZkgSelectNew(s.m, 0, 0, 9, 9, 2, 4);
  EXPECT_EQ(zksZkgSelectGetNthSelected(s.m, two, 0), 0);
  EXPECT_EQ(zksZkgSelectGetNthSelected(s.m, two, 1), 1);
  // A message without a first label shows nothing and answers -1.
  uint32_t empty = zksStrNewFromStr(s.m, "");
  // An empty first label is treated like a null one, so both calls must return at once. A dialog
  // opened here would have no button to end it.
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
  // Only the bar that has no size of its own and sits in the shown window takes the 300 of that
  // window. The second keeps its 1 by 5, the third is in a window that is never shown, and the
  // group stays at zero because the rule is for menu bars alone.
  const struct {
    const char *name;
    int width, height;
  } cases[] = {
      {"spans", 300, lineHeight + 7},  // at the window's top left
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
  EXPECT_EQ(s.widget("spans")->x, 0);
  EXPECT_EQ(s.widget("spans")->y, 0);
}

TEST(ScriptGui, SelectedEntriesFollowRemovedItems) {
  Scripted s("funcdef void main(void) { }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  // In the first row entries 1 and 3 are chosen and item 1 goes: its entry is dropped and 3
  // becomes 2. Where dropping the entry would leave fewer than the minimum, it is kept instead, as
  // in the row with minimum 2, where entries 0 and 1 both stay.
  const struct {
    int items, min;
    std::vector<int> chosen;
    int removed;
    std::vector<int> expected;
  } cases[] = {
      {4, 1, {1, 3}, 1, {2}},                          // the removed item's entry goes, the next moves down
      {4, 0, {0, 3}, 1, {0, 2}},                       // entries of other items stay
      {5, 0, {1, 3}, 0, {0, 2}}, {4, 1, {1}, 1, {1}},  // the last entry stays (min 1), on the item now there
      {3, 1, {2}, 2, {1}},                             // ... or on the new last item
      {4, 2, {0, 1}, 1, {0, 1}},                       // two must stay chosen
      {1, 1, {0}, 0, {0}},                             // no item left
      {4, 0, {1}, -1, {1}},                            // nothing removed
      {4, 0, {1}, 4, {1}},
  };
  for (const auto &c : cases) {
    uint32_t h = zksZkgSelectNew(s.m, 0, 0, 50, 50, c.min, 5);
    for (int i = 0; i < c.items; i++) zksZkgSelectAddItem(s.m, h, i, zksStrNewFromStr(s.m, "i"));
    selectDef *l = (selectDef *)zksZkgObject(s.m, h);
    // The list owns its array of chosen positions, so the replacement comes from the toolkit's
    // allocator, and the count below must match its length. The vector's own memory could not be
    // handed over.
    gFree(l->selected);
    l->selected = (int *)gMalloc((int)(c.chosen.size() * sizeof(int)));
    memcpy(l->selected, c.chosen.data(), c.chosen.size() * sizeof(int));
    l->nbSelected = (int)c.chosen.size();
    zksZkgSelectRmItem(s.m, h, c.removed);
    std::vector<int> left;
    // The result is read through the library's functions rather than from the array, since the
    // removal may have changed both the array and the count.
    for (int k = 0; k < zksZkgSelectGetNumSelected(s.m, h); k++) left.push_back(zksZkgSelectGetNthSelected(s.m, h, k));
    EXPECT_EQ(left, c.expected) << c.items << " items, min " << c.min << ", " << c.removed << " removed";
  }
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

// The toolkit calls plain C function pointers in the widget records. The test calls the same
// pointers by hand and checks which script function ran, what it received and what came back.
TEST(ScriptGui, DispatchersRunTheAttachedFunctions) {
  Scripted s(kCallbacks);
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  buttonDef *go = s.widget<buttonDef>("go");
  buttonDef *quiet = s.widget<buttonDef>("quiet");
  ASSERT_TRUE(go && quiet);
  // The answer is written into the script's global from outside, so one script function can return
  // both values.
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
  // The answer is still 0 from the loop above, so this 0 comes from the script. The change
  // function of the input that has only an Enter function answered 1 and printed nothing, as none
  // is attached to it.
  EXPECT_EQ(both->enterCallback(both), 0);
  EXPECT_EQ(s.printed(), "mod\nmodOnly\nboth\n");

  grUserDef *user = s.widget<grUserDef>("user");
  *s.globalAdr("answer") = 1;
  user->drawFn(user);
  // Event 4 is the one the script compares with zkgEvLButtonDown. The character k arrives as its
  // code 107, and the last number, 40, is the widget's height, which shows that the widget itself
  // was passed along.
  EXPECT_EQ(user->eventFn(4, 11, 12, 'k', user), 1);
  // Not in a window, the widget has nowhere to draw: only the event runs.
  EXPECT_EQ(s.printed(), "secondary down\n11\n12\n107\n40\n") << "event, x, y, key, widget in order";
  grUserDef *plain = s.widget<grUserDef>("plain");
  plain->drawFn(plain);
  EXPECT_EQ(plain->eventFn(0, 1, 1, 0, plain), 1) << "a user widget without functions lets the loop go on";

  // A callback stopped by its budget lets the loop go on.
  buttonDef *stuck = s.widget<buttonDef>("stuck");
  // The attached function loops forever, so only the budget ends it. It is set back to the default
  // afterwards, otherwise later calls would run under the small one.
  zkScriptSetBudget(s.m, 100000);
  EXPECT_EQ(stuck->callback(stuck), 1);
  zkScriptSetBudget(s.m, RM_DEFAULT_BUDGET);
}

// The order of the steps matters: the early checks need the full menu of 64 items, and the later
// ones depend on which items have been removed by then.
TEST(ScriptGui, MenuItemsRunWithTheirMenuAlsoInsideASubmenu) {
  Scripted s(kCallbacks);
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  menuDef *file = s.widget<menuDef>("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->nbItems, MENU_MAX_ITEMS) << "items past 64 are not added";
  EXPECT_EQ(file->items[2].kind, MENU_ITEM_DISABLED);
  EXPECT_EQ(file->items[3].kind, MENU_ITEM_MARKED);
  const uint32_t fileMenu = (uint32_t)s.global("file");
  for (int32_t unknown : {-1, 4, 9}) {
    zksZkgMenuItemState(s.m, fileMenu, 2, unknown);
    EXPECT_EQ(file->items[2].kind, MENU_ITEM_DISABLED) << "an unknown state changes nothing: " << unknown;
  }
  zksZkgMenuItemState(s.m, fileMenu, 0, 2);
  EXPECT_EQ(file->items[0].kind, MENU_ITEM_CHECKED) << "the first item";
  zksZkgMenuItemState(s.m, fileMenu, 0, 0);
  EXPECT_EQ(file->items[0].kind, 0) << "enabled again";
  // Items outside the menu, a null menu, or a menu that is open: nothing.
  const menuDef before = *file;
  // The menu is full, so MENU_MAX_ITEMS is the first position past its end and -1 the last one
  // before its start. None of the calls from here to the comparison may change the record.
  zksZkgMenuItemState(s.m, fileMenu, -1, 1);
  zksZkgMenuItemState(s.m, fileMenu, MENU_MAX_ITEMS, 1);
  zksZkgMenuItemState(s.m, 0, 0, 1);
  zksZkgMenuRmItem(s.m, fileMenu, -1);
  zksZkgMenuRmItem(s.m, fileMenu, MENU_MAX_ITEMS);
  zksZkgMenuRmItem(s.m, 0, 0);
  zksZkgMenuItemSetSubMenu(s.m, fileMenu, -1, (uint32_t)s.global("older"));
  zksZkgMenuItemSetSubMenu(s.m, fileMenu, MENU_MAX_ITEMS, (uint32_t)s.global("older"));
  zksZkgMenuItemSetSubMenu(s.m, 0, 0, (uint32_t)s.global("older"));
  zksZkgMenuItemSetSubMenu(s.m, fileMenu, 0, 0);
  // The flag is set by hand to stand for a menu on screen, whose items must not be removed or
  // replaced, and cleared again so that the record can equal the copy taken before.
  file->open = 1;
  zksZkgMenuRmItem(s.m, fileMenu, 0);
  zksZkgMenuItemSetSubMenu(s.m, fileMenu, 0, (uint32_t)s.global("older"));
  file->open = 0;
  EXPECT_EQ(memcmp(&before, file, sizeof before), 0);

  file->current = 5;
  // An item's function receives only its menu and finds the chosen item through the current
  // position, so that is set first. The answer global was never set, hence 0.
  EXPECT_EQ(file->items[5].callback(file), 0);
  popupMenuDef *sub = file->items[1].subMenu;
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->nbItems, 2);
  EXPECT_STREQ(sub->items[1].text, "two");
  sub->current = 1;
  EXPECT_EQ(sub->items[1].callback(sub), 0);
  // The item chosen in the submenu reports Recent, its own menu, and not File, which the submenu
  // hangs from.
  EXPECT_EQ(s.printed(), "File\nRecent\n");

  // The copy of Recent shares the copy of Older that Recent's first item
  // owns: removing that item must clear the copy's reference too.
  ASSERT_NE(sub->items[0].subMenu, nullptr);
  zksZkgMenuRmItem(s.m, (uint32_t)s.global("recent"), 0);
  EXPECT_EQ(sub->items[0].subMenu, nullptr);

  // Removing an item frees its submenu; the rest move up.
  zksZkgMenuRmItem(s.m, (uint32_t)s.global("file"), 1);
  EXPECT_EQ(file->nbItems, MENU_MAX_ITEMS - 1);
  // The disabled item stood at position 2 and has moved up to 1, the place of the item that had
  // the submenu; the submenu's pointer must not stay behind there.
  EXPECT_EQ(file->items[1].kind, MENU_ITEM_DISABLED);
  EXPECT_EQ(file->items[1].subMenu, nullptr);
  // The last item removed while it is the current one: the new last is.
  file->current = file->nbItems - 1;
  // 63 items are left and position 62 is current. Once it is removed, 62 items remain and the
  // current position must become 61, or it would point past the end.
  zksZkgMenuRmItem(s.m, fileMenu, file->nbItems - 1);
  EXPECT_EQ(file->nbItems, MENU_MAX_ITEMS - 2);
  EXPECT_EQ(file->current, file->nbItems - 1);

  // Replacing a submenu: the copies that shared the old one forget it.
  const uint32_t recentMenu = (uint32_t)s.global("recent"), olderMenu = (uint32_t)s.global("older");
  // Recent has only its item "two" left, now at position 0. It gets Older as a submenu again, and
  // File then takes a fresh copy of Recent that shares it.
  zksZkgMenuItemSetSubMenu(s.m, recentMenu, 0, olderMenu);
  zksZkgMenuItemSetSubMenu(s.m, fileMenu, 1, recentMenu);
  popupMenuDef *shared = file->items[1].subMenu;
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(shared->items[0].subMenu, nullptr);
  // Setting the same menu again still replaces the copy, so the pointer in File's copy of Recent
  // must be cleared although the menu chosen is the same one.
  zksZkgMenuItemSetSubMenu(s.m, recentMenu, 0, olderMenu);
  EXPECT_EQ(shared->items[0].subMenu, nullptr);
  // A menu without items as the submenu: the item has none.
  zksZkgMenuItemSetSubMenu(s.m, recentMenu, 0, zksZkgMenuNew(s.m, 0, 0, 9, 9, 0));
  EXPECT_EQ(s.widget<menuDef>("recent")->items[0].subMenu, nullptr);

  // A menu bar holds a menu once, and not one that sits in a window.
  uint32_t bar = zksZkgMenuBarNew(s.m, 4), win = zksZkgWinNew(s.m);
  zksZkgWinAddObject(s.m, win, olderMenu);
  zksZkgMenuBarAddMenu(s.m, bar, recentMenu);
  zksZkgMenuBarAddMenu(s.m, bar, recentMenu);
  zksZkgMenuBarAddMenu(s.m, bar, olderMenu);
  zksZkgMenuBarAddMenu(s.m, bar, 0);
  zksZkgMenuBarAddMenu(s.m, 0, recentMenu);
  // Of the five calls only the first counts: the others add the same menu again, a menu already in
  // a window, a null menu, and a menu to a null bar.
  EXPECT_EQ(menuBarNbMenus((menuBarDef *)zksZkgObject(s.m, bar)), 1);
  const menuDef recentBefore = *s.widget<menuDef>("recent");
  zksZkgMenuBarAddMenu(s.m, recentMenu, zksZkgMenuNew(s.m, 0, 0, 9, 9, 0));
  EXPECT_EQ(memcmp(&recentBefore, s.widget<menuDef>("recent"), sizeof recentBefore), 0) << "a menu is no bar";
}

TEST(ScriptGui, DisablingActsOnRadiosInputsAndPromptsOnly) {
  Scripted s(std::string(kCallbacks) +
             "funcdef void enable(bool state) {\n"
             "  zkgObjEnabled(go, state); zkgObjEnabled(r, state);\n"
             "  zkgObjEnabled(both, state); zkgObjEnabled(p, state);\n"
             "}\n"
             "funcdef void off(void) { enable(false); }\n"
             "funcdef void on(void) { enable(true); }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  s.call();
  buttonDef *go = s.widget<buttonDef>("go");
  // A copy of the whole record lets the later comparisons notice a change in any field of the
  // button, not just in those one would think of checking.
  const buttonDef before = *go;
  s.call("off");
  EXPECT_EQ(s.widget<radioDef>("r")->readOnly, 1);
  EXPECT_EQ(s.widget<inputDef>("both")->editable, 0);
  EXPECT_EQ(s.widget<promptDef>("p")->style, 1) << "drawn engraved";
  EXPECT_EQ(memcmp(&before, go, sizeof before), 0) << "a button stays as it is";
  // The 0 proves that the script function ran, because its answer is still unset. A button with no
  // function to run would have answered 1.
  EXPECT_EQ(go->callback(go), 0) << "a button stays active";
  s.call("on");
  EXPECT_EQ(s.widget<radioDef>("r")->readOnly, 0);
  EXPECT_EQ(s.widget<inputDef>("both")->editable, 1);
  EXPECT_EQ(s.widget<promptDef>("p")->style, 0);
  EXPECT_EQ(memcmp(&before, go, sizeof before), 0);
}

// A radio's state, and a new text of an input with its caret inside it;
// the functions of one kind leave a widget of another as it is.
TEST(ScriptGui, RadioStatesAndInputTextsStayWithTheirKinds) {
  // The checks compare whole records before and after a call that does not fit the widget, so a
  // write through the wrong record type would show up as changed bytes.
  Scripted s("funcdef void main(void) { }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  uint32_t on = zksZkgRadioNew(s.m, 0, 0, 9, 9, 0, true);
  EXPECT_TRUE(zksZkgRadioGetState(s.m, on));
  zksZkgRadioSetState(s.m, on, false);
  EXPECT_FALSE(zksZkgRadioGetState(s.m, on));
  zksZkgRadioSetState(s.m, 0, true);

  uint32_t combo = zksZkgComboNew(s.m, 0, 0, 9, 9), button = zksZkgButtonNew(s.m, 0, 0, 9, 9, 0);
  const comboDef comboBefore = *(comboDef *)zksZkgObject(s.m, combo);
  const buttonDef buttonBefore = *(buttonDef *)zksZkgObject(s.m, button);
  zksZkgObjSetCaption(s.m, combo, zksStrNewFromStr(s.m, "no caption"));
  zksZkgRadioSetState(s.m, button, true);
  EXPECT_EQ(memcmp(&comboBefore, zksZkgObject(s.m, combo), sizeof comboBefore), 0);
  EXPECT_EQ(memcmp(&buttonBefore, zksZkgObject(s.m, button), sizeof buttonBefore), 0);
  EXPECT_EQ(zksZkgObjGetCaption(s.m, combo), 0u) << "a combo box has no caption";
  EXPECT_EQ(zksZkgObjGetCaption(s.m, 0), 0u);
  // A null text or widget: nothing.
  zksZkgObjSetCaption(s.m, button, 0);
  zksZkgObjSetCaption(s.m, 0, zksStrNewFromStr(s.m, "none"));
  EXPECT_EQ(memcmp(&buttonBefore, zksZkgObject(s.m, button), sizeof buttonBefore), 0);

  // The caret and the first column shown of "abcdef", then "ab".
  const struct {
    // The new text has length 2. A caret beyond it is pulled back to 2, one inside it stays. A
    // first column of 3 lies past the end and returns to 0, while 2, just behind the last letter,
    // and 1 are kept.
    int cursor, scroll, cursorAfter, scrollAfter;
  } carets[] = {{6, 0, 2, 0}, {3, 0, 2, 0}, {2, 0, 2, 0}, {1, 0, 1, 0}, {0, 3, 0, 0}, {0, 2, 0, 2}, {0, 1, 0, 1}};
  for (const auto &c : carets) {
    uint32_t h = zksZkgInputNew(s.m, 0, 0, 90, 20, zksStrNewFromStr(s.m, "abcdef"));
    inputDef *in = (inputDef *)zksZkgObject(s.m, h);
    // Both fields are set before the caption changes, because it is the change of text that must
    // bring them back into range.
    in->cursor = c.cursor;
    in->scroll = c.scroll;
    zksZkgObjSetCaption(s.m, h, zksStrNewFromStr(s.m, "ab"));
    EXPECT_EQ(in->cursor, c.cursorAfter) << "caret at " << c.cursor;
    EXPECT_EQ(in->scroll, c.scrollAfter) << "shown from " << c.scroll;
  }
}

TEST(ScriptGui, HostileScriptsGetNullsAndLeaveNothing) {
  // The result is a text naming what is still allocated, so an empty one means that nothing
  // remained, and a failure shows what did.
  EXPECT_EQ(zksguitest::libraryBlocksLeft([] { hostileScript(); }), "");
}

// The script misuses handles first, then the test runs a callback that frees its own window, and
// releasing the machine comes last. The callback step needs the window still alive after main,
// which is why main never frees it.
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
      "  w.addObj(close); w.addObj(close); zkgObjSetCaption(close, \"shut\");\n"
      "  zkgObjSetCaption(close, \"close\"); zkgObjEnabled(NULL, false);\n"
      "  zkgObjSetObjModifyCallback(NULL, NULL);\n"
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
  // The first two lines come from a button whose window was freed: no caption, width 0. The third
  // shows that adding a button to a second window has no effect, since freeing the first window
  // took the button with it.
  EXPECT_EQ(s.printed(), "(null)\n0\n(null)\n") << "a freed window's widgets are gone, a widget lives in one window";
  // Two sizes were tried, a width of 0 and 100000 by 100000, and neither may have opened the
  // window.
  EXPECT_EQ(zksZkgWindow(s.m, (uint32_t)s.global("w"))->isOpen, 0) << "no window of a bad size";
  EXPECT_EQ(zksZkgWindow(s.m, (uint32_t)s.global("w"))->popup, nullptr) << "no popup in a closed window";
  // The button frees its own window from its callback: the records stay
  // until the toolkit is done with them.
  buttonDef *close = s.widget<buttonDef>("close");
  // The record's address has to be taken before the callback runs, since the handle leads to
  // nothing afterwards.
  ASSERT_NE(close, nullptr);
  // The script function frees the window twice and still returns true, so the second call on the
  // dead handle must be ignored.
  EXPECT_EQ(close->callback(close), 1);
  EXPECT_EQ(close->type, grButton) << "still readable after its callback freed it";
  // The handle dies at once although the record stays readable, so a script cannot reach the
  // button any more while the toolkit still can.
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
