// The run view's archive: its fields, the views rebuilt from it (the
// replicant dragger only in the application build; this file is also
// built as the add-on build), refused archives of other classes, and a
// drag from the dragger carrying an archive that rebuilds the view.
#include "runwindow.h"

#include <AppDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace run;

namespace {

// Walks the fields by index until GetInfo fails. The index counts names, not values, so a field
// holding two strings is listed once, at the place where it was first added.
std::vector<std::string> FieldNames(const BMessage& message) {
  std::vector<std::string> names;
  const char* name = nullptr;
  type_code type;
  for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; i++)
    names.push_back(name);
  return names;
}

// Collects the values of one field in the order they were added; a missing field gives an empty
// list.
std::vector<std::string> Strings(const BMessage& message, const char* field) {
  std::vector<std::string> values;
  const char* value = nullptr;
  for (int32 i = 0; message.FindString(field, i, &value) == B_OK; i++) values.push_back(value);
  return values;
}

}  // namespace

TEST(RunArchive, TheArchiveHoldsTheBaseViewThenAddOnClassAndFolder) {
  RunView view("ls", "/tmp/it's here");
  BMessage archive;
  ASSERT_EQ(view.Archive(&archive, true), B_OK);
  // The view's own class name is added after "add_on", yet it joins the "class" field the base
  // archive already began, so that name appears once, at the front. The next check sees both of
  // its values.
  EXPECT_EQ(FieldNames(archive),
            (std::vector<std::string>{"class", "_name", "_frame", "_resize_mode", "_flags",
                                      "add_on", "RunView_path"}));
  EXPECT_EQ(Strings(archive, "class"), (std::vector<std::string>{"BView", "RunView"}));
  EXPECT_EQ(Strings(archive, "add_on"), std::vector<std::string>{kAppSig});
  EXPECT_EQ(Strings(archive, "RunView_path"), std::vector<std::string>{"/tmp/it's here"});
}

TEST(RunArchive, AnInstantiatedViewHasItsFolderChildrenAndADraggerOnlyInTheApplication) {
  RunView original("ls", "/tmp/folder");
  BMessage archive;
  ASSERT_EQ(original.Archive(&archive, true), B_OK);
  // The rebuilt view never joins a window, so the test owns it and must delete it.
  std::unique_ptr<RunView> view(RunView::Instantiate(&archive));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Folder(), "/tmp/folder");
  EXPECT_STREQ(view->Name(), "RunView");
  EXPECT_EQ(view->Frame(), kWindowSiz);
  EXPECT_EQ(view->ResizingMode(), B_FOLLOW_NONE);
  EXPECT_NE(view->FindView("runtext"), nullptr);
  EXPECT_NE(view->FindView("runbutton"), nullptr);
  // The constructed view and the rebuilt one must agree, since each constructor has to add the
  // dragger itself.
  for (const BView* built :
       {static_cast<const BView*>(&original), static_cast<const BView*>(view.get())}) {
    const BView* dragger = built->FindView("_dragger_");
    EXPECT_EQ(dragger != nullptr, !kAddOn);
    if (dragger != nullptr) {
      // A BRect includes both its edges, so this is a square of 8 x 8 pixels.
      EXPECT_EQ(dragger->Frame(), BRect(0, 0, 7, 7));
    }
  }
}

// A view dropped at another width keeps its Run button 45 pixels from its
// right edge, 43 x 31.
TEST(RunArchive, AWiderViewKeepsItsButtonAtTheRightEdge) {
  RunView original("ls", "/tmp/folder");
  BMessage archive;
  ASSERT_EQ(original.Archive(&archive, true), B_OK);
  // The frame is changed in the archive, before the view exists, so the button has to be placed
  // from the archived width: 400 - 45 = 355 on the left, 355 + 43 = 398 on the right, and 2 + 31 =
  // 33 at the bottom.
  ASSERT_EQ(archive.ReplaceRect("_frame", BRect(0, 0, 400, 35)), B_OK);
  BWindow* window = new BWindow(BRect(100, 100, 500, 135), "Wide", B_TITLED_WINDOW, 0);
  window->Lock();
  window->AddChild(RunView::Instantiate(&archive));
  EXPECT_EQ(window->FindView("runbutton")->Frame(), BRect(355, 2, 398, 33));
  // Quit needs the window locked and deletes it together with the view it was given.
  window->Quit();
}

TEST(RunArchive, ArchivesOfOtherClassesOrWithoutAFolderAreHandledSafely) {
  struct Case {
    const char* what;
    std::vector<const char*> classes;
    bool instantiated;
  };
  // Only the "class" names decide: the whole name must match, so "RunViewX" is refused, while a
  // missing folder is no reason to refuse and leaves the path empty.
  const Case cases[] = {
      {"no class", {}, false},
      {"a plain view", {"BView"}, false},
      {"a near name", {"BView", "RunViewX"}, false},
      {"a run view without any other field", {"RunView"}, true},
  };
  for (const Case& c : cases) {
    BMessage archive(B_ARCHIVED_OBJECT);
    for (const char* name : c.classes) archive.AddString("class", name);
    std::unique_ptr<RunView> view(RunView::Instantiate(&archive));
    EXPECT_EQ(view != nullptr, c.instantiated) << c.what;
    if (view != nullptr) {
      EXPECT_EQ(view->Folder(), "") << c.what;
    }
  }
  EXPECT_EQ(RunView::Instantiate(nullptr), nullptr);
}

#ifndef RUN_ADDON

namespace {

// Rebuilds the view from every archive dropped on it.
class Shelf : public BView {
 public:
  explicit Shelf(BRect frame) : BView(frame, "shelf", B_FOLLOW_NONE, B_WILL_DRAW) {}
  // Runs in the target window's thread while the test reads the results from its own, hence the
  // lock around the list. A refused archive is recorded too, so that a failed rebuild differs from
  // a drop that never came.
  void MessageReceived(BMessage* message) override {
    if (!message->WasDropped() || message->what != B_ARCHIVED_OBJECT) {
      BView::MessageReceived(message);
      return;
    }
    std::unique_ptr<RunView> view(RunView::Instantiate(message));
    std::lock_guard<std::mutex> lock(fMutex);
    fFolders.push_back(view != nullptr ? view->Folder() : "(refused)");
  }
  // Returns a copy, so the caller holds no reference into the list once the lock is released.
  std::vector<std::string> Folders() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fFolders;
  }

 private:
  std::mutex fMutex;
  std::vector<std::string> fFolders;
};

// Quit must be called with the window locked and destroys it, so no Unlock follows.
void Quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

}  // namespace

TEST(RunArchive, DraggingTheDraggerDropsTheViewsArchive) {
  BWindow* source = new BWindow(BRect(100, 100, 400, 135), "Run", B_TITLED_WINDOW, 0);
  source->AddChild(new RunView("ls", "/tmp/dragged"));
  // Placed clear of the source window, which ends at x = 400, so the drop point can only belong to
  // the shelf.
  BWindow* target = new BWindow(BRect(500, 100, 699, 299), "shelf", B_TITLED_WINDOW, 0);
  Shelf* shelf = new Shelf(BRect(0, 0, 199, 199));
  target->AddChild(shelf);
  source->Show();
  target->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // A drag in the command field selects text and carries nothing; the
  // dragger's corner carries the view.
  test_kit::Drag(source, BPoint(100, 15), source, BPoint(150, 15));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(shelf->Folders(), std::vector<std::string>{});
  // (3, 3) lies inside the dragger's 0 to 7 square.
  test_kit::Drag(source, BPoint(3, 3), target, BPoint(50, 50));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // Exactly one entry: one drag delivers one archive, and its folder survives the trip.
  EXPECT_EQ(shelf->Folders(), std::vector<std::string>{"/tmp/dragged"});
  Quit(target);
  Quit(source);
}

#endif
