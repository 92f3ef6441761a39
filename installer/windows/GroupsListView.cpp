// The groups list, icon menu items and the bounded menu bar.
#include "GroupsListView.h"

#include "InstallPack.h"
#include "ViewMessages.h"

#include <Bitmap.h>
#include <Font.h>
#include <Handler.h>
#include <Looper.h>
#include <Menu.h>
#include <Message.h>

#include <math.h>

// Shows install groups as selectable rows and reports each selection to a target handler, and
// supplies menu items with icons and a menu bar of limited width. A row stores just a master group
// index; names, descriptions and help are looked up in the group list when a row is drawn or
// selected, so that list must outlive the view. The menu items draw their label through BMenuItem
// and then lay the icon over the menu. The menu bar corrects its width after each resize.
IGroupsListView::IGroupsListView(BRect frame, GroupList* groups, BHandler* target)
    : SimpleListView(frame, "grouplisting", B_FOLLOW_ALL,
                     B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS),
      fGroups(groups),
      fTarget(target) {
  // The indices are copied once, so rows added to the group list later do not appear here.
  for (int32 i = 0; groups != nullptr && i < groups->CountRows(); i++)
    fRows.push_back(new Row(groups->RowAt(i)->index));
  SetItems(&fRows);
  SetMultipleSelect(true);
  SetDragReorder(false);
}

IGroupsListView::~IGroupsListView() {
  for (ListItem* row : fRows) delete row;
}

// Gives -1 for a row that does not exist as well as for a separator, so callers need one test for
// both.
int32 IGroupsListView::GroupIndexAt(int32 row) const {
  const Row* item = static_cast<const Row*>(ItemAt(row));
  return item != nullptr ? item->group : -1;
}

void IGroupsListView::AttachedToWindow() {
  SimpleListView::AttachedToWindow();
  SetFont(be_plain_font);
  SetItemHeight(14);
  // Comes after the row height is set, since the height decides how far the list can scroll.
  FixupScrollBar();
}

bool IGroupsListView::IsItemDisabled(int32 index) {
  const int32 group = GroupIndexAt(index);
  return group < 0 || fGroups == nullptr || fGroups->GroupAt(group) == nullptr;
}

void IGroupsListView::Invoke(int32) {}

void IGroupsListView::DrawItem(BRect, int32 index, BRect* itemFrame) {
  const BRect frame = itemFrame != nullptr ? *itemFrame : ItemFrame(index);
  FillRect(frame, B_SOLID_LOW);
  // Counts on GroupAt() giving null for -1, which is how separators reach the branch below.
  GroupItem* group = fGroups != nullptr ? fGroups->GroupAt(GroupIndexAt(index)) : nullptr;
  if (group == nullptr) {
    // The middle of the row: with a bottom of 28 and a height of 14 the line lies at 21. Pen size
    // and colour are put back afterwards for the next drawing.
    const float y = frame.bottom - ItemHeight() / 2;
    SetHighColor(200, 128, 128);
    SetPenSize(2);
    StrokeLine(BPoint(frame.left, y), BPoint(frame.right, y));
    SetPenSize(1);
    SetHighColor(0, 0, 0);
    return;
  }
  SetHighColor(0, 0, 0);
  DrawString(group->name != nullptr ? group->name : "",
             BPoint(10, frame.bottom - BaselineOffset()));
  HighlightItem(ItemAt(index)->selected, index, const_cast<BRect*>(&frame));
}

void IGroupsListView::SelectionSet() {
  BMessage message(kGroupsChosen);
  const int32 first = FirstSelected(), last = LastSelected();
  uint32 groups = 0;
  if (first < 0) {
    message.AddString("name", "");
    message.AddString("description", "");
  } else if (first == last) {
    // "helptext" is a pointer into the group, not a copy, so the receiver may use it only while
    // the group exists.
    if (GroupItem* group = fGroups->GroupAt(GroupIndexAt(first))) {
      message.AddString("name", group->name != nullptr ? group->name : "");
      message.AddString("description", group->description != nullptr ? group->description : "");
      message.AddPointer("helptext", group->help);
    }
  } else {
    message.AddString("name", "");
    message.AddString("description", "");
  }
  // Runs from the first to the last selected row, so rows between them count even when unselected.
  // Rows with group 0, a separator and group 3 give 1 + 8 = 9; with no selection first is negative
  // and the result is 0.
  for (int32 row = first; row >= 0 && row <= last; row++) {
    const int32 group = GroupIndexAt(row);
    // The remainder keeps the shift in range, but group 33 then shares bit 1 with group 1.
    if (group >= 0) groups |= 1u << (group % 32);
  }
  // Group 31 sets the sign bit, so the receiver must turn the value back into uint32 before it
  // tests bits.
  message.AddInt32("groups", (int32)groups);
  if (fTarget != nullptr && fTarget->Looper() != nullptr)
    fTarget->Looper()->PostMessage(&message, fTarget);
}

IconMenuItem::IconMenuItem(const char* label, BBitmap* icon, BMessage* message, bool ownsIcon)
    : BMenuItem(label, message), fIcon(icon), fOwnsIcon(ownsIcon), fSubmenuLook(false) {}

IconMenuItem::IconMenuItem(BBitmap* icon, BMenu* submenu)
    : BMenuItem(submenu), fIcon(icon), fOwnsIcon(false), fSubmenuLook(true) {}

IconMenuItem::~IconMenuItem() {
  if (fOwnsIcon) delete fIcon;
}

void IconMenuItem::SetIcon(BBitmap* icon) {
  // Replacing an owned icon would lose the old bitmap and make the destructor delete the caller's
  // new one.
  if (!fOwnsIcon) fIcon = icon;
}

void IconMenuItem::MyInvoke() {
  if (Message() == nullptr) return;
  // Works on a copy, since adding to the item's own message would pile up one more "index" at each
  // call.
  BMessage copy(*Message());
  copy.AddInt32("index", Menu() != nullptr ? Menu()->IndexOf(this) : -1);
  BLooper* looper = nullptr;
  BHandler* target = Target(&looper);
  if (looper != nullptr) looper->PostMessage(&copy, target);
}

void IconMenuItem::_DrawIcon() {
  BMenu* menu = Menu();
  if (fIcon == nullptr || menu == nullptr) return;
  // B_OP_OVER leaves the icon's transparent pixels undrawn; B_OP_COPY is restored for whatever the
  // menu draws next.
  menu->SetDrawingMode(B_OP_OVER);
  menu->DrawBitmap(fIcon, BPoint(ContentLocation().x, Frame().bottom - 17));
  menu->SetDrawingMode(B_OP_COPY);
}

void IconMenuItem::DrawContent() {
  BMenu* menu = Menu();
  if (menu == nullptr) return;
  BPoint at = ContentLocation();
  at.x += fSubmenuLook ? 26 : 20;
  // The base class draws the label from the pen position, so the pen must be moved before the
  // call.
  menu->MovePenTo(at);
  BMenuItem::DrawContent();
  _DrawIcon();
}

// Either pointer may be null. The height is raised to 16 for the icon; a label 50 wide gives a
// width of 70, or 88 with the submenu look.
void IconMenuItem::GetContentSize(float* width, float* height) {
  BMenuItem::GetContentSize(width, height);
  if (height != nullptr && *height < 16) *height = 16;
  if (width != nullptr) {
    const char* label = Label() != nullptr ? Label() : "";
    BMenu* menu = Menu();
    const float text =
        menu != nullptr ? menu->StringWidth(label) : be_plain_font->StringWidth(label);
    // The label starts 20 in, past the icon; the submenu look draws it 6
    // further in and leaves room for its arrow, 18 more, so that the label
    // is never cut.
    *width = text + 20 + (fSubmenuLook ? 18 : 0);
  }
}

void IconMenuItem::Highlight(bool on) {
  BMenuItem::Highlight(on);
  // Draws the icon again, so that it lies on top once the base class has changed the highlight.
  _DrawIcon();
}

IMenuBar::IMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenuBar(frame, name, resizingMode, layout, resizeToFit), fMaxWidth(frame.Width()) {
  // Without B_FRAME_EVENTS FrameResized() would not be called and the width limit would have no
  // effect.
  SetFlags(Flags() | B_FRAME_EVENTS);
}

void IMenuBar::FrameResized(float width, float height) {
  if (width > fMaxWidth) {
    // ResizeTo() leads to another FrameResized(), which ends there because the width is then no
    // longer above the limit: 260 with a limit of 200 becomes 200, and 200 > 200 is false.
    ResizeTo(fMaxWidth, height);
    Invalidate();
  }
  BMenuBar::FrameResized(width, height);
}
