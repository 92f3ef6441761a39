// BMenuField: label, choice box and the menu shown from it.
#include <MenuField.h>

#include <Menu.h>
#include <MenuItem.h>

#include "MenuLook.h"

#include <math.h>

namespace {

// The row over the field's box that shows a replaced item; its clicks go
// to the field.
class FieldBar : public BMenu {
 public:
  FieldBar(BRect frame, const char* name)
      : BMenu(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW, B_ITEMS_IN_ROW,
              false) {}

  // The field tests the point against its own box, so the point is converted from the row's
  // coordinates to the field's first.
  void MouseDown(BPoint where) override {
    if (BView* field = Parent()) field->MouseDown(ConvertToParent(where));
  }
};

}  // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
                       uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags),
      fLabel(label != nullptr ? label : ""),
      fMenu(menu),
      fItem(new BMenuItem(menu)) {
  // The label's width is rounded up and 8 pixels of gap follow: a width of 41.3 gives a divider at
  // 50. Without a label the box starts at the left edge.
  fDivider = fLabel.empty() ? 0 : ceilf(be_plain_font->StringWidth(fLabel.c_str())) + 8;
  SetViewColor(interface_kit::kMenuPanelColor);
  if (fMenu != nullptr) {
    fMenu->_SetOwnerView(this);
    BMenuItem* marked = fMenu->FindMarked();
    if (fMenu->IsLabelFromMarked() && marked != nullptr) fItem->SetLabel(marked->Label());
  }
}

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool,
                       uint32 resizingMode, uint32 flags)
    : BMenuField(frame, name, label, menu, resizingMode, flags) {}

// Deleting the item deletes the menu with it, and takes the item out of the bar row if SetMenuItem
// put it there. This runs before the base class destructor deals with the child views.
BMenuField::~BMenuField() { delete fItem; }

BMenu* BMenuField::Menu() const { return fMenu; }

BMenuItem* BMenuField::MenuItem() const { return fItem; }

bool BMenuField::SetMenuItem(BMenuItem* item) {
  if (item == nullptr || item == fItem || fMenu == nullptr || item->Submenu() != fMenu)
    return false;
  // The menu now belongs to the new item (its constructor took it over).
  fItem->fSubmenu = nullptr;
  // With its submenu pointer cleared the old item leaves the menu alone. Its destructor also
  // removes it from the bar row when an earlier call had added it.
  delete fItem;
  fItem = item;
  // Any item made on the menu since has pointed this at itself, so it is set again to the item
  // that was accepted.
  fMenu->fSuperitem = item;
  BMenuItem* marked = fMenu->FindMarked();
  if (fMenu->IsLabelFromMarked() && marked != nullptr) item->SetLabel(marked->Label());
  if (fBar == nullptr) {
    fBar = new FieldBar(_BarFrame(), "_bar_");
    // SetEnabled reaches only a bar that exists, so a new one has to be given the current state.
    fBar->SetEnabled(fEnabled);
    AddChild(fBar);
  }
  fBar->AddItem(item);
  Invalidate();
  return true;
}

void BMenuField::SetLabel(const char* label) {
  fLabel = label != nullptr ? label : "";
  Invalidate();
}

const char* BMenuField::Label() const { return fLabel.c_str(); }

void BMenuField::SetDivider(float divider) {
  fDivider = roundf(divider);
  // The bar's frame is derived from the divider, so it has to move and shrink or grow with it.
  if (fBar != nullptr) {
    const BRect frame = _BarFrame();
    fBar->MoveTo(frame.LeftTop());
    fBar->ResizeTo(frame.Width(), frame.Height());
  }
  Invalidate();
}

float BMenuField::Divider() const { return fDivider; }

void BMenuField::SetEnabled(bool enabled) {
  fEnabled = enabled;
  if (fMenu != nullptr) fMenu->SetEnabled(enabled);
  if (fBar != nullptr) fBar->SetEnabled(enabled);
  Invalidate();
}

bool BMenuField::IsEnabled() const { return fEnabled; }

void BMenuField::AttachedToWindow() { SetViewColor(interface_kit::kMenuPanelColor); }

BRect BMenuField::_Box() const {
  BRect box = Bounds();
  box.left = fDivider;
  return box;
}

// Inside the box's border, left of the arrow.
BRect BMenuField::_BarFrame() const {
  // With bounds 0 to 199 by 0 to 23 and a divider at 50, the bar covers 51 to 184 by 1 to 22; the
  // arrow starts at 187.
  BRect frame = _Box().InsetByCopy(1, 1);
  frame.right -= 14;
  return frame;
}

void BMenuField::Draw(BRect) {
  font_height height;
  be_plain_font->GetHeight(&height);
  const BRect bounds = Bounds();
  // Centres the text line in the view: with bounds 0 to 23, an ascent rounded up to 10 and a
  // descent to 3, the baseline is (23 + 10 - 3) / 2 = 15.
  const float baseline =
      floorf((bounds.top + bounds.bottom + ceilf(height.ascent) - ceilf(height.descent)) / 2);
  SetLowColor(ViewColor());
  SetHighColor(fEnabled ? interface_kit::kMenuTextColor : interface_kit::kMenuDisabledColor);
  if (!fLabel.empty()) DrawString(fLabel.c_str(), BPoint(0, baseline));
  const BRect box = _Box();
  if (!box.IsValid()) return;
  SetHighColor(interface_kit::kMenuLightColor);
  FillRect(box);
  SetHighColor(interface_kit::kMenuShadowColor);
  StrokeRect(box);
  SetLowColor(interface_kit::kMenuLightColor);
  SetHighColor(fEnabled ? interface_kit::kMenuTextColor : interface_kit::kMenuDisabledColor);
  if (fBar == nullptr) DrawString(fItem->Label(), BPoint(box.left + 5, baseline));
  // A small arrow pointing down at the right end.
  const float x = box.right - 12, middle = floorf((box.top + box.bottom) / 2);
  // The four rows are 7, 5, 3 and 1 pixels wide, each one pixel lower than the last.
  for (int i = 0; i < 4; i++)
    StrokeLine(BPoint(x + i, middle - 2 + i), BPoint(x + 6 - i, middle - 2 + i));
}

void BMenuField::MouseDown(BPoint where) {
  const BRect box = _Box();
  if (!fEnabled || fMenu == nullptr || !box.Contains(where)) return;
  BMenuItem* chosen = fMenu->_Track(ConvertToScreen(BPoint(box.left, box.bottom + 1)));
  if (chosen != nullptr) chosen->Invoke();
  Invalidate();
}
