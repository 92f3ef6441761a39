// The string editors of Lettrix: StringFullEditor (a scrolling text view
// over the whole item; line feeds and tabs shown raw) with its text view
// myTextView, and StringMiniEditor (the item as one line in the host's
// list; line feeds and tabs escaped). Both show the bytes through
// ExpandRawText and store the text through ContractRawText, each store one
// undo step "Edit Text".
//
// The full editor stores when its text view invokes (an arrow key, Enter,
// Home, End, Page Up/Down, Escape or a function key after edits; typing
// over a selection; cut, paste or clear; a focus change after edits), when
// it is detached, before it is retargeted, and before a change notice
// from elsewhere reloads the text. Edits stay pending (dirty) until a
// store succeeds: a refused write lock keeps them for the next store. Its
// hooks run on its window's thread; take the window lock before the
// collection's lock when calling it from elsewhere.
#pragma once

#include <Invoker.h>
#include <ResourceAddon.h>
#include <TextView.h>
#include <View.h>

class StringFullEditor;

class myTextView : public BTextView, public BInvoker {
 public:
  myTextView(BRect frame, const char* name);
  ~myTextView() override;

  void KeyDown(const char* bytes, int32 numBytes) override;
  void MessageReceived(BMessage* message) override;
  void MakeFocus(bool focus = true) override;
  void AttachedToWindow() override;
  void FrameResized(float width, float height) override;

  // Sent (a copy) on every edit when set; taken over.
  void SetModificationMessage(BMessage* message);
  // While set, edits raise no flags (the editor is loading the text).
  void SetUpdating(bool updating) { fUpdating = updating; }
  bool IsDirty() const { return fDirty; }
  void SetDirty(bool dirty) { fDirty = dirty; }
  // Forgets edits since the last invocation and the last store.
  void ClearEdits();

 protected:
  void InsertText(const char* text, int32 length, int32 offset,
                  const text_run_array* runs) override;
  void DeleteText(int32 fromOffset, int32 toOffset) override;

 private:
  void _Edited(bool inserted);
  // Invokes when modified (and, with `replacing`, when the edits both
  // inserted and deleted); clears the flags of the invocation.
  void _InvokeIfModified(bool replacing);

  BMessage* fModificationMessage = nullptr;
  bool fUpdating = false;
  bool fModified = false;
  bool fDirty = false;
  bool fInserted = false;
  bool fDeleted = false;
};

class StringFullEditor : public BFullItemEditor, public BView {
 public:
  StringFullEditor(const BResourceAddonArgs& args, BResourceHandle item);
  ~StringFullEditor() override;

  void Retarget(BResourceHandle item) override;
  BView* View() override { return this; }

  void MessageReceived(BMessage* message) override;
  void AttachedToWindow() override;
  void DetachedFromWindow() override;
  void MakeFocus(bool focus = true) override;
  void GetPreferredSize(float* width, float* height);

  void ExecDataChanged(const BResourceCollection* collection, BResourceHandle& item, uint32 mask);
  // Stores pending edits (nothing when there are none).
  void UpdateText();
  myTextView* TextView() const { return fTextView; }

 private:
  void _Load(const BResourceCollection* collection);

  myTextView* fTextView;
};

class StringMiniEditor : public BMiniItemEditor {
 public:
  StringMiniEditor(const BResourceAddonArgs& args, BResourceHandle item);
  ~StringMiniEditor() override;

  // The item as one line; -1 when the lock is refused or there is no item.
  status_t ReadData(BString* out) const override;
  // Stores the line: B_OK, -1 when the lock is refused, B_BAD_VALUE
  // without an item, B_NO_MEMORY when no buffer could be had.
  status_t WriteData(const char* text) override;
  void DrawData(BView* view, BRect frame, float inset) const override;
  status_t MakeText(BString* out) const override;
};
