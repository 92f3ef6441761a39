// The older module-player calls and globals (ML_*, MD_*, MP_*, MW_*, md_*,
// mp_*, myerr) over libmikmod 3, and the output driver that plays the
// mixer's sound through a streaming game sound.
//
// Differences from the older library that callers see:
// - Drivers are listed in registration order. The silent driver is
//   registered by the first MD_RegisterDriver, before any other, so device
//   1 is "None" and the next driver registered is device 2; registering the
//   silent driver again does nothing. Device 0 (autodetect) still finds
//   the silent driver first.
// - md_mode uses this library's bits: DMODE_16BITS = 1, DMODE_STEREO = 2.
//   MD_Init adds DMODE_SOFT_MUSIC and DMODE_SOFT_SNDFX.
// - ML_RegisterLoader registers the MOD loader beside the one given (once),
//   so archives may carry MOD modules where UNI modules were expected.
// - Voice volumes are 0..64 as before; MD_VoicePlay plays a sample with its
//   own length and loop points from a start frame.
// - md_numchn is the total of voices: the music's first, then the
//   effects'. It takes effect at MD_PlayStart, every MD_Update and every
//   MD_Voice* call (so an effect started right after the music changed
//   lands on the new layout).
//   mp_volume is a percentage (0..100) of the module's full volume and
//   mp_loop whether the module loops; both apply from the next tick. mp_bpm
//   is the module's tempo after each MP_HandleTick.
// - myerr is the text of the last failure (never null).
//
// Threads: the calls may come from several threads; the library locks
// internally, and the player's tick runs inside MD_Update. MD_Update
// blocks, before taking the library's lock, until the game-sound driver's
// stream has consumed a buffer.
#pragma once

#include <mikmod.h>

#include <atomic>
#include <cstdio>

typedef MODULE UNIMOD;

// The settings the program writes while the mixer runs on another thread
// are atomic; they read and assign like plain numbers.
extern UWORD md_dmabufsize;
extern std::atomic<UBYTE> md_numchn;
extern std::atomic<BOOL> mp_loop;
extern std::atomic<UBYTE> mp_volume;
extern std::atomic<UWORD> mp_bpm;
extern const char* myerr;

void ML_RegisterLoader(MLOADER* loader);
void MD_RegisterDriver(MDRIVER* driver);
// The player is called at every tick of the mixing instead of the
// library's own tick, which MP_HandleTick then runs.
void MD_RegisterPlayer(void (*player)(void));

// True when a driver started (md_device: 0 autodetect, 1.. in the order of
// MikMod_InfoDriver); false with myerr set otherwise.
bool MD_Init(void);
void MD_Exit(void);
void MD_PlayStart(void);
void MD_PlayStop(void);
void MD_Update(void);
// The mixer follows the playing module's tempo itself; kept for callers.
void MD_SetBPM(UBYTE bpm);

void MD_VoiceSetVolume(UBYTE voice, UBYTE volume);
void MD_VoiceSetPanning(UBYTE voice, ULONG panning);  // 0 left, 128 centre, 255 right
void MD_VoiceSetFrequency(UBYTE voice, ULONG frequency);
void MD_VoicePlay(UBYTE voice, SAMPLE* sample, ULONG start);

// Starts playing a loaded module from its beginning.
void MP_Init(UNIMOD* module);
void MP_HandleTick(void);

// Null with myerr set when the stream holds no module the registered
// loaders know.
UNIMOD* ML_LoadFP(FILE* file);
void ML_Free(UNIMOD* module);
// Null with myerr set when the stream holds no WAV sample.
SAMPLE* MW_LoadWavFP(FILE* file);
void MW_FreeWav(SAMPLE* sample);

// The output driver: 44.1 kHz, 16-bit, stereo whatever the mixer settings
// ask (it forces them), two buffers of 8192 bytes between the mixer
// (MD_Update) and an 8192-frame streaming game sound. Present while the
// media roster reports an audio output. Name "BeOS Sound".
extern MDRIVER drv_gamesound;

// The driver's own operations (the rest are the software mixer's VC_*).
// BE_IsThere: whether the media roster reports an audio output.
// BE_Init (0 on success, as the library's drivers): fails without an
// output (myerr then "No such hardware detected, check your 'BLASTER' env.
// variable"), and with "Couldn't start sound streamer" on standard error
// when the stream does not start; else the mixer's VC_Init. BE_Exit: the
// mixer down, the ring's waiters woken and failed, the stream stopped and
// deleted. BE_Update: mixes one ring buffer, waiting for a free one.
BOOL BE_IsThere(void);
int BE_Init(void);
void BE_Exit(void);
void BE_Update(void);
// The stream hook: copies mixed buffers in the order they were mixed,
// silence once the ring has none for half a second or has been shut.
class BStreamingGameSound;
void QV_streamer(void* cookie, void* buffer, size_t bytes, BStreamingGameSound* sound);
// Waits for a free ring buffer and keeps it for the next BE_Update; false
// when the driver is not running or was shut down meanwhile. MD_Update
// calls it before taking the library's lock, so the voice and module calls
// of other threads never wait for the stream.
bool GS_WaitForBuffer(void);
