// CLVListItem: a row of a ColumnListView, drawn column by column.
//
// DrawItem (called by the list) calls DrawItemColumn once per shown column,
// left to right, with the column's rectangle in the list's coordinates
// (columns start at x 0 of the contents) and the column's index, and once
// more with column -1 for the space right of the last column when there is
// any. Update makes the row at least its minimum height. In a hierarchical
// list the outline level is the row's depth (AddUnder sets it) and a super
// item shows the expander triangle, which the list draws after the
// row's expander column.
#pragma once

#include <ListItem.h>

class CLVListItem : public BListItem {
 public:
  CLVListItem(uint32 level = 0, bool superItem = false, bool expanded = false, float minHeight = 0);
  ~CLVListItem() override;

  virtual void DrawItemColumn(BView* owner, BRect columnRect, int32 columnIndex, bool complete) = 0;
  void DrawItem(BView* owner, BRect itemRect, bool complete = false) override;
  void Update(BView* owner, const BFont* font) override;

  bool IsSuperItem() const;
  void SetSuperItem(bool superItem);
  // The row's depth: the level given at construction until a list's
  // AddUnder places it below another row.
  uint32 OutlineLevel() const { return fLevel; }

 private:
  friend class ColumnListView;

  uint32 fLevel;
  bool fSuperItem;
  float fMinHeight;
};
