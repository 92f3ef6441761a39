// Small TrueType fonts built in memory for the reader's tests: glyphs of
// given contours, a character map in one of the formats the reader takes,
// kerning pairs, short or long glyph offsets. The coordinates are packed
// with every encoding the format has (byte deltas of both signs, repeats of
// the previous value, word deltas, repeated flags).
#pragma once

#include <stdint.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

struct TestPoint {
  int x, y;
  bool on;
};
using TestContour = std::vector<TestPoint>;

struct TestGlyph {
  int advance = 0;
  std::vector<TestContour> contours;
  bool composite = false;  // a composite of glyph 1
  int bearingOffset = 0;   // the left side bearing is xMin plus this
  std::string raw{};       // when not empty, the glyph's bytes as they stand
};

struct TestFont {
  std::vector<TestGlyph> glyphs;
  std::map<int, int> charMap;  // byte code -> glyph
  std::vector<std::tuple<int, int, int>> kerning;
  // The coverage of each kerning subtable, in order; subtable k holds the
  // pairs with their values plus 1000 k.
  std::vector<unsigned> kernCoverages = {0x0001};
  int cmapFormat = 0;  // 0 or 6 as the (1,0) map, 4 as the (3,1) map
  bool longOffsets = false;
  int hMetrics = 0;  // glyphs with an advance of their own (0: all); the others only a bearing
  std::map<std::string, std::string> extraTables;  // further tables by tag, or in place of the built ones

  std::string build() const;
};

namespace ttfbuild {

inline void u16(std::string &s, unsigned v) {
  s += char(v >> 8);
  s += char(v & 255);
}
inline void u32(std::string &s, uint32_t v) {
  u16(s, v >> 16);
  u16(s, v & 0xFFFF);
}

// The glyph's box: xMin, yMin, xMax, yMax (zeros without points).
inline std::vector<int> boxOf(const TestGlyph &g) {
  std::vector<int> box(4, 0);
  bool first = true;
  for (auto &c : g.contours)
    for (auto &p : c) {
      box[0] = first ? p.x : std::min(box[0], p.x);
      box[1] = first ? p.y : std::min(box[1], p.y);
      box[2] = first ? p.x : std::max(box[2], p.x);
      box[3] = first ? p.y : std::max(box[3], p.y);
      first = false;
    }
  return box;
}

inline std::string glyphData(const TestGlyph &g) {
  if (!g.raw.empty()) return g.raw;
  std::string s;
  if (g.contours.empty() && !g.composite) return s;
  u16(s, g.composite ? 0xFFFF : (unsigned)g.contours.size());
  for (int v : boxOf(g)) u16(s, (unsigned)v & 0xFFFF);
  if (g.composite) {
    u16(s, 0x0001);  // word arguments, no further component
    u16(s, 1);
    u16(s, 0);
    u16(s, 0);
    return s;
  }
  int end = -1;
  std::vector<TestPoint> all;
  for (auto &c : g.contours) {
    end += (int)c.size();
    u16(s, (unsigned)end);
    all.insert(all.end(), c.begin(), c.end());
  }
  u16(s, 2);  // two bytes of instructions, skipped by the reader
  s += std::string("\xb0\x00", 2);
  std::vector<unsigned char> flags;
  std::string xs, ys;
  int px = 0, py = 0;
  for (auto &p : all) {
    unsigned char f = p.on ? 1 : 0;
    auto encode = [&](int delta, unsigned char shortBit, unsigned char sameBit, std::string &out) {
      if (delta == 0) {
        f |= sameBit;
      } else if (delta > -256 && delta < 256) {
        f |= shortBit | (delta > 0 ? sameBit : 0);
        out += char(std::abs(delta));
      } else {
        u16(out, (unsigned)delta & 0xFFFF);
      }
    };
    encode(p.x - px, 0x02, 0x10, xs);
    encode(p.y - py, 0x04, 0x20, ys);
    px = p.x;
    py = p.y;
    flags.push_back(f);
  }
  for (size_t i = 0; i < flags.size();) {
    size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 255) run++;
    if (run > 2) {
      s += char(flags[i] | 0x08);
      s += char(run - 1);
    } else {
      for (size_t k = 0; k < run; k++) s += char(flags[i]);
    }
    i += run;
  }
  s += xs + ys;
  if (s.size() % 2) s += '\0';
  return s;
}

// A glyph of one contour of `points` control points in a row, every
// coordinate that of the point before: repeated flags make its few bytes
// stand for all of them, and in memory each point gains an implied one.
inline std::string repeatedGlyph(unsigned points) {
  std::string s;
  u16(s, 1);
  for (int i = 0; i < 4; i++) u16(s, 0);
  u16(s, points - 1);
  u16(s, 0);  // no instructions
  for (unsigned left = points; left > 0;) {
    unsigned run = left < 256 ? left : 256;
    s += char(0x38);  // off-curve, x and y repeated, the flag repeated
    s += char(run - 1);
    left -= run;
  }
  return s;
}

inline std::string charMapTable(const TestFont &f) {
  std::string sub;
  if (f.cmapFormat == 0) {
    u16(sub, 0);
    u16(sub, 262);
    u16(sub, 0);
    for (int c = 0; c < 256; c++) sub += char(f.charMap.count(c) ? f.charMap.at(c) : 0);
  } else if (f.cmapFormat == 6) {
    int firstCode = f.charMap.empty() ? 0 : f.charMap.begin()->first;
    int count = f.charMap.empty() ? 0 : f.charMap.rbegin()->first - firstCode + 1;
    u16(sub, 6);
    u16(sub, 10 + 2 * count);
    u16(sub, 0);
    u16(sub, firstCode);
    u16(sub, count);
    for (int c = firstCode; c < firstCode + count; c++) u16(sub, f.charMap.count(c) ? f.charMap.at(c) : 0);
  } else {
    // One segment per code, found through the glyph array, then the closing
    // 0xFFFF segment (delta 1, giving glyph 0).
    std::vector<std::pair<int, int>> map;  // Unicode code point -> glyph
    for (auto [code, glyph] : f.charMap) map.push_back({code, glyph});
    std::sort(map.begin(), map.end());
    int segments = (int)map.size() + 1;
    u16(sub, 4);
    u16(sub, 0);  // length: unused by the reader
    u16(sub, 0);
    u16(sub, 2 * segments);
    u16(sub, 0);
    u16(sub, 0);
    u16(sub, 0);
    for (auto &m : map) u16(sub, m.first);
    u16(sub, 0xFFFF);
    u16(sub, 0);
    for (auto &m : map) u16(sub, m.first);
    u16(sub, 0xFFFF);
    for (size_t i = 0; i < map.size(); i++) u16(sub, 0);
    u16(sub, 1);
    // idRangeOffset of segment i points from its own slot to glyph i of
    // the glyph array, which starts segments slots further on.
    for (size_t i = 0; i < map.size(); i++) u16(sub, unsigned(2 * segments));
    u16(sub, 0);
    for (auto &m : map) u16(sub, m.second);
  }
  std::string s;
  u16(s, 0);
  u16(s, 1);
  u16(s, f.cmapFormat == 4 ? 3 : 1);
  u16(s, f.cmapFormat == 4 ? 1 : 0);
  u32(s, 12);
  return s + sub;
}

}  // namespace ttfbuild

// The font file's bytes.
inline std::string TestFont::build() const {
  using namespace ttfbuild;
  std::map<std::string, std::string> tables;
  std::string glyf, loca;
  for (auto &g : glyphs) {
    if (longOffsets)
      u32(loca, (uint32_t)glyf.size());
    else
      u16(loca, unsigned(glyf.size() / 2));
    glyf += glyphData(g);
  }
  if (longOffsets)
    u32(loca, (uint32_t)glyf.size());
  else
    u16(loca, unsigned(glyf.size() / 2));
  tables["glyf"] = glyf;
  tables["loca"] = loca;

  std::string head;
  u32(head, 0x00010000);
  u32(head, 0x00010000);
  u32(head, 0);
  u32(head, 0x5F0F3CF5);
  u16(head, 0);
  u16(head, 1000);
  head += std::string(16, '\0');
  for (int i = 0; i < 4; i++) u16(head, 0);
  u16(head, 0);
  u16(head, 8);
  u16(head, 2);
  u16(head, longOffsets ? 1 : 0);
  u16(head, 0);
  tables["head"] = head;

  std::string maxp;
  u32(maxp, 0x00005000);
  u16(maxp, (unsigned)glyphs.size());
  tables["maxp"] = maxp;

  std::string name;
  u16(name, 0);
  u16(name, 0);
  u16(name, 6);
  tables["name"] = name;

  std::string hhea;
  u32(hhea, 0x00010000);
  for (int i = 0; i < 15; i++) u16(hhea, 0);
  size_t advances = hMetrics > 0 ? (size_t)hMetrics : glyphs.size();
  u16(hhea, (unsigned)advances);
  tables["hhea"] = hhea;

  std::string hmtx;
  for (size_t i = 0; i < glyphs.size(); i++) {
    if (i < advances) u16(hmtx, (unsigned)glyphs[i].advance);
    u16(hmtx, unsigned(boxOf(glyphs[i])[0] + glyphs[i].bearingOffset) & 0xFFFF);
  }
  tables["hmtx"] = hmtx;
  tables["cmap"] = charMapTable(*this);

  if (!kerning.empty()) {
    std::string kern;
    u16(kern, 0);
    u16(kern, (unsigned)kernCoverages.size());
    for (size_t k = 0; k < kernCoverages.size(); k++) {
      u16(kern, 0);
      u16(kern, unsigned(14 + 6 * kerning.size()));
      u16(kern, kernCoverages[k]);
      u16(kern, (unsigned)kerning.size());
      u16(kern, 0);
      u16(kern, 0);
      u16(kern, 0);
      for (auto [l, r, v] : kerning) {
        u16(kern, l);
        u16(kern, r);
        u16(kern, unsigned(v + 1000 * (int)k) & 0xFFFF);
      }
    }
    tables["kern"] = kern;
  }

  for (auto &[tag, data] : extraTables) tables[tag] = data;
  std::string font;
  u32(font, 0x00010000);
  u16(font, (unsigned)tables.size());
  u16(font, 0);
  u16(font, 0);
  u16(font, 0);
  size_t offset = 12 + 16 * tables.size();
  std::string body;
  for (auto &[tag, data] : tables) {
    font += tag;
    u32(font, 0);
    u32(font, uint32_t(offset + body.size()));
    u32(font, (uint32_t)data.size());
    body += data;
    while (body.size() % 4) body += '\0';
  }
  return font + body;
}
