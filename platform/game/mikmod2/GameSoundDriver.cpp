// The "BeOS Sound" output driver: the software mixer's 16-bit stereo sound
// handed through a ring of two 8192-byte buffers to a streaming game sound.
//
// The mixer's thread (MD_Update) takes a free buffer ("MOD Write ben",
// two at start) before it takes the library's lock, mixes into it and
// marks it filled ("MOD Read ben"); the stream hook takes filled buffers
// in the order they were mixed and frees each only once it has copied all
// of it, so the mixer never writes into the buffer being read. Exit deletes both semaphores, which
// wakes and fails a waiting mixer and a waiting hook.
//
// The driver record's own operations are BE_IsThere, BE_Init, BE_Exit and
// BE_Update with the stream hook QV_streamer; the rest are the software
// mixer's.
#include <mikmod2.h>

#include <MediaRoster.h>
#include <OS.h>
#include <StreamingGameSound.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kRingBytes = 8192;
constexpr size_t kRingSamples = kRingBytes / 2;
constexpr size_t kStreamFrames = 8192;
// How long the hook waits for a mixed buffer before it plays silence
// (the mixer paused or gone): an underrun, as real outputs have.
constexpr bigtime_t kUnderrunWait = 500000;

struct Ring {
  int16 buffers[2][kRingSamples];
  int writeIndex = 0;
  int readIndex = 0;
  sem_id readSem = -1;   // filled buffers
  sem_id writeSem = -1;  // free buffers
  // The hook's place: the buffer being read and the samples left in it.
  const int16* current = nullptr;
  size_t left = 0;
  std::atomic<bool> available{false};
  // A free buffer taken by GS_WaitForBuffer for the next update.
  std::atomic<bool> reserved{false};
  BStreamingGameSound* stream = nullptr;
};

Ring sRing;

}  // namespace

BOOL BE_IsThere(void) {
  BMediaRoster* roster = BMediaRoster::Roster();
  media_node node;
  return roster != nullptr && roster->GetAudioOutput(&node) == B_OK;
}

void QV_streamer(void*, void* buffer, size_t bytes, BStreamingGameSound*) {
  int16* out = static_cast<int16*>(buffer);
  size_t samples = bytes / 2;
  size_t done = 0;
  while (done < samples) {
    if (sRing.left == 0) {
      if (sRing.current != nullptr) {
        // The buffer just finished is free for the mixer again.
        sRing.current = nullptr;
        release_sem(sRing.writeSem);
      }
      if (!sRing.available.load() ||
          acquire_sem_etc(sRing.readSem, 1, B_RELATIVE_TIMEOUT, kUnderrunWait) != B_OK)
        break;
      sRing.current = sRing.buffers[sRing.readIndex];
      sRing.readIndex ^= 1;
      sRing.left = kRingSamples;
    }
    size_t n = samples - done < sRing.left ? samples - done : sRing.left;
    memcpy(out + done, sRing.current + (kRingSamples - sRing.left), n * 2);
    sRing.left -= n;
    done += n;
  }
  memset(out + done, 0, (samples - done) * 2);
}

int BE_Init(void) {
  if (!BE_IsThere()) {
    MikMod_errno = MMERR_DETECTING_DEVICE;
    return 1;
  }
  // The stream is fixed at 44.1 kHz, 16-bit stereo: the mixer follows it.
  md_mixfreq = 44100;
  md_mode |= DMODE_16BITS | DMODE_STEREO;
  sRing.writeIndex = sRing.readIndex = 0;
  sRing.reserved = false;
  sRing.current = nullptr;
  sRing.left = 0;
  sRing.readSem = create_sem(0, "MOD Read ben");
  sRing.writeSem = create_sem(2, "MOD Write ben");
  gs_audio_format format = {44100.0f, 2, gs_audio_format::B_GS_S16, B_MEDIA_LITTLE_ENDIAN, 0};
  sRing.stream = new BStreamingGameSound(kStreamFrames, &format, 2);
  sRing.available = true;
  if (sRing.stream->InitCheck() != B_OK ||
      sRing.stream->SetStreamHook(QV_streamer, nullptr) != B_OK ||
      sRing.stream->StartPlaying() != B_OK) {
    fprintf(stderr, "Couldn't start sound streamer\n");
    sRing.available = false;
    delete sRing.stream;
    sRing.stream = nullptr;
    delete_sem(sRing.readSem);
    delete_sem(sRing.writeSem);
    MikMod_errno = MMERR_OPENING_AUDIO;
    return 1;
  }
  return VC_Init();
}

void BE_Exit(void) {
  VC_Exit();
  if (!sRing.available.exchange(false)) return;
  delete_sem(sRing.readSem);
  delete_sem(sRing.writeSem);
  sRing.stream->StopPlaying();
  delete sRing.stream;
  sRing.stream = nullptr;
}

namespace {

int GS_Reset(void) {
  VC_Exit();
  return VC_Init();
}

// The free buffer GS_WaitForBuffer took, or else one waited for here.
bool TakeFreeBuffer() {
  return sRing.reserved.exchange(false) || acquire_sem(sRing.writeSem) == B_OK;
}

}  // namespace

bool GS_WaitForBuffer(void) {
  if (!sRing.available.load()) return false;
  if (sRing.reserved.load()) return true;
  if (acquire_sem(sRing.writeSem) != B_OK) return false;
  sRing.reserved = true;
  return true;
}

void BE_Update(void) {
  if (!TakeFreeBuffer()) return;
  VC_WriteBytes(reinterpret_cast<SBYTE*>(sRing.buffers[sRing.writeIndex]), kRingBytes);
  sRing.writeIndex ^= 1;
  release_sem(sRing.readSem);
}

namespace {

// While the player is held (loading), silence keeps the ring flowing.
void GS_Pause(void) {
  if (!TakeFreeBuffer()) return;
  VC_SilenceBytes(reinterpret_cast<SBYTE*>(sRing.buffers[sRing.writeIndex]), kRingBytes);
  sRing.writeIndex ^= 1;
  release_sem(sRing.readSem);
}

}  // namespace

MDRIVER drv_gamesound = {
    nullptr,
    "BeOS Sound",
    "BeOS Sound output 1.0",
    0,
    255,
    "gamesound",
    nullptr,
    nullptr,
    BE_IsThere,
    VC_SampleLoad,
    VC_SampleUnload,
    VC_SampleSpace,
    VC_SampleLength,
    BE_Init,
    BE_Exit,
    GS_Reset,
    VC_SetNumVoices,
    VC_PlayStart,
    VC_PlayStop,
    BE_Update,
    GS_Pause,
    VC_VoiceSetVolume,
    VC_VoiceGetVolume,
    VC_VoiceSetFrequency,
    VC_VoiceGetFrequency,
    VC_VoiceSetPanning,
    VC_VoiceGetPanning,
    VC_VoicePlay,
    VC_VoiceStop,
    VC_VoiceStopped,
    VC_VoiceGetPosition,
    VC_VoiceRealVolume,
};
