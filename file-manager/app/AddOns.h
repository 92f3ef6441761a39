// The file manager's "Add-Ons" menu: one item per entry of the "Tracker"
// subfolder of each add-on folder (the system's, then the user's), and
// running the chosen add-on's process_refs on the focused pane.
//
// The item's label is the add-on's file name and the only link back to
// the file. Menu and look-up search the same folders in the same order, so
// a name found in both runs the system folder's add-on. Nothing is cached:
// every run looks the file up and loads it again (a loaded add-on is never
// unloaded). Missing files, objects that cannot be loaded and objects
// without process_refs are passed over without a message.
//
// Everything runs on the main window's thread with the window locked; the
// add-on runs there too and the window handles nothing else until it
// returns.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class BMenu;
class BMessage;
class DirView;

// The add-on folders in search order (native paths): a folder that cannot
// be looked up is left out, and the user folder when it is the system one.
std::vector<std::string> AddOnFolders();

// Appends an item (code MSG_ADD_ON) per entry of folder + "/Tracker", in
// directory order, links and subfolders included; "MakeArchive" gets the
// shortcut Command-A. A folder that cannot be opened adds nothing.
void GetAddons(const char* folder, BMenu* menu);
// GetAddons for every add-on folder: the filling of the "Add-Ons" menu.
void FillAddOnsMenu(BMenu* menu);

// Whether folder + "/Tracker/" + name exists (links followed); `pathOut`
// then gets its full path (a link's target), else the tried path.
bool TestAddOnPath(const char* name, const char* folder, std::string* pathOut);
// The first add-on folder holding `name`.
bool FindAddOnPath(const char* name, std::string* pathOut);

// Code MSG_ADD_ON from a menu item ("source"): runs the add-on of the
// item's label on `list` (the focused pane's, null when none has the
// focus) with the list's folder and its operation message of the marked,
// else selected, rows. Without such rows it warns "Please select an item
// first" and does not call the add-on. An FTP pane's folder is handed as
// an empty ref.
void RunAddOn(BMessage* message, DirView* list);
