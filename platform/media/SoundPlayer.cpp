// BSoundPlayer on the shared audio output.
#include <SoundPlayer.h>

#include <SharedAudio.h>

#include <cstring>

// Plays buffers filled by a caller's function through the shared output: the nested stream turns
// the output's Fill calls into PlayBuffer calls on its player. The started and has-data flags are
// atomic because Fill reads them on the sound thread while other threads may set them. Start
// attaches the stream, and a blocking Stop or the destructor detaches it. The stream holds a bare
// pointer to the player, so it must not stay attached once the player is gone.
class BSoundPlayer::Stream : public media_kit::AudioStream {
 public:
  Stream(BSoundPlayer* player, const media_raw_audio_format& format)
      : AudioStream(format), fPlayer(player) {}

 protected:
  bool Fill(void* buffer, size_t bytes) override {
    if (!fPlayer->fStarted.load() || !fPlayer->fHasData.load()) return false;
    fPlayer->PlayBuffer(buffer, bytes, Format());
    return true;
  }

 private:
  BSoundPlayer* fPlayer;
};

BSoundPlayer::BSoundPlayer(const media_raw_audio_format* format, const char* name,
                           BufferPlayerFunc playerFunc, EventNotifierFunc notifier, void* cookie)
    : fName(name != nullptr ? name : ""),
      fPlayerFunc(playerFunc),
      fNotifier(notifier),
      fCookie(cookie),
      fStarted(false),
      fHasData(false) {
  if (format != nullptr) fStream = std::make_shared<Stream>(this, *format);
}

BSoundPlayer::~BSoundPlayer() {
  Stop(true);
  // Still needed after Stop(true), which returns early if the player was already stopped, perhaps
  // by a Stop without block that left the stream attached.
  if (fStream) media_kit::Detach(fStream.get());
}

status_t BSoundPlayer::InitCheck() const {
  return fStream && fStream->IsValid() ? B_OK : B_BAD_VALUE;
}

media_raw_audio_format BSoundPlayer::Format() const {
  return fStream ? fStream->Format() : media_raw_audio_format::wildcard;
}

status_t BSoundPlayer::Start() {
  if (InitCheck() != B_OK) return B_NO_INIT;
  // The exchange lets one of several Start calls attach and notify; the others just return B_OK.
  if (!fStarted.exchange(true)) {
    media_kit::Attach(fStream);
    if (fNotifier != nullptr) fNotifier(fCookie, B_STARTED, this);
  }
  return B_OK;
}

void BSoundPlayer::Stop(bool block, bool) {
  if (!fStarted.exchange(false)) return;
  // Detaching waits for a pass in progress; without block the stream stays
  // attached (silent) until the next Start or the destructor.
  if (block) media_kit::Detach(fStream.get());
  if (fNotifier != nullptr) fNotifier(fCookie, B_STOPPED, this);
}

void BSoundPlayer::SetVolume(float volume) {
  if (fStream) fStream->SetGain(volume < 0.0f ? 0.0f : volume);
}

void BSoundPlayer::PlayBuffer(void* buffer, size_t size, const media_raw_audio_format& format) {
  if (fPlayerFunc != nullptr)
    fPlayerFunc(fCookie, buffer, size, format);
  else
    memset(buffer, 0, size);
}
