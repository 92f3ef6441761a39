// BListItem and BStringItem: row state, height from the font, text rows.
#include <ListItem.h>

#include <Font.h>
#include <View.h>

#include <math.h>

// Holds the state of a list row and paints the text variety. Update must run with the list's font
// before a row is measured or drawn, since it sets the height, the width and the text baseline
// that DrawItem relies on. Selection and enabling just set flags here; repainting is left to the
// caller.
BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fLevel(outlineLevel), fExpanded(expanded) {}

BListItem::~BListItem() = default;

float BListItem::Height() const { return fHeight; }
float BListItem::Width() const { return fWidth; }
void BListItem::SetHeight(float height) { fHeight = height; }
void BListItem::SetWidth(float width) { fWidth = width; }
bool BListItem::IsSelected() const { return fSelected; }
void BListItem::Select() { fSelected = true; }
void BListItem::Deselect() { fSelected = false; }
void BListItem::SetEnabled(bool enabled) { fEnabled = enabled; }
bool BListItem::IsEnabled() const { return fEnabled; }
bool BListItem::IsExpanded() const { return fExpanded; }
void BListItem::SetExpanded(bool expanded) { fExpanded = expanded; }
uint32 BListItem::OutlineLevel() const { return fLevel; }

void BListItem::Update(BView* owner, const BFont* font) {
  font_height height;
  font->GetHeight(&height);
  // Rounded up to whole pixels: 9.3 + 2.4 + 0.5 = 12.2 gives 13.
  fHeight = ceilf(height.ascent + height.descent + height.leading);
  fWidth = owner != nullptr ? owner->Bounds().Width() : 0;
}

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded), fText(text != nullptr ? text : "") {}

BStringItem::~BStringItem() = default;

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete) {
  // The owner's high colour and drawing mode are shared by its rows, so both are put back at the
  // end.
  const rgb_color high = owner->HighColor();
  if (IsSelected() || complete) {
    owner->SetHighColor(IsSelected() ? make_color(184, 184, 184) : owner->ViewColor());
    owner->FillRect(frame);
  }
  // Set after the fill, which used the high colour for the background.
  owner->SetHighColor(IsEnabled() ? make_color(0, 0, 0) : make_color(140, 140, 140));
  const drawing_mode mode = owner->DrawingMode();
  owner->SetDrawingMode(B_OP_OVER);
  owner->DrawString(fText.c_str(), (int32)fText.size(),
                    BPoint(frame.left + 4 + 10 * OutlineLevel(), frame.top + fBaselineOffset));
  owner->SetDrawingMode(mode);
  owner->SetHighColor(high);
}

void BStringItem::Update(BView* owner, const BFont* font) {
  BListItem::Update(owner, font);
  font_height height;
  font->GetHeight(&height);
  // Distance from the row's top to the baseline, with half the leading above the text.
  fBaselineOffset = ceilf(height.ascent) + floorf(height.leading / 2);
  // Replaces the owner's width stored by the base: 4 pixels on either side of the text plus the
  // indent, so level 2 adds 28.
  SetWidth(ceilf(font->StringWidth(fText.c_str())) + 8 + 10 * OutlineLevel());
}

// Width stays that of the old text until the next Update.
void BStringItem::SetText(const char* text) { fText = text != nullptr ? text : ""; }

const char* BStringItem::Text() const { return fText.c_str(); }
