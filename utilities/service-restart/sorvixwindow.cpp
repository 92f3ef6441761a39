// The windowed restart tool's main window and its list item.
#include "sorvixwindow.h"

#include "monitor.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <ProcessTable.h>
#include <RadioButton.h>
#include <ScrollView.h>

namespace sorvix {
namespace {

// Builds the main window and turns its controls into calls of the service procedures.
// MessageReceived first offers a message to HandleStep, which does the actual stops and launches,
// then compares it with the pop-up codes, and last handles the controls' own messages. A press of
// Reset, Kill or Launch only posts step messages, which come back through the same MessageReceived
// one at a time. The server list, the disabled pop-up items and the enabled state of the buttons
// are kept in step by hand in the handlers, so a change to one of them has to consider the others.
const rgb_color kGrey = {216, 216, 216, 255};
const char kHomePage[] = "http://sorvix.example.invalid/";

// One code per pop-up item, in the order of the first ten kServices rows. The index at which a
// code is found also picks the service row and the pop-up item.
const uint32 kPopUpCodes[kServerCount] = {'pdeb', 'pinp', 'psys', 'pmda', 'padd',
                                          'pprt', 'paud', 'pmid', 'pnet', 'pmal'};

void StopService(Service service) { Stop(service); }

BButton* GreyButton(BRect frame, const char* name, const char* label, uint32 what) {
  BButton* button = new BButton(frame, name, label, new BMessage(what));
  button->ResizeToPreferred();
  button->SetViewColor(kGrey);
  return button;
}

}  // namespace

SorvixView::SorvixView(BRect frame, const char* name)
    : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}

void SorvixView::AttachedToWindow() { SetViewColor(kGrey); }

void SorvixView::Draw(BRect) {}

ServerItem::ServerItem(const char* label, int32 number)
    : BListItem(0, true), fLabel(label), fNumber(number) {}

// The selection colour is filled whenever the item is selected, while an unselected item clears
// its frame only when a complete redraw is asked for. The text's baseline lies 2 pixels above the
// bottom of the frame.
void ServerItem::DrawItem(BView* owner, BRect frame, bool complete) {
  owner->SetDrawingMode(B_OP_ALPHA);
  if (IsSelected()) {
    owner->SetHighColor(203, 203, 255, 255);
    owner->FillRect(frame);
  } else if (complete) {
    owner->SetHighColor(owner->ViewColor());
    owner->FillRect(frame);
  }
  owner->SetHighColor(0, 0, 0, 255);
  owner->DrawString(fLabel.c_str(), BPoint(frame.left + 4, frame.bottom - 2));
}

// No radio button or check box is on at first, so the pop-up field, Delete and the three action
// buttons all start disabled and are enabled from MessageReceived. The child views belong to the
// window's view tree; the members are plain pointers into it for the handlers.
SorvixWindow::SorvixWindow(BRect frame)
    : BWindow(frame, "Sorvix 2.0", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
              B_CURRENT_WORKSPACE) {
  BMenuBar* bar = new BMenuBar(BRect(0, 0, Bounds().Width(), 18), "MenuBar");
  BMenu* file = new BMenu("File");
  file->AddItem(new BMenuItem("System Services...", new BMessage('syss')));
  file->AddItem(new BMenuItem("System Info...", new BMessage('sysi')));
  file->AddSeparatorItem();
  file->AddItem(new BMenuItem("Instant shutdown", new BMessage('mqsh')));
  file->AddSeparatorItem();
  file->AddItem(new BMenuItem("Visit homepage...", new BMessage('home')));
  file->AddItem(new BMenuItem("About Sorvix...", new BMessage('bout')));
  file->AddSeparatorItem();
  file->AddItem(new BMenuItem("Quit", new BMessage('quit')));
  bar->AddItem(file);
  BMenu* reset = new BMenu("Reset");
  // The items of this menu send step codes that HandleStep takes directly, without PostSteps and
  // regardless of what is checked in the window.
  reset->AddItem(new BMenuItem("System", new BMessage('rsys')));
  reset->AddSeparatorItem();
  reset->AddItem(new BMenuItem("Desktop", new BMessage('rdsk')));
  reset->AddItem(new BMenuItem("Networking    ", new BMessage('rnet')));
  reset->AddItem(new BMenuItem("Media", new BMessage('rmda')));
  reset->AddSeparatorItem();
  reset->AddItem(new BMenuItem("Environment", new BMessage('renv')));
  bar->AddItem(reset);
  AddChild(bar);

  BRect bounds = Bounds();
  bounds.top = 19;
  SorvixView* root = new SorvixView(bounds, "SorvixView");
  AddChild(root);

  BBox* services = new BBox(BRect(10, 13, 279, 85));
  services->SetLabel("Services");
  root->AddChild(services);
  fAllServers =
      new BRadioButton(BRect(20, 20, 120, 40), "RadioServers", "All Servers", new BMessage('rsrv'));
  fCustomServers = new BRadioButton(BRect(20, 40, 120, 60), "RadioCustom", "Custom Servers",
                                    new BMessage('rcst'));
  fTracker =
      new BCheckBox(BRect(160, 20, 250, 40), "CheckTracker", "Tracker", new BMessage('ctrk'));
  fDeskbar =
      new BCheckBox(BRect(160, 40, 250, 60), "CheckDeskbar", "Deskbar", new BMessage('cdsb'));
  services->AddChild(fAllServers);
  services->AddChild(fCustomServers);
  services->AddChild(fTracker);
  services->AddChild(fDeskbar);

  BBox* servers = new BBox(BRect(10, 98, 279, 220));
  servers->SetLabel("Servers");
  root->AddChild(servers);
  fList = new BListView(BRect(20, 24, 115, 104), "ServersList", B_SINGLE_SELECTION_LIST);
  // Selection changes arrive as 'lsel', which keeps Delete enabled only while an item is selected.
  fList->SetSelectionMessage(new BMessage('lsel'));
  servers->AddChild(new BScrollView("SeversView", fList, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false,
                                    true, B_FANCY_BORDER));
  fPopUp = new BPopUpMenu("Debug Server", true, true);
  // Items are added in row order, so item i is server number i + 1; the handlers for adding and
  // deleting rely on this.
  for (int32 i = 0; i < kServerCount; i++)
    fPopUp->AddItem(new BMenuItem(kServices[i].popUpLabel, new BMessage(kPopUpCodes[i])));
  // Wide enough to show the pop-up's box: at 5 pixels wide with the box
  // 67 pixels in, the field would show nothing.
  fField = new BMenuField(BRect(160, 22, 255, 42), "ServersMenu", nullptr, fPopUp);
  fField->SetDivider(0);
  fField->SetEnabled(false);
  servers->AddChild(fField);
  fDelete = new BButton(BRect(165, 60, 180, 80), "DeleteButton", "Delete", new BMessage('bdel'));
  fDelete->ResizeToPreferred();
  fDelete->SetEnabled(false);
  servers->AddChild(fDelete);

  fReset = GreyButton(BRect(17, 231, 100, 270), "ResetButton", "Reset", 'bres');
  fKill = GreyButton(BRect(107, 231, 190, 270), "KillButton", "Kill", 'bkll');
  fLaunch = GreyButton(BRect(197, 231, 270, 270), "LaunchButton", "Launch", 'blnc');
  for (BButton* button : {fReset, fKill, fLaunch}) {
    button->SetEnabled(false);
    root->AddChild(button);
  }
}

SorvixWindow::~SorvixWindow() {
  // Removing from the end keeps the remaining indexes valid. RemoveItem hands the item back to be
  // deleted, and the list view still exists here because the base class takes the view tree down
  // only after this body has run.
  for (int32 i = fList->CountItems() - 1; i >= 0; i--) delete fList->RemoveItem(i);
}

// Posts one message for each control that is on, so each step gets its own turn of the message
// loop, in the order Tracker, Deskbar, servers. With Tracker and All Servers on, Reset posts
// 'rest' and then 'ress'. The radio buttons share a parent and exclude each other, so at most one
// of the last two codes is posted; with nothing on, nothing is.
void SorvixWindow::PostSteps(uint32 tracker, uint32 deskbar, uint32 all, uint32 custom) {
  if (fTracker->Value() == B_CONTROL_ON) PostMessage(tracker);
  if (fDeskbar->Value() == B_CONTROL_ON) PostMessage(deskbar);
  if (fAllServers->Value() == B_CONTROL_ON) PostMessage(all);
  if (fCustomServers->Value() == B_CONTROL_ON) PostMessage(custom);
}

void SorvixWindow::SetActions(bool enabled) {
  fReset->SetEnabled(enabled);
  fKill->SetEnabled(enabled);
  fLaunch->SetEnabled(enabled);
}

void SorvixWindow::EnableAllPopUpItems() {
  for (int32 i = 0; i < fPopUp->CountItems(); i++) fPopUp->ItemAt(i)->SetEnabled(true);
}

// The list holds each server at most once (its pop-up item is disabled
// while it is listed).
void SorvixWindow::ForEachListed(void (*action)(Service)) {
  for (int32 i = 0; i < fList->CountItems(); i++) {
    const ServerItem* item = static_cast<const ServerItem*>(fList->ItemAt(i));
    // Items are created only from the ten server rows, so their numbers are 1 to 10 and the lookup
    // cannot yield kServiceCount.
    action(ServerByNumber(item->Number()));
  }
}

// The steps a button press is split into, and the Reset menu.
bool SorvixWindow::HandleStep(uint32 what) {
  // The result tells MessageReceived whether the code was a step. A new step must return true, or
  // the message would be looked up again among the other codes.
  switch (what) {
    case 'rest':
      Stop(kTracker);
      Wait(kShortWait);
      Launch(kTracker);
      Beep();
      return true;
    case 'resd':
      Stop(kDeskbar);
      Wait(kShortWait);
      Launch(kDeskbar);
      return true;
    case 'ress':
      StopAllServers();
      StandardStart();
      return true;
    case 'resc':
      ForEachListed(StopService);
      StandardStart();
      return true;
    case 'kllt':
      Stop(kTracker);
      return true;
    case 'klld':
      Stop(kDeskbar);
      return true;
    case 'klls':
      StopAllServers();
      return true;
    case 'kllc':
      ForEachListed(StopService);
      return true;
    case 'lnct':
      Launch(kTracker);
      return true;
    case 'lncd':
      Launch(kDeskbar);
      return true;
    case 'lncs':
      StandardStart();
      return true;
    case 'lncc':
      // StartServer rather than Launch, so that a listed input server is waited for and a listed
      // media server is followed by its wait. The servers are handled in the order they were
      // added.
      ForEachListed(StartServer);
      return true;
    case 'rsys':
      ResetSystem();
      return true;
    case 'rdsk':
      Stop(kTracker);
      Stop(kDeskbar);
      // Both programs are stopped before one shared wait of 0.5 s, whereas the steps 'rest' and
      // 'resd' each wait 0.5 s between their own stop and launch.
      Wait(kShortWait);
      Launch(kTracker);
      Launch(kDeskbar);
      return true;
    case 'rnet':
      ResetNetworking();
      return true;
    case 'rmda':
      StopMedia();
      StartMedia();
      return true;
    case 'renv':
      RunShell(kSetupEnvironment);
      return true;
    default:
      return false;
  }
}

void SorvixWindow::MessageReceived(BMessage* message) {
  const uint32 what = message->what;
  if (HandleStep(what)) return;
  // A server chosen from the pop-up joins the list. 'psys' is found at i = 2, so the Syslog Daemon
  // is added with number 3 and pop-up item 2 is disabled, which keeps it from being added twice.
  for (int32 i = 0; i < kServerCount; i++) {
    if (what != kPopUpCodes[i]) continue;
    fList->AddItem(new ServerItem(kServices[i].listLabel, kServices[i].number));
    SetActions(true);
    fPopUp->ItemAt(i)->SetEnabled(false);
    return;
  }
  switch (what) {
    case 'bres':
      PostSteps('rest', 'resd', 'ress', 'resc');
      break;
    case 'bkll':
      PostSteps('kllt', 'klld', 'klls', 'kllc');
      break;
    case 'blnc':
      PostSteps('lnct', 'lncd', 'lncs', 'lncc');
      break;
    case 'rsrv':
      fField->SetEnabled(false);
      fDelete->SetEnabled(false);
      SetActions(true);
      // Emptying the list has to go together with enabling every pop-up item, or a server no
      // longer listed could not be chosen again.
      for (int32 i = fList->CountItems() - 1; i >= 0; i--) delete fList->RemoveItem(i);
      EnableAllPopUpItems();
      break;
    case 'rcst':
      fField->SetEnabled(true);
      // With neither desktop program checked, the actions stay off until a server is picked or a
      // box is checked.
      if (fTracker->Value() != B_CONTROL_ON && fDeskbar->Value() != B_CONTROL_ON) SetActions(false);
      break;
    case 'ctrk':
    case 'cdsb': {
      BCheckBox* toggled = what == 'ctrk' ? fTracker : fDeskbar;
      BCheckBox* other = what == 'ctrk' ? fDeskbar : fTracker;
      if (toggled->Value() == B_CONTROL_ON)
        SetActions(true);
      else if (other->Value() != B_CONTROL_ON && fAllServers->Value() != B_CONTROL_ON)
        SetActions(false);
      break;
    }
    case 'lsel':
      fDelete->SetEnabled(fList->CurrentSelection() >= 0);
      break;
    case 'bdel': {
      const int32 selected = fList->CurrentSelection();
      // A negative index means that nothing is selected, and the list is left alone.
      if (selected < 0) break;
      ServerItem* item = static_cast<ServerItem*>(fList->RemoveItem(selected));
      // Numbers start at 1 and pop-up items at 0: deleting the Mail Daemon, number 10, enables
      // item 9. The number has to be read before the item is deleted.
      fPopUp->ItemAt(item->Number() - 1)->SetEnabled(true);
      delete item;
      if (fList->IsEmpty()) PostMessage('lemp');
      break;
    }
    case 'lemp':
      // An empty list turns the actions off only when nothing else is chosen to act on.
      if (fTracker->Value() != B_CONTROL_ON && fDeskbar->Value() != B_CONTROL_ON &&
          fAllServers->Value() != B_CONTROL_ON) {
        fDelete->SetEnabled(false);
        SetActions(false);
      }
      EnableAllPopUpItems();
      break;
    case 'syss':
      // Only the frame is kept. No pointer to the window is stored, so each choice of the menu
      // item opens another one.
      fMonitorFrame = BRect(435, 379, 724, 729);
      new ServicesWindow(fMonitorFrame);
      break;
    case 'sysi':
      fInfoFrame = BRect(385, 402, 624, 673);
      new SysInfoWindow(fInfoFrame);
      break;
    case 'mqsh': {
      BAlert* alert =
          new BAlert("ShutdownAlert",
                     "\nSorvix 2.0\n\nThis will close Sorvix and render your computer "
                     "ready to shutdown.\nSave your work before proceding.\n",
                     "Ok", "Cancel", nullptr, B_WIDTH_AS_USUAL, B_EVEN_SPACING, B_WARNING_ALERT);
      // Go blocks until a button is pressed and returns its index, so 0 is Ok, and Cancel leaves
      // everything running.
      if (alert->Go() == 0) PostMessage('qsht');
      break;
    }
    case 'qsht':
      // The services are stopped before the quit message is posted to the application.
      InstantShutdown();
      QuitRequested();
      break;
    case 'home': {
      const char* args[] = {kHomePage};
      platform::process_table()->Launch(kBrowserSignature, 1, args);
      break;
    }
    case 'bout':
      // The about window is opened by the application, in its AboutRequested.
      if (be_app != nullptr) be_app->PostMessage(B_ABOUT_REQUESTED);
      break;
    case 'quit':
      QuitRequested();
      break;
    default:
      BWindow::MessageReceived(message);
  }
}

bool SorvixWindow::QuitRequested() {
  // Closing the main window ends the whole tool. The menu's Quit and the instant shutdown call
  // this directly, so the message to the application is what makes them quit.
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

}  // namespace sorvix
