// BTabView and BTab: pages of views behind a row of labelled tabs. Only
// the selected tab's view is shown; a click on a tab selects it. The tab
// view owns its tabs and their views (deleted with it); pages live in a
// container view below the tab row, in the container's coordinates.
#pragma once

#include <Alert.h>  // button_width
#include <View.h>

#include <string>
#include <vector>

class BTabView;

class BTab {
 public:
  explicit BTab(BView* view = nullptr);
  virtual ~BTab();
  BTab(const BTab&) = delete;
  BTab& operator=(const BTab&) = delete;

  const char* Label() const { return fLabel.c_str(); }
  void SetLabel(const char* label);
  BView* View() const { return fView; }
  bool IsSelected() const;

 private:
  friend class BTabView;
  std::string fLabel;
  BView* fView;
  BTabView* fOwner;
};

class BTabView : public BView {
 public:
  BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
           uint32 resizingMode = B_FOLLOW_ALL,
           uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                          B_FRAME_EVENTS | B_NAVIGABLE);
  ~BTabView() override;

  // Adds `target` as the page of `tab` (a new tab when null); the first
  // tab added is selected. The label starts as the view's name.
  void AddTab(BView* target, BTab* tab = nullptr);
  int32 CountTabs() const { return (int32)fTabs.size(); }
  BTab* TabAt(int32 index) const;
  // Shows the page of `index` and hides the others; out of range: nothing.
  virtual void Select(int32 index);
  int32 Selection() const { return fSelection; }
  float TabHeight() const { return fTabHeight; }
  BRect TabFrame(int32 index) const;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;

 private:
  std::vector<BTab*> fTabs;
  BView* fContainer;
  button_width fWidth;
  float fTabHeight;
  int32 fSelection;
};
