// BFilePanel: the panel window of the kit's own, its answers and the
// scripted answers tests give.
#include <FilePanel.h>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <ListView.h>
#include <Message.h>
#include <Node.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextControl.h>
#include <Window.h>

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// Runs an open or save panel as a window that lists a folder, lets the user walk from folder to
// folder and sends the choice, or a cancel, to a target. BFilePanel is a thin front that locks its
// FilePanelWindow before touching its state; buttons and list reach the window as messages. A test
// can answer in the user's place: AnswerFilePanel gives an answer to the panel shown last, or
// keeps it for the next one shown. Locks are taken in one order: window, scripts mutex,
// fAnswerMutex. Code holding the scripts mutex must therefore not lock a window.
std::string parent_path(const std::string& path) {
  if (path == "/" || path.empty()) return "/";
  size_t slash = path.find_last_of('/', path.size() - 1);
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The root already ends in a slash: "/" and "a" give "/a", while "/boot" and "a" give "/boot/a".
std::string join_path(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

namespace interface_kit {

namespace {

// Codes the window sends to itself, from its controls and from Deliver. The code the target sees
// comes from _What.
enum : uint32 {
  kPanelDefault = 'fpOK',
  kPanelCancel = 'fpCN',
  kPanelParent = 'fpUP',
  kPanelInvoke = 'fpIN',
  kPanelSelect = 'fpSL',
  kPanelScripted = 'fpSC',
};

// The shown panels (oldest first) and the answers waiting for a panel.
struct PanelScripts {
  // Guards both lists together, so that an answer cannot be put aside just as a panel appears.
  std::mutex mutex;
  // Not owned. A window takes itself out when it hides or is destroyed, so a pointer found here
  // under the mutex is to a window that still exists.
  std::vector<FilePanelWindow*> shown;
  std::deque<FilePanelAnswer> waiting;
};

PanelScripts& scripts() {
  static PanelScripts instance;
  return instance;
}

}  // namespace

// One listed entry.
struct PanelEntry {
  std::string name;
  // Links are followed, so a link to a folder counts as a folder.
  bool folder;
};

class FilePanelWindow : public BWindow {
 public:
  FilePanelWindow(BFilePanel* panel, file_panel_mode mode, const BMessenger& target,
                  const std::string& folder, uint32 flavors, bool multiple, BMessage* message,
                  BRefFilter* filter, bool modal, bool hideWhenDone);
  ~FilePanelWindow() override;

  bool QuitRequested() override;
  void MessageReceived(BMessage* message) override;

  // With the window locked.
  void ShowPanel();
  void HidePanel();
  void List();
  // The list view does not own its rows.
  void ClearList();
  void Deliver(const FilePanelAnswer& answer);

  BFilePanel* fPanel;
  file_panel_mode fMode;
  BMessenger fTarget;
  std::string fFolder;
  // Tested in open panels only; 0 stands for files and links.
  uint32 fFlavors;
  bool fMultiple;
  // The template for answers, owned here; null means the mode's standard message.
  std::unique_ptr<BMessage> fMessage;
  std::unique_ptr<BRefFilter> fFilter;
  bool fHideWhenDone;
  bool fShowing = false;
  // Entry i belongs to row i of fList. Handlers index by row, so only List() may fill either of
  // them.
  std::vector<PanelEntry> fEntries;
  // Guards fAnswers, because Deliver may run on a thread that does not hold the window's lock.
  std::mutex fAnswerMutex;
  std::deque<FilePanelAnswer> fAnswers;

  BStringView* fPathLabel;
  BListView* fList;
  // Stays null in an open panel, so test it before use.
  BTextControl* fName = nullptr;
  BButton* fDefault;
  BButton* fCancel;

 private:
  uint32 _What() const;
  void _AnswerRefs(const std::vector<entry_ref>& refs);
  void _AnswerSave(const entry_ref& directory, const std::string& name);
  void _Cancel();
  void _Done();
  void _DefaultAction();
  void _Enter(const std::string& folder);
  bool _Lists(const std::string& path, bool* folder);
};

// Takes over message and filter, which are deleted with the window. The folder is not read here
// but when the panel is shown.
FilePanelWindow::FilePanelWindow(BFilePanel* panel, file_panel_mode mode, const BMessenger& target,
                                 const std::string& folder, uint32 flavors, bool multiple,
                                 BMessage* message, BRefFilter* filter, bool modal,
                                 bool hideWhenDone)
    : BWindow(BRect(80, 80, 499, 399), mode == B_SAVE_PANEL ? "Save" : "Open",
              modal ? B_MODAL_WINDOW : B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS),
      fPanel(panel),
      fMode(mode),
      fTarget(target),
      fFolder(folder),
      fFlavors(flavors),
      fMultiple(multiple),
      fMessage(message),
      fFilter(filter),
      fHideWhenDone(hideWhenDone) {
  BView* back = new BView(Bounds(), "PanelBackground", B_FOLLOW_ALL, B_WILL_DRAW);
  back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  AddChild(back);
  fPathLabel = new BStringView(BRect(10, 6, 409, 24), "PanelPath", fFolder.c_str(),
                               B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
  back->AddChild(fPathLabel);
  // A save panel's list ends earlier to leave room for the name field, which starts at 250.
  const float listBottom = mode == B_SAVE_PANEL ? 240 : 270;
  fList = new BListView(
      BRect(12, 30, 392, listBottom), "PanelList",
      multiple && mode == B_OPEN_PANEL ? B_MULTIPLE_SELECTION_LIST : B_SINGLE_SELECTION_LIST,
      B_FOLLOW_ALL);
  fList->SetSelectionMessage(new BMessage(kPanelSelect));
  fList->SetInvocationMessage(new BMessage(kPanelInvoke));
  back->AddChild(new BScrollView("PanelScroll", fList, B_FOLLOW_ALL, 0, false, true));
  if (mode == B_SAVE_PANEL) {
    fName = new BTextControl(BRect(10, 250, 409, 270), "PanelName", "Name:", "", nullptr,
                             B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fName->SetDivider(50);
    back->AddChild(fName);
  }
  back->AddChild(new BButton(BRect(10, 284, 89, 309), "PanelParent", "Parent",
                             new BMessage(kPanelParent), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM));
  fCancel = new BButton(BRect(240, 284, 319, 309), "PanelCancel", "Cancel",
                        new BMessage(kPanelCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  back->AddChild(fCancel);
  fDefault =
      new BButton(BRect(330, 284, 409, 309), "PanelDefault", mode == B_SAVE_PANEL ? "Save" : "Open",
                  new BMessage(kPanelDefault), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  back->AddChild(fDefault);
  SetDefaultButton(fDefault);
}

FilePanelWindow::~FilePanelWindow() {
  // The rows must go while fList still exists; the base class destroys the views after this body.
  ClearList();
  std::lock_guard<std::mutex> lock(scripts().mutex);
  auto& shown = scripts().shown;
  shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
}

bool FilePanelWindow::QuitRequested() {
  // The application asks every window from its own thread on its way out:
  // a panel, shown or hidden, never keeps it running (its owner's later
  // delete finds the window gone).
  if (find_thread(nullptr) != Thread()) return true;
  // The close box dismisses the panel; the panel's owner ends the window.
  _Cancel();
  return false;
}

uint32 FilePanelWindow::_What() const {
  if (fMessage) return fMessage->what;
  return fMode == B_SAVE_PANEL ? (uint32)B_SAVE_REQUESTED : (uint32)B_REFS_RECEIVED;
}

// Reads the folder again at each showing. Registering and taking a waiting answer happen under one
// hold of the mutex, and one showing uses up at most one answer.
void FilePanelWindow::ShowPanel() {
  if (fShowing) return;
  fShowing = true;
  List();
  Show();
  std::lock_guard<std::mutex> lock(scripts().mutex);
  scripts().shown.push_back(this);
  if (!scripts().waiting.empty()) {
    // Only queues and posts, so it can run under the mutex; the answer is acted on later, from the
    // message loop.
    Deliver(scripts().waiting.front());
    scripts().waiting.pop_front();
  }
}

// Does nothing when already hidden. BWindow counts nested Hide() calls, so a second one would need
// a second Show() to undo.
void FilePanelWindow::HidePanel() {
  if (!fShowing) return;
  fShowing = false;
  Hide();
  {
    std::lock_guard<std::mutex> lock(scripts().mutex);
    auto& shown = scripts().shown;
    shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
  }
  // Called with the mutex released: a hook that calls AnswerFilePanel or ShownFilePanels would
  // otherwise lock it twice on one thread.
  fPanel->WasHidden();
}

// The answer waits in fAnswers and the message only says that one is there, so the window's own
// thread does the answering.
void FilePanelWindow::Deliver(const FilePanelAnswer& answer) {
  {
    std::lock_guard<std::mutex> lock(fAnswerMutex);
    fAnswers.push_back(answer);
  }
  PostMessage(kPanelScripted);
}

// Says whether an entry gets a row and, through folder, whether it can be walked into. Folders
// skip the flavor test, so the user can still reach what lies below them, but they must pass the
// filter.
bool FilePanelWindow::_Lists(const std::string& path, bool* folder) {
  struct stat st;
  // A dangling link fails stat but passes lstat and can still be listed as a link; an entry that
  // has vanished since it was read fails both.
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return false;
  *folder = S_ISDIR(st.st_mode);
  if (!*folder) {
    struct stat own;
    const bool link = lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    // A link to a file is judged as a link: with B_FILE_NODE alone it is left out.
    const uint32 wanted = fFlavors == 0 ? (B_FILE_NODE | B_SYMLINK_NODE) : fFlavors;
    if (fMode == B_OPEN_PANEL && (wanted & (link ? B_SYMLINK_NODE : B_FILE_NODE)) == 0)
      return false;
  }
  if (fFilter) {
    entry_ref ref;
    if (get_ref_for_path(path.c_str(), &ref) != B_OK) return false;
    BNode node(&ref);
    return fFilter->Filter(&ref, &node, &st, "");
  }
  return true;
}

// Rebuilds entries and rows together, folders first and then by name. A folder that cannot be
// opened gives an empty list under its path.
void FilePanelWindow::List() {
  fEntries.clear();
  if (DIR* dir = opendir(fFolder.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
      bool folder = false;
      if (_Lists(join_path(fFolder, entry->d_name), &folder))
        fEntries.push_back(PanelEntry{entry->d_name, folder});
    }
    closedir(dir);
  }
  std::sort(fEntries.begin(), fEntries.end(), [](const PanelEntry& a, const PanelEntry& b) {
    if (a.folder != b.folder) return a.folder;
    return a.name < b.name;
  });
  ClearList();
  for (const PanelEntry& entry : fEntries)
    fList->AddItem(new BStringItem((entry.folder ? entry.name + "/" : entry.name).c_str()));
  fPathLabel->SetText(fFolder.c_str());
}

void FilePanelWindow::ClearList() {
  // Runs from the last row down, so that removing one does not shift those still to come.
  for (int32 i = fList->CountItems() - 1; i >= 0; i--) delete fList->RemoveItem(i);
}

void FilePanelWindow::_Enter(const std::string& folder) {
  fFolder = folder;
  List();
}

void FilePanelWindow::_Done() {
  if (fHideWhenDone) HidePanel();
}

void FilePanelWindow::_AnswerRefs(const std::vector<entry_ref>& refs) {
  // Answers with a copy: the template stays free of refs and can serve for the next answer.
  BMessage answer(fMessage ? *fMessage : BMessage(_What()));
  for (const entry_ref& ref : refs) answer.AddRef("refs", &ref);
  fPanel->SendMessage(&fTarget, &answer);
  _Done();
}

void FilePanelWindow::_AnswerSave(const entry_ref& directory, const std::string& name) {
  BMessage answer(fMessage ? *fMessage : BMessage(_What()));
  answer.AddRef("directory", &directory);
  answer.AddString("name", name.c_str());
  fPanel->SendMessage(&fTarget, &answer);
  _Done();
}

// Tells the target which request was dropped through "old_what". Unlike an answer, this does not
// pass through BFilePanel::SendMessage, and it hides the panel whatever fHideWhenDone says.
void FilePanelWindow::_Cancel() {
  BMessage cancel(B_CANCEL);
  cancel.AddInt32("old_what", static_cast<int32>(_What()));
  fTarget.SendMessage(&cancel);
  HidePanel();
}

void FilePanelWindow::_DefaultAction() {
  std::vector<int32> rows;
  // CurrentSelection(i) is negative once i is past the last selected row, which ends the loop.
  for (int32 i = 0, row; (row = fList->CurrentSelection(i)) >= 0; i++) rows.push_back(row);
  // True only for exactly this flavor; with files allowed as well, a single selected folder is
  // walked into, not answered.
  const bool foldersOnly = fFlavors == B_DIRECTORY_NODE;
  if (fMode == B_SAVE_PANEL) {
    // A selected folder comes before a typed name: the first press enters it, and saving takes
    // another.
    if (rows.size() == 1 && fEntries[rows[0]].folder) {
      _Enter(join_path(fFolder, fEntries[rows[0]].name));
      return;
    }
    const char* name = fName->Text();
    entry_ref directory;
    // A name must be a single path component. Otherwise nothing is sent and the panel stays open.
    if (name == nullptr || *name == '\0' || strchr(name, '/') != nullptr ||
        get_ref_for_path(fFolder.c_str(), &directory) != B_OK) {
      return;
    }
    _AnswerSave(directory, name);
    return;
  }
  std::vector<entry_ref> refs;
  if (rows.empty()) {
    // When only folders are wanted, no selection means the folder now listed.
    if (!foldersOnly) return;
    entry_ref ref;
    if (get_ref_for_path(fFolder.c_str(), &ref) == B_OK) refs.push_back(ref);
  } else {
    // A folder among files to open is walked into instead.
    if (!foldersOnly && rows.size() == 1 && fEntries[rows[0]].folder) {
      _Enter(join_path(fFolder, fEntries[rows[0]].name));
      return;
    }
    for (int32 row : rows) {
      entry_ref ref;
      if (get_ref_for_path(join_path(fFolder, fEntries[row].name).c_str(), &ref) == B_OK)
        refs.push_back(ref);
    }
  }
  if (!refs.empty()) _AnswerRefs(refs);
}

void FilePanelWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case kPanelDefault:
      _DefaultAction();
      return;
    case kPanelCancel:
      _Cancel();
      return;
    case kPanelParent:
      _Enter(parent_path(fFolder));
      return;
    // Invoking a row enters a folder even when folders are what is asked for; choosing that folder
    // takes the default button.
    case kPanelInvoke: {
      const int32 row = fList->CurrentSelection();
      if (row >= 0 && static_cast<size_t>(row) < fEntries.size() && fEntries[row].folder) {
        _Enter(join_path(fFolder, fEntries[row].name));
        return;
      }
      _DefaultAction();
      return;
    }
    case kPanelSelect: {
      const int32 row = fList->CurrentSelection();
      // The row is checked because the selection may be empty by the time this message is handled.
      // A selected folder leaves the typed name alone.
      if (fName != nullptr && row >= 0 && static_cast<size_t>(row) < fEntries.size() &&
          !fEntries[row].folder) {
        fName->SetText(fEntries[row].name.c_str());
      }
      fPanel->SelectionChanged();
      return;
    }
    case kPanelScripted: {
      FilePanelAnswer answer;
      {
        std::lock_guard<std::mutex> lock(fAnswerMutex);
        if (fAnswers.empty()) return;
        answer = fAnswers.front();
        fAnswers.pop_front();
      }
      if (answer.cancel)
        _Cancel();
      else if (fMode == B_SAVE_PANEL)
        _AnswerSave(answer.directory, answer.name);
      else
        _AnswerRefs(answer.refs);
      return;
    }
    default:
      break;
  }
  BWindow::MessageReceived(message);
}

// Holds the mutex through Deliver, so the chosen window cannot finish its destructor in between.
void AnswerFilePanel(const FilePanelAnswer& answer) {
  std::lock_guard<std::mutex> lock(scripts().mutex);
  if (scripts().shown.empty()) {
    scripts().waiting.push_back(answer);
    return;
  }
  scripts().shown.back()->Deliver(answer);
}

std::vector<std::string> ShownFilePanels() {
  std::lock_guard<std::mutex> lock(scripts().mutex);
  std::vector<std::string> titles;
  for (FilePanelWindow* window : scripts().shown) titles.push_back(window->Title());
  return titles;
}

}  // namespace interface_kit

using interface_kit::FilePanelWindow;

namespace {

// Falls back from the given directory to the working directory, and to the root when that cannot
// be had either.
std::string start_folder(const entry_ref* directory) {
  std::string path;
  if (directory != nullptr && ref_to_path(directory, &path) == B_OK) return path;
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) != nullptr) return buffer;
  return "/";
}

}  // namespace

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
                       uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message,
                       BRefFilter* filter, bool modal, bool hideWhenDone) {
  fWindow = new FilePanelWindow(this, mode, target != nullptr ? *target : be_app_messenger,
                                start_folder(directory), nodeFlavors, allowMultipleSelection,
                                message, filter, modal, hideWhenDone);
  // A new BWindow is locked by the thread that made it; without this, other threads would wait for
  // it forever.
  fWindow->Unlock();
}

BFilePanel::~BFilePanel() {
  // Quit() wants the lock held and deletes the window, so no Unlock() follows.
  if (fWindow->Lock()) fWindow->Quit();
}

void BFilePanel::Show() {
  if (!fWindow->Lock()) return;
  fWindow->ShowPanel();
  fWindow->Unlock();
}

void BFilePanel::Hide() {
  if (!fWindow->Lock()) return;
  fWindow->HidePanel();
  fWindow->Unlock();
}

bool BFilePanel::IsShowing() const {
  if (!fWindow->Lock()) return false;
  const bool showing = fWindow->fShowing;
  fWindow->Unlock();
  return showing;
}

// This hook and the two below are called by FilePanelWindow with the window locked, so an override
// should not wait for another thread that needs that lock.
void BFilePanel::WasHidden() {}

void BFilePanel::SelectionChanged() {}

void BFilePanel::SendMessage(const BMessenger* target, BMessage* message) {
  target->SendMessage(message);
}

BWindow* BFilePanel::Window() const { return fWindow; }

BMessenger BFilePanel::Messenger() const {
  BMessenger target;
  if (!fWindow->Lock()) return target;
  target = fWindow->fTarget;
  fWindow->Unlock();
  return target;
}

void BFilePanel::SetTarget(BMessenger target) {
  if (!fWindow->Lock()) return;
  fWindow->fTarget = target;
  fWindow->Unlock();
}

// Takes ownership of message even when the lock fails, hence the delete. Null brings back the
// standard message.
void BFilePanel::SetMessage(BMessage* message) {
  if (!fWindow->Lock()) {
    delete message;
    return;
  }
  fWindow->fMessage.reset(message);
  fWindow->Unlock();
}

void BFilePanel::SetSaveText(const char* text) {
  if (!fWindow->Lock()) return;
  if (fWindow->fName != nullptr) fWindow->fName->SetText(text);
  fWindow->Unlock();
}

status_t BFilePanel::SetPanelDirectory(const entry_ref* directory) {
  std::string path;
  status_t status = ref_to_path(directory, &path);
  if (status != B_OK) return status;
  return SetPanelDirectory(path.c_str());
}

// Checks the path before anything changes, so a refused path leaves the old folder listed. A link
// to a folder is accepted, since stat follows it.
status_t BFilePanel::SetPanelDirectory(const char* path) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) return B_ENTRY_NOT_FOUND;
  if (!S_ISDIR(st.st_mode)) return B_NOT_A_DIRECTORY;
  if (!fWindow->Lock()) return B_ERROR;
  fWindow->fFolder = path;
  fWindow->List();
  fWindow->Unlock();
  return B_OK;
}

void BFilePanel::Refresh() {
  if (!fWindow->Lock()) return;
  fWindow->List();
  fWindow->Unlock();
}
