// HexDumpFullEditor: the full editor of Nibbrex. It keeps a copy of the
// item's bytes (a BString used as a byte buffer, empty for an empty item)
// that the dump view shows and edits, and mirrors every edit into the
// host's item as one undo step of the name given.
//
// Edits take the host's write lock first and change the copy and the item
// together: a refused lock changes neither and beeps, so the screen never
// shows bytes that are not stored. Out-of-range edits (index at or past
// the size, an empty range, nothing to insert) do nothing and take no
// lock. Hooks run on the window's thread; host calls from elsewhere
// (Retarget) lock the window first.
#pragma once

#include <ResourceAddon.h>
#include <String.h>
#include <View.h>

class HexDumpView;

class HexDumpFullEditor : public BFullItemEditor, public BView {
 public:
  HexDumpFullEditor(const BResourceAddonArgs& args, BResourceHandle item);
  ~HexDumpFullEditor() override;

  void Retarget(BResourceHandle item) override;
  BView* View() override { return this; }

  void MessageReceived(BMessage* message) override;
  void DetachedFromWindow() override;
  void MakeFocus(bool focus = true) override;
  void GetPreferredSize(float* width, float* height);

  // Takes over a change the host reported.
  void PickUpDataChange(const BResourceCollection* collection, BResourceHandle& item, uint32 mask);

  // True when the copy and the item changed (false: ignored or refused).
  bool ModifyCharAt(uint32 index, uint8 value, const char* undoName, bool notify);
  bool DeleteRange(uint32 from, uint32 to, const char* undoName, bool notify);
  bool Insert(uint32 at, const char* data, uint32 length, const char* undoName, bool notify);
  // Replaces the copy only.
  void SetData(const char* data, uint32 length, bool notify);
  uint32 Size() const { return (uint32)fData.Length(); }
  const uint8* Data() const { return reinterpret_cast<const uint8*>(fData.String()); }
  HexDumpView* DumpView() const { return fView; }

 private:
  // The write lock and the primary item, or null (beeps when refused).
  BResourceItem* _BeginEdit(const char* undoName, BResourceCollection** collection);

  HexDumpView* fView;
  BString fData;
};
