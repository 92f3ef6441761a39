// BSoundFile: reading the frames of a sound file (AIFF, WAV, AU and the
// other PCM files libsndfile knows) as the file stores them, in the file's
// byte order and sample format; the caller converts.
//
// Only reading is offered. A file that is not a sound file, or whose
// samples are compressed, leaves the object with InitCheck() != B_OK and
// FileFormat() B_UNKNOWN_FILE; every read then gives 0 frames. The object
// owns its open file and closes it on SetTo, Unset or destruction. Files of
// more than 64 channels are refused.
#pragma once

#include <MediaDefs.h>

struct entry_ref;
struct sf_private_tag;

enum {
  B_UNKNOWN_FILE = 0,
  B_AIFF_FILE,
  B_WAVE_FILE,
  B_UNIX_FILE  // AU
};

class BSoundFile {
 public:
  BSoundFile();
  BSoundFile(const entry_ref* ref, uint32 openMode);
  virtual ~BSoundFile();

  BSoundFile(const BSoundFile&) = delete;
  BSoundFile& operator=(const BSoundFile&) = delete;

  // Only B_READ_ONLY is accepted (B_NOT_ALLOWED otherwise). B_ENTRY_NOT_FOUND
  // for a ref that resolves to nothing, B_BAD_VALUE for a file that is not
  // an uncompressed sound file.
  status_t SetTo(const entry_ref* ref, uint32 openMode);
  void Unset();
  status_t InitCheck() const { return fStatus; }

  int32 FileFormat() const { return fFileFormat; }
  int32 SamplingRate() const { return fRate; }
  int32 CountChannels() const { return fChannels; }
  // Bytes of one sample (1, 2, 3 or 4).
  int32 SampleSize() const { return fSampleSize; }
  // B_MEDIA_BIG_ENDIAN or B_MEDIA_LITTLE_ENDIAN: how ReadFrames hands the
  // samples out.
  int32 ByteOrder() const { return fByteOrder; }
  // A media_raw_audio_format code (B_AUDIO_UCHAR, B_AUDIO_CHAR, B_AUDIO_SHORT,
  // B_AUDIO_INT, B_AUDIO_FLOAT); 0 for 24-bit samples, which have none.
  int32 SampleFormat() const { return fSampleFormat; }
  int32 FrameSize() const { return fSampleSize * fChannels; }
  off_t CountFrames() const { return fFrames; }
  off_t FrameIndex() const { return fPosition; }

  // The frame now reached, or B_BAD_VALUE for a frame outside 0..count
  // (the position then stays).
  off_t SeekToFrame(off_t frame);
  // Reads up to count frames (FrameSize() bytes each) into buffer; returns
  // the frames read, 0 at the end or on a failure.
  size_t ReadFrames(char* buffer, size_t count);

 private:
  sf_private_tag* fFile;  // libsndfile's handle
  status_t fStatus;
  int32 fFileFormat;
  int32 fRate;
  int32 fChannels;
  int32 fSampleSize;
  int32 fByteOrder;
  int32 fSampleFormat;
  off_t fFrames;
  off_t fPosition;
};
