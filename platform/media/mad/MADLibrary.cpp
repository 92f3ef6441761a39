// The module-music library over libxmp: one libxmp context per music, the
// driver's lock around every use of the attached one.
#include <MADLibrary.h>

#include <RegularFile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xmp.h>

#include <cstring>
#include <new>

// Loads module music with libxmp and renders it in fixed-size buffers through a driver that holds
// the output settings and the volume. A music is loaded on its own, then attached to a driver,
// which starts its libxmp player. DirectSave renders the next buffer while the driver is running
// and the music is playing, and writes silence otherwise. Music and driver point at each other,
// and both ends of that link change under the driver's lock, which also covers the libxmp calls
// made while they are attached.
struct MADLibrary {
  uint8 flag;
};

// started belongs to the libxmp context, not to the attachment: a music detached from its driver
// can still have a player that has to be ended.
struct MADMusic {
  xmp_context context;
  MADDriverRec* driver;  // the driver it is attached to, or null
  bool started;          // the context's player runs
};

namespace {

// libxmp's format names and the four-character codes the library reports.
struct FormatCode {
  const char* prefix;
  char code[5];
};
// Each code is padded with blanks to four characters; the fifth byte is the terminator.
const FormatCode kFormatCodes[] = {
    {"Amiga Protracker", "MOD "},
    {"Protracker", "MOD "},
    {"Fast Tracker II", "XM  "},
    {"Scream Tracker 3", "S3M "},
    {"Impulse Tracker", "IT  "},
    {"Scream Tracker 2", "STM "},
    {"MED", "MED "},
};

// Takes the first entry whose prefix begins the type, so whatever follows the prefix does not
// matter. With no match, a type "Oktalyzer" gives "Okta", and a short one such as "ABC" is padded
// to "ABC " with a blank.
void CodeForType(const char* type, char code[5]) {
  for (const FormatCode& f : kFormatCodes) {
    if (strncmp(type, f.prefix, strlen(f.prefix)) == 0) {
      memcpy(code, f.code, 5);
      return;
    }
  }
  // Another format: its name's first four characters.
  size_t i = 0;
  for (; i < 4 && type[i] != '\0'; i++) code[i] = type[i];
  for (; i < 4; i++) code[i] = ' ';
  code[4] = '\0';
}

// The rate is 16.16 fixed point: 44100 times 65536 gives 44100 back, and a fraction of a hertz is
// dropped.
int Rate(const MADDriverRec* driver) { return static_cast<int>(driver->settings.outputRate >> 16); }

// With no flags libxmp renders signed 16-bit stereo. The 8-bit driver asks for unsigned samples,
// which is why its silence in DirectSave is 0x80.
int XmpFormat(const MADDriverRec* driver) {
  return driver->outputBits == 8 ? XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED : 0;
}

// Starts the music's player at the driver's rate (under the driver's lock).
bool StartPlayer(MADDriverRec* driver, MADMusic* music) {
  // Ends a player that still runs and clears the flag before the new start, so a failed start
  // leaves started false.
  if (music->started) {
    xmp_end_player(music->context);
    music->started = false;
  }
  if (xmp_start_player(music->context, Rate(driver), XmpFormat(driver)) != 0) return false;
  // The stereo separation and interpolation the library's own player
  // uses by default.
  xmp_set_player(music->context, XMP_PLAYER_MIX, 70);
  xmp_set_player(music->context, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
  music->started = true;
  // -1 lies outside the 0 to 64 that DirectSave clamps to, so the next render is sure to set the
  // volume on the new player.
  driver->appliedVolume = -1;
  driver->musicEnded = 0;
  return true;
}

// Clears both ends of the link; the caller holds the driver's lock. The libxmp player is not ended
// here but by the next StartPlayer or by MADDisposeMusic.
void DetachLocked(MADDriverRec* driver) {
  if (driver->music != nullptr) driver->music->driver = nullptr;
  driver->music = nullptr;
}

}  // namespace

MADErr MADInitLibrary(const char*, uint8 flag, MADLibrary** library) {
  if (library == nullptr) return MADParametersErr;
  *library = new (std::nothrow) MADLibrary{flag};
  return *library != nullptr ? MADNoErr : MADNeedMemory;
}

MADErr MADDisposeLibrary(MADLibrary* library) {
  delete library;
  return MADNoErr;
}

MADErr MADCreateDriver(const MADDriverSettings* settings, MADLibrary* library,
                       MADDriverRec** driver) {
  if (settings == nullptr || library == nullptr || driver == nullptr) return MADParametersErr;
  const int rate = static_cast<int>(settings->outputRate >> 16);
  // A faster driver would be made but refuse every music attached to it.
  if ((settings->outputBits != 8 && settings->outputBits != 16) || rate < 8000 ||
      rate > XMP_MAX_SRATE)
    return MADParametersErr;
  MADDriverRec* d = new (std::nothrow) MADDriverRec;
  if (d == nullptr) return MADNeedMemory;
  d->outputBits = settings->outputBits;
  d->musicEnded = 0;
  // Two channels of one or two bytes each: a frame takes 4 bytes at 16 bits and 2 at 8 bits.
  d->bytesPerRender = kMADFramesPerRender * 2 * (settings->outputBits / 8);
  d->renderBuffer = new (std::nothrow) uint8[static_cast<size_t>(d->bytesPerRender)]();
  d->volume = 64;
  d->settings = *settings;
  d->music = nullptr;
  d->running = false;
  d->playing = false;
  d->appliedVolume = -1;
  if (d->renderBuffer == nullptr) {
    delete d;
    return MADNeedMemory;
  }
  *driver = d;
  return MADNoErr;
}

MADErr MADDisposeDriver(MADDriverRec* driver) {
  if (driver == nullptr) return MADParametersErr;
  {
    // The inner block releases the lock before the driver that contains it is deleted. The music
    // is only unlinked and remains the caller's to dispose of.
    std::lock_guard<std::mutex> hold(driver->lock);
    DetachLocked(driver);
  }
  delete[] static_cast<uint8*>(driver->renderBuffer);
  delete driver;
  return MADNoErr;
}

namespace {

// The module file as a stream, only when it is a regular file: a FIFO or
// device under the name is refused without waiting. Null otherwise.
FILE* OpenModule(const char* path) {
  const int fd = open_regular_file(path);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  // fdopen takes over the descriptor only when it succeeds.
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

MADErr MADMusicIdentifyCString(MADLibrary* library, char type[5], const char* path) {
  if (library == nullptr || type == nullptr || path == nullptr) return MADParametersErr;
  struct xmp_test_info info;
  memset(&info, 0, sizeof info);
  FILE* file = OpenModule(path);
  if (file == nullptr) return MADReadingErr;
  int result = xmp_test_module_from_file(file, &info);
  fclose(file);
  // libxmp returns its error codes negated. A system error is reported as a reading failure, any
  // other as an unknown format.
  if (result == -XMP_ERROR_SYSTEM) return MADReadingErr;
  if (result != 0) return MADUnknownFormat;
  // Makes sure the name ends inside its array, since CodeForType reads it as a C string.
  info.type[sizeof info.type - 1] = '\0';
  CodeForType(info.type, type);
  return MADNoErr;
}

MADErr MADLoadMusicFileCString(MADLibrary* library, MADMusic** music, const char*,
                               const char* path) {
  if (library == nullptr || music == nullptr || path == nullptr) return MADParametersErr;
  FILE* file = OpenModule(path);
  if (file == nullptr) return MADReadingErr;
  xmp_context context = xmp_create_context();
  if (context == nullptr) {
    fclose(file);
    return MADNeedMemory;
  }
  struct stat st;
  int result = fstat(fileno(file), &st) == 0
                   ? xmp_load_module_from_file(context, file, (long)st.st_size)
                   : -XMP_ERROR_SYSTEM;
  // Closed before the result is examined, so success and failure share it; the loaded module no
  // longer needs the stream.
  fclose(file);
  if (result != 0) {
    xmp_free_context(context);
    return result == -XMP_ERROR_SYSTEM ? MADReadingErr : MADUnknownFormat;
  }
  MADMusic* m = new (std::nothrow) MADMusic{context, nullptr, false};
  if (m == nullptr) {
    // Here the load has succeeded, so the module is released before its context; after a failed
    // load there is only the context to free.
    xmp_release_module(context);
    xmp_free_context(context);
    return MADNeedMemory;
  }
  *music = m;
  return MADNoErr;
}

MADErr MADDisposeMusic(MADMusic** music) {
  if (music == nullptr || *music == nullptr) return MADParametersErr;
  MADMusic* m = *music;
  // Waits for a render in progress on the driver it is attached to. The
  // attachment is read under that driver's lock; it can only change
  // through calls the caller makes, not from the sound thread.
  if (m->driver != nullptr) {
    MADDriverRec* driver = m->driver;
    std::lock_guard<std::mutex> hold(driver->lock);
    if (driver->music == m) DetachLocked(driver);
  }
  // The driver can no longer reach the music, so this runs without the lock. The order undoes the
  // set-up: player, module, context.
  if (m->started) xmp_end_player(m->context);
  xmp_release_module(m->context);
  xmp_free_context(m->context);
  delete m;
  *music = nullptr;
  return MADNoErr;
}

MADErr MADAttachDriverToMusic(MADDriverRec* driver, MADMusic* music) {
  if (driver == nullptr || music == nullptr) return MADParametersErr;
  // A music serves one driver at a time. Attaching it again to the same driver is allowed and
  // restarts it.
  if (music->driver != nullptr && music->driver != driver) return MADParametersErr;
  std::lock_guard<std::mutex> hold(driver->lock);
  // Unlinks the music attached before, which would otherwise keep pointing at a driver that no
  // longer plays it.
  if (driver->music != music) DetachLocked(driver);
  driver->music = music;
  music->driver = driver;
  // If the player fails to start, the music stays attached with started false, and DirectSave
  // gives silence.
  return StartPlayer(driver, music) ? MADNoErr : MADNeedMemory;
}

MADErr MADStartDriver(MADDriverRec* driver) {
  if (driver == nullptr) return MADParametersErr;
  std::lock_guard<std::mutex> hold(driver->lock);
  // Independent of playing: DirectSave needs both flags, and they may be set in either order.
  driver->running = true;
  return MADNoErr;
}

MADErr MADStopDriver(MADDriverRec* driver) {
  if (driver == nullptr) return MADParametersErr;
  std::lock_guard<std::mutex> hold(driver->lock);
  driver->running = false;
  return MADNoErr;
}

MADErr MADPlayMusic(MADDriverRec* driver) {
  if (driver == nullptr) return MADParametersErr;
  std::lock_guard<std::mutex> hold(driver->lock);
  if (driver->music == nullptr) return MADNoMusicAttached;
  driver->playing = true;
  return MADNoErr;
}

MADErr MADStopMusic(MADDriverRec* driver) {
  if (driver == nullptr) return MADParametersErr;
  std::lock_guard<std::mutex> hold(driver->lock);
  // The libxmp player keeps its place, so MADPlayMusic continues from here; MADReset is what goes
  // back to the beginning.
  driver->playing = false;
  return MADNoErr;
}

MADErr MADReset(MADDriverRec* driver) {
  if (driver == nullptr) return MADParametersErr;
  std::lock_guard<std::mutex> hold(driver->lock);
  if (driver->music == nullptr) return MADNoMusicAttached;
  // running and playing are left as they are, so a music that was playing goes on from its start.
  return StartPlayer(driver, driver->music) ? MADNoErr : MADNeedMemory;
}

MADErr MADSetMusicStatus(MADDriverRec* driver, int32 low, int32 high, int32 position) {
  // Refusing high <= low also keeps the division below from dividing by zero.
  if (driver == nullptr || high <= low) return MADParametersErr;
  std::lock_guard<std::mutex> hold(driver->lock);
  MADMusic* m = driver->music;
  if (m == nullptr || !m->started) return MADNoMusicAttached;
  if (position < low) position = low;
  if (position > high) position = high;
  // A music that played to its end starts over before it moves.
  if (driver->musicEnded.load() && !StartPlayer(driver, m)) return MADNeedMemory;
  struct xmp_frame_info info;
  xmp_get_frame_info(m->context, &info);
  // Maps the position within low to high onto the total time: 25 in 0 to 100 of a 200000 ms music
  // is 50000 ms. The product is taken in 64 bits because a wide range would overflow 32.
  int64 ms = static_cast<int64>(info.total_time) * (position - low) / (high - low);
  xmp_seek_time(m->context, static_cast<int>(ms));
  driver->musicEnded = 0;
  return MADNoErr;
}

MADErr MADGetMusicStatus(MADDriverRec* driver, int32* fullTime, int32* currentTime) {
  if (driver == nullptr || fullTime == nullptr || currentTime == nullptr) return MADParametersErr;
  std::lock_guard<std::mutex> hold(driver->lock);
  MADMusic* m = driver->music;
  if (m == nullptr || !m->started) {
    *fullTime = *currentTime = 0;
    return MADNoMusicAttached;
  }
  struct xmp_frame_info info;
  // libxmp gives milliseconds and the caller gets sixtieths of a second: 90000 ms becomes 5400.
  xmp_get_frame_info(m->context, &info);
  *fullTime = static_cast<int32>(static_cast<int64>(info.total_time) * 60 / 1000);
  *currentTime = static_cast<int32>(static_cast<int64>(info.time) * 60 / 1000);
  return MADNoErr;
}

// Renders one buffer, so the caller must provide bytesPerRender bytes. Both driver arguments have
// to be the same driver. Silence, too, returns MADNoErr, so the result does not tell whether music
// was rendered.
MADErr DirectSave(void* buffer, MADDriverRec* settingsDriver, MADDriverRec* driver) {
  if (buffer == nullptr || driver == nullptr || settingsDriver != driver) return MADParametersErr;
  const int silence = driver->outputBits == 8 ? 0x80 : 0;
  std::lock_guard<std::mutex> hold(driver->lock);
  MADMusic* m = driver->music;
  if (m == nullptr || !m->started || !driver->running || !driver->playing ||
      driver->musicEnded.load()) {
    memset(buffer, silence, static_cast<size_t>(driver->bytesPerRender));
    return MADNoErr;
  }
  int16 volume = driver->volume.load();
  volume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
  if (volume != driver->appliedVolume) {
    // Scales 0 to 64 to libxmp's percentage, dropping fractions: 32 gives 50 and 1 gives 1. It is
    // sent only when the clamped volume has changed or the player is new.
    xmp_set_player(m->context, XMP_PLAYER_VOLUME, volume * 100 / 64);
    driver->appliedVolume = volume;
  }
  // Played once: at the end the library leaves the buffer untouched.
  if (xmp_play_buffer(m->context, buffer, driver->bytesPerRender, 1) != 0) {
    memset(buffer, silence, static_cast<size_t>(driver->bytesPerRender));
    // Later calls give silence without asking libxmp, until a reset, a new attachment or
    // MADSetMusicStatus starts the player again.
    driver->musicEnded = 1;
  }
  return MADNoErr;
}
