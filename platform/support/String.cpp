// BString: a byte string over std::string with clamped offsets.
#include <String.h>
#include <Utf8.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// Edits a byte string held in fData and cuts UTF-8 text to byte limits. Constructors and
// assignment go through SetTo, and Append is an Insert at the end. Insert and Remove pull offsets
// into range, while the single-byte calls ignore a bad index.
int32 clamp(int32 value, int32 low, int32 high) { return std::max(low, std::min(value, high)); }

}  // namespace

BString::BString(const char* text) { SetTo(text); }

BString::BString(const char* data, int32 length) { SetTo(data, length); }

BString& BString::operator=(const char* text) { return SetTo(text); }

char BString::ByteAt(int32 index) const {
  return index >= 0 && index < Length() ? fData[(size_t)index] : 0;
}

BString& BString::SetTo(const char* data, int32 length) {
  if (data == nullptr || length <= 0)
    fData.clear();
  else
    fData.assign(data, (size_t)length);
  return *this;
}

BString& BString::SetTo(const char* text) {
  return SetTo(text, text != nullptr ? (int32)strlen(text) : 0);
}

BString& BString::Append(const char* data, int32 length) { return Insert(data, length, Length()); }

BString& BString::Insert(const char* data, int32 length, int32 position) {
  if (data == nullptr || length <= 0) return *this;
  fData.insert((size_t)clamp(position, 0, Length()), data, (size_t)length);
  return *this;
}

BString& BString::Remove(int32 from, int32 length) {
  from = clamp(from, 0, Length());
  // The length is limited after from is settled: on "hello", Remove(3, 10) takes 2 bytes and
  // leaves "hel".
  length = clamp(length, 0, Length() - from);
  fData.erase((size_t)from, (size_t)length);
  return *this;
}

BString& BString::Truncate(int32 newLength) {
  if (newLength >= 0 && newLength < Length()) fData.resize((size_t)newLength);
  return *this;
}

void BString::SetByteAt(int32 index, char value) {
  if (index >= 0 && index < Length()) fData[(size_t)index] = value;
}

char* BString::LockBuffer(int32 maxLength) {
  // Length() reports the grown size until UnlockBuffer sets the real one.
  if (maxLength > Length()) fData.resize((size_t)maxLength);
  return &fData[0];
}

BString& BString::UnlockBuffer(int32 length) {
  // A negative length means up to the first zero byte: after LockBuffer(64) and writing "hello"
  // with its terminator, the string shrinks to 5.
  if (length < 0) length = (int32)strlen(fData.c_str());
  fData.resize((size_t)clamp(length, 0, Length()));
  return *this;
}

std::string utf8_shortened(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // The ellipsis takes 3 bytes, so a limit of 10 leaves at most 7 for text.
  const size_t room = maxBytes < 3 ? 0 : maxBytes - 3;
  return text.substr(0, utf8_prefix_length(text.data(), text.size(), room)) + "\xE2\x80\xA6";
}

int utf8_vformat(char* buffer, size_t size, const char* format, va_list args) {
  const int length = vsnprintf(buffer, size, format, args);
  // vsnprintf returns the length the whole text needed, so length >= size means it was cut,
  // perhaps inside a character. With size 8 and length 12, the cut is placed again within the 7
  // bytes kept. The full length is still returned, which lets callers notice the cut.
  if (length >= 0 && (size_t)length >= size)
    buffer[utf8_prefix_length(buffer, (size_t)length, size - 1)] = '\0';
  return length;
}

int utf8_format(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = utf8_vformat(buffer, size, format, args);
  va_end(args);
  return length;
}
