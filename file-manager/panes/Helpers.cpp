// The file manager's small helpers: number and size texts, volume lookup,
// the one-button alert and the case-sensitive sort flag.
#include "Helpers.h"

#include <Volume.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>

namespace fm {
namespace {

std::atomic<bool> sCaseSensitive{false};

// Digits of a magnitude from the least significant one, then the sign,
// then reversed. The magnitude is taken unsigned so the most negative
// value is written too.
void WriteDecimal(long long value, char* out) {
  unsigned long long magnitude =
      value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
  char* p = out;
  do {
    *p++ = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *p++ = '-';
  *p = '\0';
  reverse(out);
}

}  // namespace

void itoa(int value, char* out) { WriteDecimal(value, out); }

void ltoa(long value, char* out) { WriteDecimal(value, out); }

void reverse(char* text) {
  size_t back = strlen(text);
  for (size_t front = 0; back > 0 && front < back - 1; front++, back--) {
    char c = text[front];
    text[front] = text[back - 1];
    text[back - 1] = c;
  }
}

int atoi(const char* text) {
  uint32 value = 0;
  for (; *text >= '0' && *text <= '9'; text++) value = value * 10 + (uint32)(*text - '0');
  return (int)value;
}

void ftoa(float value, int decimals, char* out) {
  long long whole = (long long)value;
  float fraction = value - (float)whole;
  for (int i = 0; i < decimals; i++) fraction *= 10;
  long long digits = (long long)fraction;
  if (digits < 0) digits = -digits;
  // One digit per decimal, leading zeros kept.
  const int n = sprintf(out, "%lld.", whole);
  for (int i = decimals - 1; i >= 0; i--) {
    out[n + i] = (char)('0' + digits % 10);
    digits /= 10;
  }
  out[n + (decimals > 0 ? decimals : 0)] = '\0';
}

void GetSizeString(int64 bytes, char* out) {
  const int64 k = 1024, m = k * k, g = m * k;
  if (bytes <= k)
    sprintf(out, "%lld Bytes", (long long)bytes);
  else if (bytes <= m)
    sprintf(out, "%lld K", (long long)(bytes / k));
  else if (bytes <= g)
    sprintf(out, "%lld M", (long long)(bytes / m));
  else
    sprintf(out, "%lld G", (long long)(bytes / g));
}

BVolume* GetVolume(const char* path) {
  std::unique_ptr<BVolume> volume(new BVolume);
  BVolumeRoster roster;
  if (strcmp(path, "/boot") == 0)
    return roster.GetBootVolume(volume.get()) == B_OK ? volume.release() : nullptr;
  roster.Rewind();
  while (roster.GetNextVolume(volume.get()) == B_OK) {
    char name[B_FILE_NAME_LENGTH];
    if (volume->GetName(name) != B_OK) continue;
    if (path[0] == '/' && strcmp(path + 1, name) == 0) return volume.release();
  }
  return nullptr;
}

void MsgBox(const char* text, alert_type type) {
  BAlert* alert = new BAlert("foo", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, type);
  alert->Go();
}

bool GetbCaseSensitiveSort() { return sCaseSensitive.load(); }

void SetbCaseSensitiveSort(bool on) { sCaseSensitive.store(on); }

}  // namespace fm
