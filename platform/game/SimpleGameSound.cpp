// BSimpleGameSound: a sound in memory, played from its start.
#include <SimpleGameSound.h>

#include <Entry.h>
#include <Path.h>
#include <SharedAudio.h>

#include <algorithm>
#include <cstring>

// Holds a whole sound as bytes, decoded from a file or copied from the caller, and hands it out
// buffer by buffer from Render. Both constructors set fStatus to B_BAD_VALUE first and leave it so
// on an early return; SetFormat turns it to B_OK. fPosition carries the place in the data from one
// Render to the next, and Rewind resets it at each start.
BSimpleGameSound::BSimpleGameSound(const entry_ref* file, BGameSoundDevice* device)
    : BGameSound(device), fFrameBytes(0), fPosition(0), fLooping(false) {
  if (fStatus == B_NOT_ALLOWED) return;
  fStatus = B_BAD_VALUE;
  if (file == nullptr) return;
  BPath path(file);
  if (path.InitCheck() != B_OK) return;
  std::vector<float> samples;
  uint32 channels = 0;
  float rate = 0;
  if (media_kit::LoadSoundFile(path.Path(), &samples, &channels, &rate) != B_OK) return;
  gs_audio_format format = {rate, channels, gs_audio_format::B_GS_F, B_MEDIA_HOST_ENDIAN, 0};
  if (SetFormat(format, 0) != B_OK) return;
  fFrameBytes = sizeof(float) * channels;
  fData.resize(samples.size() * sizeof(float));
  memcpy(fData.data(), samples.data(), fData.size());
}

BSimpleGameSound::BSimpleGameSound(const void* data, size_t frameCount,
                                   const gs_audio_format* format, BGameSoundDevice* device)
    : BGameSound(device), fFrameBytes(0), fPosition(0), fLooping(false) {
  if (fStatus == B_NOT_ALLOWED) return;
  fStatus = B_BAD_VALUE;
  if (data == nullptr || format == nullptr || frameCount == 0) return;
  if (SetFormat(*format, 0) != B_OK) return;
  fFrameBytes = media_sample_size(format->format) * format->channel_count;
  // Dividing keeps the product below from overflowing; the limit is 4 GiB of data, or 1073741824
  // frames of 4 bytes.
  if (frameCount > (size_t(1) << 32) / fFrameBytes) {
    fStatus = B_BAD_VALUE;
    return;
  }
  const uint8* bytes = static_cast<const uint8*>(data);
  fData.assign(bytes, bytes + frameCount * fFrameBytes);
}

BSimpleGameSound::~BSimpleGameSound() {
  // Stopped here, not left to the base destructor, because fData is gone by then and Render reads
  // it.
  if (fStatus == B_OK) StopPlaying();
}

status_t BSimpleGameSound::SetIsLooping(bool looping) {
  fLooping.store(looping);
  return B_OK;
}

size_t BSimpleGameSound::FrameCount() const { return fFrameBytes ? fData.size() / fFrameBytes : 0; }

bool BSimpleGameSound::Render(void* buffer, size_t bytes) {
  // A buffer that was filled only in part still returned true so that it is heard; the end is
  // reported on this next call.
  if (fPosition >= fData.size()) {
    if (!fLooping.load()) return false;
    fPosition = 0;
  }
  uint8* out = static_cast<uint8*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    if (fPosition >= fData.size()) {
      if (!fLooping.load()) break;
      fPosition = 0;
    }
    // With 3000 bytes left and a 4096-byte buffer, 3000 are copied; a looping sound goes on from
    // its start, another leaves 1096 bytes for silence.
    const size_t n = std::min(bytes - done, fData.size() - fPosition);
    memcpy(out + done, fData.data() + fPosition, n);
    fPosition += n;
    done += n;
  }
  // The tail after the sound's end is silence.
  memset(out + done, Format().format == gs_audio_format::B_GS_U8 ? 0x80 : 0, bytes - done);
  return true;
}
