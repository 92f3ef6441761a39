// BMediaRoster: the process's view of the media system, here only the
// question whether an audio output exists.
//
// The answer comes from SetAudioOutputPresent, or else from the
// environment variable SUITE_AUDIO_OUTPUT ("absent" or "present"); by
// default an output is present (the kit always has one of its sinks).
#pragma once

#include <MediaDefs.h>

class BMediaRoster {
 public:
  // The one roster, made on first use; never null.
  static BMediaRoster* Roster(status_t* error = nullptr);
  // The roster if one was made, else null.
  static BMediaRoster* CurrentRoster();

  // B_OK with the output's node, or B_NAME_NOT_FOUND (node untouched) when
  // there is no audio output.
  status_t GetAudioOutput(media_node* node);

 private:
  BMediaRoster() = default;
};

namespace media_kit {
// Decides what GetAudioOutput answers from now on (tests, and a program's
// own switch for running silent).
void SetAudioOutputPresent(bool present);
}  // namespace media_kit
