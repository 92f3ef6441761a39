// The about window "About Mazlo Deluxe": pages through the help texts, the
// 'TEXT' resources numbered from 128 of the help table beside the program,
// showing each resource's name as the title.
#pragma once

#include <Messenger.h>
#include <Resources.h>
#include <Window.h>

#include <string>

class BStringView;
class HelpTextView;
class StringControl;

const type_code kHelpTextType = 'TEXT';
const int32 kFirstHelpPage = 128;
extern const char* const kHelpFileName;  // "Pelk Help", beside the program

// Reads the help table at path into resources: B_OK, or the failure of
// opening or parsing it (the table is then empty).
status_t LoadHelpTable(const char* path, BResources* resources);
// The number of consecutive 'TEXT' resources from 128 upward.
int16 CountHelpPages(const BResources& resources);

// "About Mazlo Deluxe" asked for (on the application's thread): the open
// about window, named by *open, comes to the front; with none open, one
// opens on the first page, 50 pixels right of and below the game window's
// frame, and *open names it. app gets "rmAw" when it closes and then
// clears *open.
void RequestAboutWindow(BMessenger* open, BRect gameFrame, const char* helpPath, BMessenger app);

class PelkAboutWindow : public BWindow {
 public:
  // Opens on page (0 first) of count pages, read from the help table at
  // helpPath (a missing table shows the empty "Help" page). app gets "rmAw"
  // when the window closes.
  PelkAboutWindow(BPoint where, int16 page, int16 count, const char* helpPath, BMessenger app);

  bool QuitRequested() override;
  // "nexH" and "preH" turn the page, wrapping at both ends.
  void DispatchMessage(BMessage* message, BHandler* handler) override;
  void DisplayCurrentPage();
  int16 Page() const { return fPage; }
  // The text of the page shown.
  const char* PageText() const;

 private:
  int16 fPage;
  int16 fCount;
  BResources fHelp;
  BMessenger fApp;
  BStringView* fTitle;
  HelpTextView* fText;
};
