// Scripting: specifiers and messengers in messages, and requests sent by
// signature that wait for their reply.
#include "Scripting.h"

#include <string.h>

#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include <TypeConstants.h>

namespace scripting {

namespace {

// Specifiers live in a request as two parallel lists, property names and int32 indices, where
// equal positions belong together. Messengers travel as raw bytes under B_MESSENGER_TYPE.
// SendAndWait finds its target in a table shared by the whole process, which RegisterSignature and
// UnregisterSignature change under the same lock, so a program must be registered before a request
// can reach it.
const char kProperty[] = "_spec_property";
const char kIndex[] = "_spec_index";

static_assert(std::is_trivially_copyable<BMessenger>::value,
              "a messenger travels as the bytes of its id");

struct State {
  std::mutex lock;
  std::map<std::string, BMessenger> signatures;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

status_t AddSpecifier(BMessage* message, const char* property, int32 index) {
  if (message == nullptr || property == nullptr) return B_BAD_VALUE;
  status_t status = message->AddString(kProperty, property);
  // The index is stored even when it is -1; leaving it out would shift later indices against their
  // properties.
  if (status == B_OK) status = message->AddInt32(kIndex, index);
  return status;
}

int32 CountSpecifiers(const BMessage& message) {
  int32 count = 0;
  const char* property;
  while (message.FindString(kProperty, count, &property) == B_OK) count++;
  return count;
}

status_t GetSpecifier(const BMessage& message, int32 which, const char** property, int32* index) {
  const char* name = nullptr;
  int32 at = -1;
  if (which < 0 || message.FindString(kProperty, which, &name) != B_OK ||
      message.FindInt32(kIndex, which, &at) != B_OK)
    return B_BAD_INDEX;
  // Written only once both fields are found, so a failed call leaves the caller's variables as
  // they were.
  if (property != nullptr) *property = name;
  if (index != nullptr) *index = at;
  return B_OK;
}

status_t AddMessenger(BMessage* message, const char* name, const BMessenger& messenger) {
  if (message == nullptr || name == nullptr) return B_BAD_VALUE;
  return message->AddData(name, B_MESSENGER_TYPE, &messenger, sizeof(messenger));
}

status_t FindMessenger(const BMessage& message, const char* name, BMessenger* messenger) {
  const void* data = nullptr;
  ssize_t size = 0;
  status_t status = message.FindData(name, B_MESSENGER_TYPE, &data, &size);
  if (status != B_OK) return status;
  // Checked before the copy, which reads exactly sizeof(BMessenger) bytes. With a null messenger
  // the call only tests that the field is there.
  if (size != ssize_t(sizeof(BMessenger))) return B_BAD_TYPE;
  if (messenger != nullptr) memcpy(static_cast<void*>(messenger), data, sizeof(BMessenger));
  return B_OK;
}

status_t SendAndWait(const char* signature, const BMessage& request, BMessage* reply,
                     bigtime_t deliveryTimeout, bigtime_t replyTimeout) {
  if (signature == nullptr || reply == nullptr) return B_BAD_VALUE;
  BMessenger target;
  {
    State& state = TheState();
    // Held for the lookup alone: the target is copied out, so waiting for a reply does not block
    // registrations or other requests.
    std::lock_guard<std::mutex> hold(state.lock);
    // The map compares bytes, so the signature must match in case too.
    auto found = state.signatures.find(signature);
    if (found == state.signatures.end()) return B_BAD_PORT_ID;
    target = found->second;
  }
  BMessage copy(request);
  return target.SendMessage(&copy, reply, deliveryTimeout, replyTimeout);
}

void RegisterSignature(const char* signature, const BMessenger& target) {
  if (signature == nullptr) return;
  State& state = TheState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.signatures[signature] = target;
}

void UnregisterSignature(const char* signature) {
  if (signature == nullptr) return;
  State& state = TheState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.signatures.erase(signature);
}

}  // namespace scripting
