// Fuzz target: BSoundFile on arbitrary bytes stored as a file (format,
// seeking, reading every frame).
#include <Entry.h>
#include <SoundFile.h>
#include <StorageDefs.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once, removed when the fuzzer exits.
  static const std::string path = fuzzinput::ScratchFile(0);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  entry_ref ref;
  if (get_ref_for_path(path.c_str(), &ref) != B_OK) return 0;
  BSoundFile sound(&ref, B_READ_ONLY);
  if (sound.InitCheck() != B_OK) return 0;
  const int32 frameSize = sound.FrameSize();
  if (frameSize <= 0 || frameSize > 4096) abort();
  std::vector<char> buffer(static_cast<size_t>(frameSize) * 256);
  sound.SeekToFrame(sound.CountFrames() / 2);
  sound.SeekToFrame(0);
  size_t total = 0;
  size_t n;
  while ((n = sound.ReadFrames(buffer.data(), 256)) > 0) {
    if (n > 256) abort();
    total += n;
    if (total > static_cast<size_t>(sound.CountFrames())) abort();
  }
  return 0;
}
