// Small four-channel tracker modules ("M.K." layout) made in memory for
// the music-library tests: a looped sine sample, notes on all four
// channels, a speed command and a given number of patterns.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace media_test {

inline void PutBE16(std::string& s, size_t at, unsigned v) {
  s[at] = static_cast<char>((v >> 8) & 0xff);
  s[at + 1] = static_cast<char>(v & 0xff);
}

// patterns 1..4 of 64 rows at `speed` ticks a row (125 BPM: 20 ms a tick),
// so the module plays patterns * 64 * speed * 20 ms.
inline std::string MakeModule(int patterns = 1, int speed = 3) {
  const size_t sampleBytes = 256;
  std::string m(20 + 31 * 30 + 2 + 128 + 4 + patterns * 1024 + sampleBytes, '\0');
  m.replace(0, 10, "test tune");
  // Sample 1: 256 bytes looped whole, volume 64.
  size_t s = 20;
  m.replace(s, 4, "sine");
  PutBE16(m, s + 22, sampleBytes / 2);
  m[s + 25] = 64;
  PutBE16(m, s + 26, 0);
  PutBE16(m, s + 28, sampleBytes / 2);
  for (int i = 1; i < 31; i++) PutBE16(m, 20 + i * 30 + 28, 1);  // empty samples: repeat 1
  size_t orders = 20 + 31 * 30;
  m[orders] = static_cast<char>(patterns);
  m[orders + 1] = 127;
  for (int i = 0; i < patterns; i++) m[orders + 2 + i] = static_cast<char>(i);
  m.replace(orders + 130, 4, "M.K.");
  const size_t patternStart = orders + 134;
  static const unsigned periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
  for (int p = 0; p < patterns; p++) {
    for (int row = 0; row < 64; row++) {
      for (int ch = 0; ch < 4; ch++) {
        size_t at = patternStart + p * 1024 + row * 16 + ch * 4;
        unsigned effect = 0;
        if (p == 0 && row == 0 && ch == 0) effect = 0xF00 | static_cast<unsigned>(speed);
        if ((row + ch * 2) % 8 == 0) {
          unsigned period = periods[(row / 8 + ch + p) % 8];
          m[at] = static_cast<char>(period >> 8);  // sample 1: high nibble 0
          m[at + 1] = static_cast<char>(period & 0xff);
          m[at + 2] = static_cast<char>(0x10 | (effect >> 8));
          m[at + 3] = static_cast<char>(effect & 0xff);
        } else {
          m[at + 2] = static_cast<char>(effect >> 8);
          m[at + 3] = static_cast<char>(effect & 0xff);
        }
      }
    }
  }
  const size_t data = patternStart + patterns * 1024;
  for (size_t i = 0; i < sampleBytes; i++)
    m[data + i] = static_cast<char>(static_cast<int8_t>(100 * std::sin(2 * M_PI * i / 32.0)));
  return m;
}

}  // namespace media_test
