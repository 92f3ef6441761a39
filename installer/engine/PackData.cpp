// The package record stream: record headers, numbers, strings, buffers,
// binary records through a codec, skipping, and the zlib codec.
#include "PackData.h"

#include <Errors.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- PCodec: pass-through -------------------------------------------------

PCodec::~PCodec() = default;
int32 PCodec::BeginEncode() { return 0; }
int32 PCodec::EndEncode() { return 0; }
int32 PCodec::BeginDecode() { return 0; }
int32 PCodec::EndDecode() { return 0; }
void* PCodec::Info() { return nullptr; }
int32 PCodec::ID() { return kPassCodecID; }

// Any count other than `*length` is a failure: a negative status is passed on as it is, a short
// write becomes B_ERROR. `*length` is left alone because success means the whole block was taken.
int32 PCodec::EncodeBytes(PositionIO* out, int32* length, uint8* data, bool) {
  ssize_t n = out->Write(data, (size_t)*length);
  return n == *length ? (int32)n : (n < 0 ? (int32)n : B_ERROR);
}

int32 PCodec::DecodeBytes(PositionIO* out, int32* length, uint8* data, bool last) {
  return EncodeBytes(out, length, data, last);
}

// ---- ZlCodec ----------------------------------------------------------------

static const uint32 kCodecOutSize = 8192;

// The allocation of fOut can fail here without notice; _Begin checks it, so every begin then
// returns B_NO_MEMORY.
ZlCodec::ZlCodec()
    : fOutSize(kCodecOutSize),
      fOut((uint8*)malloc(kCodecOutSize)),
      fMode(kNone),
      fOldMode(kNone),
      fHook(nullptr),
      fInitKind(kNone),
      fEnded(false) {
  // zlib reads the allocator fields of the stream when it is initialised, and zero there selects
  // its own allocator.
  memset(&fStream, 0, sizeof(fStream));
}

ZlCodec::~ZlCodec() {
  // fInitKind, not fMode, says which end call is due, as it is set only after an initialisation
  // that succeeded.
  if (fInitKind == kCompressing)
    deflateEnd(&fStream);
  else if (fInitKind == kDecompressing)
    inflateEnd(&fStream);
  free(fOut);
}

const char* ZlCodec::ErrorText(int32 status) {
  switch (status) {
    case Z_STREAM_END:
      return "Stream end.";
    case Z_STREAM_ERROR:
      return "Compression stream error.";
    case Z_DATA_ERROR:
      return "Compression data error.";
    case Z_MEM_ERROR:
      return "Memory error in compression library";
    case Z_BUF_ERROR:
      return "Compression buffer error";
    case Z_VERSION_ERROR:
      return "The compressed stream is not the correct version";
    case Z_ERRNO:
      return "The compression library encountered a file-system error";
    default:
      return "An error occured in data compression.";
  }
}

// A status that is not quiet collapses to B_ERROR, so callers can test for a negative result; the
// zlib code itself survives only as the text given to the hook.
int32 ZlCodec::CodecError(int32 status, bool quiet) {
  if (quiet) return status;
  if (status == Z_OK) return 0;
  if (fHook != nullptr) fHook(ErrorText(status));
  return B_ERROR;
}

void ZlCodec::SetErrorHook(CodecErrorHook hook) { fHook = hook; }

// Beginning the same kind of stream again only resets it and keeps zlib's memory. Changing
// direction ends the old stream first, since both kinds share fStream.
int32 ZlCodec::_Begin(int32 mode) {
  if (fOut == nullptr) return B_NO_MEMORY;
  int status;
  if (fInitKind == mode) {
    status = mode == kCompressing ? deflateReset(&fStream) : inflateReset(&fStream);
  } else {
    if (fInitKind == kCompressing)
      deflateEnd(&fStream);
    else if (fInitKind == kDecompressing)
      inflateEnd(&fStream);
    // Cleared before the initialisation, so that when it fails neither the destructor nor a later
    // begin ends a stream that does not exist.
    fInitKind = kNone;
    memset(&fStream, 0, sizeof(fStream));
    status =
        mode == kCompressing ? deflateInit(&fStream, Z_DEFAULT_COMPRESSION) : inflateInit(&fStream);
    if (status == Z_OK) fInitKind = mode;
  }
  if (status != Z_OK) return CodecError(status, false);
  // The zlib resets leave the output pointers alone. Setting them here also drops whatever an
  // abandoned stream had left in fOut.
  fStream.next_out = fOut;
  fStream.avail_out = fOutSize;
  fOldMode = fMode;
  fMode = mode;
  fEnded = false;
  return 0;
}

int32 ZlCodec::BeginEncode() { return _Begin(kCompressing); }
int32 ZlCodec::BeginDecode() { return _Begin(kDecompressing); }
int32 ZlCodec::EndEncode() { return 0; }
int32 ZlCodec::EndDecode() { return 0; }
void* ZlCodec::Info() { return &fStream; }
int32 ZlCodec::ID() { return kZlibCodecID; }

// Writes the filled part of the output buffer and empties it.
int32 ZlCodec::_Flush(PositionIO* out, int32* written) {
  // What is filled follows from the room left: with 5000 of the 8192 bytes still free, 3192 are
  // written.
  size_t filled = fOutSize - fStream.avail_out;
  if (filled != 0) {
    ssize_t n = out->Write(fOut, filled);
    if (n != (ssize_t)filled) return B_ERROR;
    *written += (int32)filled;
  }
  fStream.next_out = fOut;
  fStream.avail_out = fOutSize;
  return 0;
}

// Output collects in fOut and goes out only when that is full or `last` is set, so a call can
// return 0 although it took input. zlib holds back data too; both carry over to the next call.
int32 ZlCodec::EncodeBytes(PositionIO* out, int32* length, uint8* data, bool last) {
  if (fMode != kCompressing) return CodecError(B_ERROR, true);
  int32 written = 0;
  fStream.next_in = data;
  fStream.avail_in = (uInt)*length;
  while (fStream.avail_in > 0) {
    // Making room first means deflate can always progress, so any status but Z_OK in this loop is
    // a real error.
    if (fStream.avail_out == 0 && _Flush(out, &written) < 0) return B_ERROR;
    int status = deflate(&fStream, Z_NO_FLUSH);
    if (status != Z_OK) return CodecError(status, false);
  }
  if (last) {
    // Z_FINISH has to be repeated until Z_STREAM_END. Z_OK or Z_BUF_ERROR here only means that
    // fOut filled up, which the flush at the top of the next round resolves. This also works
    // without new input, so an empty last block still closes the stream.
    for (;;) {
      if (fStream.avail_out == 0 && _Flush(out, &written) < 0) return B_ERROR;
      int status = deflate(&fStream, Z_FINISH);
      if (status == Z_STREAM_END) break;
      if (status != Z_OK && status != Z_BUF_ERROR) return CodecError(status, false);
    }
    if (_Flush(out, &written) < 0) return B_ERROR;
  }
  return written;
}

// Input may be cut at any byte, as zlib keeps its state between calls. Once fEnded is set, further
// calls consume nothing and produce nothing until the next begin.
int32 ZlCodec::DecodeBytes(PositionIO* out, int32* length, uint8* data, bool last) {
  if (fMode != kDecompressing) return CodecError(B_ERROR, true);
  int32 written = 0;
  fStream.next_in = data;
  fStream.avail_in = (uInt)*length;
  while (fStream.avail_in > 0 && !fEnded) {
    if (fStream.avail_out == 0 && _Flush(out, &written) < 0) return B_ERROR;
    int status = inflate(&fStream, Z_NO_FLUSH);
    if (status == Z_STREAM_END)
      fEnded = true;
    else if (status != Z_OK)
      return CodecError(status, false);
  }
  // Bytes after the end of the zlib stream are ignored.
  fStream.avail_in = 0;
  // Without `last` or the stream's end, decoded bytes may stay in fOut for the next call, as
  // happens between the records of a cut stream.
  if (last || fEnded) {
    for (;;) {
      // Flushing comes before the test of fEnded, so the bytes made by the inflate call that
      // reached the end are still written.
      if (_Flush(out, &written) < 0) return B_ERROR;
      if (fEnded) break;
      int status = inflate(&fStream, Z_FINISH);
      // Z_BUF_ERROR with a full buffer asks for another round; with room left it means the input
      // ran out before the stream's end.
      if (status == Z_STREAM_END)
        fEnded = true;
      else if (status != Z_OK && !(status == Z_BUF_ERROR && fStream.avail_out == 0))
        return CodecError(status, false);  // a cut stream: Z_BUF_ERROR
    }
  }
  return written;
}

// ---- PackData ---------------------------------------------------------------

static const uint32 kPackBufferSize = 16384;

PackData::PackData()
    : fCodec(nullptr),
      fDefault(new PCodec),
      fCallbackData(nullptr),
      fBufferSize(kPackBufferSize),
      fBuffer((uint8*)malloc(kPackBufferSize)) {
  // Set in the body because fCodec is declared before fDefault and so is initialised before
  // fDefault has a value.
  fCodec = fDefault;
}

PackData::~PackData() {
  // Only the built-in codec is deleted; one chosen with SetCurrentCodec must be freed by its
  // owner.
  delete fDefault;
  free(fBuffer);
}

static int32 WriteAll(PositionIO* stream, const void* data, size_t size) {
  return stream->Write(data, size) == (ssize_t)size ? 0 : B_ERROR;
}

static int32 ReadAll(PositionIO* stream, void* data, size_t size) {
  return stream->Read(data, size) == (ssize_t)size ? 0 : B_ERROR;
}

// Layout: four bytes of tag, two of count, one of type, the numbers big-endian. Tag 1, type 3 and
// count 2 give 00 00 00 01 00 02 03.
static void PutHeader(uint8* p, int32 tag, uint8 type, int16 count) {
  PutBE32(p, (uint32)tag);
  p[4] = (uint8)((uint16)count >> 8);
  p[5] = (uint8)count;
  p[6] = type;
}

int32 PackData::WriteRecordHeader(PositionIO* stream, int32 tag, uint8 type, int16 count) {
  uint8 head[7];
  PutHeader(head, tag, type, count);
  return WriteAll(stream, head, sizeof(head));
}

int32 PackData::ReadRecordHeader(PositionIO* stream, record_header* header) {
  uint8 head[7];
  if (ReadAll(stream, head, sizeof(head)) < 0) return B_ERROR;
  header->tag = (int32)GetBE32(head);
  header->count = (int16)(((uint16)head[4] << 8) | head[5]);
  header->type = head[6];
  return 0;
}

// Seven zero bytes; _SkipData takes this header as the end of the container it is walking.
int32 PackData::WriteEndHeader(PositionIO* stream) {
  return WriteRecordHeader(stream, 0, kEndRecord, 0);
}

int32 PackData::WriteInt32(PositionIO* stream, int32 value, int32 tag) {
  uint8 bytes[11];
  size_t at = 0;
  if (tag != -1) {
    // The count is the number of 4-byte units in the value, 1 here and 2 in WriteInt64. ReadNumber
    // picks the width by it and _SkipData multiplies it by 4.
    PutHeader(bytes, tag, kNumberRecord, 1);
    at = 7;
  }
  PutBE32(bytes + at, (uint32)value);
  return WriteAll(stream, bytes, at + 4);
}

int32 PackData::WriteInt64(PositionIO* stream, int64 value, int32 tag) {
  uint8 bytes[15];
  size_t at = 0;
  if (tag != -1) {
    PutHeader(bytes, tag, kNumberRecord, 2);
    at = 7;
  }
  PutBE64(bytes + at, (uint64)value);
  return WriteAll(stream, bytes, at + 8);
}

// A string or buffer record: header (unless tag is -1), length, bytes.
static int32 WriteLengthPrefixed(PositionIO* stream, uint8 type, const char* data, uint32 length,
                                 int32 tag) {
  // ReadLength takes the length as signed and refuses negative ones, so a longer block could be
  // written but never read back.
  if (length > INT32_MAX) return B_BAD_VALUE;
  uint8 head[11];
  size_t at = 0;
  if (tag != -1) {
    PutHeader(head, tag, type, 0);
    at = 7;
  }
  PutBE32(head + at, length);
  if (WriteAll(stream, head, at + 4) < 0) return B_ERROR;
  return length == 0 ? 0 : WriteAll(stream, data, length);
}

int32 PackData::WriteString(PositionIO* stream, const char* text, int32 tag) {
  // The terminating NUL is not stored; both ReadString forms add it again. `text` must not be
  // null.
  return WriteLengthPrefixed(stream, kStringRecord, text, (uint32)strlen(text), tag);
}

int32 PackData::WriteBuf(PositionIO* stream, const char* data, uint32 length, int32 tag) {
  return WriteLengthPrefixed(stream, kBufferRecord, data, length, tag);
}

int32 PackData::ReadInt32(PositionIO* stream, int32* value) {
  uint8 bytes[4];
  if (ReadAll(stream, bytes, 4) < 0) return B_ERROR;
  *value = (int32)GetBE32(bytes);
  return 0;
}

int32 PackData::ReadInt64(PositionIO* stream, int64* value) {
  uint8 bytes[8];
  if (ReadAll(stream, bytes, 8) < 0) return B_ERROR;
  *value = (int64)GetBE64(bytes);
  return 0;
}

// The record's header must have been read already. A 32-bit value is widened with its sign, so the
// bytes ff ff ff ff give -1.
int32 PackData::ReadNumber(PositionIO* stream, const record_header* header, int64* value) {
  if (header->type != kNumberRecord) return B_ERROR;
  if (header->count == 2) return ReadInt64(stream, value);
  if (header->count != 1) return B_ERROR;
  int32 small;
  if (ReadInt32(stream, &small) < 0) return B_ERROR;
  *value = small;
  return 0;
}

// The length of a string or buffer payload; negative lengths are refused.
static int32 ReadLength(PositionIO* stream, uint32* length) {
  uint8 bytes[4];
  if (ReadAll(stream, bytes, 4) < 0) return B_ERROR;
  int32 value = (int32)GetBE32(bytes);
  if (value < 0) return B_ERROR;
  *length = (uint32)value;
  return 0;
}

int32 PackData::_Skip(PositionIO* stream, int64 bytes) {
  if (bytes == 0) return 0;
  return stream->Seek(bytes, SEEK_CUR) < 0 ? B_ERROR : 0;
}

int32 PackData::ReadString(PositionIO* stream, char* buffer, uint32 max) {
  uint32 length;
  // Testing for 0 first keeps max - 1 from wrapping to a huge value below.
  if (max == 0 || ReadLength(stream, &length) < 0) return B_ERROR;
  // With max 8 and a stored length of 10, 7 bytes are kept, the NUL goes to buffer[7] and the
  // other 3 are skipped.
  uint32 keep = length < max - 1 ? length : max - 1;
  if (ReadAll(stream, buffer, keep) < 0) return B_ERROR;
  buffer[keep] = 0;
  return _Skip(stream, length - keep);
}

int32 PackData::ReadString(PositionIO* stream, char** result, uint32 max) {
  uint32 length;
  // The sum is made in 64 bits so that it cannot wrap. A text of 10 bytes needs a max of at least
  // 11; when it is refused, the stream stands just after the length and `*result` is untouched.
  if (ReadLength(stream, &length) < 0 || (uint64)length + 1 > max) return B_ERROR;
  char* text = (char*)malloc((size_t)length + 1);
  if (text == nullptr) return B_ERROR;
  if (ReadAll(stream, text, length) < 0) {
    free(text);
    return B_ERROR;
  }
  text[length] = 0;
  *result = text;
  return 0;
}

// No NUL is added. A block that is too long is refused with its bytes still unread, so the stream
// is then not on the next record.
int32 PackData::ReadBuf(PositionIO* stream, char* buffer, uint32 max) {
  uint32 length;
  if (ReadLength(stream, &length) < 0 || length > max || length > INT32_MAX) return B_ERROR;
  if (ReadAll(stream, buffer, length) < 0) return B_ERROR;
  return (int32)length;
}

// Serves buffer records as well, since both kinds store a length and then the bytes.
int32 PackData::SkipString(PositionIO* stream) {
  uint32 length;
  if (ReadLength(stream, &length) < 0) return B_ERROR;
  return _Skip(stream, length);
}

int32 PackData::SkipBin(PositionIO* stream) {
  // The payload starts with the packed length (8 bytes), the unpacked length (8) and the codec
  // identifier (4); only the first is needed to skip it.
  uint8 head[20];
  if (ReadAll(stream, head, sizeof(head)) < 0) return B_ERROR;
  int64 packed = (int64)GetBE64(head);
  // A packed length of -1 means that the data runs to the end of the stream, so nothing can follow
  // this record.
  if (packed == -1) return stream->Seek(0, SEEK_END) < 0 ? B_ERROR : 0;
  if (packed < 0) return B_ERROR;
  return _Skip(stream, packed);
}

int32 PackData::SkipData(PositionIO* stream, const record_header* header) {
  return _SkipData(stream, header, 0);
}

// Expects the stream just after `header`. Each container adds a level of recursion, and the depth
// limit bounds the stack a nested stream can use.
int32 PackData::_SkipData(PositionIO* stream, const record_header* header, int depth) {
  switch (header->type) {
    case kEndRecord:
      return 0;
    case kNumberRecord:
      if (header->count < 0) return B_ERROR;
      return _Skip(stream, (int64)header->count * 4);
    case kStringRecord:
    case kBufferRecord:
      return SkipString(stream);
    case kBinaryRecord:
      return SkipBin(stream);
    case kContainerRecord: {
      // The outermost container has depth 0, so 64 may lie inside one another and the next one
      // fails.
      if (depth >= kMaxRecordDepth) return B_ERROR;
      record_header child;
      for (;;) {
        if (ReadRecordHeader(stream, &child) < 0) return B_ERROR;
        if (child.type == kEndRecord) return 0;
        if (_SkipData(stream, &child, depth + 1) < 0) return B_ERROR;
      }
    }
    default:
      // The size of an unknown record cannot be known, so there is no way to step over it.
      return B_ERROR;
  }
}

// `out` must allow seeking, because the header is filled in last. On failure nothing is taken
// back: the zeroed header and the data written so far stay in `out`.
int32 PackData::WriteBin(PositionIO* out, PositionIO* in, int64* outLimit, int64* inLimit,
                         int32* flags, PackCallback callback, int32 tag) {
  off_t start = out->Position();
  if (start < 0 || fBuffer == nullptr) return B_ERROR;
  // Room for the header and the three numbers, written once the totals
  // are known.
  uint8 head[27];
  // 20 bytes of numbers, plus 7 when a tag asks for a record header, which makes the 27 of `head`.
  size_t headSize = (tag != -1 ? 7 : 0) + 20;
  memset(head, 0, sizeof(head));
  if (WriteAll(out, head, headSize) < 0) return B_ERROR;
  int64 inMax = *inLimit == -1 ? INT64_MAX : *inLimit;
  int64 outMax = *outLimit == -1 ? INT64_MAX : *outLimit;
  int32 result = 0;
  // A continued record goes on with the codec's open stream; beginning again would discard what
  // the codec still holds from the record before.
  if (!(*flags & kBinaryContinued)) result = fCodec->BeginEncode();
  int64 inTotal = 0;
  int64 outTotal = 0;
  bool cut = false;
  while (result == 0) {
    int64 left = inMax - inTotal;
    size_t ask = left < (int64)fBufferSize ? (size_t)left : fBufferSize;
    ssize_t got = ask > 0 ? in->Read(fBuffer, ask) : 0;
    if (got < 0) {
      result = (int32)got;
      break;
    }
    // A short read counts as the end of the input. If the input ends exactly on a chunk, the next
    // read gives 0 and an empty last call finishes the stream. With a limit of 20000 the chunks
    // are 16384 and 3616, and the second is last.
    bool last = (size_t)got < ask || inTotal + got >= inMax;
    int32 length = (int32)got;
    int32 written = fCodec->EncodeBytes(out, &length, fBuffer, last);
    if (written < 0) {
      result = written;
      break;
    }
    inTotal += got;
    outTotal += written;
    if (callback != nullptr) {
      int32 status = callback((uint32)got, (uint32)written, fCallbackData);
      if (status < 0) {
        result = status;
        break;
      }
    }
    // Tested before the output limit, so a record whose input is used up is not marked as cut even
    // when it reaches the limit.
    if (last) break;
    // The limit is checked only after a whole chunk, so the record can end somewhat past it.
    if (outTotal >= outMax) {
      cut = true;
      break;
    }
  }
  // A cut record leaves the codec open for the record that goes on.
  if (!(cut && result == 0)) fCodec->EndEncode();
  if (result == 0) {
    // Set before the header is made, as the flags become its count field; the caller sees the
    // change too.
    if (cut) *flags |= kBinaryCut;
    size_t at = 0;
    if (tag != -1) {
      PutHeader(head, tag, kBinaryRecord, (int16)(*flags & 0xffff));
      at = 7;
    }
    PutBE64(head + at, (uint64)outTotal);
    PutBE64(head + at + 8, (uint64)inTotal);
    PutBE32(head + at + 16, (uint32)fCodec->ID());
    // After the header is patched, the position is put behind the packed data, ready for the next
    // record.
    if (out->WriteAt(start, head, headSize) != (ssize_t)headSize ||
        out->Seek(start + (off_t)headSize + outTotal, SEEK_SET) < 0)
      result = B_ERROR;
  }
  *outLimit = outTotal;
  *inLimit = inTotal;
  return result;
}

int32 PackData::ReadBin(PositionIO* out, PositionIO* in, int32 flags, PackCallback callback,
                        int64 maxUnpacked) {
  uint8 head[20];
  if (fBuffer == nullptr || ReadAll(in, head, sizeof(head)) < 0) return B_ERROR;
  int64 packed = (int64)GetBE64(head);
  int64 unpacked = (int64)GetBE64(head + 8);
  int32 id = (int32)GetBE32(head + 16);
  bool toEnd = packed == -1;
  if (packed < -1 || unpacked < 0) return B_ERROR;
  // This comes before the size check, so a record of another codec is stepped over whatever
  // unpacked length it declares.
  if (id != fCodec->ID()) {
    if (toEnd) return in->Seek(0, SEEK_END) < 0 ? B_ERROR : 0;
    return _Skip(in, packed);
  }
  // Returns with only the 20 bytes of numbers consumed; the packed data is not skipped.
  if (maxUnpacked >= 0 && unpacked > maxUnpacked) return B_BAD_VALUE;
  // With no known length, the read that comes up short or empty ends the loop instead of
  // `remaining`.
  if (toEnd) packed = INT64_MAX;
  // One stream cut into several records decodes across their bounds, so
  // only a whole record is held to its declared length.
  bool whole = !(flags & (kBinaryCut | kBinaryContinued));
  LimitIO limited(out, whole ? unpacked : INT64_MAX);
  // The last chunk of a cut record does not end the codec's stream.
  bool mayFinish = !(flags & kBinaryCut);
  int32 result = 0;
  if (!(flags & kBinaryContinued)) result = fCodec->BeginDecode();
  int64 remaining = packed;
  int64 total = 0;
  bool finished = false;
  bool shortRead = false;
  while (result == 0 && remaining > 0) {
    size_t ask = remaining < (int64)fBufferSize ? (size_t)remaining : fBufferSize;
    ssize_t got = in->Read(fBuffer, ask);
    if (got < 0) {
      result = (int32)got;
      break;
    }
    if (got == 0) {
      // Running dry is an error only where a packed length was promised; for data that runs to the
      // end of the stream it is the normal finish.
      shortRead = !toEnd;
      break;
    }
    bool last = (size_t)got < ask || got == remaining;
    shortRead = (size_t)got < ask && !toEnd;
    int32 length = (int32)got;
    int32 produced = fCodec->DecodeBytes(&limited, &length, fBuffer, last && mayFinish);
    if (produced < 0) {
      result = produced;
      break;
    }
    remaining -= got;
    total += produced;
    // Once the declared length is out, the rest of the packed bytes need no decoding; the skip at
    // the end steps over them.
    if (total >= unpacked && whole) last = true;
    if (callback != nullptr) {
      int32 status = callback((uint32)got, (uint32)produced, fCallbackData);
      if (status < 0) {
        result = status;
        break;
      }
    }
    if (last) {
      finished = true;
      break;
    }
  }
  // The input ended exactly at a chunk's end: let the codec finish.
  if (result == 0 && !finished && mayFinish) {
    // Also reached when the packed length is 0 and the loop never ran. ZlCodec then fails, having
    // seen no end of a stream, while the pass-through codec writes nothing.
    int32 length = 0;
    int32 produced = fCodec->DecodeBytes(&limited, &length, fBuffer, true);
    if (produced < 0) result = produced;
  }
  // Checked after the codec has run, so its own error takes precedence; what was decoded before
  // stays in `out`.
  if (result == 0 && shortRead) result = B_ERROR;
  // A cut record leaves the codec open, so the next record must be read with the same codec and
  // with kBinaryContinued set.
  if (!(flags & kBinaryCut)) fCodec->EndDecode();
  // Stay on the next record when the data ended before its packed bytes.
  if (result == 0 && !toEnd && remaining > 0) result = _Skip(in, remaining);
  return result;
}
