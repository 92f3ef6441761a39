// Opening the Terminal in a pane's folder: the shell profile snippet that
// changes into $FOLDER_PATH, finding the Terminal program, and starting it
// as a new team with FOLDER_PATH in its environment.
//
// The Terminal ("application/x-vnd.be-shel") is the suite's launcher at
// "/boot/beos/apps/Terminal" (the storage kit maps it into the launcher
// folder); it opens the desktop's terminal emulator running a login shell
// ("/bin/sh -l"), which reads the profile.
//
// Everything runs on the main window's thread; the alerts are modal. No
// reference to a started Terminal is kept.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class DirView;

extern const char kTerminalSignature[];
// The profile lines: the six that move a shell into FOLDER_PATH, or home
// when it is empty, inside a guard that runs them only when FOLDER_PATH is
// set at all, so that login shells we did not start stay where they are.
extern const char kProfileSnippet[];
// The six lines without the guard, as earlier versions wrote them.
extern const char kUnguardedProfileSnippet[];
// The largest profile read; a larger one is left alone.
extern const size_t kProfileLimit;

// Adds the snippet to the user folder's ".profile" (made when missing)
// unless the file holds it byte for byte already: at the end, after a line
// feed when the file does not end in one; in place of the unguarded six
// lines when it holds those; in place of a piece of either that ends the
// file (an earlier write cut short). The new profile replaces the old whole
// through a safe save, so a full disk leaves the old one; a linked profile
// is written through its link. Anything but a regular file, or one above
// kProfileLimit, is left alone with a message on stderr (the Terminal then
// starts in the shell's own folder). Returns whether the profile holds the
// snippet afterwards.
bool SetupTerminal();

// The path of the application file of a signature: B_BAD_VALUE for an
// invalid signature or a file whose own signature differs (case counts),
// B_ENTRY_NOT_FOUND when no program has it.
status_t get_app_from_sig(const char* signature, std::string* pathOut);
// Whether the path names a file that opens for reading.
bool valid_file(const char* path);
// The Terminal's argument vector: its path, "/bin/sh", "-l". False, after
// the alert "Couldn't locate the terminal", when there is no Terminal.
bool configure_argv(std::string argv[3]);
// `environment` with `entry` ("NAME=value") in place of any entry of the
// same name (so an inherited FOLDER_PATH cannot win), added at the end.
std::vector<std::string> my_putenv(const char* const* environment, const char* entry);
// Starts the Terminal with FOLDER_PATH = folder in this process's
// environment: 1 when started, -1 after the alert "Couldn't launch the
// terminal".
int32 LaunchTerminal(int argc, const char** argv, const char* folder);
// Codes MSG_OPEN_TERMINAL (the list's folder) and MSG_OPEN_TERMINAL_AT
// (`atItem`: the first marked row's path, else the selected row's) on the
// focused pane's list; nothing when `list` is null.
void OpenTerminal(DirView* list, bool atItem);
