// Menus: marks and labels, the preferred size, pop-up choices (scripted and by the pointer in a
// menu window), delivery with "source", menu bar clicks and the Command
// shortcuts of menu items among the window's own; a menu field showing
// its choice.
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

const uint32 kCommand = B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
const uint32 kShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
const uint32 kControl = B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
const uint32 kRawN = 0x51, kRawO = 0x2f, kRawD = 0x3e, kRawQ = 0x27, kRawUp = 0x57,
             kRawEscape = 0x01;

// Quit must be called with the window locked and destroys it, so no Unlock follows.
void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

// A window that notes the codes it receives, with the label of the item
// named by "source" when there is one.
class NotingWindow : public BWindow {
 public:
  explicit NotingWindow(const char* title)
      : BWindow(BRect(100, 100, 399, 299), title, B_TITLED_WINDOW, 0) {}

  // Codes from 1000 up are noted and go no further; lower ones take the base class's way.
  void MessageReceived(BMessage* message) override {
    if (message->what < 1000) {
      BWindow::MessageReceived(message);
      return;
    }
    void* source = nullptr;
    std::string line = std::to_string(message->what);
    // The pointer is used as an item, so the menu must still exist when the message arrives. That
    // is why the tests wait for idle before they delete a menu.
    if (message->FindPointer("source", &source) == B_OK)
      line += std::string(" from ") + static_cast<BMenuItem*>(source)->Label();
    std::lock_guard<std::mutex> lock(mutex);
    notes.push_back(line);
  }

  // Counts without emptying the notes, so that it can be polled while a later Take still gets
  // them.
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return notes.size();
  }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> taken;
    taken.swap(notes);
    return taken;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> notes;
};

// The tests address the entries by position: 1 is the separator, 2 "Open", 3 the disabled "Delete"
// and 4 the submenu "More". The caller deletes the menu, and the items go with it.
BPopUpMenu* contextMenu() {
  BPopUpMenu* menu = new BPopUpMenu("context", false, false);
  menu->AddItem(new BMenuItem("Up One Level", new BMessage(1100)));
  menu->AddSeparatorItem();
  menu->AddItem(new BMenuItem("Open", new BMessage(1101)));
  BMenuItem* off = new BMenuItem("Delete", new BMessage(1102));
  off->SetEnabled(false);
  menu->AddItem(off);
  BMenu* more = new BMenu("More");
  more->AddItem(new BMenuItem("Get Info", new BMessage(1103)));
  menu->AddItem(more);
  return menu;
}

}  // namespace

TEST(Menu, RadioModeKeepsOneMarkAndTheTitleFollowsIt) {
  BMenu* bar = new BMenu("bar", B_ITEMS_IN_ROW);
  BMenu* sizes = new BMenu("Size");
  sizes->SetRadioMode(true);
  sizes->SetLabelFromMarked(true);
  for (const char* label : {"Small", "Medium", "Large"})
    sizes->AddItem(new BMenuItem(label, new BMessage(1000)));
  ASSERT_TRUE(bar->AddItem(sizes));
  EXPECT_FALSE(bar->AddItem(sizes)) << "a menu belongs to one item";

  // Marking "Large" right after "Medium" must clear the first mark, and the title in the bar
  // changes from "Size" to the marked label.
  sizes->FindItem("Medium")->SetMarked(true);
  sizes->FindItem("Large")->SetMarked(true);
  EXPECT_FALSE(sizes->FindItem("Medium")->IsMarked());
  EXPECT_EQ(sizes->FindMarked(), sizes->FindItem("Large"));
  EXPECT_STREQ(bar->ItemAt(0)->Label(), "Large");
  // Found through the submenu, by label and by command.
  EXPECT_EQ(bar->FindItem("Small"), sizes->ItemAt(0));
  // All three items carry the command 1000, so the search gives the first one.
  EXPECT_EQ(bar->FindItem(1000u), sizes->ItemAt(0));
  EXPECT_EQ(bar->FindItem("Size"), nullptr) << "the title took the marked label";

  sizes->SetEnabled(false);
  EXPECT_FALSE(sizes->ItemAt(0)->IsEnabled()) << "a disabled menu disables its items";
  // The bar owns its item, and through it the submenu and its items, so one delete frees them all.
  delete bar;
}

// The preferred size is an extent (the right and bottom edges included):
// the items, a separator among them, sit inside a border of one pixel.
TEST(Menu, ThePreferredSizeHoldsTheItemsInsideAOnePixelBorder) {
  BMenu menu("File");
  menu.AddItem(new BMenuItem("Open", new BMessage(1)));
  menu.AddSeparatorItem();
  menu.AddItem(new BMenuItem("Quit", new BMessage(2)));
  float width = 0, height = 0;
  menu.GetPreferredSize(&width, &height);
  menu.ResizeToPreferred();
  EXPECT_EQ(menu.Bounds(), BRect(0, 0, width, height));
  // Row 0 is the border, so the first item starts at 1. At the other end the border is the row at
  // height itself, which leaves height - 1 for the last item.
  EXPECT_EQ(menu.ItemAt(0)->Frame().top, 1);
  EXPECT_EQ(menu.ItemAt(2)->Frame().bottom, height - 1);
  EXPECT_EQ(menu.ItemAt(2)->Frame().right, width - 1);
}

TEST(PopUpMenu, GoTakesTheScriptedChoiceAndLogsWhatWasOffered) {
  test_kit::ScopedRecording recording;
  NotingWindow* window = new NotingWindow("popup target");
  window->Show();

  struct Case {
    const char* script;  // null: nothing chosen
    bool deliver;
    bool targeted;
    const char* chosen;  // null: Go gives null
    std::vector<std::string> delivered;
  };
  // The first two cases differ only in deliver: the item is returned both times, but its message
  // is sent only when deliver is true. Where nothing can be chosen, Go gives null and nothing
  // arrives.
  const Case cases[] = {
      {"Open", false, true, "Open", {}},
      {"Open", true, true, "Open", {"1101 from Open"}},
      {"Get Info", true, true, "Get Info", {"1103 from Get Info"}},
      {"Open", true, false, "Open", {}},    // no target: only the caller sees it
      {"Delete", true, true, nullptr, {}},  // disabled
      {"Nowhere", true, true, nullptr, {}},
      {nullptr, true, true, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script != nullptr ? c.script : "(none)");
    BPopUpMenu* menu = contextMenu();
    if (c.targeted) {
      menu->SetTargetForItems(window);
      // SetTargetForItems reaches only the menu's own items, so the submenu at index 4 needs a
      // call of its own; otherwise "Get Info" would not come to this window.
      menu->SubmenuAt(4)->SetTargetForItems(window);
    }
    // The choice must be set before Go, which takes its answer from it.
    test_kit::ChooseMenuItem(c.script);
    BMenuItem* item = menu->Go(BPoint(10, 10), c.deliver);
    if (c.chosen == nullptr) {
      EXPECT_EQ(item, nullptr);
    } else {
      ASSERT_NE(item, nullptr);
      EXPECT_STREQ(item->Label(), c.chosen);
    }
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    // This comes before the delete: the returned item and the "source" of the message both belong
    // to the menu.
    EXPECT_EQ(window->Take(), c.delivered);
    delete menu;
  }

  const std::vector<test_kit::Offered> log = test_kit::TakeMenuLog();
  // Each Go leaves one entry, also when nothing was chosen.
  ASSERT_EQ(log.size(), std::size(cases));
  const std::vector<std::string> offered = {"Up One Level", "-", "Open", "Delete", "More"};
  EXPECT_EQ(log[0].title, "context");
  EXPECT_EQ(log[0].labels, offered);
  // The index counts the separator, logged as "-", so "Open" is 2. Entry 4 below is the disabled
  // "Delete", where chosen is -1.
  EXPECT_EQ(log[0].chosen, 2);
  EXPECT_EQ(log[2].choice, "Get Info");
  EXPECT_EQ(log[4].chosen, -1);
  quit(window);
}

TEST(PopUpMenu, AnAsynchronousGoReturnsAtOnceAndDeliversTheChoiceLater) {
  test_kit::ScopedRecording recording;
  NotingWindow* window = new NotingWindow("async target");
  window->Show();
  BPopUpMenu* menu = contextMenu();
  menu->SetTargetForItems(window);
  test_kit::ChooseMenuItem("Open");
  // The last argument makes the call asynchronous, so null here does not mean that nothing was
  // chosen. The message arrives although the second argument is false, since no caller is left to
  // take the item.
  EXPECT_EQ(menu->Go(BPoint(10, 10), false, false, true), nullptr);
  // The choice is made on another thread, and the platform could look idle before its message is
  // posted. The predicate holds the wait until a note is there; it refers to this test's window,
  // so it is removed right after.
  const int32 arrived = test_kit::AddIdlePredicate([&] { return window->Count() > 0; });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(arrived);
  EXPECT_EQ(window->Take(), std::vector<std::string>{"1101 from Open"});
  delete menu;  // waits for the choice's thread to end
  EXPECT_EQ(test_kit::TakeMenuLog().size(), 1u);
  quit(window);
}

namespace {

// Opens its pop-up menu at a click and notes what Go gave.
class ContextView : public BView {
 public:
  explicit ContextView(BRect frame) : BView(frame, "context view", B_FOLLOW_ALL, B_WILL_DRAW) {}

  // Go blocks the window's thread here until the menu closes. Meanwhile the test's thread reads
  // the menu through shown, which is set before Go and cleared before the delete, so that it does
  // not lead to a deleted menu.
  void MouseDown(BPoint where) override {
    BPopUpMenu* menu = contextMenu();
    shown = menu;
    BMenuItem* item = menu->Go(ConvertToScreen(where));
    // The label is copied into result because the item dies with the menu below.
    result = item != nullptr ? item->Label() : "nothing";
    shown = nullptr;
    delete menu;
  }

  // Atomic because the test reads it while MouseDown is still waiting in Go; result is read only
  // once the platform is idle after the choice.
  std::atomic<BPopUpMenu*> shown{nullptr};
  std::string result;
};

}  // namespace

TEST(PopUpMenu, GoWaitsInTheWindowThreadUntilAnItemIsClickedOrEscapeIsPressed) {
  test_kit::ScopedRecording recording;
  BWindow* window = new BWindow(BRect(100, 100, 399, 299), "pointer", B_TITLED_WINDOW, 0);
  ContextView* view = new ContextView(window->Bounds());
  window->AddChild(view);
  window->Show();

  test_kit::Click(window, BPoint(40, 30), B_SECONDARY_MOUSE_BUTTON);
  // The menu opens in a window of its own that bears the menu's name.
  BWindow* menuWindow = test_kit::FindWindow("context", 30000000);
  ASSERT_NE(menuWindow, nullptr);
  // The waiting window thread does not keep the platform busy.
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::string png = testsupport::besideProgram("popup-menu.png");
  EXPECT_EQ(test_kit::SavePng(menuWindow, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
  // The disabled item and the separator take no click.
  BPopUpMenu* menu = view->shown;
  ASSERT_NE(menu, nullptr);
  // Items 3 and 1, the disabled one and the separator, are clicked first. Had either closed the
  // menu, the click on item 2 could not give "Open".
  test_kit::Click(menuWindow, menu->ItemAt(3)->Frame().LeftTop() + BPoint(4, 4));
  test_kit::Click(menuWindow, menu->ItemAt(1)->Frame().LeftTop() + BPoint(4, 2));
  test_kit::Click(menuWindow, menu->ItemAt(2)->Frame().LeftTop() + BPoint(4, 4));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(view->result, "Open");

  test_kit::Click(window, BPoint(40, 30), B_SECONDARY_MOUSE_BUTTON);
  // Every click builds a new menu, so its window has to be looked up again.
  menuWindow = test_kit::FindWindow("context", 30000000);
  ASSERT_NE(menuWindow, nullptr);
  test_kit::TypeKey(menuWindow, kRawEscape);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(view->result, "nothing");
  EXPECT_EQ(test_kit::FindWindow("context"), nullptr) << "the menu window is gone";

  const std::vector<test_kit::Offered> log = test_kit::TakeMenuLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[0].scripted);
  EXPECT_EQ(log[0].choice, "Open");
  EXPECT_EQ(log[1].chosen, -1);
  quit(window);
}

namespace {

// "New" and "New Window" share a key and differ only in Shift, as the two Go items differ in
// Control. 'o' is bound twice: to the Open item with 2003 and to the window's own shortcut with
// 3000, so the code that arrives tells which one came first.
NotingWindow* windowWithMenuBar(const char* title, BMenuBar** barOut) {
  NotingWindow* window = new NotingWindow(title);
  BMenuBar* bar = new BMenuBar(BRect(0, 0, 299, 0), "bar");
  BMenu* file = new BMenu("File");
  file->AddItem(new BMenuItem("New", new BMessage(2001), 'n'));
  file->AddItem(new BMenuItem("New Window", new BMessage(2002), 'N', B_SHIFT_KEY));
  file->AddItem(new BMenuItem("Open", new BMessage(2003), 'o'));
  file->AddSeparatorItem();
  BMenuItem* off = new BMenuItem("Duplicate", new BMessage(2004), 'd');
  off->SetEnabled(false);
  file->AddItem(off);
  file->AddItem(new BMenuItem("Quit", new BMessage(2005), 'q'));
  bar->AddItem(file);
  BMenu* go = new BMenu("Go");
  go->AddItem(new BMenuItem("Parent", new BMessage(2006), B_UP_ARROW));
  go->AddItem(new BMenuItem("Parent in Tab", new BMessage(2007), B_UP_ARROW, B_CONTROL_KEY));
  bar->AddItem(go);
  window->AddChild(bar);
  // The program's own shortcut comes before the menu's.
  window->AddShortcut('o', 0, new BMessage(3000));
  *barOut = bar;
  return window;
}

}  // namespace

TEST(MenuBar, CommandKeysFireItemShortcutsAfterTheProgramsOwnAndBeforeTheBuiltInOnes) {
  BMenuBar* bar;
  NotingWindow* window = windowWithMenuBar("shortcuts", &bar);
  window->Show();
  ASSERT_TRUE(window->Lock());
  // Nothing set the key menu bar: adding the bar to the window was enough.
  EXPECT_EQ(window->KeyMenuBar(), bar);
  window->Unlock();

  struct Case {
    uint32 raw;
    uint32 modifiers;
    std::vector<std::string> delivered;
  };
  // The modifiers must match exactly, so Command and Shift with the up arrow fire nothing although
  // plain Command does. 3000 has no "from" part because no menu item sent it. Command+Q reaches
  // the Quit item, not the window's built-in shortcut.
  const Case cases[] = {
      {kRawN, kCommand, {"2001 from New"}},
      {kRawN, kCommand | kShift, {"2002 from New Window"}},
      {kRawN, 0, {}},  // no Command: a plain key
      {kRawO, kCommand, {"3000"}},
      {kRawD, kCommand, {}},  // disabled
      {kRawQ, kCommand, {"2005 from Quit"}},
      {kRawUp, kCommand, {"2006 from Parent"}},
      {kRawUp, kCommand | kControl, {"2007 from Parent in Tab"}},
      {kRawUp, kCommand | kShift, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "raw " << c.raw << " modifiers " << c.modifiers);
    test_kit::TypeKey(window, c.raw, c.modifiers);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(window->Take(), c.delivered);
  }
  quit(window);
}

TEST(MenuBar, AClickOnATitleShowsItsMenuAndTheChoiceGoesToTheWindow) {
  test_kit::ScopedRecording recording;
  BMenuBar* bar;
  NotingWindow* window = windowWithMenuBar("titles", &bar);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const BRect file = bar->ItemAt(0)->Frame();
  const BRect go = bar->ItemAt(1)->Frame();
  EXPECT_LT(file.right, go.left) << "titles side by side";

  // Each scripted choice serves one opened menu, so it is set anew before each click.
  test_kit::ChooseMenuItem("Quit");
  test_kit::Click(window, file.LeftTop() + BPoint(3, 3));
  test_kit::ChooseMenuItem("Duplicate");  // disabled: nothing
  test_kit::Click(window, file.LeftTop() + BPoint(3, 3));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(window->Take(), std::vector<std::string>{"2005 from Quit"});
  const std::vector<test_kit::Offered> log = test_kit::TakeMenuLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].title, "File");
  // Five items and the separator, the disabled "Duplicate" included.
  EXPECT_EQ(log[0].labels.size(), 6u);

  // Unscripted, the menu opens below its title, shortcuts beside the labels.
  test_kit::Click(window, file.LeftTop() + BPoint(3, 3));
  BWindow* menuWindow = test_kit::FindWindow("File", 30000000);
  ASSERT_NE(menuWindow, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  BRect frame;
  // The menu window runs its own thread, so its frame is read under its lock.
  ASSERT_TRUE(menuWindow->Lock());
  frame = menuWindow->Frame();
  menuWindow->Unlock();
  // The title's bottom edge is its last row of pixels, so the menu starts one row further down.
  EXPECT_EQ(frame.LeftTop(), window->ConvertToScreen(file.LeftBottom()) + BPoint(0, 1));
  const std::string png = testsupport::besideProgram("menu-bar-file.png");
  EXPECT_EQ(test_kit::SavePng(menuWindow, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
  test_kit::TypeKey(menuWindow, kRawEscape);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(window->Take().empty());
  quit(window);
}

TEST(MenuField, TheBoxShowsTheMarkedChoiceAndAClickChangesItThroughTheMenu) {
  test_kit::ScopedRecording recording;
  NotingWindow* window = new NotingWindow("field");
  BPopUpMenu* formats = new BPopUpMenu("Date Format");
  // The three items share one command; only the label found through "source" tells which was
  // chosen.
  for (const char* label : {"Short", "Medium", "Long"})
    formats->AddItem(new BMenuItem(label, new BMessage(3502)));
  formats->ItemAt(1)->SetMarked(true);
  BMenuField* field = new BMenuField(BRect(10, 10, 209, 31), "DateFormat", "Date:", formats);
  // The divider counts from the field's left edge at 10, so in the window the label ends and the
  // box begins near x 110. The clicks below at 50 and 150 fall on either side.
  field->SetDivider(100);
  window->AddChild(field);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  // Taking the draw log also empties it, so each call gives only the field's text drawn since the
  // one before.
  auto drawn = [&] {
    std::vector<std::string> texts;
    for (const interface_kit::DrawRecord& record : recording.TakeDrawLog())
      if (record.view == "DateFormat") texts.push_back(record.text);
    return texts;
  };
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Date:", "Medium"}));

  test_kit::ChooseMenuItem("Long");
  // This click must not use up the scripted choice, which the next one needs; the single menu log
  // entry at the end confirms that only one menu opened.
  test_kit::Click(window, BPoint(50, 20));  // on the label: no menu
  test_kit::Click(window, BPoint(150, 20));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(window->Take(), std::vector<std::string>{"3502 from Long"});
  // The mark moved from "Medium" to the chosen item without any help from the test.
  EXPECT_EQ(formats->FindMarked(), formats->ItemAt(2));
  EXPECT_STREQ(field->MenuItem()->Label(), "Long");
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Date:", "Long"}));
  EXPECT_EQ(test_kit::TakeMenuLog().size(), 1u);

  const std::string png = testsupport::besideProgram("menu-field.png");
  EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
  quit(window);
}
