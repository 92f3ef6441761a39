// Tool scripts: the menu entries of create-object and modifier scripts, the
// parameter panel built from "params" with a row per kind, each change
// written back and followed by zkmMain, finishing, reloading the running
// tool, and hostile tool scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3dmodcmd.h"
#include "grcombo.h"
#include "grinput.h"
#include "grmenu.h"
#include "grradio.h"
#include "grstatic.h"
#include "modlog.h"
#include "scenetest.h"
#include "zkmbind.h"
#include "zksrst.h"

// The library links the port layer, whose logic entry is the program's;
// these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

// Kept to the box texts, which load prints when a script is refused.
std::vector<std::string> boxes;

// A scene with one selected grid object; scripts registered from a
// temporary folder; everything released at the end.
class ScriptTool : public SceneTest {
 protected:
  TempDir dir;
  int64_t savedBudget = modelerScriptInitBudget;
  editObj3dDef *object = nullptr;
  popupMenuDef menu = popupMenuDef();

  void SetUp() override {
    // The base sets the scene up first; the hook, the budget and the object below are laid over
    // it.
    SceneTest::SetUp();
    boxes.clear();
    edit3dHooks.displayWarningMsg = [](const char *, const char *text, const char *, const char *, const char *) {
      boxes.push_back(text);
      return 1;
    };
    modelerScriptInitBudget = 1 << 20;
    object = addObject(gridMesh(1, 1), "plate");
  }
  void TearDown() override {
    // A test may end with its tool running. The panel goes before the scripts, because its entries
    // point into a script's machine, and scriptTool is emptied so that it does not name a released
    // record.
    if (edit3d.scriptTool) paramsScriptFree();
    edit3d.scriptTool = nullptr;
    unregisterAllScripts();
    modelerScriptInitBudget = savedBudget;
    SceneTest::TearDown();
  }
  // Writes, registers and lists a script, which then belongs to the list and is released by
  // TearDown. The newest one is at the front.
  modelerScriptDef *load(const std::string &name, const std::string &source) {
    EXPECT_TRUE(writeFile(dir.file(name), source));
    modelerScriptDef *s = registerScriptFile(dir.file(name).c_str());
    EXPECT_NE(s, nullptr) << (boxes.empty() ? "" : boxes.back());
    modelerScriptListAdd(s);
    return s;
  }
  // Chooses the script's entry as the menu does.
  void choose(modelerScriptDef *s) {
    // The script travels as the item's data and current says which item was picked. The callback
    // returns 1 whether it starts a tool, runs a script or refuses, so tests judge the outcome by
    // edit3d.
    menu.items[0] = {"script", MENU_ITEM_NORMAL, modelerScriptMenuCallback, s, nullptr};
    menu.nbItems = 1;
    menu.current = 0;
    EXPECT_EQ(modelerScriptMenuCallback(&menu), 1);
  }
  // Gives the raw word of the global: a float comes as its bits and a string as the value
  // zksStrText turns into text. An unknown name fails the test, so its 0 is not mistaken for a
  // value.
  static int32_t global(modelerScriptDef *s, const char *name) {
    for (int n = 0; n < zkScriptNumGlobalVariables(s->machine); n++)
      if (!strcmp(zkScriptGetGlobalVariableName(s->machine, n), name))
        return *zkScriptGetGlobalVariableAdr(s->machine, n);
    ADD_FAILURE() << "no global " << name;
    return 0;
  }
  // A copy of the list in panel order. The pointers hold until the panel is freed or rebuilt,
  // after which entries must be called again.
  static std::vector<paramsScriptEntryDef *> entries() {
    std::vector<paramsScriptEntryDef *> out;
    for (listDef *n = paramsScriptEntries; n; n = n->next) out.push_back((paramsScriptEntryDef *)n->element);
    return out;
  }
};

// A modifier whose parameters use every panel kind; zkmMain counts its
// runs and copies the values into globals.
const char *const kModifier =
    "vardef zkmParamDef params[7];\n"
    "vardef int runs, closes, b, i, choice, combo; vardef float f; vardef string s;\n"
    "funcdef zkmScriptType zkmGetScriptType(void) { return zkmModifierScript; }\n"
    "funcdef void zkmInit(void) {\n"
    "  params[0].type = zkmParamBoolType; params[0].name = stringDup(\"Flag\"); params[0].boolValue = true;\n"
    "  params[1].type = zkmParamIntType; params[1].name = stringDup(\"Count\"); params[1].intValue = 3;\n"
    "  params[2].type = zkmParamFloatType; params[2].name = stringDup(\"Size\"); params[2].floatValue = 1.5;\n"
    "  params[3].type = zkmParamStringType; params[3].name = stringDup(\"Label\");\n"
    "  params[3].stringValue = stringDup(\"abc\");\n"
    "  params[4].type = zkmParamChoiceType; params[4].selectOptions = stringDup(\"x\\ny\");\n"
    "  params[4].selectedValue = 1;\n"
    "  params[5].type = zkmParamComboType; params[5].name = stringDup(\"Axis\");\n"
    "  params[5].selectOptions = stringDup(\"a\\nb\\nc\"); params[5].selectedValue = 9;\n"
    "  params[6].type = zkmParamColorType; params[6].name = stringDup(\"Tint\");\n"
    "}\n"
    "funcdef void zkmMain(void) {\n"
    "  runs = runs + 1;\n"
    "  if (params[0].boolValue) b = 1; else b = 0;\n"
    "  i = params[1].intValue; f = params[2].floatValue; s = params[3].stringValue;\n"
    "  choice = params[4].selectedValue; combo = params[5].selectedValue;\n"
    "}\n"
    "funcdef void zkmClose(void) { closes = closes + 1; }\n";

TEST_F(ScriptTool, TheModifierPanelHasARowPerKindAndEveryChangeRunsMain) {
  modelerScriptDef *script = load("twist.zks", kModifier);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(modeler3dScriptNumParams(script), 7);
  int undoBefore = edit3d.undoCount;
  // Kept to prove below that the object was not a mesh from the start, without which the change to
  // CSG_MESH would show nothing.
  const int kindBefore = object->csg3d.id;
  choose(script);
  EXPECT_EQ(edit3d.scriptTool, script);
  EXPECT_EQ(edit3d.action, actionScriptModifier);
  // Choosing a modifier takes one undo step, even though zkmMain has changed no geometry.
  EXPECT_EQ(edit3d.undoCount, undoBefore + 1);
  EXPECT_EQ(object->csg3d.id, CSG_MESH) << "its history becomes an edited mesh";
  EXPECT_EQ(object->csg3d.changeAction, 0);
  ASSERT_NE(kindBefore, CSG_MESH);
  paramsPanelDef *panel = paramsScriptInit(script);
  ASSERT_NE(panel, nullptr);
  paramsScriptEntryDef *first = entries()[0];
  // A second call for the same script gives back the same panel and the same entries, so widget
  // pointers held by a caller stay good.
  EXPECT_EQ(paramsScriptInit(script), panel) << "a built panel is kept";
  EXPECT_EQ(entries()[0], first);
  std::vector<paramsScriptEntryDef *> e = entries();
  ASSERT_EQ(e.size(), 7u);
  // One row for the check box, two each for the int, float, string, choice and combo, none for the
  // colour: 1 + 5 * 2 = 11.
  EXPECT_EQ(panel->grid.nbRows, 11) << "the check box alone, prompt and input for five, none for a colour";
  EXPECT_EQ(panel->grid.nbColumns, 1);
  EXPECT_GT(panel->grid.width, 0);
  EXPECT_STREQ(panel->drop.title, "Script") << "no string resource";
  EXPECT_GE(panel->drop.panelHeight, panel->grid.y + panel->grid.height) << "the panel holds the grid";
  // A check box shows the parameter's name as its own text, so it has no separate prompt.
  EXPECT_EQ(e[0]->prompt, nullptr);
  EXPECT_STREQ(((radioDef *)e[0]->input)->text, "Flag");
  EXPECT_EQ(((radioDef *)e[0]->input)->checked, 1);
  EXPECT_STREQ(((promptDef *)e[1]->prompt)->text, "Count");
  const intInputDef *count = (intInputDef *)e[1]->input;
  EXPECT_EQ(count->value, 3);
  EXPECT_STREQ(count->text, "3");
  EXPECT_EQ(count->editable, 1);
  EXPECT_EQ(count->reformat, 1) << "shown as a number again after an edit";
  const ffvalInputDef *size = (ffvalInputDef *)e[2]->input;
  EXPECT_EQ(size->value, 1.5f);
  EXPECT_EQ(size->step, 0.1f);
  EXPECT_EQ(size->editable, 1);
  EXPECT_EQ(size->reformat, 1);
  EXPECT_EQ(((inputDef *)e[3]->input)->editable, 1);
  EXPECT_STREQ(((optionDef *)e[4]->input)->choices[0], "x");
  EXPECT_STREQ(((optionDef *)e[4]->input)->choices[1], "y");
  EXPECT_STREQ(((comboDef *)e[5]->input)->items[2], "c");
  // params[4] is the one parameter that zkmInit gives no name.
  EXPECT_STREQ(e[4]->name, "Undefined");
  EXPECT_EQ(((optionDef *)e[4]->input)->nbChoices, 2);
  EXPECT_EQ(((optionDef *)e[4]->input)->selected, 1);
  EXPECT_EQ(e[4]->input->height, 32);
  // zkmInit asks for index 9 while the options are a, b and c, so the panel falls back to the
  // first.
  EXPECT_EQ(((comboDef *)e[5]->input)->current, 0) << "an index past the options";
  EXPECT_EQ(e[6]->input, nullptr);
  EXPECT_STREQ(((inputDef *)e[3]->input)->text, "abc");

  // Each row sets the widget's field as a user's edit would, then fetches the callback through the
  // widget's real type, since the entry holds it as a plain grObjDef. The global is the one
  // zkmMain copies that parameter into.
  struct {
    const char *what;
    void (*change)(std::vector<paramsScriptEntryDef *> &);
    grCallbackFn (*callbackOf)(grObjDef *);
    int entry;
    const char *global;
    int32_t expected;
  } changes[] = {
      {"bool", [](auto &v) { ((radioDef *)v[0]->input)->checked = 0; },
       [](grObjDef *o) { return ((radioDef *)o)->callback; }, 0, "b", 0},
      {"int", [](auto &v) { ((intInputDef *)v[1]->input)->value = 42; },
       [](grObjDef *o) { return ((intInputDef *)o)->callback; }, 1, "i", 42},
      {"float", [](auto &v) { ((ffvalInputDef *)v[2]->input)->value = 2.5f; },
       [](grObjDef *o) { return ((ffvalInputDef *)o)->callback; }, 2, "f", zksToWord(2.5f)},
      {"choice", [](auto &v) { ((optionDef *)v[4]->input)->selected = 0; },
       [](grObjDef *o) { return ((optionDef *)o)->callback; }, 4, "choice", 0},
      {"combo", [](auto &v) { ((comboDef *)v[5]->input)->current = 2; },
       [](grObjDef *o) { return ((comboDef *)o)->callback; }, 5, "combo", 2},
  };
  for (auto &c : changes) {
    SCOPED_TRACE(c.what);
    // Read before the edit, so the check below shows that one callback runs zkmMain exactly once.
    int runs = global(script, "runs");
    c.change(e);
    grObjDef *input = e[c.entry]->input;
    // Setting the field changes only the widget. The callback carries the value into the script's
    // parameter and then runs zkmMain, whose copy proves that the order was right.
    EXPECT_EQ(c.callbackOf(input)(input), 1);
    EXPECT_EQ(global(script, "runs"), runs + 1);
    EXPECT_EQ(global(script, c.global), c.expected);
  }
  ((radioDef *)e[0]->input)->checked = 1;
  ((radioDef *)e[0]->input)->callback(e[0]->input);
  // Word 3 of a parameter record is its boolValue. The loop above only stored 0, so this covers
  // the other value, and it must be 1 exactly.
  EXPECT_EQ(modeler3dScriptAdrParams(script)[3], 1) << "a checked box is the word 1";
  // A string is taken over when Enter is pressed, so it is tested through enterCallback and not in
  // the table above. The global then names a text in the script's machine, which has to be looked
  // up.
  snprintf(((inputDef *)e[3]->input)->text, GR_INPUT_SIZE, "%s", "written");
  ((inputDef *)e[3]->input)->enterCallback(e[3]->input);
  EXPECT_STREQ(zksStrText(script->machine, (uint32_t)global(script, "s")), "written");

  // Finishing runs zkmClose once, clears the tool and frees the panel, so the pointers in e must
  // not be used from here on. The script stays registered and its globals can still be read.
  EXPECT_EQ(scriptToolFinishCallback(nullptr), 1);
  EXPECT_EQ(global(script, "closes"), 1);
  EXPECT_EQ(edit3d.scriptTool, nullptr);
  EXPECT_EQ(edit3d.action, 0);
  EXPECT_FALSE(paramsScript.built);
  EXPECT_EQ(paramsScriptEntries, nullptr);
  // With no tool running, cancel still returns 1 but must not run zkmClose a second time.
  EXPECT_EQ(scriptToolCancelCallback(nullptr), 1) << "no tool running";
  EXPECT_EQ(global(script, "closes"), 1);
}

// Parameters at their edges: kinds outside 0..9, one parameter alone, a
// choice of more lines than an option holds, a combo's index at its count
// and within it.
TEST_F(ScriptTool, ParametersAtTheirEdgesGetTheirWidgets) {
  // Written before load, because the resources are read when the script is registered.
  ASSERT_TRUE(writeFile(dir.file("edges.rc"), "edgesName s= Edge tool\n"));
  std::string lines;
  // The loop runs to OPTION_MAX_CHOICES inclusive, one option more than fit. The doubled backslash
  // leaves the newline escape for the script's compiler, and the last option gets no separator,
  // which would add an empty one.
  for (int i = 0; i <= OPTION_MAX_CHOICES; i++)
    lines += "o" + std::to_string(i) + (i < OPTION_MAX_CHOICES ? "\\n" : "");
  modelerScriptDef *script =
      load("edges.zks",
           "vardef zkmParamDef params[5];\n"
           "funcdef zkmScriptType zkmGetScriptType(void) { return zkmModifierScript; }\n"
           "funcdef string zkmGetScriptStringRc(void) { return stringDup(\"edgesName\"); }\n"
           "funcdef void zkmInit(void) {\n"
           "  params[0].type = zkmParamBoolType; params[1].type = zkmParamBoolType;\n"
           "  params[2].type = zkmParamChoiceType; params[2].selectOptions = stringDup(\"" +
               lines +
               "\");\n"
               "  params[2].selectedValue = 65;\n"
               "  params[3].type = zkmParamComboType; params[3].selectOptions = stringDup(\"a\\nb\");\n"
               "  params[3].selectedValue = 2;\n"
               "  params[4].type = zkmParamComboType; params[4].selectOptions = stringDup(\"a\\nb\");\n"
               "  params[4].selectedValue = 1;\n"
               "}\n"
               "funcdef void zkmMain(void) { }\n");
  ASSERT_NE(script, nullptr);
  // Chosen before the kinds are overwritten, as choosing runs zkmInit, which would set them again.
  // The panel is built afterwards and so meets the odd kinds.
  choose(script);
  // Kinds no script can write: below 0 and past 9.
  modeler3dScriptAdrParams(script)[0] = -1;
  // A parameter record is 12 words with its type first, so word 12 is the type of params[1].
  modeler3dScriptAdrParams(script)[12] = 10;
  paramsPanelDef *panel = paramsScriptInit(script);
  ASSERT_NE(panel, nullptr);
  std::vector<paramsScriptEntryDef *> e = entries();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_STREQ(panel->drop.title, "Edge tool") << "titled with the string resource";
  EXPECT_EQ(e[0]->prompt, nullptr) << "a kind below 0";
  EXPECT_EQ(e[0]->input, nullptr);
  EXPECT_EQ(e[1]->input, nullptr) << "a kind past 9";
  // The two unknown kinds take no row; the choice and the two combos take a prompt and an input
  // each, 3 * 2 = 6.
  EXPECT_EQ(panel->grid.nbRows, 6);
  const optionDef *choice = (optionDef *)e[2]->input;
  // The options are cut at the limit: with one too many given, the last kept is number
  // OPTION_MAX_CHOICES - 1, counted from 0.
  EXPECT_EQ(choice->nbChoices, OPTION_MAX_CHOICES);
  EXPECT_STREQ(choice->choices[OPTION_MAX_CHOICES - 1], ("o" + std::to_string(OPTION_MAX_CHOICES - 1)).c_str());
  EXPECT_EQ(choice->selected, 0) << "an index past the options shown";
  // With two options the valid indexes are 0 and 1. The 2 falls back to the first option, while
  // the 1 of the next combo is kept.
  EXPECT_EQ(((comboDef *)e[3]->input)->current, 0) << "an index at the count";
  EXPECT_EQ(((comboDef *)e[4]->input)->current, 1);

  // One parameter alone makes a panel.
  modelerScriptDef *one = load("one.zks",
                               "vardef zkmParamDef params[1];\n"
                               "funcdef zkmScriptType zkmGetScriptType(void) { return zkmModifierScript; }\n"
                               "funcdef void zkmMain(void) { }\n");
  // The panel standing now belongs to edges.zks. A call for another script must build anew, or its
  // widgets would write into the wrong script.
  ASSERT_NE(paramsScriptInit(one), nullptr);
  EXPECT_EQ(entries().size(), 1u) << "the panel of the other script is not kept";
  EXPECT_EQ(entries()[0]->script, one);
}

TEST_F(ScriptTool, OptionTextsSplitIntoLines) {
  // A text with n newlines gives n + 1 lines, so a newline at the end adds an empty one and "\n\n"
  // gives three. Null counts as the empty text, and there is always at least one line.
  struct {
    const char *text;
    std::vector<std::string> lines;
  } cases[] = {{"x\ny", {"x", "y"}}, {"a\n", {"a", ""}}, {"", {""}}, {nullptr, {""}}, {"\n\n", {"", "", ""}}};
  for (auto &c : cases) {
    char **options = paramsScriptSplitOptions(c.text);
    std::vector<std::string> got;
    // The array ends with a null pointer, which is the only sign of its length.
    for (int i = 0; options[i]; i++) got.push_back(options[i]);
    EXPECT_EQ(got, c.lines) << (c.text ? c.text : "null");
    paramsScriptFreeOptions(options);
  }
}

TEST_F(ScriptTool, AModifierNeedsASelectedObjectAndParamsOfTheRecordType) {
  EXPECT_EQ(modeler3dScriptNumParams(nullptr), 0);
  EXPECT_EQ(modeler3dScriptAdrParams(nullptr), nullptr);
  // Another array of the same record type stands before params here and after it in the next
  // script. A count of 3 in both shows that the name decides, not the place.
  modelerScriptDef *named = load("n.zks",
                                 "vardef zkmParamDef other[2];\nvardef zkmParamDef params[3];\n"
                                 "funcdef zkmScriptType zkmGetScriptType(void) { return zkmModifierScript; }\n"
                                 "funcdef void zkmMain(void) { }\n");
  EXPECT_EQ(modeler3dScriptNumParams(named), 3) << "the array named params";
  modelerScriptDef *after = load("a.zks",
                                 "vardef zkmParamDef params[3];\nvardef zkmParamDef other[2];\n"
                                 "funcdef zkmScriptType zkmGetScriptType(void) { return zkmModifierScript; }\n"
                                 "funcdef void zkmMain(void) { }\n");
  EXPECT_EQ(modeler3dScriptNumParams(after), 3);
  // 24 ints are as many words as two parameter records, so the size alone would allow a count of
  // 2; the element type is what refuses it.
  modelerScriptDef *script = load("m.zks",
                                  "vardef int params[24];\n"
                                  "funcdef zkmScriptType zkmGetScriptType(void) { return zkmModifierScript; }\n"
                                  "funcdef void zkmMain(void) { }\n");
  EXPECT_EQ(modeler3dScriptNumParams(script), 0) << "a params of type int is no parameter array";
  EXPECT_EQ(modeler3dScriptAdrParams(script), nullptr);
  EXPECT_EQ(paramsScriptInit(script), nullptr);
  edit3dEmptySelection(&edit3d);
  // Compared after each refused choice: the check for an object comes before the undo step, so a
  // refusal leaves nothing to undo.
  int undoBefore = edit3d.undoCount;
  choose(script);
  EXPECT_EQ(edit3d.scriptTool, nullptr);
  EXPECT_EQ(edit3d.undoCount, undoBefore);
  // A light or camera selected: an entry without an object.
  selected3dDef *light = (selected3dDef *)gMalloc(sizeof(selected3dDef));
  memset(light, 0, sizeof *light);
  addElem(&edit3d.selection, light);
  choose(script);
  EXPECT_EQ(edit3d.scriptTool, nullptr);
  EXPECT_EQ(edit3d.undoCount, undoBefore);
}

TEST_F(ScriptTool, ARunawayInitStartsNoToolAndAStaleEntryDoesNothing) {
  // The load succeeds although zkmInit never ends: for this kind it runs when the script is
  // chosen, not at load as for an export script. The budget then stops it and no tool is started.
  modelerScriptDef *script = load("r.zks",
                                  "funcdef zkmScriptType zkmGetScriptType(void) { return zkmCreateObjScript; }\n"
                                  "funcdef void zkmInit(void) { while (true) { } }\n"
                                  "funcdef void zkmMain(void) { }\n");
  choose(script);
  EXPECT_EQ(edit3d.scriptTool, nullptr);
  EXPECT_EQ(edit3d.action, 0);
  modelerScriptDef *sane = load("s.zks",
                                "funcdef zkmScriptType zkmGetScriptType(void) { return zkmCreateObjScript; }\n"
                                "funcdef void zkmMain(void) { }\n");
  // A copy at another address with the same path and serial. Only the address tells it from the
  // listed record, so the menu has to look for the pointer itself. It shares the original's texts
  // and must not be freed.
  modelerScriptDef stale = *sane;
  choose(&stale);
  EXPECT_EQ(edit3d.scriptTool, nullptr) << "a script no longer registered";
}

// From a menu: an export script runs at once; a create-object script that
// makes nothing leaves no undo step; a kind without a menu does nothing.
TEST_F(ScriptTool, MenuEntriesActByKind) {
  // The log file goes to a folder of the test's.
  resourceTableDef *savedSettings = edit3dResource;
  // A settings table of the test's own replaces the scene's, and logFile must be in it before the
  // log is opened. The old table is put back once the log is closed.
  edit3dResource = newResourceTable(8);
  resourceTableAddElem(edit3dResource, newStringResource("logFile", dir.path().c_str()));
  initModelerLogFile();
  const char *const counting = "vardef int runs;\nfuncdef void zkmMain(void) { runs = runs + 1; }\n";
  modelerScriptDef *exporter = load(
      "e.zks", std::string("funcdef zkmScriptType zkmGetScriptType(void) { return zkmExportScript; }\n") + counting);
  // An export script runs zkmMain once and is done: it never becomes the running tool, so there is
  // nothing to finish or cancel.
  choose(exporter);
  EXPECT_EQ(global(exporter, "runs"), 1);
  EXPECT_EQ(edit3d.scriptTool, nullptr);
  int undoBefore = edit3d.undoCount;
  modelerScriptDef *nothing = load(
      "c.zks", std::string("funcdef zkmScriptType zkmGetScriptType(void) { return zkmCreateObjScript; }\n") + counting);
  choose(nothing);
  // The tool starts even though the script made no object; only the undo step is dropped, so undo
  // does not offer a step that changes nothing.
  EXPECT_EQ(edit3d.scriptTool, nothing);
  EXPECT_EQ(edit3d.undoCount, undoBefore) << "nothing made, nothing to undo";
  scriptToolCancelCallback(nullptr);
  modelerScriptDef *perObject = load(
      "o.zks", std::string("funcdef zkmScriptType zkmGetScriptType(void) { return zkmObjectScript; }\n") + counting);
  // The script loads and is listed, but neither runs nor starts a tool when chosen from a menu.
  choose(perObject);
  EXPECT_EQ(global(perObject, "runs"), 0);
  EXPECT_EQ(edit3d.scriptTool, nullptr);
  EXPECT_EQ(edit3d.undoCount, undoBefore);
  modelerScriptDef *modifier =
      load("twist.zks",
           std::string("funcdef zkmScriptType zkmGetScriptType(void) { return zkmModifierScript; }\n") + counting);
  choose(modifier);
  scriptToolCancelCallback(nullptr);
  // While the modifier ran, edit3d.action was actionScriptModifier. Undo must not bring that back,
  // as no tool would be running behind it.
  edit3dUndo(1);
  EXPECT_EQ(edit3d.action, 0) << "the modifier's undo step holds no action";
  // Closed before it is read, so lines still held in the stream's buffer reach the file.
  closeModelerLogFile();
  freeResourceTable(edit3dResource);
  edit3dResource = savedSettings;
  const std::string log = testsupport::readFile(dir.file("modeler.log"));
  // The log names a script by its file name without the suffix: c.zks is written as c.
  EXPECT_NE(log.find("\nscript Create Object c\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nscript modifier twist\n"), std::string::npos) << log;
}

TEST_F(ScriptTool, TheCreateObjectScriptAddsAMeshThatOneUndoTakesAway) {
  // The points get x = i % 2 and y = i / 2: (0,0), (1,0), (0,1), (1,1). Taken in that order they
  // would cross over, so the face goes 0, 1, 3, 2 around the square.
  modelerScriptDef *script = load("quad.zks",
                                  "funcdef zkmScriptType zkmGetScriptType(void) { return zkmCreateObjScript; }\n"
                                  "funcdef void zkmInit(void) {\n"
                                  "  vardef point3dDArray pts; vardef zkmFaceDArray faces; vardef zkmFace f;\n"
                                  "  vardef int i;\n"
                                  "  pts = point3dDArrayNew(4);\n"
                                  "  for (i = 0; i < 4; i++) {\n"
                                  "    point3dDArraySetNthElem(pts, i, point3dNew());\n"
                                  "    point3dSetX(point3dDArrayGetNthElem(pts, i), toFloat(i % 2));\n"
                                  "    point3dSetY(point3dDArrayGetNthElem(pts, i), toFloat(i / 2));\n"
                                  "  }\n"
                                  "  faces = zkmFaceDArrayNew(1);\n"
                                  "  f = zkmFaceNew(4);\n"
                                  "  zkmFaceSetNthVertexIndex(f, 0, 0); zkmFaceSetNthVertexIndex(f, 1, 1);\n"
                                  "  zkmFaceSetNthVertexIndex(f, 3, 2); zkmFaceSetNthVertexIndex(f, 2, 3);\n"
                                  "  zkmFaceDArraySetNthElem(faces, 0, f);\n"
                                  "  zkmObjectNew(stringDup(\"quad\"), pts, faces, false);\n"
                                  "  zkmFaceFree(f);\n"
                                  "}\n"
                                  "funcdef void zkmMain(void) { }\n");
  // The main window's refresh and its switch of action, counted.
  static int refreshes, switches;
  refreshes = switches = 0;
  edit3dHooksDef savedHooks = edit3dHooks;
  edit3dHooks.modeler3dUpdate = [] { refreshes++; };
  edit3dHooks.changeActionCallback = [] { return ++switches; };
  int undoBefore = edit3d.undoCount;
  choose(script);
  EXPECT_EQ(edit3d.scriptTool, script);
  EXPECT_EQ(refreshes, 1) << "the new object shown";
  EXPECT_EQ(switches, 1);
  ASSERT_EQ(objectNames().size(), 2u);
  // The new object comes first in the scene, in front of the plate.
  const obj3dDef *mesh = &sceneObjects()[0]->mesh;
  ASSERT_EQ(mesh->nbFaces, 1);
  ASSERT_EQ(mesh->faces[0].nbPoints, 4);
  EXPECT_EQ(std::vector<int>(mesh->faces[0].points, mesh->faces[0].points + 4), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(edit3d.undoCount, undoBefore + 1);
  scriptToolCancelCallback(nullptr);
  // Choosing switched the action once and cancel switches it again. Cancel keeps the object
  // already made, which is why two undo steps are needed at the end.
  EXPECT_EQ(switches, 2) << "cancel switches back";
  EXPECT_EQ(refreshes, 1) << "without a refresh";
  choose(script);
  scriptToolFinishCallback(nullptr);
  // The second choice brings the switches to 3 and the refreshes to 2, and finish adds one to
  // each: 4 and 3.
  EXPECT_EQ(switches, 4);
  EXPECT_EQ(refreshes, 3) << "finish refreshes";
  // Two choices made two objects with a step each; undoing both leaves the plate alone.
  edit3dUndo(2);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"plate"});
  EXPECT_EQ(edit3d.action, 0) << "the undo step holds no action";
  edit3dHooks = savedHooks;
}

TEST_F(ScriptTool, ReloadingTheRunningToolRebuildsItsPanelForTheNewScript) {
  std::string path = dir.file("twist.zks");
  modelerScriptDef *old = load("twist.zks", kModifier);
  choose(old);
  ASSERT_NE(paramsScriptInit(old), nullptr);
  // The added global makes the source differ from the loaded one and leaves the parameters as they
  // were.
  ASSERT_TRUE(writeFile(path, std::string(kModifier) + "vardef int extra;\n"));
  modelerScriptDef *fresh = modelerScriptReload(old);
  ASSERT_NE(fresh, nullptr);
  // The running tool moves to the new record by itself, so edit3d does not keep a pointer to the
  // replaced one.
  EXPECT_EQ(edit3d.scriptTool, fresh);
  EXPECT_FALSE(paramsScript.built) << "the old panel pointed into the old machine";
  ASSERT_NE(paramsScriptInit(fresh), nullptr);
  for (paramsScriptEntryDef *e : entries()) EXPECT_EQ(e->script, fresh);
  paramsScriptUpdate();
  // The new machine starts its count at 0, so 1 means that the update ran zkmMain once and that
  // neither the reload nor the building of the panel ran it.
  EXPECT_EQ(global(fresh, "runs"), 1);
}

TEST_F(ScriptTool, TheCommandsChooseAScriptAndLoadAddsOneWithoutAMenuEntry) {
  modelerScriptCmdHooksDef savedCmd = modelerScriptCmdHooks;
  static std::string chosenFile;
  static int editorOpened;
  editorOpened = 0;
  // Null stands for a cancelled selector. A chosen name is handed over as a gStrdup copy for the
  // caller to take.
  modelerScriptCmdHooks.selectFile = [](const char *, int) {
    return chosenFile.empty() ? (char *)nullptr : gStrdup(chosenFile.c_str());
  };
  modelerScriptCmdHooks.editWindow = [](modelerScriptDef *) { editorOpened++; };
  static int choice;
  static int asked;
  asked = 0;
  // Stands in for the choice window and checks what it is shown: one line per registered script,
  // with the file name and the kind. It returns the index picked, or -1 when cancelled.
  edit3dHooks.selectWinOpen = [](const char *title, const char *, const char *, listDef *texts) {
    EXPECT_STREQ(title, "Select a Script");
    EXPECT_EQ(nbElem(texts), modelerScriptNum());
    if (texts) {
      EXPECT_STREQ((const char *)texts->element, "e.zks (Export Script)");
    }
    asked++;
    return choice;
  };
  // With no script registered the choosing commands do nothing.
  EXPECT_EQ(modeler3dScriptRunCallback(nullptr), 1);
  EXPECT_EQ(modeler3dScriptEditCallback(nullptr), 1);
  EXPECT_EQ(modeler3dScriptReloadCallback(nullptr), 1);
  EXPECT_EQ(editorOpened, 0);
  // Run, edit and reload each stop before opening the window when there is nothing to choose from.
  EXPECT_EQ(asked, 0) << "no choice window without scripts";
  // A cancelled selector adds nothing; a chosen file is registered first.
  chosenFile.clear();
  EXPECT_EQ(modeler3dScriptLoadCallback(nullptr), 1);
  EXPECT_EQ(modelerScriptNum(), 0);
  ASSERT_TRUE(writeFile(dir.file("e.zks"),
                        "vardef int runs;\n"
                        "funcdef zkmScriptType zkmGetScriptType(void) { return zkmExportScript; }\n"
                        "funcdef void zkmMain(void) { runs = runs + 1; }\n"));
  chosenFile = dir.file("e.zks");
  EXPECT_EQ(modeler3dScriptLoadCallback(nullptr), 1);
  ASSERT_EQ(modelerScriptNum(), 1);
  modelerScriptDef *loaded = modelerScriptNthScript(0);
  choice = 0;
  modeler3dScriptRunCallback(nullptr);
  // Loading alone does not run zkmMain: the count is 1 only after the run command.
  EXPECT_EQ(global(loaded, "runs"), 1);
  modeler3dScriptEditCallback(nullptr);
  EXPECT_EQ(editorOpened, 1);
  choice = -1;
  modeler3dScriptRunCallback(nullptr);
  EXPECT_EQ(global(loaded, "runs"), 1) << "a cancelled choice runs nothing";
  EXPECT_STREQ(modelerScriptKindText(loaded->kind), "Export Script");
  // 8 is the last kind with a name; 9 and -1 lie just outside the range and must give the fallback
  // text.
  EXPECT_STREQ(modelerScriptKindText(8), "Material Script");
  EXPECT_STREQ(modelerScriptKindText(9), "Unknown Script");
  EXPECT_STREQ(modelerScriptKindText(-1), "Unknown Script");
  modelerScriptCmdHooks = savedCmd;
}

}  // namespace
