// CLVListItem: a row of a ColumnListView, drawn column by column.
//
// DrawItem (called by the list) calls DrawItemColumn once per shown column,
// left to right, with the column's rectangle in the list's coordinates
// (columns start at x 0 of the contents) and the column's index, and once
// more with column -1 for the space right of the last column when there is
// any. Update makes the row at least its minimum height. The outline level
// and super-item flag are kept for hierarchical use; the list shows rows
// flat.
#pragma once

#include <ListItem.h>

class CLVListItem : public BListItem {
 public:
  CLVListItem(uint32 level = 0, bool superItem = false, bool expanded = false,
              float minHeight = 0);
  ~CLVListItem() override;

  virtual void DrawItemColumn(BView* owner, BRect columnRect, int32 columnIndex,
                              bool complete) = 0;
  void DrawItem(BView* owner, BRect itemRect, bool complete = false) override;
  void Update(BView* owner, const BFont* font) override;

  bool IsSuperItem() const;
  void SetSuperItem(bool superItem);
  float MinHeight() const;

 private:
  bool fSuperItem;
  float fMinHeight;
};
