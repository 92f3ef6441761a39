// The 44-byte header of a 16-bit PCM WAV file, for tests that write sound
// files of any length (with a hole after the header, gigabytes for free).
#pragma once

#include <cstdint>
#include <string>

namespace media_test {

inline std::string WavHead(uint32_t channels, uint64_t frames, uint32_t rate = 22050) {
  std::string head;
  auto put = [&head](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) head += static_cast<char>(value >> (8 * i));
  };
  const uint64_t data = frames * channels * 2;
  head += "RIFF";
  put(36 + data, 4);
  head += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(channels, 2);
  put(rate, 4);
  put(uint64_t(rate) * channels * 2, 4);
  put(channels * 2, 2);
  put(16, 2);
  head += "data";
  put(data, 4);
  return head;
}

}  // namespace media_test
