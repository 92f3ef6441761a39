// The windowed restart tool's main window: choices of what to act on
// (Tracker, Deskbar, all servers or a custom list of servers), the Reset,
// Kill and Launch buttons, and the File and Reset menus. A button press is
// split into one step message per chosen item, posted to the window and
// handled one after another; every step blocks the window's thread while
// its waits and shell commands run.
#pragma once

#include "services.h"

#include <ListItem.h>
#include <View.h>
#include <Window.h>

#include <string>

class BButton;
class BCheckBox;
class BListView;
class BMenuField;
class BPopUpMenu;
class BRadioButton;

namespace sorvix {

// The root view of the tool's windows: grey, draws nothing itself.
class SorvixView : public BView {
 public:
  SorvixView(BRect frame, const char* name);
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
};

class ServerItem : public BListItem {
 public:
  ServerItem(const char* label, int32 number);
  void DrawItem(BView* owner, BRect frame, bool complete) override;
  const std::string& Label() const { return fLabel; }
  int32 Number() const { return fNumber; }

 private:
  std::string fLabel;
  int32 fNumber;
};

class SorvixWindow : public BWindow {
 public:
  explicit SorvixWindow(BRect frame);
  // Deletes the listed items (the list does not own them).
  ~SorvixWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;

  // The frame remembered for the monitor window the File menu opens.
  BRect MonitorFrame() const { return fMonitorFrame; }

 private:
  void PostSteps(uint32 tracker, uint32 deskbar, uint32 all, uint32 custom);
  void SetActions(bool enabled);
  void EnableAllPopUpItems();
  void ForEachListed(void (*action)(Service));
  bool HandleStep(uint32 what);

  BRect fMonitorFrame;
  BRect fInfoFrame;
  BRadioButton* fAllServers;
  BRadioButton* fCustomServers;
  BCheckBox* fTracker;
  BCheckBox* fDeskbar;
  BListView* fList;
  BPopUpMenu* fPopUp;
  BMenuField* fField;
  BButton* fDelete;
  BButton* fReset;
  BButton* fKill;
  BButton* fLaunch;
};

}  // namespace sorvix
