// Fuzz target: identifying, loading and rendering arbitrary bytes as a
// module file through the music library.
#include <MADLibrary.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzzinput.h"

// Writes each input to one scratch file, then identifies, loads, renders and seeks it. The library
// and driver are made on the first call and kept, so only the file's contents and the music change
// between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once, removed when the fuzzer exits.
  static const std::string path = fuzzinput::ScratchFile(0);
  static MADLibrary* library = nullptr;
  static MADDriverRec* driver = nullptr;
  if (library == nullptr) {
    MADDriverSettings settings;
    memset(&settings, 0, sizeof settings);
    settings.outputBits = 16;
    settings.outputRate = 0xAC440000;
    MADInitLibrary("add-ons", 0, &library);
    MADCreateDriver(&settings, library, &driver);
  }
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  char type[5];
  if (MADMusicIdentifyCString(library, type, path.c_str()) != MADNoErr) return 0;
  // An accepted file must give a four-character code; aborting turns any other length into a
  // reported crash.
  if (strlen(type) != 4) abort();
  MADMusic* music = nullptr;
  if (MADLoadMusicFileCString(library, &music, type, path.c_str()) != MADNoErr) return 0;
  MADAttachDriverToMusic(driver, music);
  MADStartDriver(driver);
  MADPlayMusic(driver);
  // At most 8 * 1024 frames, about 0.19 s at 44100 Hz, which bounds the rendering per input.
  for (int i = 0; i < 8 && !driver->musicEnded; i++)
    DirectSave(driver->renderBuffer, driver, driver);
  // (50 - 0) / (100 - 0) asks for the middle, even if the music has already ended.
  MADSetMusicStatus(driver, 0, 100, 50);
  DirectSave(driver->renderBuffer, driver, driver);
  int32 full, now;
  MADGetMusicStatus(driver, &full, &now);
  // Disposing also detaches the music, leaving the kept driver free for the next input.
  MADDisposeMusic(&music);
  return 0;
}
