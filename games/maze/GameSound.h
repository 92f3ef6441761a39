// What the game asks of its sound: effects on two channels. The program
// plays them through its sound manager on the media kit (PelkSounds); the
// game runs with the silent default wherever none is set, as in tests.
#pragma once

#include <SupportDefs.h>

class GameSoundSink {
 public:
  virtual ~GameSoundSink() = default;
  virtual void PlayChannelSound(int16 sound, int16 channel) = 0;
  virtual bool ChannelBusy(int16 channel) const = 0;
  virtual int16 SoundLast() const = 0;
};

// The sink the game plays through; never null (silent by default).
GameSoundSink* GameSounds();
// Replaces the sink; null brings back the silent one. Not owned.
void SetGameSounds(GameSoundSink* sink);

const int16 gGameChannel1 = 1;
const int16 gGameChannel2 = 2;
