/* Building, copying and freeing meshes, faces and edges, and their derived data. */
#include "3d.h"

#include <math.h>
#include <string.h>

#include "3dface.h"
#include "workparts.h"
#include "zkmem.h"

/* The faces a thread must have at the least for one more to write them:
   a few megabytes of fresh pages each. */
#define FACES_PER_WRITER 32768

/* Fresh faces to fill with copies of one. */
typedef struct {
  face3dDef *faces;
  int count;
  face3dDef first;
} faceFillDef;

static void fillFaces(void *context, int part, int parts) {
  faceFillDef *fill = (faceFillDef *)context;
  for (int i = workPartStart(fill->count, part, parts), end = workPartStart(fill->count, part + 1, parts); i < end; i++)
    memcpy(&fill->faces[i], &fill->first, sizeof fill->first);
}

face3dDef *newDebugFace3d(int count, const char *file, int line) {
  if (count <= 0) return NULL;
  faceFillDef fill;
  fill.faces = (face3dDef *)gDebugArrayMalloc(count, sizeof(face3dDef), 0, file, line);
  fill.count = count;
  /* every face is copied whole from one made once: a mesh of a million
     faces is then written once, not cleared and then written again; and
     a large one by several threads, so that the system clears its fresh
     pages on all of them at once */
  face3dDef &first = fill.first;
  memset(&first, 0, sizeof first);
  first.texture = first.glossTexture = first.bumpTexture = -1;
  first.ambient = 180;
  first.diffuse = 70;
  first.red = first.green = first.blue = 255;
  first.color = 215;
  first.material = &defaultMat;
  first.drawFunc = draw3dFaceFlat;
  runWorkParts(workParts(count, FACES_PER_WRITER), fillFaces, &fill);
  return fill.faces;
}

/* Texture positions are freed whenever present: a face that lost its
   texture still owns the array. */
face3dDef *freeFace3d(face3dDef *face) {
  if (face->points) gFree(face->points);
  if (face->normals) gFree(face->normals);
  if (face->texturePos) gFree(face->texturePos);
  face->points = NULL;
  face->normals = NULL;
  face->texturePos = NULL;
  face->texture = -1;
  return face;
}

void freeObj3d(obj3dDef *object) {
  if (!object) return;
  for (int i = 0; i < object->nbFaces && object->faces; i++) freeFace3d(&object->faces[i]);
  if (object->points) gFree(object->points);
  if (object->normals) gFree(object->normals);
  if (object->faces) gFree(object->faces);
  if (object->segments) gFree(object->segments);
  if (object->textures) gFree(object->textures);
  object->nbPoints = object->nbNormals = object->nbFaces = 0;
  object->nbSegments = object->nbTextures = object->nbSpheres = 0;
  gFree(object);
}

void freeObj3dEdges(obj3dDef *object) {
  if (object->segments) gFree(object->segments);
  object->segments = NULL;
  object->nbSegments = 0;
}

/* A copy of count elements of size bytes; none for an empty array. */
static void *dupArray(const void *src, int count, int size, const char *file, int line) {
  if (!src || count <= 0) return NULL;
  void *copy = gDebugArrayMalloc(count, size, 0, file, line);
  memcpy(copy, src, (size_t)count * (size_t)size);
  return copy;
}

/* The face of the copy standing where face stood in the source. */
static face3dDef *sameFace(const obj3dDef *src, face3dDef *face, face3dDef *copies) {
  if (!face || !src->faces) return NULL;
  ptrdiff_t index = face - src->faces;
  if (index < 0 || index >= src->nbFaces) return NULL;
  return copies + index;
}

obj3dDef *dupDebugObj3d(const obj3dDef *object, const char *file, int line) {
  if (!object) return NULL;
  obj3dDef *copy = (obj3dDef *)gDebugMalloc((int)sizeof(obj3dDef), file, line);
  memset(copy, 0, sizeof(obj3dDef));
  copy->nbPoints = object->nbPoints;
  copy->points = (point3dDef *)dupArray(object->points, object->nbPoints, sizeof(point3dDef), file, line);
  copy->nbNormals = object->nbNormals;
  copy->normals = (point3dDef *)dupArray(object->normals, object->nbNormals, sizeof(point3dDef), file, line);
  copy->nbFaces = object->nbFaces;
  copy->faces = newDebugFace3d(object->nbFaces, file, line);
  for (int i = 0; i < object->nbFaces && copy->faces; i++) {
    const face3dDef *src = &object->faces[i];
    face3dDef *dst = &copy->faces[i];
    *dst = *src;
    dst->points = (int *)dupArray(src->points, src->nbPoints, sizeof(int), file, line);
    dst->normals = (int *)dupArray(src->normals, src->nbPoints, sizeof(int), file, line);
    dst->texturePos = src->texture >= 0
                          ? (texturePosDef *)dupArray(src->texturePos, src->nbPoints, sizeof(texturePosDef), file, line)
                          : NULL;
  }
  copy->nbTextures = object->nbTextures;
  copy->textures = (midmapDef **)dupArray(object->textures, object->nbTextures, sizeof(midmapDef *), file, line);
  copy->nbSegments = object->nbSegments;
  copy->segments = (segmentDef *)dupArray(object->segments, object->nbSegments, sizeof(segmentDef), file, line);
  for (int i = 0; i < copy->nbSegments && copy->segments; i++) {
    copy->segments[i].face1 = sameFace(object, object->segments[i].face1, copy->faces);
    copy->segments[i].face2 = sameFace(object, object->segments[i].face2, copy->faces);
  }
  copy->nbSpheres = object->nbSpheres;
  for (int i = 0; i < object->nbSpheres && i < 3; i++) {
    copy->sphereCentres[i] = object->sphereCentres[i];
    copy->sphereRadii[i] = object->sphereRadii[i];
  }
  return copy;
}

/* Sum of the corners of a face. */
static void faceCornerSum(const obj3dDef *object, const face3dDef *face, vector3d *sum) {
  vectorZero(sum);
  for (int i = 0; i < face->nbPoints; i++) vectorAdd(sum, sum, &object->points[face->points[i]].local);
}

/* The face's unnormalised normal (Newell's sum over its edges). */
static vector3d faceNewell(const obj3dDef *object, const face3dDef *face) {
  vector3d n = {0, 0, 0};
  for (int i = 0; i < face->nbPoints; i++) {
    const vector3d *c = &object->points[face->points[i]].local;
    const vector3d *d = &object->points[face->points[i + 1 < face->nbPoints ? i + 1 : 0]].local;
    n.x += (c->y - d->y) * (c->z + d->z);
    n.y += (c->z - d->z) * (c->x + d->x);
    n.z += (c->x - d->x) * (c->y + d->y);
  }
  return n;
}

static int isZero(const vector3d *v) { return v->x == 0 && v->y == 0 && v->z == 0; }

/* The face's plane distance from its (non-zero) normal, normalised again. */
static void facePlaneD(const obj3dDef *object, face3dDef *face) {
  vector3d s;
  faceCornerSum(object, face, &s);
  vectorNorm(&face->normal.local);
  face->D = vectorDot(&s, &face->normal.local) / (float)face->nbPoints;
}

void initFace3dNormal(obj3dDef *object, face3dDef *face) {
  vector3d n = faceNewell(object, face), s;
  if (isZero(&n)) return;
  faceCornerSum(object, face, &s);
  vectorNorm(&n);
  face->normal.local = n;
  face->D = vectorDot(&s, &n) / (float)face->nbPoints;
}

void initFace3dD(obj3dDef *object) {
  for (int i = 0; i < object->nbFaces; i++)
    if (!isZero(&object->faces[i].normal.local)) facePlaneD(object, &object->faces[i]);
}

void initObj3dNormal(obj3dDef *object) {
  for (int i = 0; i < object->nbFaces; i++) initFace3dNormal(object, &object->faces[i]);
}

void initFace3dPlane(const obj3dDef *object, face3dDef *face) {
  vector3d n = faceNewell(object, face);
  if (!isZero(&n)) face->normal.local = *vectorNorm(&n);
  if (!isZero(&face->normal.local)) facePlaneD(object, face);
}

void initObj3dPlanes(obj3dDef *object) {
  for (int i = 0; i < object->nbFaces; i++) initFace3dPlane(object, &object->faces[i]);
}

static float distance2(const vector3d *a, const vector3d *b) {
  vector3d d;
  vectorSub(&d, a, b);
  return vectorDot(&d, &d);
}

obj3dDef *initObj3dBoundingSphere(obj3dDef *object) {
  vector3d centre = {0, 0, 0};
  float r = 0;
  if (object->nbPoints > 0 && object->points) {
    const point3dDef *p = object->points;
    int minI[3] = {0, 0, 0}, maxI[3] = {0, 0, 0};
    for (int i = 1; i < object->nbPoints; i++)
      for (int axis = 0; axis < 3; axis++) {
        float v = vectorVal(&p[i].local, axis);
        if (v < vectorVal(&p[minI[axis]].local, axis)) minI[axis] = i;
        if (v > vectorVal(&p[maxI[axis]].local, axis)) maxI[axis] = i;
      }
    float d[3];
    for (int axis = 0; axis < 3; axis++) d[axis] = distance2(&p[minI[axis]].local, &p[maxI[axis]].local);
    int pick = d[1] <= d[0] ? 0 : 1;
    if (d[2] > d[pick]) pick = 2;
    const vector3d *a = &p[minI[pick]].local, *b = &p[maxI[pick]].local;
    centre.x = (a->x + b->x) / 2;
    centre.y = (a->y + b->y) / 2;
    centre.z = (a->z + b->z) / 2;
    float r2 = distance2(&centre, a);
    r = sqrtf(r2);
    for (int i = 0; i < object->nbPoints; i++) {
      float d2 = distance2(&centre, &p[i].local);
      if (d2 <= r2) continue;
      float dist = sqrtf(d2);
      r = (r + dist) / 2;
      r2 = r * r;
      centre.x = (centre.x * r + (dist - r) * p[i].local.x) / dist;
      centre.y = (centre.y * r + (dist - r) * p[i].local.y) / dist;
      centre.z = (centre.z * r + (dist - r) * p[i].local.z) / dist;
    }
  }
  object->nbSpheres = 1;
  object->sphereCentres[0].local = centre;
  object->sphereRadii[0] = r;
  return object;
}

obj3dDef *initObj3d(obj3dDef *object) {
  initObj3dNormal(object);
  initObj3dBoundingSphere(object);
  /* builders call this again after changing faces: the old edges go */
  freeObj3dEdges(object);
  return object;
}

/* --- edges --- */

int segGetHashkey(const void *segment) {
  const segmentDef *s = (const segmentDef *)segment;
  return s->p1 + s->p2;
}

void free3dSeg(void *segment) { gFree(segment); }

void *hashInsertSeg(hashTableDef *table, const segmentDef *segment) {
  listDef **bucket = &table->buckets[(unsigned)segGetHashkey(segment) % (unsigned)table->nbBuckets];
  for (listDef *node = *bucket; node; node = node->next) {
    segmentDef *s = (segmentDef *)node->element;
    if (s->p1 == segment->p1 && s->p2 == segment->p2) {
      s->face2 = segment->face2;
      return s;
    }
  }
  segmentDef *copy = (segmentDef *)gMalloc((int)sizeof(segmentDef));
  *copy = *segment;
  addElem(bucket, copy);
  table->nbElem++;
  return table;
}

/* The edge hash of initSegObj3d in flat arrays: the same buckets (key
   p1 + p2 modulo nbFaces / 5 + 1), each a chain from its newest edge, so
   the edge order is the one the list-based hash gives, without an
   allocation per edge. A slot keeps only what differs between edges (the
   rest is segmentOf's), with faces as indexes: a mesh of a million faces
   then touches 20 bytes per edge while its edges are found, not 48. */
typedef struct {
  int p1, p2;
  int face1, face2; /* indexes in the object's faces */
  int next;         /* older edge of the same bucket, -1 at the end */
} segSlotDef;

/* An edge as it is first made: drawn, in the default colour, no weight. */
static segmentDef segmentOf(int p1, int p2, face3dDef *face1, face3dDef *face2) {
  segmentDef s;
  s.p1 = p1;
  s.face1 = face1;
  s.p2 = p2;
  s.face2 = face2;
  s.drawFlag = 1;
  s.color = 215;
  s.weight = 0;
  s.spare = 0;
  return s;
}

static segmentDef newSegment(face3dDef *face, int k) {
  int a = face->points[k == 0 ? face->nbPoints - 1 : k - 1];
  int b = face->points[k];
  return segmentOf(a < b ? a : b, a < b ? b : a, face, face);
}

/* The edges a thread must have at the least for one more to write them. */
#define SEGMENTS_PER_WRITER 65536

/* The made edge hash turned into the object's edges, bucket after bucket,
   each bucket's chain from its newest edge: per part of the buckets, its
   first edge (its count while they are counted). Only a single part tells
   progress, every 20 edges from counter on. */
typedef struct {
  obj3dDef *object;
  const int *heads;
  const segSlotDef *slots;
  int nbBuckets;
  progress3dFunc progress;
  int counter, total;
  int starts[WORK_PARTS_MAX];
} segFillDef;

static void countSegments(void *context, int part, int parts) {
  segFillDef *fill = (segFillDef *)context;
  int count = 0;
  for (int b = workPartStart(fill->nbBuckets, part, parts), end = workPartStart(fill->nbBuckets, part + 1, parts);
       b < end; b++)
    for (int at = fill->heads[b]; at >= 0; at = fill->slots[at].next) count++;
  fill->starts[part] = count;
}

static void fillSegments(void *context, int part, int parts) {
  segFillDef *fill = (segFillDef *)context;
  obj3dDef *object = fill->object;
  int e = fill->starts[part], n = fill->total;
  for (int b = workPartStart(fill->nbBuckets, part, parts), end = workPartStart(fill->nbBuckets, part + 1, parts);
       b < end; b++)
    for (int at = fill->heads[b]; at >= 0; at = fill->slots[at].next, e++) {
      const segSlotDef *slot = &fill->slots[at];
      object->segments[e] = segmentOf(slot->p1, slot->p2, &object->faces[slot->face1], &object->faces[slot->face2]);
      if (fill->progress && fill->counter++ == 19) {
        fill->progress(3 * n + e + 1, 4 * n);
        fill->counter = 0;
      }
    }
}

void freeSegWork(segWorkDef *work) {
  if (work->heads) gFree(work->heads);
  if (work->slots) gFree(work->slots);
  memset(work, 0, sizeof *work);
}

int initSegObj3d(obj3dDef *object, progress3dFunc progress) {
  segWorkDef work;
  memset(&work, 0, sizeof work);
  int n = initSegObj3dIn(object, progress, &work);
  freeSegWork(&work);
  return n;
}

int initSegObj3dIn(obj3dDef *object, progress3dFunc progress, segWorkDef *work) {
  freeObj3dEdges(object);
  if (object->nbFaces <= 0 || !object->faces) return 0;

  int nbBuckets = object->nbFaces / 5 + 1;
  /* a slot per corner at most: a mesh whose corners one block of slots
     cannot hold is left without edges (they are made again from the
     faces when asked), as one whose edges do not fit */
  long long corners = 0;
  for (int i = 0; i < object->nbFaces; i++) corners += object->faces[i].nbPoints;
  if (!gArrayFits(corners, sizeof(segSlotDef))) return -1;
  int room = (int)corners;
  /* what the room held is not needed: a short one is replaced, not moved */
  if (work->nbHeads < nbBuckets) {
    if (work->heads) gFree(work->heads);
    work->heads = (int *)gMallocArray(nbBuckets, sizeof(int));
    work->nbHeads = nbBuckets;
  }
  if (work->nbSlots < room) {
    if (work->slots) gFree(work->slots);
    work->slots = gMallocArray(room, sizeof(segSlotDef));
    work->nbSlots = room;
  }
  int *heads = work->heads;
  memset(heads, 0xFF, sizeof(int) * (size_t)nbBuckets);
  segSlotDef *slots = (segSlotDef *)work->slots;
  int n = 0, counter = 0;
  int faceTotal = 4 * (object->nbFaces - 1) / 3;
  if (faceTotal < 1) faceTotal = 1;
  for (int i = 0; i < object->nbFaces; i++) {
    if (progress && counter == 20) {
      progress(i, faceTotal);
      counter = 0;
    }
    const face3dDef *face = &object->faces[i];
    for (int k = 0; k < face->nbPoints; k++) {
      int a = face->points[k == 0 ? face->nbPoints - 1 : k - 1], b = face->points[k];
      int p1 = a < b ? a : b, p2 = a < b ? b : a;
      int *head = &heads[(unsigned)(p1 + p2) % (unsigned)nbBuckets];
      int at = *head;
      while (at >= 0 && !(slots[at].p1 == p1 && slots[at].p2 == p2)) at = slots[at].next;
      if (at >= 0) {
        slots[at].face2 = i;
      } else {
        slots[n] = segSlotDef{p1, p2, i, i, *head};
        *head = n++;
      }
    }
    counter++;
  }

  object->segments = n > 0 ? (segmentDef *)gTryMallocArray(n, sizeof(segmentDef)) : NULL;
  if (n > 0 && !object->segments) return -1;
  object->nbSegments = n;
  /* the edges are written by buckets' ranges, on several threads when the
     mesh is large and nobody hears of the progress, so that the system
     clears the fresh pages on all of them at once */
  segFillDef fill = {object, heads, slots, nbBuckets, progress, counter, n, {0}};
  int parts = progress ? 1 : workParts(n, SEGMENTS_PER_WRITER);
  if (parts > 1) {
    runWorkParts(parts, countSegments, &fill);
    for (int i = 0, e = 0; i < parts; i++) {
      int count = fill.starts[i];
      fill.starts[i] = e;
      e += count;
    }
  }
  runWorkParts(parts, fillSegments, &fill);
  return n;
}

listDef *makeSegFaces3d(face3dDef *faces, int count, progress3dFunc progress) {
  if (count <= 0 || !faces) return NULL;
  hashTableDef *table = newHashTable(count / 5 + 1, segGetHashkey);
  for (int i = 0; i < count; i++) {
    if (progress) progress(i, count - 1);
    for (int k = 0; k < faces[i].nbPoints; k++) {
      segmentDef s = newSegment(&faces[i], k);
      hashInsertSeg(table, &s);
    }
  }
  listDef *list = hashTableConcatenate(table);
  freeHashTable(table);
  return list;
}

/* --- measures --- */

void obj3dExtent(const obj3dDef *object, vector3d *min, vector3d *max) {
  if (!object->points || object->nbPoints <= 0) {
    vectorZero(min);
    vectorZero(max);
    return;
  }
  *min = *max = object->points[0].local;
  for (int i = 1; i < object->nbPoints; i++) {
    vectorMin(min, min, &object->points[i].local);
    vectorMax(max, max, &object->points[i].local);
  }
}

void obj3dBarycentre(const obj3dDef *object, vector3d *out) {
  vectorZero(out);
  if (!object->points || object->nbPoints <= 0) return;
  for (int i = 0; i < object->nbPoints; i++) vectorAdd(out, out, &object->points[i].local);
  vectorIntDiv(out, object->nbPoints);
}

static void writeLocal(FILE *file, const vector3d *v) {
  fprintf(file, "(%.4g, %.4g, %.4g)->", (double)v->x, (double)v->y, (double)v->z);
}

void writeAsciiFace3d(FILE *file, int index, const obj3dDef *object) {
  const face3dDef *face = &object->faces[index];
  fprintf(file, "face %d: nbPoints =%d\n  pt=", index, face->nbPoints);
  for (int i = 0; i < face->nbPoints; i++) writeLocal(file, &object->points[face->points[i]].local);
  if (face->normals) {
    fprintf(file, "\n  norm=");
    for (int i = 0; i < face->nbPoints; i++) writeLocal(file, &object->normals[face->normals[i]].local);
  }
  const vector3d *n = &face->normal.local;
  fprintf(file, "\n  face.norm = (%.4g, %.4g, %.4g)\n", (double)n->x, (double)n->y, (double)n->z);
  fprintf(file, "  D=%.4g, norm * pt[i] = ", (double)face->D);
  fprintf(file, "\n  segs :");
  for (int i = 0; i < object->nbSegments; i++) {
    const segmentDef *s = &object->segments[i];
    if (s->face1 != face && s->face2 != face) continue;
    fprintf(file, "(%d, %d) [%d, %d], ", s->p1, s->p2, (int)(s->face1 - object->faces),
            (int)(s->face2 - object->faces));
  }
  fprintf(file, "\n");
}
