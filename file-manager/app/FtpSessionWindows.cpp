// The FTP sessions window and the session editor.
#include "FtpSessionWindows.h"

#include "FtpSession.h"
#include "Messages.h"
#include "Settings.h"

#include <Alert.h>
#include <Button.h>
#include <Directory.h>
#include <Entry.h>
#include <Invoker.h>
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Lets the user pick, create, edit and delete saved FTP sessions. ConWin reads the names from the
// settings folder and sends the chosen one to its target; FtpWin checks its fields and writes one
// session file. The two windows do not talk to each other directly: a save or a deletion changes
// the folder, the node monitor reports it, and ConWin then reads its list again. The buttons of
// both use the same message codes, so MSG_SESSION_CONNECT means connect in ConWin but save in
// FtpWin.
const rgb_color kContainerColour = {216, 216, 216, 255};
const uint32 kFixedWindow = B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE;

// Around a frame of 0, 0, 800, 600 the centre is 400, 300, and half sizes of 155 and 106 give 245,
// 194, 555, 406. That is 310 by 212, the size of ConWin's container, so the half sizes and the
// container must change together.
BRect CentredOn(BRect around, float halfWidth, float halfHeight) {
  const float x = (around.left + around.right) / 2, y = (around.top + around.bottom) / 2;
  return BRect(x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight);
}

// Go without an invoker waits for the button and the alert then deletes itself, so there is
// nothing to free here.
void Alert(const char* title, const char* text, alert_type type) {
  BAlert* alert = new BAlert(title, text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, type);
  alert->Go();
}

void WatchAlert(status_t status) {
  BAlert* alert =
      new BAlert("Err",
                 status == B_BAD_VALUE ? "A bad value was passed.  Node Monitoring disabled."
                                       : "Out of memory. Node Monitoring disabled.",
                 "Oh Well", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
  alert->Go();
}

// Empty when GetPathOnly fails; LoadConnectionList tests for this before it makes the folder.
std::string SessionsFolder() {
  std::string folder;
  if (!GetPathOnly(&folder)) return std::string();
  return folder + "/" + kSettingsFolder;
}

// A session file's name without ".ftp", or false for any other name.
bool SessionName(const char* file, std::string* name) {
  // The last dot decides: "a.b.ftp" gives "a.b", while "a.ftp.bak" and "a.FTP" are refused.
  const char* dot = strrchr(file, '.');
  if (dot == nullptr || strcmp(dot, ".ftp") != 0) return false;
  name->assign(file, (size_t)(dot - file));
  return true;
}

}  // namespace

// ---- ConWin ----

ConWin::ConWin(BRect centreOn, BWindow* target_)
    : BWindow(CentredOn(centreOn, 155, 106), "Ftp Sessions", B_TITLED_WINDOW, kFixedWindow),
      target(target_) {
  container = new BView(BRect(0, 0, 310, 212), "FtpConContainer", B_FOLLOW_ALL, B_WILL_DRAW);
  container->SetViewColor(kContainerColour);
  label = new BStringView(BRect(10, 5, 200, 20), "label1", "Connect To:");
  sessionList =
      new BListView(BRect(10, 25, 186, 202), "lvConnections", B_SINGLE_SELECTION_LIST,
                    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
  // A double click or Enter in the list sends the same code as the Connect button, so both take
  // one path in MessageReceived.
  sessionList->SetInvocationMessage(new BMessage(MSG_SESSION_CONNECT));
  scroller = new BScrollView("ScrollContainer", sessionList, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false,
                             true, B_FANCY_BORDER);
  connectButton = new BButton(BRect(210, 25, 300, 50), "bConnect", "Connect",
                              new BMessage(MSG_SESSION_CONNECT));
  newButton =
      new BButton(BRect(210, 60, 300, 85), "bNew", "New Connection", new BMessage(MSG_SESSION_NEW));
  editButton =
      new BButton(BRect(210, 95, 300, 120), "bEdit", "Edit", new BMessage(MSG_SESSION_EDIT));
  deleteButton =
      new BButton(BRect(210, 130, 300, 155), "bDelete", "Delete", new BMessage(MSG_SESSION_DELETE));
  cancelButton =
      new BButton(BRect(210, 165, 300, 190), "bCancel", "Cancel", new BMessage(MSG_SESSION_CANCEL));
  AddChild(container);
  container->AddChild(scroller);
  container->AddChild(connectButton);
  container->AddChild(newButton);
  container->AddChild(editButton);
  container->AddChild(deleteButton);
  container->AddChild(cancelButton);
  container->AddChild(label);
  // Filled before Show, which starts the window's thread: until then no message is handled, and a
  // folder notice waits in the queue.
  LoadConnectionList();
  Show();
  // From Show on, the window's own thread may be at work, so the views are touched only under the
  // lock.
  if (Lock()) {
    sessionList->MakeFocus(true);
    if (sessionList->CountItems() > 0) sessionList->Select(0);
    Unlock();
  }
}

// Runs while the child views still exist, since BWindow's destructor, which deletes them, comes
// afterwards. The list view would not delete its rows itself.
ConWin::~ConWin() { Clear(); }

void ConWin::LoadConnectionList() {
  const std::string folder = SessionsFolder();
  // A fresh account has no folder yet: made here, it can be watched, and
  // the first saved session shows up.
  if (!folder.empty()) mkdir(folder.c_str(), 0700);
  BDirectory directory(folder.c_str());
  // Watched before it is read, so that a session saved while the list is
  // read brings a notice (and the list is read again).
  node_ref node;
  status_t status = directory.InitCheck();
  if (status == B_OK) status = directory.GetNodeRef(&node);
  if (status == B_OK) status = watch_node(&node, B_WATCH_DIRECTORY, this);
  if (status != B_OK) WatchAlert(status);
  BEntry entry;
  char name[B_FILE_NAME_LENGTH];
  std::string session;
  while (directory.InitCheck() == B_OK && directory.GetNextEntry(&entry, false) == B_OK) {
    if (entry.GetName(name) == B_OK && SessionName(name, &session))
      sessionList->AddItem(new BStringItem(session.c_str(), 0, true));
  }
}

void ConWin::Clear() {
  // LoadConnectionList starts a watch each time, so the old one ends here before a reload.
  stop_watching(this);
  const int32 count = sessionList->CountItems();
  // MakeEmpty drops the pointers without deleting the rows. They are gathered first and deleted
  // last, so the list never holds a row that is already gone.
  std::vector<BListItem*> rows;
  for (int32 i = 0; i < count; i++) rows.push_back(sessionList->ItemAt(i));
  sessionList->MakeEmpty();
  for (BListItem* row : rows) delete row;
}

bool ConWin::SelectedSession(std::string* name) {
  // Without a selection CurrentSelection gives -1, ItemAt then gives null, and the cast passes the
  // null on to the test below.
  BStringItem* row =
      dynamic_cast<BStringItem*>(sessionList->ItemAt(sessionList->CurrentSelection(0)));
  if (row == nullptr) {
    Alert("Hey", "Please select a session first.", B_INFO_ALERT);
    return false;
  }
  *name = row->Text();
  return true;
}

void ConWin::MessageReceived(BMessage* message) {
  std::string name;
  switch (message->what) {
    case MSG_SESSION_CONNECT: {
      if (!SelectedSession(&name)) break;
      // The invoker takes ownership of the message and deletes it, so there is no delete here.
      BMessage* choice = new BMessage(MSG_FTP_SESSION);
      choice->AddString("session", (name + ".ftp").c_str());
      BInvoker invoker(choice, target);
      invoker.Invoke();
      // Quit ends the window and deletes it, so the choice has to be sent before, and no member
      // may be used after it.
      Quit();
      break;
    }
    case MSG_SESSION_CANCEL:
      Quit();
      break;
    case MSG_SESSION_NEW:
      // The editor shows itself and deletes itself when it closes, so no pointer is kept; a saved
      // session comes back as a folder notice.
      new FtpWin(Frame(), this, nullptr);
      break;
    case MSG_SESSION_EDIT:
      if (SelectedSession(&name)) new FtpWin(Frame(), this, (name + ".ftp").c_str());
      break;
    case MSG_SESSION_DELETE: {
      if (!SelectedSession(&name)) break;
      const std::string question = "Are you sure you want to delete the session: " + name + "?";
      BAlert* alert = new BAlert("Hey", question.c_str(), "Cancel", "Delete", nullptr,
                                 B_WIDTH_AS_USUAL, B_INFO_ALERT);
      // Go returns the index of the button, 0 for Cancel and 1 for Delete; any other result than 1
      // keeps the file.
      if (alert->Go() != 1) break;
      BEntry entry((SessionsFolder() + "/" + name + ".ftp").c_str());
      // The row is not taken out here. The folder notice rebuilds the list, so a file that could
      // not be removed keeps its row.
      entry.Remove();
      break;
    }
    // Any change in the folder rebuilds the whole list instead of patching one row; the selection
    // is not restored.
    case B_NODE_MONITOR:
      Clear();
      LoadConnectionList();
      break;
    default:
      BWindow::MessageReceived(message);
  }
}

// ---- FtpWin ----

namespace {

BTextControl* Field(const char* name, float top, const char* label, const char* text) {
  BTextControl* field = new BTextControl(BRect(10, top, 290, top + 20), name, label, text, nullptr);
  // One divider for all the fields makes their text areas start at the same place.
  field->SetDivider(75);
  return field;
}

}  // namespace

FtpWin::FtpWin(BRect centreOn, BWindow* parent_, const char* sessionFile)
    : BWindow(CentredOn(centreOn, 150, 106), "Ftp Connection", B_TITLED_WINDOW, kFixedWindow),
      parent(parent_) {
  container = new BView(BRect(0, 0, 300, 212), "FtpConContainer", B_FOLLOW_ALL, B_WILL_DRAW);
  container->SetViewColor(kContainerColour);
  warning =
      new BStringView(BRect(10, 105, 200, 125), "label6", "Warning! storing password is insecure.");
  sessionField = Field("text1", 10, "Session:", "");
  hostField = Field("text2", 30, "Host:", "");
  portField = Field("text3", 50, "Port:", "21");
  userField = Field("text4", 70, "User Name:", "");
  passwordField = Field("text5", 90, "Password:", "");
  // Hides the text on the screen only; SetFtpSetting still reads the real text from the field.
  passwordField->TextView()->HideTyping(true);
  remoteDirField = Field("text6", 130, "Remote Dir:", "");
  localDirField = Field("text7", 150, "Local Dir:", "");
  okButton = new BButton(BRect(60, 180, 145, 205), "bOK", "OK", new BMessage(MSG_SESSION_CONNECT));
  cancelButton =
      new BButton(BRect(160, 180, 240, 205), "bCancel", "Cancel", new BMessage(MSG_SESSION_CANCEL));
  AddChild(container);
  container->AddChild(warning);
  for (BView* view : {sessionField, hostField, portField, userField, passwordField, remoteDirField,
                      localDirField})
    container->AddChild(view);
  container->AddChild(okButton);
  container->AddChild(cancelButton);
  // Enter therefore saves the session, through the same checks as a click on OK.
  okButton->MakeDefault(true);
  if (sessionFile != nullptr) LoadFtpSettings(sessionFile);
  Show();
  if (Lock()) {
    sessionField->MakeFocus(true);
    Unlock();
  }
}

FtpWin::~FtpWin() = default;

void FtpWin::LoadFtpSettings(const char* sessionFile) {
  const std::string file = sessionFile;
  // Cuts at the last dot, as SessionName does, so "my.host.ftp" shows as "my.host".
  const size_t dot = file.rfind('.');
  sessionField->SetText((dot == std::string::npos ? file : file.substr(0, dot)).c_str());
  // The index is the link between field and value: 0 is the host, 1 the port, and so on.
  // SetFtpSetting uses the same order, and a change in only one of them would save values under
  // the wrong key.
  BTextControl* fields[6] = {hostField,     portField,      userField,
                             passwordField, remoteDirField, localDirField};
  FtpSessionFields values;
  // The present texts go in first, so a value that the load does not set, such as the port's "21",
  // comes back unchanged.
  for (int i = 0; i < 6; i++) values.values[i] = fields[i]->Text();
  LoadFtpSessionFields(sessionFile, &values);
  for (int i = 0; i < 6; i++) fields[i]->SetText(values.values[i].c_str());
}

// Makes no checks itself; MessageReceived calls _Refusal first. The file is chosen by the name now
// in the Session field, so changing the name while editing writes a session of that name and
// leaves the earlier file in place.
bool FtpWin::SetFtpSetting() {
  BTextControl* fields[6] = {hostField,     portField,      userField,
                             passwordField, remoteDirField, localDirField};
  FtpSessionFields values;
  for (int i = 0; i < 6; i++) values.values[i] = fields[i]->Text();
  return WriteFtpSession(sessionField->Text(), values);
}

// Checks in three passes, empty fields, then the name, then the line rule, and stops at the first
// fault, so the user sees one alert at a time. The password and the two folders may stay empty.
BTextControl* FtpWin::_Refusal() {
  struct Required {
    BTextControl* field;
    const char* text;
  } const required[] = {
      {sessionField, "You must assign a session name to this connection."},
      {hostField, "You must assign a host to this connection."},
      {portField, "You must assign a port to this connection."},
      {userField, "You must assign a user name to this connection."},
  };
  for (const Required& r : required) {
    if (r.field->Text()[0] != '\0') continue;
    Alert("Info", r.text, B_WARNING_ALERT);
    return r.field;
  }
  if (!IsValidSessionName(sessionField->Text())) {
    Alert("Info",
          "The session name must not begin with \".\" or hold \"/\" or control characters, and "
          "must be at most 200 bytes long.",
          B_WARNING_ALERT);
    return sessionField;
  }
  // The session field is left out because IsValidSessionName has already judged it.
  for (BTextControl* field :
       {hostField, portField, userField, passwordField, remoteDirField, localDirField}) {
    if (IsValidSessionValue(field->Text())) continue;
    Alert("Info", "A value must fit on one line.", B_WARNING_ALERT);
    return field;
  }
  return nullptr;
}

void FtpWin::MessageReceived(BMessage* message) {
  switch (message->what) {
    case MSG_SESSION_CONNECT: {
      BTextControl* refused = _Refusal();
      if (refused != nullptr) {
        refused->MakeFocus(true);
        break;
      }
      // A failed save leaves the window open with everything typed still in it, so the user can
      // try again.
      if (!SetFtpSetting()) {
        Alert("Info", "The session could not be saved.", B_WARNING_ALERT);
        break;
      }
      Quit();
      break;
    }
    case MSG_SESSION_CANCEL:
      Quit();
      break;
    default:
      BWindow::MessageReceived(message);
  }
}
