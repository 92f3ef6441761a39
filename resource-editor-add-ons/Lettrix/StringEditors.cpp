// StringFullEditor, myTextView and StringMiniEditor.
#include <StringEditors.h>

#include <AppDefs.h>
#include <Message.h>
#include <RawText.h>
#include <ScrollView.h>
#include <String.h>
#include <Window.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Shows a resource's bytes as editable text and writes the text back, in a full view or as one
// line. In the full editor, edits raise flags in the text view, which sends an invocation to the
// editor around it, and the editor stores the text under a write lock. The flags that decide when
// to invoke are separate from the dirty flag, which says that a store is still owed. Loading runs
// with the updating flag set, so filling the view is not taken for typing. The line editor keeps
// no text of its own and goes to the item when called.
constexpr uint32 kTextMessage = 'text';
constexpr uint32 kClearMessage = 'CLER';
const char* const kUndoName = "Edit Text";

// Keys after which edits are stored.
bool is_store_key(uint8 c) {
  switch (c) {
    case B_HOME:
    case B_END:
    case B_ENTER:
    case B_PAGE_UP:
    case B_PAGE_DOWN:
    case B_FUNCTION_KEY:
    case B_ESCAPE:
    case B_LEFT_ARROW:
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
    case B_DOWN_ARROW:
      return true;
    default:
      return false;
  }
}

// Stores the text's bytes in the item. A string resource keeps the
// terminating NUL; bytes that had none (a plain text file shown as one
// item) get none added.
status_t StoreText(BResourceItem* item, const char* text) {
  // The first pass only measures. Its count includes the added NUL and is at least 1, so the
  // decrement below cannot make it negative.
  int32 count = ContractRawText(nullptr, text);
  std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[count]);
  if (buffer == nullptr) return B_NO_MEMORY;
  ContractRawText(buffer.get(), text);
  // The old bytes must be looked at before SetData replaces them, since they decide whether the
  // NUL is kept. A three-byte item "abc" of another type contracts to four bytes and is stored as
  // three.
  const size_t had = item->BufferLength();
  const bool terminated = item->Type() == 'CSTR' || item->Type() == 'MIMS' ||
                          (had > 0 && static_cast<const uint8*>(item->Buffer())[had - 1] == 0);
  if (!terminated) count--;
  return item->SetData(buffer.get(), (size_t)count);
}

}  // namespace

// ---- myTextView ----

myTextView::myTextView(BRect frame, const char* name)
    : BTextView(frame, name, BRect(frame).OffsetToCopy(0, 0).InsetByCopy(3, 3), B_FOLLOW_ALL_SIDES,
                B_WILL_DRAW | B_PULSE_NEEDED | B_FRAME_EVENTS | B_NAVIGABLE),
      BInvoker(new BMessage(kTextMessage), nullptr) {
  SetStylable(false);
  MakeSelectable(true);
  MakeEditable(true);
  SetWordWrap(true);
}

// BInvoker frees the message given to its constructor; this second message is held apart from it
// and is freed here.
myTextView::~myTextView() { delete fModificationMessage; }

void myTextView::SetModificationMessage(BMessage* message) {
  delete fModificationMessage;
  fModificationMessage = message;
}

void myTextView::ClearEdits() { fModified = fDirty = fInserted = fDeleted = false; }

void myTextView::_Edited(bool inserted) {
  // Text set by the editor's load can pass through the same insert and delete hooks as typing.
  if (fUpdating) return;
  fModified = fDirty = true;
  (inserted ? fInserted : fDeleted) = true;
  // Invoke with an argument sends that message in place of the invoker's own, so this notice does
  // not ask for a store.
  if (fModificationMessage != nullptr) Invoke(fModificationMessage);
}

void myTextView::InsertText(const char* text, int32 length, int32 offset,
                            const text_run_array* runs) {
  BTextView::InsertText(text, length, offset, runs);
  _Edited(true);
}

void myTextView::DeleteText(int32 fromOffset, int32 toOffset) {
  BTextView::DeleteText(fromOffset, toOffset);
  _Edited(false);
}

void myTextView::_InvokeIfModified(bool replacing) {
  // Plain typing sets only fInserted and waits. Typing over a selection deletes and inserts, so it
  // invokes at once, as does typing a letter and then erasing it.
  if (!fModified || (replacing && !(fInserted && fDeleted))) return;
  Invoke();
  // fDirty stays set, because the invocation only asks for a store and the text has not been
  // written yet.
  fModified = fInserted = fDeleted = false;
}

void myTextView::KeyDown(const char* bytes, int32 numBytes) {
  // The base class edits first, so the flags tested next include this key: Enter's own line feed
  // is part of what gets stored.
  BTextView::KeyDown(bytes, numBytes);
  // A store key passes false, so a single insertion or deletion is enough to invoke; other keys
  // need both.
  _InvokeIfModified(!(numBytes == 1 && is_store_key((uint8)bytes[0])));
}

void myTextView::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_CUT:
    case B_PASTE:
      BTextView::MessageReceived(message);
      _InvokeIfModified(false);
      break;
    case kClearMessage:
      Clear();
      _InvokeIfModified(false);
      break;
    default:
      BTextView::MessageReceived(message);
      _InvokeIfModified(true);
      break;
  }
}

// The window may already have moved the focus when it tells the old focus
// view, so every call counts as a change.
void myTextView::MakeFocus(bool focus) {
  _InvokeIfModified(false);
  BTextView::MakeFocus(focus);
}

void myTextView::AttachedToWindow() {
  BTextView::AttachedToWindow();
  if (Parent() != nullptr) SetViewColor(Parent()->ViewColor());
}

void myTextView::FrameResized(float width, float height) {
  BTextView::FrameResized(width, height);
  // With word wrap on, the text rectangle's width decides where lines break, so it has to follow
  // the view's size.
  SetTextRect(Bounds().InsetByCopy(3, 3));
}

// ---- StringFullEditor ----

StringFullEditor::StringFullEditor(const BResourceAddonArgs& args, BResourceHandle item)
    : BFullItemEditor(args, item, nullptr),
      BView(BRect(0, 0, 50, 50), "Lettrix", B_FOLLOW_ALL_SIDES, B_NAVIGABLE_JUMP) {
  SetChangeTarget(this);
  BRect frame = Bounds();
  frame.left += 2;
  frame.top += 2;
  // Leaves room at the right and bottom for the scroll bars and border that BScrollView puts
  // around its target.
  frame.right -= 16;
  frame.bottom -= 16;
  fTextView = new myTextView(frame, "StringTextView");
  AddChild(new BScrollView("StringScroll", fTextView, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, true, true,
                           B_FANCY_BORDER));
  const BResourceCollection* collection = ReadLock();
  if (collection != nullptr) {
    _Load(collection);
    ReadUnlock(collection);
  }
}

// The text view needs no delete: it is a child of the scroll view, which is a child of this view,
// and BView deletes its children.
StringFullEditor::~StringFullEditor() = default;

// The item's bytes as text (line feeds and tabs raw), the selection kept as
// offsets; loading is no edit.
void StringFullEditor::_Load(const BResourceCollection* collection) {
  const BResourceItem* item = collection->ReadItem(PrimaryItem());
  fTextView->SetUpdating(true);
  const void* data = item != nullptr ? item->Buffer() : nullptr;
  const uint32 length = item != nullptr ? (uint32)item->BufferLength() : 0;
  // A count of -1 means the data is too long to expand; the text on show is then left as it was.
  const int32 count = ExpandRawText(nullptr, data, length, false);
  std::unique_ptr<char[]> text(new (std::nothrow) char[count >= 0 ? count + 1 : 1]);
  if (text != nullptr && count >= 0) {
    ExpandRawText(text.get(), data, length, false);
    text[count] = '\0';
    int32 start, end;
    // The offsets are read before SetText, which replaces the text and with it the selection.
    fTextView->GetSelection(&start, &end);
    fTextView->SetText(text.get(), count);
    fTextView->Select(start, end);
    fTextView->ScrollToSelection();
  }
  fTextView->SetUpdating(false);
  fTextView->ClearEdits();
}

void StringFullEditor::ExecDataChanged(const BResourceCollection* collection, BResourceHandle& item,
                                       uint32 mask) {
  if (fTextView == nullptr || item != PrimaryItem() || mask == 0) return;
  BWindow* window = Window();
  // There is no window before the view is attached, and then no lock is needed. When Lock fails
  // the window is not held, so the method leaves without the Unlock at its end.
  if (window != nullptr && !window->Lock()) return;
  if (mask & B_RES_DATA_CHANGED) {
    // Edits not stored yet go in first: a notice never drops them.
    UpdateText();
    _Load(collection);
  }
  if (window != nullptr) window->Unlock();
}

void StringFullEditor::Retarget(BResourceHandle item) {
  UpdateText();  // pending edits belong to the old item
  SetPrimaryItem(item);
  const BResourceCollection* collection = ReadLock();
  if (collection == nullptr) return;
  BResourceHandle primary = PrimaryItem();
  ExecDataChanged(collection, primary, B_RES_ALL_CHANGED);
  ReadUnlock(collection);
}

void StringFullEditor::UpdateText() {
  // Several paths call this for the same edits, such as an invocation followed by a detach. The
  // later call finds the text clean and returns before taking the lock, so it opens no second undo
  // step.
  if (fTextView == nullptr || !fTextView->IsDirty()) return;
  BResourceCollection* collection = WriteLock(kUndoName);
  if (collection == nullptr) return;  // still dirty: stored next time
  BResourceItem* item = collection->WriteItem(PrimaryItem(), this);
  // A missing item or a failed StoreText leaves the flag set, so a later call tries again.
  if (item != nullptr && StoreText(item, fTextView->Text()) == B_OK) fTextView->SetDirty(false);
  WriteUnlock(collection);
}

void StringFullEditor::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_RESOURCE_DATA_CHANGED: {
      const BResourceCollection* collection = ReadLock();
      if (collection == nullptr) break;
      uint32 mask = 0;
      // One message can stand for several changes, so the queue is read until an invalid handle
      // comes back. The mask is filled anew for each change, and ExecDataChanged passes over items
      // other than the primary one.
      for (BResourceHandle item = collection->GetNextChange(this, &mask); item.IsValid();
           item = collection->GetNextChange(this, &mask))
        ExecDataChanged(collection, item, mask);
      ReadUnlock(collection);
      break;
    }
    case kTextMessage:
      UpdateText();
      break;
    default:
      BView::MessageReceived(message);
      break;
  }
}

void StringFullEditor::AttachedToWindow() {
  BView::AttachedToWindow();
  // A view can be a message target only once it belongs to a window, so this cannot be done in the
  // constructor.
  fTextView->SetTarget(this);
  if (Parent() != nullptr) SetViewColor(Parent()->ViewColor());
}

void StringFullEditor::DetachedFromWindow() {
  // Stores before the base class call, while the view is still attached.
  UpdateText();
  BView::DetachedFromWindow();
}

void StringFullEditor::MakeFocus(bool focus) {
  // Focus given to the editor goes on to the text view, where typing is handled.
  if (focus && fTextView != nullptr)
    fTextView->MakeFocus(true);
  else if (focus != IsFocus())
    BView::MakeFocus(focus);
}

void StringFullEditor::GetPreferredSize(float* width, float* height) {
  BFont font;
  GetFont(&font);
  font_height metrics;
  font.GetHeight(&metrics);
  // Room for twenty capital W's across and five lines down; the 16 added to both is the margin the
  // constructor keeps for the scroll bars.
  if (width != nullptr) *width = 10 * font.StringWidth("WW") + 16;
  if (height != nullptr) *height = 5 * (metrics.ascent + metrics.descent + metrics.leading) + 16;
}

// ---- StringMiniEditor ----

StringMiniEditor::StringMiniEditor(const BResourceAddonArgs& args, BResourceHandle item)
    : BMiniItemEditor(args, item) {}

StringMiniEditor::~StringMiniEditor() = default;

status_t StringMiniEditor::ReadData(BString* out) const {
  const BResourceCollection* collection = ReadLock();
  if (collection == nullptr) return -1;
  const BResourceItem* item = collection->ReadItem(PrimaryItem());
  status_t result = -1;
  if (item != nullptr && out != nullptr) {
    const uint32 length = (uint32)item->BufferLength();
    // Passing true keeps the item on one line: the three bytes a, line feed, b become the four
    // characters a\nb.
    const int32 count = ExpandRawText(nullptr, item->Buffer(), length, true);
    if (count >= 0) {
      ExpandRawText(out->LockBuffer(count), item->Buffer(), length, true);
      // ExpandRawText adds no NUL, so the string learns its length from the count given here.
      out->UnlockBuffer(count);
      result = 0;
    }
  }
  ReadUnlock(collection);
  return result;
}

status_t StringMiniEditor::WriteData(const char* text) {
  BResourceCollection* collection = WriteLock(kUndoName);
  if (collection == nullptr) return -1;
  status_t result = B_BAD_VALUE;
  BResourceItem* item = collection->WriteItem(PrimaryItem(), nullptr);
  // StoreText serves both editors, because contraction turns an escaped line feed into the byte
  // 0x0A and lets a raw one through unchanged.
  if (item != nullptr) result = StoreText(item, text);
  WriteUnlock(collection);
  return result;
}

void StringMiniEditor::DrawData(BView* view, BRect frame, float inset) const {
  DrawText(view, frame, inset, nullptr, B_MINI_TEXT_PLAIN, false);
}

// Uses the same conversion as ReadData, so the text made here matches the line offered for
// editing.
status_t StringMiniEditor::MakeText(BString* out) const { return ReadData(out); }
