// BString: a string of bytes that may hold NULs, always followed by a NUL
// in memory (String() is a C string of the bytes up to the first NUL).
// Offsets and lengths are clamped to the string, so no call reads or
// writes outside it. Copies own their bytes; not thread-safe. Running out
// of memory throws std::bad_alloc like the standard containers.
#pragma once

#include <SupportDefs.h>

#include <stdarg.h>
#include <stddef.h>

#include <string>

class BString {
 public:
  BString() = default;
  BString(const char* text);  // NOLINT: converts like the platform's
  BString(const char* data, int32 length);
  BString(const BString&) = default;
  BString& operator=(const BString&) = default;
  BString& operator=(const char* text);

  const char* String() const { return fData.c_str(); }
  int32 Length() const { return (int32)fData.size(); }
  char ByteAt(int32 index) const;
  char operator[](int32 index) const { return ByteAt(index); }

  // A null text or negative length counts as empty.
  BString& SetTo(const char* data, int32 length);
  BString& SetTo(const char* text);
  BString& Append(const char* data, int32 length);
  BString& Insert(const char* data, int32 length, int32 position);
  BString& Remove(int32 from, int32 length);
  BString& Truncate(int32 newLength);
  // Sets one byte inside the string (nothing outside it).
  void SetByteAt(int32 index, char value);

  // Direct writing: LockBuffer gives room for maxLength bytes (and a NUL)
  // beyond which nothing may be written; UnlockBuffer(length) keeps that
  // many bytes (-1: up to the first NUL).
  char* LockBuffer(int32 maxLength);
  BString& UnlockBuffer(int32 length = -1);

  bool operator==(const BString& other) const { return fData == other.fData; }
  bool operator!=(const BString& other) const { return fData != other.fData; }

 private:
  std::string fData;
};

// `text` for showing to people: whole when it has at most `maxBytes` bytes,
// else cut before a character at most `maxBytes` - 3 bytes in and ended by
// "\xE2\x80\xA6" (an ellipsis).
std::string utf8_shortened(const std::string& text, size_t maxBytes);
// Formats as vsnprintf does into `buffer` (of `size` bytes, at least 1),
// but a text too long is cut before the first character that would not fit
// whole, never inside a UTF-8 sequence: for texts shown to people, never
// for paths. Returns vsnprintf's answer, the whole text's length.
int utf8_vformat(char* buffer, size_t size, const char* format, va_list args);
int utf8_format(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
