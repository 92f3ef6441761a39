// resource-host's window: item list, mini line editor and full editor.
#include <HostWindow.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Errors.h>
#include <File.h>
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <Resources.h>
#include <SafeSave.h>
#include <ScrollView.h>
#include <String.h>
#include <TextControl.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The window sends itself these codes: the list on a new selection, the line editor on Enter, the
// shortcut on Command+S. MessageReceived turns each into ShowItem, CommitMiniEdit or Save.
constexpr uint32 kItemSelected = 'ISel';
constexpr uint32 kMiniCommit = 'MiCm';
constexpr uint32 kSave = 'Save';
constexpr float kListWidth = 240;

std::string type_text(type_code type) {
  char text[5] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type, 0};
  for (int i = 0; i < 4; i++)
    if (text[i] < 0x20 || text[i] > 0x7E) text[i] = '?';
  return text;
}

// One item: "TYPE id name" and, with a mini editor, its text after that.
class ItemRow : public BListItem {
 public:
  // The row borrows all it is given. A null mini means that no add-on offered one, and the row
  // then shows its label alone.
  ItemRow(BResourceCollection* collection, BResourceHandle item, BMiniItemEditor* mini)
      : fCollection(collection), fItem(item), fMini(mini) {}
  BResourceHandle Item() const { return fItem; }

  void DrawItem(BView* owner, BRect frame, bool) override {
    // The low colour belongs to the list view and is shared by its rows, so it is put back at the
    // end; otherwise a selected row's colour would carry over to what is drawn next.
    const rgb_color low = owner->LowColor();
    owner->SetLowColor(IsSelected() ? rgb_color{200, 200, 220, 255} : low);
    owner->FillRect(frame, B_SOLID_LOW);
    std::string label;
    // The label is read from the collection at each draw, so Invalidate on the list is enough to
    // show a changed name or id. If the lock or the item can't be had, the label stays empty.
    const BResourceCollection* collection = fCollection->ReadLock();
    if (collection != nullptr) {
      const BResourceItem* item = collection->ReadItem(fItem);
      if (item != nullptr) {
        // The longest id, -2147483648, takes 11 characters and the end byte, so 16 are enough.
        char id[16];
        snprintf(id, sizeof(id), "%d", (int)item->ID());
        label = type_text(item->Type()) + " " + id + " " + item->Name();
      }
      collection->ReadUnlock(collection);
    }
    font_height height;
    owner->GetFontHeight(&height);
    owner->DrawString(label.c_str(), BPoint(frame.left + 4, frame.bottom - height.descent - 1));
    if (fMini != nullptr) {
      BRect rest(frame);
      rest.left += 110;
      fMini->DrawData(owner, rest, 0);
    }
    owner->SetLowColor(low);
  }

 private:
  BResourceCollection* fCollection;
  BResourceHandle fItem;
  // Owned by the window's fRowEditors, so a row must be gone before its entry there is.
  BMiniItemEditor* fMini;
};

}  // namespace

ResourceHostWindow::ResourceHostWindow(BResourceCollection* collection, ResourceAddonLoader* loader,
                                       const char* path, resource_file_kind kind)
    : BWindow(BRect(60, 60, 859, 559), path, B_TITLED_WINDOW, 0),
      fCollection(collection),
      fLoader(loader),
      fPath(path != nullptr ? path : ""),
      fKind(kind) {
  AddShortcut('S', B_COMMAND_KEY, new BMessage(kSave));
  // The window is 800 by 500 pixels, so bounds end at 799 and 499. The list then reaches down to
  // 465 and the line editor runs from 471 to 493. The 18 taken from the list's width leave room
  // for the scroll bar.
  const BRect bounds = Bounds();
  fList = new BListView(BRect(4, 4, kListWidth - 18, bounds.bottom - 34), "Items");
  fList->SetSelectionMessage(new BMessage(kItemSelected));
  AddChild(new BScrollView("ItemsScroll", fList, B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, 0, false,
                           true, B_FANCY_BORDER));
  fLine = new BTextControl(BRect(4, bounds.bottom - 28, kListWidth, bounds.bottom - 6), "MiniEdit",
                           nullptr, "", new BMessage(kMiniCommit), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
  AddChild(fLine);
  // Painted as a panel while no editor fills it.
  fEditorArea = new BView(BRect(kListWidth + 6, 4, bounds.right - 4, bounds.bottom - 4),
                          "EditorArea", B_FOLLOW_ALL_SIDES, 0);
  fEditorArea->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  AddChild(fEditorArea);
  _FillList();
}

ResourceHostWindow::~ResourceHostWindow() {
  // Goes first, while fEditorArea still exists: the full editor's view has to be taken out of it
  // before the editor is deleted.
  _CloseEditors();
  while (fList->CountItems() > 0) delete fList->RemoveItem(fList->CountItems() - 1);
  fRowEditors.clear();
}

void ResourceHostWindow::_FillList() {
  while (fList->CountItems() > 0) delete fList->RemoveItem(fList->CountItems() - 1);
  // Cleared only after the rows are deleted, since they hold plain pointers to these editors.
  fRowEditors.clear();
  for (const BResourceHandle& handle : fCollection->Items()) {
    BMiniItemEditor* mini = nullptr;
    const BResourceCollection* collection = fCollection->ReadLock();
    if (collection != nullptr) {
      BResourceAddon* addon = fLoader->BestFor(collection->ReadItem(handle), true);
      if (addon != nullptr)
        mini = addon->MakeMiniEditor(BResourceAddonArgs(fCollection), handle, nullptr);
      collection->ReadUnlock(collection);
    }
    // The vector takes ownership here; the row gets the same pointer just to draw with.
    if (mini != nullptr) fRowEditors.emplace_back(mini);
    fList->AddItem(new ItemRow(fCollection, handle, mini));
  }
}

void ResourceHostWindow::_CloseEditors() {
  if (fFull != nullptr) {
    BView* view = fFull->View();
    if (view != nullptr) fEditorArea->RemoveChild(view);  // stores pending edits
    delete fFull;
    // Null again, so a second call (ShowItem, then the destructor) finds nothing to close.
    fFull = nullptr;
  }
  fMini.reset();
}

void ResourceHostWindow::ShowItem(BResourceHandle item) {
  // The old editors go before the new item is looked up, so that pending edits are stored first.
  // From here on both fFull and fMini are null, and stay so if no add-on offers an editor.
  _CloseEditors();
  BResourceAddon* addon = nullptr;
  BResourceAddon* miniAddon = nullptr;
  const BResourceCollection* collection = fCollection->ReadLock();
  if (collection != nullptr) {
    const BResourceItem* data = collection->ReadItem(item);
    addon = fLoader->BestFor(data, true);
    miniAddon = addon;
    collection->ReadUnlock(collection);
  }
  if (addon != nullptr)
    fFull = addon->MakeFullEditor(BResourceAddonArgs(fCollection), item, nullptr);
  if (miniAddon != nullptr)
    fMini.reset(miniAddon->MakeMiniEditor(BResourceAddonArgs(fCollection), item, nullptr));
  // An add-on without a full editor leaves the area empty; the hex dump
  // add-on (rating everything) normally takes it.
  if (fFull == nullptr) {
    // Takes the first add-on, in the loader's order, that makes a full editor at all; ratings no
    // longer count here.
    for (int32 i = 0; i < fLoader->CountAddons() && fFull == nullptr; i++)
      fFull = fLoader->AddonAt(i)->MakeFullEditor(BResourceAddonArgs(fCollection), item, nullptr);
  }
  if (fFull != nullptr && fFull->View() != nullptr) {
    // Sized once attached, so that the editor and its children get their
    // FrameResized (a text view lays its text out there).
    BView* view = fFull->View();
    const BRect area = fEditorArea->Bounds();
    fEditorArea->AddChild(view);
    view->ResizeTo(area.Width(), area.Height());
    view->MakeFocus(true);
  }
  BString text;
  if (fMini != nullptr && fMini->ReadData(&text) == B_OK)
    fLine->SetText(text.String());
  else
    fLine->SetText("");
  // Without a mini editor there is nowhere to store the text, so the line can't be typed in.
  fLine->SetEnabled(fMini != nullptr);
}

status_t ResourceHostWindow::CommitMiniEdit() {
  if (fMini == nullptr) return B_NO_INIT;
  const status_t result = fMini->WriteData(fLine->Text());
  // The rows draw from the collection, so they are redrawn to show the new data, whatever the
  // result was.
  fList->Invalidate();
  return result;
}

status_t ResourceHostWindow::Save() {
  // Retargeting the full editor to its own item stores its pending edits.
  if (fFull != nullptr) fFull->Retarget(fFull->PrimaryItem());
  // The rows and the line editor show what is saved.
  fList->Invalidate();
  // Read after the full editor has stored its edits, so the line shows those too. Text typed in
  // the line without Enter is not stored here; the item's stored text takes its place.
  BString text;
  if (fMini != nullptr && fMini->ReadData(&text) == B_OK) fLine->SetText(text.String());
  return save_resource_file(fCollection, fPath.c_str(), fKind);
}

void ResourceHostWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case kSave: {
      const status_t status = Save();
      if (status != B_OK) {
        const std::string text = "Could not save " + fPath + ": " + status_text(status);
        (new BAlert("Save", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                    B_WARNING_ALERT))
            ->Go(nullptr);
      }
      break;
    }
    case kItemSelected: {
      // With nothing selected the index is -1, ItemAt gives null, and ShowItem gets an invalid
      // handle, which clears the editors.
      const int32 index = fList->CurrentSelection();
      ItemRow* row = dynamic_cast<ItemRow*>(fList->ItemAt(index));
      ShowItem(row != nullptr ? row->Item() : BResourceHandle());
      break;
    }
    case kMiniCommit:
      CommitMiniEdit();
      break;
    default:
      BWindow::MessageReceived(message);
      break;
  }
}

bool ResourceHostWindow::QuitRequested() {
  // Closing the window ends the whole program; returning true lets the window itself go as well.
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

status_t load_resource_file(BResourceCollection* collection, const char* path,
                            resource_file_kind* kind) {
  BFile file(path, B_READ_ONLY);
  status_t status = file.InitCheck();
  if (status != B_OK) return status;
  // A FIFO or device is no file to edit, and reading one could wait for ever.
  struct stat st;
  if (file.GetStat(&st) != B_OK || !S_ISREG(st.st_mode)) return B_BAD_TYPE;
  BResources resources;
  // A file with an empty resource table fails this test and is loaded as plain bytes below.
  if (resources.SetTo(&file) == B_OK && resources.CountResources() > 0) {
    char magic[4] = {0, 0, 0, 0};
    // The magic is written as two strings because 'E' is a hex digit and would be read as part of
    // the \x7f escape. A file shorter than four bytes counts as a table.
    const bool section = file.ReadAt(0, magic, 4) == 4 && memcmp(magic,
                                                                 "\x7f"
                                                                 "ELF",
                                                                 4) == 0;
    if (kind != nullptr) *kind = section ? RESOURCE_FILE_SECTION : RESOURCE_FILE_TABLE;
    type_code type;
    int32 id;
    const char* name;
    size_t size;
    // GetResourceInfo returns false past the last index, which ends the loop.
    for (int32 index = 0; resources.GetResourceInfo(index, &type, &id, &name, &size); index++) {
      const void* data = resources.LoadResource(type, id, &size);
      // A resource whose data can't be loaded still becomes an item, with length 0.
      collection->Load(type, id, name, data, data != nullptr ? size : 0);
    }
    return B_OK;
  }
  off_t size = 0;
  status = file.GetSize(&size);
  if (status != B_OK) return status;
  // A plain file is edited whole in memory: one beyond the bound is refused.
  if (size > kPlainFileLimit) return errno_to_status(EFBIG);
  std::vector<char> bytes((size_t)size);
  // An empty file skips the read and gives an item of no bytes; a short read is an error, so a
  // partly read file is never offered for editing.
  if (size > 0 && file.ReadAt(0, bytes.data(), (size_t)size) != (ssize_t)size) return B_IO_ERROR;
  // "/tmp/in.bin" names the item "in.bin"; a path without a slash is used whole.
  const char* slash = strrchr(path, '/');
  collection->Load('DATA', 1, slash != nullptr ? slash + 1 : path, bytes.data(), bytes.size());
  if (kind != nullptr) *kind = RESOURCE_FILE_PLAIN;
  return B_OK;
}

status_t save_resource_file(const BResourceCollection* collection, const char* path,
                            resource_file_kind kind) {
  if (kind == RESOURCE_FILE_SECTION) return B_NOT_ALLOWED;
  // The lock is held until the file is written, so the items can't change midway. Past this point
  // failures go into status instead of returning, so that ReadUnlock is always reached.
  const BResourceCollection* items = collection->ReadLock();
  if (items == nullptr) return B_NOT_ALLOWED;
  status_t status;
  if (kind == RESOURCE_FILE_PLAIN) {
    const std::vector<BResourceHandle> handles = items->Items();
    // Only the first item is written, and an empty collection gives an empty file.
    const BResourceItem* item = handles.empty() ? nullptr : items->ReadItem(handles[0]);
    status = item != nullptr ? safe_save_file(path, item->Buffer(), item->BufferLength())
                             : safe_save_file(path, "", 0);
  } else {
    // The table is built anew; Sync replaces the file whole (a safe save that
    // keeps the old file's attributes), so nothing reaches the disk before.
    BFile file(path, B_READ_WRITE);
    BResources resources;
    status = file.InitCheck();
    // The true argument starts from an empty table, so items removed from the collection don't
    // survive in the file.
    if (status == B_OK) status = resources.SetTo(&file, true);
    // After the first failure the remaining items are passed over, and that first error is the one
    // returned.
    for (const BResourceHandle& handle : items->Items()) {
      const BResourceItem* item = items->ReadItem(handle);
      if (status == B_OK && item != nullptr)
        status = resources.AddResource(item->Type(), item->ID(), item->Buffer(),
                                       item->BufferLength(), item->Name());
    }
    if (status == B_OK) status = resources.Sync();
    // A table that failed is dropped here, never written by the destructor.
    if (status != B_OK) resources.SetTo(static_cast<BFile*>(nullptr));
  }
  items->ReadUnlock(items);
  return status;
}
