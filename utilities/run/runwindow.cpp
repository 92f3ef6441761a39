// The run-command view and window (application and add-on builds).
#include "runwindow.h"

#include "runline.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#ifndef RUN_ADDON
#include <Dragger.h>
#endif
#include <Entry.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <ProcessTable.h>
#include <RegularFile.h>
#include <SafeSave.h>
#include <Screen.h>
#include <TextControl.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace run {

// The view uses this same rectangle, and AttachedToWindow measures the button's distance from the
// right edge by it.
const BRect kWindowSiz(0, 0, 300, 35);
const BPoint kWindowLoc(100, 100);
const BRect kTextSiz(5, 5, 250, 30);
const BRect kButtonSiz(255, 2, 298, 33);

// The name "RunView" is more than a label: the application finds the view by it to hand on dropped
// files, and Instantiate checks for it as the class name.
RunView::RunView(const char* text, const char* path)
    : BView(kWindowSiz, "RunView", B_FOLLOW_LEFT_RIGHT, B_WILL_DRAW),
      fPath(path != nullptr ? path : "") {
  AddChildren(text);
}

namespace {

// A missing path becomes "", so the constructor is never given null. The returned pointer may
// point into the archive, which must outlive its use.
const char* ArchivedPath(const BMessage* archive) {
  const char* path = nullptr;
  if (archive->FindString("RunView_path", &path) != B_OK || path == nullptr) return "";
  return path;
}

}  // namespace

RunView::RunView(const BMessage* archive)
    : RunView(read_view_archive(archive), ArchivedPath(archive)) {}

// A rebuilt view keeps its archived frame, name and flags, but its children are made anew and the
// command field starts empty.
RunView::RunView(const ArchivedView& base, const char* path)
    : BView(base.frame, base.name.c_str(), B_FOLLOW_NONE, base.flags), fPath(path) {
  AddChildren("");
}

void RunView::AddChildren(const char* text) {
  fText = new BTextControl(kTextSiz, "runtext", nullptr, text, nullptr, B_FOLLOW_LEFT_RIGHT,
                           B_WILL_DRAW | B_NAVIGABLE | B_FULL_UPDATE_ON_RESIZE);
  AddChild(fText);
  fButton = new BButton(kButtonSiz, "runbutton", "Run", new BMessage(kRunMessage), B_FOLLOW_RIGHT,
                        B_WILL_DRAW | B_NAVIGABLE);
  AddChild(fButton);
#ifndef RUN_ADDON
  // The replicant dragger: the add-on's view is never dragged out.
  AddChild(new BDragger(BRect(0, 0, 7, 7), this, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW));
#endif
}

// An archive of another class gives null, so callers must check the result. The new view belongs
// to the caller.
RunView* RunView::Instantiate(const BMessage* archive) {
  if (!validate_instantiation(archive, "RunView")) return nullptr;
  return new RunView(archive);
}

// Each step runs only if the one before succeeded, and the first error is returned. ArchivedPath
// reads "RunView_path" back, so the two names must stay the same.
status_t RunView::Archive(BMessage* archive, bool deep) const {
  status_t status = archive_view(this, archive, deep);
  if (status == B_OK) status = archive->AddString("add_on", kAppSig);
  if (status == B_OK) status = archive->AddString("class", "RunView");
  if (status == B_OK) status = archive->AddString("RunView_path", fPath.c_str());
  return status;
}

void RunView::AttachedToWindow() {
  Window()->SetDefaultButton(fButton);
  // By default a button's message goes to its window, which answers kRunMessage by quitting;
  // without this line no command would run.
  fButton->SetTarget(this);
  // Keeps the button's left side 300 - 255 = 45 from the view's right edge: at 255 in a view 300
  // wide, at 355 in one 400 wide.
  fButton->MoveTo(Bounds().right - (kWindowSiz.right - kButtonSiz.left), kButtonSiz.top);
  fButton->ResizeTo(43, 31);
  if (Parent() != nullptr) SetViewColor(Parent()->ViewColor());
}

// The text field takes what is typed from the start; it can take the
// focus only once it is in the window itself.
void RunView::AllAttached() { fText->MakeFocus(true); }

const char* RunView::Text() const { return fText->Text(); }

// A new drop replaces the earlier list instead of adding to it. Once a list exists, even an empty
// one, RunLines makes one line per file, so if no ref has a path nothing is run.
void RunView::TakeRefs(BMessage* message) {
  fFiles.reset(new std::vector<std::string>());
  fFiles->reserve(20);
  entry_ref ref;
  for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
    BPath path;
    if (path.SetTo(&ref) == B_OK) fFiles->push_back(path.Path());
  }
}

void RunView::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_REFS_RECEIVED:
      TakeRefs(message);
      return;
    case kDataMessage: {
      // Without refs it is dropped: passed on, it would reach the window,
      // which hands "DATA" back to this view, for ever.
      entry_ref ref;
      if (message->FindRef("refs", 0, &ref) == B_OK) TakeRefs(message);
      return;
    }
    case kRunMessage:
      // The view's messages are handled in the window's own thread, so this one waits in the queue
      // until RunCommand has returned; only then does the window begin to quit.
      Window()->PostMessage(message, Window());
      RunCommand();
      return;
    default:
      break;
  }
  BView::MessageReceived(message);
}

// With the folder /tmp, the command "true $FILE" and the file /tmp/a, the line is: cd '/tmp' &&
// true '/tmp/a'. Lines are handed to the shell in list order, each printed and flushed first so
// that it does not sit in the buffer meanwhile.
void RunView::RunCommand() {
  for (const std::string& line : RunLines(fPath, Text(), fFiles.get())) {
    printf("Line is: %s\n", line.c_str());
    fflush(stdout);
    platform::process_table()->RunShell("/bin/sh", line.c_str());
  }
}

void RunView::AboutRequested() {
  BAlert* alert = new BAlert("", "Run 2.5: type a command, press Run.", "OK");
  alert->SetShortcut(0, B_ESCAPE);
  // Go without an invoker waits for the answer, and the alert then deletes itself, so it must not
  // be deleted here.
  alert->Go();
}

RunWindow::RunWindow(const char* path)
    : BWindow(kWindowSiz, "Run", B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_V_RESIZABLE) {
  SetSizeLimits(100, 1000000000, 0, 1000000000);
  std::string text;
  BPoint location;
  bool hasLocation = false;
  // The result is not needed: when loading fails, the text stays empty and hasLocation false, and
  // the window opens at its default place.
  LoadSettings(&text, &location, &hasLocation);
  MoveTo(kWindowLoc);
  if (hasLocation) {
    BRect moved = Frame();
    moved.OffsetTo(location);
    // A stored place counts if any part of the window would show. One at (5000, 5000) on a 1024 x
    // 768 screen is passed over, and the window stays at (100, 100).
    if (moved.Intersects(BScreen().Frame())) MoveTo(location);
  }
  fView = new RunView(text.c_str(), path);
  AddChild(fView);
}

void RunWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_REFS_RECEIVED:
    case kDataMessage:
      // Refs posted to the window itself end up in the view, which keeps the file list.
      PostMessage(message, fView);
      return;
    case kRunMessage:
      PostMessage(B_QUIT_REQUESTED);
      return;
    default:
      BWindow::MessageReceived(message);
  }
}

bool RunWindow::QuitRequested() {
  // The program ends with its window; as an add-on, be_app is the loading program's and must keep
  // running.
  if (!kAddOn && be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  // The text is read while the view still exists: returning true lets the window go. The window
  // closes even when saving fails.
  SaveSettings(fView->Text(), Frame().LeftTop());
  return true;
}

namespace {

// Loading and saving both take their path from here, so they cannot drift apart.
bool SettingsPath(BPath* path) {
  if (find_directory(B_USER_SETTINGS_DIRECTORY, path) != B_OK) return false;
  return path->Append(kSig) == B_OK;
}

}  // namespace

bool LoadSettings(std::string* text, BPoint* location, bool* hasLocation) {
  BPath path;
  if (!SettingsPath(&path)) return false;
  // A settings file is small; a larger one is not ours, nor is a FIFO or
  // device in its place (refused without waiting).
  const size_t kLimit = 1 << 20;
  std::string data;
  // One byte past the limit is asked for so that a file that is too large can be told from one
  // that just fits: 1048576 bytes pass, 1048577 do not.
  if (read_regular_file(path.Path(), kLimit + 1, &data) != B_OK || data.size() > kLimit)
    return false;
  return ParseSettings(data.data(), data.size(), text, location, hasLocation);
}

// False means only that the data is no flattened message. A missing text leaves `text` as the
// caller set it, and a missing place just clears hasLocation.
bool ParseSettings(const char* data, size_t size, std::string* text, BPoint* location,
                   bool* hasLocation) {
  BMessage settings;
  if (settings.Unflatten(data, (ssize_t)size) != B_OK) return false;
  const char* stored = nullptr;
  // The stored command is cut at kMaxStoredCommand bytes, a bound the settings fuzzer checks.
  if (settings.FindString("text", &stored) == B_OK && stored != nullptr)
    text->assign(stored, strnlen(stored, kMaxStoredCommand));
  *hasLocation = settings.FindPoint("loc", location) == B_OK;
  return true;
}

// The field names "text" and "loc" are those ParseSettings looks for.
bool SaveSettings(const char* text, BPoint location) {
  BPath path;
  if (!SettingsPath(&path)) return false;
  BMessage settings;
  settings.AddString("text", text);
  settings.AddPoint("loc", location);
  const ssize_t size = settings.FlattenedSize();
  // Checked before the cast below, where a negative size would turn into a huge one.
  if (size <= 0) return false;
  std::string data((size_t)size, '\0');
  if (settings.Flatten(&data[0], size) != B_OK) return false;
  return safe_save_file(path.Path(), data.data(), data.size()) == B_OK;
}

}  // namespace run
