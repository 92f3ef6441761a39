// Helpers of the polygon, curve and spline tests: big-endian bytes of
// chunks, streams that hold given bytes or refuse every write, reading a
// chunk back through its header, and curves from compact item lists.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <string>
#include <vector>

#include "2dcurve.h"
#include "fixed.h"
#include "mesh3d_fixture.h"
#include "zkmem.h"

namespace curvetest {

inline std::string be32(uint32_t v) {
  char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return std::string(b, 4);
}
inline std::string f32(float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  return be32(v);
}
inline std::string chunk(const std::string &tag, const std::string &payload) {
  return tag + be32((uint32_t)payload.size()) + payload;
}

// A stream on which every write fails at once (unbuffered, on a full device).
inline FILE *failingStream() {
  FILE *f = fopen("/dev/full", "wb");
  if (f) setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// The bytes a writer produces on a fresh stream; the writer must succeed.
template <typename Write>
std::string written(Write write) {
  FILE *f = tmpfile();
  EXPECT_EQ(write(f), 1);
  std::string bytes = bytesOf(f);
  fclose(f);
  return bytes;
}

// Feeds bytes holding one chunk to a reader after reading its header: the
// reader's result, or false when the header itself is unreadable. `after`
// gets the bytes the reader left unread.
template <typename Read>
bool readBack(const std::string &bytes, Read read, std::string *after = nullptr) {
  FILE *f = streamOf(bytes);
  chunkDef header;
  bool ok = readChunkHeader(f, &header) && read(f, &header);
  if (after) {
    std::string rest;
    int c;
    while ((c = fgetc(f)) != EOF) rest += (char)c;
    *after = rest;
  }
  fclose(f);
  return ok;
}

// One 2D item: position, on-curve flag (visible alike), continuity.
struct Item {
  float x, y;
  int on;
  int continuity;
};

inline curve2dDef *curveOf(const std::vector<Item> &items, int closed) {
  curve2dDef *c = newCurve2d((int)items.size());
  for (size_t i = 0; i < items.size(); i++) {
    curve2dPtDef &p = c->points[i];
    p.x = items[i].x;
    p.y = items[i].y;
    p.onCurve = p.visible = (unsigned char)items[i].on;
    p.continuity = (unsigned char)items[i].continuity;
  }
  c->closed = (unsigned char)closed;
  return curve2dUpdate(c);
}

// The on-curve flags of a curve's items as a string of '1' and '0'.
inline std::string flagsOf(const curve2dDef *c) {
  std::string s;
  for (int i = 0; i < c->nbPoints; i++) s += c->points[i].onCurve ? '1' : '0';
  return s;
}

class CurveTest : public ::testing::Test {
 protected:
  void SetUp() override { initFixed(); }
};

}  // namespace curvetest
