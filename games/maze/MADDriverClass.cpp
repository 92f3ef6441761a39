// The music driver: module music rendered by the music library and
// streamed, as float stereo, through a sound player.
#include "MADDriverClass.h"

#include <Directory.h>
#include <Path.h>
#include <RegularFile.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

// Runs on the settings of CreateDefaultDriver. InitLibrary copies them, so the local may end with
// the constructor. A constructor cannot report failure, so callers ask IsValid() before they count
// on music.
MADDriverClass::MADDriverClass(int32)
    : fLastError(0),
      fValid(false),
      fPlaying(false),
      fLibrary(nullptr),
      fDriver(nullptr),
      fMusic(nullptr),
      fSettings(),
      fFirstBuffer(true) {
  MADDriverSettings settings = CreateDefaultDriver();
  InitLibrary(&settings);
}

MADDriverClass::MADDriverClass(MADDriverSettings* settings, int32)
    : fLastError(0),
      fValid(false),
      fPlaying(false),
      fLibrary(nullptr),
      fDriver(nullptr),
      fMusic(nullptr),
      fSettings(),
      fFirstBuffer(true) {
  InitLibrary(settings);
}

// The player is stopped and destroyed first because trackerStreamPlay uses fDriver on the sound
// thread. The library goes last, after the driver and the music made with it. The null tests cover
// an InitLibrary that gave up early.
MADDriverClass::~MADDriverClass() {
  if (fPlayer) fPlayer->Stop(true);
  fPlayer.reset();
  if (fDriver != nullptr) {
    MADDisposeDriver(fDriver);
    fDriver = nullptr;
  }
  if (fMusic != nullptr) MADDisposeMusic(&fMusic);
  if (fLibrary != nullptr) MADDisposeLibrary(fLibrary);
}

MADDriverSettings MADDriverClass::CreateDefaultDriver() {
  MADDriverSettings s;
  s.driverMode = 4;
  s.outputBits = 16;
  // The rate is 16.16 fixed point: InitLibrary divides it by 65536, so 0xAC440000 becomes 44100
  // frames per second.
  s.outputRate = 0xAC440000u;
  s.outputMode = 3;
  s.voiceCount = 7;
  s.repeatMusic = 1;
  s.libraryFlag = 0;
  s.reserved1 = 0;
  s.reserved2 = 0;
  s.delay = 0;
  s.reverbOn = 0;
  s.reverbSize = 45;
  s.reverbStrength = 60;
  s.oversampling = 1;
  return s;
}

// Builds the library, the driver and the player in that order, as each needs the one before.
// fValid turns true only after the last step, so giving up part way leaves it false.
bool MADDriverClass::InitLibrary(MADDriverSettings* settings) {
  fLastError = 0;
  fValid = false;
  fPlaying = false;
  fSettings = *settings;
  uint8 flag;
  memcpy(&flag, reinterpret_cast<const uint8*>(&fSettings) + 13, 1);
  fLastError = MADInitLibrary("add-ons", flag, &fLibrary);
  // Without a library or a driver nothing can be rendered: the driver stays
  // invalid, so that loading, starting and stopping do nothing.
  if (fLastError != MADNoErr) {
    fprintf(stderr, "Cannot initialize library.\n");
    return true;
  }
  fLastError = MADCreateDriver(&fSettings, fLibrary, &fDriver);
  if (fLastError != MADNoErr) {
    fprintf(stderr, "Cannot create driver.\n");
    fDriver = nullptr;
    return true;
  }
  media_raw_audio_format format;
  format.frame_rate = (float)(fSettings.outputRate / 65536);
  format.channel_count = 2;
  format.format = media_raw_audio_format::B_AUDIO_FLOAT;
  format.byte_order = B_MEDIA_LITTLE_ENDIAN;
  // The player's buffer holds as many samples as one render of the driver, at four bytes each.
  // With 16-bit output and 4096 bytes per render, that is 2048 samples and 8192 bytes.
  // trackerStreamPlay depends on this match.
  format.buffer_size = (size_t)fDriver->bytesPerRender * 4 / (size_t)(fDriver->outputBits / 8);
  fprintf(stderr, "format before streamPlayer:\n");
  DumpMediaFormat(format);
  fPlayer = std::make_unique<BSoundPlayer>(&format, "Mazlo MusicPlayer", trackerStreamPlay, nullptr,
                                           this);
  fPlayer->SetHasData(true);
  // The stream runs from here on, with or without music; until fPlaying is set, the callback
  // delivers silence.
  fPlayer->Start();
  fValid = true;
  return true;
}

void MADDriverClass::DumpMediaFormat(const media_raw_audio_format& format) {
  fprintf(stderr, "format.frame_rate    = %f\n", (double)format.frame_rate);
  fprintf(stderr, "format.channel_count = %d\n", (int)format.channel_count);
  fprintf(stderr, "format.format        = %x\n", (unsigned)format.format);
  fprintf(stderr, "format.byte_order    = %d\n", (int)format.byte_order);
  fprintf(stderr, "format.buffer_size   = %d\n", (int)format.buffer_size);
}

// Has the driver render one block in its own sample format, then converts that block to float in
// the player's buffer. While nothing plays, the buffer is zeroed, since the player would otherwise
// sound whatever it held.
void MADDriverClass::trackerStreamPlay(void* cookie, void* buffer, size_t size,
                                       const media_raw_audio_format& format) {
  MADDriverClass* self = static_cast<MADDriverClass*>(cookie);
  // exchange returns the old value, so only the first buffer prints the format.
  if (self->fFirstBuffer.exchange(false)) {
    fprintf(stderr, "trackerStreamPlay:\n");
    DumpMediaFormat(format);
  }
  if (!self->fPlaying.load()) {
    memset(buffer, 0, size);
    return;
  }
  MADDriverRec* driver = self->fDriver;
  const size_t bytesPerSample = (size_t)(driver->outputBits / 8);
  const size_t samples = (size_t)driver->bytesPerRender / bytesPerSample;
  if (size / 4 != samples) {
    // The buffer size is fixed at set-up; a different one is never rendered
    // into.
    fprintf(stderr, "count error\n");
    memset(buffer, 0, size);
    return;
  }
  DirectSave(driver->renderBuffer, driver, driver);
  if (format.format != media_raw_audio_format::B_AUDIO_FLOAT) return;
  float* out = static_cast<float*>(buffer);
  if (driver->outputBits == 8) {
    const uint8* in = static_cast<const uint8*>(driver->renderBuffer);
    // Unsigned samples are centred on 128: 128 gives 0.0, 255 gives 1.0 and 0 gives about -1.008.
    for (size_t i = 0; i < samples; i++) out[i] = ((int)in[i] - 128) / 127.0f;
  } else if (driver->outputBits == 16) {
    const int16* in = static_cast<const int16*>(driver->renderBuffer);
    for (size_t i = 0; i < samples; i++) out[i] = in[i] * (1.0f / 32767.0f);
  }
}

// On failure type is left untouched. Each call overwrites fLastError, so after a scan by
// FindMusics it holds the result of the last entry identified, not of the scan.
bool MADDriverClass::ValidMusicFile(const entry_ref* ref, uint32* type) {
  BPath path;
  if (BEntry(ref, false).GetPath(&path) != B_OK) {
    fLastError = MADReadingErr;
    return false;
  }
  char code[5] = {0, 0, 0, 0, 0};
  fLastError = MADMusicIdentifyCString(fLibrary, code, path.Path());
  if (fLastError != MADNoErr) return false;
  memcpy(type, code, 4);
  return true;
}

// Entries add up over calls: scanning the same folder twice lists its music twice. A folder that
// cannot be opened leaves the list as it was.
std::vector<std::unique_ptr<MusicFile>>* MADDriverClass::FindMusics(const char* folder) {
  BDirectory dir(folder);
  if (dir.InitCheck() != B_OK) return fMusicList.get();
  if (!fMusicList) fMusicList = std::make_unique<std::vector<std::unique_ptr<MusicFile>>>();
  FILE* log = nullptr;
  bool logTried = false;
  entry_ref ref;
  while (dir.GetNextRef(&ref) == B_OK) {
    uint32 type = 0;
    if (fLibrary != nullptr && ValidMusicFile(&ref, &type)) {
      auto file = std::make_unique<MusicFile>();
      file->ref = ref;
      file->type = type;
      BPath path;
      struct stat st;
      // A file whose size cannot be read is still listed, with size 0.
      file->size = BEntry(&ref, false).GetPath(&path) == B_OK && stat(path.Path(), &st) == 0
                       ? st.st_size
                       : 0;
      fMusicList->push_back(std::move(file));
      continue;
    }
    // The log is opened at the first entry not recognized and tried once per scan, so a scan that
    // recognizes everything leaves an earlier log as it is.
    if (!logTried) {
      logTried = true;
      BPath scanned(folder);
      BPath parent;
      if (scanned.GetParent(&parent) == B_OK) {
        std::string name = std::string(parent.Path()) + "/Unrecognized Musics";
        // Only a regular file (or none): a FIFO there would hold the scan,
        // and a link would have another file emptied.
        const int fd = open_regular_file(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW);
        // The file is emptied only after open_regular_file has accepted it, which is why O_TRUNC
        // is not among the flags. fdopen takes over the descriptor; it is closed by hand only when
        // no stream came of it.
        log = fd >= 0 && ftruncate(fd, 0) == 0 ? fdopen(fd, "w") : nullptr;
        if (log == nullptr && fd >= 0) close(fd);
      }
    }
    if (log != nullptr) fprintf(log, "%s/%s\n", folder, ref.name);
  }
  if (log != nullptr) fclose(log);
  return fMusicList.get();
}

// The new music is loaded completely before the old one is touched, so a file that fails leaves
// the current music in place. When only the start fails, the answer is false although the new
// music is already attached.
bool MADDriverClass::LoadMusic(const entry_ref* ref, uint32, bool start) {
  if (!fValid) return false;
  uint32 type;
  if (!ValidMusicFile(ref, &type)) return false;
  BPath path;
  BEntry(ref, false).GetPath(&path);
  char code[5];
  memcpy(code, &type, 4);
  code[4] = 0;
  MADMusic* music = nullptr;
  fLastError = MADLoadMusicFileCString(fLibrary, &music, code, path.Path());
  if (fLastError != MADNoErr) return false;
  // Attaching takes the driver's lock, so the render thread is never left
  // with the music released below.
  MADAttachDriverToMusic(fDriver, music);
  if (fMusic != nullptr) MADDisposeMusic(&fMusic);
  fMusic = music;
  if (start) StartMusic();
  return fLastError == MADNoErr;
}

// fPlaying is set last, so the sound thread renders only after the driver calls are done.
void MADDriverClass::StartMusic() {
  if (!fValid) return;
  fLastError = MADStartDriver(fDriver);
  if (fLastError != MADNoErr) fprintf(stderr, "Error in MADStartDriver()\n");
  MADPlayMusic(fDriver);
  fPlaying = true;
}

// Unlike PauseMusic, this also resets the driver and can release the music. The sound player keeps
// running and gets silence.
void MADDriverClass::StopMusic(bool dispose) {
  if (!fValid) return;
  MADStopMusic(fDriver);
  MADReset(fDriver);
  MADStopDriver(fDriver);
  fPlaying = false;
  if (dispose && fMusic != nullptr) {
    MADDisposeMusic(&fMusic);  // detaches it from the driver first
  }
}

// fPlaying picks the half to run, so a call after StopMusic starts the driver again. Unlike
// StartMusic, it does not store the driver's result in fLastError.
void MADDriverClass::PauseMusic() {
  if (!fValid) return;
  if (fPlaying) {
    MADStopMusic(fDriver);
    MADStopDriver(fDriver);
    fPlaying = false;
  } else {
    MADStartDriver(fDriver);
    MADPlayMusic(fDriver);
    fPlaying = true;
  }
}

// False while paused, even if the driver's end flag is set. Testing fValid first keeps a null
// fDriver from being read.
bool MADDriverClass::MusicEnd() const {
  return fValid && fPlaying.load() && fDriver->musicEnded.load() != 0;
}

// The fifth byte ends the text; a code that contains a zero byte comes out shorter than four
// characters.
std::string FormatCodeText(uint32 type) {
  char code[5];
  memcpy(code, &type, 4);
  code[4] = 0;
  return code;
}
