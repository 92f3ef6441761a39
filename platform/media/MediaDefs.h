// Raw audio formats of the media kit: the record every sound player and
// sound file describes its samples with, and the byte-order codes.
#pragma once

#include <SupportDefs.h>

enum {
  B_MEDIA_BIG_ENDIAN = 1,
  B_MEDIA_LITTLE_ENDIAN = 2,
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  B_MEDIA_HOST_ENDIAN = B_MEDIA_BIG_ENDIAN
#else
  B_MEDIA_HOST_ENDIAN = B_MEDIA_LITTLE_ENDIAN
#endif
};

// A sample format code holds the bytes of one sample in its low four bits;
// 0x10 marks unsigned samples and 0x20 floating-point ones.
struct media_raw_audio_format {
  enum {
    B_AUDIO_CHAR = 0x01,   // signed 8-bit
    B_AUDIO_UCHAR = 0x11,  // unsigned 8-bit, silence at 128
    B_AUDIO_SHORT = 0x02,  // signed 16-bit
    B_AUDIO_INT = 0x04,    // signed 32-bit
    B_AUDIO_FLOAT = 0x24   // 32-bit float, full scale at +-1
  };

  float frame_rate;
  uint32 channel_count;
  uint32 format;
  uint32 byte_order;
  size_t buffer_size;  // bytes per buffer; 0 lets the kit choose

  static const media_raw_audio_format wildcard;
};

// Bytes of one sample of a format code (0 for an unknown code).
inline size_t media_sample_size(uint32 format) {
  switch (format) {
    case media_raw_audio_format::B_AUDIO_CHAR:
    case media_raw_audio_format::B_AUDIO_UCHAR:
      return 1;
    case media_raw_audio_format::B_AUDIO_SHORT:
      return 2;
    case media_raw_audio_format::B_AUDIO_INT:
    case media_raw_audio_format::B_AUDIO_FLOAT:
      return 4;
    default:
      return 0;
  }
}

// What the media roster hands out for a node of the media system.
struct media_node {
  int32 node = -1;
  int32 kind = 0;
};
