// The window of resource-host: the items of a collection in a list (each
// row drawn by its mini editor when an add-on offers one), a line editor
// for the selected item's mini editor (Enter stores it), and the full
// editor of the selected item from the add-on that rates it highest.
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
#include <vector>

class BListView;
class BTextControl;

class ResourceHostWindow : public BWindow {
 public:
  ResourceHostWindow(BResourceCollection* collection, ResourceAddonLoader* loader,
                     const char* title);
  ~ResourceHostWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;

  // Shows the item in the editors (an invalid handle shows none).
  void ShowItem(BResourceHandle item);
  BFullItemEditor* FullEditor() const { return fFull; }
  BMiniItemEditor* MiniEditor() const { return fMini.get(); }
  // The line editor's text stored through the mini editor.
  status_t CommitMiniEdit();

 private:
  void _CloseEditors();
  void _FillList();

  BResourceCollection* fCollection;
  ResourceAddonLoader* fLoader;
  BListView* fList;
  BTextControl* fLine;
  BView* fEditorArea;
  BFullItemEditor* fFull = nullptr;
  std::unique_ptr<BMiniItemEditor> fMini;
  std::vector<std::unique_ptr<BMiniItemEditor>> fRowEditors;
};

// Loads a file into the collection: its resources when it holds any, else
// the whole file as one item of type 'DATA', id 1, named after the file.
// B_OK or the file's error.
status_t load_resource_file(BResourceCollection* collection, const char* path);
