// "Multiple Items Found" and "Patching Status".
#include "ChoiceWindows.h"

#include "ArcCatalog.h"
#include "PositionWindow.h"

#include <Button.h>
#include <CheckBox.h>
#include <Font.h>
#include <Message.h>
#include <Path.h>
#include <ScrollView.h>
#include <StringView.h>
#include <String.h>

#include <stdio.h>

// Shows lists of paths in two modal windows and writes the user's answers through pointers that
// the caller supplies. Each constructor first sets the flags to their defaults, then builds the
// views, fills the list and unlocks the window. Both buttons of a window send B_QUIT_REQUESTED,
// and QuitRequested() tells them apart by the message's "source" pointer. In the find window a
// selected row also travels from the list to the window and into the caller's entry_ref, while the
// patch list is for display and ignores clicks.
PathListView::PathListView(BRect frame, const char* name, float textX)
    : SimpleListView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS),
      fTextX(textX) {
  SetItems(&fRows);
  SetMultipleSelect(false);
  SetDragReorder(false);
}

// The base list works on the same vector through SetItems(), but the rows are allocated in
// AddPath() and freed here.
PathListView::~PathListView() {
  for (ListItem* row : fRows) delete row;
}

// Adds to the vector that the list already uses and asks for no redraw. Both windows add their
// paths before the list is put into its scroll view.
void PathListView::AddPath(const char* path) { fRows.push_back(new StringItem(path)); }

// The cast holds because AddPath() fills the rows with StringItem objects. The text belongs to the
// row, so the pointer must not outlive the list; an index without a row gives null.
const char* PathListView::PathAt(int32 index) const {
  const StringItem* item = static_cast<const StringItem*>(ItemAt(index));
  return item != nullptr ? item->text : nullptr;
}

void PathListView::DrawItem(BRect, int32 index, BRect* itemFrame) {
  const BRect frame = itemFrame != nullptr ? *itemFrame : ItemFrame(index);
  const char* text = PathAt(index);
  if (text == nullptr) return;
  // Clears the whole row first, so that no old text or highlight shows through; the highlight
  // comes last, over the text.
  FillRect(frame, B_SOLID_LOW);
  SetHighColor(0, 0, 0);
  DrawString(text, BPoint(fTextX, frame.bottom - BaselineOffset() + 1));
  HighlightItem(ItemAt(index)->selected, index, const_cast<BRect*>(&frame));
}

FindListView::FindListView(BRect frame, FindChoiceWind* window)
    : PathListView(frame, "", 10), fWindow(window) {}

void FindListView::SelectionSet() {
  // With nothing selected PathAt() gives null and the window is not told, so the last chosen path
  // stays in force.
  if (const char* path = PathAt(FirstSelected())) fWindow->SelectionSet(path);
}

void FindListView::Invoke(int32) {}

FindChoiceWind::FindChoiceWind(const std::vector<std::string>& matches, bool* cont,
                               entry_ref* chosen, const char* title)
    : ModalDialog(BRect(0, 0, 420, 220), "Multiple Items Found", B_TITLED_WINDOW, 0),
      fContinue(cont),
      fChosen(chosen) {
  *fContinue = false;
  PositionWindow(this, 0.5, 1.0f / 3);
  SetSizeLimits(250, 8192, 160, 8192);
  BView* view = new BView(Bounds(), "FindChoiceView", B_FOLLOW_ALL, B_WILL_DRAW);
  view->SetViewColor(light_gray_background);
  AddChild(view);
  BRect r = Bounds().InsetByCopy(12, 8);
  // Kept as a member because QuitRequested() compares the sender with it. The inset bounds end at
  // 408, so this button spans 329 to 404 and Cancel 219 to 294.
  fContinueButton =
      new BButton(BRect(r.right - 79, r.bottom - 26, r.right - 4, r.bottom), "", "Continue",
                  new BMessage(B_QUIT_REQUESTED), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  BButton* cancel =
      new BButton(BRect(r.right - 189, r.bottom - 26, r.right - 114, r.bottom), "", "Cancel",
                  new BMessage(B_QUIT_REQUESTED), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  view->AddChild(cancel);
  view->AddChild(fContinueButton);
  fContinueButton->MakeDefault(true);
  char line[512];
  utf8_format(line, sizeof(line), "%s returned multiple search results.",
              title != nullptr ? title : "");
  BStringView* first = new BStringView(BRect(r.left, r.top, r.right, r.top + 16), "", line);
  BStringView* second = new BStringView(BRect(r.left, r.top + 14, r.right, r.top + 30), "",
                                        "Select the location where you would like to install:");
  for (BStringView* text : {first, second}) {
    text->SetFont(be_plain_font);
    text->SetViewColor(light_gray_background);
    view->AddChild(text);
  }
  // Stopping 14 short of the right edge leaves room for the vertical scroll bar that BScrollView
  // puts beside the list.
  FindListView* list = new FindListView(BRect(r.left, 50, r.right - 14, r.bottom - 48), this);
  for (const std::string& path : matches) list->AddPath(path.c_str());
  view->AddChild(new BScrollView("scroller", list, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));
  list->MakeFocus(true);
  if (list->CountItems() > 0) {
    list->SelectItem((int32)0);
    // Sets *chosen directly, so that Continue works without a click. With no matches *chosen is
    // left as the caller passed it.
    SelectionSet(list->PathAt(0));
  }
  Unlock();
}

// A BControl adds itself to its message as "source". The close box sends none, so the pointer
// stays null and the answer is no; the pointer is compared but not dereferenced.
bool FindChoiceWind::QuitRequested() {
  void* source = nullptr;
  BMessage* message = CurrentMessage();
  if (message != nullptr) message->FindPointer("source", &source);
  *fContinue = source != nullptr && source == fContinueButton;
  return ModalDialog::QuitRequested();
}

void FindChoiceWind::SelectionSet(const char* path) {
  // The false argument keeps BEntry from following a symbolic link, so a link that was found is
  // itself the choice.
  BEntry entry(path, false);
  entry.GetRef(fChosen);
}

PatchListView::PatchListView(BRect frame) : PathListView(frame, "patchlisting", 6) {}

// The empty overrides here and below make the rows plain text: a click selects nothing and no
// selection is reported.
void PatchListView::MouseDown(BPoint) {}

void PatchListView::SelectionSet() {}

void PatchListView::Invoke(int32) {}

PatchInfoWind::PatchInfoWind(RList<ArchivePatchItem*>* patches, bool* cont, bool* deleteFlag)
    : ModalDialog(BRect(0, 0, 360, 270), "Patching Status", B_TITLED_WINDOW, 0),
      fContinue(cont),
      fDelete(deleteFlag) {
  *fDelete = true;
  *fContinue = false;
  PositionWindow(this, 0.5, 1.0f / 3);
  BView* view = new BView(Bounds(), "patchinfo", B_FOLLOW_ALL, B_WILL_DRAW);
  view->SetViewColor(light_gray_background);
  AddChild(view);
  BRect r = Bounds().InsetByCopy(16, 12);
  BButton* go =
      new BButton(BRect(r.right - 75, r.bottom - 26, r.right, r.bottom), "continuebutton",
                  "Continue", new BMessage(B_QUIT_REQUESTED), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  BButton* cancel =
      new BButton(BRect(r.right - 185, r.bottom - 26, r.right - 110, r.bottom), "cancelbutton",
                  "Cancel", new BMessage(B_QUIT_REQUESTED), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  view->AddChild(cancel);
  view->AddChild(go);
  BCheckBox* remove = new BCheckBox(BRect(16, 206, 216, 220), "deleteoriginals",
                                    "Delete Original Files", new BMessage('delO'));
  // Matches the *fDelete = true set above. The flag needs its own assignment, because SetValue()
  // sends no 'delO' message.
  remove->SetValue(B_CONTROL_ON);
  view->AddChild(remove);
  remove->SetTarget(this);
  go->MakeDefault(true);
  BStringView* label = new BStringView(BRect(r.left, r.top, r.right, r.top + 16), "label",
                                       "Patches will be applied to the following:");
  label->SetViewColor(light_gray_background);
  view->AddChild(label);
  PatchListView* list = new PatchListView(BRect(16, 40, 330, 198));
  // A null list gives an empty window. Skipped patches leave no gap, so a row number is not a
  // patch index: if the second of three files is gone, the third patch is row 1.
  for (int32 i = 0; patches != nullptr && i < patches->CountItems(); i++) {
    ArchivePatchItem* patch = patches->ItemAt(i);
    if (patch == nullptr || patch->fileToPatch.name == nullptr) continue;
    BEntry entry(&patch->fileToPatch);
    BPath path;
    if (entry.Exists() && entry.GetPath(&path) == B_OK) list->AddPath(path.Path());
  }
  view->AddChild(new BScrollView("scroller", list, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));
  Unlock();
}

// Finds the Continue button by its view name, so renaming "continuebutton" in the constructor
// would turn each answer into a no. *fDelete keeps its value on Cancel, so the caller must look at
// *cont first.
bool PatchInfoWind::QuitRequested() {
  void* source = nullptr;
  BMessage* message = CurrentMessage();
  if (message != nullptr) message->FindPointer("source", &source);
  BView* view = static_cast<BView*>(source);
  *fContinue = view != nullptr && view == FindView("continuebutton");
  return ModalDialog::QuitRequested();
}

// Follows the check box at each click, so *fDelete is up to date before the window closes. A
// message without a "source" counts as unticked.
void PatchInfoWind::MessageReceived(BMessage* message) {
  if (message->what == 'delO') {
    void* source = nullptr;
    message->FindPointer("source", &source);
    BControl* control = static_cast<BControl*>(source);
    *fDelete = control != nullptr && control->Value() != 0;
  }
  // Other messages are dropped.
}
