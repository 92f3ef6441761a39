// BSoundFile over libsndfile's raw reads.
#include <SoundFile.h>

#include <Entry.h>
#include <Path.h>
#include <RegularFile.h>
#include <StorageDefs.h>

#include <sndfile.h>

#include <cstring>

// Opens an uncompressed sound file through libsndfile and hands out its stored bytes by whole
// frames, without converting them. SetTo first drops whatever was open, then translates
// libsndfile's format word into the kit's codes and fills the fields only after every check has
// passed, so fStatus is B_OK just while fFile is open. SeekToFrame and ReadFrames test that status
// first and share fPosition.
BSoundFile::BSoundFile()
    : fFile(nullptr),
      fStatus(B_NO_INIT),
      fFileFormat(B_UNKNOWN_FILE),
      fRate(0),
      fChannels(0),
      fSampleSize(0),
      fByteOrder(0),
      fSampleFormat(0),
      fFrames(0),
      fPosition(0) {}

BSoundFile::BSoundFile(const entry_ref* ref, uint32 openMode) : BSoundFile() {
  SetTo(ref, openMode);
}

BSoundFile::~BSoundFile() { Unset(); }

void BSoundFile::Unset() {
  if (fFile != nullptr) sf_close(fFile);
  fFile = nullptr;
  fStatus = B_NO_INIT;
  fFileFormat = B_UNKNOWN_FILE;
  fRate = fChannels = fSampleSize = fByteOrder = fSampleFormat = 0;
  fFrames = fPosition = 0;
}

status_t BSoundFile::SetTo(const entry_ref* ref, uint32 openMode) {
  Unset();
  if (ref == nullptr) return fStatus = B_BAD_VALUE;
  if ((openMode & O_ACCMODE) != B_READ_ONLY) return fStatus = B_NOT_ALLOWED;
  BPath path(ref);
  if (path.InitCheck() != B_OK) return fStatus = B_ENTRY_NOT_FOUND;

  SF_INFO info;
  // libsndfile wants the format field at 0 when it opens a file for reading, and fills in the
  // structure itself.
  memset(&info, 0, sizeof info);
  // A FIFO or device under the name is refused without waiting.
  const int fd = open_regular_file(path.Path());
  if (fd < 0) return fStatus = B_BAD_VALUE;
  // SF_TRUE gives the descriptor to libsndfile, so sf_close on the handle closes it too.
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (file == nullptr) return fStatus = B_BAD_VALUE;

  int32 sampleSize = 0;
  int32 sampleFormat = 0;
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
      sampleSize = 1;
      sampleFormat = media_raw_audio_format::B_AUDIO_CHAR;
      break;
    case SF_FORMAT_PCM_U8:
      sampleSize = 1;
      sampleFormat = media_raw_audio_format::B_AUDIO_UCHAR;
      break;
    case SF_FORMAT_PCM_16:
      sampleSize = 2;
      sampleFormat = media_raw_audio_format::B_AUDIO_SHORT;
      break;
    // sampleFormat stays 0 here. The check further down looks at sampleSize, so 24-bit files still
    // open.
    case SF_FORMAT_PCM_24:
      sampleSize = 3;
      break;
    case SF_FORMAT_PCM_32:
      sampleSize = 4;
      sampleFormat = media_raw_audio_format::B_AUDIO_INT;
      break;
    case SF_FORMAT_FLOAT:
      sampleSize = 4;
      sampleFormat = media_raw_audio_format::B_AUDIO_FLOAT;
      break;
    // Compressed encodings and 64-bit floats leave sampleSize at 0, which gets the file refused
    // below.
    default:
      break;
  }
  int32 fileFormat = B_UNKNOWN_FILE;
  // The container gives the default order, big-endian except for WAV; an explicit endian flag in
  // the format word overrides it afterwards.
  int32 order = B_MEDIA_BIG_ENDIAN;
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_AIFF:
      fileFormat = B_AIFF_FILE;
      break;
    case SF_FORMAT_WAV:
      fileFormat = B_WAVE_FILE;
      order = B_MEDIA_LITTLE_ENDIAN;
      break;
    case SF_FORMAT_AU:
      fileFormat = B_UNIX_FILE;
      break;
    default:
      break;
  }
  switch (info.format & SF_FORMAT_ENDMASK) {
    case SF_ENDIAN_LITTLE:
      order = B_MEDIA_LITTLE_ENDIAN;
      break;
    case SF_ENDIAN_BIG:
      order = B_MEDIA_BIG_ENDIAN;
      break;
    default:
      break;
  }
  if (sampleSize == 0 || fileFormat == B_UNKNOWN_FILE || info.channels < 1 || info.channels > 64 ||
      info.samplerate <= 0 || info.frames < 0) {
    // fFile is not set yet, so Unset would not close this handle.
    sf_close(file);
    return fStatus = B_BAD_VALUE;
  }
  fFile = file;
  fFileFormat = fileFormat;
  fRate = info.samplerate;
  fChannels = info.channels;
  fSampleSize = sampleSize;
  fSampleFormat = sampleFormat;
  fByteOrder = order;
  fFrames = info.frames;
  fPosition = 0;
  return fStatus = B_OK;
}

off_t BSoundFile::SeekToFrame(off_t frame) {
  if (fStatus != B_OK) return B_NO_INIT;
  // A frame equal to fFrames is accepted: it is the end of the file, where the next read gives 0.
  if (frame < 0 || frame > fFrames) return B_BAD_VALUE;
  sf_count_t at = sf_seek(fFile, frame, SEEK_SET);
  if (at < 0) return B_ERROR;
  fPosition = at;
  return fPosition;
}

size_t BSoundFile::ReadFrames(char* buffer, size_t count) {
  if (fStatus != B_OK || buffer == nullptr || count == 0) return 0;
  off_t left = fFrames - fPosition;
  if (left <= 0) return 0;
  // With 1000 frames and the position at 900, a count of 256 becomes 100.
  if (static_cast<off_t>(count) > left) count = static_cast<size_t>(left);
  // The raw read counts bytes and needs a multiple of the frame size: 100 frames of 16-bit stereo
  // are 400 bytes.
  sf_count_t bytes = sf_read_raw(fFile, buffer, static_cast<sf_count_t>(count) * FrameSize());
  if (bytes <= 0) return 0;
  size_t frames = static_cast<size_t>(bytes) / static_cast<size_t>(FrameSize());
  fPosition += static_cast<off_t>(frames);
  return frames;
}
