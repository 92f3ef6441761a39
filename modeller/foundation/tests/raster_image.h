// Between our rasters and the test support's images, and the peers' decodes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "raster.h"
#include "tempdir.h"
#include "write_limit.h"

namespace {

inline testsupport::Image toImage(const rasterDef *raster) {
  testsupport::Image image;
  image.width = raster->width;
  image.height = raster->height;
  image.pixels.assign(raster->pixels, raster->pixels + size_t(raster->width) * raster->height);
  return image;
}

inline rasterDef *fromImage(const testsupport::Image &image) {
  rasterDef *raster = newRaster(image.width, image.height, 0);
  for (size_t i = 0; i < image.pixels.size(); i++) raster->pixels[i] = int(image.pixels[i]);
  return raster;
}

// A test picture of at most 8 x 8 x 4 = 256 colours.
inline testsupport::Image posterized(int width, int height, uint32_t seed) {
  testsupport::Image image = testsupport::makeTestImage(width, height, seed);
  for (auto &p : image.pixels) p &= 0xE0E0C0;
  return image;
}

inline std::string q(const std::string &s) { return testsupport::shellQuote(s); }

// What a peer command that prints a netpbm image makes of a file.
inline testsupport::Image peerDecode(const std::string &command, const std::string &ppm) {
  testsupport::Image image;
  EXPECT_EQ(testsupport::run(command + " > " + q(ppm) + " 2>/dev/null"), 0) << command;
  EXPECT_TRUE(testsupport::readPnm(ppm, image)) << command;
  return image;
}

// Every damaged file (a name for the trace, and its bytes) is refused by
// the reader, and so is a file that is not there; ext names the files.
inline void expectRefused(rasterDef *(*read)(const char *name), const testsupport::TempDir &dir, const std::string &ext,
                          const std::vector<std::pair<std::string, std::string>> &cases) {
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    const std::string path = dir.file("bad." + ext);
    ASSERT_TRUE(testsupport::writeFile(path, c.second));
    rasterDef *bad = read(path.c_str());
    EXPECT_EQ(bad, nullptr);
    if (bad) freeRaster(bad);
  }
  EXPECT_EQ(read(dir.file("missing." + ext).c_str()), nullptr);
}

// A write that fails part way (a full disk) and one into a missing folder
// both report failure, and the old file stays as it was; ext names the files.
inline void expectFailedWriteKeepsOld(int (*write)(const rasterDef *raster, const char *name), const std::string &ext) {
  testsupport::TempDir dir;
  const std::string path = dir.file("keep." + ext);
  ASSERT_TRUE(testsupport::writeFile(path, "old"));
  rasterDef *raster = fromImage(testsupport::makeTestImage(200, 100, 4));
  {
    WriteLimit limit(1000);
    EXPECT_EQ(write(raster, path.c_str()), 0);
  }
  EXPECT_EQ(testsupport::readFile(path), "old");
  EXPECT_EQ(write(raster, dir.file("no/such/folder." + ext).c_str()), 0);
  freeRaster(raster);
}

// ImageMagick converts the raster to "<name>.png" in `dir` (by way of a PPM
// there, negative pixels as black) and refuses a malformed picture.
inline void savePng(const testsupport::TempDir &dir, const std::string &name, const rasterDef *r) {
  testsupport::Image image;
  image.width = r->width;
  image.height = r->height;
  for (int i = 0; i < r->width * r->height; i++) image.pixels.push_back(r->pixels[i] < 0 ? 0 : r->pixels[i]);
  std::string ppm = dir.file(name + ".ppm");
  ASSERT_TRUE(testsupport::writePpm(ppm, image));
  EXPECT_EQ(testsupport::run(testsupport::imageMagick() + " " + ppm + " " + dir.file(name + ".png")), 0);
}

}  // namespace
