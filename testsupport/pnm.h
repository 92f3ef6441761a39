// Reading and writing netpbm images (PBM/PGM/PPM binary and PAM), the common
// ground on which our image files are compared with the peers' decodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows from the top
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Reads P4, P5, P6 or P7 (GRAYSCALE, RGB, with or without alpha; alpha is
// dropped). Samples wider than 8 bits are scaled to 0..255. False on any error.
bool readPnm(const std::string& path, Image& image);

// Writes a binary PPM (P6, maxval 255).
bool writePpm(const std::string& path, const Image& image);

// Largest difference of any channel of any pixel; -1 when the sizes differ.
int maxChannelDifference(const Image& a, const Image& b);

// A deterministic test picture: smooth gradients with some detail.
Image makeTestImage(int width, int height, uint32_t seed = 1);

}  // namespace testsupport
