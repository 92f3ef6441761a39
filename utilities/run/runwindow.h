// The run-command view and window, built once for the application (Run)
// and once for the file manager add-on (Dashlet, RUN_ADDON defined). The
// window runs the typed command in its folder through the shell (once, or
// once per received file with "$FILE" replaced by the file's quoted path)
// and remembers the last command and its own position in the settings
// file named by kSig. In the application build the view carries a
// replicant dragger in its top-left corner and can be dragged out as its
// archive.
#pragma once

#include <Archivable.h>
#include <Point.h>
#include <Rect.h>
#include <View.h>
#include <Window.h>

#include <memory>
#include <string>
#include <vector>

class BButton;
class BMessage;
class BTextControl;

namespace run {

#ifdef RUN_ADDON
constexpr bool kAddOn = true;
constexpr const char* kSig = "x-vnd.qmv-run-addon";
constexpr const char* kAppSig = "application/x-vnd.qmv-run-addon";
#else
constexpr bool kAddOn = false;
constexpr const char* kSig = "x-vnd.qmv-run";
constexpr const char* kAppSig = "application/x-vnd.qmv-run";
#endif

extern const BRect kWindowSiz;
extern const BPoint kWindowLoc;
extern const BRect kTextSiz;
extern const BRect kButtonSiz;

constexpr uint32 kRunMessage = 'rUn!';
constexpr uint32 kDataMessage = 'DATA';
// The longest command taken from the settings file.
constexpr size_t kMaxStoredCommand = 1024;

class RunView : public BView, public BArchivable {
 public:
  RunView(const char* text, const char* path);
  // Rebuilds a view from its archive: the base view fields, the folder from
  // "RunView_path" (empty when absent), an empty command field, the button
  // and (application build) the dragger; resizing mode none.
  explicit RunView(const BMessage* archive);
  // A new view when `archive` validates for "RunView", else null.
  static RunView* Instantiate(const BMessage* archive);
  // The base view archive, then "add_on" (kAppSig), "class" ("RunView") and
  // "RunView_path", each only when the step before succeeded.
  status_t Archive(BMessage* archive, bool deep = true) const override;

  void MessageReceived(BMessage* message) override;
  void AttachedToWindow() override;
  void AllAttached() override;
  virtual void AboutRequested();

  // Runs the command through /bin/sh in the folder, once per listed file
  // (once when no file list was received), writing "Line is: LINE" to
  // standard output before each line and waiting for it to end.
  void RunCommand();
  const char* Text() const;
  const std::string& Folder() const { return fPath; }
  // Null until files were received.
  const std::vector<std::string>* Files() const { return fFiles.get(); }

 private:
  RunView(const ArchivedView& base, const char* path);
  void AddChildren(const char* text);
  void TakeRefs(BMessage* message);

  BTextControl* fText;
  BButton* fButton;
  // Kept whole, however long: a folder cut short would send the `cd` to
  // another folder, or make it fail, and the command would not run where
  // the user asked.
  std::string fPath;
  std::unique_ptr<std::vector<std::string>> fFiles;
};

class RunWindow : public BWindow {
 public:
  explicit RunWindow(const char* path);

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;
  RunView* View() const { return fView; }

 private:
  RunView* fView;
};

// The settings file: "text" (the last command) and "loc" (the window's
// top-left corner). Loading gives false (and leaves the outputs) when the
// file is missing, unreadable or no regular file (a FIFO there is never
// waited on); the command is cut at kMaxStoredCommand. Saving replaces the
// file through a safe save (SafeSave.h), so windows closing at once never
// leave a mixed file and a full disk keeps the old one; false when the
// folder or file cannot be written.
bool LoadSettings(std::string* text, BPoint* location, bool* hasLocation);
// The settings file's content; false when it is no flattened message.
bool ParseSettings(const char* data, size_t size, std::string* text, BPoint* location,
                   bool* hasLocation);
bool SaveSettings(const char* text, BPoint location);

}  // namespace run
