// The game's sound: the glue over the module player and software mixer
// (start-up with device selection, modules, samples and voices, music
// volume and fades, the two timer handlers) and the porting layer's small
// single-sound calls.
//
// Devices (md_device): 0 autodetect (finds the silent driver first), 1 the
// silent driver, 2 the game's output driver "BeOS Sound" (mikmod2.h; its
// stream is 44.1 kHz, 16-bit stereo whatever rate and flags are asked;
// the stereo flag then only decides whether effects are panned). When no
// driver started (init_sound returned 0, or after sound_shut_down) every
// glue call below does nothing: the game runs silent. The timer handlers
// still count vrt_counter.
//
// Ownership: samps[] and mf belong to the glue; a sample or module handed
// out is never freed by the caller. Failures give a clear result: an entry
// that holds no WAV sample or no module leaves the sample slot empty or
// the music stopped, with myerr telling why.
//
// Threads: the main task calls the glue; timer thread 1 runs
// single_timer_handler (mixing, paced by the stream: it blocks until the
// stream has taken a buffer), timer thread 2 single_timer_handler2 (fade
// steps and the tick counter). The fade state and the playing flags are
// atomic; voice and volume calls reach the mixer without a glue lock.
#pragma once

#include <SupportDefs.h>
#include <mikmod2.h>

#include <atomic>
#include <cstdio>

class BSimpleGameSound;

enum { kSampleSlots = 16 };

// ---- Glue state ----
extern SAMPLE* samps[kSampleSlots];          // loaded samples; null = empty
extern std::atomic<int32> playing_uni_flag;  // a module is loaded and playing
extern UNIMOD* mf;                           // that module, or null
extern std::atomic<int32> md_active_flag;    // the mixer is started
// Music fade: kind (0 none, 1 in, 2 out), steps left, fade length.
extern std::atomic<int32> music_fade_flag;
extern std::atomic<int32> music_fade_frame;
extern std::atomic<int32> total_music_fade_frames;
extern int32 mm_win95_flag;  // the timers were started by setup_vt_stuff
// Whether an audio output exists; set to 0 at start-up when the media
// roster reports none (the output driver's presence test asks the same
// roster). Initially 1.
extern std::atomic<int32> qv_soundok;

// ---- Glue ----
// Starts the library on `device` (see above); rate, bits16 and stereo are
// the mixer's wishes (the output driver forces its own). timer_flag is
// accepted and unused. 1 on success, 0 when no driver could be started
// (myerr says why: the library's text for a device number it does not
// have, "No such hardware detected, check your 'BLASTER' env. variable"
// for the game's output without an audio output). A second call first
// shuts the running sound down.
int32 init_sound(int32 device, int32 rate, int32 timer_flag, int32 bits16, int32 stereo);
// Stops the module playing and plays the module read from `file` (MOD or
// UNI), looping, from its start. 0 when it plays, -1 when nothing was
// started (no driver, no module in the stream: myerr says why).
int32 play_uni_fp(FILE* file);
void stop_uni();
// Slot `number` (0..15) takes the WAV sample read from `file` (freeing
// what it held). 0 on success, -1 with the slot empty otherwise.
int32 load_sound_fp(int32 number, FILE* file);
void unload_sound(int32 number);
// Plays sample `number` on effect voice `voice` (0 or 1: the voices after
// the music's) at volume 0..100 (0 plays nothing; above 100 is full) and
// pan 0 left, 128 centre, 255 right. An empty slot plays nothing.
void play_sound(int32 number, int32 voice, int32 volume, int32 pan);
// Music volume 0..100 (clamped); the module plays at volume × 7 / 20 of
// its full volume (mp_volume).
void set_music_volume(int32 volume);
// Starts a fade of `kind` (1 in, 2 out) over `steps` ticks of timer
// thread 2; steps below 1 end any fade. bg_music_fade_state: the kind now.
void bg_music_fade(int32 kind, int32 steps);
int32 bg_music_fade_state();
// Sets the music volume to (length − step) / length of music_volume, step
// limited to 0..length.
void fade_music_volume(int32 step);
// Unloads every sample, stops the module and the mixer and shuts the
// driver down. Registered as an exit handler by init_sound.
void sound_shut_down();
// Installs the timer handlers below; with flag 1 starts both timer
// threads (install_timer). Registers shutdown_vt_stuff as an exit handler.
void setup_vt_stuff(int32 flag);
void shutdown_vt_stuff();

// ---- Handlers ----
// Timer thread 1: the driver's update while the mixer plays.
void single_timer_handler();
// Timer thread 2: one step of a running fade, then vrt_counter + 1.
void single_timer_handler2();
// The module player's tick: runs the player while a module plays.
void tickhandler();
// A fade step then the driver's update; and a bare tick count. Kept for
// the older timer interface; the game does not use them.
void md_poll_handler();
void v1handler();
// Return 1 and do nothing.
int32 QV_StartSoundHandler();
void QV_StopSoundHandler();

// ---- Single sounds (a null sound is ignored, false for QV_IsPlaying) ----
// The sound of the file at `path`; null when the path cannot be resolved
// or the file is not a sound.
BSimpleGameSound* QV_AddFileSound(const char* path);
// A sound of `length` frames of unsigned 8-bit mono `data` at `rate`
// frames a second, made stereo; gain volume / 127, pan (128 − pan) / 127
// (both clamped to the kit's ranges). Null when it cannot be made.
BSimpleGameSound* QV_AddSound(const uint8* data, int32 length, int32 volume, int32 rate, int32 pan);
// Stops the sound when it plays and deletes it.
void QV_RemoveSound(BSimpleGameSound* sound);
void QV_StartSound(BSimpleGameSound* sound);
void QV_StopSound(BSimpleGameSound* sound);
bool QV_IsPlaying(BSimpleGameSound* sound);
// Gain volume / 127, pan pan / 127 (clamped).
void QV_UpdateSound(BSimpleGameSound* sound, int32 ignored, int32 volume, int32 pan);
