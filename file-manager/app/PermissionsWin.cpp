// The permissions dialog: a three-by-three grid of boxes and its report.
#include "PermissionsWin.h"

#include <Button.h>
#include <CheckBox.h>
#include <Invoker.h>
#include <Message.h>
#include <StringView.h>

#include <stdio.h>

#include "DirListItem.h"
#include "Messages.h"

namespace {

// Shows nine check boxes and, on OK, packs them into a Unix mode number posted to the target
// window as MSG_SET_PERMISSIONS. Box i stands in row i / 3 and column i % 3 and owns kBits[i], so
// the layout and GetPermissions depend on one order. The boxes start off, whatever a file's
// present mode, and OK leaves the dialog open.
const uint32 MSG_PERMISSIONS_OK = 203;
const uint32 MSG_PERMISSIONS_CANCEL = 204;

// The boxes in order: rows Owner, Group, Public; columns R, W, E.
const unsigned int kBits[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};

}  // namespace

// `target` is kept as a plain pointer and used at each OK, so that window must outlive the dialog.
PermissionsWin::PermissionsWin(BRect frame, BWindow* target)
    : BWindow(BRect(frame.left + frame.Width() / 2 - 155, frame.top + frame.Height() / 2 - 106,
                    frame.left + frame.Width() / 2 + 155, frame.top + frame.Height() / 2 + 106),
              "Set File Permissions", B_TITLED_WINDOW,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      target(target) {
  Lock();
  BView* container = new BView(BRect(0, 0, 310, 212), "FtpConContainer", B_FOLLOW_ALL_SIDES, 0);
  container->SetViewColor(216, 216, 216, 255);
  AddChild(container);
  container->AddChild(
      new BButton(BRect(210, 145, 300, 165), "bOK", "OK", new BMessage(MSG_PERMISSIONS_OK)));
  container->AddChild(new BButton(BRect(210, 170, 300, 190), "bCancel", "Cancel",
                                  new BMessage(MSG_PERMISSIONS_CANCEL)));
  struct {
    const char* name;
    const char* text;
    BRect frame;
    bool preferred;
  } labels[] = {{"bsvOwner", "Owner", BRect(0, 45, 40, 55), false},
                {"bsvGroup", "Group", BRect(0, 65, 40, 75), false},
                {"bsvPublic", "Public", BRect(0, 85, 40, 95), false},
                {"bsvRead", "R", BRect(40, 30, 50, 40), true},
                {"bsvWrite", "W", BRect(60, 30, 70, 40), true},
                {"bsvExecute", "E", BRect(80, 30, 90, 40), true}};
  for (const auto& each : labels) {
    BStringView* label = new BStringView(each.frame, each.name, each.text,
                                         B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    container->AddChild(label);
    if (each.preferred) label->ResizeToPreferred();
  }
  for (int i = 0; i < 9; i++) {
    // Integer division picks the row: i = 5 gives left 80, top 60, which is Group E, bit 010.
    float left = 40 + 20 * (i % 3), top = 40 + 20 * (i / 3);
    char name[16];
    snprintf(name, sizeof(name), "CheckBox%d", i + 1);
    boxes[i] = new BCheckBox(BRect(left, top, left + 10, top + 10), name, "", nullptr);
    container->AddChild(boxes[i]);
    boxes[i]->ResizeToPreferred();
  }
  Unlock();
  Show();
}

PermissionsWin::~PermissionsWin() = default;

// Owner R and W with Group R and Public R gives 0400 | 0200 | 040 | 04 = 0644.
unsigned int PermissionsWin::GetPermissions() const {
  unsigned int mode = 0;
  for (int i = 0; i < 9; i++)
    if (boxes[i]->Value() != 0) mode |= kBits[i];
  return mode;
}

std::string PermissionsWin::GetStrPermissions(unsigned int mode) {
  return DirListItem::GetStrPermissions(mode);
}

void PermissionsWin::MessageReceived(BMessage* message) {
  switch (message->what) {
    case MSG_PERMISSIONS_OK: {
      BMessage* notifyMessage = new BMessage(MSG_SET_PERMISSIONS);
      notifyMessage->AddInt32("Permissions", (int32)GetPermissions());
      // The invoker owns the message and deletes it on leaving this block; the target receives a
      // copy.
      BInvoker notifier(notifyMessage, target);
      notifier.Invoke();
      break;
    }
    case MSG_PERMISSIONS_CANCEL:
      // Destroys the window without asking QuitRequested and does not return here, so no member
      // may be used afterwards.
      Quit();
      break;
    default:
      BWindow::MessageReceived(message);
  }
}
