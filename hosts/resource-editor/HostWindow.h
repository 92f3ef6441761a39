// The window of resource-host: the items of a collection in a list (each
// row drawn by its mini editor when an add-on offers one), a line editor
// for the selected item's mini editor (Enter stores it), and the full
// editor of the selected item from the add-on that rates it highest.
// Command+S writes the collection back to the file it came from (the full
// editor's pending edits first); a failure is shown in an alert.
//
// Ownership: the window owns the editors it made and deletes them when it
// goes (closing the full editor stores its pending edits); the collection
// and the loader outlive the window: wait for its thread after Quit before
// deleting them. Every call
// needs the window locked (the window's lock before the collection's).
#pragma once

#include <AddonLoader.h>
#include <ResourceAddon.h>
#include <Window.h>

#include <memory>
#include <string>
#include <vector>

class BListView;
class BTextControl;

// What a file held when it was loaded: a resource file's table, an
// executable's resource section (read only) or plain bytes (one item).
enum resource_file_kind { RESOURCE_FILE_TABLE, RESOURCE_FILE_SECTION, RESOURCE_FILE_PLAIN };

class ResourceHostWindow : public BWindow {
 public:
  // `path` (the title) and `kind` name where Save writes.
  ResourceHostWindow(BResourceCollection* collection, ResourceAddonLoader* loader, const char* path,
                     resource_file_kind kind = RESOURCE_FILE_PLAIN);
  ~ResourceHostWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;

  // Shows the item in the editors (an invalid handle shows none).
  void ShowItem(BResourceHandle item);
  BFullItemEditor* FullEditor() const { return fFull; }
  BMiniItemEditor* MiniEditor() const { return fMini.get(); }
  // The line editor's text stored through the mini editor.
  status_t CommitMiniEdit();
  // Stores the full editor's pending edits and writes the file.
  status_t Save();

 private:
  void _CloseEditors();
  void _FillList();

  BResourceCollection* fCollection;
  ResourceAddonLoader* fLoader;
  std::string fPath;
  resource_file_kind fKind;
  BListView* fList;
  BTextControl* fLine;
  BView* fEditorArea;
  BFullItemEditor* fFull = nullptr;
  std::unique_ptr<BMiniItemEditor> fMini;
  std::vector<std::unique_ptr<BMiniItemEditor>> fRowEditors;
};

// The largest plain file (one without resources) loaded as one item.
const off_t kPlainFileLimit = off_t(256) << 20;

// Loads a file into the collection: its resources when it holds any, else
// the whole file as one item of type 'DATA', id 1, named after the file.
// B_OK, B_BAD_TYPE for anything but a regular file (never read, so a FIFO
// is not waited on), EFBIG's status for a plain file above kPlainFileLimit,
// or the file's error; `kind` (may be null) tells which it was.
status_t load_resource_file(BResourceCollection* collection, const char* path,
                            resource_file_kind* kind = nullptr);
// Writes the collection's items to `path` as that kind of file: a resource
// file's table of every item, or the first item's bytes as the whole plain
// file. The new file replaces the old one only once it is complete (a safe
// save, SafeSave.h, or BResources::Sync: the old file's permissions kept, a
// failure keeps it).
// B_NOT_ALLOWED for an executable's section, else B_OK or the error.
status_t save_resource_file(const BResourceCollection* collection, const char* path,
                            resource_file_kind kind);
