// The resource editor's host: the collection's undo log, refusal switch and
// change notices; which bytes look like text; the loader with the real
// add-ons (dlopen), which rates items and picks editors; and reading a
// file's resources from its ELF section or the file as one item.
#include <AddonLoader.h>
#include <HostWindow.h>
#include <ResourceAddon.h>

#include <Handler.h>
#include <InterfaceDefs.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Looper.h>
#include <OS.h>

#include <TestKit.h>
#include <kernelthreads.h>
#include <deadline.h>
#include <hostile.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The names are compared as a whole vector, so a check on them covers order and count as well as
// spelling.
typedef std::vector<std::string> Names;

// The length comes from the item and not from a terminator, so bytes after an embedded NUL take
// part in comparisons: "edited\0bytes" stays 12 bytes long.
std::string bytes_of(const BResourceItem* item) {
  return std::string(static_cast<const char*>(item->Buffer()), item->BufferLength());
}

// The rows of edits build on each other: each one starts from the bytes the row before it left,
// and each runs in a step of its own. Adding or moving a row therefore changes the expected bytes
// of the rows after it and the undo list further down.
TEST(ResourceCollection, StepsAreNamedUndoableAndNeedTheWriteLock) {
  BResourceCollection collection;
  BResourceHandle item = collection.Load('DATA', 1, "d", "hello", 5);
  BResourceItem* outside = collection.WriteItem(item, nullptr);
  EXPECT_EQ(nullptr, outside);  // no write lock
  struct Edit {
    const char* name;
    int kind;  // 0 insert, 1 remove, 2 set
    size_t offset, length;
    const char* bytes;
    status_t result;
    const char* after;
  };
  // The two bad rows run against the two bytes "ok". Removing 5 bytes from offset 1 runs past the
  // end, and inserting at offset 3 starts beyond it. Both must return B_BAD_VALUE and leave the
  // bytes alone.
  const Edit edits[] = {
      {"typing", 0, 5, 3, "!!!", B_OK, "hello!!!"}, {"delete", 1, 0, 1, nullptr, B_OK, "ello!!!"},
      {"Edit Text", 2, 0, 2, "ok", B_OK, "ok"},     {"bad", 1, 1, 5, nullptr, B_BAD_VALUE, "ok"},
      {"bad", 0, 3, 1, "x", B_BAD_VALUE, "ok"},
  };
  for (const Edit& e : edits) {
    BResourceCollection* locked = collection.WriteLock(e.name);
    ASSERT_NE(nullptr, locked);
    BResourceItem* writable = locked->WriteItem(item, nullptr);
    ASSERT_NE(nullptr, writable);
    // Setting replaces the whole buffer, so the offset of a set row is not used: "ello!!!" becomes
    // "ok", not "oklo!!!".
    status_t result = e.kind == 0   ? writable->InsertData(e.offset, e.bytes, e.length)
                      : e.kind == 1 ? writable->RemoveData(e.offset, e.length)
                                    : writable->SetData(e.bytes, e.length);
    // The step is closed after a failed edit too; otherwise the lock would still be held when the
    // next row asks for it.
    collection.WriteUnlock(locked);
    EXPECT_EQ(e.result, result) << e.name;
    EXPECT_EQ(e.after, bytes_of(collection.ReadItem(item))) << e.name;
  }
  // Failed edits leave no step.
  EXPECT_EQ((Names{"typing", "delete", "Edit Text"}), collection.UndoNames());
  // Undo walks back from the newest step: "ok" to "ello!!!", then "hello!!!", then the loaded
  // "hello". The fourth call returns false, since the two failed edits added nothing to take back.
  const char* undone[] = {"ello!!!", "hello!!!", "hello"};
  for (const char* wanted : undone) {
    EXPECT_TRUE(collection.Undo());
    EXPECT_EQ(wanted, bytes_of(collection.ReadItem(item)));
  }
  EXPECT_FALSE(collection.Undo());
  // From here both kinds of lock come back null. This stands last because nothing in the test
  // turns the refusal off again.
  collection.RefuseLocks(true, true);
  EXPECT_EQ(nullptr, collection.ReadLock());
  EXPECT_EQ(nullptr, collection.WriteLock("x"));
}

// A change target on its own looper that counts notices.
class NoticeCounter : public BHandler {
 public:
  NoticeCounter() : BHandler("counter") {}
  // Only the message's code is looked at. A notice carries the news that something changed; what
  // changed is then asked of the collection through GetNextChange.
  void MessageReceived(BMessage* message) override {
    if (message->what == B_RESOURCE_DATA_CHANGED)
      notices++;
    else
      BHandler::MessageReceived(message);
  }
  // Atomic because the looper's thread increments it while the test's thread reads it.
  std::atomic<int> notices{0};
};

TEST(ResourceCollection, ChangesReachEveryoneButTheChanger) {
  BResourceCollection collection;
  BResourceAddonArgs args(&collection);
  BResourceHandle a = collection.Load('DATA', 1, "a", "aa", 2);
  BResourceHandle b = collection.Load('DATA', 2, "b", "bb", 2);
  BLooper* looper = new BLooper("notices");
  NoticeCounter* counter = new NoticeCounter();
  looper->AddHandler(counter);
  looper->Run();
  BResourceAddon watcher(args), changer(args);
  // Both add-ons report to the same counter, so its total is the sum over the two. Four changes in
  // one step must give 2 notices, not 4 or 8.
  watcher.SetChangeTarget(counter);
  changer.SetChangeTarget(counter);
  BResourceCollection* locked = changer.WriteLock("two items");
  locked->WriteItem(a, &changer)->InsertData(0, "x", 1);
  locked->WriteItem(b, &changer)->RemoveData(0, 1);
  // This takes out the "x" inserted above, so the first item ends with the bytes it began with. It
  // must still be reported as changed, and once, although it was edited twice.
  locked->WriteItem(a, &changer)->RemoveData(0, 1);
  BResourceHandle added;
  // The new item asks for id 1, which its type already uses, so B_RENUMBER_ITEM has to find a free
  // one. Unlike the edits above, the call names no changer, which is why the changer hears of this
  // item too.
  EXPECT_EQ(B_OK, locked->AddItem(&added, 'DATA', 1, "c", "c", 1, false,
                                  BResourceCollection::B_RENUMBER_ITEM));
  changer.WriteUnlock(locked);
  EXPECT_EQ(3, collection.ReadItem(added)->ID());  // 1 and 2 were taken
  // Notices arrive on the looper's thread, so the count means nothing until that thread has
  // handled them.
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(2, counter->notices.load());  // one per base per step
  uint32 mask = 0;
  // The watcher sees both items (each once) and the new one; the changer
  // only the new item, which no one claimed.
  std::vector<std::pair<int32, uint32>> seen;
  // Each call hands out the next unseen change for the given base and fills in its mask; an
  // invalid handle ends the list. The expected order is that in which the items were first
  // touched.
  for (BResourceHandle h = collection.GetNextChange(&watcher, &mask); h.IsValid();
       h = collection.GetNextChange(&watcher, &mask))
    seen.emplace_back(h.Key(), mask);
  EXPECT_EQ((std::vector<std::pair<int32, uint32>>{{a.Key(), (uint32)B_RES_DATA_CHANGED},
                                                   {b.Key(), (uint32)B_RES_DATA_CHANGED},
                                                   {added.Key(), (uint32)B_RES_ADDED}}),
            seen);
  // The changer's own edits to the two items are left out, so the added item comes first and
  // nothing follows it.
  EXPECT_EQ(added, collection.GetNextChange(&changer, &mask));
  EXPECT_FALSE(collection.GetNextChange(&changer, &mask).IsValid());
  // The add-ons outlive the looper, and the looper deletes its handlers when it goes. They must
  // let go of the counter first or they would keep a pointer to a deleted handler.
  watcher.SetChangeTarget(nullptr);
  changer.SetChangeTarget(nullptr);
  // Quit must be called with the looper locked. It also deletes the looper, so no Unlock follows.
  looper->Lock();
  looper->Quit();
}

struct LoadedAddons {
  // Members are built in this order and destroyed in reverse, so the collection exists before the
  // loader takes its address and lasts until the loader is gone.
  BResourceCollection collection;
  ResourceAddonLoader loader{&collection};
  // The load order fixes the indexes that AddonAt uses in the tests: 0 is Nibbrex, 1 is Lettrix.
  // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
  // does not allow.
  LoadedAddons() {
    EXPECT_EQ(B_OK, loader.Load(NIBBREX_PATH)) << loader.LastError();
    EXPECT_EQ(B_OK, loader.Load(LETTRIX_PATH)) << loader.LastError();
  }
};

TEST(ResourceAddonLoader, LoadsTheAddonsAndPicksTheBestRating) {
  LoadedAddons f;
  ASSERT_EQ(2, f.loader.CountAddons());
  struct Case {
    type_code type;
    std::string data;
    bool precise;
    int32 addon;  // 0 Nibbrex, 1 Lettrix
  };
  // The two TEXT rows hold the same bytes and differ in the precise flag alone: the quick rating
  // picks Nibbrex and the precise one Lettrix. They show that the flag can change the winner.
  const Case cases[] = {
      {'CSTR', std::string("abc\0", 4), false, 1}, {'MIMS', "text/plain", true, 1},
      {'TEXT', "looks like text", false, 0},       {'TEXT', "looks like text", true, 1},
      {'BITS', std::string("\0\1\2", 3), true, 0},
  };
  for (const Case& c : cases) {
    BResourceHandle item = f.collection.Load(c.type, 1, "", c.data.data(), c.data.size());
    EXPECT_EQ(f.loader.AddonAt(c.addon), f.loader.BestFor(f.collection.ReadItem(item), c.precise))
        << c.data;
  }
  // Two ways to fail, a path that does not exist and a file that is no shared library, give the
  // same status. Neither may add an entry or disturb the two add-ons already loaded.
  EXPECT_EQ(B_ERROR, f.loader.Load("/nonexistent/addon"));
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("not-an-addon"), "text"));
  EXPECT_EQ(B_ERROR, f.loader.Load(dir.file("not-an-addon").c_str()));
  EXPECT_EQ(2, f.loader.CountAddons());
}

// An add-on and editors that override only what they must decline paste,
// drop and raw buffers, keep no open changes, add no menus or views of
// their own and take any configuration.
TEST(ResourceAddonBase, DeclinesWhatAnAddonDoesNotOverride) {
  BResourceCollection collection;
  BResourceAddonArgs args(&collection);
  BResourceHandle item = collection.Load('TEXT', 1, "", "abc", 3);
  BMessage message('DATA');

  BResourceAddon addon(args);
  // A rating below zero is how an add-on turns something down, so a base class that answered 0
  // would fail here.
  EXPECT_LT(addon.QuickQuality(collection.ReadItem(item)), 0);
  EXPECT_LT(addon.PreciseQuality(collection.ReadItem(item)), 0);
  EXPECT_LT(addon.PasteQuality(&message), 0);
  EXPECT_EQ(B_ERROR, addon.HandlePaste(&message));
  EXPECT_LT(addon.DropQuality(&message), 0);
  EXPECT_LT(addon.BufferQuality("abc", 3, 'TEXT'), 0);
  EXPECT_EQ(B_ERROR, addon.HandleBuffer("abc", 3, 'TEXT'));

  // View is the one method this editor supplies, so each answer checked below is the base class's
  // own.
  struct PlainFull : BFullItemEditor {
    using BFullItemEditor::BFullItemEditor;
    BView* View() override { return nullptr; }
  } full(args, item);
  EXPECT_FALSE(full.HasOpenChanges());
  EXPECT_EQ(B_OK, full.ApplyChanges());
  EXPECT_EQ(nullptr, full.EditMenuItem(0));
  EXPECT_EQ(nullptr, full.CustomMenu());
  BMessage configuration;
  EXPECT_EQ(B_OK, full.GetConfiguration(&configuration));
  EXPECT_TRUE(configuration.IsEmpty());
  // The message given here has a code but no fields, and the base editor accepts it without
  // complaint.
  EXPECT_EQ(B_OK, full.SetConfiguration(&message));

  BMiniItemEditor mini(args, item);
  EXPECT_FALSE(mini.HasOpenChanges());
  EXPECT_EQ(B_OK, mini.ApplyChanges());
  EXPECT_EQ(nullptr, mini.MakeEditView(BRect(0, 0, 100, 16)));
}

// An ELF file with a ".rsrc" section of two resources.
std::string make_resource_file(const testsupport::TempDir& dir) {
  // The table is the tag "RSRC", a count, then for each entry four 32-bit numbers (type, id, name
  // length, data length) followed by the name and the data without padding or terminators. Here
  // that makes 8 + (16 + 8 + 6) + (16 + 0 + 3) = 57 bytes.
  std::string table = "RSRC";
  // Shifting writes the lowest byte first whatever the machine's byte order: 2 becomes 02 00 00
  // 00, and the type 'CSTR' lies in the file as "RTSC".
  auto le32 = [&table](uint32 v) {
    for (int i = 0; i < 4; i++) table += (char)(v >> (8 * i));
  };
  le32(2);
  struct Entry {
    uint32 type;
    int32 id;
    std::string name, data;
  };
  for (const Entry& e : {Entry{'CSTR', 5, "greeting", std::string("Hello\0", 6)},
                         Entry{'BITS', 7, "", std::string("\x01\x02\x03", 3)}}) {
    le32(e.type);
    le32((uint32)e.id);
    le32((uint32)e.name.size());
    le32((uint32)e.data.size());
    table += e.name + e.data;
  }
  // The table file stays in the folder after it is copied into the program. The save test relies
  // on that and opens it as a resource file in its own right.
  EXPECT_TRUE(testsupport::writeFile(dir.file("table"), table));
  const std::string program = dir.file("program");
  // A copy of an existing program saves building an ELF file by hand. The commands are joined with
  // &&, so a failed copy also gives a nonzero result.
  EXPECT_EQ(0, testsupport::run(
                   "cp /bin/true " + testsupport::shellQuote(program) +
                   " && objcopy --add-section .rsrc=" + testsupport::shellQuote(dir.file("table")) +
                   " " + testsupport::shellQuote(program)));
  return program;
}

// Which bytes the add-ons may take for text.
TEST(LooksLikeString, AcceptsTextAndNothingElse) {
  struct Case {
    std::string data;
    bool text, cString;
  };
  // The rows pair the values on either side of each limit, so a bound that is off by one fails a
  // row: 65536 bytes pass and 65537 do not. One closing NUL makes a C string, two still count as
  // text but not as a C string, and a NUL further in, or alone, makes the bytes no text at all.
  const Case cases[] = {
      {"plain", true, false},
      {"a", true, false},
      {std::string("plain\0", 6), true, true},
      {std::string("two nuls\0\0", 10), true, false},
      {std::string("inner\0nul", 9), false, false},
      {"tab\tline\ncr\r", true, false},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", true, false},
      {"\xC0\x80", false, false},          // overlong NUL
      {"\xC1\xBF", false, false},          // overlong U+007F
      {"\xC2\x80", true, false},           // U+0080
      {"\xDF\xBF", true, false},           // U+07FF
      {"\xE0\x9F\xBF", false, false},      // overlong U+07FF
      {"\xE0\xA0\x80", true, false},       // U+0800
      {"\xED\x9F\xBF", true, false},       // U+D7FF
      {"\xED\xA0\x80", false, false},      // a surrogate
      {"\xED\xBF\xBF", false, false},      // the last surrogate
      {"\xEE\x80\x80", true, false},       // U+E000
      {"\xEF\xBF\xBF", true, false},       // U+FFFF
      {"\xF0\x8F\xBF\xBF", false, false},  // overlong U+FFFF
      {"\xF0\x90\x80\x80", true, false},   // U+10000
      {"\xF4\x8F\xBF\xBF", true, false},   // U+10FFFF
      {"\xF4\x90\x80\x80", false, false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false, false},  // no lead byte
      {"\x80", false, false},              // a lone continuation
      {"\x81\x80\x80", false, false},      // a continuation as a lead
      {"\x81\x80\x80\x80", false, false},
      {"\xF9\x80\x80\x80", false, false},  // past the longest lead
      {"\xC3\xA9\x01", false, false},      // a control after a sequence
      {"\xC2\xC0", false, false},          // a lead byte where a continuation goes
      {"cut \xE2\x82", false, false},
      {"bell\a", false, false},
      {" ~\x1F", false, false},
      {"del\x7F", false, false},
      {std::string(1, '\0'), false, false},
      {"", false, false},
      {std::string(65536, 'a'), true, false},
      {std::string(65537, 'a'), false, false},
  };
  for (const Case& c : cases) {
    // Starting from true shows that the function writes its answer on each path: a row that is
    // refused must clear the flag, not leave it as it was.
    bool cString = true;
    // The message is cut to 20 characters so that a failure in the 65536-byte row does not flood
    // the output.
    EXPECT_EQ(c.text, BResourceParser::LooksLikeString(c.data.data(), c.data.size(), &cString))
        << c.data.substr(0, 20);
    EXPECT_EQ(c.cString, cString) << c.data.substr(0, 20);
  }
  // A null block is refused even with a nonzero length, and a caller who does not care about the C
  // string answer may pass null for it.
  EXPECT_FALSE(BResourceParser::LooksLikeString(nullptr, 5, nullptr)) << "no data";
}

TEST(ResourceHost, ShowsAFilesResourcesWithTheAddonsEditors) {
  REQUIRE_TOOL("objcopy", "binutils");
  testsupport::TempDir dir;
  LoadedAddons f;
  ASSERT_EQ(B_OK, load_resource_file(&f.collection, make_resource_file(dir).c_str()));
  std::vector<BResourceHandle> items = f.collection.Items();
  ASSERT_EQ(2u, items.size());
  // Building the string from a bare pointer stops at the NUL, so the stored six bytes compare
  // equal to "Hello". This would read too far if the data had no terminator.
  EXPECT_EQ("Hello",
            std::string(static_cast<const char*>(f.collection.ReadItem(items[0])->Buffer())));
  EXPECT_STREQ("greeting", f.collection.ReadItem(items[0])->Name());
  EXPECT_EQ(7, f.collection.ReadItem(items[1])->ID());
  // A plain file is one item.
  BResourceCollection plain;
  ASSERT_TRUE(testsupport::writeFile(dir.file("plain.txt"), "just text"));
  ASSERT_EQ(B_OK, load_resource_file(&plain, dir.file("plain.txt").c_str()));
  ASSERT_EQ(1u, plain.Items().size());
  // The item is named after the last part of the path, not the whole of it.
  EXPECT_STREQ("plain.txt", plain.ReadItem(plain.Items()[0])->Name());

  ResourceHostWindow* window = new ResourceHostWindow(&f.collection, &f.loader, "host");
  window->Show();
  // Same order as the items in the table: the CSTR item must open in Lettrix and the BITS item in
  // Nibbrex.
  const char* editors[] = {"Lettrix", "Nibbrex"};
  for (size_t i = 0; i < 2; i++) {
    // Once shown, the window runs on its own thread, so choosing an item and looking at its
    // editors need the window's lock.
    ASSERT_TRUE(window->Lock());
    window->ShowItem(items[i]);
    ASSERT_NE(nullptr, window->FullEditor());
    EXPECT_STREQ(editors[i], window->FullEditor()->View()->Name());
    // The string item has a line editor as well; the three raw bytes have none.
    EXPECT_EQ(i == 0, window->MiniEditor() != nullptr);
    // The lock has to be given up before waiting, or the window's thread could not draw the chosen
    // item and the picture would miss it.
    window->Unlock();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    test_kit::SavePng(
        window,
        testsupport::besideProgram(std::string("resource-host-") + editors[i] + ".png").c_str());
  }
  // Quit deletes the window, so its thread's id must be fetched while the window still exists.
  const thread_id thread = window->Thread();
  ASSERT_TRUE(window->Lock());
  window->Quit();
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the window's thread after Quit";
}

// Each row names its item's type (a byte that does not print as '?'), id
// and name, and the text of its mini editor when it has one.
TEST(ResourceHost, EachRowNamesTheItemsTypeIdAndNameAndShowsItsText) {
  // Recording starts before the window exists, so its first drawing is in the log.
  test_kit::ScopedRecording recording;
  LoadedAddons f;
  // The length of 3 takes in the NUL after "Hi", which makes this a proper C string.
  f.collection.Load('CSTR', 5, "greeting", "Hi", 3);
  // The type's bytes are 01 41 42 43, so it shows as "?ABC". The negative id must keep its sign,
  // and the empty data must add no text of its own to the row.
  f.collection.Load(0x01414243, -2, "odd", "", 0);
  ResourceHostWindow* window = new ResourceHostWindow(&f.collection, &f.loader, "host");
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // A set, because a row may be drawn more than once before the window is idle.
  std::set<std::string> rows;
  std::map<std::string, rgb_color> colors;
  for (const interface_kit::DrawRecord& drawn : recording.TakeDrawLog())
    if (drawn.view == "Items") {
      rows.insert(drawn.text);
      colors[drawn.text] = drawn.color;
    }
  EXPECT_EQ((std::set<std::string>{"CSTR 5 greeting", "Hi", "?ABC -2 odd"}), rows);
  // The mini editor's plain text is not greyed.
  EXPECT_EQ(colors["CSTR 5 greeting"], colors["Hi"]);
  const thread_id thread = window->Thread();
  ASSERT_TRUE(window->Lock());
  window->Quit();
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the window's thread after Quit";
}

// An add-on that takes every item with a full editor that has no view of
// its own; `alive` counts its editors.
class ViewlessAddon : public BResourceAddon {
 public:
  // The counter belongs to the test and is reached by pointer, so it has to outlive the add-on and
  // its editors.
  ViewlessAddon(const BResourceAddonArgs& args, int* alive) : BResourceAddon(args), fAlive(alive) {}
  float QuickQuality(const BResourceItem*) const override { return 1; }
  float PreciseQuality(const BResourceItem*) const override { return 1; }
  // Each call makes a new editor that counts itself in and, when destroyed, out again. Nothing
  // here keeps a pointer to it, so deleting it is left to whoever asked for it.
  BFullItemEditor* MakeFullEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                  const BMessage*) override {
    struct Editor : BFullItemEditor {
      Editor(const BResourceAddonArgs& args, BResourceHandle item, int* alive)
          : BFullItemEditor(args, item), alive(alive) {
        ++*alive;
      }
      ~Editor() override { --*alive; }
      BView* View() override { return nullptr; }
      int* alive;
    };
    return new Editor(args, item, fAlive);
  }

 private:
  int* fAlive;
};

TEST(ResourceHost, AFullEditorWithoutAViewLeavesTheSideEmptyAndEndsWithTheWindow) {
  BResourceCollection collection;
  ResourceAddonLoader loader(&collection);
  int alive = 0;
  // The loader takes an add-on object made here, so no library file is needed. The test does not
  // delete it afterwards.
  loader.Adopt(new ViewlessAddon(BResourceAddonArgs(&collection), &alive));
  const BResourceHandle item = collection.Load('DATA', 1, "data", "abc", 3);
  ResourceHostWindow* window = new ResourceHostWindow(&collection, &loader, "host");
  window->Show();
  ASSERT_TRUE(window->Lock());
  window->ShowItem(item);
  // The editor must exist even though it has nothing to show; the empty area checked next then
  // comes from the missing view and not from a missing editor.
  EXPECT_NE(nullptr, window->FullEditor());
  EXPECT_EQ(0, window->FindView("EditorArea")->CountChildren());
  const thread_id thread = window->Thread();
  // The lock taken before ShowItem is still held here, as Quit requires.
  window->Quit();
  // The counter is a plain int that may be lowered on the window's thread, so it is read only once
  // that thread has ended. Hence ASSERT, not EXPECT.
  ASSERT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the window's thread after Quit";
  EXPECT_EQ(0, alive) << "the full editor outlived its window";
}

TEST(ResourceHost, PaintsTheEditorSideAndLaysAStringOutAcrossTheWholeEditor) {
  testsupport::TempDir dir;
  LoadedAddons f;
  const std::string line = "A line of text that is long enough to wrap in a narrow view.";
  ASSERT_TRUE(testsupport::writeFile(dir.file("note.txt"), line));
  ASSERT_EQ(B_OK, load_resource_file(&f.collection, dir.file("note.txt").c_str()));
  ResourceHostWindow* window = new ResourceHostWindow(&f.collection, &f.loader, "host");
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
  // Packs the colour as the pixels are compared, red highest: red 0x12, green 0x34 and blue 0x56
  // give 0x123456.
  const uint32 panelPixel = uint32(panel.red) << 16 | uint32(panel.green) << 8 | panel.blue;
  // The side where the editor goes, before anything is chosen.
  for (const BPoint& where : {BPoint(250, 8), BPoint(520, 250), BPoint(794, 494)})
    EXPECT_EQ(panelPixel, test_kit::PixelAt(window, int32(where.x), int32(where.y)))
        << where.x << ", " << where.y;

  ASSERT_TRUE(window->Lock());
  window->ShowItem(f.collection.Items().front());
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  ASSERT_NE(nullptr, window->FullEditor());
  EXPECT_STREQ("Lettrix", window->FullEditor()->View()->Name());
  // The cast gives null both when no view has that name and when it is of another class, so one
  // check covers both.
  auto* text = dynamic_cast<BTextView*>(window->FindView("StringTextView"));
  ASSERT_NE(nullptr, text);
  EXPECT_GT(text->Bounds().Width(), 400);
  // The text area must follow the view's real size with 3 pixels left free on each side. If it
  // kept a narrower width from before layout, the line would wrap and the count below would be
  // more than 1.
  EXPECT_EQ(text->Bounds().InsetByCopy(3, 3), text->TextRect());
  EXPECT_EQ(1, text->CountLines()) << "the line is not wrapped";
  window->Unlock();

  const thread_id thread = window->Thread();
  ASSERT_TRUE(window->Lock());
  window->Quit();
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the window's thread after Quit";
}

// Sets an item's bytes as an add-on would, under the write lock.
void SetBytes(BResourceCollection* collection, BResourceHandle item, const std::string& bytes) {
  BResourceCollection* locked = collection->WriteLock("set");
  // A failed ASSERT leaves this helper but not the test that called it, which goes on with the old
  // bytes.
  ASSERT_NE(nullptr, locked);
  ASSERT_EQ(B_OK, locked->WriteItem(item, nullptr)->SetData(bytes.data(), bytes.size()));
  collection->WriteUnlock(locked);
}

TEST(ResourceHost, SavesEditsBackIntoTheFileItCameFrom) {
  REQUIRE_TOOL("objcopy", "binutils");
  testsupport::TempDir dir;
  const std::string program = make_resource_file(dir);
  // The table alone is a resource file; a plain file is one item.
  const std::string table = dir.file("table");
  ASSERT_TRUE(testsupport::writeFile(dir.file("plain.txt"), "just text"));
  // Mode 0640 is unlikely to be what a newly made file gets, so the later comparison can tell
  // whether the save carried the permissions over.
  ASSERT_EQ(0, chmod(dir.file("plain.txt").c_str(), 0640));
  // The kind decides whether saving is possible: a bare table and a plain file can be written
  // back, while resources inside a program are refused with B_NOT_ALLOWED.
  const struct {
    std::string path;
    resource_file_kind kind;
    status_t saved;
  } cases[] = {{table, RESOURCE_FILE_TABLE, B_OK},
               {dir.file("plain.txt"), RESOURCE_FILE_PLAIN, B_OK},
               {program, RESOURCE_FILE_SECTION, B_NOT_ALLOWED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string before = testsupport::readFile(c.path);
    struct stat old;
    ASSERT_EQ(0, stat(c.path.c_str(), &old));
    BResourceCollection collection;
    resource_file_kind kind;
    ASSERT_EQ(B_OK, load_resource_file(&collection, c.path.c_str(), &kind));
    EXPECT_EQ(c.kind, kind);
    // The new value has a different length from the old one and a NUL in the middle. In the table
    // it grows the first entry from 6 bytes to 12, so the stored length and the place of the
    // second entry must change with it.
    SetBytes(&collection, collection.Items()[0], std::string("edited\0bytes", 12));
    EXPECT_EQ(c.saved, save_resource_file(&collection, c.path.c_str(), kind));
    if (c.saved != B_OK) {
      EXPECT_EQ(before, testsupport::readFile(c.path)) << "left untouched";
      continue;
    }
    // Reading into a fresh collection proves what is in the file, not what is in memory. All items
    // are compared, so an edit to the first that damaged the second would show.
    BResourceCollection back;
    ASSERT_EQ(B_OK, load_resource_file(&back, c.path.c_str(), &kind));
    ASSERT_EQ(collection.Items().size(), back.Items().size());
    for (size_t i = 0; i < back.Items().size(); i++) {
      const BResourceItem* a = collection.ReadItem(collection.Items()[i]);
      const BResourceItem* b = back.ReadItem(back.Items()[i]);
      EXPECT_EQ(bytes_of(a), bytes_of(b)) << i;
      EXPECT_EQ(a->Type(), b->Type()) << i;
      EXPECT_EQ(a->ID(), b->ID()) << i;
      EXPECT_STREQ(a->Name(), b->Name()) << i;
    }
    struct stat now;
    ASSERT_EQ(0, stat(c.path.c_str(), &now));
    EXPECT_EQ(old.st_mode, now.st_mode) << "permissions kept";
  }
  // A plain file whose one item was removed is saved empty.
  BResourceCollection emptied;
  resource_file_kind kind;
  ASSERT_EQ(B_OK, load_resource_file(&emptied, dir.file("plain.txt").c_str(), &kind));
  BResourceCollection* locked = emptied.WriteLock("remove");
  ASSERT_NE(nullptr, locked);
  EXPECT_EQ(B_OK, locked->RemoveItem(emptied.Items()[0]));
  emptied.WriteUnlock(locked);
  EXPECT_EQ(B_OK, save_resource_file(&emptied, dir.file("plain.txt").c_str(), kind));
  EXPECT_EQ("", testsupport::readFile(dir.file("plain.txt")));
  // The pipe's status is that of grep, which is 0 when it finds a name ending in ".part"; a
  // nonzero result therefore means none is there.
  EXPECT_NE(
      0, testsupport::run("ls -A " + testsupport::shellQuote(dir.path()) + " | grep -q '[.]part$'"))
      << "no temporary is left";
}

TEST(ResourceHost, ASaveThatDoesNotFitKeepsTheFileAndAFifoIsNeverOpened) {
  testsupport::TempDir dir;
  const std::string path = dir.file("plain.txt");
  ASSERT_TRUE(testsupport::writeFile(path, "just text"));
  // The file is loaded as plain both times; the kind handed to the save decides the format
  // written, so both writers meet the limit.
  for (resource_file_kind kind : {RESOURCE_FILE_PLAIN, RESOURCE_FILE_TABLE}) {
    SCOPED_TRACE(kind);
    BResourceCollection collection;
    ASSERT_EQ(B_OK, load_resource_file(&collection, path.c_str()));
    SetBytes(&collection, collection.Items()[0], std::string(100000, 'x'));
    // The file-size limit stands for a full disk.
    const int result = testsupport::runInChildWithin(30, [&] {
      // Soft and hard limit are both 4096 bytes, far below the 100000 to be written. It is set in
      // a child process so that the test program's own files are not limited.
      struct rlimit limit = {4096, 4096};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
      // Writing past the limit raises SIGXFSZ, which ends a process by default. A result of 0
      // therefore needs the child to survive the signal as well as to get the status for EFBIG; 90
      // would mean the limit could not be set.
      return save_resource_file(&collection, path.c_str(), kind) == errno_to_status(EFBIG) ? 0 : 1;
    });
    EXPECT_EQ(0, result) << "the failure is reported and the program lives on";
    EXPECT_EQ("just text", testsupport::readFile(path));
    // The listing must hold this one name, so a half-written temporary would be noticed.
    EXPECT_EQ("plain.txt\n",
              testsupport::runOutput("ls -A " + testsupport::shellQuote(dir.path())));
  }
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // Opening a fifo for reading and writing does not block on Linux, and it keeps a writer present.
  // A loader that opened the fifo and read from it would then wait for data that never comes, and
  // the child's time would run out.
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const int loaded = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
    BResourceCollection collection;
    return load_resource_file(&collection, fifo.c_str()) == B_BAD_TYPE ? 0 : 1;
  });
  close(writer);
  EXPECT_EQ(0, loaded);
}

// Whatever lies at the name the host starts on, it is refused at once
// with a status (the host then says so and ends) and left as it was.
TEST(ResourceHost, HostileEntriesAtTheFilesNameAreRefusedAndStay) {
  testsupport::TempDir dir;
  const std::string path = dir.file("file");
  for (const testsupport::HostileKind& hostile : testsupport::kHostileKinds) {
    SCOPED_TRACE(hostile.name);
    std::string why;
    // An entry that cannot be made on this system is skipped, while one that should have worked
    // ends the test with the reason.
    const testsupport::Planted planted = testsupport::plantHostile(path, hostile, &why);
    ASSERT_NE(planted, testsupport::Planted::kFailed) << why;
    if (planted == testsupport::Planted::kSkipped) continue;
    const std::string before = testsupport::describeEntry(path);
    const int loaded = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
      BResourceCollection collection;
      // The sense is turned round: a refusal is the child's success, and a load that works gives
      // 1.
      return load_resource_file(&collection, path.c_str()) != B_OK ? 0 : 1;
    });
    EXPECT_EQ(0, loaded) << "1: taken as a file to edit; -1: hung";
    EXPECT_EQ(testsupport::describeEntry(path), before);
    // Removes directories as well as files, so the name is free for the next kind of entry.
    testsupport::run("rm -rf " + testsupport::shellQuote(path));
  }
}

// A plain text file edited in the text editor is saved as typed, with no
// NUL added, and the item's row and line editor show the saved text.
TEST(ResourceHost, ATextFileSavesAsTypedAndTheRowShowsTheSavedText) {
  testsupport::TempDir dir;
  const std::string path = dir.file("notes.txt");
  ASSERT_TRUE(testsupport::writeFile(path, "old\n"));
  LoadedAddons f;
  resource_file_kind kind;
  ASSERT_EQ(B_OK, load_resource_file(&f.collection, path.c_str(), &kind));
  ResourceHostWindow* window = new ResourceHostWindow(&f.collection, &f.loader, path.c_str(), kind);
  window->Show();
  ASSERT_TRUE(window->Lock());
  window->ShowItem(f.collection.Items()[0]);
  BTextControl* line = dynamic_cast<BTextControl*>(window->FindView("MiniEdit"));
  BView* list = window->FindView("Items");
  ASSERT_NE(line, nullptr);
  ASSERT_NE(list, nullptr);
  // The line editor shows the newline as a backslash and an "n": the four bytes "old\n" appear as
  // five characters.
  EXPECT_STREQ(line->Text(), "old\\n");
  // Turns part of the first row from the list's coordinates into the window's, which PixelAt
  // takes. With the window at (100, 50) and the list at (10, 20) inside it, the corner (120, 0) is
  // (230, 70) on the screen and (130, 20) in the window.
  const BRect row = list->ConvertToScreen(BRect(120, 0, 300, 14))
                        .OffsetByCopy(-window->Frame().left, -window->Frame().top);
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  auto rowPixels = [&] {
    std::vector<uint32> pixels;
    for (int y = int(row.top); y <= int(row.bottom); y++)
      for (int x = int(row.left); x <= int(row.right); x++)
        pixels.push_back(test_kit::PixelAt(window, x, y));
    return pixels;
  };
  // Taken when the window is idle and before anything is typed, so a later difference comes from
  // the edit.
  const std::vector<uint32> before = rowPixels();
  // The keys go in front of the existing text, which is why the file must read "new old\n". Those
  // are exactly eight bytes, so a NUL added by the editor would fail the comparison.
  test_kit::TypeText(window, "new ");
  test_kit::TypeKey(window, 0x3d, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);  // Command+S
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("new old\n", testsupport::readFile(path));
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ(line->Text(), "new old\\n");
  window->Unlock();
  EXPECT_NE(before, rowPixels()) << "the row still shows the old text";
  const thread_id thread = window->Thread();
  ASSERT_TRUE(window->Lock());
  window->Quit();
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the window's thread after Quit";
}

TEST(ResourceHost, CommandSSavesTheWindowsFile) {
  testsupport::TempDir dir;
  const std::string path = dir.file("plain.bin");
  ASSERT_TRUE(testsupport::writeFile(path, "old"));
  LoadedAddons f;
  resource_file_kind kind;
  ASSERT_EQ(B_OK, load_resource_file(&f.collection, path.c_str(), &kind));
  ResourceHostWindow* window = new ResourceHostWindow(&f.collection, &f.loader, path.c_str(), kind);
  window->Show();
  // No item has been chosen, so the change goes straight into the collection and not through an
  // editor. The save must write what the collection holds now, not what was loaded.
  SetBytes(&f.collection, f.collection.Items()[0], "new");
  test_kit::TypeKey(window, 0x3d, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);  // Command+S
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("new", testsupport::readFile(path));
  const thread_id thread = window->Thread();
  ASSERT_TRUE(window->Lock());
  window->Quit();
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the window's thread after Quit";
}

}  // namespace
