// Fuzz target: a module and a WAV sample loaded from arbitrary bytes, read
// from the middle of a stream as archive entries are.
#include <mikmod2.h>

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    ML_RegisterLoader(&load_uni);
    MD_RegisterDriver(&drv_nos);
    md_device = 1;
    md_mode = DMODE_16BITS | DMODE_STEREO;
    return MD_Init();
  }();
  if (!started) return 0;
  std::vector<char> bytes(size + 4, 'x');
  memcpy(bytes.data() + 4, data, size);
  FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr) return 0;
  fseek(file, 4, SEEK_SET);
  if (UNIMOD* module = ML_LoadFP(file)) ML_Free(module);
  fseek(file, 4, SEEK_SET);
  if (SAMPLE* sample = MW_LoadWavFP(file)) MW_FreeWav(sample);
  fclose(file);
  return 0;
}
