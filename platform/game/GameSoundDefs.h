// Sound formats of the game kit: the same sample codes and byte orders as
// the media kit's raw audio formats.
#pragma once

#include <MediaDefs.h>

typedef int32 gs_id;

struct gs_audio_format {
  enum format {
    B_GS_U8 = media_raw_audio_format::B_AUDIO_UCHAR,
    B_GS_S16 = media_raw_audio_format::B_AUDIO_SHORT,
    B_GS_F = media_raw_audio_format::B_AUDIO_FLOAT,
    B_GS_S32 = media_raw_audio_format::B_AUDIO_INT
  };

  float frame_rate;
  uint32 channel_count;
  uint32 format;
  uint32 byte_order;   // B_MEDIA_BIG_ENDIAN or B_MEDIA_LITTLE_ENDIAN
  size_t buffer_size;  // 0: the kit's choice
};

// A sound device other than the default; the kit has only the default
// (null) one.
class BGameSoundDevice;
