// Reading and writing netpbm images (PBM, PGM, PPM, PAM) for comparisons with peers.
#include "pnm.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testsupport {

namespace {

// Turns binary netpbm files into 24-bit pixels and back, and compares or makes up such pictures.
// readPnm takes the header apart token by token, then decodes a bitmap itself and hands the other
// kinds to readSamples. The handover rests on the file position: reading a token also eats the one
// whitespace after it, which leaves the stream at the first raster byte. The functions share no
// state.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Skips whitespace and '#' comments, then gathers up to the next whitespace. A '#' inside a token
// stays part of it. At the end of the file the token is empty and the result false.
bool readToken(FILE* f, std::string& token) {
  token.clear();
  int c = fgetc(f);
  while (c != EOF) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = fgetc(f);
    } else if (isspace(c)) {
      c = fgetc(f);
    } else {
      break;
    }
  }
  while (c != EOF && !isspace(c)) {
    token += char(c);
    c = fgetc(f);
  }
  return !token.empty();
}

// Takes a whole token or nothing: "12x", "-3" and anything above 16777216 fail, and `value` then
// keeps what it held.
bool readInt(FILE* f, int& value) {
  std::string token;
  if (!readToken(f, token)) return false;
  char* end;
  long v = strtol(token.c_str(), &end, 10);
  if (*end || v < 0 || v > 1 << 24) return false;
  value = int(v);
  return true;
}

// `depth` must be 1 to 4, as channel holds four. A file that ends early gives false, with the rows
// read so far already in `image`.
bool readSamples(FILE* f, Image& image, int depth, int maxval) {
  if (image.width <= 0 || image.height <= 0 || maxval <= 0 || maxval > 65535) return false;
  int bytes = maxval > 255 ? 2 : 1;
  size_t rowBytes = size_t(image.width) * depth * bytes;
  std::vector<unsigned char> row(rowBytes);
  image.pixels.assign(size_t(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    if (fread(row.data(), 1, rowBytes, f) != rowBytes) return false;
    for (int x = 0; x < image.width; ++x) {
      int channel[4] = {0, 0, 0, 0};
      for (int d = 0; d < depth; ++d) {
        size_t at = (size_t(x) * depth + d) * bytes;
        int v = bytes == 2 ? (row[at] << 8 | row[at + 1]) : row[at];
        // Adding half of maxval rounds to the nearest: with maxval 15 a sample of 7 gives (1785 +
        // 7) / 15 = 119, and 15 gives 255.
        channel[d] = (v * 255 + maxval / 2) / maxval;
      }
      uint32_t pixel = depth >= 3 ? uint32_t(channel[0] << 16 | channel[1] << 8 | channel[2])
                                  : uint32_t(channel[0] * 0x010101);
      image.pixels[size_t(y) * image.width + x] = pixel;
    }
  }
  return true;
}

}  // namespace

bool readPnm(const std::string& path, Image& image) {
  File f(fopen(path.c_str(), "rb"));
  if (!f) return false;
  char magic[3] = {0, 0, 0};
  if (fread(magic, 1, 2, f.get()) != 2 || magic[0] != 'P') return false;
  if (magic[1] == '7') {
    int depth = 0, maxval = 0;
    std::string token;
    // Zeroes make a missing size fail in readSamples, where a size left in the caller's image
    // would pass.
    image.width = image.height = 0;
    while (readToken(f.get(), token) && token != "ENDHDR") {
      if (token == "WIDTH")
        readInt(f.get(), image.width);
      else if (token == "HEIGHT")
        readInt(f.get(), image.height);
      else if (token == "DEPTH")
        readInt(f.get(), depth);
      else if (token == "MAXVAL")
        readInt(f.get(), maxval);
      else if (token == "TUPLTYPE")
        readToken(f.get(), token);
    }
    if (token != "ENDHDR" || depth < 1 || depth > 4) return false;
    return readSamples(f.get(), image, depth, maxval);
  }
  if (!readInt(f.get(), image.width) || !readInt(f.get(), image.height)) return false;
  if (magic[1] == '4') {
    if (image.width <= 0 || image.height <= 0) return false;
    size_t rowBytes = (size_t(image.width) + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    image.pixels.assign(size_t(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
      if (fread(row.data(), 1, rowBytes, f.get()) != rowBytes) return false;
      // Bits run from the high end and 1 is black: at width 10 a row takes two bytes, and x = 9 is
      // bit 6 of the second.
      for (int x = 0; x < image.width; ++x)
        image.pixels[size_t(y) * image.width + x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFFFFFF;
    }
    return true;
  }
  int maxval = 0;
  if (!readInt(f.get(), maxval)) return false;
  if (magic[1] == '5') return readSamples(f.get(), image, 1, maxval);
  if (magic[1] == '6') return readSamples(f.get(), image, 3, maxval);
  return false;
}

bool writePpm(const std::string& path, const Image& image) {
  File f(fopen(path.c_str(), "wb"));
  if (!f) return false;
  fprintf(f.get(), "P6\n%d %d\n255\n", image.width, image.height);
  std::vector<unsigned char> row(size_t(image.width) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.at(x, y);
      row[x * 3] = (p >> 16) & 0xFF;
      row[x * 3 + 1] = (p >> 8) & 0xFF;
      row[x * 3 + 2] = p & 0xFF;
    }
    if (fwrite(row.data(), 1, row.size(), f.get()) != row.size()) return false;
  }
  // FileCloser drops the result of fclose, so this flush is what reports an error in the last
  // buffered bytes.
  return fflush(f.get()) == 0;
}

int maxChannelDifference(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift <= 16; shift += 8) {
      int d = std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
      if (d > worst) worst = d;
    }
  }
  return worst;
}

// Red rises to the right, green downwards, and blue alternates in squares of 8 pixels; one noise
// value of -8..7 shifts all three. Seeds 0 and 1 give the same picture: its first noise is -2, so
// the first pixel is red 0, green 2, blue 38.
Image makeTestImage(int width, int height, uint32_t seed) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * height);
  uint32_t state = seed ? seed : 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      int noise = int((state >> 16) & 15) - 8;
      auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
      int r = clamp(x * 255 / (width > 1 ? width - 1 : 1) + noise);
      int g = clamp(y * 255 / (height > 1 ? height - 1 : 1) - noise);
      int b = clamp(((x / 8 + y / 8) % 2) ? 200 + noise : 40 + noise);
      image.pixels[size_t(y) * width + x] = uint32_t(r << 16 | g << 8 | b);
    }
  }
  return image;
}

}  // namespace testsupport
