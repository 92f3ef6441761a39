// Scripting another program: property specifiers on a request, messengers
// carried in messages, and a request sent to a program by its signature
// that waits for the program's reply (BMessenger::SendMessage with a
// reply; the program answers with BMessage::SendReply).
//
// Programs are reached in this process: a program (or a test's stand-in
// of an outside program) answers under its signature once it is
// registered. A signature nobody answers fails at once with
// B_BAD_PORT_ID, as a program that is not running would.
//
// Thread-safe.
#pragma once

#include <Message.h>
#include <Messenger.h>
#include <OS.h>

namespace scripting {

// Specifiers, outermost last, as the request names them: "Messenger", then
// "View" 0, "View" 0, "Window" 0 asks for the messenger of view 0 of view 0
// of window 0. index -1: a direct specifier (no index).
status_t AddSpecifier(BMessage* message, const char* property, int32 index = -1);
int32 CountSpecifiers(const BMessage& message);
// B_BAD_INDEX out of range. The property stays the message's.
status_t GetSpecifier(const BMessage& message, int32 which, const char** property, int32* index);

// A messenger as a message field (B_MESSENGER_TYPE).
status_t AddMessenger(BMessage* message, const char* name, const BMessenger& messenger);
// B_NAME_NOT_FOUND, or B_BAD_TYPE for a field that is not a messenger.
status_t FindMessenger(const BMessage& message, const char* name, BMessenger* messenger);

// Sends a copy of the request to the program registered under the
// signature and waits for its reply. B_OK with *reply filled (B_NO_REPLY
// when the program dropped the request unanswered); B_BAD_PORT_ID (nobody
// answers that signature, or it has quit), B_TIMED_OUT (no reply within
// replyTimeout), B_BAD_VALUE (no signature or reply).
status_t SendAndWait(const char* signature, const BMessage& request, BMessage* reply,
                     bigtime_t deliveryTimeout, bigtime_t replyTimeout);

// Requests for the signature go to the target (its looper must run). A
// later registration of the same signature replaces it.
void RegisterSignature(const char* signature, const BMessenger& target);
void UnregisterSignature(const char* signature);

}  // namespace scripting
