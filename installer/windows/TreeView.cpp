// The tree widget: items and their edits, layout, drawing, clicks and the
// rubber band, the triangle items, the file tree and DarkenBitmap.
#include "TreeView.h"

#include <Bitmap.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <ScrollBar.h>
#include <Window.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

// Keeps a linked tree of rows below an undrawn root, lays the open ones out top to bottom, and
// turns presses into expanding, selecting or invoking. Adding or removing an item travels up the
// parent links to the root, which has the view recompute positions and scroll range and repaint.
// Edits of an item's own state mostly just set its redraw flag; Invalidate acts on that flag and
// Draw clears it, so callers that open or close branches must start the layout themselves. A drag
// is tracked in a loop that holds the window's thread until the button is released.
const bigtime_t kBandInterval = 25000;

// The shared icon of items given none: a small page, 22 x 19.
const char* const kDefaultIcon[19] = {
    "......kkkkkkkkkk......", "......kwwwwwwwwkk.....", "......kwwwwwwwwkwk....",
    "......kwwwwwwwwkkkk...", "......kwwwwwwwwwwwk...", "......kwkkkkkkkkwwk...",
    "......kwwwwwwwwwwwk...", "......kwkkkkkkkkwwk...", "......kwwwwwwwwwwwk...",
    "......kwkkkkkkkkwwk...", "......kwwwwwwwwwwwk...", "......kwkkkkkkwwwwk...",
    "......kwwwwwwwwwwwk...", "......kwwwwwwwwwwwk...", "......kwwwwwwwwwwwk...",
    "......kwwwwwwwwwwwk...", "......kwwwwwwwwwwwk...", "......kkkkkkkkkkkkk...",
    "......................",
};

// The system map is indexed by five bits per channel, red highest: white gives 31 for each, so
// entry 32767. Colours that differ only in their low three bits share an entry.
uint8 IndexFor(rgb_color color) {
  return system_colors()
      ->index_map[((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3)];
}

// Built on the first call and shared from then on, so no item may delete it.
BBitmap* DefaultIcon() {
  static BBitmap* icon = [] {
    BBitmap* bitmap = new BBitmap(BRect(0, 0, 21, 18), B_CMAP8);
    const uint8 black = IndexFor(rgb_color{0, 0, 0, 255});
    const uint8 white = IndexFor(rgb_color{255, 255, 255, 255});
    for (int32 y = 0; y < 19; y++) {
      // The row stride comes from BytesPerRow because rows can be padded beyond their 22 pixels.
      uint8* row = static_cast<uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow();
      for (int32 x = 0; x < 22; x++) {
        const char c = kDefaultIcon[y][x];
        row[x] = c == 'k' ? black : c == 'w' ? white : (uint8)B_TRANSPARENT_MAGIC_CMAP8;
      }
    }
    return bitmap;
  }();
  return icon;
}

// A filled triangle, row by row.
void FillTriangle(BView* view, const BPoint (&p)[3]) {
  const float top = std::min({p[0].y, p[1].y, p[2].y});
  const float bottom = std::max({p[0].y, p[1].y, p[2].y});
  for (float y = floorf(top); y <= bottom; y++) {
    float left = 1e9f, right = -1e9f;
    for (int i = 0; i < 3; i++) {
      const BPoint& a = p[i];
      const BPoint& b = p[(i + 1) % 3];
      if ((y < a.y && y < b.y) || (y > a.y && y > b.y)) continue;
      // With corners (11,10), (8,14) and (8,6), row 8 misses the first edge, meets the second at x
      // 8 and the third at 8 + 2 * 3 / 4 = 9.5, so the line runs from 8 to 10. A level edge would
      // divide by zero and gives both its ends instead.
      const float x = a.y == b.y ? std::min(a.x, b.x) : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      const float x2 = a.y == b.y ? std::max(a.x, b.x) : x;
      left = std::min(left, x);
      right = std::max(right, x2);
    }
    if (left <= right) view->StrokeLine(BPoint(roundf(left), y), BPoint(roundf(right), y));
  }
}

void StrokeTriangle(BView* view, const BPoint (&p)[3]) {
  view->StrokeLine(p[0], p[1]);
  view->StrokeLine(p[1], p[2]);
  view->StrokeLine(p[2], p[0]);
}

// The corner order matters to AnimateBox: a quarter turn about c takes each corner here to the
// corner with the same index in OpenFill, for example (1,0) to (0,1).
void ClosedFill(BPoint c, BPoint (&p)[3]) {
  p[0] = BPoint(c.x + 1, c.y);
  p[1] = BPoint(c.x - 2, c.y + 4);
  p[2] = BPoint(c.x - 2, c.y - 4);
}

void OpenFill(BPoint c, BPoint (&p)[3]) {
  p[0] = BPoint(c.x, c.y + 1);
  p[1] = BPoint(c.x - 4, c.y - 2);
  p[2] = BPoint(c.x + 4, c.y - 2);
}

// The outline lies about a pixel outside the fill and is drawn second. The high colour is put back
// because labels are drawn with whatever colour the view has.
void DrawTriangle(BView* view, BPoint c, bool open) {
  BPoint fill[3];
  BPoint outline[3];
  if (open) {
    OpenFill(c, fill);
    outline[0] = BPoint(c.x, c.y + 2);
    outline[1] = BPoint(c.x - 5, c.y - 3);
    outline[2] = BPoint(c.x + 5, c.y - 3);
  } else {
    ClosedFill(c, fill);
    outline[0] = BPoint(c.x + 2, c.y);
    outline[1] = BPoint(c.x - 3, c.y + 5);
    outline[2] = BPoint(c.x - 3, c.y - 5);
  }
  const rgb_color high = view->HighColor();
  view->SetHighColor(200, 200, 255);
  FillTriangle(view, fill);
  view->SetHighColor(0, 0, 0);
  StrokeTriangle(view, outline);
  view->SetHighColor(high);
}

}  // namespace

// ---- TreeItem ----

TreeItem::TreeItem() {}

TreeItem::TreeItem(const char* label, BBitmap* icon) {
  SetLabel(label);
  TreeItem::SetIcon(icon);
}

// Unlinks itself first, so that the parent's list holds no dead item. Children are not deleted
// here and would keep a dangling parent, so DeleteChildren has to come first for an item that has
// any.
TreeItem::~TreeItem() {
  if (fParent != nullptr) fParent->RemoveChild(this);
  free(fLabel);
  delete fSelectedIcon;
}

// The item must not be linked anywhere else, since its parent and sibling links are simply
// overwritten. An index past the end appends.
void TreeItem::AddChild(TreeItem* item, int32 index) {
  item->fParent = this;
  // An empty list takes this path for every index, kAppend included, because the other branches
  // need an existing child.
  if (index == 0 || fFirstChild == nullptr) {
    item->fNext = fFirstChild;
    fFirstChild = item;
    if (fLastChild == nullptr) fLastChild = item;
  } else if (index == kAppend) {
    item->fNext = nullptr;
    fLastChild->fNext = item;
    fLastChild = item;
  } else {
    TreeItem* after = fFirstChild;
    // Stops at the child that will precede the new one: with A, B, C and index 2 it steps once, to
    // B, and the item lands between B and C.
    for (int32 i = 1; i < index && after->fNext != nullptr; i++) after = after->fNext;
    item->fNext = after->fNext;
    after->fNext = item;
    if (after == fLastChild) fLastChild = item;
  }
  fNeedsRedraw = true;
  ChildAdded(item);
}

// Inserts directly after this item. Without a parent only the sibling link is made, and nobody is
// told.
void TreeItem::AddSibling(TreeItem* item) {
  item->fParent = fParent;
  item->fNext = fNext;
  fNext = item;
  if (fParent != nullptr) {
    if (fParent->fLastChild == this) fParent->fLastChild = item;
    fParent->ChildAdded(item);
  }
}

void TreeItem::SetIcon(BBitmap* icon) {
  fIcon = icon != nullptr ? icon : DefaultIcon();
  // The darkened copy is allocated once, at the size of the first icon, and refilled on later
  // calls.
  if (fSelectedIcon == nullptr) fSelectedIcon = new BBitmap(fIcon->Bounds(), B_CMAP8);
  DarkenBitmap(fIcon, fSelectedIcon, 75);
}

bool TreeItem::HasChildren() const { return fFirstChild != nullptr; }

bool TreeItem::CanHaveChildren() { return true; }

float TreeItem::Height() { return 19; }

// Asks up the parent chain until TreeRoot answers; an item in a detached branch gets null.
TreeView* TreeItem::Owner() { return fParent != nullptr ? fParent->Owner() : nullptr; }

int32 TreeItem::HitTest(TreeView* view, BPoint point) {
  const float h = Height();
  if (point.y < fPosition.y || point.y > fPosition.y + h) return 0;
  if (!HasChildren()) return 2;
  // The expander zone ends where DrawIcon puts the icon: at position 0 with indent 25, offset 10
  // and height 19 that is 25.5.
  if (fPosition.x < point.x && point.x < fPosition.x + view->ItemIndent() + fExpanderOffset - h / 2)
    return 1;
  return 2;
}

// Changes only the state. Rows below keep their old positions until the view recalculates.
void TreeItem::Collapse() {
  if (!fCollapsed) {
    fCollapsed = true;
    fNeedsRedraw = true;
  }
}

void TreeItem::Explode() {
  if (fCollapsed) {
    fCollapsed = false;
    fNeedsRedraw = true;
  }
}

void TreeItem::Select(bool selected) {
  if (fSelected != selected) {
    fSelected = selected;
    fNeedsRedraw = true;
  }
}

void TreeItem::UserSelect(bool selected) { Select(selected); }

void TreeItem::SetPosition(BPoint position) {
  fPosition = position;
  // Set even when the position is unchanged; SetCurrent relies on this to force a repaint.
  fNeedsRedraw = true;
}

void TreeItem::SetWasSelected(bool selected) { fWasSelected = selected; }

void TreeItem::Invoke() {}

// Passes the news up to TreeRoot, which refreshes the view. In a detached branch the chain just
// ends, so a branch can be built first and attached with a single refresh.
void TreeItem::ChildAdded(TreeItem* item) {
  if (fParent != nullptr) fParent->ChildAdded(item);
}

void TreeItem::ChildRemoved(TreeItem* item) {
  if (fParent != nullptr) fParent->ChildRemoved(item);
}

BPoint TreeItem::ExpanderCenter() {
  return BPoint(fPosition.x + fExpanderOffset, fPosition.y + Height() / 2);
}

// Leaves 4 pixels after the icon's slot: at position 0 the slot spans 25.5 to 44.5 and the text
// starts at 48.5. The fallback indent serves items not yet in a view.
float TreeItem::LabelX() {
  TreeView* view = Owner();
  const float indent = view != nullptr ? view->ItemIndent() : 25;
  return fPosition.x + fExpanderOffset + indent + Height() / 2 + 4;
}

float TreeItem::Baseline() {
  font_height height;
  be_plain_font->GetHeight(&height);
  // Centres the ascent alone in the row, leaving the descent out: height 19 and ascent 11 put the
  // baseline 15 below the top.
  return fPosition.y + height.ascent + (Height() - height.ascent) / 2;
}

void TreeItem::Draw(TreeView* view, bool drawChildren, BRect* update) {
  if (isHidden()) return;
  const float h = Height();
  // The huge right edge makes the test depend on the row's vertical range however far the view is
  // scrolled sideways.
  const BRect row(fPosition.x, fPosition.y, fPosition.x + 2147483648.0f, fPosition.y + h - 1);
  const bool visible = row.Intersects(update != nullptr ? *update : view->Bounds());
  if (HasChildren()) {
    if (fCollapsed) {
      if (!visible) {
        // A closed branch out of sight has nothing to paint below it, so the walk ends here. An
        // open one continues, as its children may be in sight while it is not.
        fNeedsRedraw = false;
        return;
      }
      DrawPlusBox(view);
    } else {
      if (visible) DrawMinusBox(view);
      if (drawChildren) {
        for (TreeItem* child = fFirstChild; child != nullptr; child = child->fNext) {
          // Children are laid out in rising y, so those after the first one below the view are out
          // of sight too.
          if (child->fPosition.y > view->Bounds().bottom) break;
          child->Draw(view, true, update);
        }
      }
    }
  }
  if (visible) {
    DrawIcon(view);
    DrawLabel(view);
  }
  fNeedsRedraw = false;
}

void TreeItem::AnimateBox(TreeView*, bool) {}

void TreeItem::Invalidate(TreeView* view) {
  // The flag stays set until Draw runs, so repeated calls before that invalidate again.
  if (fNeedsRedraw && !isHidden())
    view->Invalidate(BRect(0, fPosition.y, fPosition.x + 2000, fPosition.y + Height() - 1));
}

void TreeItem::DrawPlusBox(TreeView* view) {
  view->FillEllipse(ExpanderCenter(), fExpanderRadius, fExpanderRadius);
}

// A ring marks an open branch and a filled disc a closed one; the low colour clears the inside
// first.
void TreeItem::DrawMinusBox(TreeView* view) {
  const BPoint c = ExpanderCenter();
  view->FillEllipse(c, fExpanderRadius - 1, fExpanderRadius - 1, B_SOLID_LOW);
  view->StrokeEllipse(c, fExpanderRadius, fExpanderRadius);
}

void TreeItem::DrawIcon(TreeView* view) {
  BBitmap* icon = fSelected && fSelectedIcon != nullptr ? fSelectedIcon : fIcon;
  if (icon == nullptr) return;
  const float h = Height();
  const float left = fPosition.x + view->ItemIndent() + fExpanderOffset - h / 2;
  const BRect bounds = icon->Bounds();
  view->DrawBitmap(icon, BPoint(left + floorf((h - bounds.Width() - 1) / 2),
                                fPosition.y + floorf((h - bounds.Height() - 1) / 2)));
}

void TreeItem::DrawLabel(TreeView* view) {
  if (fLabel == nullptr) return;
  const float x = LabelX();
  const float baseline = Baseline();
  if (!fSelected) {
    view->DrawString(fLabel, BPoint(x, baseline));
    return;
  }
  font_height height;
  be_plain_font->GetHeight(&height);
  // The bar is filled in the current high colour, then the text goes over it in white. B_OP_OVER
  // keeps the bar visible around the letters, and both mode and colour are restored for the next
  // row.
  view->FillRect(BRect(x - 1, baseline - height.ascent - height.leading,
                       x + view->StringWidth(fLabel), baseline + height.descent));
  const rgb_color high = view->HighColor();
  view->SetHighColor(255, 255, 255, 0);
  view->SetDrawingMode(B_OP_OVER);
  view->DrawString(fLabel, BPoint(x, baseline));
  view->SetDrawingMode(B_OP_COPY);
  view->SetHighColor(high);
}

// Goes into an open branch first, otherwise climbs until some ancestor has a next sibling. With A
// holding A1 and A2, followed by B, the order is A, A1, A2, B, null. Start from an item that is
// not hidden, because the climb does not check for closed ancestors.
TreeItem* TreeItem::Successor() {
  if (fFirstChild != nullptr && !fCollapsed) return fFirstChild;
  for (TreeItem* item = this; item != nullptr; item = item->fParent)
    if (item->fNext != nullptr) return item->fNext;
  return nullptr;
}

bool TreeItem::isHidden() const {
  for (const TreeItem* parent = fParent; parent != nullptr; parent = parent->fParent)
    if (parent->fCollapsed) return true;
  return false;
}

// Only y counts, so a point anywhere beside a row finds it. Closed branches are not searched, as
// their children keep stale positions.
TreeItem* TreeItem::ItemAt(BPoint point) {
  if (fPosition.y < point.y && point.y < fPosition.y + Height()) return this;
  if (fCollapsed) return nullptr;
  for (TreeItem* child = fFirstChild; child != nullptr; child = child->fNext)
    if (TreeItem* found = child->ItemAt(point)) return found;
  return nullptr;
}

TreeItem* TreeItem::FindChild(const std::function<bool(TreeItem*)>& predicate) {
  for (TreeItem* child = fFirstChild; child != nullptr; child = child->fNext) {
    if (predicate(child)) return child;
    if (TreeItem* found = child->FindChild(predicate)) return found;
  }
  return nullptr;
}

void TreeItem::DoForAllChildren(const std::function<void(TreeItem*)>& operation) {
  for (TreeItem* child = fFirstChild; child != nullptr;) {
    // Read ahead so that the operation may unlink the child. It must not delete it, because the
    // child's own children are visited afterwards.
    TreeItem* next = child->fNext;
    operation(child);
    child->DoForAllChildren(operation);
    child = next;
  }
}

// Appends without clearing the list and includes selected items in closed branches. The result
// counts just the items added by this call.
int32 TreeItem::FindSelectedChildren(std::vector<TreeItem*>& list) {
  int32 added = 0;
  DoForAllChildren([&](TreeItem* item) {
    if (item->fSelected) {
      list.push_back(item);
      added++;
    }
  });
  return added;
}

// Searches the direct children, then their branches. The removed item keeps its own children and
// is not deleted; the caller now has to take care of it. Null means it was not found.
TreeItem* TreeItem::RemoveChild(TreeItem* item) {
  TreeItem* previous = nullptr;
  for (TreeItem* child = fFirstChild; child != nullptr; previous = child, child = child->fNext) {
    if (child != item) continue;
    if (previous != nullptr)
      previous->fNext = child->fNext;
    else
      fFirstChild = child->fNext;
    if (fLastChild == child) fLastChild = previous;
    // The links are cut before anyone is told, so the refresh that follows lays the tree out
    // without this branch.
    child->fNext = nullptr;
    child->fParent = nullptr;
    // The view's current item must not outlive its place in the tree, even
    // where the removal is not shown (under a closed branch) or takes the
    // current item's branch with it: a removed item may be deleted next.
    if (TreeView* view = Owner()) {
      // Climbs from the current item: meeting the removed child means the current item is that
      // child or lies inside it.
      for (TreeItem* at = view->Current(); at != nullptr; at = at->Parent()) {
        if (at != child) continue;
        view->SetCurrent(nullptr);
        break;
      }
    }
    // Removing a row under a closed parent moves nothing on screen, so no refresh is needed.
    if (!fCollapsed) ChildRemoved(child);
    return child;
  }
  for (TreeItem* child = fFirstChild; child != nullptr; child = child->fNext)
    if (TreeItem* removed = child->RemoveChild(item)) return removed;
  return nullptr;
}

void TreeItem::SetLabel(const char* label) {
  free(fLabel);
  fLabel = label != nullptr ? strdup(label) : nullptr;
  fNeedsRedraw = true;
}

void TreeItem::DeleteChildren() {
  while (TreeItem* child = fFirstChild) {
    // Unlinking comes before the delete, so the child's destructor finds no parent and does not
    // remove itself a second time.
    RemoveChild(child);
    child->DeleteChildren();
    delete child;
  }
}

// ---- CTreeItem ----

CTreeItem::CTreeItem(const char* label, BBitmap* icon) {
  // Starts from the plain base constructor, so there is neither a default icon nor a darkened
  // copy. A null icon is allowed and DrawIcon then paints nothing.
  SetLabel(label);
  fIcon = icon;
}

CTreeItem::~CTreeItem() {
  if (fOwnsIcon) delete fIcon;
}

void CTreeItem::SetIcon(BBitmap* icon) { fIcon = icon; }

float CTreeItem::Height() { return 19; }

BPoint CTreeItem::ExpanderCenter() {
  const BPoint c = TreeItem::ExpanderCenter();
  // Moves the triangle 8 pixels right of where the base class centres its disc. The mouse zone in
  // HitTest does not depend on this.
  return BPoint(c.x + 8, c.y);
}

void CTreeItem::DrawPlusBox(TreeView* view) { DrawTriangle(view, ExpanderCenter(), false); }

void CTreeItem::DrawMinusBox(TreeView* view) { DrawTriangle(view, ExpanderCenter(), true); }

// Turns the triangle in place, drawing straight to the view and sleeping 10 ms a frame, so the
// window's thread is held for about 70 ms.
void CTreeItem::AnimateBox(TreeView* view, bool opening) {
  const BPoint c = ExpanderCenter();
  BPoint start[3];
  if (opening)
    ClosedFill(c, start);
  else
    OpenFill(c, start);
  const float total = opening ? (float)M_PI / 2 : -(float)M_PI / 2;
  const rgb_color high = view->HighColor();
  for (int k = 1; k <= 7; k++) {
    // The frames stop short of the full quarter turn: k = 1 is 11.25 degrees, k = 4 is 45 and k =
    // 7 is 78.75. The final shape comes from the repaint that ClickAt requests afterwards.
    const float a = k / 8.0f * total;
    BPoint turned[3];
    for (int i = 0; i < 3; i++) {
      const float dx = start[i].x - c.x, dy = start[i].y - c.y;
      turned[i] = BPoint(cosf(a) * dx - sinf(a) * dy + c.x, sinf(a) * dx + cosf(a) * dy + c.y);
    }
    view->SetHighColor(view->ViewColor());
    view->FillRect(BRect(c.x - 8, c.y - 8, c.x + 8, c.y + 8));
    view->SetHighColor(200, 200, 255);
    FillTriangle(view, turned);
    for (BPoint& p : turned) {
      // Pushes each corner a pixel away from the centre, so the outline surrounds the fill as it
      // does in DrawTriangle.
      p.x += p.x > c.x ? 1 : -1;
      p.y += p.y < c.y ? -1 : 1;
    }
    view->SetHighColor(0, 0, 0);
    StrokeTriangle(view, turned);
    view->Flush();
    snooze(10000);
  }
  view->SetHighColor(high);
}

void CTreeItem::DrawIcon(TreeView* view) {
  // Lets the icon's transparent pixels show the background; later drawing expects the copy mode
  // back.
  view->SetDrawingMode(B_OP_OVER);
  TreeItem::DrawIcon(view);
  view->SetDrawingMode(B_OP_COPY);
}

void CTreeItem::DrawLabel(TreeView* view) {
  if (Label() != nullptr) view->DrawString(Label(), BPoint(LabelX(), Baseline()));
}

// With level 1, child branches are searched and the branches inside them closed; with level 0 the
// child branches are closed along with everything below. Only flags change, so the view needs a
// Refresh afterwards.
void CTreeItem::CollapseTo(int32 level, int32 maxChildren) {
  int32 children = 0;
  for (TreeItem* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    children++;
    if (!child->HasChildren()) continue;
    if (level < 1) {
      child->Collapse();
      child->DoForAllChildren([](TreeItem* item) { item->Collapse(); });
    } else if (CTreeItem* tree = dynamic_cast<CTreeItem*>(child)) {
      tree->CollapseTo(level - 1, maxChildren);
    }
  }
  // The limit itself is still allowed: with maxChildren 10, an item closes at 11 children. This
  // applies at each level the recursion reaches.
  if (children > maxChildren) Collapse();
}

// ---- TreeRoot ----

// Nothing to tell while the view deletes its tree.
void TreeRoot::ChildAdded(TreeItem*) {
  if (fOwner != nullptr && fOwner->Root() != nullptr) fOwner->Refresh(true);
}

void TreeRoot::ChildRemoved(TreeItem* item) {
  if (fOwner == nullptr || fOwner->Root() == nullptr) return;
  if (fOwner->Current() == item) fOwner->SetCurrent(nullptr);
  fOwner->Refresh(true);
}

// ---- TreeView ----

TreeView::TreeView(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS),
      fRoot(new TreeRoot(this)) {}

TreeView::~TreeView() {
  // Clearing fRoot first silences the refresh that each removal would otherwise start on a view
  // being torn down.
  TreeRoot* root = fRoot;
  fRoot = nullptr;
  root->DeleteChildren();
  delete root;
}

void TreeView::Purge() {
  // Cleared up front so that the removals do not repaint or look for a current item about to be
  // deleted.
  fCurrent = nullptr;
  fRoot->DeleteChildren();
  Refresh(true);
}

void TreeView::AddItem(TreeItem* item) { fRoot->AddChild(item, TreeItem::kAppend); }

void TreeView::RemoveItem(TreeItem* item) { fRoot->RemoveChild(item); }

void TreeView::ExplodeAll() {
  fRoot->DoForAllChildren([](TreeItem* item) { item->Explode(); });
  Refresh(true);
}

void TreeView::SelectAll(bool selected) {
  fRoot->DoForAllChildren([selected](TreeItem* item) { item->Select(selected); });
  Refresh(false);
}

void TreeView::SetCurrent(TreeItem* item) {
  TreeItem* old = fCurrent;
  fCurrent = item;
  if (Window() == nullptr) return;
  for (TreeItem* changed : {old, item}) {
    if (changed == nullptr) continue;
    // Setting the same position marks the item as needing a redraw; otherwise Invalidate could
    // skip it. The old item is touched here, so it must still be alive when the current item
    // changes.
    changed->SetPosition(changed->Position());
    changed->Invalidate(this);
  }
}

void TreeView::SetSelectionMode(int32 mode) {
  if (mode != fSelectionMode) SelectAll(false);
  fSelectionMode = mode;
}

void TreeView::Refresh(bool invalidate) {
  if (fRoot == nullptr) return;
  RecalculatePositions();
  if (invalidate && Window() != nullptr) BView::Invalidate();
}

float TreeView::ItemIndent() { return fIndent; }

void TreeView::SetItemIndent(float indent) {
  if (indent == fIndent) return;
  fIndent = indent;
  Refresh(true);
}

void TreeView::RecalculatePositions() {
  fTotalHeight = RePosChildren(fRoot, BPoint(0, 0)).y;
  RecalculateScrollbars(Frame().Width(), Frame().Height());
}

// Returns the point below the last row placed; from the root its y is the total height. An open A
// with child A1, then B, gives (0,0), (25,19) and (0,38), with a total of 57. Children of closed
// branches keep their old positions.
BPoint TreeView::RePosChildren(TreeItem* parent, BPoint at) {
  for (TreeItem* child = parent->FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->SetPosition(at);
    at.y += child->Height();
    if (child->HasChildren() && !child->IsCollapsed()) {
      at.x += fIndent;
      at = RePosChildren(child, at);
      at.x -= fIndent;
    }
  }
  return at;
}

void TreeView::RecalculateScrollbars(float, float height) {
  if (fVertical == nullptr) return;
  const float proportion = fTotalHeight > 0 ? height / fTotalHeight : 1;
  if (proportion < 1) {
    fVertical->SetProportion(proportion);
    // The range is the part that does not fit: a height of 100 over 400 of rows gives proportion
    // 0.25 and range 0 to 300.
    fVertical->SetRange(0, fTotalHeight - height);
  } else {
    fVertical->SetRange(0, 0);
    fVertical->SetProportion(1);
  }
}

void TreeView::SetScrollBars(BScrollBar* horizontal, BScrollBar* vertical) {
  fHorizontal = horizontal;
  fVertical = vertical;
  // One row and two rows of the usual height of 19.
  if (fVertical != nullptr) fVertical->SetSteps(19, 38);
}

void TreeView::AllAttached() {
  BControl::AllAttached();
  RecalculateScrollbars(Bounds().Width(), Bounds().Height());
}

void TreeView::FrameResized(float width, float height) {
  BControl::FrameResized(width, height);
  RecalculateScrollbars(Bounds().Width(), Bounds().Height());
}

void TreeView::Draw(BRect update) {
  for (TreeItem* item = fRoot->FirstChild(); item != nullptr; item = item->NextSibling()) {
    const float top = item->Position().y;
    // Only childless rows may be skipped when above the update area; an open branch that starts
    // above it can have children inside.
    if (!item->HasChildren() && top + item->Height() < update.top) continue;
    if (top > update.bottom) break;
    item->Draw(this, true, &update);
  }
}

TreeItem* TreeView::_TopItemAt(BPoint point) {
  // Starts at the root's children because the root has no row of its own.
  for (TreeItem* item = fRoot->FirstChild(); item != nullptr; item = item->NextSibling())
    if (TreeItem* found = item->ItemAt(point)) return found;
  return nullptr;
}

void TreeView::MouseDown(BPoint where) {
  int32 modifiers = 0, buttons = 0, clicks = 1;
  if (BMessage* message = Window()->CurrentMessage()) {
    message->FindInt32("modifiers", &modifiers);
    message->FindInt32("buttons", &buttons);
    message->FindInt32("clicks", &clicks);
  }
  ClickAt(where, modifiers, buttons, clicks);
}

void TreeView::ClickAt(BPoint point, int32 modifiers, int32 buttons, int32 clicks) {
  if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0) return;
  TreeItem* item = _TopItemAt(point);
  // Opening recalculates before the turn and closing after it. Either order works for the
  // animation, since the item's own row does not move when its children appear or vanish.
  if (item != nullptr && item->HitTest(this, point) == 1) {
    if (item->IsCollapsed()) {
      item->Explode();
      RecalculatePositions();
      item->AnimateBox(this, true);
    } else {
      item->AnimateBox(this, false);
      item->Collapse();
      RecalculatePositions();
    }
    // Rows above the item stay where they were, so repainting starts at its row and runs to the
    // bottom.
    BView::Invalidate(BRect(0, item->Position().y, Bounds().right, Bounds().bottom));
    return;
  }
  if (item != nullptr) {
    // The first press made the item current, so a second press on the same row invokes the item
    // and then sends the control's message. Returning here keeps it from starting a drag.
    if (clicks == 2 && item == fCurrent && (modifiers & (B_SHIFT_KEY | B_COMMAND_KEY)) == 0) {
      item->Invoke();
      Invoke();
      return;
    }
    SetCurrent(item);
  }
  DoSelecting(point, modifiers);
}

void TreeView::DoSelecting(BPoint point, int32 modifiers) {
  const bool shift = (modifiers & B_SHIFT_KEY) != 0;
  const bool command = (modifiers & B_COMMAND_KEY) != 0;
  // Every pass of the drag works from this snapshot, so rows that the band leaves again regain
  // their earlier state. Rows in closed branches are not visited by Successor and keep their
  // selection.
  if (shift || command)
    for (TreeItem* item = fRoot->Successor(); item != nullptr; item = item->Successor())
      item->SetWasSelected(item->isSelected());
  const BPoint anchor = point;
  BRect band(anchor, anchor);
  // Inverting twice restores the pixels, so strokes must come in pairs with the same rectangle:
  // one to show the band, one to erase it before it changes or the drag ends.
  auto strokeBand = [this](BRect rect) {
    SetDrawingMode(B_OP_INVERT);
    StrokeRect(rect, B_MIXED_COLORS);
    SetDrawingMode(B_OP_COPY);
  };
  strokeBand(band);
  int32 commandMode = -1;
  BPoint now, last;
  uint32 buttons = 0;
  GetMouse(&now, &buttons);
  bool first = true;
  while (buttons != 0) {
    // The first pass always runs, so a press without movement still selects its row.
    if (first || now != last) {
      strokeBand(band);
      const BRect bounds = Bounds();
      if (!bounds.Contains(now) && (fVertical != nullptr || fHorizontal != nullptr)) {
        if (fVertical != nullptr) {
          const float dy = now.y < bounds.top      ? now.y - bounds.top
                           : now.y > bounds.bottom ? now.y - bounds.bottom
                                                   : 0;
          // Scrolls by the distance past the edge: 12 pixels below the view adds 12. Scrolling
          // shifts the view's coordinates, so a pointer held still outside reads as moved at the
          // next poll and scrolling goes on.
          if (dy != 0) fVertical->SetValue(fVertical->Value() + dy);
        }
        if (fHorizontal != nullptr) {
          const float dx = now.x < bounds.left    ? now.x - bounds.left
                           : now.x > bounds.right ? now.x - bounds.right
                                                  : 0;
          if (dx != 0) fHorizontal->SetValue(fHorizontal->Value() + dx);
        }
      }
      band = BRect(std::min(anchor.x, now.x), std::min(anchor.y, now.y), std::max(anchor.x, now.x),
                   std::max(anchor.y, now.y));
      for (TreeItem* item = fRoot->Successor(); item != nullptr; item = item->Successor()) {
        const float y = item->Position().y;
        // Touching is enough: a band from 10 to 20 takes the rows at 0 and 19 but not the one at
        // 38.
        const bool inside = y <= band.bottom && y + item->Height() > band.top;
        if (!inside) {
          item->Select(shift || command ? item->WasSelected() : false);
        } else if (shift) {
          item->UserSelect(!item->WasSelected());
        } else if (command) {
          // Fixed by the topmost row inside the band at the first hit and kept for the whole drag.
          // If that row was unselected, every row touched becomes selected.
          if (commandMode < 0) commandMode = item->WasSelected() ? 0 : 1;
          item->UserSelect(commandMode == 1);
          // Writing the snapshot too makes the change stick after the band moves off the row,
          // unlike with Shift.
          item->SetWasSelected(commandMode == 1);
        } else {
          item->UserSelect(true);
        }
        item->Invalidate(this);
      }
      // Pending row repaints must finish before the band is drawn, or they would paint over it and
      // the next inversion would leave marks.
      Window()->UpdateIfNeeded();
      strokeBand(band);
      Flush();
      last = now;
      first = false;
    }
    snooze(kBandInterval);
    GetMouse(&now, &buttons);
  }
  strokeBand(band);
}

bool TreeView::AnySelected() { return GetSelected() != nullptr; }

TreeItem* TreeView::GetSelected() {
  return fRoot->FindChild([](TreeItem* item) { return item->isSelected(); });
}

void TreeView::GetSelected(std::vector<TreeItem*>& list) {
  list.clear();
  fRoot->FindSelectedChildren(list);
}

// ---- FileTree ----

FileTree::FileTree(BRect frame)
    : TreeView(frame, "filetree", "", new BMessage('\?\?\?\?'), B_FOLLOW_ALL,
               B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS) {
  SelectAll(true);
}

void FileTree::MessageReceived(BMessage* message) {
  if (message->what == 'SelA') {
    SelectAll(true);
    return;
  }
  TreeView::MessageReceived(message);
}

void FileTree::MouseDown(BPoint where) {
  // Every press toggles its row, as with Command held.
  if (BMessage* message = Window()->CurrentMessage()) {
    int32 modifiers = 0;
    message->FindInt32("modifiers", &modifiers);
    // Changes the window's current message because TreeView::MouseDown reads the modifiers from
    // there. The added Command also keeps a double press from invoking the row, so it toggles
    // twice.
    if (message->ReplaceInt32("modifiers", modifiers | B_COMMAND_KEY) != B_OK)
      message->AddInt32("modifiers", modifiers | B_COMMAND_KEY);
  }
  TreeView::MouseDown(where);
}

void FileTree::KeyDown(const char* bytes, int32 numBytes) {
  BScrollBar* bar = nullptr;
  float step = 0;
  switch (bytes[0]) {
    case B_PAGE_UP:
      bar = fVertical;
      // A page is one row short of the view, so a row of context remains: a height of 209 scrolls
      // by 190, ten rows.
      step = -(Bounds().Height() - 19);
      break;
    case B_PAGE_DOWN:
      bar = fVertical;
      step = Bounds().Height() - 19;
      break;
    case B_UP_ARROW:
      bar = fVertical;
      step = -19;
      break;
    case B_DOWN_ARROW:
      bar = fVertical;
      step = 19;
      break;
    case B_LEFT_ARROW:
      bar = fHorizontal;
      step = -19;
      break;
    case B_RIGHT_ARROW:
      bar = fHorizontal;
      step = 19;
      break;
    default:
      TreeView::KeyDown(bytes, numBytes);
      return;
  }
  if (bar != nullptr) bar->SetValue(bar->Value() + step);
}

int32 FileTree::AddFilePath(char*) { return 0; }

void DarkenBitmap(BBitmap* source, BBitmap* target, int32 amount) {
  if (source == nullptr || target == nullptr || source->ColorSpace() != B_CMAP8 ||
      target->ColorSpace() != B_CMAP8 || source->Bounds() != target->Bounds())
    return;
  const color_map* map = system_colors();
  // Bounds are inclusive, so 0 to 21 means 22 pixels.
  const int32 width = source->Bounds().IntegerWidth() + 1;
  const int32 height = source->Bounds().IntegerHeight() + 1;
  for (int32 y = 0; y < height; y++) {
    const uint8* from = static_cast<const uint8*>(source->Bits()) + y * source->BytesPerRow();
    uint8* to = static_cast<uint8*>(target->Bits()) + y * target->BytesPerRow();
    for (int32 x = 0; x < width; x++) {
      const uint8 index = from[x];
      // Copied as it is, because a trip through the colour table could turn it into an opaque
      // colour.
      if (index == B_TRANSPARENT_MAGIC_CMAP8) {
        to[x] = index;
        continue;
      }
      rgb_color color = map->color_list[index];
      if (color.red + color.green + color.blue != 765) {
        // Each channel stops at zero instead of wrapping: with amount 75, (204, 102, 51) becomes
        // (129, 27, 0). The sum 765 tested above is pure white, which stays white.
        color.red = (uint8)std::max(0, color.red - amount);
        color.green = (uint8)std::max(0, color.green - amount);
        color.blue = (uint8)std::max(0, color.blue - amount);
      }
      to[x] = IndexFor(color);
    }
  }
}
