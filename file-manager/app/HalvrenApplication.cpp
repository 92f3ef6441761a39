// The application object: the main window built from the screen's frame and
// the settings, and the folders handed to the program.
#include "HalvrenApplication.h"

#include <Entry.h>
#include <Message.h>
#include <Path.h>
#include <Screen.h>

#include <limits.h>
#include <stdlib.h>

#include "CopyWin.h"
#include "FtpPaneLink.h"
#include "HalvrenWindow.h"
#include "Operations.h"
#include "ViewerWindow.h"

const char* const kWindowTitle = "Zubrant v0.7.2";
const char* const kAppSignature = "application/x-vnd.Be-Zubrant";

HalvrenApplication::HalvrenApplication() : BApplication(kAppSignature) {
  // The panes' copies, moves, links and deletes open operation windows.
  InstallCopyWin();
  // The panes' FTP mode talks to servers through the FTP client.
  InstallFtpPaneLink();
  // F3 and "View" open files in the program's viewer.
  SetListerOpener(OpenViewer);
  BRect frame;
  {
    BScreen screen(B_MAIN_SCREEN_ID);
    frame = screen.Frame();
  }
  frame.left += 10;
  frame.top += 40;
  frame.right -= 20;
  frame.bottom -= 50;
  mainWindow = new HalvrenWindow(frame, kWindowTitle);
  mainWindow->GetSettings();
  mainWindow->FocusFirst();
  mainWindow->SaveSettings();
  mainWindow->Show();
}

HalvrenApplication::~HalvrenApplication() = default;

void HalvrenApplication::ArgvReceived(int32 argc, char** argv) {
  for (int32 i = 1; i < argc; i++) {
    // A folder named relative to where the program started is shown by its
    // full path; the text is never cut.
    char resolved[PATH_MAX];
    const char* path = argv[i][0] != '/' && realpath(argv[i], resolved) ? resolved : argv[i];
    if (!mainWindow->Lock()) return;
    mainWindow->SetPath(path);
    mainWindow->Unlock();
  }
}

void HalvrenApplication::RefsReceived(BMessage* message) {
  type_code type;
  int32 count = 0;
  if (message->GetInfo("refs", &type, &count) != B_OK || type != B_REF_TYPE) return;
  for (int32 i = count - 1; i >= 0; i--) {
    entry_ref ref;
    if (message->FindRef("refs", i, &ref) != B_OK) continue;
    BEntry entry(&ref, false);
    BPath path;
    if (entry.GetPath(&path) != B_OK || path.Path() == nullptr) continue;
    if (!mainWindow->Lock()) return;
    mainWindow->SetPath(path.Path());
    mainWindow->Unlock();
  }
}
