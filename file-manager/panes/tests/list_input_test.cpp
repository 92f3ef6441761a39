// The pane list's keys, clicks, context menu and drags: marks, type-ahead,
// the codes and operation messages sent to the window, the fields a drag
// of marked rows carries to another pane, and the reach of the key table.
#include "listwindow.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Mime.h>

#include <functional>

namespace listtest {
namespace {

const uint32 kRawSpace = 0x5e;
const uint32 kRawDown = 0x62;
const uint32 kRawUp = 0x57;

// Rows "..", bar, baz, foo and a folder "zdir" (folders come first).
class InputTest : public ListTest {
 public:
  void Key(const char* bytes, uint32 raw = 0, uint32 mods = 0) {
    test_kit::TypeKey(window, raw, mods, bytes);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

 protected:
  void SetUp() override {
    ListTest::SetUp();
    for (const char* name : {"bar", "baz", "foo"}) WriteFile(data + "/" + name, 100);
    ASSERT_EQ(mkdir((data + "/zdir").c_str(), 0755), 0);
    Open(data);
    Locked([&] { list->MakeFocus(true); });
    test_kit::Focus(window);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  void Select(const char* name) {
    Locked([&] { list->Select(list->FindItem(name)); });
  }
  std::string SelectedName() {
    std::string name;
    Locked([&] {
      DirListItem* row = list->RowAt(list->CurrentSelection(0));
      name = row != nullptr ? row->name : "";
    });
    return name;
  }
};

// A selected row of the typed letter moves the search on to the next
// row; any other selection starts it at the top, the parent row included.
TEST_F(InputTest, TypeAheadFindsNamesByFirstLetterAndWraps) {
  ASSERT_EQ(mkdir((data + "/bdir").c_str(), 0755), 0);
  WriteFile(data + "/.hidden", 1);
  Locked([&] { list->Refresh(); });
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"..", "bdir", "zdir", ".hidden", "bar", "baz", "foo"}));
  const uint32 command = B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
  const struct {
    const char* typed;
    uint32 mods;
    const char* selected;
  } steps[] = {{"b", 0, "bdir"}, {"B", 0, "bar"},       {"b", 0, "baz"},  {"b", 0, "bdir"},
               {"q", 0, "bdir"}, {"Z", 0, "zdir"},      {"b", 0, "bdir"}, {"f", 0, "foo"},
               {"f", 0, "foo"},  {"b", command, "foo"}, {".", 0, ".."},   {".", 0, ".hidden"},
               {".", 0, ".."}};
  for (const auto& step : steps) {
    Key(step.typed, 0, step.mods);
    EXPECT_EQ(SelectedName(), step.selected) << step.typed;
  }
}

// Each case starts on the named row with no marks.
TEST_F(InputTest, MarkingKeys) {
  const struct {
    const char* start;
    std::function<void(InputTest*)> keys;
    std::vector<std::string> marked;
    const char* selected;
  } cases[] = {
      {"baz", [](InputTest* t) { t->Key(" ", kRawSpace); }, {"baz"}, "baz"},
      {"baz",
       [](InputTest* t) {
         t->Key(" ", kRawSpace);
         t->Key(" ", kRawSpace);
       },
       {},
       "baz"},
      {"..", [](InputTest* t) { t->Key(" ", kRawSpace); }, {}, ".."},
      {"bar", [](InputTest* t) { t->Key("\x05"); }, {"bar"}, "baz"},
      {"..", [](InputTest* t) { t->Key("\x05"); }, {}, "zdir"},
      {"zdir", [](InputTest* t) { t->Key("\x05"); }, {"zdir"}, "bar"},
      {"bar",
       [](InputTest* t) {
         t->Key("+");
         t->Key("+");
       },
       {"zdir", "bar", "baz", "foo"},
       "bar"},
      {"bar", [](InputTest* t) { t->Key("*"); }, {"zdir", "bar", "baz", "foo"}, "bar"},
      {"bar", [](InputTest* t) { t->Key("+"); }, {"zdir", "bar", "baz", "foo"}, "bar"},
      {"bar",
       [](InputTest* t) {
         t->Key("+");
         t->Key("-");
       },
       {},
       "bar"},
      {"zdir",
       [](InputTest* t) {
         t->Key("\x1f", kRawDown, B_SHIFT_KEY);
         t->Key("\x1f", kRawDown, B_SHIFT_KEY);
       },
       {"zdir", "bar"},
       "baz"},
      {"baz", [](InputTest* t) { t->Key("\x1e", kRawUp, B_SHIFT_KEY); }, {"baz"}, "bar"},
      {"baz", [](InputTest* t) { t->Key("\x1f", kRawDown); }, {}, "foo"},
  };
  for (const auto& c : cases) {
    Locked([&] { list->EmptyMarked(); });
    Select(c.start);
    c.keys(this);
    EXPECT_EQ(Marked(), c.marked) << "from " << c.start;
    // The rows an operation takes are the rows that show a mark.
    Locked([&] { EXPECT_EQ(list->markedList.size(), c.marked.size()) << "from " << c.start; });
    EXPECT_EQ(SelectedName(), c.selected) << "from " << c.start;
  }
  // "*" toggles: marked rows lose their mark.
  Locked([&] { list->EmptyMarked(); });
  Select("bar");
  Key(" ", kRawSpace);
  Key("*");
  EXPECT_EQ(Marked(), (std::vector<std::string>{"zdir", "baz", "foo"}));
  // Ranges reaching past either end take the rows there are.
  Locked([&] {
    list->Unmark(-5, 1000);
    EXPECT_TRUE(list->markedList.empty());
    list->Mark(3, 1000);
    EXPECT_EQ(list->markedList.size(), 2u);
  });
  EXPECT_EQ(Marked(), (std::vector<std::string>{"baz", "foo"}));
  // Space on a folder row shows its size too.
  Select("zdir");
  Key(" ", kRawSpace);
  Locked([&] { EXPECT_EQ(list->RowAt(list->FindItem("zdir"))->columnText[1], "0 K"); });
}

TEST_F(InputTest, PlusAndMinusNeedMoreThanTheParentRow) {
  const std::string lonely = root.file("lonely");
  ASSERT_EQ(mkdir(lonely.c_str(), 0755), 0);
  Locked([&] { list->SetPath(lonely.c_str()); });
  Key("+");
  Key("*");
  EXPECT_TRUE(Marked().empty());
  // A letter typed in a list without rows finds nothing.
  Locked([&] { list->SetPath((lonely + "/gone").c_str()); });
  Key("a");
  EXPECT_EQ(Selected(), -1);
}

// "/" lists no parent row: its first row is an entry like any other, so
// keys mark it, copy it and drag it.
TEST_F(InputTest, WithoutAParentRowTheFirstEntryIsActedOnLikeAnyOther) {
  Locked([&] { list->SetPath("/"); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::vector<std::string> names = Names();
  ASSERT_GT(names.size(), 1u);
  ASSERT_NE(names[0], "..");
  Select(names[0].c_str());
  Key(" ", kRawSpace);
  EXPECT_EQ(Marked(), std::vector<std::string>{names[0]});
  Locked([&] { list->EmptyMarked(); });
  Key("+");
  EXPECT_EQ(Marked().size(), names.size());
  Key("-");
  EXPECT_TRUE(Marked().empty());
  // Backspace in "/" stays: nothing is listed again, the marks stay.
  Select(names[0].c_str());
  Key(" ", kRawSpace);
  Key("\x08");
  EXPECT_EQ(Marked(), std::vector<std::string>{names[0]});
  Locked([&] { list->EmptyMarked(); });
  Select(names[0].c_str());
  test_kit::PressFunctionKey(window, 5, 0);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(window->Take(B_SIMPLE_DATA).size(), 1u) << "F5 on " << names[0];
}

// The marks (or the selected row) travel to the window as an operation
// message, with the kind of copy.
TEST_F(InputTest, FunctionKeysSendOperationsAndCommands) {
  const struct {
    const char* selected;
    std::vector<const char*> marked;
    int32 key;
    uint32 mods;
    uint32 what;
    const char* kind;  // null: no operation message
    int32 refs;
  } cases[] = {
      {"foo", {"bar", "baz"}, 5, 0, B_SIMPLE_DATA, "Copy", 2},
      {"foo", {}, 5, 0, B_SIMPLE_DATA, "Copy", 1},
      {"..", {}, 5, 0, B_SIMPLE_DATA, nullptr, 0},
      {"foo", {"bar"}, 5, B_CONTROL_KEY, MSG_PACK_ITEMS, "Pack", 1},
      {"foo", {}, 6, 0, B_SIMPLE_DATA, "Move", 1},
      {"zdir", {}, 6, 0, B_SIMPLE_DATA, "Move", 1},
      {"..", {}, 6, 0, B_SIMPLE_DATA, nullptr, 0},
      {"..", {"bar"}, 6, 0, B_SIMPLE_DATA, "Move", 1},
      {"foo", {"bar", "baz"}, 9, 0, B_SIMPLE_DATA, "Link", 2},
  };
  for (const auto& c : cases) {
    Locked([&] {
      list->EmptyMarked();
      for (const char* name : c.marked) list->ToggleMark(list->FindItem(name));
      list->Select(list->FindItem(c.selected));
    });
    test_kit::PressFunctionKey(window, c.key, c.mods);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    auto sent = window->Take(c.what);
    if (c.kind == nullptr) {
      EXPECT_TRUE(sent.empty()) << "F" << c.key << " on " << c.selected;
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << "F" << c.key;
    const char* kind = nullptr;
    const char* dragging = nullptr;
    const char* from = nullptr;
    EXPECT_EQ(sent[0].FindString("TypeOfCopy", &kind), B_OK);
    EXPECT_STREQ(kind, c.kind);
    sent[0].FindString("Dragging", &dragging);
    EXPECT_STREQ(dragging, "false");
    sent[0].FindString("From", &from);
    EXPECT_EQ(std::string(from), data);
    type_code type;
    int32 count = 0;
    sent[0].GetInfo("refs", &type, &count);
    EXPECT_EQ(count, c.refs) << "F" << c.key;
    // Marks made before a key stay; a borrowed selection is not marked.
    EXPECT_EQ(Marked().size(), c.marked.size());
  }
}

TEST_F(InputTest, FunctionKeysForHelpFolderQueryRefreshAndRename) {
  const struct {
    int32 key;
    uint32 mods;
    uint32 what;
  } cases[] = {{1, 0, MSG_KEYBOARD_HELP}, {7, 0, MSG_NEW_FOLDER}, {7, B_CONTROL_KEY, MSG_QUERY}};
  for (const auto& c : cases) {
    test_kit::PressFunctionKey(window, c.key, c.mods);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(window->Take(c.what).size(), 1u) << "F" << c.key;
  }
  // F2 lists the folder again: marks go, a new file shows.
  Locked([&] { list->Mark(1, 2); });
  WriteFile(data + "/fresh", 1);
  test_kit::PressFunctionKey(window, 2);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(Marked().empty());
  Locked([&] { EXPECT_GE(list->FindItem("fresh"), 0); });
  // Shift-F6 opens the rename field on the selected row, the first one
  // included, and never on "..", not even while other rows are marked.
  const struct {
    const char* selected;
    std::vector<const char*> marked;
    bool field;
  } renames[] = {{"..", {}, false}, {"..", {"foo"}, false}, {"zdir", {}, true}, {"foo", {}, true}};
  for (const auto& c : renames) {
    Locked([&] {
      list->EmptyMarked();
      for (const char* name : c.marked) list->ToggleMark(list->FindItem(name));
      list->Select(list->FindItem(c.selected));
    });
    test_kit::PressFunctionKey(window, 6, B_SHIFT_KEY);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    Locked([&] { EXPECT_EQ(list->editControl != nullptr, c.field) << c.selected; });
  }
  // The window's rename command asks the list with no row selected too.
  Locked([&] {
    list->RenameCancel();
    list->DeselectAll();
    list->DoRename();
    EXPECT_EQ(list->editControl, nullptr);
  });
}

TEST_F(InputTest, ClicksSelectAndMarkWithShiftAndCommand) {
  const struct {
    const char* first;
    const char* second;
    uint32 mods;
    std::vector<std::string> marked;
  } cases[] = {
      {"bar", "foo", 0, {}},
      {"zdir", "baz", B_SHIFT_KEY, {"zdir", "bar", "baz"}},
      {"..", "bar", B_SHIFT_KEY, {"zdir", "bar"}},
      {"bar", "", B_COMMAND_KEY, {"bar"}},
      {"bar", "foo", B_COMMAND_KEY, {"bar", "foo"}},
      {"bar", "bar", B_COMMAND_KEY, {}},
  };
  for (const auto& c : cases) {
    Locked([&] { list->EmptyMarked(); });
    int32 first = -1, second = -1;
    Locked([&] {
      first = list->FindItem(c.first);
      second = list->FindItem(c.second);
    });
    test_kit::Click(window, RowPoint(first));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    // "": below the last row.
    const BPoint at = second >= 0 ? RowPoint(second) : RowPoint(4) + BPoint(0, 100);
    test_kit::Click(window, at, B_PRIMARY_MOUSE_BUTTON, c.mods);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(Marked(), c.marked) << c.first << " then " << c.second << " mods " << c.mods;
    if (second >= 0) {
      EXPECT_EQ(SelectedName(), c.second);
    }
  }
}

// The context menu's items depend on where the click lands; the chosen
// command climbs through the pane to the window.
TEST_F(InputTest, SecondaryClickOffersTheMenuForThePlace) {
  test_kit::ScopedRecording recording;
  const std::vector<std::string> tail = {"New Folder", "Open Tracker"};
  const std::vector<std::string> panes = {"-", "Add Pane", "Remove Pane", "-", "View Tree"};
  const std::vector<std::string> treePanes = {"-", "Add Pane", "Remove Pane", "-", "Remove Tree"};
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<std::string> rowItems = {"Edit Name", "Get Info", "Identify", "Delete File(s)",
                                             "-"};
  const std::vector<std::string> fileRow =
      join({{"Open", "-"}, rowItems, tail, {"Open Terminal"}, panes});
  // A click on a row selects it; on an unmarked row it leaves that row
  // marked alone (the parent row unmarked), on a marked row the marks stay.
  const struct {
    int32 row;  // -1: below the last row
    std::vector<std::string> labels;
    std::vector<std::string> before, marked;
    bool tree;  // the pane shows its folder tree
  } cases[] = {
      {0, join({{"Up One Level", "-"}, tail, {"Open Terminal"}, panes}), {"bar"}, {}, false},
      {3, fileRow, {}, {"baz"}, false},
      {3, fileRow, {"bar"}, {"baz"}, false},
      {3, fileRow, {"bar", "baz"}, {"bar", "baz"}, false},
      {1,
       join({{"Open", "-"}, rowItems, tail, {"Open Terminal To [zdir]"}, panes}),
       {},
       {"zdir"},
       false},
      {-1, join({tail, {"Open Terminal"}, panes}), {"bar"}, {"bar"}, false},
      {-1, join({tail, {"Open Terminal"}, treePanes}), {}, {}, true},
  };
  for (const auto& c : cases) {
    std::string selected;
    Locked([&] {
      list->EmptyMarked();
      for (const std::string& name : c.before) list->ToggleMark(list->FindItem(name.c_str()));
      list->Select(4);
      selected = list->RowAt(c.row >= 0 ? c.row : 4)->name;
      if (c.tree)
        pane->DoTree();
      else
        pane->UnDoTree();
    });
    test_kit::ChooseMenuItem("Add Pane");
    BPoint where = c.row >= 0 ? RowPoint(c.row) : RowPoint(4) + BPoint(0, 100);
    test_kit::Click(window, where, B_SECONDARY_MOUSE_BUTTON);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    auto menus = test_kit::TakeMenuLog();
    ASSERT_EQ(menus.size(), 1u) << c.row;
    EXPECT_EQ(menus[0].title, "DirViewPopUp");
    EXPECT_EQ(menus[0].labels, c.labels) << c.row;
    EXPECT_EQ(Marked(), c.marked) << c.row;
    EXPECT_EQ(SelectedName(), selected) << c.row;
    EXPECT_EQ(window->Take(MSG_ADD_PANE).size(), 1u) << c.row;
  }
  // In "/" the first row is an entry: opened, not "Up One Level".
  Locked([&] {
    pane->UnDoTree();
    list->SetPath("/");
    list->Select(1);
  });
  test_kit::ChooseMenuItem("Add Pane");
  test_kit::Click(window, RowPoint(0), B_SECONDARY_MOUSE_BUTTON);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(window->Take(MSG_ADD_PANE).size(), 1u);
  auto menus = test_kit::TakeMenuLog();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_FALSE(menus[0].labels.empty());
  EXPECT_EQ(menus[0].labels[0], "Open");
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Marked().size(), 1u);
}

// Two marked rows dragged onto a folder row of another pane: the folder row
// lights up, and the drop carries both refs and the drag fields.
TEST_F(InputTest, DraggingTwoMarkedRowsCarriesTheirRefs) {
  RecordingWindow* source = window;
  DirView* sourceList = list;
  const std::string other = root.file("other");
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((other + "/target").c_str(), 0755), 0);
  WriteFile(other + "/plain", 1);
  Locked([&] { list->Mark(list->FindItem("bar"), list->FindItem("baz")); });
  const BPoint from = RowPoint(2);
  Open(other, "Other");
  Locked([&] { window->MoveTo(700, 40); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const BPoint to = RowPoint(1);
  ScopedOperationRecorder recorder;
  test_kit::Drag(source, from, window, to);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    EXPECT_TRUE(list->RowAt(1)->GetOver());
    EXPECT_EQ(list->dropRow, 1);
  });
  // The drop onto the folder row asks for a copy into that folder.
  auto drops = recorder.Take();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].title, "Copy");
  EXPECT_EQ(drops[0].destination, other + "/target");
  const BMessage& drop = drops[0].message;
  type_code type;
  int32 count = 0;
  ASSERT_EQ(drop.GetInfo("refs", &type, &count), B_OK);
  EXPECT_EQ(count, 2);
  entry_ref ref;
  std::vector<std::string> names;
  for (int32 i = 0; i < count; i++) {
    drop.FindRef("refs", i, &ref);
    names.push_back(ref.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"bar", "baz"}));
  const char* text = nullptr;
  for (const char* field : {"be:types", "be:filetypes"}) {
    ASSERT_EQ(drop.FindString(field, &text), B_OK) << field;
    EXPECT_STREQ(text, B_FILE_MIME_TYPE);
  }
  int32 action = 0;
  drop.FindInt32("be:actions", 0, &action);
  EXPECT_EQ(action, (int32)B_COPY_TARGET);
  drop.FindInt32("be:actions", 1, &action);
  EXPECT_EQ(action, (int32)B_TRASH_TARGET);
  drop.FindString("Dragging", &text);
  EXPECT_STREQ(text, "true");
  drop.FindString("TypeOfCopy", &text);
  EXPECT_STREQ(text, "Copy");
  drop.FindString("From", &text);
  EXPECT_EQ(std::string(text), data);
  // The marks stay with the source; the pointer leaving clears the light.
  ASSERT_TRUE(source->Lock());
  EXPECT_EQ(sourceList->markedList.size(), 2u);
  source->Unlock();
  test_kit::MouseMove(window, RowPoint(1) + BPoint(0, 300));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    EXPECT_FALSE(list->RowAt(1)->GetOver());
    EXPECT_EQ(list->dropRow, -1);
  });
}

// A drag over the pane lights the folder row under the pointer, the parent
// row included, one at a time, and redraws each row it lights or clears
// (in the marked-text colour while lit); file rows, the space below the
// rows and a move without a drag clear it. Dropped on the parent row a
// file goes into the folder above.
TEST_F(InputTest, ADragLightsOneFolderRowAtATimeAndDropsIntoTheParent) {
  test_kit::ScopedRecording recording;
  const rgb_color red = {255, 0, 0, 0}, black = {0, 0, 0, 0};
  BMessage drag(B_SIMPLE_DATA);
  const struct {
    int32 row;  // -1: below the last row
    bool dragging;
    int32 lit;  // dropRow afterwards
    std::vector<std::pair<std::string, rgb_color>> drawn;
  } steps[] = {
      {1, true, 1, {{"zdir", red}}},
      {2, true, -1, {{"zdir", black}}},
      {0, true, 0, {{"..", red}}},
      {0, true, 0, {}},
      {1, true, 1, {{"..", black}, {"zdir", red}}},
      {-1, true, -1, {{"zdir", black}}},
      {0, true, 0, {{"..", red}}},
      {0, false, -1, {{"..", black}}},
  };
  Locked([&] { list->Select(3); });
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
    const auto& step = steps[i];
    SCOPED_TRACE(i);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    recording.TakeDrawLog();
    Locked([&] {
      const BPoint at = list->ItemFrame(step.row >= 0 ? step.row : 4).LeftTop() +
                        BPoint(60, step.row >= 0 ? 5 : 100);
      list->MouseMoved(at, B_INSIDE_VIEW, step.dragging ? &drag : nullptr);
      EXPECT_EQ(list->dropRow, step.lit);
      for (int32 r = 0; r < 5; r++) EXPECT_EQ(list->RowAt(r)->GetOver(), r == step.lit) << r;
    });
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const auto records = recording.TakeDrawLog();
    for (const auto& expected : step.drawn) {
      bool found = false;
      for (const auto& record : records)
        found |= record.text == expected.first && record.color == expected.second;
      EXPECT_TRUE(found) << expected.first;
    }
  }

  ScopedOperationRecorder recorder;
  test_kit::Drag(window, RowPoint(3), window, RowPoint(0));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] { EXPECT_EQ(list->dropRow, 0); });
  auto drops = recorder.Take();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].title, "Copy");
  EXPECT_EQ(drops[0].destination, root.path());
}

// Going up to a long folder and typing a letter both bring the row they
// select into view; going up from a folder in "/" lists "/".
TEST_F(InputTest, TheRowGoneUpToOrTypedIsScrolledIntoView) {
  for (int i = 0; i < 60; i++) {
    char name[8];
    snprintf(name, sizeof name, "a%02d", i);
    ASSERT_EQ(mkdir((data + "/" + name).c_str(), 0755), 0);
  }
  ASSERT_EQ(mkdir((data + "/m").c_str(), 0755), 0);
  auto shown = [&](const char* name) {
    bool inView = false;
    Locked([&] {
      const int32 row = list->FindItem(name);
      EXPECT_EQ(list->CurrentSelection(0), row) << name;
      inView = list->Bounds().Contains(list->ItemFrame(row));
    });
    return inView;
  };
  Locked([&] { list->SetPath((data + "/m").c_str()); });
  Key("\x08");
  EXPECT_EQ(list->path, data);
  EXPECT_TRUE(shown("m"));
  Locked([&] {
    list->Select(0);
    list->ScrollTo(0, 0);
  });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Key("z");
  EXPECT_TRUE(shown("zdir"));

  Locked([&] { list->SetPath("/boot"); });
  Key("\x08");
  EXPECT_EQ(list->path, "/");
  EXPECT_TRUE(shown("boot"));
}

// Every row of the key table is reached by its own key with its own
// modifiers (no row before it takes that key), and a row that needs
// modifiers is not reached without them.
TEST(ListKeyTableTest, EveryRowIsReachedByItsKeyAndItsModifiers) {
  for (int i = 0; i < DirView::kKeyCount; i++) {
    const DirView::Key& row = DirView::kKeys[i];
    SCOPED_TRACE(i);
    ASSERT_NE(row.bytes[0], '\0');
    EXPECT_EQ(DirView::FindKey(row.bytes, 1, row.functionKey, row.modifiers), &row);
    if (row.modifiers != 0) {
      EXPECT_NE(DirView::FindKey(row.bytes, 1, row.functionKey, 0), &row);
    }
  }
  // A key is found among other typed bytes only by the rows that look
  // there; no row takes nothing typed.
  EXPECT_EQ(DirView::FindKey("x\x7f", 2, 0, 0), DirView::FindKey("\x7f", 1, 0, 0));
  EXPECT_EQ(DirView::FindKey("x*", 2, 0, 0), DirView::FindKey("x", 1, 0, 0));
  EXPECT_EQ(DirView::FindKey("", 0, 0, 0), nullptr);
  EXPECT_EQ(DirView::FindKey("\x10", 1, 0, 0), nullptr);
}

}  // namespace
}  // namespace listtest
