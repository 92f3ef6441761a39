// BListItem: one row of a BListView; BStringItem: a row showing a line of
// text.
//
// An item knows its height and width (Update sets them from the list's
// font), whether it is selected and enabled, and its outline level and
// expanded state (kept for hierarchical lists; a BListView shows every
// item). DrawItem paints the row into the list view, which is locked;
// `complete` asks for the background too (the list clears rows to its view
// colour before, so a row that paints only its selection may ignore it).
// Items are owned by whoever made them; a list never deletes its items.
#pragma once

#include <Rect.h>
#include <SupportDefs.h>

#include <string>

class BFont;
class BView;

class BListItem {
 public:
  explicit BListItem(uint32 outlineLevel = 0, bool expanded = true);
  virtual ~BListItem();

  BListItem(const BListItem&) = delete;
  BListItem& operator=(const BListItem&) = delete;

  float Height() const;
  float Width() const;
  void SetHeight(float height);
  void SetWidth(float width);
  bool IsSelected() const;
  void Select();
  void Deselect();
  void SetEnabled(bool enabled);
  bool IsEnabled() const;
  bool IsExpanded() const;
  void SetExpanded(bool expanded);
  uint32 OutlineLevel() const;

  virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
  // The default: height = ascent + descent + leading of `font`, rounded
  // up; width = the owner's width.
  virtual void Update(BView* owner, const BFont* font);

 private:
  float fWidth = 0;
  float fHeight = 0;
  uint32 fLevel;
  bool fSelected = false;
  bool fEnabled = true;
  bool fExpanded;
};

class BStringItem : public BListItem {
 public:
  explicit BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
  ~BStringItem() override;

  // The text from 4 pixels in (plus 10 per outline level), on the row's
  // baseline; a selected row is filled with the selection colour.
  void DrawItem(BView* owner, BRect frame, bool complete = false) override;
  void Update(BView* owner, const BFont* font) override;
  virtual void SetText(const char* text);
  const char* Text() const;

 private:
  std::string fText;
  float fBaselineOffset = 0;
};
