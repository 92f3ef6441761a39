// The operation starter and viewer slots and the credential table.
#include "Operations.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

// Both slots are atomic, so one thread may install or remove a function while another calls it.
// Null means that nothing is installed.
std::atomic<OperationStarter> gStarter{nullptr};
std::atomic<ListerOpener> gLister{nullptr};

struct Credentials {
  std::mutex mutex;
  // The two maps mirror each other: FindCredential reads this one, and the other lets
  // StoreCredential give a known password its old key. An entry must go into both under the mutex.
  std::map<std::string, std::string> byKey;
  std::map<std::string, std::string> byPassword;
};

// Never destroyed: windows may read it while the process ends.
Credentials& credentials() {
  static Credentials* table = new Credentials;
  return *table;
}

}  // namespace

void SetOperationStarter(OperationStarter starter) { gStarter.store(starter); }

bool StartOperation(BRect frame, const char* title, const char* destination,
                    const BMessage* message, BHandler* handler) {
  // Read once into a local, so the null check and the call use the same pointer even if the slot
  // is cleared in between.
  OperationStarter starter = gStarter.load();
  if (starter == nullptr) return false;
  starter(frame, title, destination, message, handler);
  return true;
}

void SetListerOpener(ListerOpener opener) { gLister.store(opener); }

bool OpenInLister(BRect frame, const char* path) {
  ListerOpener opener = gLister.load();
  if (opener == nullptr) return false;
  opener(frame, path);
  return true;
}

std::string StoreCredential(const char* password) {
  const std::string secret = password != nullptr ? password : "";
  Credentials& table = credentials();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.byPassword.find(secret);
  if (found != table.byPassword.end()) return found->second;
  // Entries are never removed, so the size plus one is an unused number: the first password gets
  // "credential:1", the second different one "credential:2".
  const std::string key = "credential:" + std::to_string(table.byKey.size() + 1);
  table.byKey[key] = secret;
  table.byPassword[secret] = key;
  return key;
}

bool FindCredential(const char* key, std::string* password) {
  if (key == nullptr || password == nullptr) return false;
  Credentials& table = credentials();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.byKey.find(key);
  if (found == table.byKey.end()) return false;
  *password = found->second;
  return true;
}
