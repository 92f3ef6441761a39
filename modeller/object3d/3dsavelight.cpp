/* The "light3d " chunk with its children "lightfal" and "spot3d  ", and
   the "camera3d" chunk. */
#include <string.h>

#include "3dsave.h"
#include "fixed.h"
#include "zkmem.h"

// Stores lights and cameras as chunks and reads them back. A light is a fixed head of position,
// intensity and colour, followed by a fall-off child and a spot child only when the light has
// them. The size functions must agree with the writers byte for byte, since their result goes into
// the chunk header before the payload. Reading a light works on a copy that the children fill in,
// and the caller's light is replaced only once the whole chunk was good.
void freeLight(light3dDef *light) {
  if (light) gFree(light);
}

// Four floats (x, y, z, intensity) and three 32-bit colour values: 16 + 12 bytes.
#define LIGHT_HEAD 28

// Both the size and the writer ask this, so the stored length matches the children written. Start
// 0 with end 5 counts; 0 and 0, the reader's default, does not.
static int hasFallOff(const light3dDef *light) { return light->fallOffStart >= 0 && light->fallOffEnd > 0; }

static int writeFloats(FILE *file, const float *values, int count) {
  for (int i = 0; i < count; i++)
    if (!writeBigFloat(file, values[i])) return 0;
  return 1;
}

/* count floats from the front of a payload, the rest skipped; values is
   written only when all were there. */
static int readFloats(FILE *file, const chunkDef *header, float *values, int count) {
  // A longer payload is accepted: with 12 bytes and a count of 2, 8 are read and 4 skipped.
  if (header->length < 4 * count) return 0;
  // Nine is the camera's count, the largest asked for here; a bigger count needs a bigger array.
  float tmp[9];
  for (int i = 0; i < count; i++)
    if (!readBigFloat(file, &tmp[i])) return 0;
  chunkDef rest = *header;
  rest.length -= 4 * count;
  if (!skipChunk(file, &rest)) return 0;
  memcpy(values, tmp, sizeof(float) * (size_t)count);
  return 1;
}

int light3dFallOffChunkSize(const light3dDef *light) {
  (void)light;
  return 8;
}

int write3dFallOffLightChunk(FILE *file, const light3dDef *light) {
  float f[2] = {light->fallOffStart, light->fallOffEnd};
  return writeChunkHeader(file, "lightfal", 8) && writeFloats(file, f, 2);
}

int read3dFallOffLightChunk(FILE *file, const chunkDef *header, light3dDef *light) {
  float f[2];
  if (!readFloats(file, header, f, 2)) return 0;
  light->fallOffStart = f[0];
  light->fallOffEnd = f[1];
  // The squares are kept beside the distances and have to be renewed with them.
  light->fallOffStart2 = floatSquare(f[0]);
  light->fallOffEnd2 = floatSquare(f[1]);
  return 1;
}

int light3dSpotChunkSize(const light3dDef *light) {
  (void)light;
  return 20;
}

int write3dSpotLightChunk(FILE *file, const light3dDef *light) {
  const vector3d *d = &light->direction.local;
  float f[3] = {d->x, d->y, d->z};
  return writeChunkHeader(file, "spot3d  ", 20) && writeFloats(file, f, 3) && writeBigInt32(file, light->innerAngle) &&
         writeBigInt32(file, light->outerAngle);
}

/* Angles from a file may lie outside the cosine table's 0..359 degrees. */
static int wholeTurn(int32_t angle) {
  // The remainder keeps the sign of the angle, so -90 stays -90 and becomes 270, while 725 gives
  // 5.
  int a = (int)(angle % 360);
  return a < 0 ? a + 360 : a;
}

int read3dSpotLightChunk(FILE *file, const chunkDef *header, light3dDef *light) {
  float f[3];
  int32_t inner, outer;
  // The length is tested first, so a short child is refused before any read can run into the chunk
  // after it.
  if (header->length < 20 || !readBigFloat(file, &f[0]) || !readBigFloat(file, &f[1]) || !readBigFloat(file, &f[2]) ||
      !readBigInt32(file, &inner) || !readBigInt32(file, &outer))
    return 0;
  chunkDef rest = *header;
  rest.length -= 20;
  if (!skipChunk(file, &rest)) return 0;
  light->direction.local.x = f[0];
  light->direction.local.y = f[1];
  light->direction.local.z = f[2];
  light->innerAngle = wholeTurn(inner);
  // The cosine is taken from the angle already brought into range, so the order of these two lines
  // matters.
  light->cosInner = floatCos(light->innerAngle);
  light->outerAngle = wholeTurn(outer);
  light->cosOuter = floatCos(light->outerAngle);
  light->spot = 1;
  return 1;
}

int light3dChunkSize(const light3dDef *light) {
  int size = LIGHT_HEAD;
  // The 12 is the child's own header, which its size function leaves out.
  if (hasFallOff(light)) size += light3dFallOffChunkSize(light) + 12;
  if (light->spot) size += light3dSpotChunkSize(light) + 12;
  return size;
}

int write3dLightChunk(FILE *file, const light3dDef *light) {
  const vector3d *p = &light->position.local;
  float f[4] = {p->x, p->y, p->z, light->intensity};
  if (!writeChunkHeader(file, "light3d ", light3dChunkSize(light)) || !writeFloats(file, f, 4) ||
      !writeBigInt32(file, light->red) || !writeBigInt32(file, light->green) || !writeBigInt32(file, light->blue))
    return 0;
  if (hasFallOff(light) && !write3dFallOffLightChunk(file, light)) return 0;
  if (light->spot && !write3dSpotLightChunk(file, light)) return 0;
  return 1;
}

int read3dLightChunk(FILE *file, const chunkDef *header, light3dDef *light) {
  // Starting from the caller's light keeps the fields that the chunk does not store.
  light3dDef read = *light;
  float f[4];
  int32_t rgb[3];
  if (header->length < LIGHT_HEAD) return 0;
  for (int i = 0; i < 4; i++)
    if (!readBigFloat(file, &f[i])) return 0;
  for (int i = 0; i < 3; i++)
    if (!readBigInt32(file, &rgb[i])) return 0;
  read.position.local.x = f[0];
  read.position.local.y = f[1];
  read.position.local.z = f[2];
  read.intensity = f[3];
  // Only the low 8 bits are kept, so 300 becomes 44 and -1 becomes 255.
  read.red = rgb[0] & 255;
  read.green = rgb[1] & 255;
  read.blue = rgb[2] & 255;
  // A missing child means no spot and no fall-off, so old settings are cleared before the children
  // are read.
  read.spot = 0;
  read.fallOffStart = read.fallOffEnd = 0;
  read.fallOffStart2 = read.fallOffEnd2 = 0;

  int ok = 1;
  chunkWalkDef walk;
  // The head has been consumed, so the walk covers only the bytes after it.
  chunkWalkBegin(&walk, file, header->length - LIGHT_HEAD);
  while (ok && chunkWalkNext(&walk, &ok)) {
    // Children with other names change nothing in the light; if a child is repeated, the last one
    // wins.
    if (chunkIs(&walk.child, "lightfal"))
      ok = read3dFallOffLightChunk(file, &walk.child, &read);
    else if (chunkIs(&walk.child, "spot3d  "))
      ok = read3dSpotLightChunk(file, &walk.child, &read);
  }
  if (!ok) return 0;
  *light = read;
  return 1;
}

int camera3dChunkSize(const camera3dDef *camera) {
  (void)camera;
  return 36;
}

int write3dCameraChunk(FILE *file, const camera3dDef *camera) {
  // Three points of three floats make the 36 bytes; the reader relies on this same order.
  const point3dDef *points[3] = {&camera->position, &camera->direction, &camera->up};
  if (!writeChunkHeader(file, "camera3d", 36)) return 0;
  for (int i = 0; i < 3; i++) {
    float f[3] = {points[i]->local.x, points[i]->local.y, points[i]->local.z};
    if (!writeFloats(file, f, 3)) return 0;
  }
  return 1;
}

int read3dCameraChunk(FILE *file, const chunkDef *header, camera3dDef *camera) {
  float f[9];
  // All nine floats are in hand before the first assignment, so a short chunk leaves the camera
  // unchanged.
  if (!readFloats(file, header, f, 9)) return 0;
  point3dDef *points[3] = {&camera->position, &camera->direction, &camera->up};
  for (int i = 0; i < 3; i++) {
    points[i]->local.x = f[3 * i];
    points[i]->local.y = f[3 * i + 1];
    points[i]->local.z = f[3 * i + 2];
  }
  return 1;
}
