// The sound manager: effects loaded and converted, the two-channel effect
// mixer, and the choice of music.
#include "PelkSounds.h"

#include "Fatal.h"
#include "Levels.h"

#include <Directory.h>
#include <Menu.h>
#include <MenuItem.h>
#include <OS.h>
#include <Path.h>
#include <SoundFile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Loads twelve effect files as 16-bit mono samples, mixes up to two of them at a time into a sound
// player, and picks the music the driver plays. The constructor loads the effects, then
// InitStreams creates the channels, the player and the driver and sets fValid, which the play
// calls depend on. PlayChannelSound fills a channel record on the game's side while SoundStreamer
// drains both records on the player's thread; the record's atomic state decides whose turn it is.
// The calls that choose music end in PlayIndexedMusic, which keeps the current index, the menu
// mark and the status text in step.
const int32 kEffectCount = 12;

// Channel states (ChannelStream::state).
const int kInactive = 0;
const int kActive = 1;
const int kWriting = 2;
// Held by MixChannel while it reads a record; PlayChannelSound spins until it is gone. ChannelBusy
// counts this state as busy, although ChannelStream::active() does not count it as active.
const int kMixing = 3;

// One sample of the file's format at p as a value of -32768 .. 32767.
int32 SampleValue(const uint8* p, int32 format, int32 size, bool bigEndian) {
  // Gathers the bytes most significant first, whichever way the file stores them: the
  // little-endian pair 34 12 is read from its end and gives 0x1234.
  uint32 raw = 0;
  for (int32 b = 0; b < size; b++) raw = (raw << 8) | p[bigEndian ? b : size - 1 - b];
  switch (format) {
    case media_raw_audio_format::B_AUDIO_UCHAR:
      // Unsigned 8-bit samples are centred on 128, so 0 becomes -32768, 128 becomes 0 and 255
      // becomes 32512.
      return ((int32)raw - 128) * 256;
    case media_raw_audio_format::B_AUDIO_CHAR:
      return (int32)(int8)raw * 256;
    case media_raw_audio_format::B_AUDIO_SHORT:
      return (int16)raw;
    case media_raw_audio_format::B_AUDIO_INT:
      return (int32)raw / 65536;
    case media_raw_audio_format::B_AUDIO_FLOAT: {
      float f;
      memcpy(&f, &raw, 4);
      // The test is negated so that a NaN, which fails every comparison, ends here as well and
      // never reaches the integer cast below.
      if (!(f > -1.0f)) return -32767;
      if (!(f < 1.0f)) return 32767;
      return (int32)(f * 32767.0f);
    }
    default:  // 24-bit: no format code
      // The shift puts the 24-bit sign into bit 31 before the division drops the low 16 bits:
      // 0x800000 gives -32768 and 0x000100 gives 1.
      return (int32)(raw << 8) / 65536;
  }
}

}  // namespace

// Each early return leaves fValid false, because only InitStreams, the last step, sets it. A
// current music of -1 means none was chosen yet and makes PlayNextMusic begin at index 0.
PelkSounds::PelkSounds(const char* appFolder, GamePrefs* prefs, int32 blockSize)
    : fAppFolder(appFolder),
      fPrefs(prefs),
      fLastEffect(-1),
      fValid(false),
      fMusicList(nullptr),
      fMusicMenu(nullptr),
      fMusicCount(0),
      fCurrentMusic(-1),
      fGameInProgress(false),
      fFirstBuffer(true) {
  fSounds.reserve((size_t)(blockSize > 0 ? blockSize : kEffectCount));
  const char* self = TypeName(typeid(*this));
  std::string folder = fAppFolder + "Pelk Sounds";
  BDirectory dir(folder.c_str());
  if (dir.InitCheck() != B_OK) {
    DisplayFatalError("%s $ Cannot access sounds directory '%s'.", self, folder.c_str());
    return;
  }
  std::vector<entry_ref> refs;
  entry_ref ref;
  while (dir.GetNextRef(&ref) == B_OK) refs.push_back(ref);
  // PlayChannelSound checks an effect number against kEffectCount and not against fSounds, so its
  // indexing relies on exactly this many effects being loaded.
  if (refs.size() != (size_t)kEffectCount) {
    DisplayFatalError("%s $ Not enough files in sound directory.", self);
    return;
  }
  // An effect's number is its position in the order the directory returned its entries, because
  // LoadSound appends to fSounds.
  for (const entry_ref& r : refs)
    if (!LoadSound(folder.c_str(), r)) return;
  InitStreams();
}

// The player is stopped, waiting for its thread, before the channels and samples go away, since
// SoundStreamer reads them through the cookie.
PelkSounds::~PelkSounds() {
  fDriver.reset();
  if (fPlayer) fPlayer->Stop(true);
  fPlayer.reset();
}

bool PelkSounds::LoadSound(const char* folder, const entry_ref& ref) {
  const char* self = TypeName(typeid(*this));
  BSoundFile file;
  if (file.SetTo(&ref, B_READ_ONLY) == B_ENTRY_NOT_FOUND) {
    DisplayFatalError("%s $ Cannot access sound file '%s' in directory '%s'.", self, ref.name,
                      folder);
    return false;
  }
  if (file.InitCheck() != B_OK || file.FileFormat() == B_UNKNOWN_FILE) {
    DisplayFatalError("%s $ Bad sound file '%s' in directory '%s'.", self, ref.name, folder);
    return false;
  }
  const off_t frames = file.CountFrames();
  const int32 frameSize = file.FrameSize();
  fprintf(stderr, "Sound file: %s\n", ref.name);
  fprintf(stderr, " numFrames: %ld\n", (long)frames);
  fprintf(stderr, " frameSize: %ld\n", (long)frameSize);
  fprintf(stderr, "sampleRate: %ld\n", (long)file.SamplingRate());
  fprintf(stderr, "sampleSize: %ld\n", (long)file.SampleSize());
  // An effect is a short sound: anything longer than a minute at the
  // highest rate, or larger than such a minute of 32-bit stereo, is refused
  // rather than allocated.
  if (frames > 60 * 192000 || frameSize <= 0 ||
      (uint64)frames * (uint64)frameSize > 60ull * 192000 * 8) {
    DisplayFatalError("%s $ Not enough memory for sound file '%s' in directory '%s'.", self,
                      ref.name, folder);
    return false;
  }
  off_t at = file.SeekToFrame(0);
  // A file without frames ends here too: position 0 is not below a count of 0.
  if (at < 0 || at >= frames) {
    DisplayFatalError("%s $ Cannot initiate reading of sound file '%s' in directory '%s'.", self,
                      ref.name, folder);
    return false;
  }
  std::vector<uint8> raw;
  auto sound = std::make_unique<SoundSample>();
  try {
    raw.resize((size_t)frames * (size_t)frameSize);
    sound->frames.resize((size_t)frames);
  } catch (const std::bad_alloc&) {
    DisplayFatalError("%s $ Not enough memory for sound file '%s' in directory '%s'.", self,
                      ref.name, folder);
    return false;
  }
  if (file.ReadFrames(reinterpret_cast<char*>(raw.data()), (size_t)frames) != (size_t)frames) {
    DisplayFatalError("%s $ Cannot read sound file '%s' in directory '%s'.", self, ref.name,
                      folder);
    return false;
  }
  // Whatever the file holds becomes 16-bit mono in host order: the mixer
  // reads exactly one 16-bit sample per frame.
  sound->frameCount = (int32)frames;
  sound->frameSize = 2;
  sound->sampleSize = 2;
  sound->sampleRate = file.SamplingRate();
  const int32 channels = file.CountChannels();
  const int32 size = file.SampleSize();
  const bool big = file.ByteOrder() == B_MEDIA_BIG_ENDIAN;
  // Channels are averaged into one: a stereo frame of 1000 and 3000 becomes 2000. The sum is held
  // in 32 bits because two loud 16-bit samples would overflow 16.
  for (off_t i = 0; i < frames; i++) {
    const uint8* p = raw.data() + (size_t)i * (size_t)frameSize;
    int32 sum = 0;
    for (int32 c = 0; c < channels; c++)
      sum += SampleValue(p + c * size, file.SampleFormat(), size, big);
    sound->frames[(size_t)i] = (int16)(sum / channels);
  }
  fSounds.push_back(std::move(sound));
  return true;
}

// The channels must exist before Start, as the player may call SoundStreamer from then on and it
// uses both without a null check. The driver must exist before FindMusics, and fValid comes last
// so that the play calls stay shut until everything is in place.
void PelkSounds::InitStreams() {
  fChannel1 = std::make_unique<ChannelStream>();
  fChannel2 = std::make_unique<ChannelStream>();
  media_raw_audio_format format;
  format.frame_rate = 22050;
  format.channel_count = 1;
  format.format = media_raw_audio_format::B_AUDIO_FLOAT;
  format.byte_order = B_MEDIA_LITTLE_ENDIAN;
  format.buffer_size = 8192;
  fPlayer =
      std::make_unique<BSoundPlayer>(&format, "Mazlo SoundPlayer", SoundStreamer, nullptr, this);
  fPlayer->SetHasData(true);
  fPlayer->Start();
  fDriver = std::make_unique<MADDriverClass>(0);
  FindMusics();
  fValid = true;
}

// The list is kept as a plain pointer that the manager never frees. A null list counts as no
// music.
int16 PelkSounds::FindMusics() {
  std::string folder = fAppFolder + "Pelk Musics";
  fMusicList = fDriver->FindMusics(folder.c_str());
  fMusicCount = fMusicList != nullptr ? (int16)fMusicList->size() : 0;
  return fMusicCount;
}

const SoundSample* PelkSounds::SoundAt(int32 index) const {
  return index >= 0 && index < CountSounds() ? fSounds[(size_t)index].get() : nullptr;
}

ChannelStream* PelkSounds::Channel(int16 channel) const {
  if (channel == 1) return fChannel1.get();
  if (channel == 2) return fChannel2.get();
  return nullptr;
}

// An effect outside the table gets 4096, the table's largest value: effect 2 gives 30, effect 12
// gives 4096.
int16 PelkSounds::GetPriority(int16 effect) {
  static const int16 kPriorities[kEffectCount] = {4096, 4096, 30, 20, 4096, 40,
                                                  50,   10,   1,  1,  30,   30};
  return effect >= 0 && effect < kEffectCount ? kPriorities[effect] : 4096;
}

// Starts the effect from its first frame and replaces whatever the channel was playing. The
// priority is stored with it but not compared here; a caller that cares has to decide before
// calling.
void PelkSounds::PlayChannelSound(int16 effect, int16 channel) {
  if (!fValid || !fPrefs->soundsInGame || effect < 0 || effect >= kEffectCount) return;
  ChannelStream* c = Channel(channel);
  if (c == nullptr) return;
  // Take the record out of play; wait while the mixer is inside it.
  int expected = c->state.load(std::memory_order_relaxed);
  for (;;) {
    if (expected == kMixing || expected == kWriting) {
      expected = c->state.load(std::memory_order_relaxed);
      continue;
    }
    // A failed exchange, which the weak form allows even without a rival, reloads expected, so the
    // loop judges the fresh state again.
    if (c->state.compare_exchange_weak(expected, kWriting, std::memory_order_acquire)) break;
  }
  const SoundSample* sound = fSounds[(size_t)effect].get();
  c->priority = GetPriority(effect);
  c->position = 0;
  c->sound = sound;
  c->frameSize = (uint32)sound->frameSize;
  // The release store comes after the fields, so a mixer that sees kActive also sees the whole
  // record.
  c->state.store(kActive, std::memory_order_release);
  fLastEffect = effect;
}

bool PelkSounds::ChannelBusy(int16 channel) const {
  const ChannelStream* c = Channel(channel);
  return fValid && c != nullptr && c->state.load(std::memory_order_acquire) != kInactive;
}

// Adds one buffer's worth of the channel to what is already there. If the state is not kActive,
// the channel is idle or being written, and this buffer goes without it rather than making the
// player's thread wait.
void PelkSounds::MixChannel(ChannelStream* channel, float* buffer, size_t size) {
  int expected = kActive;
  if (!channel->state.compare_exchange_strong(expected, kMixing, std::memory_order_acquire)) return;
  const SoundSample* sound = channel->sound;
  size_t n = size / 4;
  const size_t left = (size_t)sound->frameCount - channel->position;
  bool ended = false;
  // A sound ends in the buffer it cannot fill: 22050 frames against buffers of 2048 floats fill
  // ten, and the eleventh takes the last 1570 and ends it. A sound that fits exactly ends one
  // buffer later, with nothing left to add.
  if (n > left) {
    n = left;
    ended = true;
  }
  const int16* in = sound->frames.data() + channel->position;
  channel->position += (uint32)n;
  const float scale = 1.0f / 32767.0f;
  for (size_t i = 0; i < n; i++) buffer[i] += in[i] * scale;
  channel->state.store(ended ? kInactive : kActive, std::memory_order_release);
}

void PelkSounds::SoundStreamer(void* cookie, void* buffer, size_t size,
                               const media_raw_audio_format& format) {
  if (cookie == nullptr || buffer == nullptr || size == 0) return;
  PelkSounds* self = static_cast<PelkSounds*>(cookie);
  if (self->fFirstBuffer.exchange(false)) {
    fprintf(stderr, "SoundStreamer:\n");
    MADDriverClass::DumpMediaFormat(format);
  }
  // MixChannel adds to the buffer, so it has to start as silence.
  memset(buffer, 0, size);
  float* out = static_cast<float*>(buffer);
  MixChannel(self->fChannel1.get(), out, size);
  MixChannel(self->fChannel2.get(), out, size);
}

// Compares whole names, case included, and returns -1 for no match, which PlayIndexedMusic
// refuses.
int16 PelkSounds::MusicFileIndex(const char* name) const {
  if (!fValid || fMusicList == nullptr || name == nullptr) return -1;
  for (size_t i = 0; i < fMusicList->size(); i++)
    if (strcmp((*fMusicList)[i]->ref.name, name) == 0) return (int16)i;
  return -1;
}

// The index, menu mark and status text change only after the driver has loaded the file, so a
// failed load leaves them describing the previous music.
bool PelkSounds::PlayIndexedMusic(int16 index, bool start) {
  if (!fValid || index < 0 || index >= fMusicCount) return false;
  const MusicFile* file = (*fMusicList)[(size_t)index].get();
  bool loaded = fDriver->LoadMusic(&file->ref, file->type, start);
  if (loaded) {
    fCurrentMusic = index;
    if (fMusicMenu != nullptr) {
      BMenuItem* item = fMusicMenu->FindItem(file->ref.name);
      if (item != nullptr) item->SetMarked(true);
    }
    char status[B_FILE_NAME_LENGTH + 64];
    snprintf(status, sizeof status, "%s, %ldK %s", file->ref.name, (long)(file->size / 1024),
             FormatCodeText(file->type).c_str());
    fMusicStatus = status;
  }
  return loaded;
}

// Wraps from the last file to the first. With no files it asks for index 0, which PlayIndexedMusic
// refuses.
bool PelkSounds::PlayNextMusic(bool start) {
  int16 next = (int16)(fCurrentMusic + 1);
  if (next >= fMusicCount) next = 0;
  return PlayIndexedMusic(next, start);
}

bool PelkSounds::PlayRandomMusic(bool start) {
  if (fMusicCount <= 0) return false;
  srandom((unsigned)system_time());
  int16 index;
  // Draws again while the current music comes up. With a single file that would never end, hence
  // the test of the count.
  do {
    index = (int16)GetRandom(0, (uint16)fMusicCount);
    if (index >= fMusicCount) index = (int16)(fMusicCount - 1);
  } while (fMusicCount > 1 && index == fCurrentMusic);
  return PlayIndexedMusic(index, start);
}

// Mode 1 starts a random file, and mode 2 the named menu music or a random one if the name is not
// in the list. Other modes choose a file but pass false for start.
void PelkSounds::StartupMusic() {
  switch (fPrefs->musicMode) {
    case 1:
      PlayRandomMusic(true);
      break;
    case 2: {
      int16 index = MusicFileIndex(fPrefs->menuMusic);
      if (index < 0)
        PlayRandomMusic(true);
      else
        PlayIndexedMusic(index, true);
      break;
    }
    default:
      PlayRandomMusic(false);
      break;
  }
}

void PelkSounds::AdvanceMusic() {
  if (!fValid || !fDriver->MusicEnd()) return;
  const bool inGame = fGameInProgress.load();
  // Bit 1 asks for cycling in menus and bit 2 during a game, so a value of 3 cycles in both.
  const bool cycle = inGame ? (fPrefs->cycleMusic & 2) != 0 : (fPrefs->cycleMusic & 1) != 0;
  if (!cycle) return;
  if (fPrefs->musicMode == 2)
    PlayNextMusic(true);
  else
    PlayRandomMusic(true);
}

void PelkSounds::SetMusicPosition(float percent) {
  // The driver is given a range of 0 to 100, and the fraction is cut off: 49.9 becomes 49.
  if (fValid && fDriver->MusicPlaying())
    MADSetMusicStatus(fDriver->Driver(), 0, 100, (int32)percent);
}

bool PelkSounds::MusicPlaying() const { return fValid && fDriver->MusicPlaying(); }
