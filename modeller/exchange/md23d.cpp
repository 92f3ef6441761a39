/* The MD2 reader: header, skin lookup, texture coordinates, triangles and
   the first frame, each array checked against the bytes there. */
#include "md23d.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3dface.h"
#include "meshxchg.h"
#include "midmap.h"
#include "pcx.h"
#include "util.h"
#include "wholefile.h"
#include "zkmem.h"

/* The header's 17 numbers, in file order. */
enum {
  MD2_MAGIC,
  MD2_VERSION,
  MD2_SKIN_W,
  MD2_SKIN_H,
  MD2_FRAME_SIZE,
  MD2_NB_SKINS,
  MD2_NB_VERTICES,
  MD2_NB_ST,
  MD2_NB_TRIS,
  MD2_NB_GLCMDS,
  MD2_NB_FRAMES,
  MD2_OFS_SKINS,
  MD2_OFS_ST,
  MD2_OFS_TRIS,
  MD2_OFS_FRAMES,
  MD2_OFS_GLCMDS,
  MD2_OFS_END,
  MD2_HEADER
};

// The bytes are joined as unsigned numbers, so the top byte can be shifted without overflow. The
// result is signed: a stored count or offset of 2^31 or more comes out negative, and inside()
// refuses it.
static int32_t le32(const unsigned char *p) {
  return (int32_t)(p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static unsigned le16(const unsigned char *p) { return p[0] | (unsigned)p[1] << 8; }

// The bits are copied, not cast through a pointer, so neither alignment nor aliasing matters.
static float lef(const unsigned char *p) {
  uint32_t bits = (uint32_t)le32(p);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

/* 1 when count records of size bytes from offset lie inside the data. */
static int inside(size_t size, int32_t offset, int32_t count, size_t record) {
  // The sum is made in 64 bits, since two large 32-bit header values would wrap in 32. A count of
  // 0 passes as long as the offset itself is not past the end.
  return offset >= 0 && count >= 0 && (uint64_t)offset + (uint64_t)count * record <= size;
}

/* The skin: the first skin name's last component beside the model, else
   the model's own name with ".pcx". */
static rasterDef *md2Skin(const unsigned char *data, size_t size, const int32_t *h, const char *modelPath) {
  rasterDef *skin = NULL;
  char *folder = gStrdup(filePath(modelPath));
  if (h[MD2_NB_SKINS] > 0 && inside(size, h[MD2_OFS_SKINS], 1, 64)) {
    char name[65];
    // A name may fill all 64 bytes without a final zero, so a 65th byte ends it.
    memcpy(name, data + h[MD2_OFS_SKINS], 64);
    name[64] = 0;
    const char *base = name;
    for (const char *p = name; *p; p++)
      if (*p == '/' || *p == '\\') base = p + 1;
    // A name that is empty or ends in a slash leaves nothing here and goes on to the model's own
    // name.
    if (*base) {
      size_t n = strlen(folder) + strlen(base) + 1;
      char *path = (char *)gMalloc((int)n);
      snprintf(path, n, "%s%s", folder, base);
      skin = readPcxFile(path);
      gFree(path);
    }
  }
  gFree(folder);
  // Also reached when the named skin could not be read, not just when no name was given.
  if (!skin) {
    const char *stem = fileWithoutSuffix(modelPath);
    // Four characters for ".pcx" and one for the final zero.
    size_t n = strlen(stem) + 5;
    char *path = (char *)gMalloc((int)n);
    snprintf(path, n, "%s.pcx", stem);
    skin = readPcxFile(path);
    gFree(path);
  }
  return skin;
}

obj3dDef *readMd2Data(const unsigned char *data, size_t size, const char *modelPath) {
  // The length is tested first: the comparison and the header loop below read up to 68 bytes.
  if (size < MD2_HEADER * 4 || memcmp(data, "IDP2", 4) != 0) return NULL;
  int32_t h[MD2_HEADER];
  for (int i = 0; i < MD2_HEADER; i++) h[i] = le32(data + 4 * i);
  const int32_t nbVertices = h[MD2_NB_VERTICES], nbSt = h[MD2_NB_ST], nbTris = h[MD2_NB_TRIS];
  if (h[MD2_VERSION] != 8 || nbVertices < 1 || nbTris < 1 || h[MD2_NB_FRAMES] < 1) return NULL;
  // The vertices start 40 bytes into the frame, so their offset is tested against a size shortened
  // by 40. With 1000 bytes, a frame at 800 and 40 vertices, 800 + 160 is just within 960.
  if (!inside(size, h[MD2_OFS_ST], nbSt, 4) || !inside(size, h[MD2_OFS_TRIS], nbTris, 12) ||
      !inside(size, h[MD2_OFS_FRAMES], 1, 40) || !inside(size - 40, h[MD2_OFS_FRAMES], nbVertices, 4))
    return NULL;
  /* The file takes 4 bytes a vertex and 12 a triangle, memory 10 and more
     times that: a count the file holds may still be more than one block. */
  if (!gArrayFits(nbVertices, sizeof(point3dDef)) || !gArrayFits(nbTris, sizeof(face3dDef))) return NULL;
  const unsigned char *tris = data + h[MD2_OFS_TRIS];
  /* Every index must name an element; without texture coordinates the
     texture indexes are not used. */
  for (int32_t t = 0; t < nbTris; t++)
    for (int k = 0; k < 3; k++) {
      if ((int32_t)le16(tris + 12 * t + 2 * k) >= nbVertices) return NULL;
      if (nbSt > 0 && (int32_t)le16(tris + 12 * t + 6 + 2 * k) >= nbSt) return NULL;
    }

  // The two large blocks may fail, so they are made before anything else is: a refusal here has
  // just these to free.
  face3dDef *faces = xchgNewFaces(nbTris);
  point3dDef *points = (point3dDef *)gTryMallocArray(nbVertices, sizeof(point3dDef));
  if (!faces || !points) {
    gFreeAny(faces);
    gFreeAny(points);
    return NULL;
  }
  rasterDef *skin = modelPath ? md2Skin(data, size, h, modelPath) : NULL;
  // A skin without texture coordinates is of no use, and the mesh stays untextured.
  int textured = skin && nbSt > 0;
  obj3dDef *mesh = xchgNewMesh();
  mesh->nbPoints = nbVertices;
  mesh->points = points;
  memset(mesh->points, 0, (size_t)nbVertices * sizeof(point3dDef));
  mesh->nbFaces = nbTris;
  mesh->faces = faces;
  if (textured) {
    mesh->nbTextures = 1;
    mesh->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
    mesh->textures[0] = newMidmap(skin, MIDMAP_CANVAS);
  }
  if (skin) freeRaster(skin);
  const unsigned char *st = data + h[MD2_OFS_ST];
  memPoolDef *corners = gPoolOpen();
  for (int32_t t = 0; t < nbTris; t++) {
    face3dDef *face = &mesh->faces[t];
    face->nbPoints = 3;
    face->points = (int *)xchgNewCorners(corners, 3, (int)sizeof(int));
    if (textured) {
      face->texture = 0;
      face->texturePos = (texturePosDef *)xchgNewCorners(corners, 3, (int)sizeof(texturePosDef));
      face->drawFunc = draw3dFaceTexture;
    }
    for (int k = 0; k < 3; k++) {
      const unsigned char *tri = tris + 12 * t;
      // Corners a, b, c are stored as c, b, a, which reverses the winding. The texture positions
      // below use the same 2 - k, so each stays with its corner.
      face->points[2 - k] = (int)le16(tri + 2 * k);
      if (textured) {
        const unsigned char *pair = st + 4 * le16(tri + 6 + 2 * k);
        // Texture coordinates are signed: the bytes FF FF give -1, not 65535.
        face->texturePos[2 - k].u = (int16_t)le16(pair);
        face->texturePos[2 - k].v = (int16_t)le16(pair + 2);
      }
    }
  }
  gPoolClose(corners);
  const unsigned char *frame = data + h[MD2_OFS_FRAMES];
  float scale[3], move[3];
  for (int i = 0; i < 3; i++) {
    // The frame starts with three scale floats and three offset floats; the 16 bytes after them
    // are skipped.
    scale[i] = lef(frame + 4 * i);
    move[i] = lef(frame + 12 + 4 * i);
  }
  const unsigned char *v = frame + 40;
  for (int32_t i = 0; i < nbVertices; i++, v += 4) {
    // Each coordinate is one byte, scaled and then moved: 200 with scale 0.5 and move -40 gives
    // 60. The fourth byte of the record is not used.
    mesh->points[i].local.x = v[0] * scale[0] + move[0];
    mesh->points[i].local.y = v[1] * scale[1] + move[1];
    mesh->points[i].local.z = v[2] * scale[2] + move[2];
  }
  // Comes last, when the points and faces are filled in.
  initObj3d(mesh);
  return mesh;
}

obj3dDef *loadMd23dObject(const char *path) {
  size_t size = 0;
  unsigned char *data = loadWholeFile(path, &size);
  if (!data) return NULL;
  obj3dDef *mesh = readMd2Data(data, size, path);
  // The mesh holds values copied out of the bytes, with no pointer into them, so they can go now.
  gFree(data);
  return mesh;
}
