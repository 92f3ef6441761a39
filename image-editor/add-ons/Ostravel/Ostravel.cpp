// Ostravel: the folder panel, the thumbnail grid window and its view, and
// the add-on's exported entry points.
#include "Ostravel.h"

#include <cmath>
#include <cstring>
#include <string>

#include <Application.h>
#include <Bitmap.h>
#include <Button.h>
#include <Directory.h>
#include <FilePanel.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Volume.h>

#include "ThumbStore.h"

KORVANE_EXPORT const int32 CONVERTER_API_VERSION = 9;
KORVANE_EXPORT const int32 CONVERTER_TYPE = 2;
KORVANE_EXPORT KorvaneConverter* instantiate_converter(BMessage* settings, KorvaneCommon* common,
                                                       KorvaneDocument* document, BBitmap* bitmap) {
  // Building the object already puts the folder panel on screen: ThumbNail makes its TNWindow,
  // whose constructor shows the panel.
  return new ThumbNail(settings, common, document, bitmap);
}

namespace {

// Both the size of a cell and the step between cells. Draw, Columns and MouseDown share it, so a
// click finds the cell that was drawn there.
const float kCell = 100;
// The name starts 5 pixels inside an inner area 98 pixels wide, so 90 leaves a small gap before
// the frame.
const float kNameWidth = 90;
const rgb_color kSelectedFrame = {255, 0, 0, 255};
const rgb_color kFrame = {200, 200, 0, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// The node's MIME type: its stored one, else what its content looks like.
std::string nodeType(BNode* node) {
  char type[B_MIME_TYPE_LENGTH];
  BNodeInfo info(node);
  if (info.GetType(type) == B_OK) return type;
  return platform::sniff_mime_type(node->_Path().c_str());
}

// A failure at any step counts as "no": the thumbnail is still shown but not stored.
bool volumeKnowsAttr(const BNode& node) {
  node_ref ref;
  if (node.GetNodeRef(&ref) != B_OK) return false;
  BVolume volume(ref.device);
  return volume.InitCheck() == B_OK && volume.KnowsAttr();
}

// The name shortened at its end (with an ellipsis) to fit the width.
std::string shortened(const BView* view, const char* name) {
  std::string text = name;
  if (view->StringWidth(text.c_str()) <= kNameWidth) return text;
  const std::string ellipsis = "\xE2\x80\xA6";
  // Each round removes a whole character, so the text never ends in half of one. For a name ending
  // in the bytes C3 A9, the search steps back over A9, a continuation byte, and erases from C3. If
  // nothing fits, the ellipsis alone remains.
  while (!text.empty()) {
    // Drops one UTF-8 character.
    size_t end = text.size() - 1;
    while (end > 0 && (uint8(text[end]) & 0xC0) == 0x80) end--;
    text.erase(end);
    if (view->StringWidth((text + ellipsis).c_str()) <= kNameWidth) break;
  }
  return text + ellipsis;
}

}  // namespace

// ---- ThumbView ----

ThumbView::ThumbView(BRect frame)
    : BView(frame, "ThumbView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS), fItems(20) {
  // With no background colour the system does not clear the view before drawing, which avoids
  // flicker but obliges Draw to paint every part of the bounds itself.
  SetViewColor(B_TRANSPARENT_COLOR);
}

ThumbView::~ThumbView() { DeleteItems(); }

void ThumbView::DeleteItems() {
  while (fItems.CountItems() > 0) {
    thumb_item* item = static_cast<thumb_item*>(fItems.RemoveItem(fItems.CountItems() - 1));
    delete item->thumb;
    delete item;
  }
}

// Whole cells that fit across the view: a width of 286 gives 2. Draw wraps its rows by the same
// measure. A view narrower than one cell gives 0, and MouseDown then ignores clicks inside it.
int32 ThumbView::Columns() const {
  const BRect bounds = Bounds();
  return int32(std::ceil(bounds.right - bounds.left)) / int32(kCell);
}

void ThumbView::SetPath(BPath path) {
  DeleteItems();
  // "OK" opens only an image the view shows: a selection of the folder
  // shown before stays only when this folder holds it too.
  const entry_ref previous = fSelected;
  // An empty reference has no name, which the loop below reads as "nothing selected yet".
  fSelected = entry_ref();
  BDirectory folder(path.Path());
  BEntry entry;
  while (folder.GetNextEntry(&entry) == B_OK) {
    BNode node(&entry);
    if (node.InitCheck() != B_OK) continue;
    if (nodeType(&node).compare(0, 6, "image/") != 0) continue;
    entry_ref ref;
    if (entry.GetRef(&ref) != B_OK) continue;
    // The first image is taken provisionally and gives way when the earlier selection turns up.
    // With a, b and c in the folder and b selected before, a is chosen, then b, and c changes
    // nothing.
    if (fSelected.name == nullptr || ref == previous) fSelected = ref;
    // The item is added even if no thumbnail can be had; its cell then shows only the name.
    thumb_item* item = new thumb_item{ref, nullptr};
    if (ReadStoredThumb(&node, &item->thumb) != STORED_THUMB_READ) {
      // None stored, or one that is oversized, short, corrupt or not a
      // bitmap's: made from the image. Only a missing one is stored, so
      // another program's attribute is never overwritten.
      attr_info info;
      const bool stored = node.GetAttrInfo("ROZIV:Thumbnail", &info) == B_OK;
      int32 width = 0, height = 0;
      item->thumb = MakeThumb(node._Path().c_str(), &width, &height);
      // Width and height are those of the full image, not of the thumbnail. The result is not
      // checked, since the view already has its bitmap.
      if (item->thumb != nullptr && !stored && volumeKnowsAttr(node))
        WriteStoredThumb(&node, item->thumb, width, height);
    }
    fItems.AddItem(item, -1);
  }
  Invalidate();
}

// Draws all items whatever the update rectangle, because the walk over the cells also finds the
// areas to clear and the scroll range.
void ThumbView::Draw(BRect) {
  const BRect bounds = Bounds();
  const float width = float(int32(std::ceil(bounds.right - bounds.left)));
  const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
  float x = 0, y = 0;
  for (int32 i = 0; i < fItems.CountItems(); i++) {
    DrawItem(ItemAt(i), BRect(x, y, x + kCell - 1, y + kCell - 1));
    x += kCell;
    // When the next cell would not fit, the strip to the right of the row is cleared and a new row
    // starts. At width 286 this happens once x reaches 200.
    if (x + kCell > width) {
      SetHighColor(panel);
      FillRect(BRect(x, y, bounds.right, y + kCell));
      x = 0;
      y += kCell;
    }
  }
  // Clears what the loop left: the rest of the current row, then everything below it. After a full
  // last row, x is 0 and the whole next row is cleared.
  SetHighColor(panel);
  FillRect(BRect(x, y, bounds.right, y + kCell));
  FillRect(BRect(0, y + kCell, bounds.right, bounds.bottom));
  // y is the top of the row where the loop ended, so that row can be scrolled up to the top edge.
  // Five images in two columns give a range of 0 to 200. Setting it here keeps it in step with
  // resizing and new folders.
  if (BScrollBar* bar = ScrollBar(B_VERTICAL)) bar->SetRange(0, y);
}

void ThumbView::DrawItem(thumb_item* item, BRect cell) {
  const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
  SetHighColor(item->ref == fSelected ? kSelectedFrame : kFrame);
  StrokeRect(cell);
  const BRect inner = cell.InsetByCopy(1, 1);
  SetHighColor(panel);
  FillRect(inner);
  SetHighColor(kBlack);
  SetLowColor(panel);
  const std::string name = shortened(this, item->ref.name != nullptr ? item->ref.name : "");
  DrawString(name.c_str(), BPoint(inner.left + 5, inner.top + 95));
  if (item->thumb != nullptr) {
    // The mode is put back to B_OP_COPY afterwards because it stays with the view and would
    // otherwise affect the cells drawn next.
    SetDrawingMode(B_OP_ALPHA);
    DrawBitmap(item->thumb, BPoint(inner.left + 10, inner.top + 10));
    SetDrawingMode(B_OP_COPY);
  }
}

void ThumbView::MouseDown(BPoint where) {
  const int32 columns = Columns();
  // Without this test, a click in the strip right of the last column would select the first cell
  // of the next row: with 2 columns, x = 250 counts as column 2, which is column 0 one row down.
  if (where.x > columns * kCell - 1) return;
  // With 2 columns, a click at (130, 250) gives 1 + 2 * 2 = 5, the sixth image. The point is in
  // view coordinates, so scrolling is already included.
  const int32 index =
      int32(std::floor(where.x / kCell)) + columns * int32(std::floor(where.y / kCell));
  if (index < 0 || index >= fItems.CountItems()) return;
  fSelected = ItemAt(index)->ref;
  Invalidate();
}

// A new width can change the number of columns and move every cell, so redrawing just the
// uncovered part would not do.
void ThumbView::FrameResized(float, float) { Invalidate(); }

void ThumbView::MessageReceived(BMessage* message) {
  if (message->what == B_MOUSE_WHEEL_CHANGED) {
    float delta = 0;
    BScrollBar* bar = ScrollBar(B_VERTICAL);
    if (message->FindFloat("be:wheel_delta_y", &delta) == B_OK && bar != nullptr) {
      const BRect bounds = Bounds();
      // Option scrolls by the visible height less one cell, so a row stays in sight: a view 350
      // high moves by 250 per wheel step.
      const float step = (modifiers() & B_OPTION_KEY)
                             ? float(int32(std::ceil(bounds.bottom - bounds.top)) - 100)
                             : kCell;
      bar->SetValue(bar->Value() + delta * step);
    }
    return;
  }
  BView::MessageReceived(message);
}

// ---- TNWindow ----

TNWindow::TNWindow(ThumbNail* converter, KorvaneCommon* common)
    : BWindow(BRect(50, 50, 350, 350), "Thumb Preview", B_DOCUMENT_WINDOW, B_ASYNCHRONOUS_CONTROLS),
      fPanel(nullptr),
      fConverter(converter),
      fView(nullptr) {
  const BRect bounds = Bounds();
  BView* root = new BView(bounds, "root", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  root->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  AddChild(root);

  // Without a KorvaneCommon to translate it, the key itself becomes the label.
  auto label = [common](const char* key) {
    return common != nullptr ? common->GetLanguageKey(key) : key;
  };
  BButton* ok = new BButton(BRect(0, 0, 10, 10), "_ok_", label("OK"), new BMessage(OSTRAVEL_OK),
                            B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  // The label's length depends on the language, so the button takes its preferred size first and
  // is then placed from the right and bottom edges. The second button is placed from this one's
  // frame.
  ok->ResizeToPreferred();
  float w = std::ceil(ok->Bounds().Width()), h = std::ceil(ok->Bounds().Height());
  ok->MoveTo(bounds.right - w - 5, bounds.bottom - h - 15);
  root->AddChild(ok);

  BButton* select =
      new BButton(BRect(0, 0, 10, 10), "_selectdir_", label("SELECT_DIR"),
                  new BMessage(OSTRAVEL_SELECT_DIR), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  select->ResizeToPreferred();
  select->MoveTo(ok->Frame().left - 10 - std::ceil(select->Bounds().Width()), ok->Frame().top);
  root->AddChild(select);

  fView = new ThumbView(BRect(0, 0, bounds.right - 14, ok->Frame().top - 5));
  BScrollView* scroller =
      new BScrollView("Scroller", fView, B_FOLLOW_ALL_SIDES, 0, false, true, B_NO_BORDER);
  root->AddChild(scroller);
  fView->MakeFocus(true);

  BMessenger self(this);
  entry_ref home;
  get_ref_for_path("/boot/home", &home);
  // The panel accepts only folders and reports to this window, so both the choice and a cancel
  // arrive in MessageReceived.
  fPanel = new BFilePanel(B_OPEN_PANEL, &self, &home, B_DIRECTORY_NODE, false, nullptr, nullptr,
                          false, true);
  // The panel's window runs in its own thread and must be locked before its title is changed.
  if (fPanel->Window()->Lock()) {
    fPanel->Window()->SetTitle("Thumb Preview Open");
    fPanel->Window()->Unlock();
  }
  fPanel->Show();
}

TNWindow::~TNWindow() { delete fPanel; }

void TNWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_REFS_RECEIVED: {
      entry_ref ref;
      if (message->FindRef("refs", &ref) != B_OK) {
        fPanel->Show();
        return;
      }
      fView->SetPath(BPath(&ref));
      Show();
      return;
    }
    case B_CANCEL:
      // A cancel while the grid is still hidden means that no folder was ever shown, so the add-on
      // ends. With the grid visible, the current folder simply stays.
      if (IsHidden()) fConverter->PostMessage(B_QUIT_REQUESTED);
      return;
    case OSTRAVEL_SELECT_DIR:
      // Another folder: the panel's answer fills the view anew.
      fPanel->Show();
      return;
    case OSTRAVEL_OK: {
      const entry_ref selected = fView->GetSelected();
      if (selected.name == nullptr) return;
      BMessage open(OSTRAVEL_OPEN);
      open.AddRef("refs", &selected);
      if (be_app != nullptr) be_app->PostMessage(&open);
      fConverter->PostMessage(B_QUIT_REQUESTED);
      return;
    }
    default:
      BWindow::MessageReceived(message);
  }
}

// Answering true would let the window delete itself while the converter still points to it.
// ThumbNail::QuitRequested ends it instead.
bool TNWindow::QuitRequested() {
  Hide();
  fConverter->PostMessage(B_QUIT_REQUESTED);
  return false;
}

// ---- ThumbNail ----

ThumbNail::ThumbNail(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document,
                     BBitmap* bitmap)
    : KorvaneConverter(settings, common, document, bitmap) {
  fWindow = new TNWindow(this, common);
  // The window's looper runs hidden until a folder is chosen.
  fWindow->Hide();
  // A window's first Show starts its looper, and the Hide before it keeps that Show from putting
  // an empty grid on screen. The Show after a folder is chosen then reveals it.
  fWindow->Show();
}

ThumbNail::~ThumbNail() = default;

bool ThumbNail::QuitRequested() {
  // Quit must be called with the lock held. It deletes the window, and with it the panel, so there
  // is nothing left to unlock and the pointer is cleared.
  if (fWindow != nullptr && fWindow->Lock()) fWindow->Quit();
  fWindow = nullptr;
  Finalize(nullptr);
  return true;
}

status_t ThumbNail::SaveState(BMessage*) { return B_OK; }
