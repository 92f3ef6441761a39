// BFilePanel: a window of the kit's own in which the user picks files or a
// folder to open, or a folder and a name to save under.
//
// The panel answers its target (the application when none is given) with a
// copy of its message (B_REFS_RECEIVED for an open panel, B_SAVE_REQUESTED
// for a save panel, when none is given):
// - open: "refs", one entry_ref per chosen entry;
// - save: "directory" (entry_ref of the folder) and "name" (string).
// A panel dismissed without an answer (its "Cancel" button, its close box) sends B_CANCEL with
// "old_what" (int32, the message's code) instead. Answers go through SendMessage, which a subclass
// may override to add its own fields. After an answer a panel that hides when done hides itself
// (WasHidden is called).
//
// Node flavours pick what an open panel offers: B_FILE_NODE, B_SYMLINK_NODE,
// B_DIRECTORY_NODE (0 means files and links). A folders-only open panel
// answers the selected folder, or the folder shown when none is selected.
// Folders are always listed so the user can walk into them (double click or
// Enter); "Parent" walks up.
//
// Tests answer panels through platform/testing (FilePanelScripts.h): an
// answer given while a panel is shown goes to the panel shown last; one
// given while none is shown waits for the next Show().
//
// Ownership: the panel owns its window (made hidden by the constructor,
// quit by the destructor), its message and its filter. Show, Hide and the
// setters may be called from any thread; they lock the window. The
// application quitting quits the window too (a panel never keeps it
// running); the panel's calls then do nothing and its destructor is safe.
#pragma once

#include <Entry.h>
#include <Messenger.h>
#include <StorageDefs.h>

#include <sys/stat.h>

#include <string>
#include <vector>

class BMessage;
class BNode;
class BWindow;

enum file_panel_mode {
  B_OPEN_PANEL,
  B_SAVE_PANEL,
};

enum file_panel_button {
  B_CANCEL_BUTTON,
  B_DEFAULT_BUTTON,
};

// Decides which entries an open panel lists. `mimeType` may be empty.
class BRefFilter {
 public:
  virtual ~BRefFilter() = default;
  virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st, const char* mimeType) = 0;
};

namespace interface_kit {
class FilePanelWindow;
}

class BFilePanel {
 public:
  // Takes the message and the filter; copies the target and the folder (the
  // current working folder when null).
  BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
             const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
             bool allowMultipleSelection = true, BMessage* message = nullptr,
             BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
  virtual ~BFilePanel();
  BFilePanel(const BFilePanel&) = delete;
  BFilePanel& operator=(const BFilePanel&) = delete;

  void Show();
  void Hide();
  bool IsShowing() const;

  // Hooks: the panel was hidden; the selection changed; an answer is sent
  // (the default sends `message` to `target`).
  virtual void WasHidden();
  virtual void SelectionChanged();
  virtual void SendMessage(const BMessenger* target, BMessage* message);

  BWindow* Window() const;
  BMessenger Messenger() const;

  void SetTarget(BMessenger target);
  // Takes the message (null restores the default).
  void SetMessage(BMessage* message);
  void SetSaveText(const char* text);
  status_t SetPanelDirectory(const entry_ref* directory);
  status_t SetPanelDirectory(const char* path);
  // Lists the folder again.
  void Refresh();

 private:
  friend class interface_kit::FilePanelWindow;

  interface_kit::FilePanelWindow* fWindow;
};

namespace interface_kit {

// One scripted answer for a file panel: cancel, refs (open) or a folder and
// a name (save). Behind platform/testing's FilePanelScripts.h.
struct FilePanelAnswer {
  bool cancel = false;
  std::vector<entry_ref> refs;
  entry_ref directory;
  std::string name;
};
void AnswerFilePanel(const FilePanelAnswer& answer);
// The panels shown now (their windows' titles), oldest first.
std::vector<std::string> ShownFilePanels();

}  // namespace interface_kit
