// How the panes start operation windows and open the program's viewer, the
// operation codes they share with the operation windows, and the in-memory
// table of FTP passwords that operation messages name by key.
//
// The panes sit below the transfers library: a pane or the folder tree asks
// StartOperation for a window, and the transfers library installs the
// function that makes one (the application and the tests call its install
// function). The starter copies what it keeps; the caller keeps ownership
// of the message. All of it is thread-safe.
//
// Operation messages never carry a password: "Password" holds a key that
// StoreCredential gave, and only this process can turn it back.
#pragma once

#include <Rect.h>
#include <SupportDefs.h>

#include <string>

class BHandler;
class BMessage;

// Rows of an FTP pane (a download when they reach a local pane).
const uint32 MSG_FTP_ITEMS = 604;
// Delete or trash the "refs".
const uint32 MSG_DELETE_ITEMS = 606;
// An upload's window tells the pane that started it that it has ended
// ("FtpPath": the remote folder it uploaded into), so that an FTP pane
// lists what arrived.
const uint32 MSG_UPLOAD_ENDED = 619;

typedef void (*OperationStarter)(BRect frame, const char* title, const char* destination,
                                 const BMessage* message, BHandler* handler);

// Installs the starter (null removes it).
void SetOperationStarter(OperationStarter starter);
// Calls the installed starter; false when none is installed (nothing
// happens then).
bool StartOperation(BRect frame, const char* title, const char* destination,
                    const BMessage* message, BHandler* handler);

// The viewer lives in the application above the panes, which installs the
// function that opens a file in it (null removes it).
typedef void (*ListerOpener)(BRect frame, const char* path);
void SetListerOpener(ListerOpener opener);
// Calls the installed opener; false when none is installed.
bool OpenInLister(BRect frame, const char* path);

// Keeps the password and returns the key that stands for it (the same key
// for the same password).
std::string StoreCredential(const char* password);
// The password of a key; false for a key this process never gave.
bool FindCredential(const char* key, std::string* password);
