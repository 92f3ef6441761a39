// CLVListItem: a row split into its list's columns, with the expander
// triangle of hierarchical lists.
#include <CLVListItem.h>

#include <ColumnListView.h>

#include <math.h>

CLVListItem::CLVListItem(uint32 level, bool superItem, bool expanded, float minHeight)
    : BListItem(level, expanded), fLevel(level), fSuperItem(superItem), fMinHeight(minHeight) {}

CLVListItem::~CLVListItem() = default;

// Only a ColumnListView can be the owner; for another view nothing is drawn. Hidden columns take
// no room but still count in the index passed on, so column 2 stays 2 when column 1 is hidden.
void CLVListItem::DrawItem(BView* owner, BRect itemRect, bool complete) {
  ColumnListView* list = dynamic_cast<ColumnListView*>(owner);
  if (list == nullptr) return;
  const float indent = list->IsHierarchical() ? fLevel * ColumnListView::kIndent : 0;
  float x = 0;
  for (int32 i = 0; i < list->CountColumns(); i++) {
    CLVColumn* column = list->ColumnAt(i);
    if (!column->IsShown()) continue;
    float width = column->Width();
    // The expander column grows by the row's indentation.
    if (column->Flags() & CLV_EXPANDER) width += indent;
    // Rectangle edges are inclusive, hence the -1: a column 50 wide at x 0 covers 0 to 49 and the
    // next one starts at 50.
    DrawItemColumn(owner, BRect(x, itemRect.top, x + width - 1, itemRect.bottom), i, complete);
    x += width;
  }
  if (x <= itemRect.right)
    DrawItemColumn(owner, BRect(x, itemRect.top, itemRect.right, itemRect.bottom), -1, complete);
  BRect triangle;
  if (!list->_ExpanderRect(this, itemRect, &triangle)) return;
  // Right-pointing when collapsed, down-pointing when expanded: one line
  // per row of the triangle, 9 pixels across.
  const rgb_color high = owner->HighColor();
  // Drawing state belongs to the owner, which all rows share, so both values are put back after
  // the triangle.
  const drawing_mode mode = owner->DrawingMode();
  owner->SetDrawingMode(B_OP_COPY);
  owner->SetHighColor(0, 0, 0);
  const float cx = floorf((triangle.left + triangle.right) / 2);
  const float cy = floorf((triangle.top + triangle.bottom) / 2);
  // Each step shortens the line by one pixel at both ends: 9, 7, 5, 3 and 1 pixels.
  for (float r = 0; r <= 4; r++) {
    if (IsExpanded())
      owner->StrokeLine(BPoint(cx - 4 + r, cy - 2 + r), BPoint(cx + 4 - r, cy - 2 + r));
    else
      owner->StrokeLine(BPoint(cx - 2 + r, cy - 4 + r), BPoint(cx - 2 + r, cy + 4 - r));
  }
  owner->SetHighColor(high);
  owner->SetDrawingMode(mode);
}

// The base sets the height from the font first; the minimum can then only raise it.
void CLVListItem::Update(BView* owner, const BFont* font) {
  BListItem::Update(owner, font);
  if (Height() < fMinHeight) SetHeight(fMinHeight);
}

bool CLVListItem::IsSuperItem() const { return fSuperItem; }

void CLVListItem::SetSuperItem(bool superItem) { fSuperItem = superItem; }
