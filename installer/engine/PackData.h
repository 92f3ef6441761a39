// The package record stream: 7-byte record headers, number, string,
// buffer, binary and container records, the codec interface PCodec (the
// pass-through codec), the zlib codec ZlCodec and the reader/writer
// PackData.
//
// Every operation returns 0 (or a count where said) on success and a
// negative status on failure; a short read or write of a header or number
// is -1. Readers check every length against what the caller allows and
// never trust the stream: containers nest at most kMaxRecordDepth deep and
// a binary record never decodes more than its declared unpacked length.
#pragma once

#include "PositionIO.h"

#include <SupportDefs.h>

#include <zlib.h>

// Record types.
enum {
  kEndRecord = 0,
  kNumberRecord = 1,
  kStringRecord = 2,
  kBinaryRecord = 3,
  kContainerRecord = 4,
  kBufferRecord = 5
};

// Binary record flags (the count field).
enum {
  kBinaryCut = 1,       // the writer's output limit cut the data
  kBinaryContinued = 2  // the codec stream was not begun for this record
};

// Codec identifiers.
enum { kPassCodecID = 1, kZlibCodecID = 2 };

// Nesting limit of SkipData: deeper containers are a format error.
const int kMaxRecordDepth = 64;

struct record_header {
  int32 tag;
  int16 count;
  uint8 type;
};

// Progress of a binary transfer: bytes read from the input and bytes
// written to the output by one chunk; a negative result stops the
// transfer and becomes its result.
typedef int32 (*PackCallback)(uint32 consumed, uint32 produced, void* data);

// The pass-through codec: bytes go to `out` unchanged.
class PCodec {
 public:
  PCodec() = default;
  PCodec(const PCodec&) = delete;
  PCodec& operator=(const PCodec&) = delete;
  virtual ~PCodec();
  virtual int32 BeginEncode();
  virtual int32 EndEncode();
  virtual int32 BeginDecode();
  virtual int32 EndDecode();
  virtual void* Info();
  virtual int32 ID();
  // Both write the result of the given `*length` input bytes to `out`;
  // they return the bytes written to `out` or a negative status and set
  // `*length` to the input bytes consumed.
  virtual int32 EncodeBytes(PositionIO* out, int32* length, uint8* data, bool last);
  virtual int32 DecodeBytes(PositionIO* out, int32* length, uint8* data, bool last);
};

// Shows a codec error text to the user; its result is not used.
typedef int32 (*CodecErrorHook)(const char* text);

// zlib streams (with header, default level). A codec object may switch
// between compressing and decompressing; each begin resets its stream.
class ZlCodec : public PCodec {
 public:
  ZlCodec();
  ~ZlCodec() override;
  int32 BeginEncode() override;
  int32 EndEncode() override;
  int32 BeginDecode() override;
  int32 EndDecode() override;
  void* Info() override;
  int32 ID() override;
  int32 EncodeBytes(PositionIO* out, int32* length, uint8* data, bool last) override;
  int32 DecodeBytes(PositionIO* out, int32* length, uint8* data, bool last) override;
  virtual void SetErrorHook(CodecErrorHook hook);
  // Quiet: the status unchanged. Otherwise 0 for Z_OK; -1 after showing
  // the status's text through the hook (when there is one).
  virtual int32 CodecError(int32 zlibStatus, bool quiet);

  // The text shown for a zlib status.
  static const char* ErrorText(int32 zlibStatus);

 private:
  enum { kNone = 0, kCompressing = 1, kDecompressing = 2 };
  int32 _Begin(int32 mode);
  int32 _Flush(PositionIO* out, int32* written);

  uint32 fOutSize;
  uint8* fOut;
  z_stream fStream;
  int32 fMode;
  int32 fOldMode;
  CodecErrorHook fHook;
  int32 fInitKind;  // which zlib stream is initialised (kNone when none)
  bool fEnded;      // the decompressor reported the end of the stream
};

class PackData {
 public:
  PackData();
  virtual ~PackData();
  PackData(const PackData&) = delete;
  PackData& operator=(const PackData&) = delete;

  int32 WriteRecordHeader(PositionIO* stream, int32 tag, uint8 type, int16 count);
  int32 ReadRecordHeader(PositionIO* stream, record_header* header);
  int32 WriteEndHeader(PositionIO* stream);

  // Tag -1 writes the value (or the length and bytes) without a header.
  int32 WriteInt32(PositionIO* stream, int32 value, int32 tag);
  int32 WriteInt64(PositionIO* stream, int64 value, int32 tag);
  int32 WriteString(PositionIO* stream, const char* text, int32 tag);
  int32 WriteBuf(PositionIO* stream, const char* data, uint32 length, int32 tag);

  int32 ReadInt32(PositionIO* stream, int32* value);
  int32 ReadInt64(PositionIO* stream, int64* value);
  // The value of a number record of either width (count 1 or 2; other
  // counts or types are -1).
  int32 ReadNumber(PositionIO* stream, const record_header* header, int64* value);

  // Reads at most max - 1 bytes and NUL-terminates; the rest of a longer
  // text is consumed, so the stream stays on the next record.
  int32 ReadString(PositionIO* stream, char* buffer, uint32 max);
  // Fails (-1) when length + 1 exceeds max; otherwise `*result` is a
  // malloc'ed NUL-terminated copy for the caller to free.
  int32 ReadString(PositionIO* stream, char** result, uint32 max);
  // The length read (at most max), or -1 when it exceeds max.
  int32 ReadBuf(PositionIO* stream, char* buffer, uint32 max);

  int32 SkipString(PositionIO* stream);
  int32 SkipBin(PositionIO* stream);
  int32 SkipData(PositionIO* stream, const record_header* header);

  // Writes one binary record of the input through the current codec.
  // Limits of -1 mean none; on return they hold the bytes written and read.
  int32 WriteBin(PositionIO* out, PositionIO* in, int64* outLimit, int64* inLimit, int32* flags,
                 PackCallback callback, int32 tag);
  // Reads the payload of a binary record whose header was read and decodes
  // it to `out`. A record of another codec decodes nothing and succeeds.
  // `maxUnpacked` (-1: none) refuses larger records before decoding. The
  // stream is left after the record's packed bytes (when their length is
  // known). Output past the declared unpacked length fails B_BAD_VALUE,
  // unless `flags` name a record of a cut stream (the caller then bounds
  // the output itself).
  int32 ReadBin(PositionIO* out, PositionIO* in, int32 flags, PackCallback callback,
                int64 maxUnpacked = -1);

  void SetCallbackData(void* data) { fCallbackData = data; }
  PCodec* CurrentCodec() const { return fCodec; }
  // Null selects the default (pass-through) codec; the codec stays the
  // caller's.
  void SetCurrentCodec(PCodec* codec) { fCodec = codec != nullptr ? codec : fDefault; }

 private:
  int32 _SkipData(PositionIO* stream, const record_header* header, int depth);
  int32 _Skip(PositionIO* stream, int64 bytes);

  PCodec* fCodec;
  PCodec* fDefault;
  void* fCallbackData;
  uint32 fBufferSize;
  uint8* fBuffer;
};

// Big-endian packing shared by the readers and writers.
inline void PutBE32(uint8* p, uint32 v) {
  p[0] = (uint8)(v >> 24);
  p[1] = (uint8)(v >> 16);
  p[2] = (uint8)(v >> 8);
  p[3] = (uint8)v;
}
inline uint32 GetBE32(const uint8* p) {
  return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3];
}
inline void PutBE64(uint8* p, uint64 v) {
  PutBE32(p, (uint32)(v >> 32));
  PutBE32(p + 4, (uint32)v);
}
inline uint64 GetBE64(const uint8* p) { return ((uint64)GetBE32(p) << 32) | GetBE32(p + 4); }
