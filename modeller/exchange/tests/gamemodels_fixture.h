// Game model files built here from their published layouts: an MD2 model
// and a skeletal MDL model, each small enough to check by hand.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "tds_fixture.h"

// A model (one GL command list, empty, at its end) of 4 vertices, 4 texture pairs, 2 triangles and frames frames
// (frame i moves every vertex by i in x); skin "" gives no skin.
inline std::string md2Model(const std::string &skin, int frames = 1, int version = 8) {
  const int nbSkins = skin.empty() ? 0 : 1, nbVertices = 4, nbSt = 4, nbTris = 2;
  const int frameSize = 40 + 4 * nbVertices;
  const int ofsSkins = 68, ofsSt = ofsSkins + 64 * nbSkins, ofsTris = ofsSt + 4 * nbSt,
            ofsFrames = ofsTris + 12 * nbTris, ofsGl = ofsFrames + frameSize * frames, ofsEnd = ofsGl + 4;
  std::string out = "IDP2";
  for (int v : {version, 8, 8, frameSize, nbSkins, nbVertices, nbSt, nbTris, 1, frames, ofsSkins, ofsSt, ofsTris,
                ofsFrames, ofsGl, ofsEnd})
    out += le32(uint32_t(v));
  if (nbSkins) {
    std::string name = skin;
    name.resize(64, '\0');
    out += name;
  }
  for (int s : {0, 1, 2, 3}) out += le16(unsigned(s)) + le16(unsigned(10 + s));
  for (auto t : std::vector<std::vector<unsigned>>{{0, 1, 2, 0, 1, 2}, {0, 2, 3, 3, 2, 0}})
    for (unsigned i : t) out += le16(i);
  for (int f = 0; f < frames; f++) {
    out += f32(0.5f) + f32(1.0f) + f32(2.0f) + f32(float(f)) + f32(0) + f32(-1);
    out += std::string("frame") + std::string(11, '\0');
    const unsigned char bytes[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}};
    for (auto &b : bytes) out += std::string{char(b[0]), char(b[1]), char(b[2]), char(0)};
  }
  return out + le32(0);  // an empty list of GL commands
}

struct MdlOptions {
  int parts = 1;          // body parts of one model each
  int secondRoot = 0;     // bone 1 a root too
  int badParent = 0;      // bone 1 its own parent
  int vertexPastEnd = 0;  // a fan corner naming vertex 9
};

inline std::string put32(std::string s, size_t at, int32_t v) {
  s.replace(at, 4, le32(uint32_t(v)));
  return s;
}

inline std::string fixed(const std::string &text, size_t size) {
  std::string s = text;
  s.resize(size, '\0');
  return s;
}

// Header of 244 bytes, two bones ("root", "arm": parent 0 at (10, 0, 0)
// turned 1.5708 rad about x and 0.5 about z), one 2 x 2 texture, the body
// parts, each model 5 vertices (the last on the arm) with a normal each
// (the normals' bones share the vertices' table), one skin reference, and
// one mesh: a strip of vertices 0 1 2 3 and a fan of 0 2 3 4, the corner
// of vertex v naming normal 4 - v.
inline std::string mdlModel(const MdlOptions &o = {}) {
  const size_t bones = 244, textures = bones + 2 * 112, texData = textures + 80, parts = texData + 4 + 768;
  const size_t models = parts + 76 * o.parts, meshes = models + 112 * o.parts, vertexBones = meshes + 20,
               vertices = vertexBones + 8, normals = vertices + 5 * 12, skins = normals + 5 * 12, commands = skins + 4;
  std::string f(244, '\0');
  f.replace(0, 4, "IDST");
  f = put32(f, 4, 10);
  f = put32(f, 140, 2);
  f = put32(f, 144, int32_t(bones));
  f = put32(f, 180, 1);
  f = put32(f, 184, int32_t(textures));
  f = put32(f, 204, o.parts);
  f = put32(f, 208, int32_t(parts));
  f = put32(f, 188, int32_t(textures));
  f = put32(f, 192, 1);  // one skin reference in one family
  f = put32(f, 196, 1);
  f = put32(f, 200, int32_t(skins));
  auto bone = [](const char *name, int parent, vector3d pos, vector3d rot) {
    std::string b = fixed(name, 32) + le32(uint32_t(parent)) + std::string(28, '\0');
    b += f32(pos.x) + f32(pos.y) + f32(pos.z) + f32(rot.x) + f32(rot.y) + f32(rot.z);
    return fixed(b, 112);
  };
  f += bone("root", -1, {0, 0, 0}, {0, 0, 0});
  f += bone("arm", o.secondRoot ? -1 : o.badParent ? 1 : 0, {10, 0, 0}, {1.5708f, 0, 0.5f});
  f += fixed(fixed("skin", 68) + le32(2) + le32(2) + le32(uint32_t(texData)), 80);
  std::string palette(768, '\0');
  palette.replace(0, 6, std::string("\xFF\x80\x00\x00\x00\xFF", 6));
  f += std::string("\x00\x01\x01\x00", 4) + palette;
  for (int p = 0; p < o.parts; p++)
    f += fixed(fixed("body", 64) + le32(1) + le32(1) + le32(uint32_t(models + 112 * p)), 76);
  for (int p = 0; p < o.parts; p++)
    f += fixed(fixed(p ? "second" : "first", 72) + le32(1) + le32(uint32_t(meshes)) + le32(5) +
                   le32(uint32_t(vertexBones)) + le32(uint32_t(vertices)) + le32(5) + le32(uint32_t(vertexBones)) +
                   le32(uint32_t(normals)),
               112);
  f += le32(4) + le32(uint32_t(commands)) + le32(0) + le32(0) + le32(0);
  f += std::string("\x00\x00\x00\x00\x01", 5) + std::string(3, '\0');
  for (vector3d v : std::vector<vector3d>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}})
    f += f32(v.x) + f32(v.y) + f32(v.z);
  for (int n = 0; n < 5; n++) f += f32(0) + f32(0) + f32(1);
  f += le16(0) + le16(0);
  auto corner = [](int v, int s, int t) {
    return le16(unsigned(v)) + le16(unsigned(v < 5 ? 4 - v : 0)) + le16(unsigned(s)) + le16(unsigned(t));
  };
  f += le16(4) + corner(0, 0, 0) + corner(1, 1, 0) + corner(2, 1, 1) + corner(3, 0, 1);
  f += le16(unsigned(-4 & 0xFFFF)) + corner(0, 0, 0) + corner(2, 1, 1) + corner(3, 0, 1) +
       corner(o.vertexPastEnd ? 9 : 4, 1, 0);
  f += le16(0);
  return put32(f, 72, int32_t(f.size()));
}
