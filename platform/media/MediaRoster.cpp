// BMediaRoster and the audio-output switch.
#include <MediaRoster.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// -1 undecided (read the environment), 0 absent, 1 present.
std::atomic<int> sPresent{-1};
std::atomic<BMediaRoster*> sRoster{nullptr};

bool OutputPresent() {
  int present = sPresent.load();
  if (present >= 0) return present == 1;
  // The result isn't stored in sPresent, so the environment is read again on each call until
  // SetAudioOutputPresent decides.
  const char* env = getenv("SUITE_AUDIO_OUTPUT");
  // Only the exact word "absent" means no output; unset, empty or "Absent" all count as present.
  return env == nullptr || strcmp(env, "absent") != 0;
}

}  // namespace

namespace media_kit {
void SetAudioOutputPresent(bool present) { sPresent.store(present ? 1 : 0); }
}  // namespace media_kit

BMediaRoster* BMediaRoster::Roster(status_t* error) {
  static BMediaRoster roster;
  // Repeated calls store the same address; until the first one, CurrentRoster returns null.
  sRoster.store(&roster);
  if (error != nullptr) *error = B_OK;
  return &roster;
}

BMediaRoster* BMediaRoster::CurrentRoster() { return sRoster.load(); }

status_t BMediaRoster::GetAudioOutput(media_node* node) {
  if (!OutputPresent()) return B_NAME_NOT_FOUND;
  // A null node just asks whether an output exists.
  if (node != nullptr) {
    node->node = 1;
    node->kind = 1;
  }
  return B_OK;
}
