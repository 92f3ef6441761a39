// BRoster: opening files and starting programs for the suite's programs.
//
// Launch(ref) opens the entry: an executable regular file is started, any
// other entry is handed to the desktop's opener (the program named by
// SUITE_OPENER, else "xdg-open", looked up in PATH), which opens it with
// the user's preferred application. Processes are started with an argument
// vector, never through a shell; a path is always passed whole and
// absolute, so a name beginning with "-" cannot turn into an option. The
// started process runs on its own (it is reaped when it ends); `team` gets
// its process id.
//
// The platform's own programs have desktop stand-ins (one table,
// kStandIns in Roster.cpp): Tracker is the desktop's file browser
// (SUITE_FILE_BROWSER, else "xdg-open"), StyledEdit its text editor
// (SUITE_TEXT_EDITOR, else "xdg-open"). They are reached by signature, or
// by the ref of their literal path ("/boot/beos/system/Tracker",
// "/boot/apps/StyledEdit", which the storage kit maps into the suite's
// launcher folder) when no executable of that name lies there; they get
// the arguments given, and a document is opened with them. Given none,
// the file browser opens the user's home folder (HOME, else the password
// entry's), and the text editor needs a program of its own: the opener
// alone opens nothing.
//
// Failures: B_BAD_VALUE (null ref, negative argc), B_NO_INIT (refs cannot
// be resolved: no storage kit linked), the ref's resolution error
// (B_ENTRY_NOT_FOUND ...), B_LAUNCH_FAILED_APP_NOT_FOUND (the opener,
// stand-in or program cannot be found or run; the text editor given no
// document and named by no program; any other signature: the suite's
// programs by signature are not known yet), B_ENTRY_NOT_FOUND too for the
// file browser given nothing when no home folder is known.
//
// Which programs run comes from the per-user registry of the suite's
// programs (AppRegistry.h): IsRunning, TeamFor and GetAppList need no
// BApplication; the desktop's file browser counts as the Tracker. Watching
// sends B_SOME_APP_LAUNCHED / B_SOME_APP_QUIT ("be:signature", "be:team")
// for the kinds of the mask; programs of other processes send no
// activation notices.
//
// Tests set a recorder (AppHooks.h, platform/testing): no process starts.
// Thread-safe.
#pragma once

#include <OS.h>

#include <vector>

class BMessage;
class BMessenger;
struct entry_ref;

enum {
  B_REQUEST_LAUNCHED = 0x00000001,
  B_REQUEST_QUIT = 0x00000002,
  B_REQUEST_ACTIVATED = 0x00000004
};

class BRoster {
 public:
  BRoster();

  // The initial message is not delivered (outside programs cannot take it).
  status_t Launch(const entry_ref* ref, const BMessage* initialMessage = nullptr,
                  team_id* team = nullptr) const;
  // An executable gets the arguments after its own path; a document is
  // opened and the arguments are not used.
  status_t Launch(const entry_ref* ref, int argc, const char* const* args,
                  team_id* team = nullptr) const;
  status_t Launch(const char* mimeType, BMessage* initialMessage = nullptr,
                  team_id* team = nullptr) const;
  status_t Launch(const char* mimeType, int argc, const char* const* args,
                  team_id* team = nullptr) const;

  bool IsRunning(const char* signature) const;
  // The team running `signature`, or -1.
  team_id TeamFor(const char* signature) const;
  // Appends the teams of the running programs (of `signature`), in
  // ascending order.
  void GetAppList(std::vector<team_id>* teams) const;
  void GetAppList(const char* signature, std::vector<team_id>* teams) const;
  // B_BAD_VALUE for an invalid target or a mask without any kind.
  status_t StartWatching(const BMessenger& target,
                         uint32 eventMask = B_REQUEST_LAUNCHED | B_REQUEST_QUIT) const;
  status_t StopWatching(const BMessenger& target) const;
};

extern const BRoster* be_roster;
