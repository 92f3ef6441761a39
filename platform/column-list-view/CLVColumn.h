// CLVColumn: one column of a ColumnListView: a label, a width (at least
// its minimum width) and flags. A column belongs to at most one list, which
// owns it from AddColumn on. SetWidth redraws the list; only a resize by
// the user (dragging the label's right edge) calls the list's
// ColumnWidthChanged. Calls need the list's window locked once attached.
#pragma once

#include <SupportDefs.h>

#include <string>

class ColumnListView;

// Column flags.
enum {
  CLV_SORT_KEYABLE = 0x00000001,  // a label click makes it the sort key
  CLV_NOT_MOVABLE = 0x00000002,
  CLV_NOT_RESIZABLE = 0x00000004,
  CLV_LOCK_AT_BEGINNING = 0x00000008,
  CLV_LOCK_AT_END = 0x00000010,
  CLV_HIDDEN = 0x00000020,
  CLV_EXPANDER = 0x00000040,
  CLV_RIGHT_JUSTIFIED = 0x00000100,
};

enum CLVSortMode {
  Ascending = 0,
  Descending = 1,
  NoSort = 2,
};

class CLVColumn {
 public:
  CLVColumn(const char* label, float width = 20, uint32 flags = 0, float minWidth = 20);
  virtual ~CLVColumn();

  CLVColumn(const CLVColumn&) = delete;
  CLVColumn& operator=(const CLVColumn&) = delete;

  const char* GetLabel() const;
  void SetLabel(const char* label);
  float Width() const;
  // Kept at least MinWidth; redraws the list.
  virtual void SetWidth(float width);
  float MinWidth() const;
  uint32 Flags() const;
  bool IsShown() const;
  void SetShown(bool shown);
  CLVSortMode SortMode() const;
  // Through the list's SetSortMode when the column belongs to one.
  void SetSortMode(CLVSortMode mode);
  ColumnListView* Parent() const;

 private:
  friend class ColumnListView;

  std::string fLabel;
  float fWidth;
  float fMinWidth;
  uint32 fFlags;
  CLVSortMode fSortMode = Ascending;
  ColumnListView* fParent = nullptr;
};
