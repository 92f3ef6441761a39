// BStreamingGameSound: buffers from a hook.
#include <StreamingGameSound.h>

#include <cstring>

// Passes each buffer the output asks for to FillBuffer, which calls the hook or writes silence.
// Render always returns true, so the sound has no end of its own and plays until StopPlaying.
BStreamingGameSound::BStreamingGameSound(size_t bufferFrameCount, const gs_audio_format* format,
                                         size_t bufferCount, BGameSoundDevice* device)
    : BGameSound(device), fHook(nullptr), fCookie(nullptr) {
  if (fStatus == B_NOT_ALLOWED) return;
  if (format == nullptr || bufferFrameCount == 0 || bufferCount == 0) {
    fStatus = B_BAD_VALUE;
    return;
  }
  SetFormat(*format, bufferFrameCount);
}

BStreamingGameSound::~BStreamingGameSound() {
  // Stops before the hook and cookie go. A subclass whose FillBuffer uses its own members must
  // stop earlier, in its own destructor.
  if (fStatus == B_OK) StopPlaying();
}

status_t BStreamingGameSound::SetStreamHook(StreamHook hook, void* cookie) {
  // The cookie first: the sound thread reads the hook, then its cookie.
  fCookie.store(cookie);
  fHook.store(hook);
  return B_OK;
}

void BStreamingGameSound::FillBuffer(void* buffer, size_t byteCount) {
  StreamHook hook = fHook.load();
  if (hook != nullptr) {
    hook(fCookie.load(), buffer, byteCount, this);
  } else {
    const bool unsignedBytes = Format().format == gs_audio_format::B_GS_U8;
    // Unsigned 8-bit samples rest at their midpoint, 0x80, not at zero.
    memset(buffer, unsignedBytes ? 0x80 : 0, byteCount);
  }
}

bool BStreamingGameSound::Render(void* buffer, size_t bytes) {
  FillBuffer(buffer, bytes);
  return true;
}
