// The older module-player names over libmikmod 3.
#include <mikmod2.h>

#include <SharedAudio.h>
#include <SupportDefs.h>

#include <cstring>
#include <mutex>
#include <vector>

UWORD md_dmabufsize = 4096;
std::atomic<UBYTE> md_numchn{0};
std::atomic<BOOL> mp_loop{0};
std::atomic<UBYTE> mp_volume{100};
std::atomic<UWORD> mp_bpm{125};
const char* myerr = "";

namespace {

// The shim's own state. It is never held while calling into the library:
// the library calls the player's tick with its own lock held, and the tick
// takes this one.
std::mutex sLock;
bool sSilentRegistered = false;
bool sModRegistered = false;
MODULE* sModule = nullptr;  // the module MP_Init started
int sMusicVoices = 0;
int sAppliedVoices = -1;
// The library's own player tick, which MD_RegisterPlayer replaced.
std::atomic<MikMod_player_t> sLibraryTick{nullptr};

// The text of the library's last failure; `fallback` when it recorded
// none.
void SetError(const char* fallback = "unknown error") {
  if (MikMod_errno == 0) {
    myerr = fallback;
    return;
  }
  // The older library's text for an output that is not there.
  if (MikMod_errno == MMERR_DETECTING_DEVICE) {
    myerr = "No such hardware detected, check your 'BLASTER' env. variable";
    return;
  }
  const char* text = MikMod_strerror(MikMod_errno);
  myerr = text != nullptr ? text : fallback;
}

// Brings the library's voices in line with md_numchn.
void ApplyVoices() {
  int music, effects;
  {
    std::lock_guard<std::mutex> hold(sLock);
    const int total = md_numchn;
    if (total == sAppliedVoices) return;
    music = sMusicVoices < total ? sMusicVoices : total;
    effects = total - music;
    sAppliedVoices = total;
  }
  MikMod_SetNumVoices(music, effects);
}

uint32 Little(const uint8* p, int bytes) {
  uint32 value = 0;
  for (int i = bytes - 1; i >= 0; i--) value = value << 8 | p[i];
  return value;
}

void PutLittle(uint8* p, uint32 value) {
  for (int i = 0; i < 4; i++) p[i] = uint8(value >> (8 * i));
}

// Whether a "fmt " chunk's first 16 bytes describe what the library
// divides by without checking: PCM, 1 or 2 channels of 8 or 16 bits, a
// rate, and the matching frame size.
bool PcmFormat(const uint8 f[16]) {
  const uint32 channels = Little(f + 2, 2), bits = Little(f + 14, 2);
  return Little(f, 2) == 1 && (channels == 1 || channels == 2) && Little(f + 4, 4) > 0 &&
         (bits == 8 || bits == 16) && Little(f + 12, 2) == channels * bits / 8;
}

// Reads the RIFF WAVE at the stream's position into `wav` in its plainest
// form (the header, one 16-byte "fmt " chunk, the "data" chunk), checking
// every chunk against the bytes present: the library's own chunk walk
// trusts the lengths it reads. False when there is no whole PCM sample.
bool ReadWav(FILE* file, std::vector<uint8>* wav) {
  const long base = ftell(file);
  if (base < 0 || fseek(file, 0, SEEK_END) != 0) return false;
  const long end = ftell(file);
  uint8 head[12];
  if (end - base < 12 || fseek(file, base, SEEK_SET) != 0 || fread(head, 1, 12, file) != 12 ||
      memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0)
    return false;
  uint8 format[16];
  bool haveFormat = false;
  long at = base + 12;
  while (end - at >= 8) {
    uint8 chunk[8];
    if (fseek(file, at, SEEK_SET) != 0 || fread(chunk, 1, 8, file) != 8) return false;
    const uint32 size = Little(chunk + 4, 4);
    if (uint64(size) > uint64(end - at - 8)) return false;
    if (memcmp(chunk, "fmt ", 4) == 0) {
      haveFormat = size >= 16 && fread(format, 1, 16, file) == 16 && PcmFormat(format);
      if (!haveFormat) return false;
    } else if (memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat || size > media_kit::kLargestLoadedSound) return false;
      static const uint8 kHeader[44] = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                        'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
      wav->assign(kHeader, kHeader + 44);
      PutLittle(wav->data() + 4, 36 + size);
      memcpy(wav->data() + 20, format, 16);
      memcpy(wav->data() + 36, "data", 4);
      PutLittle(wav->data() + 40, size);
      wav->resize(44 + size_t(size));
      return fread(wav->data() + 44, 1, size, file) == size;
    }
    at += 8 + long(size) + (size & 1);
  }
  return false;
}

}  // namespace

void ML_RegisterLoader(MLOADER* loader) {
  bool addMod;
  {
    std::lock_guard<std::mutex> hold(sLock);
    addMod = !sModRegistered;
    sModRegistered = true;
  }
  if (loader != nullptr && loader != &load_mod) MikMod_RegisterLoader(loader);
  if (addMod) MikMod_RegisterLoader(&load_mod);
}

void MD_RegisterDriver(MDRIVER* driver) {
  bool addSilent;
  {
    std::lock_guard<std::mutex> hold(sLock);
    addSilent = !sSilentRegistered;
    sSilentRegistered = true;
  }
  if (addSilent) MikMod_RegisterDriver(&drv_nos);
  if (driver != nullptr && driver != &drv_nos) MikMod_RegisterDriver(driver);
}

void MD_RegisterPlayer(void (*player)(void)) {
  MikMod_player_t previous = MikMod_RegisterPlayer(player);
  MikMod_player_t none = nullptr;
  // Only the first replacement hands back the library's own tick.
  sLibraryTick.compare_exchange_strong(none, previous);
}

bool MD_Init(void) {
  md_mode |= DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;
  MikMod_errno = 0;
  if (MikMod_Init("") != 0) {
    SetError();
    return false;
  }
  std::lock_guard<std::mutex> hold(sLock);
  sAppliedVoices = -1;
  return true;
}

void MD_Exit(void) {
  MikMod_Exit();
  std::lock_guard<std::mutex> hold(sLock);
  sAppliedVoices = -1;
}

void MD_PlayStart(void) {
  ApplyVoices();
  MikMod_EnableOutput();
}

void MD_PlayStop(void) { MikMod_DisableOutput(); }

void MD_Update(void) {
  if (md_driver == &drv_gamesound && !GS_WaitForBuffer()) return;
  ApplyVoices();
  MikMod_Update();
}

void MD_SetBPM(UBYTE) {}

void MD_VoiceSetVolume(UBYTE voice, UBYTE volume) {
  ApplyVoices();
  Voice_SetVolume(static_cast<SBYTE>(voice), static_cast<UWORD>((volume > 64 ? 64 : volume) * 4));
}

void MD_VoiceSetPanning(UBYTE voice, ULONG panning) {
  ApplyVoices();
  Voice_SetPanning(static_cast<SBYTE>(voice), panning > 255 ? 255 : panning);
}

void MD_VoiceSetFrequency(UBYTE voice, ULONG frequency) {
  ApplyVoices();
  Voice_SetFrequency(static_cast<SBYTE>(voice), frequency);
}

void MD_VoicePlay(UBYTE voice, SAMPLE* sample, ULONG start) {
  ApplyVoices();
  if (sample != nullptr) Voice_Play(static_cast<SBYTE>(voice), sample, start);
}

void MP_Init(UNIMOD* module) {
  if (module == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(sLock);
    sModule = module;
    sMusicVoices = module->numvoices;
    sAppliedVoices = -1;
  }
  Player_Start(module);
}

void MP_HandleTick(void) {
  // Inside the library's mixing (its lock held): the module's fields are
  // set directly.
  {
    std::lock_guard<std::mutex> hold(sLock);
    if (sModule != nullptr) {
      // The older library's looping is this one's wrap at the end.
      sModule->wrap = mp_loop.load();
      const int volume = mp_volume > 100 ? 100 : mp_volume.load();
      sModule->volume = static_cast<SWORD>(volume * 128 / 100);
    }
  }
  MikMod_player_t tick = sLibraryTick.load();
  if (tick != nullptr) tick();
  std::lock_guard<std::mutex> hold(sLock);
  if (sModule != nullptr) mp_bpm = sModule->bpm;
}

UNIMOD* ML_LoadFP(FILE* file) {
  if (file == nullptr) {
    myerr = "no file";
    return nullptr;
  }
  MikMod_errno = 0;
  MODULE* module = Player_LoadFP(file, 64, 0);
  if (module == nullptr) SetError("no module in the stream");
  return module;
}

void ML_Free(UNIMOD* module) {
  if (module == nullptr) return;
  bool playing;
  {
    std::lock_guard<std::mutex> hold(sLock);
    playing = module == sModule;
    if (playing) {
      sModule = nullptr;
      sMusicVoices = 0;
      sAppliedVoices = -1;
    }
  }
  if (playing) Player_Stop();
  Player_Free(module);
}

SAMPLE* MW_LoadWavFP(FILE* file) {
  if (file == nullptr) {
    myerr = "no file";
    return nullptr;
  }
  // The library's own stream reader loses the sample's data when the
  // stream does not start at the file's beginning (an archive entry), and
  // trusts chunk lengths: the sample is checked and handed over in memory.
  std::vector<uint8> wav;
  if (!ReadWav(file, &wav)) {
    myerr = "no whole PCM WAV sample in the stream";
    return nullptr;
  }
  MikMod_errno = 0;
  SAMPLE* sample = Sample_LoadMem(reinterpret_cast<const char*>(wav.data()), int(wav.size()));
  // A sample that could not be handed to the driver comes back with no
  // handle: freeing it the usual way would unload handle -1, so only its
  // record is freed.
  if (sample != nullptr && sample->handle < 0) {
    MikMod_free(sample);
    sample = nullptr;
  }
  if (sample == nullptr) SetError("no WAV sample in the stream");
  return sample;
}

void MW_FreeWav(SAMPLE* sample) {
  if (sample != nullptr) Sample_Free(sample);
}
