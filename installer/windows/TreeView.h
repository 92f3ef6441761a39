// The installer's tree widget: items with an expander, an icon and a label,
// indented by depth. A press on the expander opens or closes a branch; a
// press on a row makes it current and starts a rubber band that selects
// the rows it spans (Shift flips them against their state before the drag,
// Command sets them all to the opposite of the first row entered); a
// second click on the current row invokes it. CTreeItem draws triangles
// (animated when they turn), FileTree toggles rows on every press and
// scrolls with the keys, DarkenBitmap makes the darker selected icons.
//
// Ownership: a parent does not own its children; TreeView deletes every
// item of its tree (Purge, destructor). Items own their label and their
// darkened icon, not their icon (a CTreeItem may be told to own it).
#pragma once

#include <Control.h>
#include <Point.h>

#include <functional>
#include <vector>

class BBitmap;
class BScrollBar;
class TreeView;

class TreeItem {
 public:
  TreeItem();
  TreeItem(const char* label, BBitmap* icon);
  virtual ~TreeItem();
  TreeItem(const TreeItem&) = delete;
  TreeItem& operator=(const TreeItem&) = delete;

  // The largest index appends after the last child.
  static const int32 kAppend = 0x7FFFFFFF;

  virtual void AddChild(TreeItem* item, int32 index);
  virtual void AddSibling(TreeItem* item);
  // Null is the shared default icon.
  virtual void SetIcon(BBitmap* icon);
  virtual bool HasChildren() const;
  virtual bool CanHaveChildren();
  virtual float Height();
  virtual TreeView* Owner();
  // 0 outside the row, 1 on the expander, 2 on the row.
  virtual int32 HitTest(TreeView* view, BPoint point);
  virtual void Collapse();
  virtual void Explode();
  virtual void Select(bool selected);
  virtual void UserSelect(bool selected);
  virtual void SetPosition(BPoint position);
  virtual void SetWasSelected(bool selected);
  virtual void Invoke();
  virtual void ChildAdded(TreeItem* item);
  virtual void ChildRemoved(TreeItem* item);
  virtual void Draw(TreeView* view, bool drawChildren, BRect* update);
  virtual void AnimateBox(TreeView* view, bool opening);
  virtual void Invalidate(TreeView* view);
  virtual void DrawPlusBox(TreeView* view);
  virtual void DrawMinusBox(TreeView* view);
  virtual void DrawIcon(TreeView* view);
  virtual void DrawLabel(TreeView* view);

  // The next visible item in display order, or null.
  TreeItem* Successor();
  bool isHidden() const;
  bool isSelected() const { return fSelected; }
  bool WasSelected() const { return fWasSelected; }
  bool IsCollapsed() const { return fCollapsed; }
  TreeItem* ItemAt(BPoint point);
  // Depth first, parents before their children.
  TreeItem* FindChild(const std::function<bool(TreeItem*)>& predicate);
  void DoForAllChildren(const std::function<void(TreeItem*)>& operation);
  int32 FindSelectedChildren(std::vector<TreeItem*>& list);
  TreeItem* RemoveChild(TreeItem* item);
  void SetLabel(const char* label);
  const char* Label() const { return fLabel; }
  void DeleteChildren();

  TreeItem* Parent() const { return fParent; }
  TreeItem* FirstChild() const { return fFirstChild; }
  TreeItem* LastChild() const { return fLastChild; }
  TreeItem* NextSibling() const { return fNext; }
  BPoint Position() const { return fPosition; }
  BBitmap* Icon() const { return fIcon; }

 protected:
  // The expander's centre in view coordinates.
  virtual BPoint ExpanderCenter();
  float LabelX();
  float Baseline();

  float fExpanderSize = 7;
  float fExpanderRadius = 3.5f;
  float fExpanderOffset = 10;
  BBitmap* fIcon = nullptr;
  BBitmap* fSelectedIcon = nullptr;

 private:
  TreeItem* fNext = nullptr;
  TreeItem* fFirstChild = nullptr;
  TreeItem* fLastChild = nullptr;
  TreeItem* fParent = nullptr;
  bool fSelected = false;
  bool fWasSelected = false;
  bool fCollapsed = false;
  bool fNeedsRedraw = true;
  BPoint fPosition;
  char* fLabel = nullptr;
};

class CTreeItem : public TreeItem {
 public:
  CTreeItem(const char* label, BBitmap* icon);
  ~CTreeItem() override;

  void SetIcon(BBitmap* icon) override;
  float Height() override;
  void AnimateBox(TreeView* view, bool opening) override;
  void DrawPlusBox(TreeView* view) override;
  void DrawMinusBox(TreeView* view) override;
  void DrawIcon(TreeView* view) override;
  void DrawLabel(TreeView* view) override;
  // Collapses the branches deeper than `level`, and this item when it has
  // more than `maxChildren` children.
  void CollapseTo(int32 level, int32 maxChildren);

 protected:
  BPoint ExpanderCenter() override;

 private:
  bool fOwnsIcon = false;
};

class TreeRoot : public TreeItem {
 public:
  explicit TreeRoot(TreeView* owner) : fOwner(owner) {}
  TreeView* Owner() override { return fOwner; }
  void ChildAdded(TreeItem* item) override;
  void ChildRemoved(TreeItem* item) override;

 private:
  TreeView* fOwner;
};

class TreeView : public BControl {
 public:
  // Takes the message.
  TreeView(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
           uint32 flags);
  ~TreeView() override;

  virtual void Purge();
  virtual void AddItem(TreeItem* item);
  virtual void RemoveItem(TreeItem* item);
  virtual void ExplodeAll();
  virtual void SelectAll(bool selected);
  virtual void SetCurrent(TreeItem* item);
  virtual void SetSelectionMode(int32 mode);
  virtual void Refresh(bool invalidate);
  virtual float ItemIndent();
  virtual void SetItemIndent(float indent);
  virtual void RecalculatePositions();
  virtual BPoint RePosChildren(TreeItem* parent, BPoint at);

  void AllAttached() override;
  void Draw(BRect update) override;
  void MouseDown(BPoint where) override;
  void FrameResized(float width, float height) override;

  void ClickAt(BPoint point, int32 modifiers, int32 buttons, int32 clicks);
  void DoSelecting(BPoint point, int32 modifiers);
  void RecalculateScrollbars(float width, float height);
  void SetScrollBars(BScrollBar* horizontal, BScrollBar* vertical);
  bool AnySelected();
  TreeItem* GetSelected();
  void GetSelected(std::vector<TreeItem*>& list);
  TreeItem* Current() const { return fCurrent; }
  TreeRoot* Root() const { return fRoot; }
  float TotalHeight() const { return fTotalHeight; }

 protected:
  BScrollBar* fVertical = nullptr;
  BScrollBar* fHorizontal = nullptr;

 private:
  TreeItem* _TopItemAt(BPoint point);

  int32 fSelectionMode = 1;
  float fIndent = 25;
  TreeRoot* fRoot;
  TreeItem* fCurrent = nullptr;
  float fTotalHeight = 0;
};

class FileTree : public TreeView {
 public:
  explicit FileTree(BRect frame);

  void MessageReceived(BMessage* message) override;
  void MouseDown(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  int32 AddFilePath(char* path);
};

// Both must be 8-bit colour-mapped bitmaps of one size, else nothing is
// done: every colour but white and the transparent index loses `amount`
// on each channel.
void DarkenBitmap(BBitmap* source, BBitmap* target, int32 amount);
