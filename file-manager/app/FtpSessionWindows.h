// The FTP session windows: ConWin ("Ftp Sessions") lists the saved
// sessions of the settings folder, hands the chosen one to its target
// window as MSG_FTP_SESSION ("session" = <name>.ftp) and deletes sessions;
// FtpWin ("Ftp Connection") creates or edits one session file.
//
// Both are ordinary windows that delete themselves when they quit; the
// constructors show them. The sessions window follows the settings folder
// through the node monitor; the editor writes through WriteFtpSession
// (mode 0600, password encrypted) and refuses, with an "Info" alert and
// the focus in the field, empty required fields, names that cannot be
// file names and values that do not fit on one line.
#pragma once

#include <Window.h>

class BButton;
class BListView;
class BScrollView;
class BStringView;
class BTextControl;

const uint32 MSG_SESSION_CONNECT = 203;
const uint32 MSG_SESSION_CANCEL = 204;
const uint32 MSG_SESSION_NEW = 205;
const uint32 MSG_SESSION_EDIT = 206;
const uint32 MSG_SESSION_DELETE = 207;

class ConWin : public BWindow {
 public:
  // Centred on `centreOn`; `target` (not owned) receives the choice.
  ConWin(BRect centreOn, BWindow* target);
  ~ConWin() override;

  void MessageReceived(BMessage* message) override;
  // Fills the list from the settings folder (rows in folder order) and
  // watches the folder; "Err" alerts when it cannot be watched.
  void LoadConnectionList();
  // Ends the watch and empties the list.
  void Clear();

 private:
  // The selected session's name, or false after the "Hey" alert.
  bool SelectedSession(std::string* name);

  BView* container;
  BStringView* label;
  BListView* sessionList;
  BScrollView* scroller;
  BButton* connectButton;
  BButton* newButton;
  BButton* editButton;
  BButton* deleteButton;
  BButton* cancelButton;
  BWindow* target;
};

class FtpWin : public BWindow {
 public:
  // `sessionFile` null for a new session, else <name>.ftp, whose values
  // are loaded; `parent` is kept, not used.
  FtpWin(BRect centreOn, BWindow* parent, const char* sessionFile);
  ~FtpWin() override;

  void MessageReceived(BMessage* message) override;
  void LoadFtpSettings(const char* sessionFile);
  // Writes the six keys of the session named in the Session field; false
  // when nothing (or not all) could be written.
  bool SetFtpSetting();
  BWindow* Parent() const { return parent; }

 private:
  // The first field that cannot be saved, after its alert; null when all
  // can.
  BTextControl* _Refusal();

  BView* container;
  BStringView* warning;
  BTextControl* sessionField;
  BTextControl* hostField;
  BTextControl* portField;
  BTextControl* userField;
  BTextControl* passwordField;
  BTextControl* remoteDirField;
  BTextControl* localDirField;
  BButton* okButton;
  BButton* cancelButton;
  BWindow* parent;
};
