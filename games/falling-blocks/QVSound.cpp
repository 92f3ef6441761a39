// The game's sound glue over the module player, and the porting layer's
// single sounds on the game kit.
#include "QVSound.h"

#include "GameCore.h"
#include "QVTimers.h"
#include "VrlxFiles.h"

#include <Entry.h>
#include <SimpleGameSound.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

// Starts and stops the module player and mixer, keeps one module and a table of samples for them,
// and wraps the kit's single sounds in calls that accept null. init_sound comes first: it sets
// md_active_flag, which the module and sample calls test before they touch the library. Two timer
// handlers then drive the sound: one runs MD_Update under a lock, the other steps a fade through
// fade_music_volume into mp_volume. Effects take the voices after the music's, so play_sound
// depends on the module that play_uni_fp loaded.
SAMPLE* samps[kSampleSlots];
std::atomic<int32> playing_uni_flag{0};
UNIMOD* mf = nullptr;
std::atomic<int32> md_active_flag{0};
std::atomic<int32> music_fade_flag{0};
std::atomic<int32> music_fade_frame{0};
std::atomic<int32> total_music_fade_frames{0};
int32 mm_win95_flag = 0;
std::atomic<int32> qv_soundok{1};

namespace {

enum { kEffectVoices = 2, kFullVoiceVolume = 64, kPanCentre = 128 };

// Held by timer thread 1 around each driver update and by the shut-down
// while it marks the mixer stopped: no update starts after that.
std::mutex sUpdateLock;
// Whether the game asked for stereo: the output is always stereo, so mono
// only centres the effects.
bool sStereo = true;

// The slot number must already be in range. Clearing the slot after the free makes a second call
// harmless and lets play_sound see it as empty.
void FreeSample(int32 number) {
  if (samps[number] == nullptr) return;
  MW_FreeWav(samps[number]);
  samps[number] = nullptr;
}

void StopModule() {
  if (mf == nullptr) return;
  // Dropped before the module is freed, so that a tick starting later returns at once from
  // tickhandler. With no module the mixer goes back to the two effect voices, numbered from 0.
  playing_uni_flag = 0;
  ML_Free(mf);
  mf = nullptr;
  md_numchn = kEffectVoices;
}

// The voices the playing module takes, before the effects' (the module's
// channels, or fewer when the player limits them).
int32 MusicVoices() { return mf != nullptr ? mf->numvoices : 0; }

// One step of a running fade.
void FadeStep() {
  const int32 kind = music_fade_flag;
  if (kind == 0) return;
  const int32 left = music_fade_frame;
  // The step counts towards silence, so a fade in passes the steps left and a fade out the steps
  // done. With length 4 and music_volume 100, a fade in begins at 0 and then 25, a fade out at 100
  // and then 75.
  fade_music_volume(kind == 1 ? left : total_music_fade_frames - left);
  if (--music_fade_frame <= 0) music_fade_flag = 0;
}

float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

}  // namespace

// ---- Glue ----

int32 init_sound(int32 device, int32 rate, int32, int32 bits16, int32 stereo) {
  if (md_active_flag) sound_shut_down();
  playing_uni_flag = 0;
  mf = nullptr;
  std::fill(std::begin(samps), std::end(samps), nullptr);

  // Limited to 11025..44100, the ends of the menu's list, which also fits the 16-bit field.
  md_mixfreq = static_cast<UWORD>(std::min(std::max(rate, kMixRates[0]), kMixRates[6]));
  md_dmabufsize = 4096;
  md_mode = static_cast<UWORD>((bits16 ? DMODE_16BITS : 0) | (stereo ? DMODE_STEREO : 0));
  // A number the library cannot hold is out of range, not a wrapped one.
  md_device = static_cast<UWORD>(device < 0 || device > 0xFFFF ? 0xFFFF : device);
  sStereo = stereo != 0;

  // The library's driver list outlives a shut-down, so a second init_sound must not register
  // again. The order matters too: drv_nos, registered last, is device 1 and drv_gamesound is
  // device 2.
  static std::once_flag registered;
  std::call_once(registered, [] {
    ML_RegisterLoader(&load_uni);
    MD_RegisterDriver(&drv_gamesound);
    MD_RegisterDriver(&drv_nos);
    MD_RegisterPlayer(tickhandler);
  });
  if (!MD_Init()) return 0;
  md_numchn = kEffectVoices;
  MD_PlayStart();
  // Set only once the mixer has started, because from here on single_timer_handler calls
  // MD_Update.
  md_active_flag = 1;
  static std::once_flag exitHandler;
  std::call_once(exitHandler, [] { atexit(sound_shut_down); });
  return 1;
}

int32 play_uni_fp(FILE* file) {
  if (!md_active_flag) {
    myerr = "no sound driver";
    return -1;
  }
  // The old module goes before the new one is read, so a failed load leaves the music stopped.
  StopModule();
  UNIMOD* module = ML_LoadFP(file);
  if (module == nullptr) return -1;
  mf = module;
  MP_Init(mf);
  mp_loop = 1;
  // Room for the music's voices and the two effects, capped to fit a byte. A module with 4 voices
  // gives 6, with the effects on voices 4 and 5.
  md_numchn = static_cast<UBYTE>(std::min(MusicVoices() + kEffectVoices, 255));
  // Raised last: tickhandler runs the player as soon as it sees this flag, so MP_Init must be done
  // by then.
  playing_uni_flag = 1;
  return 0;
}

void stop_uni() {
  if (md_active_flag) StopModule();
}

int32 load_sound_fp(int32 number, FILE* file) {
  if (!md_active_flag) {
    myerr = "no sound driver";
    return -1;
  }
  if (number < 0 || number >= kSampleSlots) {
    myerr = "sample number out of range";
    return -1;
  }
  FreeSample(number);
  samps[number] = MW_LoadWavFP(file);
  return samps[number] != nullptr ? 0 : -1;
}

void unload_sound(int32 number) {
  if (md_active_flag && number >= 0 && number < kSampleSlots) FreeSample(number);
}

void play_sound(int32 number, int32 voice, int32 volume, int32 pan) {
  if (!md_active_flag || volume <= 0 || number < 0 || number >= kSampleSlots || voice < 0) return;
  SAMPLE* sample = samps[number];
  if (sample == nullptr) return;
  // Percent to the mixer's 0..64, rounded down: 50 gives 32 and 90 gives 57.
  const int32 level =
      std::min(std::min(volume, 100) * kFullVoiceVolume / 100, int32(kFullVoiceVolume));
  const int32 channel = voice + (playing_uni_flag ? MusicVoices() : 0);
  // A higher number would wrap in the byte below and hit one of the music's voices.
  if (channel > 255) return;
  const UBYTE v = static_cast<UBYTE>(channel);
  MD_VoiceSetVolume(v, static_cast<UBYTE>(level));
  MD_VoiceSetPanning(
      v, static_cast<ULONG>(sStereo ? std::min(std::max(pan, 0), 255) : int32(kPanCentre)));
  MD_VoiceSetFrequency(v, sample->speed);
  MD_VoicePlay(v, sample, 0);
}

void set_music_volume(int32 volume) {
  // Full volume 100 becomes 35 and 50 becomes 17; the division rounds down.
  mp_volume = static_cast<UBYTE>(std::min(std::max(volume, 0), 100) * 7 / 20);
}

void bg_music_fade(int32 kind, int32 steps) {
  if (steps < 1 || (kind != 1 && kind != 2)) {
    music_fade_flag = 0;
    return;
  }
  // The fade is switched off while its two counters change and the kind is stored last, so a tick
  // of timer thread 2 that begins in between finds no fade to step.
  music_fade_flag = 0;
  total_music_fade_frames = steps;
  music_fade_frame = steps;
  music_fade_flag = kind;
}

int32 bg_music_fade_state() { return music_fade_flag; }

void fade_music_volume(int32 step) {
  const int32 length = total_music_fade_frames;
  if (length <= 0) return;
  step = std::min(std::max(step, 0), length);
  const int32 volume = std::min(std::max(music_volume, 0), 100);
  // The product is made in 64 bits and before the division, so long fades neither overflow nor
  // lose precision. Length 70, step 35 and music_volume 90 give 35 * 90 / 70 = 45.
  set_music_volume(static_cast<int32>(int64(length - step) * volume / length));
}

void sound_shut_down() {
  if (!md_active_flag) return;
  for (int32 k = 0; k < kSampleSlots; k++) FreeSample(k);
  {
    // Taking the lock waits for an update in progress. Once the flag is down later updates do
    // nothing, so the module and the driver can be taken apart below.
    std::lock_guard<std::mutex> hold(sUpdateLock);
    md_active_flag = 0;
  }
  StopModule();
  MD_PlayStop();
  MD_Exit();
}

void setup_vt_stuff(int32 flag) {
  mm_win95_flag = flag;
  // The handlers are in place before the threads start, so even the first tick has work to do.
  qv_tickHandler = single_timer_handler;
  qv_tick2Handler = single_timer_handler2;
  if (flag == 1) install_timer();
  static std::once_flag exitHandler;
  std::call_once(exitHandler, [] { atexit(shutdown_vt_stuff); });
}

void shutdown_vt_stuff() {
  if (mm_win95_flag == 1) remove_timer();
  sys_resettime();
}

// ---- Handlers ----

void single_timer_handler() {
  std::lock_guard<std::mutex> hold(sUpdateLock);
  if (md_active_flag) MD_Update();
}

void single_timer_handler2() {
  FadeStep();
  vrt_counter++;
}

void tickhandler() {
  if (!playing_uni_flag) return;
  MP_HandleTick();
  // Passed on after the player's tick, so that a tempo change made by the module takes effect at
  // once.
  MD_SetBPM(static_cast<UBYTE>(mp_bpm.load()));
}

void md_poll_handler() {
  FadeStep();
  single_timer_handler();
}

void v1handler() { vrt_counter++; }

int32 QV_StartSoundHandler() { return 1; }

void QV_StopSoundHandler() {}

// ---- Single sounds ----

BSimpleGameSound* QV_AddFileSound(const char* path) {
  entry_ref ref;
  if (path == nullptr || get_ref_for_path(path, &ref) != B_OK) return nullptr;
  BSimpleGameSound* sound = new BSimpleGameSound(&ref);
  if (sound->InitCheck() != B_OK) {
    delete sound;
    return nullptr;
  }
  return sound;
}

BSimpleGameSound* QV_AddSound(const uint8* data, int32 length, int32 volume, int32 rate,
                              int32 pan) {
  if (data == nullptr || length <= 0 || rate <= 0) return nullptr;
  // Each byte twice: one stereo frame per mono frame, at the data's rate.
  std::vector<uint8> stereo(static_cast<size_t>(length) * 2);
  for (int32 i = 0; i < length; i++) stereo[2 * i] = stereo[2 * i + 1] = data[i];
  const gs_audio_format format = {static_cast<float>(rate), 2, gs_audio_format::B_GS_U8,
                                  B_MEDIA_BIG_ENDIAN, 0};
  // The length counts frames, not bytes: the doubled data holds two bytes for each frame.
  BSimpleGameSound* sound = new BSimpleGameSound(stereo.data(), length, &format);
  if (sound->InitCheck() != B_OK) {
    delete sound;
    return nullptr;
  }
  sound->SetGain(Clamp(volume / 127.0f, 0.0f, 1.0f));
  // Pan 0 gives 128 / 127, clamped to 1; 128 gives 0 and 255 gives -1.
  sound->SetPan(Clamp((128 - pan) / 127.0f, -1.0f, 1.0f));
  return sound;
}

void QV_RemoveSound(BSimpleGameSound* sound) {
  if (sound == nullptr) return;
  if (sound->IsPlaying()) sound->StopPlaying();
  delete sound;
}

void QV_StartSound(BSimpleGameSound* sound) {
  if (sound != nullptr) sound->StartPlaying();
}

void QV_StopSound(BSimpleGameSound* sound) {
  if (sound != nullptr) sound->StopPlaying();
}

bool QV_IsPlaying(BSimpleGameSound* sound) { return sound != nullptr && sound->IsPlaying(); }

void QV_UpdateSound(BSimpleGameSound* sound, int32, int32 volume, int32 pan) {
  if (sound == nullptr) return;
  sound->SetGain(Clamp(volume / 127.0f, 0.0f, 1.0f));
  // Here pan is already centred on 0 and keeps its sign, unlike in QV_AddSound: 127 gives 1 and
  // -127 gives -1.
  sound->SetPan(Clamp(pan / 127.0f, -1.0f, 1.0f));
}
