// CLVListItem: a row split into its list's columns.
#include <CLVListItem.h>

#include <ColumnListView.h>

CLVListItem::CLVListItem(uint32 level, bool superItem, bool expanded, float minHeight)
    : BListItem(level, expanded), fSuperItem(superItem), fMinHeight(minHeight) {}

CLVListItem::~CLVListItem() = default;

void CLVListItem::DrawItem(BView* owner, BRect itemRect, bool complete) {
  ColumnListView* list = dynamic_cast<ColumnListView*>(owner);
  if (list == nullptr) return;
  float x = 0;
  for (int32 i = 0; i < list->CountColumns(); i++) {
    CLVColumn* column = list->ColumnAt(i);
    if (!column->IsShown()) continue;
    const float width = column->Width();
    DrawItemColumn(owner, BRect(x, itemRect.top, x + width - 1, itemRect.bottom), i, complete);
    x += width;
  }
  if (x <= itemRect.right)
    DrawItemColumn(owner, BRect(x, itemRect.top, itemRect.right, itemRect.bottom), -1, complete);
}

void CLVListItem::Update(BView* owner, const BFont* font) {
  BListItem::Update(owner, font);
  if (Height() < fMinHeight) SetHeight(fMinHeight);
}

bool CLVListItem::IsSuperItem() const { return fSuperItem; }

void CLVListItem::SetSuperItem(bool superItem) { fSuperItem = superItem; }

float CLVListItem::MinHeight() const { return fMinHeight; }
