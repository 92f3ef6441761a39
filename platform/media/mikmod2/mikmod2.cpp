// The older module-player names over libmikmod 3.
#include <mikmod2.h>

#include <mutex>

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

void SetError() {
  const char* text = MikMod_strerror(MikMod_errno);
  myerr = text != nullptr ? text : "unknown error";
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
  ApplyVoices();
  MikMod_Update();
}

void MD_SetBPM(UBYTE) {}

void MD_VoiceSetVolume(UBYTE voice, UBYTE volume) {
  Voice_SetVolume(static_cast<SBYTE>(voice), static_cast<UWORD>((volume > 64 ? 64 : volume) * 4));
}

void MD_VoiceSetPanning(UBYTE voice, ULONG panning) {
  Voice_SetPanning(static_cast<SBYTE>(voice), panning > 255 ? 255 : panning);
}

void MD_VoiceSetFrequency(UBYTE voice, ULONG frequency) {
  Voice_SetFrequency(static_cast<SBYTE>(voice), frequency);
}

void MD_VoicePlay(UBYTE voice, SAMPLE* sample, ULONG start) {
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
  MODULE* module = Player_LoadFP(file, 64, 0);
  if (module == nullptr) SetError();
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
  SAMPLE* sample = Sample_LoadFP(file);
  if (sample == nullptr) SetError();
  return sample;
}

void MW_FreeWav(SAMPLE* sample) {
  if (sample != nullptr) Sample_Free(sample);
}
