/* The "object3d" chunk: writer, sizes and the checking reader. */
#include "3dsave.h"

#include "3dsaveread.h"

#include <stdint.h>
#include <string.h>

#include "3dface.h"
#include "color.h"
#include "zkmem.h"

/* --- byte blocks --- */

/* Writes a header and a payload made in one block. */
static int writeBlock(FILE *file, const char *tag, const unsigned char *block, int size) {
  // The header goes out first and announces the payload length, so size must be the exact number
  // of bytes in block. With size 0 only the header is written and block is not touched.
  if (!writeChunkHeader(file, tag, size)) return 0;
  return size == 0 || fwrite(block, 1, (size_t)size, file) == (size_t)size;
}

/* The whole payload of a chunk; null on a short file (or an empty one). */
static unsigned char *readPayload(FILE *file, const chunkDef *header) {
  // An empty chunk and a short read both give null. A caller that accepts empty payloads has to
  // look at header->length to tell them apart, as readFaceChild does.
  if (header->length <= 0) return NULL;
  // The caller owns the block and frees it. The whole payload is consumed even when its records
  // fill only part of it, so after a full read the file stands just past this chunk.
  unsigned char *block = (unsigned char *)gMalloc(header->length);
  if (fread(block, 1, (size_t)header->length, file) != (size_t)header->length) {
    gFree(block);
    return NULL;
  }
  return block;
}

/* Moves past what is left of a payload. */
static int skipBytes(FILE *file, int length) {
  // Nothing left is a success and a negative length is a failure; neither moves the file.
  if (length <= 0) return length == 0;
  chunkDef rest;
  rest.length = length;
  return skipChunk(file, &rest);
}

/* A count read from a list's payload, with room for count records of
   recordSize bytes after it, that an array of records of memorySize bytes
   can hold. -1 otherwise. */
static int listCount(const unsigned char *block, int length, int recordSize, size_t memorySize) {
  // The count takes the first four bytes of the payload. With a length of 52 and records of 16
  // bytes, 48 bytes remain: a count of 3 is returned, while 4 would need 64 and gives -1.
  if (length < 4) return -1;
  int count = getBigInt(block);
  return chunkCountFits(count, recordSize, (int64_t)length - 4, memorySize) ? count : -1;
}

/* --- vertices, normals, edges, spheres --- */

int size3dVerticesChunk(const obj3dDef *mesh) { return 4 + 16 * mesh->nbPoints; }

// A record is three floats at offsets 0, 4 and 8 and the four attribute bytes at 12 to 15, so two
// vertices make a block of 4 + 32 = 36 bytes. readVertices relies on the same offsets, and
// size3dVerticesChunk on the same record size: change the three together.
int write3dVerticesChunk(const obj3dDef *mesh, FILE *file) {
  int size = size3dVerticesChunk(mesh);
  unsigned char *block = (unsigned char *)gMalloc(size), *p = block;
  putBigUint32(p, (uint32_t)mesh->nbPoints);
  p += 4;
  for (int i = 0; i < mesh->nbPoints; i++, p += 16) {
    const point3dDef *v = &mesh->points[i];
    putBigFloat(p, v->local.x);
    putBigFloat(p + 4, v->local.y);
    putBigFloat(p + 8, v->local.z);
    p[12] = v->attribute;
    p[13] = v->weight;
    p[14] = v->attribute2;
    p[15] = v->attribute3;
  }
  int ok = writeBlock(file, "vertLst2", block, size);
  gFree(block);
  return ok;
}

// The zero fill gives every field that the file does not store a known value. For a count of 0 the
// result is null, so code that frees or reads the array has to allow for that.
static point3dDef *newPoints(int count) {
  if (count <= 0) return NULL;
  point3dDef *points = (point3dDef *)gMallocArray(count, sizeof(point3dDef));
  memset(points, 0, sizeof(point3dDef) * (size_t)count);
  return points;
}

/* Vertices with (16 bytes each) or without (12) their attribute bytes. */
static int readVertices(obj3dDef *mesh, const chunkDef *header, FILE *file, int recordSize) {
  unsigned char *block = readPayload(file, header);
  int count = block ? listCount(block, header->length, recordSize, sizeof(point3dDef)) : -1;
  // The payload is read and its count accepted before the old array is released, so a refused
  // chunk leaves the mesh's vertices as they were.
  if (count < 0) {
    if (block) gFree(block);
    return 0;
  }
  if (mesh->points) gFree(mesh->points);
  mesh->nbPoints = count;
  mesh->points = newPoints(count);
  const unsigned char *p = block + 4;
  for (int i = 0; i < count; i++, p += recordSize) {
    point3dDef *v = &mesh->points[i];
    v->local.x = getBigFloat(p);
    v->local.y = getBigFloat(p + 4);
    v->local.z = getBigFloat(p + 8);
    // Records of 12 bytes end after the coordinates. Their attribute bytes keep the 0 set by
    // newPoints.
    if (recordSize == 16) {
      v->attribute = p[12];
      v->weight = p[13];
      v->attribute2 = p[14];
      v->attribute3 = p[15];
    }
  }
  gFree(block);
  return 1;
}

int read3dVerticesExtChunk(obj3dDef *mesh, const chunkDef *header, FILE *file) {
  return readVertices(mesh, header, file, 16);
}

int read3dVerticesChunk(obj3dDef *mesh, const chunkDef *header, FILE *file) {
  return readVertices(mesh, header, file, 12);
}

int size3dNormalsChunk(const obj3dDef *mesh) { return 4 + 12 * mesh->nbNormals; }

// Only the local coordinates of a normal are stored, 12 bytes each. The corners of the faces refer
// to normals by position in this list, so the order written here must be the order of the array.
int write3dNormalsChunk(const obj3dDef *mesh, FILE *file) {
  int size = size3dNormalsChunk(mesh);
  unsigned char *block = (unsigned char *)gMalloc(size), *p = block;
  putBigUint32(p, (uint32_t)mesh->nbNormals);
  p += 4;
  for (int i = 0; i < mesh->nbNormals; i++, p += 12) {
    putBigFloat(p, mesh->normals[i].local.x);
    putBigFloat(p + 4, mesh->normals[i].local.y);
    putBigFloat(p + 8, mesh->normals[i].local.z);
  }
  int ok = writeBlock(file, "normLst ", block, size);
  gFree(block);
  return ok;
}

// This works as readVertices does: the old normals are freed only once the count is accepted.
// Whether the faces' normal indices fall inside the new list is tested later, by check3dReadMesh,
// because the faces may come before or after this chunk.
int read3dNormalsChunk(obj3dDef *mesh, const chunkDef *header, FILE *file) {
  unsigned char *block = readPayload(file, header);
  int count = block ? listCount(block, header->length, 12, sizeof(point3dDef)) : -1;
  if (count < 0) {
    if (block) gFree(block);
    return 0;
  }
  if (mesh->normals) gFree(mesh->normals);
  mesh->nbNormals = count;
  mesh->normals = newPoints(count);
  const unsigned char *p = block + 4;
  for (int i = 0; i < count; i++, p += 12) {
    mesh->normals[i].local.x = getBigFloat(p);
    mesh->normals[i].local.y = getBigFloat(p + 4);
    mesh->normals[i].local.z = getBigFloat(p + 8);
  }
  gFree(block);
  return 1;
}

/* Position of a face in the mesh's face array. */
static int faceIndex(const obj3dDef *mesh, const face3dDef *face) { return face ? (int)(face - mesh->faces) : 0; }

int size3dEdgesChunk(const obj3dDef *mesh) { return 4 + 20 * mesh->nbSegments; }

// A record interleaves points and faces: p1, face1, p2, face2 as four integers, then four bytes of
// drawing data, 20 bytes in all. The faces are pointers in memory, so their positions in the face
// array are stored; a null face is stored as 0.
int write3dEdgesChunk(const obj3dDef *mesh, FILE *file) {
  int size = size3dEdgesChunk(mesh);
  unsigned char *block = (unsigned char *)gMalloc(size), *p = block;
  putBigUint32(p, (uint32_t)mesh->nbSegments);
  p += 4;
  for (int i = 0; i < mesh->nbSegments; i++, p += 20) {
    const segmentDef *s = &mesh->segments[i];
    putBigUint32(p, (uint32_t)s->p1);
    putBigUint32(p + 4, (uint32_t)faceIndex(mesh, s->face1));
    putBigUint32(p + 8, (uint32_t)s->p2);
    putBigUint32(p + 12, (uint32_t)faceIndex(mesh, s->face2));
    p[16] = s->drawFlag;
    p[17] = s->color;
    p[18] = s->weight;
    p[19] = s->spare;
  }
  int ok = writeBlock(file, "edgeLst2", block, size);
  gFree(block);
  return ok;
}

/* Until the whole chunk is read, an edge's faces hold their stored indices
   (turned into pointers once the faces are known). */

static int readEdges(obj3dDef *mesh, const chunkDef *header, FILE *file, int recordSize) {
  unsigned char *block = readPayload(file, header);
  int count = block ? listCount(block, header->length, recordSize, sizeof(segmentDef)) : -1;
  if (count < 0) {
    if (block) gFree(block);
    return 0;
  }
  // The old edges are released while nbSegments and segments still describe them, before both are
  // overwritten.
  freeObj3dEdges(mesh);
  mesh->nbSegments = count;
  mesh->segments = count > 0 ? (segmentDef *)gMallocArray(count, sizeof(segmentDef)) : NULL;
  const unsigned char *p = block + 4;
  for (int i = 0; i < count; i++, p += recordSize) {
    segmentDef *s = &mesh->segments[i];
    // gMallocArray's memory is cleared record by record, so an edge read from a 16-byte record has
    // drawFlag, color, weight and spare equal to 0.
    memset(s, 0, sizeof *s);
    s->p1 = getBigInt(p);
    // The pointer fields carry plain numbers from here until check3dReadMesh replaces them, so
    // nothing may follow face1 or face2 in between.
    s->face1 = storedIndex(getBigInt(p + 4));
    s->p2 = getBigInt(p + 8);
    s->face2 = storedIndex(getBigInt(p + 12));
    if (recordSize == 20) {
      s->drawFlag = p[16];
      s->color = p[17];
      s->weight = p[18];
      s->spare = p[19];
    }
  }
  gFree(block);
  return 1;
}

int read3dEdgesExtChunk(obj3dDef *mesh, const chunkDef *header, FILE *file) {
  return readEdges(mesh, header, file, 20);
}

int read3dEdgesChunk(obj3dDef *mesh, const chunkDef *header, FILE *file) { return readEdges(mesh, header, file, 16); }

/* The record holds three spheres at most. */
static int sphereCount(const obj3dDef *mesh) { return mesh->nbSpheres > 3 ? 3 : mesh->nbSpheres; }

int size3dBoundingChunk(const obj3dDef *mesh) { return 4 + 16 * sphereCount(mesh); }

// The block on the stack has room for 4 + 48 = 52 bytes. The same limited count n drives the
// stored count, the loop and the size, so a mesh with five spheres writes its first three and a
// chunk that agrees with itself.
int write3dBoundingChunk(const obj3dDef *mesh, FILE *file) {
  unsigned char block[4 + 16 * 3], *p = block;
  int n = sphereCount(mesh);
  putBigUint32(p, (uint32_t)n);
  p += 4;
  for (int i = 0; i < n; i++, p += 16) {
    putBigFloat(p, mesh->sphereCentres[i].local.x);
    putBigFloat(p + 4, mesh->sphereCentres[i].local.y);
    putBigFloat(p + 8, mesh->sphereCentres[i].local.z);
    putBigFloat(p + 12, mesh->sphereRadii[i]);
  }
  return writeBlock(file, "bound3d ", block, 4 + 16 * n);
}

/* The record holds three spheres: more is damaged data. */
int read3dBoundingChunk(obj3dDef *mesh, const chunkDef *header, FILE *file) {
  unsigned char *block = readPayload(file, header);
  int count = block ? listCount(block, header->length, 16, 16) : -1;
  // The spheres go straight into the mesh's existing arrays, with no allocation here, so the limit
  // must be tested before the loop writes to them. A count of 0 is accepted and leaves the mesh
  // without spheres.
  if (count < 0 || count > 3) {
    if (block) gFree(block);
    return 0;
  }
  mesh->nbSpheres = count;
  const unsigned char *p = block + 4;
  for (int i = 0; i < count; i++, p += 16) {
    mesh->sphereCentres[i].local.x = getBigFloat(p);
    mesh->sphereCentres[i].local.y = getBigFloat(p + 4);
    mesh->sphereCentres[i].local.z = getBigFloat(p + 8);
    mesh->sphereRadii[i] = getBigFloat(p + 12);
  }
  gFree(block);
  return 1;
}

/* --- one face --- */

int size3dPlaneChunk(const point3dDef *normal, float d) {
  (void)normal;
  (void)d;
  // Four floats: the normal's x, y and z, then d.
  return 16;
}

int write3dPlaneChunk(const point3dDef *normal, float d, FILE *file) {
  unsigned char block[16];
  putBigFloat(block, normal->local.x);
  putBigFloat(block + 4, normal->local.y);
  putBigFloat(block + 8, normal->local.z);
  putBigFloat(block + 12, d);
  return writeBlock(file, "plane3d ", block, size3dPlaneChunk(normal, d));
}

/* Each face child's payload parsed from memory: 0 on a payload too short
   for its fields (what follows them is ignored). */
typedef int (*faceChildParser)(face3dDef *face, const unsigned char *p, int length);

// The length test comes before any read of p, which is null when the chunk is empty. The other
// parsers of face children keep to the same order.
static int parsePlane(face3dDef *face, const unsigned char *p, int length) {
  if (length < 16) return 0;
  face->normal.local.x = getBigFloat(p);
  face->normal.local.y = getBigFloat(p + 4);
  face->normal.local.z = getBigFloat(p + 8);
  face->D = getBigFloat(p + 12);
  return 1;
}

/* A child chunk of a face read from the file and handed to its parser. */
static int readFaceChild(obj3dDef *mesh, const chunkDef *header, int index, FILE *file, faceChildParser parse) {
  unsigned char *block = readPayload(file, header);
  // Null with a positive length means the file ended early or could not be read. An empty payload
  // goes on to the parser, which decides whether it can do without data: parseNormalIndex accepts
  // it for a face without corners, parsePlane does not.
  if (!block && header->length > 0) return 0;
  int ok = parse(&mesh->faces[index], block, header->length);
  if (block) gFree(block);
  return ok;
}

int read3dPlaneChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file) {
  return readFaceChild(mesh, header, index, file, parsePlane);
}

int size3dFaceMaterialChunk(const obj3dDef *mesh, int index) {
  (void)mesh;
  (void)index;
  return 24;
}

// The order is ambient, diffuse, thirdLevel, red, green, blue, each as a 32-bit integer. The
// face's palette color is not stored; parseFaceMaterial works it out again.
int write3dFaceMaterialChunk(const obj3dDef *mesh, int index, FILE *file) {
  const face3dDef *face = &mesh->faces[index];
  unsigned char block[24];
  int values[6] = {face->ambient, face->diffuse, face->thirdLevel, face->red, face->green, face->blue};
  for (int i = 0; i < 6; i++) putBigUint32(block + 4 * i, (uint32_t)values[i]);
  return writeBlock(file, "material", block, size3dFaceMaterialChunk(mesh, index));
}

static int parseFaceMaterial(face3dDef *face, const unsigned char *p, int length) {
  if (length < 24) return 0;
  face->ambient = getBigInt(p);
  face->diffuse = getBigInt(p + 4);
  face->thirdLevel = getBigInt(p + 8);
  // Only the low byte of each component is kept, so that the three can be packed below without
  // running into one another: a stored 300 becomes 44.
  face->red = getBigInt(p + 12) & 255;
  face->green = getBigInt(p + 16) & 255;
  face->blue = getBigInt(p + 20) & 255;
  // The components are packed as 0x00RRGGBB before the lookup: 255, 128, 0 gives 0xFF8000. The
  // palette entry therefore depends on what getNearestColor finds at load time.
  face->color = (unsigned char)getNearestColor(face->red << 16 | face->green << 8 | face->blue);
  return 1;
}

int read3dFaceMaterialChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file) {
  return readFaceChild(mesh, header, index, file, parseFaceMaterial);
}

// The list has no count of its own: it holds one index for each corner of the face. A reader must
// know nbPoints first.
int size3dFaceNormalIndexChunk(const obj3dDef *mesh, int index) { return 4 * mesh->faces[index].nbPoints; }

// face->normals must not be null here. write3dFaceChunk calls this only for a face that has
// normals.
int write3dFaceNormalIndexChunk(const obj3dDef *mesh, int index, FILE *file) {
  const face3dDef *face = &mesh->faces[index];
  if (!writeChunkHeader(file, "normIdx ", size3dFaceNormalIndexChunk(mesh, index))) return 0;
  for (int i = 0; i < face->nbPoints; i++)
    if (!writeBigInt32(file, face->normals[i])) return 0;
  return 1;
}

/* A face's own array of count ints taken from memory; none for 0. */
static int *intArrayOf(const unsigned char *p, int count) {
  // A count of 0 gives null, not an empty array. The result belongs to the face; the bytes at p
  // can be released or overwritten afterwards, since each value is copied.
  if (count <= 0) return NULL;
  int *values = (int *)gMallocArray(count, sizeof(int));
  for (int i = 0; i < count; i++) values[i] = getBigInt(p + 4 * i);
  return values;
}

// The number of indices comes from face->nbPoints, which parseFace sets before it hands out any
// child. The payload must hold at least 4 bytes per corner, 12 for a triangle; the previous array
// is freed only after that test.
static int parseNormalIndex(face3dDef *face, const unsigned char *p, int length) {
  if (face->nbPoints <= 0) return 1;
  if (!chunkCountFits(face->nbPoints, 4, length, sizeof(int))) return 0;
  if (face->normals) gFree(face->normals);
  face->normals = intArrayOf(p, face->nbPoints);
  return 1;
}

int read3dFaceNormalIndexChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file) {
  return readFaceChild(mesh, header, index, file, parseNormalIndex);
}

int size3dFaceTexturePosChunk(const obj3dDef *mesh, int index) { return 4 + 8 * mesh->faces[index].nbPoints; }

// A face without coordinates still writes a zero pair for every corner, because the header has
// already promised 4 + 8 bytes per corner: 28 for a triangle.
int write3dFaceTexturePosChunk(const obj3dDef *mesh, int index, FILE *file) {
  const face3dDef *face = &mesh->faces[index];
  if (!writeChunkHeader(file, "textuPos", size3dFaceTexturePosChunk(mesh, index)) ||
      !writeBigInt32(file, face->texture))
    return 0;
  for (int i = 0; i < face->nbPoints; i++) {
    int u = face->texturePos ? face->texturePos[i].u : 0;
    int v = face->texturePos ? face->texturePos[i].v : 0;
    if (!writeBigInt32(file, u) || !writeBigInt32(file, v)) return 0;
  }
  return 1;
}

// The payload is the texture number, then a pair u, v per corner. For corner 2 they lie at offsets
// 20 and 24, the last eight of a triangle's 28 bytes. The test for room comes before anything in
// the face is changed.
static int parseTexturePos(face3dDef *face, const unsigned char *p, int length) {
  int n = face->nbPoints;
  if (length < 4 || !chunkCountFits(n, 8, length - 4, sizeof(texturePosDef))) return 0;
  if (face->texturePos) gFree(face->texturePos);
  // The number is taken as stored. It may lie outside the mesh's textures, or come before they are
  // read; check3dReadMesh settles it.
  face->texture = getBigInt(p);
  face->texturePos = n > 0 ? (texturePosDef *)gMallocArray(n, sizeof(texturePosDef)) : NULL;
  for (int i = 0; i < n; i++) {
    face->texturePos[i].u = getBigInt(p + 4 + 8 * i);
    face->texturePos[i].v = getBigInt(p + 8 + 8 * i);
  }
  return 1;
}

int read3dFaceTexturePosChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file) {
  return readFaceChild(mesh, header, index, file, parseTexturePos);
}

int size3dFaceGlossIdChunk(const obj3dDef *mesh, int index) {
  (void)mesh;
  (void)index;
  return 4;
}

int write3dFaceGlossIdChunk(const obj3dDef *mesh, int index, FILE *file) {
  return writeChunkHeader(file, "glossIdx", size3dFaceGlossIdChunk(mesh, index)) &&
         writeBigInt32(file, mesh->faces[index].glossTexture);
}

// Like the texture number, the value is not checked here: an index outside the list becomes -1 in
// check3dReadMesh.
static int parseGlossId(face3dDef *face, const unsigned char *p, int length) {
  if (length < 4) return 0;
  face->glossTexture = getBigInt(p);
  return 1;
}

int read3dFaceGlossIdChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file) {
  return readFaceChild(mesh, header, index, file, parseGlossId);
}

int size3dFaceBumpIdChunk(const obj3dDef *mesh, int index) {
  (void)mesh;
  (void)index;
  return 4;
}

int write3dFaceBumpIdChunk(const obj3dDef *mesh, int index, FILE *file) {
  return writeChunkHeader(file, "bumpIdx ", size3dFaceBumpIdChunk(mesh, index)) &&
         writeBigInt32(file, mesh->faces[index].bumpTexture);
}

static int parseBumpId(face3dDef *face, const unsigned char *p, int length) {
  if (length < 4) return 0;
  face->bumpTexture = getBigInt(p);
  return 1;
}

int read3dFaceBumpIdChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file) {
  return readFaceChild(mesh, header, index, file, parseBumpId);
}

int size3dFaceMatIdChunk(const obj3dDef *mesh, int index) {
  (void)mesh;
  (void)index;
  return 4;
}

// The file keeps the id of the material and not its contents, which go once into the mesh's
// material list. A face without a material stores 0.
static int materialId(const face3dDef *face) { return face->material ? face->material->id : 0; }

int write3dFaceMatIdChunk(const obj3dDef *mesh, int index, FILE *file) {
  return writeChunkHeader(file, "fcmatid ", size3dFaceMatIdChunk(mesh, index)) &&
         writeBigInt32(file, materialId(&mesh->faces[index]));
}

/* The id waits in the face's level (scratch between draws) with no
   material set, until the material list is known. */
static int parseMatId(face3dDef *face, const unsigned char *p, int length) {
  if (length < 4) return 0;
  // linkMaterials depends on both assignments: a null material marks the face as still to be
  // linked, and level says which id to look for. Nothing may use level for another purpose between
  // the two.
  face->level = getBigInt(p);
  face->material = NULL;
  return 1;
}

int read3dFaceMatIdChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file) {
  return readFaceChild(mesh, header, index, file, parseMatId);
}

// The sum must follow the same conditions as write3dFaceChunk, since the length is written before
// the children. A triangle without normals or texture takes 8 + 12 bytes for mode, count and
// corners, then 16 + 24 + 4 for plane, material and material id: 64 bytes plus three child
// headers. The face's own header is not included; size3dFacesChunk adds it.
int size3dFaceChunk(const obj3dDef *mesh, int index) {
  const face3dDef *face = &mesh->faces[index];
  int n = face->nbPoints;
  int size = 8 + 4 * n + (size3dPlaneChunk(&face->normal, face->D) + CHUNK_HEADER) +
             (size3dFaceMaterialChunk(mesh, index) + CHUNK_HEADER);
  if (face->normals) size += size3dFaceNormalIndexChunk(mesh, index) + CHUNK_HEADER;
  if (face->texture >= 0) {
    size += size3dFaceTexturePosChunk(mesh, index) + CHUNK_HEADER;
    // Gloss and bump numbers count only on a textured face. Without a texture they are neither
    // measured here nor written.
    if (face->glossTexture >= 0) size += size3dFaceGlossIdChunk(mesh, index) + CHUNK_HEADER;
    if (face->bumpTexture >= 0) size += size3dFaceBumpIdChunk(mesh, index) + CHUNK_HEADER;
  }
  return size + size3dFaceMatIdChunk(mesh, index) + CHUNK_HEADER;
}

/* The face's mode: its rasteriser's place in the canvas table, or for a
   raster rasteriser the mode it draws, so a save and load keeps the
   shading; 0 for a rasteriser outside the tables. */
static int drawFuncIndex(draw3dFaceFunc func) {
  // A null function or a negative mode is stored as 0, so the file never holds a negative mode
  // from here.
  int mode = func ? draw3dFaceFuncMode(func) : -1;
  return mode < 0 ? 0 : mode;
}

// Mode, corner count and corners come first because the children's layouts depend on the corner
// count. Each optional child is written under the test used in size3dFaceChunk; adding or moving a
// condition in one and not the other would make the announced length wrong for this chunk and
// those around it.
int write3dFaceChunk(const obj3dDef *mesh, int index, FILE *file) {
  const face3dDef *face = &mesh->faces[index];
  if (!writeChunkHeader(file, "face3d  ", size3dFaceChunk(mesh, index)) ||
      !writeBigInt32(file, drawFuncIndex(face->drawFunc)) || !writeBigInt32(file, face->nbPoints))
    return 0;
  for (int i = 0; i < face->nbPoints; i++)
    if (!writeBigInt32(file, face->points[i])) return 0;
  if (!write3dPlaneChunk(&face->normal, face->D, file) || !write3dFaceMaterialChunk(mesh, index, file)) return 0;
  if (face->normals && !write3dFaceNormalIndexChunk(mesh, index, file)) return 0;
  if (face->texture >= 0) {
    if (!write3dFaceTexturePosChunk(mesh, index, file)) return 0;
    if (face->glossTexture >= 0 && !write3dFaceGlossIdChunk(mesh, index, file)) return 0;
    if (face->bumpTexture >= 0 && !write3dFaceBumpIdChunk(mesh, index, file)) return 0;
  }
  return write3dFaceMatIdChunk(mesh, index, file);
}

/* The children a face knows; others are passed over. */
static const struct {
  const char *tag;
  faceChildParser parse;
} faceChildren[] = {{"plane3d ", parsePlane},      {"material", parseFaceMaterial}, {"normIdx ", parseNormalIndex},
                    {"textuPos", parseTexturePos}, {"glossIdx", parseGlossId},      {"bumpIdx ", parseBumpId},
                    {"fcmatid ", parseMatId}};

/* A face from its whole payload in memory: mode, corners, then children
   that each fit what is left of it. */
static int parseFace(face3dDef *face, const unsigned char *p, int length) {
  if (length < 8) return 0;
  int mode = getBigInt(p), count = getBigInt(p + 4);
  // The count must fit the bytes after the two leading integers before it is used to allocate the
  // corners or to compute where the children start.
  if (!chunkCountFits(count, 4, length - 8, sizeof(int))) return 0;
  // The stored mode selects from draw3dFaceFuncList, and one outside the table falls back to
  // draw3dFaceFlat instead of failing the face. A mesh meant for the other target needs its
  // functions switched after the load.
  face->drawFunc = mode >= 0 && mode < DRAW3D_FACE_MODES ? draw3dFaceFuncList[mode] : draw3dFaceFlat;
  if (face->points) gFree(face->points);
  face->nbPoints = count;
  face->points = intArrayOf(p + 8, count);

  // The children start after the corners: for a triangle at byte 20, with length - 20 bytes of
  // budget.
  const unsigned char *at = p + 8 + 4 * count;
  int budget = length - 8 - 4 * count;
  while (budget > 0) {
    // Leftover bytes too few for a header fail the face, so the children must fill the payload
    // exactly.
    if (budget < CHUNK_HEADER) return 0;
    int childLength = getBigInt(at + 8);
    // The subtraction is on the side of the budget, so a very large childLength cannot overflow
    // the comparison. Once it passes, the child lies wholly inside the payload and the budget
    // cannot fall below 0.
    if (childLength < 0 || childLength > budget - CHUNK_HEADER) return 0;
    for (size_t k = 0; k < sizeof faceChildren / sizeof faceChildren[0]; k++)
      if (memcmp(at, faceChildren[k].tag, 8) == 0) {
        // A known child that its parser refuses fails the whole face. When a tag occurs twice the
        // later child replaces the earlier one's values, and the array parsers free the array they
        // replace.
        if (!faceChildren[k].parse(face, at + CHUNK_HEADER, childLength)) return 0;
        break;
      }
    at += CHUNK_HEADER + childLength;
    budget -= CHUNK_HEADER + childLength;
  }
  return 1;
}

int read3dFaceChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file) {
  return readFaceChild(mesh, header, index, file, parseFace);
}

/* --- the face list --- */

int size3dFacesChunk(const obj3dDef *mesh) {
  // Unlike a face's own size, each entry here includes its header, because the list's payload
  // holds whole child chunks.
  int size = 4;
  for (int i = 0; i < mesh->nbFaces; i++) size += size3dFaceChunk(mesh, i) + CHUNK_HEADER;
  return size;
}

int write3dFacesChunk(const obj3dDef *mesh, FILE *file) {
  if (!writeChunkHeader(file, "faceLst ", size3dFacesChunk(mesh)) || !writeBigInt32(file, mesh->nbFaces)) return 0;
  for (int i = 0; i < mesh->nbFaces; i++)
    if (!write3dFaceChunk(mesh, i, file)) return 0;
  return 1;
}

/* A payload read from the file in large pieces and handed out as runs of
   contiguous bytes, so that the many small children of a list cost no
   library call each; it never reads past the payload. */
typedef struct {
  FILE *file;
  int left;              /* payload bytes still in the file */
  unsigned char *buffer; /* owned: the window */
  int pos, end;          /* the unread bytes of the window */
  unsigned char *spill;  /* owned: the last run longer than the window */
} payloadCursor;

// A run up to this size is served from the window; a longer one gets a block of its own in spill.
#define CURSOR_WINDOW (256 * 1024)

// The file must stand at the start of the payload, and length must be what is left of it. Nothing
// else may read the file until the cursor is done, because the window reads ahead.
static void cursorOpen(payloadCursor *c, FILE *file, int length) {
  memset(c, 0, sizeof *c);
  c->file = file;
  c->left = length;
  c->buffer = (unsigned char *)gMalloc(CURSOR_WINDOW);
}

static void cursorClose(payloadCursor *c) {
  gFree(c->buffer);
  if (c->spill) gFree(c->spill);
}

/* The next n bytes, valid until the next call; null when the payload (or
   the file) ends first. */
static const unsigned char *cursorTake(payloadCursor *c, int n) {
  // have counts the bytes already in memory, so have + left is the whole unread payload. Testing n
  // against it first is what stops a damaged length from reading into the next chunk.
  int have = c->end - c->pos;
  if (n < 0 || n > have + c->left) return NULL;
  if (n <= have) {
    c->pos += n;
    return c->buffer + c->pos - n;
  }
  if (n > CURSOR_WINDOW) {
    // The previous long run is dropped here, which is why a returned pointer lasts only until the
    // next call.
    if (c->spill) gFree(c->spill);
    c->spill = (unsigned char *)gMalloc(n);
    memcpy(c->spill, c->buffer + c->pos, (size_t)have);
    // The window's unread bytes have moved into spill, so the window is now empty and the next
    // call starts by filling it.
    c->pos = c->end = 0;
    if (fread(c->spill + have, 1, (size_t)(n - have), c->file) != (size_t)(n - have)) return NULL;
    c->left -= n - have;
    return c->spill;
  }
  // The unread tail moves to the front so that the run comes out in one piece. memmove is needed
  // because the two areas may overlap.
  memmove(c->buffer, c->buffer + c->pos, (size_t)have);
  // The window is filled up, but not beyond the payload. With 5 unread bytes, 1000000 left and n =
  // 12, want is 262144 - 5 = 262139; afterwards pos is 12 and end is 262144. As n fits both the
  // window and the payload, the filled part always covers it.
  int want = CURSOR_WINDOW - have < c->left ? CURSOR_WINDOW - have : c->left;
  if (fread(c->buffer + have, 1, (size_t)want, c->file) != (size_t)want) return NULL;
  c->left -= want;
  c->pos = n;
  c->end = have + want;
  return c->buffer;
}

/* Passes over n bytes without keeping them. */
static int cursorSkip(payloadCursor *c, int n) {
  int have = c->end - c->pos;
  if (n < 0 || n > have + c->left) return 0;
  if (n <= have) {
    c->pos += n;
    return 1;
  }
  // The window is used up and the rest is skipped in the file itself, so a long child of another
  // kind costs no memory.
  c->pos = c->end = 0;
  c->left -= n - have;
  return skipBytes(c->file, n - have);
}

/* Exactly the announced number of children, each at least a header. */
int read3dFacesChunk(obj3dDef *mesh, const chunkDef *header, FILE *file) {
  payloadCursor c;
  cursorOpen(&c, file, header->length);
  // A payload shorter than four bytes gives null here, and the count becomes -1.
  const unsigned char *p = cursorTake(&c, 4);
  int count = p ? getBigInt(p) : -1;
  int ok = chunkCountFits(count, CHUNK_HEADER, (int64_t)header->length - 4, sizeof(face3dDef));
  if (ok) {
    // The old faces are released one by one, with the arrays they own, before the array itself.
    // This happens only after the new count is accepted, but a failure further on leaves the new,
    // partly filled list in the mesh.
    if (mesh->faces) {
      for (int i = 0; i < mesh->nbFaces; i++) freeFace3d(&mesh->faces[i]);
      gFree(mesh->faces);
    }
    mesh->nbFaces = count;
    mesh->faces = newFace3d(count);
  }
  int budget = header->length - 4;
  for (int i = 0; ok && i < count; i++) {
    p = budget >= CHUNK_HEADER ? cursorTake(&c, CHUNK_HEADER) : NULL;
    // The length is taken from the header at once, since the next cursorTake may overwrite the
    // bytes p points to.
    int length = p ? getBigInt(p + 8) : -1;
    if (length < 0 || length > budget - CHUNK_HEADER) {
      ok = 0;
      break;
    }
    if (memcmp(p, "face3d  ", 8) == 0) {
      // The tag has been compared by now, so p can be reused for the payload. parseFace copies
      // what it keeps, so the face does not depend on the cursor's buffer.
      p = cursorTake(&c, length);
      ok = p && parseFace(&mesh->faces[i], p, length);
    } else {
      // A child with another tag still uses up its place in the count: face i stays as newFace3d
      // made it, and the faces after it keep their positions, to which the edges refer.
      ok = cursorSkip(&c, length);
    }
    budget -= length + CHUNK_HEADER;
  }
  // Bytes after the last child are passed over. Because the cursor reads no further than the
  // payload, this leaves the file at the start of the next chunk.
  ok = ok && cursorSkip(&c, budget);
  cursorClose(&c);
  return ok;
}

/* --- textures --- */

int size3dMidmapListChunk(const obj3dDef *mesh) {
  int size = 4;
  for (int i = 0; i < mesh->nbTextures; i++)
    size += (mesh->textures && mesh->textures[i] ? midmapChunkSize(mesh->textures[i]) : 0) + CHUNK_HEADER;
  return size;
}

/* A missing map is written as an empty "midmap  " chunk, which reads back
   as a missing map, so the face's texture numbers still match. */
int write3dMidmapListChunk(const obj3dDef *mesh, FILE *file) {
  if (!writeChunkHeader(file, "midmpLst", size3dMidmapListChunk(mesh)) || !writeBigInt32(file, mesh->nbTextures))
    return 0;
  for (int i = 0; i < mesh->nbTextures; i++) {
    // A mesh read from a name list has a texture count but may have no array of maps, so each
    // entry is tested through the array.
    const midmapDef *map = mesh->textures ? mesh->textures[i] : NULL;
    if (!(map ? writeMidmapChunk(file, map) : writeChunkHeader(file, "midmap  ", 0))) return 0;
  }
  return 1;
}

// nbTextures may be positive while textures is null, as after reading a name list; the loop then
// frees nothing.
static void freeTextureMaps(obj3dDef *mesh) {
  for (int i = 0; i < mesh->nbTextures && mesh->textures; i++) freeMidmap(mesh->textures[i]);
  if (mesh->textures) gFree(mesh->textures);
  mesh->textures = NULL;
  mesh->nbTextures = 0;
}

/* Maps beyond the announced count are not kept. */
int read3dTextureListChunk(obj3dDef *mesh, const chunkDef *header, FILE *file) {
  int32_t count;
  if (header->length < 4 || !readBigInt32(file, &count)) return 0;
  if (!chunkCountFits(count, CHUNK_HEADER, header->length - 4, sizeof(midmapDef *))) return 0;
  // The new array starts out all null. Should a later map fail to read, free3dReadMesh can pass
  // over the entries not reached yet, and a list shorter than its count leaves missing maps at the
  // end.
  freeTextureMaps(mesh);
  mesh->nbTextures = count;
  if (count > 0) {
    mesh->textures = (midmapDef **)gMallocArray(count, sizeof(midmapDef *));
    memset(mesh->textures, 0, sizeof(midmapDef *) * (size_t)count);
  }
  int entry = 0, ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    // Only "midmap  " children advance entry, so a child of another kind does not shift the
    // texture numbers of those after it.
    if (!chunkIs(&walk.child, "midmap  ")) continue;
    midmapDef *map = NULL;
    ok = readMidmapChunk(file, &walk.child, &map);
    if (ok && entry < count)
      mesh->textures[entry++] = map;
    else if (ok)
      freeMidmap(map);
  }
  return ok;
}

int size3dNameListChunk(const obj3dDef *mesh, char **names) {
  int size = 4;
  for (int i = 0; i < mesh->nbTextures; i++) size += stringChunkSize(names[i]) + CHUNK_HEADER;
  return size;
}

// names must hold a string for each of the mesh's nbTextures entries. The final null is not needed
// here, but freeNames and the arrays made by read3dNameListChunk rely on it.
int write3dNameListChunk(const obj3dDef *mesh, FILE *file, char **names) {
  if (!writeChunkHeader(file, "midmpStr", size3dNameListChunk(mesh, names)) || !writeBigInt32(file, mesh->nbTextures))
    return 0;
  for (int i = 0; i < mesh->nbTextures; i++)
    if (!writeStringChunk(file, names[i])) return 0;
  return 1;
}

static void freeNames(char **names) {
  if (!names) return;
  // The walk stops at the first null, so an array with a gap would lose the names after it.
  // read3dNameListChunk fills from the front and leaves no gap.
  for (int i = 0; names[i]; i++) gFree(names[i]);
  gFree(names);
}

/* A names array of count + 1 entries, the last one null; names beyond the
   count are not kept. */
int read3dNameListChunk(obj3dDef *mesh, const chunkDef *header, FILE *file, char ***outNames) {
  // The entry after the last name needs room too. The sum in the gArrayFits test is made in 64
  // bits, so it cannot wrap for the largest int count.
  int32_t count;
  if (header->length < 4 || !readBigInt32(file, &count)) return 0;
  if (!chunkCountFits(count, CHUNK_HEADER, header->length - 4, sizeof(char *)) ||
      !gArrayFits(count + 1LL, sizeof(char *)))
    return 0;
  char **names = (char **)gMallocArray((count + 1), sizeof(char *));
  memset(names, 0, sizeof(char *) * (size_t)(count + 1));
  int entry = 0, ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (!chunkIs(&walk.child, "string  ")) continue;
    char *name = NULL;
    ok = readStringChunk(file, &walk.child, &name);
    if (ok && entry < count)
      names[entry++] = name;
    else if (ok)
      gFree(name);
  }
  /* entries left empty by a short list are made empty names, so that the
     array stays ended by its last entry only */
  for (int i = 0; ok && i < count; i++)
    if (!names[i]) names[i] = gStrdup("");
  // On failure the names gathered so far sit at the front of the zeroed array, so freeNames
  // reaches all of them, and the caller's array is left alone.
  if (!ok) {
    freeNames(names);
    return 0;
  }
  // The caller's previous array is released, so *outNames must be null or an array of this kind on
  // entry.
  freeNames(*outNames);
  *outNames = names;
  // The names take the place of the maps: the count is set so that face texture numbers can be
  // checked, but the maps themselves are not loaded here.
  mesh->nbTextures = count;
  return 1;
}

/* --- materials --- */

listDef *obj3dMaterialChunkList(const obj3dDef *mesh) {
  listDef *list = NULL;
  for (int i = 0; i < mesh->nbFaces; i++) {
    // Faces without a material count as using defaultMat, so it is listed when at least one such
    // face exists.
    rawMaterialDef *material = mesh->faces[i].material ? mesh->faces[i].material : &defaultMat;
    int found = 0;
    for (listDef *node = list; node && !found; node = node->next)
      found = ((rawMaterialDef *)node->element)->id == material->id;
    // Materials are told apart by id alone: of several with the same id, the one on the earliest
    // face is kept. The list points to the mesh's own materials, so its users must release the
    // list without freeing its elements.
    if (!found) addElem(&list, material);
  }
  return list;
}

int obj3dMaterialChunkSize(listDef *materials) {
  int size = 0;
  for (listDef *node = materials; node; node = node->next)
    size += material3dChunkSize((rawMaterialDef *)node->element) + CHUNK_HEADER;
  return size;
}

int writeObj3dMaterialChunk(FILE *file, listDef *materials) {
  if (!writeChunkHeader(file, "matlst3d", obj3dMaterialChunkSize(materials))) return 0;
  for (listDef *node = materials; node; node = node->next)
    if (!write3dMaterialChunk(file, (rawMaterialDef *)node->element)) return 0;
  return 1;
}

// Each material read is a new allocation added to *out, which then owns it. On failure those
// already added stay there, and read3dObjectChunk frees them with the list.
int readObj3dMaterialChunk(FILE *file, const chunkDef *header, listDef **out) {
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (!chunkIs(&walk.child, "rawmat3d")) continue;
    rawMaterialDef *material = (rawMaterialDef *)gMalloc((int)sizeof(rawMaterialDef));
    ok = read3dMaterialChunk(file, &walk.child, material);
    if (ok)
      addElem(out, material);
    else
      gFree(material);
  }
  return ok;
}

/* --- the whole mesh --- */

int obj3dChunkSize(const obj3dDef *mesh, char **names) {
  // Vertices, faces and the material list are counted even when empty, the other lists only when
  // they have entries. write3dObjectChunk uses the same tests; the object's own header is left
  // out.
  int size = size3dVerticesChunk(mesh) + CHUNK_HEADER + size3dFacesChunk(mesh) + CHUNK_HEADER;
  if (mesh->nbNormals > 0) size += size3dNormalsChunk(mesh) + CHUNK_HEADER;
  if (mesh->nbSegments > 0) size += size3dEdgesChunk(mesh) + CHUNK_HEADER;
  if (mesh->nbTextures > 0)
    size += (names ? size3dNameListChunk(mesh, names) : size3dMidmapListChunk(mesh)) + CHUNK_HEADER;
  if (mesh->nbSpheres > 0) size += size3dBoundingChunk(mesh) + CHUNK_HEADER;
  listDef *materials = obj3dMaterialChunkList(mesh);
  size += obj3dMaterialChunkSize(materials) + CHUNK_HEADER;
  freeList(&materials);
  return size;
}

// The chunk is written front to back without returning to correct a length, so every size function
// must match its writer to the byte. With names the textures go out as a name list, without them
// as the maps. The chain stops at the first failure, and the material list is released either way.
int write3dObjectChunk(FILE *file, const obj3dDef *mesh, char **names) {
  listDef *materials = obj3dMaterialChunkList(mesh);
  int ok = writeChunkHeader(file, "object3d", obj3dChunkSize(mesh, names)) && write3dVerticesChunk(mesh, file) &&
           write3dFacesChunk(mesh, file) && (mesh->nbNormals <= 0 || write3dNormalsChunk(mesh, file)) &&
           (mesh->nbSegments <= 0 || write3dEdgesChunk(mesh, file)) &&
           (mesh->nbTextures <= 0 ||
            (names ? write3dNameListChunk(mesh, file, names) : write3dMidmapListChunk(mesh, file))) &&
           (mesh->nbSpheres <= 0 || write3dBoundingChunk(mesh, file)) && writeObj3dMaterialChunk(file, materials);
  freeList(&materials);
  return ok;
}

static int inRange(int value, int count) { return value >= 0 && value < count; }

// This runs once, after all chunks are read, because the lists may come in any order and a range
// is known only when its list is. A bad corner, normal or edge refuses the mesh, while a bad
// texture number is just turned off with -1. After a refusal some edges may hold pointers and
// others still numbers, so the mesh is only fit to be freed.
int check3dReadMesh(obj3dDef *mesh) {
  for (int i = 0; i < mesh->nbFaces; i++) {
    face3dDef *face = &mesh->faces[i];
    for (int c = 0; c < face->nbPoints; c++) {
      if (!inRange(face->points[c], mesh->nbPoints)) return 0;
      if (face->normals && !inRange(face->normals[c], mesh->nbNormals)) return 0;
    }
    if (!inRange(face->texture, mesh->nbTextures)) {
      face->texture = -1;
      // The coordinates have no use without a texture.
      if (face->texturePos) gFree(face->texturePos);
      face->texturePos = NULL;
    }
    if (!inRange(face->glossTexture, mesh->nbTextures)) face->glossTexture = -1;
    if (!inRange(face->bumpTexture, mesh->nbTextures)) face->bumpTexture = -1;
  }
  for (int i = 0; i < mesh->nbSegments; i++) {
    segmentDef *s = &mesh->segments[i];
    // Both numbers are taken out and tested before either pointer is formed. An edge needs two
    // valid face numbers, so a mesh with edges and no faces is refused.
    int f1 = indexStored(s->face1), f2 = indexStored(s->face2);
    if (!inRange(s->p1, mesh->nbPoints) || !inRange(s->p2, mesh->nbPoints) || !inRange(f1, mesh->nbFaces) ||
        !inRange(f2, mesh->nbFaces))
      return 0;
    s->face1 = mesh->faces + f1;
    s->face2 = mesh->faces + f2;
  }
  return 1;
}

/* Faces that named a material take the first one of that id in the list,
   or the default material. */
static void linkMaterials(obj3dDef *mesh, listDef *materials) {
  for (int i = 0; i < mesh->nbFaces; i++) {
    face3dDef *face = &mesh->faces[i];
    // Only faces left null by parseMatId are linked; one that already has a material keeps it.
    if (face->material) continue;
    face->material = &defaultMat;
    for (listDef *node = materials; node; node = node->next)
      if (((rawMaterialDef *)node->element)->id == face->level) {
        face->material = (rawMaterialDef *)node->element;
        break;
      }
    // The scratch value is cleared now that the id has served its purpose.
    face->level = 0;
  }
}

// This takes a mesh at any stage of reading, since each array is tested before it is freed. The
// edges' face fields are not followed, because they may still hold stored numbers. The counts and
// pointers of the other arrays are not reset, so the mesh must not be used again as it stands.
void free3dReadMesh(obj3dDef *mesh) {
  freeTextureMaps(mesh);
  for (int i = 0; i < mesh->nbFaces && mesh->faces; i++) freeFace3d(&mesh->faces[i]);
  if (mesh->faces) gFree(mesh->faces);
  if (mesh->points) gFree(mesh->points);
  if (mesh->normals) gFree(mesh->normals);
  if (mesh->segments) gFree(mesh->segments);
}

// The pointers are dropped, not freed: a mesh that still owns arrays must release them before it
// comes here.
void clear3dReadMesh(obj3dDef *mesh) {
  mesh->nbPoints = mesh->nbNormals = mesh->nbFaces = mesh->nbSegments = mesh->nbTextures = 0;
  mesh->points = mesh->normals = NULL;
  mesh->faces = NULL;
  mesh->segments = NULL;
  mesh->textures = NULL;
  mesh->nbSpheres = 0;
}

// The arrays change hands without being copied, so the edges' pointers into the face array stay
// valid. Afterwards read must not be freed, and whatever mesh held before is overwritten, not
// released.
void take3dReadMesh(obj3dDef *mesh, const obj3dDef *read) {
  mesh->nbPoints = read->nbPoints;
  mesh->points = read->points;
  mesh->nbNormals = read->nbNormals;
  mesh->normals = read->normals;
  mesh->nbFaces = read->nbFaces;
  mesh->faces = read->faces;
  mesh->nbSegments = read->nbSegments;
  mesh->segments = read->segments;
  mesh->nbTextures = read->nbTextures;
  mesh->textures = read->textures;
  mesh->nbSpheres = read->nbSpheres;
  for (int i = 0; i < read->nbSpheres; i++) {
    mesh->sphereCentres[i] = read->sphereCentres[i];
    mesh->sphereRadii[i] = read->sphereRadii[i];
  }
}

int read3dObjectChunk(FILE *file, const chunkDef *header, obj3dDef *mesh, char ***outNames, listDef **outMaterials) {
  obj3dDef read;
  // Everything is read into a local mesh that starts out all zero. The caller's mesh receives data
  // only after the checks, so on failure it stays as clear3dReadMesh left it and both outputs stay
  // null.
  memset(&read, 0, sizeof read);
  char **names = NULL;
  listDef *materials = NULL;
  clear3dReadMesh(mesh);
  *outNames = NULL;
  *outMaterials = NULL;

  /* each list at most once: a second one would contradict the first */
  enum { VERTICES = 1, NORMALS = 2, EDGES = 4, FACES = 8, SPHERES = 16, TEXTURES = 32, MATERIALS = 64 };
  // seen gathers one bit per kind of list. The two vertex tags share a bit, as do the two edge
  // tags. Maps and names also share one, since both set nbTextures and a second list could leave
  // it larger than the array of maps.
  int seen = 0, ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    int part = 0;
    if (chunkIs(&child, "vertLst2")) {
      part = VERTICES;
      ok = !(seen & part) && read3dVerticesExtChunk(&read, &child, file);
    } else if (chunkIs(&child, "vertLst ")) {
      part = VERTICES;
      ok = !(seen & part) && read3dVerticesChunk(&read, &child, file);
    } else if (chunkIs(&child, "normLst ")) {
      part = NORMALS;
      ok = !(seen & part) && read3dNormalsChunk(&read, &child, file);
    } else if (chunkIs(&child, "edgeLst2")) {
      part = EDGES;
      ok = !(seen & part) && read3dEdgesExtChunk(&read, &child, file);
    } else if (chunkIs(&child, "edgeLst ")) {
      part = EDGES;
      ok = !(seen & part) && read3dEdgesChunk(&read, &child, file);
    } else if (chunkIs(&child, "faceLst ")) {
      part = FACES;
      ok = !(seen & part) && read3dFacesChunk(&read, &child, file);
    } else if (chunkIs(&child, "bound3d ")) {
      part = SPHERES;
      ok = !(seen & part) && read3dBoundingChunk(&read, &child, file);
    } else if (chunkIs(&child, "midmpLst")) {
      part = TEXTURES;
      ok = !(seen & part) && read3dTextureListChunk(&read, &child, file);
    } else if (chunkIs(&child, "midmpStr")) {
      part = TEXTURES;
      ok = !(seen & part) && read3dNameListChunk(&read, &child, file, &names);
    } else if (chunkIs(&child, "matlst3d")) {
      part = MATERIALS;
      ok = !(seen & part) && readObj3dMaterialChunk(file, &child, &materials);
    }
    // A child of an unknown tag leaves part at 0, so it is passed over and may be repeated.
    seen |= part;
  }
  // No list is required: a missing one counts as empty, and the mesh is refused only if something
  // refers into it.
  if (ok) ok = check3dReadMesh(&read);
  if (!ok) {
    free3dReadMesh(&read);
    freeNames(names);
    freeRawMaterialList(&materials);
    return 0;
  }
  // Linking comes after the last failure point. From here the faces point into the material list,
  // so the caller must keep *outMaterials for as long as it uses the mesh.
  linkMaterials(&read, materials);
  take3dReadMesh(mesh, &read);
  *outNames = names;
  *outMaterials = materials;
  return 1;
}
