// Fuzzes the game's sound effects as the sound manager reads them through
// the sound file reader: any bytes as each of the twelve effect files. A
// manager that starts mixes every effect to its end on both channels.
#include "Fatal.h"
#include "GamePrefs.h"
#include "PelkSounds.h"

#include <SharedAudio.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

void Silent(const char*) {}

// An application folder of this process's own with "Pelk Sounds" and an
// empty "Pelk Musics", removed at exit.
char gFolder[4096];
const int kEffects = 12;

std::string EffectPath(int i) {
  return std::string(gFolder) + "Pelk Sounds/effect " + std::to_string(i);
}

void RemoveFolder() {
  for (int i = 0; i < kEffects; i++) unlink(EffectPath(i).c_str());
  rmdir((std::string(gFolder) + "Pelk Sounds").c_str());
  rmdir((std::string(gFolder) + "Pelk Musics").c_str());
  rmdir(gFolder);
}

const char* AppFolder() {
  if (gFolder[0] == 0) {
    struct stat shm;
    const char* base = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
    snprintf(gFolder, sizeof gFolder, "%s/maze-sound-fuzz-%d/", base, (int)getpid());
    mkdir(gFolder, 0700);
    mkdir((std::string(gFolder) + "Pelk Sounds").c_str(), 0700);
    mkdir((std::string(gFolder) + "Pelk Musics").c_str(), 0700);
    atexit(RemoveFolder);
  }
  return gFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  const char* folder = AppFolder();
  SetFatalHandler(Silent);
  media_kit::SetAudioSink(media_kit::SinkKind::kPull);
  for (int i = 0; i < kEffects; i++) {
    FILE* file = fopen(EffectPath(i).c_str(), "wb");
    if (file == nullptr) abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
  }
  GamePrefs prefs;
  DefaultPrefs(&prefs);
  prefs.soundsInGame = 1;
  PelkSounds sounds(folder, &prefs);
  if (sounds.IsValid()) {
    const media_raw_audio_format format = {22050.f, 1, media_raw_audio_format::B_AUDIO_FLOAT,
                                           B_MEDIA_LITTLE_ENDIAN, 8192};
    std::vector<float> buffer(2048);
    for (int16 effect = 0; effect < kEffects; effect++) {
      sounds.PlayChannelSound(effect, 1);
      sounds.PlayChannelSound((int16)(kEffects - 1 - effect), 2);
      // Each buffer takes 2048 frames of a sound of at most 60 s at 192 kHz.
      for (int turns = 0; sounds.ChannelBusy(1) || sounds.ChannelBusy(2); turns++) {
        if (turns > 60 * 192000 / 2048 + 2) abort();
        PelkSounds::SoundStreamer(&sounds, buffer.data(), buffer.size() * 4, format);
      }
    }
  }
  SetFatalHandler(nullptr);
  return 0;
}
