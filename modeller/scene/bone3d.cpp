/* Skeletons: bones, weights, numbering, transform, display mesh, chunks. */
#include "bone3d.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "3dface.h"
#include "scenechunk.h"
#include "zkmem.h"

// Every field not set here starts at zero: no name, sons, vertices or father, and translation
// limits of 0. Rotations may span the full turn from -180 to 180 until limits are given.
static bone3dDef *allocBone(void) {
  bone3dDef *b = (bone3dDef *)gMalloc((int)sizeof(bone3dDef));
  memset(b, 0, sizeof *b);
  b->minXRot = b->minYRot = b->minZRot = -180.0f;
  b->maxXRot = b->maxYRot = b->maxZRot = 180.0f;
  matrixSetUnit(&b->matrix);
  return b;
}

// Makes a root bone that runs down the whole mesh and holds all its vertices at weight 1. For a
// mesh from z = 0 to z = 10 the bone starts at z = 10, points along -z and has length 10, so its
// tip is at z = 0.
bone3dDef *newBone3d(const obj3dDef *mesh) {
  bone3dDef *b = allocBone();
  vector3d min, max;
  obj3dExtent(mesh, &min, &max);
  b->name = gStrdup("root");
  b->xAxis.local = {-1.0f, 0.0f, 0.0f};
  b->yAxis.local = {0.0f, 1.0f, 0.0f};
  // The three axes satisfy y = z x x, the same handedness that frameFrom gives to the other bones.
  b->zAxis.local = {0.0f, 0.0f, -1.0f};
  b->center.local = {(min.x + max.x) / 2, (min.y + max.y) / 2, max.z};
  b->length = max.z - min.z;
  b->nbVertices = b->maxVertices = mesh->nbPoints;
  if (b->nbVertices > 0) {
    b->vertexIndexes = (int *)gMallocArray(b->nbVertices, sizeof(int));
    b->weights = (float *)gMallocArray(b->nbVertices, sizeof(float));
    for (int i = 0; i < b->nbVertices; i++) {
      b->vertexIndexes[i] = i;
      b->weights[i] = 1.0f;
    }
  }
  return b;
}

// Links both ways, and the father owns the son from here on: freeBone3d on the father frees it
// too.
static void addSon(bone3dDef *father, bone3dDef *son) {
  father->sons = (bone3dDef **)gReallocArray(father->sons, (father->nbSons + 1), sizeof(bone3dDef *));
  father->sons[father->nbSons++] = son;
  son->father = father;
}

/* x = normalised (ref - (ref.z) z), y = z x x. */
static void frameFrom(bone3dDef *b, const vector3d *ref) {
  vector3d scaled = b->zAxis.local, x;
  // The z axis must already have unit length, or the part of ref along it is not fully removed.
  // With z = (0, 0, 1) and ref = (0.6, 0, 0.8), the rest is (0.6, 0, 0), giving x = (1, 0, 0) and
  // y = (0, 1, 0).
  vectorScale(&scaled, vectorDot(ref, &b->zAxis.local));
  vectorNorm(vectorSub(&x, ref, &scaled));
  b->xAxis.local = x;
  vectorCross(&b->yAxis.local, &b->zAxis.local, &b->xAxis.local);
}

// Adds a bone from start to end as the last son of father, which must not be null. The two points
// must differ for the bone to have a direction. It holds no vertices yet and its id stays 0 until
// bone3dSetIds runs.
bone3dDef *addBone3d(bone3dDef *father, const point3dDef *start, const point3dDef *end, const char *name) {
  bone3dDef *b = allocBone();
  b->name = gStrdup(name ? name : "");
  b->center = *start;
  vector3d d;
  vectorSub(&d, &end->local, &start->local);
  // The length has to be taken before vectorNorm, which scales d in place.
  b->length = vectorLen(&d);
  b->zAxis.local = *vectorNorm(&d);
  /* a reference nearly along the new axis, either way, would give a
     degenerate frame */
  const vector3d *ref = &father->xAxis.local;
  // A dot product of 0.9 means the two axes are within about 26 degrees. The father's y axis is
  // perpendicular to its x axis, so its own dot product is then at most about 0.44, well clear of
  // parallel.
  if (fabsf(vectorDot(ref, &b->zAxis.local)) >= 0.9f) ref = &father->yAxis.local;
  frameFrom(b, ref);
  addSon(father, b);
  return b;
}

static void copyArrays(bone3dDef *dst, const bone3dDef *src) {
  // The capacity shrinks to the count in use. dst must hold no arrays yet, as they would be
  // overwritten without being freed.
  dst->nbVertices = dst->maxVertices = src->nbVertices;
  if (src->nbVertices > 0) {
    dst->vertexIndexes = (int *)gMallocArray(src->nbVertices, sizeof(int));
    dst->weights = (float *)gMallocArray(src->nbVertices, sizeof(float));
    memcpy(dst->vertexIndexes, src->vertexIndexes, sizeof(int) * src->nbVertices);
    memcpy(dst->weights, src->weights, sizeof(float) * src->nbVertices);
  }
}

// Copies the whole subtree, sharing no memory with the source. The copy has no father, all its ids
// are 0 and its pose is at rest with a unit matrix, so bone3dSetIds must run before bones are
// looked up by id or written.
bone3dDef *bone3dDup(const bone3dDef *bone) {
  if (!bone) return NULL;
  bone3dDef *b = allocBone();
  b->name = bone->name ? gStrdup(bone->name) : NULL;
  b->xAxis = bone->xAxis;
  b->yAxis = bone->yAxis;
  b->zAxis = bone->zAxis;
  b->center = bone->center;
  b->length = bone->length;
  copyArrays(b, bone);
  b->joint = bone->joint;
  b->minTrans = bone->minTrans;
  b->maxTrans = bone->maxTrans;
  b->minXRot = bone->minXRot;
  b->maxXRot = bone->maxXRot;
  b->minYRot = bone->minYRot;
  b->maxYRot = bone->maxYRot;
  b->minZRot = bone->minZRot;
  b->maxZRot = bone->maxZRot;
  for (int i = 0; i < bone->nbSons; i++) addSon(b, bone3dDup(bone->sons[i]));
  return b;
}

/* Frees the bone's own blocks, not its sons. */
static void freeBoneOnly(bone3dDef *bone) {
  if (bone->name) gFree(bone->name);
  if (bone->vertexIndexes) gFree(bone->vertexIndexes);
  if (bone->weights) gFree(bone->weights);
  if (bone->sons) gFree(bone->sons);
  gFree(bone);
}

// Frees the sons before the array that lists them. The father's list is not touched, so a bone
// that still has a father must be taken out of that list by the caller.
void freeBone3d(bone3dDef *bone) {
  if (!bone) return;
  for (int i = 0; i < bone->nbSons; i++) freeBone3d(bone->sons[i]);
  freeBoneOnly(bone);
}

// Removes one bone and hands its sons to its father, after the father's remaining ones. Deleting
// B, with sons D and E, from A, B, C leaves A, C, D, E. A root has no father to take the sons and
// is left alone.
void delBone3d(bone3dDef *bone) {
  bone3dDef *father = bone ? bone->father : NULL;
  if (!father) return;
  int n = father->nbSons - 1 + bone->nbSons;
  bone3dDef **sons = n > 0 ? (bone3dDef **)gMallocArray(n, sizeof(bone3dDef *)) : NULL;
  int k = 0;
  for (int i = 0; i < father->nbSons; i++)
    if (father->sons[i] != bone) sons[k++] = father->sons[i];
  for (int i = 0; i < bone->nbSons; i++) {
    bone->sons[i]->father = father;
    sons[k++] = bone->sons[i];
  }
  if (father->sons) gFree(father->sons);
  father->sons = sons;
  father->nbSons = k;
  // The bone's weights go with it; vertices that no other bone holds are given to the root by the
  // next bone3dNormalizeWeights.
  freeBoneOnly(bone);
}

// Builds a new mesh of an eight-sided spindle: the bone's start, a ring of four points one unit
// out along its x and y axes, and its tip. The ring sits a fifth of the way along, so a bone of
// length 10 is widest at 2.
obj3dDef *boneObj3d(const bone3dDef *bone) {
  // Two faces sharing an edge run through it in opposite directions, so all eight wind alike; keep
  // this when changing an entry.
  static const int faces[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1},
                                  {5, 2, 1}, {5, 3, 2}, {5, 4, 3}, {5, 1, 4}};
  static const int red[8] = {1, 0, 1, 0, 1, 0, 0, 0};
  // Each row holds a first point, a first face, a second point and a second face; the two faces
  // are those that meet at the edge between the points.
  static const int edges[12][4] = {{0, 0, 1, 3}, {0, 0, 2, 1}, {0, 1, 3, 2}, {0, 2, 4, 3}, {1, 0, 2, 4}, {2, 1, 3, 5},
                                   {3, 2, 4, 6}, {4, 3, 1, 7}, {5, 4, 1, 7}, {5, 4, 2, 5}, {5, 5, 3, 6}, {5, 6, 4, 7}};
  obj3dDef *o = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = 6;
  o->points = (point3dDef *)gMallocArray(6, sizeof(point3dDef));
  memset(o->points, 0, sizeof(point3dDef) * 6);
  vector3d p = bone->zAxis.local, tip = bone->zAxis.local;
  vectorAdd(&p, vectorScale(&p, bone->length / 5), &bone->center.local);
  vectorAdd(&tip, vectorScale(&tip, bone->length), &bone->center.local);
  o->points[0].local = bone->center.local;
  vectorAdd(&o->points[1].local, &p, &bone->xAxis.local);
  vectorAdd(&o->points[2].local, &p, &bone->yAxis.local);
  vectorSub(&o->points[3].local, &p, &bone->xAxis.local);
  vectorSub(&o->points[4].local, &p, &bone->yAxis.local);
  o->points[5].local = tip;
  o->nbFaces = 8;
  o->faces = newFace3d(8);
  for (int f = 0; f < 8; f++) {
    face3dDef *face = &o->faces[f];
    face->nbPoints = 3;
    face->points = (int *)gMallocArray(3, sizeof(int));
    memcpy(face->points, faces[f], sizeof faces[f]);
    memset(&face->normal, 0, sizeof face->normal);
    face->D = 0;
    face->red = 255;
    // Red where the table says so, otherwise yellow.
    face->green = red[f] ? 0 : 255;
    face->blue = 0;
    face->color = (unsigned char)(red[f] ? 180 : 210);
    face->drawFunc = draw3dFaceEdge;
  }
  o->nbSegments = 12;
  o->segments = (segmentDef *)gMallocArray(12, sizeof(segmentDef));
  memset(o->segments, 0, sizeof(segmentDef) * 12);
  for (int s = 0; s < 12; s++) {
    o->segments[s].p1 = edges[s][0];
    // Segments point into the faces array, so it must not be moved or freed while they are in use.
    o->segments[s].face1 = &o->faces[edges[s][1]];
    o->segments[s].p2 = edges[s][2];
    o->segments[s].face2 = &o->faces[edges[s][3]];
  }
  return o;
}

/* --- weights --- */

void bone3dNormalizeLoop(bone3dDef *bone, float *sums, int nbPoints) {
  // Squeezes out zero weights in place, k never passing i, and adds what is left to the sums of
  // the whole tree. The caller zeroes sums first. Indexes beyond the mesh stay in the bone but are
  // not summed.
  int k = 0;
  for (int i = 0; i < bone->nbVertices; i++) {
    if (bone->weights[i] == 0.0f) continue;
    bone->vertexIndexes[k] = bone->vertexIndexes[i];
    bone->weights[k] = bone->weights[i];
    int v = bone->vertexIndexes[k];
    if (v >= 0 && v < nbPoints) sums[v] += bone->weights[k];
    k++;
  }
  bone->nbVertices = k;
  for (int i = 0; i < bone->nbSons; i++) bone3dNormalizeLoop(bone->sons[i], sums, nbPoints);
}

void bone3dNormalizeProceed(bone3dDef *bone, const float *sums, int nbPoints) {
  for (int i = 0; i < bone->nbVertices; i++) {
    int v = bone->vertexIndexes[i];
    // Weights of 0.6 and 0.2 on one vertex sum to 0.8 and become 0.75 and 0.25. The sums must be
    // complete for the whole tree before the first division.
    if (v >= 0 && v < nbPoints && sums[v] > 0) bone->weights[i] /= sums[v];
  }
  for (int i = 0; i < bone->nbSons; i++) bone3dNormalizeProceed(bone->sons[i], sums, nbPoints);
}

// Works in three steps whose order matters: sum over all bones, divide by the sums, then give
// vertices without weight to the root. Those are attached last, at weight 1, so the division does
// not touch them.
void bone3dNormalizeWeights(const obj3dDef *mesh, bone3dDef *root) {
  int n = mesh->nbPoints;
  if (!root || n <= 0) return;
  float *sums = (float *)gMallocArray(n, sizeof(float));
  memset(sums, 0, sizeof(float) * n);
  bone3dNormalizeLoop(root, sums, n);
  bone3dNormalizeProceed(root, sums, n);
  for (int v = 0; v < n; v++)
    if (sums[v] == 0.0f) bone3dAttachVertex(root, v);
  gFree(sums);
}

// Appends without looking for the vertex first, so attaching one the bone already holds lists it
// twice.
bone3dDef *bone3dAttachVertex(bone3dDef *bone, int vertex) {
  int n = bone->nbVertices + 1;
  if (n > bone->maxVertices) {
    // Grows by half plus eight, so repeated calls rarely reallocate: a full array of 10 needs 11
    // and gets 11 + 5 + 8 = 24. The sum is done in 64 bits to avoid overflow.
    long long room = (long long)n + n / 2 + 8;
    bone->vertexIndexes = (int *)gReallocArray(bone->vertexIndexes, room, sizeof(int));
    bone->weights = (float *)gReallocArray(bone->weights, room, sizeof(float));
    bone->maxVertices = (int)room;
  }
  bone->vertexIndexes[n - 1] = vertex;
  bone->weights[n - 1] = 1.0f;
  bone->nbVertices = n;
  return bone;
}

// Drops entries whose index is not a point of a mesh with nbPoints points, in the whole subtree.
// The others keep their order and weights, and are not normalised again.
void bone3dDropOutside(bone3dDef *root, int nbPoints) {
  if (!root) return;
  int k = 0;
  for (int i = 0; i < root->nbVertices; i++) {
    if (root->vertexIndexes[i] < 0 || root->vertexIndexes[i] >= nbPoints) continue;
    root->vertexIndexes[k] = root->vertexIndexes[i];
    root->weights[k++] = root->weights[i];
  }
  root->nbVertices = k;
  for (int i = 0; i < root->nbSons; i++) bone3dDropOutside(root->sons[i], nbPoints);
}

/* --- numbering --- */

static int setIdsFrom(bone3dDef *bone, int next) {
  // A bone is numbered before its sons and each subtree gets consecutive ids. A root with sons A
  // and B, where A has a son C, gives root 0, A 1, C 2, B 3.
  bone->id = next++;
  for (int i = 0; i < bone->nbSons; i++) next = setIdsFrom(bone->sons[i], next);
  return next;
}

// The returned next free id is also the number of bones. The list from bone3dToList has the same
// order, so a bone's position in it equals its id.
int bone3dSetIds(bone3dDef *root) { return root ? setIdsFrom(root, 0) : 0; }

int bone3dNbBones(const bone3dDef *root) {
  if (!root) return 0;
  int n = 1;
  for (int i = 0; i < root->nbSons; i++) n += bone3dNbBones(root->sons[i]);
  return n;
}

listDef *bone3dToList(bone3dDef *root) {
  /* each bone before its sons, the sons in order: the bones waiting are
     kept on a stack of their own (no frame per level), and each is linked
     after the last one listed (no walk down the list per bone) */
  listDef *list = NULL, **end = &list;
  std::vector<bone3dDef *> waiting;
  if (root) waiting.push_back(root);
  while (!waiting.empty()) {
    bone3dDef *bone = waiting.back();
    waiting.pop_back();
    addElemAtEnd(end, bone);
    end = &(*end)->next;
    // Pushed last son first, so the first son is on top and its whole subtree is listed before the
    // second.
    for (int i = bone->nbSons - 1; i >= 0; i--) waiting.push_back(bone->sons[i]);
  }
  return list;
}

// Searches in numbering order and returns the first match. Ids are distinct only after
// bone3dSetIds; while they are all 0, looking up 0 gives the root.
bone3dDef *bone3dOfId(bone3dDef *root, int id) {
  if (!root) return NULL;
  if (root->id == id) return root;
  for (int i = 0; i < root->nbSons; i++) {
    bone3dDef *b = bone3dOfId(root->sons[i], id);
    if (b) return b;
  }
  return NULL;
}

void transformBone3d(bone3dDef *bone, const matrix3d *m) {
  // The tip is worked out before the axis and the centre change, since it depends on both.
  vector3d end = bone->zAxis.local, x, c;
  vectorAdd(&end, vectorScale(&end, bone->length), &bone->center.local);
  vector3d z = bone->zAxis.local;
  vectorNorm(vectorTransform(&bone->zAxis.local, &z, m));
  vectorTransform(&x, &bone->xAxis.local, m);
  // The matrix may scale unevenly or shear, so x is made perpendicular to z again and y is rebuilt
  // from both. A mirroring matrix therefore leaves the frame with its usual handedness.
  frameFrom(bone, &x);
  pointTransform(&c, &bone->center.local, m);
  bone->center.local = c;
  vector3d e2, d;
  pointTransform(&e2, &end, m);
  // Measuring between the moved ends makes the length follow the scale: under a doubling, a bone
  // of length 5 becomes 10.
  bone->length = vectorLen(vectorSub(&d, &e2, &c));
  for (int i = 0; i < bone->nbSons; i++) transformBone3d(bone->sons[i], m);
}

/* --- chunks --- */

#define BONE_WORDS 16
// Eight limits of four bytes each.
#define PARAM_PAYLOAD 32
// Must equal the bytes writeVectorHolderChunk puts out for one vector, header included, or the
// declared size of a bone is wrong.
#define HOLDER (24 + CHUNK_HEADER)

// A missing name is measured and written as an empty string, so size and content agree.
static const char *nameOf(const bone3dDef *bone) { return bone->name ? bone->name : ""; }

int bone3dPointsChunkSize(const bone3dDef *bone) {
  // A count, then an index and a weight per vertex: 3 vertices take 4 + 24 = 28 bytes. The result
  // is -1 when the payload and its header would not fit in an int.
  int64_t size = 4 + (int64_t)8 * bone->nbVertices;
  return size > INT_MAX - CHUNK_HEADER ? -1 : (int)size;
}

int writeBone3dPointsChunk(FILE *file, const bone3dDef *bone) {
  int size = bone3dPointsChunkSize(bone);
  if (size < 0 || !writeChunkHeader(file, "bonepts ", size) || !writeBigInt32(file, bone->nbVertices)) return 0;
  for (int i = 0; i < bone->nbVertices; i++)
    if (!writeBigInt32(file, bone->vertexIndexes[i]) || !writeBigFloat(file, bone->weights[i])) return 0;
  return 1;
}

int readBone3dPointsChunk(FILE *file, const chunkDef *header, bone3dDef *bone) {
  int32_t n;
  // The count is checked against the bytes left in the chunk before it sizes any allocation.
  if (header->length < 4 || !readBigInt32(file, &n) || !chunkCountFits(n, 8, header->length - 4, sizeof(int))) return 0;
  int *indexes = n ? (int *)gMallocArray(n, sizeof(int)) : NULL;
  float *weights = n ? (float *)gMallocArray(n, sizeof(float)) : NULL;
  for (int i = 0; i < n; i++) {
    int32_t v;
    if (!readBigInt32(file, &v) || !readBigFloat(file, &weights[i])) {
      gFree(indexes);
      gFree(weights);
      return 0;
    }
    indexes[i] = v;
  }
  // The old arrays are replaced only once everything has been read, so a failed read leaves the
  // bone's vertices as they were. Indexes are not compared with a mesh here; bone3dDropOutside
  // does that.
  if (bone->vertexIndexes) gFree(bone->vertexIndexes);
  if (bone->weights) gFree(bone->weights);
  bone->vertexIndexes = indexes;
  bone->weights = weights;
  bone->nbVertices = bone->maxVertices = n;
  return 1;
}

int bone3dParamChunkSize(const bone3dDef *) { return PARAM_PAYLOAD; }

/* The eight limits in their stored order. */
static float *limitOf(bone3dDef *b, int k) {
  // Reader and writer both go through this table, so changing its order changes the file format. k
  // must be 0 to 7.
  float *fields[8] = {&b->minTrans, &b->maxTrans, &b->minXRot, &b->maxXRot,
                      &b->minYRot,  &b->maxYRot,  &b->minZRot, &b->maxZRot};
  return fields[k];
}

int writeBone3dParamChunk(FILE *file, const bone3dDef *bone) {
  if (!writeChunkHeader(file, "boneparm", bone3dParamChunkSize(bone))) return 0;
  for (int k = 0; k < 8; k++)
    if (!writeBigFloat(file, *limitOf((bone3dDef *)bone, k))) return 0;
  return 1;
}

int readBone3dParamChunk(FILE *file, const chunkDef *header, bone3dDef *bone) {
  if (header->length < PARAM_PAYLOAD) return 0;
  float v[8];
  for (int k = 0; k < 8; k++)
    if (!readBigFloat(file, &v[k])) return 0;
  // Stored after all eight are read, so a short file leaves the old limits in place.
  for (int k = 0; k < 8; k++) *limitOf(bone, k) = v[k];
  return 1;
}

/* Payload of the bone alone (without its sons), as 64-bit. */
static int64_t ownPayload(const bone3dDef *bone) {
  // Has to list the same pieces as writeSized: fixed words, name, four vectors, length, points and
  // limits. Anything added to one must be added to the other.
  return BONE_WORDS + stringChunkSize(nameOf(bone)) + CHUNK_HEADER + 4 * HOLDER + 4 + CHUNK_HEADER +
         (4 + (int64_t)8 * bone->nbVertices + CHUNK_HEADER) + PARAM_PAYLOAD + CHUNK_HEADER;
}

// Payload size of the bone with its whole subtree, without its own header. A result of -1 means
// too large for an int, and a son's -1 is passed up.
int bone3dChunkSize(const bone3dDef *bone) {
  int64_t size = ownPayload(bone);
  for (int i = 0; i < bone->nbSons; i++) {
    int son = bone3dChunkSize(bone->sons[i]);
    if (son < 0) return -1;
    size += son + CHUNK_HEADER;
    if (size > INT_MAX) return -1;
  }
  return size > INT_MAX ? -1 : (int)size;
}

static int writeSized(FILE *file, const bone3dDef *bone, int size) {
  float length = bone->length;
  // A negative size is refused before anything is written. Ids must be current, since the stored
  // father is an id; a root stores 0.
  if (size < 0 || !writeChunkHeader(file, "bone3d  ", size) || !writeBigInt32(file, bone->id) ||
      !writeBigInt32(file, bone->father ? bone->father->id : 0) || !writeBigInt32(file, bone->joint) ||
      !writeBigInt32(file, bone->nbSons) || !writeStringChunk(file, nameOf(bone)) ||
      !writeVectorHolderChunk(file, "bonecntr", &bone->center.local) ||
      !writeVectorHolderChunk(file, "bonexaxe", &bone->xAxis.local) ||
      !writeVectorHolderChunk(file, "boneyaxe", &bone->yAxis.local) ||
      !writeVectorHolderChunk(file, "bonezaxe", &bone->zAxis.local) || !writeChunkHeader(file, "bonelen ", 4) ||
      !writeBigFloat(file, length) || !writeBone3dPointsChunk(file, bone) || !writeBone3dParamChunk(file, bone))
    return 0;
  for (int i = 0; i < bone->nbSons; i++)
    if (!writeSized(file, bone->sons[i], bone3dChunkSize(bone->sons[i]))) return 0;
  return 1;
}

int writeBone3dChunk(FILE *file, const bone3dDef *bone) { return writeSized(file, bone, bone3dChunkSize(bone)); }

/* Frees what a failed read left in a bone and zeroes it. */
static void clearBone(bone3dDef *bone) {
  for (int i = 0; i < bone->nbSons; i++) freeBone3d(bone->sons[i]);
  if (bone->name) gFree(bone->name);
  if (bone->vertexIndexes) gFree(bone->vertexIndexes);
  if (bone->weights) gFree(bone->weights);
  if (bone->sons) gFree(bone->sons);
  // Only the contents are released; the block itself belongs to the caller. Zeroing it leaves no
  // pointer that could be freed twice.
  memset(bone, 0, sizeof *bone);
}

static int readBoneAt(FILE *file, const chunkDef *header, bone3dDef *bone, int depth);

/* One child of "bone3d  "; declared counts only bound the sons. */
static int readBoneChild(FILE *file, const chunkDef *child, bone3dDef *bone, int declaredSons, int depth) {
  if (chunkIs(child, "string  ")) {
    char *name = NULL;
    if (!readStringChunk(file, child, &name)) return 0;
    // A repeated name chunk replaces the earlier one.
    if (bone->name) gFree(bone->name);
    bone->name = name;
    return 1;
  }
  if (chunkIs(child, "bonecntr")) return readVectorHolderChunk(file, child, &bone->center.local);
  if (chunkIs(child, "bonexaxe")) return readVectorHolderChunk(file, child, &bone->xAxis.local);
  if (chunkIs(child, "boneyaxe")) return readVectorHolderChunk(file, child, &bone->yAxis.local);
  if (chunkIs(child, "bonezaxe")) return readVectorHolderChunk(file, child, &bone->zAxis.local);
  if (chunkIs(child, "bonelen ")) return child->length >= 4 && readBigFloat(file, &bone->length);
  if (chunkIs(child, "bonepts ")) return readBone3dPointsChunk(file, child, bone);
  if (chunkIs(child, "boneparm")) return readBone3dParamChunk(file, child, bone);
  if (chunkIs(child, "bone3d  ")) {
    // The sons array was allocated for the declared number, so one more would be written past its
    // end. The depth limit bounds the recursion on nested bones.
    if (bone->nbSons >= declaredSons || depth >= BONE3D_MAX_DEPTH) return 0;
    bone3dDef *son = (bone3dDef *)gMalloc((int)sizeof(bone3dDef));
    memset(son, 0, sizeof *son);
    if (!readBoneAt(file, child, son, depth + 1)) {
      // After a failure the son holds no blocks of its own, so freeing the struct is enough. It
      // joins the array only when complete, so clearBone does not meet a half-read son.
      gFree(son);
      return 0;
    }
    bone->sons[bone->nbSons++] = son;
    son->father = bone;
    return 1;
  }
  // An unknown chunk is not an error; the walk simply goes on to the next.
  return 1;
}

// Reads the fixed words, then the children in whatever order they come. The bone passed in must
// have its pointers null or valid, because a name or points chunk frees what it replaces, while an
// old sons array is dropped without being freed.
static int readBoneAt(FILE *file, const chunkDef *header, bone3dDef *bone, int depth) {
  int32_t words[4];
  if (header->length < BONE_WORDS) return 0;
  for (int k = 0; k < 4; k++)
    if (!readBigInt32(file, &words[k])) return 0;
  /* every son takes a header and its fixed words at least */
  if (!chunkCountFits(words[3], CHUNK_HEADER + BONE_WORDS, header->length - BONE_WORDS, sizeof(bone3dDef *))) return 0;
  // The second word, the stored father id, is not used: the father comes from the nesting of the
  // chunks.
  bone->id = words[0];
  bone->joint = words[2];
  bone->father = NULL;
  bone->trans = bone->xRot = bone->yRot = bone->zRot = 0;
  matrixSetUnit(&bone->matrix);
  bone->sons = words[3] ? (bone3dDef **)gMallocArray(words[3], sizeof(bone3dDef *)) : NULL;
  // Counts the sons actually read, which may be fewer than declared.
  bone->nbSons = 0;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - BONE_WORDS);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    ok = readBoneChild(file, &child, bone, words[3], depth);
  }
  if (!ok) clearBone(bone);
  return ok;
}

// Returns 1 with a root bone that has no father, or 0. After a 0 the bone is either untouched,
// when the fixed words were bad, or freed of its contents and zeroed.
int readBone3dChunk(FILE *file, const chunkDef *header, bone3dDef *bone) { return readBoneAt(file, header, bone, 0); }
