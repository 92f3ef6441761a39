// The resource collection (items, lock, undo log, change notices) and the
// base classes of resource-editor add-ons and their editors.
#include <ResourceAddon.h>

#include <Handler.h>
#include <Messenger.h>
#include <String.h>
#include <Region.h>
#include <View.h>

#include <math.h>
#include <string.h>

#include <algorithm>

// ---- items ----

BResourceItem::BResourceItem(BResourceCollection* owner, int32 key, type_code type, int32 id,
                             const char* name)
    : fOwner(owner), fKey(key), fType(type), fID(id), fName(name != nullptr ? name : "") {}

// SetData, RemoveData and InsertData come here with `record` set; Undo clears it, so putting bytes
// back adds nothing to a step. The checks and the growing of the block come before the first byte
// moves, so a failure leaves the data as it was. With 10 bytes, 3 removed at offset 2 and 5
// inserted, tail is 5, newSize is 12 and the tail moves from 5 to 7.
status_t BResourceItem::_Replace(size_t offset, size_t removed, const void* inserted, size_t length,
                                 bool record) {
  const size_t size = BufferLength();
  // Subtracting avoids the wrap-around that offset + removed could have: with size 10 and offset
  // 8, removed may be at most 2. An offset equal to size passes, which lets InsertData append.
  if (offset > size || removed > size - offset) return B_BAD_VALUE;
  if (inserted == nullptr && length > 0) return B_BAD_VALUE;
  if (record && fOwner->fOpen == nullptr) return B_NOT_ALLOWED;
  BResourceCollection::Change change{fKey, offset, {}, {}, false, false, nullptr, nullptr};
  // The old bytes are copied now because the moves below overwrite them.
  if (record) {
    change.removed.assign(static_cast<const char*>(Buffer()) + offset, removed);
    change.inserted.assign(static_cast<const char*>(inserted), length);
  }
  // The tail moves in place (the block is the item's own memory), so an
  // edit costs one move of the bytes after it.
  const size_t tail = size - offset - removed;
  const size_t newSize = size - removed + length;
  if (newSize > size && SetSize((off_t)newSize) != B_OK) return B_NO_MEMORY;
  // Fetched after SetSize, since growing can move the block.
  uint8* bytes = static_cast<uint8*>(const_cast<void*>(Buffer()));
  if (tail > 0) memmove(bytes + offset + length, bytes + offset + removed, tail);
  if (length > 0) memcpy(bytes + offset, inserted, length);
  // Shrinking waits until the tail has moved down; done earlier, it would cut off bytes still to
  // be moved.
  if (newSize < size) SetSize((off_t)newSize);
  if (record) fOwner->_Record(std::move(change));
  return B_OK;
}

status_t BResourceItem::SetData(const void* data, size_t length) {
  return _Replace(0, BufferLength(), data, length, true);
}

// A range reaching past the end is refused, not shortened. A length of 0 still records a change,
// and so makes an undo step and notices.
status_t BResourceItem::RemoveData(size_t offset, size_t length) {
  return _Replace(offset, length, nullptr, 0, true);
}

status_t BResourceItem::InsertData(size_t offset, const void* data, size_t length) {
  return _Replace(offset, 0, data, length, true);
}

// ---- the collection ----

BResourceCollection::BResourceCollection() = default;

// Add-on objects and editors call _Unregister from their destructors, so those made for this
// collection must be gone before it is.
BResourceCollection::~BResourceCollection() = default;

// The lock covers only the lookup. The caller must hold its own read or write lock for as long as
// it uses the pointer, or another thread could change the item meanwhile.
const BResourceItem* BResourceCollection::ReadItem(BResourceHandle handle) const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  auto found = fItems.find(handle.Key());
  return found == fItems.end() ? nullptr : found->second.get();
}

BResourceItem* BResourceCollection::WriteItem(BResourceHandle handle, BResourceAddonBase* changer) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fOpen == nullptr) return nullptr;
  auto found = fItems.find(handle.Key());
  if (found == fItems.end()) return nullptr;
  // Remembered per key until the outermost write lock ends; _Record copies it into each later
  // change of that item.
  fChangers[handle.Key()] = changer;
  return found->second.get();
}

status_t BResourceCollection::AddItem(BResourceHandle* out, type_code type, int32 id,
                                      const char* name, const void* data, size_t length,
                                      bool makeSelected, conflict_resolution resolution) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fOpen == nullptr) return B_NOT_ALLOWED;
  if (data == nullptr && length > 0) return B_BAD_VALUE;
  BResourceHandle old = Find(type, id);
  if (old.IsValid()) {
    if (resolution == B_REPLACE_ITEM) {
      // The old item enters the open step as a change of its own, ahead of the new one, so a
      // single Undo takes the new item out and puts the old one back.
      RemoveItem(old);
    } else {
      while (Find(type, id).IsValid() && id < INT32_MAX) id++;
      // The loop counts up from the requested id: with 5 and 6 taken, a request for 5 gives 7. It
      // stops at INT32_MAX instead of overflowing, and this test catches that last id being taken
      // too.
      if (Find(type, id).IsValid()) return B_NAME_IN_USE;
    }
  }
  const int32 key = fNextKey++;
  std::unique_ptr<BResourceItem> item(new BResourceItem(this, key, type, id, name));
  // WriteAt bypasses _Replace, so the first bytes are not recorded as a data change; the one
  // `added` change below stands for the whole item.
  if (length > 0 && item->WriteAt(0, data, length) != (ssize_t)length) return B_NO_MEMORY;
  fItems[key] = std::move(item);
  Change change{key, 0, {}, {}, true, false, nullptr, nullptr};
  _Record(std::move(change));
  if (makeSelected) fSelected = BResourceHandle(key);
  if (out != nullptr) *out = BResourceHandle(key);
  return B_OK;
}

status_t BResourceCollection::RemoveItem(BResourceHandle handle) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fOpen == nullptr) return B_NOT_ALLOWED;
  auto found = fItems.find(handle.Key());
  if (found == fItems.end()) return B_BAD_VALUE;
  // The item is not freed: the change takes it over for Undo, which puts it back under the same
  // key, so old handles name it again.
  Change change{handle.Key(), 0, {}, {}, false, true, std::move(found->second), nullptr};
  fItems.erase(found);
  if (fSelected == handle) fSelected = BResourceHandle();
  _Record(std::move(change));
  return B_OK;
}

// Changes come out by ascending key, not in the order they were made. Each entry is erased as it
// is taken, so a caller loops until the handle is invalid. A handle marked B_RES_REMOVED can name
// an item for which ReadItem gives null.
BResourceHandle BResourceCollection::GetNextChange(BResourceAddonBase* base, uint32* mask) const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  auto queue = fPending.find(base);
  if (queue == fPending.end() || queue->second.empty()) {
    if (mask != nullptr) *mask = 0;
    return BResourceHandle();
  }
  auto first = queue->second.begin();
  const BResourceHandle handle(first->first);
  if (mask != nullptr) *mask = first->second;
  queue->second.erase(first);
  return handle;
}

// Unlike AddItem, this does not look for an item with the same type and id; of two alike, Find
// gives the one with the lower key, loaded first.
BResourceHandle BResourceCollection::Load(type_code type, int32 id, const char* name,
                                          const void* data, size_t length) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  const int32 key = fNextKey++;
  std::unique_ptr<BResourceItem> item(new BResourceItem(this, key, type, id, name));
  if (length > 0 && (data == nullptr || item->WriteAt(0, data, length) != (ssize_t)length))
    return BResourceHandle();
  fItems[key] = std::move(item);
  return BResourceHandle(key);
}

std::vector<BResourceHandle> BResourceCollection::Items() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  std::vector<BResourceHandle> items;
  for (const auto& entry : fItems) items.push_back(BResourceHandle(entry.first));
  return items;
}

BResourceHandle BResourceCollection::Find(type_code type, int32 id) const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  for (const auto& entry : fItems)
    if (entry.second->Type() == type && entry.second->ID() == id)
      return BResourceHandle(entry.first);
  return BResourceHandle();
}

// On success the mutex stays locked until ReadUnlock, so a reader shuts out other threads' readers
// as well as writers. A refused call has already released it and needs no unlock.
const BResourceCollection* BResourceCollection::ReadLock() const {
  fLock.lock();
  if (fRefuseRead) {
    fLock.unlock();
    return nullptr;
  }
  return this;
}

void BResourceCollection::ReadUnlock(const BResourceCollection* collection) const {
  if (collection == this) fLock.unlock();
}

// Write locks nest on one thread, and only the outermost opens a step. WriteLock("A") followed by
// WriteLock("B") gives depth 2, one step named "A", and adds 2 to fWriteLocks.
BResourceCollection* BResourceCollection::WriteLock(const char* undoName) {
  fLock.lock();
  if (fRefuseWrite) {
    fLock.unlock();
    return nullptr;
  }
  fWriteLocks++;
  if (fWriteDepth++ == 0) {
    fOpen.reset(new Step);
    fOpen->name = undoName != nullptr ? undoName : "";
    fChangers.clear();
  }
  return this;
}

void BResourceCollection::WriteUnlock(BResourceCollection* collection) {
  if (collection != this) return;
  if (--fWriteDepth == 0) {
    // Moving the step out leaves fOpen null, which ends further changes and lets Undo run again.
    std::unique_ptr<Step> step(std::move(fOpen));
    fChangers.clear();
    // A lock that changed nothing leaves no undo entry and sends no notice. _Notify comes first
    // because the push moves the step's contents away.
    if (!step->changes.empty()) {
      _Notify(*step);
      fUndo.push_back(std::move(*step));
    }
  }
  // Released last, so a handler on another thread that reacts at once waits in ReadLock until the
  // step is in the undo log.
  fLock.unlock();
}

// Needs fOpen set, which the callers check. A new item has no entry in fChangers, so its addition
// carries no changer and is announced to its maker too.
void BResourceCollection::_Record(Change change) {
  auto changer = fChangers.find(change.key);
  change.changer = changer != fChangers.end() ? changer->second : nullptr;
  fOpen->changes.push_back(std::move(change));
}

// Queues the step's changes for every registered base but their changer
// and posts one notice to each base that got any.
void BResourceCollection::_Notify(const Step& step) {
  for (BResourceAddonBase* base : fBases) {
    bool any = false;
    for (const Change& change : step.changes) {
      if (change.changer == base) continue;
      uint32 mask = change.added     ? B_RES_ADDED
                    : change.deleted ? B_RES_REMOVED
                                     : B_RES_DATA_CHANGED;
      // Bits add up until taken: an item added (16) and then edited (8) is pending once, with mask
      // 24. The queue fills even for a base without a target; only the message needs one.
      fPending[base][change.key] |= mask;
      any = true;
    }
    if (any && base->ChangeTarget() != nullptr) {
      BMessenger target(base->ChangeTarget());
      if (target.IsValid()) target.SendMessage(B_RESOURCE_DATA_CHANGED);
    }
  }
}

bool BResourceCollection::Undo() {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  // The lock is recursive, so a thread inside its own write lock gets this far; undoing in the
  // middle of its open step is refused.
  if (fUndo.empty() || fOpen != nullptr) return false;
  Step step = std::move(fUndo.back());
  fUndo.pop_back();
  Step reverse;
  reverse.name = step.name;
  // Newest first, because an offset fits only the bytes as they stood right after its change.
  // Turning abc into aXYc records offset 1, removed b, inserted XY; undoing it replaces 2 bytes at
  // offset 1 with b.
  for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
    Change back{change->key, change->offset, {}, {}, false, false, nullptr, nullptr};
    if (change->added) {
      back.deleted = true;
      back.item = std::move(fItems[change->key]);
      fItems.erase(change->key);
    } else if (change->deleted) {
      back.added = true;
      fItems[change->key] = std::move(change->item);
    } else {
      auto found = fItems.find(change->key);
      if (found == fItems.end()) continue;
      found->second->_Replace(change->offset, change->inserted.size(), change->removed.data(),
                              change->removed.size(), false);
    }
    reverse.changes.push_back(std::move(back));
  }
  // The reversed changes carry no changer, so the base that made the original edit is told as
  // well. The reverse step is not kept, so an undo cannot itself be undone.
  _Notify(reverse);
  return true;
}

// Affects later ReadLock and WriteLock calls only; locks already held are released as usual, and
// methods that take fLock directly, such as Undo, are not refused.
void BResourceCollection::RefuseLocks(bool read, bool write) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fRefuseRead = read;
  fRefuseWrite = write;
}

std::vector<std::string> BResourceCollection::UndoNames() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  std::vector<std::string> names;
  for (const Step& step : fUndo) names.push_back(step.name);
  return names;
}

int32 BResourceCollection::WriteLocksTaken() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fWriteLocks;
}

void BResourceCollection::_Register(BResourceAddonBase* base) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fBases.push_back(base);
}

void BResourceCollection::_Unregister(BResourceAddonBase* base) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fBases.erase(std::remove(fBases.begin(), fBases.end(), base), fBases.end());
  // Queues are keyed by address; a later base created at the same address would otherwise inherit
  // these changes.
  fPending.erase(base);
  for (auto& entry : fChangers)
    if (entry.second == base) entry.second = nullptr;
  for (Step& step : fUndo)
    for (Change& change : step.changes)
      if (change.changer == base) change.changer = nullptr;
}

// ---- add-on bases ----

BResourceAddonBase::BResourceAddonBase(const BResourceAddonArgs& args) : fArgs(args) {
  // From here on _Notify can reach this object, before derived constructors have run; it calls
  // only ChangeTarget, which is not virtual.
  if (fArgs.Collection() != nullptr) fArgs.Collection()->_Register(this);
}

BResourceAddonBase::~BResourceAddonBase() {
  if (fArgs.Collection() != nullptr) fArgs.Collection()->_Unregister(this);
}

const BResourceCollection* BResourceAddonBase::ReadLock() const {
  return fArgs.Collection() != nullptr ? fArgs.Collection()->ReadLock() : nullptr;
}

// Null is accepted, so the result of a refused lock can be passed straight back.
void BResourceAddonBase::ReadUnlock(const BResourceCollection* collection) const {
  if (collection != nullptr) collection->ReadUnlock(collection);
}

BResourceCollection* BResourceAddonBase::WriteLock(const char* undoName) {
  return fArgs.Collection() != nullptr ? fArgs.Collection()->WriteLock(undoName) : nullptr;
}

void BResourceAddonBase::WriteUnlock(BResourceCollection* collection) {
  if (collection != nullptr) collection->WriteUnlock(collection);
}

void BResourceAddonBase::SetChangeTarget(BHandler* target) {
  if (fArgs.Collection() == nullptr) {
    fTarget = target;
    return;
  }
  // _Notify reads fTarget under this lock, so once this returns no new message is sent to the old
  // target.
  std::lock_guard<std::recursive_mutex> hold(fArgs.Collection()->fLock);
  fTarget = target;
}

// ---- the add-on object: declines everything by default ----

BResourceAddon::BResourceAddon(const BResourceAddonArgs& args) : BResourceAddonBase(args) {}
BResourceAddon::~BResourceAddon() = default;
void BResourceAddon::DataChanged(BResourceHandle&) {}
status_t BResourceAddon::GetNthGenerateInfo(int32, BMessage*) const { return B_ERROR; }
status_t BResourceAddon::GenerateResource(BResourceHandle*, const BMessage*, int32, const char*,
                                          bool, BResourceCollection::conflict_resolution) {
  return B_ERROR;
}
// With -1, an add-on that does not override the rating is passed over by BestFor.
float BResourceAddon::QuickQuality(const BResourceItem*) const { return -1; }
float BResourceAddon::PreciseQuality(const BResourceItem*) const { return -1; }
BMiniItemEditor* BResourceAddon::MakeMiniEditor(const BResourceAddonArgs&, BResourceHandle,
                                                const BMessage*) {
  return nullptr;
}
BFullItemEditor* BResourceAddon::MakeFullEditor(const BResourceAddonArgs&, BResourceHandle,
                                                const BMessage*) {
  return nullptr;
}
float BResourceAddon::PasteQuality(const BMessage*) const { return -1; }
status_t BResourceAddon::HandlePaste(const BMessage*) { return B_ERROR; }
float BResourceAddon::DropQuality(const BMessage*) const { return -1; }
status_t BResourceAddon::HandleDrop(const BMessage*) { return B_ERROR; }
float BResourceAddon::BufferQuality(const void*, size_t, type_code) const { return -1; }
status_t BResourceAddon::HandleBuffer(const void*, size_t, type_code) { return B_ERROR; }

// ---- full editors ----

BFullItemEditor::BFullItemEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                 BHandler* changeTarget)
    : BResourceAddonBase(args), fPrimary(item) {
  if (changeTarget != nullptr) SetChangeTarget(changeTarget);
}
BFullItemEditor::~BFullItemEditor() = default;
void BFullItemEditor::DataChanged(BResourceHandle&) {}
bool BFullItemEditor::HasOpenChanges() const { return false; }
status_t BFullItemEditor::ApplyChanges() { return B_OK; }
// An override has to call this or SetPrimaryItem, or PrimaryItem keeps naming the old item.
void BFullItemEditor::Retarget(BResourceHandle item) { fPrimary = item; }
BMenuItem* BFullItemEditor::EditMenuItem(int32) { return nullptr; }
BMenu* BFullItemEditor::CustomMenu() { return nullptr; }
status_t BFullItemEditor::GetConfiguration(BMessage*) const { return B_OK; }
status_t BFullItemEditor::SetConfiguration(const BMessage*) { return B_OK; }

// ---- mini editors ----

BMiniItemEditor::BMiniItemEditor(const BResourceAddonArgs& args, BResourceHandle item)
    : BResourceAddonBase(args), fPrimary(item) {}
BMiniItemEditor::~BMiniItemEditor() = default;
void BMiniItemEditor::DataChanged(BResourceHandle&) {}
bool BMiniItemEditor::HasOpenChanges() const { return false; }
status_t BMiniItemEditor::ApplyChanges() { return B_OK; }
BView* BMiniItemEditor::MakeEditView(BRect) { return nullptr; }
status_t BMiniItemEditor::ReadData(BString*) const { return B_ERROR; }
status_t BMiniItemEditor::WriteData(const char*) { return B_ERROR; }
// Overriding ReadData is enough to get a row drawn; with neither overridden, DrawText gets B_ERROR
// and draws nothing.
status_t BMiniItemEditor::MakeText(BString* out) const { return ReadData(out); }

void BMiniItemEditor::DrawData(BView* view, BRect frame, float inset) const {
  DrawText(view, frame, inset, nullptr, B_MINI_TEXT_PLAIN, false);
}

void BMiniItemEditor::DrawText(BView* view, BRect frame, float inset, const char* text,
                               uint32 flags, bool selected) const {
  if (view == nullptr) return;
  BString made;
  // `made` is declared outside this block because text points into it until DrawString. A failing
  // MakeText returns before the view's state is touched.
  if (text == nullptr) {
    if (MakeText(&made) != B_OK) return;
    text = made.String();
  }
  font_height height;
  view->GetFontHeight(&height);
  const rgb_color high = view->HighColor(), low = view->LowColor();
  if (selected) {
    view->SetHighColor(low);
    view->FillRect(frame);
    view->SetHighColor(high);
    view->SetLowColor(high);
    view->SetHighColor(low);
  } else if (flags & B_MINI_TEXT_DIM) {
    view->SetHighColor(128, 128, 128);
  }
  BRegion clip(frame);
  view->ConstrainClippingRegion(&clip);
  const float middle = (frame.top + frame.bottom) / 2;
  // Centres ascent plus descent on the middle line, in whole pixels: a frame from 0 to 19 with
  // ascent 10 and descent 3 gives floor(9.5 + 3.5) = 13.
  const float baseline = floorf(middle + (height.ascent - height.descent) / 2);
  view->DrawString(text, BPoint(frame.left + inset, baseline));
  // Null lifts the constraint, so later drawing in the view is not cut to this frame.
  view->ConstrainClippingRegion(nullptr);
  view->SetHighColor(high);
  view->SetLowColor(low);
}

// ---- parsing ----

bool BResourceParser::LooksLikeString(const void* data, size_t length, bool* isCString) {
  if (isCString != nullptr) *isCString = false;
  if (data == nullptr || length == 0 || length > 65536) return false;
  const uint8* bytes = static_cast<const uint8*>(data);
  size_t end = length;
  while (end > 0 && bytes[end - 1] == 0) end--;
  // Data made only of NULs is not text.
  if (end == 0) return false;
  for (size_t i = 0; i < end;) {
    const uint8 c = bytes[i];
    if (c < 0x20) {
      if (c != '\t' && c != '\n' && c != '\r') return false;
      i++;
    } else if (c < 0x7F) {
      i++;
    } else if (c == 0x7F) {
      return false;
    } else {
      // A UTF-8 sequence: 2 to 4 bytes, no overlong forms, no surrogates,
      // nothing above U+10FFFF.
      size_t count;
      uint32 code;
      // C0 and C1 could only begin overlong forms, and F5 upwards only values above U+10FFFF, so
      // they fall through to the refusal, as do stray continuation bytes.
      if (c >= 0xC2 && c <= 0xDF) {
        count = 2;
        code = c & 0x1F;
      } else if (c >= 0xE0 && c <= 0xEF) {
        count = 3;
        code = c & 0x0F;
      } else if (c >= 0xF0 && c <= 0xF4) {
        count = 4;
        code = c & 0x07;
      } else {
        return false;
      }
      // Measured against end, not length, so a sequence cut short is refused before the loop reads
      // past the text.
      if (end - i < count) return false;
      for (size_t k = 1; k < count; k++) {
        if ((bytes[i + k] & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = code << 6 | (bytes[i + k] & 0x3F);
      }
      // The lead byte cannot rule these out: E0 80 80 decodes to 0, ED A0 80 to the surrogate
      // 0xD800 and F4 90 80 80 to 0x110000.
      if ((count == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
          (count == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return false;
      i += count;
    }
  }
  // end excludes the trailing NULs: "ab" with one NUL has end 2 and length 3, giving true; with
  // none or two it gives false.
  if (isCString != nullptr) *isCString = end == length - 1;
  return true;
}
