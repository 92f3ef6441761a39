// HexDumpFullEditor: the data copy, its mirroring into the host's item,
// change pickup, focus and size.
#include <HexDumpFullEditor.h>

#include <HexDumpView.h>
#include <ProcessTable.h>
#include <ScrollView.h>
#include <Window.h>

// Keeps a resource item's bytes in a local copy that the dump view draws from, and carries changes
// both ways between that copy and the host's item. An edit from the view passes a range check,
// then _BeginEdit takes the write lock, and copy and item change before it is released. Changes
// reported by the host reach PickUpDataChange through MessageReceived, which refills the copy and
// has the view clamp its selection; Retarget takes the same path for a new item. The constructor
// fills the copy under a read lock and leaves it empty without a lock or an item.
HexDumpFullEditor::HexDumpFullEditor(const BResourceAddonArgs& args, BResourceHandle item)
    : BFullItemEditor(args, item, nullptr),
      BView(BRect(0, 0, 50, 50), "Nibbrex", B_FOLLOW_ALL_SIDES, B_NAVIGABLE_JUMP) {
  SetChangeTarget(this);
  BRect frame = Bounds();
  frame.left += 2;
  frame.top += 2;
  frame.right -= 16;
  frame.bottom -= 16;
  fView = new HexDumpView(frame, "HexDumpView", this);
  AddChild(new BScrollView("StringScroll", fView, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, true, true,
                           B_FANCY_BORDER));
  const BResourceCollection* collection = ReadLock();
  if (collection != nullptr) {
    const BResourceItem* data = collection->ReadItem(PrimaryItem());
    if (data != nullptr)
      fData.SetTo(static_cast<const char*>(data->Buffer()), (int32)data->BufferLength());
    ReadUnlock(collection);
  }
}

HexDumpFullEditor::~HexDumpFullEditor() = default;

void HexDumpFullEditor::MessageReceived(BMessage* message) {
  if (message->what != B_RESOURCE_DATA_CHANGED) {
    BView::MessageReceived(message);
    return;
  }
  const BResourceCollection* collection = ReadLock();
  if (collection == nullptr) return;
  uint32 mask = 0;
  // Several changes can wait behind one message, so the loop asks for the next one until it gets
  // an invalid handle.
  for (BResourceHandle item = collection->GetNextChange(this, &mask); item.IsValid();
       item = collection->GetNextChange(this, &mask))
    PickUpDataChange(collection, item, mask);
  ReadUnlock(collection);
}

void HexDumpFullEditor::PickUpDataChange(const BResourceCollection* collection,
                                         BResourceHandle& item, uint32 mask) {
  // Reports about other items end here, so the copy follows the primary item alone.
  if (item != PrimaryItem() || mask == 0) return;
  // Before the view is in a window there is no looper to lock and no one
  // else who could touch the copy.
  const bool attached = Looper() != nullptr;
  if (attached && !LockLooper()) return;
  const BResourceItem* data = collection->ReadItem(PrimaryItem());
  if (mask & B_RES_DATA_CHANGED) {
    if (data != nullptr)
      fData.SetTo(static_cast<const char*>(data->Buffer()), (int32)data->BufferLength());
    else
      fData.SetTo(nullptr, 0);
    fView->DataChanged();
  }
  if (attached) UnlockLooper();
}

void HexDumpFullEditor::Retarget(BResourceHandle item) {
  // The primary item has to be set first, because PickUpDataChange drops a handle that differs
  // from PrimaryItem().
  SetPrimaryItem(item);
  const BResourceCollection* collection = ReadLock();
  if (collection == nullptr) return;
  BResourceHandle primary = PrimaryItem();
  PickUpDataChange(collection, primary, B_RES_ALL_CHANGED);
  ReadUnlock(collection);
}

// On success the write lock is still held and the caller has to release it with WriteUnlock. On
// null nothing is held, so callers can simply return.
BResourceItem* HexDumpFullEditor::_BeginEdit(const char* undoName,
                                             BResourceCollection** collection) {
  *collection = WriteLock(undoName);
  if (*collection == nullptr) {
    platform::process_table()->Beep();
    return nullptr;
  }
  BResourceItem* item = (*collection)->WriteItem(PrimaryItem(), this);
  if (item == nullptr) {
    WriteUnlock(*collection);
    *collection = nullptr;
    platform::process_table()->Beep();
  }
  return item;
}

bool HexDumpFullEditor::ModifyCharAt(uint32 index, uint8 value, const char* undoName, bool notify) {
  if (index >= Size()) return false;
  BResourceCollection* collection;
  BResourceItem* item = _BeginEdit(undoName, &collection);
  if (item == nullptr) return false;
  fData.SetByteAt((int32)index, (char)value);
  if (notify) fView->DataChanged();
  // Removing one byte and inserting one at the same index overwrites it: the size and the offsets
  // behind it end up unchanged. Both calls run under the same write lock.
  item->RemoveData(index, 1);
  item->InsertData(index, &value, 1);
  WriteUnlock(collection);
  return true;
}

bool HexDumpFullEditor::DeleteRange(uint32 from, uint32 to, const char* undoName, bool notify) {
  // The range is half-open: from 4 to 7 removes bytes 4, 5 and 6, and `to` may equal the size.
  if (to > Size() || from >= to) return false;
  BResourceCollection* collection;
  BResourceItem* item = _BeginEdit(undoName, &collection);
  if (item == nullptr) return false;
  fData.Remove((int32)from, (int32)(to - from));
  if (notify) fView->DataChanged();
  item->RemoveData(from, to - from);
  WriteUnlock(collection);
  return true;
}

bool HexDumpFullEditor::Insert(uint32 at, const char* data, uint32 length, const char* undoName,
                               bool notify) {
  // Inserting at the size itself is allowed and appends.
  if (at > Size() || length == 0 || data == nullptr) return false;
  BResourceCollection* collection;
  BResourceItem* item = _BeginEdit(undoName, &collection);
  if (item == nullptr) return false;
  fData.Insert(data, (int32)length, (int32)at);
  if (notify) fView->DataChanged();
  item->InsertData(at, data, length);
  WriteUnlock(collection);
  return true;
}

void HexDumpFullEditor::SetData(const char* data, uint32 length, bool notify) {
  fData.SetTo(data, (int32)length);
  if (notify) fView->DataChanged();
}

void HexDumpFullEditor::DetachedFromWindow() { BView::DetachedFromWindow(); }

void HexDumpFullEditor::MakeFocus(bool focus) {
  // Focus is handed on to the dump view, which handles the keys.
  if (focus && fView != nullptr)
    fView->MakeFocus(true);
  else if (focus != IsFocus())
    BView::MakeFocus(focus);
}

void HexDumpFullEditor::GetPreferredSize(float* width, float* height) {
  float w = 0, h = 0;
  fView->GetPreferredSize(w, h);
  if (width != nullptr) *width = w + 19;
  if (height != nullptr) *height = h + 19;
}
