// CLVColumn: label, width and flags of a list column.
#include <CLVColumn.h>

#include <ColumnListView.h>

CLVColumn::CLVColumn(const char* label, float width, uint32 flags, float minWidth)
    : fLabel(label != nullptr ? label : ""),
      fWidth(width < minWidth ? minWidth : width),
      fMinWidth(minWidth),
      fFlags(flags) {}

CLVColumn::~CLVColumn() = default;

const char* CLVColumn::GetLabel() const { return fLabel.c_str(); }

void CLVColumn::SetLabel(const char* label) {
  fLabel = label != nullptr ? label : "";
  if (fParent != nullptr) fParent->_ColumnsChanged();
}

float CLVColumn::Width() const { return fWidth; }

// The clamp comes before the comparison, so a column already at its minimum of 20 that is asked
// for 12 ends at 20 again and returns without a redraw.
void CLVColumn::SetWidth(float width) {
  if (width < fMinWidth) width = fMinWidth;
  if (width == fWidth) return;
  fWidth = width;
  if (fParent != nullptr) fParent->_ColumnsChanged();
}

float CLVColumn::MinWidth() const { return fMinWidth; }

uint32 CLVColumn::Flags() const { return fFlags; }

bool CLVColumn::IsShown() const { return !(fFlags & CLV_HIDDEN); }

// Hiding leaves the column in the list with its index unchanged, so sort keys, which are column
// indices, stay valid.
void CLVColumn::SetShown(bool shown) {
  if (shown)
    fFlags &= ~(uint32)CLV_HIDDEN;
  else
    fFlags |= CLV_HIDDEN;
  if (fParent != nullptr) fParent->_ColumnsChanged();
}

CLVSortMode CLVColumn::SortMode() const { return fSortMode; }

// An attached column leaves the storing to its list, which also sorts and redraws. The list writes
// fSortMode directly, so the call does not come back here.
void CLVColumn::SetSortMode(CLVSortMode mode) {
  if (fParent != nullptr) {
    const int32 index = fParent->IndexOfColumn(this);
    if (index >= 0) {
      fParent->SetSortMode(index, mode);
      return;
    }
  }
  fSortMode = mode;
}

ColumnListView* CLVColumn::Parent() const { return fParent; }
