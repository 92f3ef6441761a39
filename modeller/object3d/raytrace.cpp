/* Ray tracing of meshes through a bounding-volume hierarchy of their faces. */
#include "raytrace.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "canvas.h"
#include "midmap.h"
#include "zkmem.h"

/* A face as the intersection test reads it: its plane, its corner 0, the
   two axes it is projected on and its projected corners relative to
   corner 0 (with their bounding box, which includes corner 0 itself). */
typedef struct {
  vector3d normal;
  float d;
  vector3d origin;
  int axisU, axisV;
  float minU, minV, maxU, maxV;
  int firstCorner; /* two floats per corner in the scene's corner array */
  int nbCorners;
  int object, face; /* positions in the job's objects and the mesh's faces */
  int order;        /* object-major position among all faces: the tie-break */
} rayFaceDef;

/* A hierarchy node: a leaf when count > 0 (faces first .. first + count - 1),
   otherwise children first and first + 1 split along axis. */
typedef struct {
  float min[3], max[3];
  int first;
  short count;
  short axis;
} rayNodeDef;

/* Level 0 of a texture map in full colour, and through the colour cube for
   the shadow filter; made from the map without changing it. */
typedef struct {
  const midmapDef *map;
  const rasterDef *full;
  rasterDef *ownFull;
  rasterDef *cube;
} rayMapDef;

struct rayTraceSceneDef {
  int nbFaces;
  rayFaceDef *faces; /* in leaf order */
  float *corners;
  rayNodeDef *nodes;
  /* Bounding-sphere test of each mesh, computed once per ray. */
  int nbObjects;
  int *sphereStamp;
  unsigned char *sphereMet;
  int stamp;
  /* Texture slot s of object o is map mapOf[mapStart[o] + s] (-1: none). */
  int *mapStart;
  int *mapOf;
  int nbMaps;
  rayMapDef *maps;
};

/* Rays leave a surface this far along their direction. */
#define RAY_OFFSET 0.001f
/* Tolerance of the projected quick reject and of the fan test. */
#define RAY_TOLERANCE 0.001f
/* A ray whose share of the pixel is below this is not followed further. */
#define RAY_MIN_WEIGHT (1.0f / 256.0f)
/* Faces per leaf of the hierarchy, and the bins of the split search. */
#define RAY_LEAF_FACES 4
#define RAY_BINS 16
/* Beyond this depth the hierarchy splits at the median, which bounds it. */
#define RAY_SAH_DEPTH 40
#define RAY_STACK 128

rayTraceDef *newDebugRayTrace(const char *file, int line) {
  rayTraceDef *job = (rayTraceDef *)gDebugMalloc((int)sizeof(rayTraceDef), file, line);
  memset(job, 0, sizeof *job);
  return job;
}

int rayEmptyFunc(rayTraceDef *job) {
  (void)job;
  return 1;
}

/* ---- preparing the scene ---- */

static void freeScene(rayTraceSceneDef *scene) {
  if (!scene) return;
  for (int i = 0; i < scene->nbMaps; i++) {
    freeRaster(scene->maps[i].ownFull);
    freeRaster(scene->maps[i].cube);
  }
  gFree(scene->faces);
  gFree(scene->corners);
  gFree(scene->nodes);
  gFree(scene->sphereStamp);
  gFree(scene->sphereMet);
  gFree(scene->mapStart);
  gFree(scene->mapOf);
  gFree(scene->maps);
  gFree(scene);
}

void rayTraceRelease(rayTraceDef *job) {
  if (!job) return;
  freeScene(job->scene);
  job->scene = NULL;
}

void freeRayTrace(rayTraceDef *job) {
  if (!job) return;
  rayTraceRelease(job);
  gFreeAny(job->objects);
  gFreeAny(job->lights);
  freeRaster(job->raster);
  freeRaster(job->backgroundRaster);
  gFree(job);
}

/* A face the tracer can test: three corners or more, every vertex index
   valid and a plane normal. */
static int faceTraceable(const obj3dDef *o, const face3dDef *f) {
  if (f->nbPoints < 3 || !f->points) return 0;
  for (int k = 0; k < f->nbPoints; k++)
    if (f->points[k] < 0 || f->points[k] >= o->nbPoints) return 0;
  const vector3d *n = &f->normal.local;
  return n->x != 0 || n->y != 0 || n->z != 0;
}

/* The axes a face with normal n is projected on: the plane of the two
   coordinates other than its largest one (z wins ties, then y). */
static void projectionAxes(const vector3d *n, int *u, int *v) {
  float ax = fabsf(n->x), ay = fabsf(n->y), az = fabsf(n->z);
  if (az >= ax && az >= ay) {
    *u = 0;
    *v = 1;
  } else if (ay >= ax && ay >= az) {
    *u = 0;
    *v = 2;
  } else {
    *u = 1;
    *v = 2;
  }
}

static int mapLevel0Present(const midmapDef *map) {
  switch (map->type) {
    case MIDMAP_CANVAS: return map->canvases && map->canvases[0];
    case MIDMAP_HIGHCOLOR: return map->highColorCanvases && map->highColorCanvases[0];
    case MIDMAP_RASTER: return map->rasters && map->rasters[0];
    case MIDMAP_MONO: return map->monoRasters && map->monoRasters[0];
    default: return 0;
  }
}

/* The distinct texture maps of the objects, with each texture slot's map. */
static void prepareMaps(rayTraceDef *job, rayTraceSceneDef *scene) {
  int slots = 0;
  scene->mapStart = (int *)gMallocArray(job->nbObjects, sizeof(int));
  for (int o = 0; o < job->nbObjects; o++) {
    scene->mapStart[o] = slots;
    const obj3dDef *object = job->objects[o];
    if (object && object->textures && object->nbTextures > 0) slots += object->nbTextures;
  }
  if (slots == 0) return;
  scene->mapOf = (int *)gMallocArray(slots, sizeof(int));
  scene->maps = (rayMapDef *)gMallocArray(slots, sizeof(rayMapDef));
  for (int o = 0; o < job->nbObjects; o++) {
    const obj3dDef *object = job->objects[o];
    if (!object || !object->textures || object->nbTextures <= 0) continue;
    for (int s = 0; s < object->nbTextures; s++) {
      const midmapDef *map = object->textures[s];
      int index = -1;
      if (map && mapLevel0Present(map)) {
        for (int i = 0; i < scene->nbMaps && index < 0; i++)
          if (scene->maps[i].map == map) index = i;
        if (index < 0) {
          rayMapDef *m = &scene->maps[scene->nbMaps];
          memset(m, 0, sizeof *m);
          m->map = map;
          if (map->type == MIDMAP_RASTER) {
            m->full = map->rasters[0];
          } else {
            m->ownFull = midmapToRaster(map);
            m->full = m->ownFull;
          }
          if (m->full && m->full->width > 0 && m->full->height > 0)
            index = scene->nbMaps++;
          else
            freeRaster(m->ownFull);
        }
      }
      scene->mapOf[scene->mapStart[o] + s] = index;
    }
  }
}

/* Sorting keys of the hierarchy build: each face's box and centre. */
typedef struct {
  float min[3], max[3], centre[3];
} rayBoxDef;

static void boxEmpty(float *min, float *max) {
  for (int a = 0; a < 3; a++) {
    min[a] = FLT_MAX;
    max[a] = -FLT_MAX;
  }
}

static void boxGrow(float *min, float *max, const float *bmin, const float *bmax) {
  for (int a = 0; a < 3; a++) {
    if (bmin[a] < min[a]) min[a] = bmin[a];
    if (bmax[a] > max[a]) max[a] = bmax[a];
  }
}

static float boxArea(const float *min, const float *max) {
  float x = max[0] - min[0], y = max[1] - min[1], z = max[2] - min[2];
  if (x < 0 || y < 0 || z < 0) return 0;
  return x * y + y * z + z * x;
}

/* A face's box, widened so that every hit the face test accepts lies
   inside it: by the corners' distance from the face plane (a warped face
   is hit on its plane), by the fan test's tolerance and by rounding. */
static void faceBox(const obj3dDef *o, const face3dDef *f, rayBoxDef *box) {
  boxEmpty(box->min, box->max);
  float deviation = 0, largest = 1;
  for (int k = 0; k < f->nbPoints; k++) {
    const vector3d *p = &o->points[f->points[k]].local;
    float c[3] = {p->x, p->y, p->z};
    boxGrow(box->min, box->max, c, c);
    float off = fabsf(vectorDot(&f->normal.local, p) - f->D);
    if (off > deviation) deviation = off;
    for (int a = 0; a < 3; a++)
      if (fabsf(c[a]) > largest) largest = fabsf(c[a]);
  }
  float dx = box->max[0] - box->min[0], dy = box->max[1] - box->min[1];
  float dz = box->max[2] - box->min[2];
  float pad = 2 * deviation + 4 * RAY_TOLERANCE * (dx + dy + dz) + RAY_TOLERANCE + 1e-4f * largest;
  for (int a = 0; a < 3; a++) {
    box->min[a] -= pad;
    box->max[a] += pad;
    box->centre[a] = 0.5f * (box->min[a] + box->max[a]);
  }
}

typedef struct {
  rayNodeDef *nodes;
  int nbNodes;
  int *index; /* face order being partitioned */
  const rayBoxDef *boxes;
} rayBuildDef;

static void makeLeaf(rayNodeDef *node, int start, int count) {
  node->first = start;
  node->count = (short)count;
  node->axis = 0;
}

/* Splits index[start, end) into the node's children, recursively. */
static void buildNode(rayBuildDef *b, int at, int start, int end, int depth) {
  rayNodeDef *node = &b->nodes[at];
  float cmin[3], cmax[3];
  boxEmpty(node->min, node->max);
  boxEmpty(cmin, cmax);
  for (int i = start; i < end; i++) {
    const rayBoxDef *box = &b->boxes[b->index[i]];
    boxGrow(node->min, node->max, box->min, box->max);
    boxGrow(cmin, cmax, box->centre, box->centre);
  }
  int n = end - start;
  int axis = 0;
  for (int a = 1; a < 3; a++)
    if (cmax[a] - cmin[a] > cmax[axis] - cmin[axis]) axis = a;
  float extent = cmax[axis] - cmin[axis];
  if (n <= RAY_LEAF_FACES || !(extent > 0)) {
    /* Faces whose centres all coincide cannot be told apart: one leaf,
       split into leaves of at most 32767 faces if need be. */
    if (n <= 32767) {
      makeLeaf(node, start, n);
      return;
    }
  }
  int mid = start + n / 2;
  if (depth < RAY_SAH_DEPTH && extent > 0) {
    /* Surface-area heuristic over equal bins of the centres. */
    int count[RAY_BINS] = {0};
    float bmin[RAY_BINS][3], bmax[RAY_BINS][3];
    for (int k = 0; k < RAY_BINS; k++) boxEmpty(bmin[k], bmax[k]);
    float scale = RAY_BINS / extent;
    for (int i = start; i < end; i++) {
      const rayBoxDef *box = &b->boxes[b->index[i]];
      int k = (int)((box->centre[axis] - cmin[axis]) * scale);
      if (k >= RAY_BINS) k = RAY_BINS - 1;
      if (k < 0) k = 0;
      count[k]++;
      boxGrow(bmin[k], bmax[k], box->min, box->max);
    }
    float rightArea[RAY_BINS];
    int rightCount[RAY_BINS];
    float rmin[3], rmax[3];
    boxEmpty(rmin, rmax);
    int rc = 0;
    for (int k = RAY_BINS - 1; k > 0; k--) {
      boxGrow(rmin, rmax, bmin[k], bmax[k]);
      rc += count[k];
      rightArea[k] = boxArea(rmin, rmax);
      rightCount[k] = rc;
    }
    float lmin[3], lmax[3];
    boxEmpty(lmin, lmax);
    int lc = 0, bestSplit = -1;
    float bestCost = FLT_MAX;
    for (int k = 1; k < RAY_BINS; k++) {
      boxGrow(lmin, lmax, bmin[k - 1], bmax[k - 1]);
      lc += count[k - 1];
      if (lc == 0 || rightCount[k] == 0) continue;
      float cost = boxArea(lmin, lmax) * lc + rightArea[k] * rightCount[k];
      if (cost < bestCost) {
        bestCost = cost;
        bestSplit = k;
      }
    }
    if (bestSplit > 0) {
      if (n <= 2 * RAY_LEAF_FACES && bestCost >= boxArea(node->min, node->max) * n) {
        makeLeaf(node, start, n);
        return;
      }
      int *split = std::partition(b->index + start, b->index + end, [&](int f) {
        int k = (int)((b->boxes[f].centre[axis] - cmin[axis]) * scale);
        return (k < 0 ? 0 : k) < bestSplit;
      });
      mid = (int)(split - b->index);
    }
  }
  if (mid <= start || mid >= end) {
    mid = start + n / 2;
    std::nth_element(b->index + start, b->index + mid, b->index + end,
                     [&](int f, int g) { return b->boxes[f].centre[axis] < b->boxes[g].centre[axis]; });
  }
  int left = b->nbNodes;
  b->nbNodes += 2;
  node->first = left;
  node->count = 0;
  node->axis = (short)axis;
  buildNode(b, left, start, mid, depth + 1);
  buildNode(b, left + 1, mid, end, depth + 1);
}

static void prepareFace(rayTraceSceneDef *scene, const obj3dDef *o, const face3dDef *f, rayFaceDef *rf, int *corner) {
  rf->normal = f->normal.local;
  rf->d = f->D;
  rf->origin = o->points[f->points[0]].local;
  projectionAxes(&rf->normal, &rf->axisU, &rf->axisV);
  rf->minU = rf->minV = rf->maxU = rf->maxV = 0;
  rf->firstCorner = *corner;
  rf->nbCorners = f->nbPoints;
  const float *o0 = &rf->origin.x;
  for (int k = 0; k < f->nbPoints; k++) {
    const float *p = &o->points[f->points[k]].local.x;
    float u = p[rf->axisU] - o0[rf->axisU], v = p[rf->axisV] - o0[rf->axisV];
    scene->corners[2 * *corner] = u;
    scene->corners[2 * *corner + 1] = v;
    (*corner)++;
    if (u < rf->minU) rf->minU = u;
    if (u > rf->maxU) rf->maxU = u;
    if (v < rf->minV) rf->minV = v;
    if (v > rf->maxV) rf->maxV = v;
  }
}

void rayTracePrepare(rayTraceDef *job) {
  rayTraceRelease(job);
  rayTraceSceneDef *scene = (rayTraceSceneDef *)gMalloc((int)sizeof(rayTraceSceneDef));
  memset(scene, 0, sizeof *scene);
  job->scene = scene;
  int nbObjects = job->objects && job->nbObjects > 0 ? job->nbObjects : 0;
  scene->nbObjects = nbObjects;
  if (nbObjects == 0) return;
  scene->sphereStamp = (int *)gMallocArray(nbObjects, sizeof(int));
  scene->sphereMet = (unsigned char *)gMalloc(nbObjects);
  memset(scene->sphereStamp, 0, (size_t)nbObjects * sizeof(int));
  memset(scene->sphereMet, 0, (size_t)nbObjects);
  prepareMaps(job, scene);

  /* Faces that can be hit: meshes with a bounding sphere only. */
  int64_t nbFaces = 0, nbCorners = 0;
  for (int o = 0; o < nbObjects; o++) {
    const obj3dDef *object = job->objects[o];
    if (!object || object->nbSpheres <= 0 || !object->faces) continue;
    for (int f = 0; f < object->nbFaces; f++)
      if (faceTraceable(object, &object->faces[f])) {
        nbFaces++;
        nbCorners += object->faces[f].nbPoints;
      }
  }
  /* Every work array must stay within what the allocator can address. */
  if (nbFaces == 0 || nbFaces > INT32_MAX / 2 / (int64_t)sizeof(rayFaceDef) || nbCorners > INT32_MAX / 8) return;
  int n = (int)nbFaces;
  rayFaceDef *faces = (rayFaceDef *)gMallocArray(n, sizeof(rayFaceDef));
  rayBoxDef *boxes = (rayBoxDef *)gMallocArray(n, sizeof(rayBoxDef));
  scene->corners = (float *)gMallocArray((long long)(int)nbCorners * 2, sizeof(float));
  int at = 0, corner = 0, order = 0;
  for (int o = 0; o < nbObjects; o++) {
    const obj3dDef *object = job->objects[o];
    if (!object || object->nbSpheres <= 0 || !object->faces) continue;
    for (int f = 0; f < object->nbFaces; f++, order++) {
      const face3dDef *face = &object->faces[f];
      if (!faceTraceable(object, face)) continue;
      rayFaceDef *rf = &faces[at];
      prepareFace(scene, object, face, rf, &corner);
      rf->object = o;
      rf->face = f;
      rf->order = order;
      faceBox(object, face, &boxes[at]);
      at++;
    }
  }
  int *index = (int *)gMallocArray(n, sizeof(int));
  for (int i = 0; i < n; i++) index[i] = i;
  rayBuildDef build = {(rayNodeDef *)gMallocArray((2 * n - 1), sizeof(rayNodeDef)), 1, index, boxes};
  buildNode(&build, 0, 0, n, 0);
  scene->nodes = build.nodes;
  scene->faces = (rayFaceDef *)gMallocArray(n, sizeof(rayFaceDef));
  for (int i = 0; i < n; i++) scene->faces[i] = faces[index[i]];
  scene->nbFaces = n;
  gFree(index);
  gFree(boxes);
  gFree(faces);
}

static rayTraceSceneDef *sceneOf(rayTraceDef *job) {
  if (!job->scene) rayTracePrepare(job);
  return job->scene;
}

/* ---- intersection ---- */

/* The ray meets the sphere: two crossings, one of them ahead of the origin. */
static int sphereMet(const vector3d *centre, float radius, const rayDef *ray) {
  vector3d oc;
  vectorSub(&oc, &ray->origin, centre);
  float b = 2 * vectorDot(&oc, &ray->direction);
  float disc = b * b - 4 * (vectorDot(&oc, &oc) - radius * radius);
  if (!(disc > 0)) return 0;
  float root = sqrtf(disc);
  return -b - root > 0 || -b + root > 0;
}

/* Whether the object takes part for this ray (one of its spheres is met),
   computed once per ray. */
static int objectMet(rayTraceDef *job, rayTraceSceneDef *scene, int o, const rayDef *ray) {
  if (scene->sphereStamp[o] != scene->stamp) {
    const obj3dDef *object = job->objects[o];
    int met = 0;
    int count = object->nbSpheres < 3 ? object->nbSpheres : 3;
    for (int s = 0; s < count && !met; s++)
      met = sphereMet(&object->sphereCentres[s].local, object->sphereRadii[s], ray);
    scene->sphereStamp[o] = scene->stamp;
    scene->sphereMet[o] = (unsigned char)met;
  }
  return scene->sphereMet[o];
}

static void nextStamp(rayTraceSceneDef *scene) {
  if (scene->stamp == INT32_MAX) {
    memset(scene->sphereStamp, 0, (size_t)scene->nbObjects * sizeof(int));
    scene->stamp = 0;
  }
  scene->stamp++;
}

/* The entry distance of the ray into a node's box, or -1 when it misses
   the box or enters it beyond limit. */
static inline float nodeEntry(const rayNodeDef *node, const float *origin, const float *inverse, float limit) {
  /* A ray along a box face makes 0 x infinity: the box is then missed,
     which costs nothing, since faces lie strictly inside their boxes. */
  float near = 0, far = limit;
  for (int a = 0; a < 3; a++) {
    float t1 = (node->min[a] - origin[a]) * inverse[a];
    float t2 = (node->max[a] - origin[a]) * inverse[a];
    float lo = t1 < t2 ? t1 : t2, hi = t1 < t2 ? t2 : t1;
    near = lo > near ? lo : near;
    far = hi < far ? hi : far;
  }
  return near <= far ? near : -1;
}

/* Plane, projected box and triangle-fan test of one face. */
static int faceHit(const rayFaceDef *f, const float *corners, const rayDef *ray, float *t, float *alpha, float *beta,
                   int *k) {
  const vector3d *n = &f->normal, *d = &ray->direction, *p = &ray->origin;
  float denom = n->x * d->x + n->y * d->y + n->z * d->z;
  if (!(denom < 0)) return 0;
  float dist = (f->d - (n->x * p->x + n->y * p->y + n->z * p->z)) / denom;
  if (!(dist > 0)) return 0;
  const float *o = &ray->origin.x, *dir = &ray->direction.x, *o0 = &f->origin.x;
  float u = o[f->axisU] + dist * dir[f->axisU] - o0[f->axisU];
  float v = o[f->axisV] + dist * dir[f->axisV] - o0[f->axisV];
  if (u + RAY_TOLERANCE < f->minU || v + RAY_TOLERANCE < f->minV || u - RAY_TOLERANCE > f->maxU ||
      v - RAY_TOLERANCE > f->maxV)
    return 0;
  const float *c = corners + 2 * f->firstCorner;
  for (int j = 1; j + 1 < f->nbCorners; j++) {
    float uk = c[2 * j], vk = c[2 * j + 1], uk1 = c[2 * j + 2], vk1 = c[2 * j + 3];
    float det = uk * vk1 - vk * uk1;
    if (det == 0) continue;
    float a = (u * vk1 - v * uk1) / det;
    float b = (uk * v - vk * u) / det;
    if (a >= -RAY_TOLERANCE && b >= -RAY_TOLERANCE && a + b <= 1 + RAY_TOLERANCE) {
      *t = dist;
      *alpha = a;
      *beta = b;
      *k = j;
      return 1;
    }
  }
  return 0;
}

static void inverseOf(const rayDef *ray, float *inverse) {
  const float *d = &ray->direction.x;
  for (int a = 0; a < 3; a++) inverse[a] = 1.0f / d[a];
}

int rayNearestHit(rayTraceDef *job, const rayDef *ray, rayHitDef *hit) {
  rayTraceSceneDef *scene = sceneOf(job);
  if (scene->nbFaces == 0) return 0;
  nextStamp(scene);
  float inverse[3];
  inverseOf(ray, inverse);
  const float *origin = &ray->origin.x;
  float bestT = FLT_MAX, bestA = 0, bestB = 0;
  int best = -1, bestK = 0;
  int stack[RAY_STACK], top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const rayNodeDef *node = &scene->nodes[stack[--top]];
    if (nodeEntry(node, origin, inverse, bestT) < 0) continue;
    if (node->count > 0) {
      for (int i = node->first; i < node->first + node->count; i++) {
        const rayFaceDef *f = &scene->faces[i];
        float t, a, b;
        int k;
        if (!faceHit(f, scene->corners, ray, &t, &a, &b, &k)) continue;
        /* The nearest wins; among equal distances the first face in
           object and face order. */
        if (t > bestT || (t == bestT && best >= 0 && f->order > scene->faces[best].order)) continue;
        if (!objectMet(job, scene, f->object, ray)) continue;
        bestT = t;
        bestA = a;
        bestB = b;
        bestK = k;
        best = i;
      }
    } else {
      int nearFirst = (&ray->direction.x)[node->axis] >= 0;
      stack[top++] = nearFirst ? node->first + 1 : node->first;
      stack[top++] = nearFirst ? node->first : node->first + 1;
    }
  }
  if (best < 0) return 0;
  const rayFaceDef *f = &scene->faces[best];
  hit->t = bestT;
  hit->point = ray->direction;
  vectorScale(&hit->point, bestT);
  vectorAdd(&hit->point, &hit->point, &ray->origin);
  hit->object = job->objects[f->object];
  hit->face = &hit->object->faces[f->face];
  hit->corner0 = 0;
  hit->cornerK = bestK;
  hit->cornerK1 = bestK + 1;
  hit->alpha = bestA;
  hit->beta = bestB;
  return 1;
}

/* ---- colours ---- */

static void colorSet(rayColorDef *c, float red, float green, float blue) {
  c->red = red;
  c->green = green;
  c->blue = blue;
}

static void colorOfRgb(rayColorDef *c, int rgb) {
  unsigned p = (unsigned)rgb;
  colorSet(c, (float)(p >> 16 & 255), (float)(p >> 8 & 255), (float)(p & 255));
}

static void colorOfBytes(rayColorDef *c, const unsigned char *rgb) { colorSet(c, rgb[0], rgb[1], rgb[2]); }

/* a x (255 - share) / 255 + b x share / 255 */
static void colorMix(rayColorDef *a, const rayColorDef *b, int share) {
  float keep = (255 - share) / 255.0f, take = share / 255.0f;
  colorSet(a, a->red * keep + b->red * take, a->green * keep + b->green * take, a->blue * keep + b->blue * take);
}

/* Bilinear sample of an image at (s, t) in pixels, clamped into it; in the
   last column and row the missing neighbours repeat the edge pixels. */
static void sampleRaster(const rasterDef *r, float s, float t, rayColorDef *out) {
  float maxS = (float)(r->width - 1), maxT = (float)(r->height - 1);
  s = s > 0 ? (s < maxS ? s : maxS) : 0; /* NaN becomes 0 */
  t = t > 0 ? (t < maxT ? t : maxT) : 0;
  int ix = (int)s, iy = (int)t;
  float fx = s - ix, fy = t - iy;
  int ix1 = ix < r->width - 1 ? ix + 1 : ix, iy1 = iy < r->height - 1 ? iy + 1 : iy;
  const int *row0 = r->pixels + (size_t)iy * r->width, *row1 = r->pixels + (size_t)iy1 * r->width;
  rayColorDef c00, c10, c01, c11;
  colorOfRgb(&c00, row0[ix]);
  colorOfRgb(&c10, row0[ix1]);
  colorOfRgb(&c01, row1[ix]);
  colorOfRgb(&c11, row1[ix1]);
  float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  colorSet(out, w00 * c00.red + w10 * c10.red + w01 * c01.red + w11 * c11.red,
           w00 * c00.green + w10 * c10.green + w01 * c01.green + w11 * c11.green,
           w00 * c00.blue + w10 * c10.blue + w01 * c01.blue + w11 * c11.blue);
}

/* The map of a hit's face texture, or none (untextured face). */
static rayMapDef *hitMap(rayTraceDef *job, const rayHitDef *hit) {
  const face3dDef *f = hit->face;
  const obj3dDef *o = hit->object;
  if (f->texture < 0 || f->texture >= o->nbTextures || !f->texturePos) return NULL;
  rayTraceSceneDef *scene = sceneOf(job);
  int objectIndex = -1;
  for (int i = 0; i < job->nbObjects && objectIndex < 0; i++)
    if (job->objects[i] == o) objectIndex = i;
  if (objectIndex < 0 || !scene->mapOf) return NULL;
  int m = scene->mapOf[scene->mapStart[objectIndex] + f->texture];
  return m < 0 ? NULL : &scene->maps[m];
}

/* The face colour at the hit: its texture sampled at the interpolated
   texture position, or its material's diffuse colour. cube: the texture
   seen through the colour cube (what the shadow filter takes). */
static void hitColor(rayTraceDef *job, const rayHitDef *hit, int cube, rayColorDef *out) {
  const face3dDef *f = hit->face;
  const rawMaterialDef *mat = f->material ? f->material : &defaultMat;
  rayMapDef *m = hitMap(job, hit);
  if (!m) {
    colorOfBytes(out, mat->diffuseColor);
    return;
  }
  const rasterDef *image = m->full;
  /* An 8-bit map's full colours are already cube colours. */
  if (cube && m->map->type != MIDMAP_CANVAS) {
    if (!m->cube) {
      canvasDef *canvas = rasterToCanvas(m->full);
      m->cube = canvasToRaster(canvas);
      freeCanvas(canvas);
    }
    image = m->cube;
  }
  float w0 = 1 - hit->alpha - hit->beta;
  const texturePosDef *p0 = &f->texturePos[hit->corner0], *pk = &f->texturePos[hit->cornerK];
  const texturePosDef *pk1 = &f->texturePos[hit->cornerK1];
  float s = w0 * p0->u + hit->alpha * pk->u + hit->beta * pk1->u;
  float t = w0 * p0->v + hit->alpha * pk->v + hit->beta * pk1->v;
  sampleRaster(image, s, t, out);
}

/* The normal the hit is shaded with: the face normal, or the corners'
   vertex normals interpolated. */
static void hitNormal(const rayHitDef *hit, vector3d *n) {
  const face3dDef *f = hit->face;
  const obj3dDef *o = hit->object;
  *n = f->normal.local;
  if (!f->normals || !o->normals) return;
  int i0 = f->normals[hit->corner0], ik = f->normals[hit->cornerK];
  int ik1 = f->normals[hit->cornerK1];
  if (i0 < 0 || ik < 0 || ik1 < 0 || i0 >= o->nbNormals || ik >= o->nbNormals || ik1 >= o->nbNormals) return;
  const vector3d *n0 = &o->normals[i0].local, *nk = &o->normals[ik].local;
  const vector3d *nk1 = &o->normals[ik1].local;
  float w0 = 1 - hit->alpha - hit->beta;
  n->x = w0 * n0->x + hit->alpha * nk->x + hit->beta * nk1->x;
  n->y = w0 * n0->y + hit->alpha * nk->y + hit->beta * nk1->y;
  n->z = w0 * n0->z + hit->alpha * nk->z + hit->beta * nk1->z;
  vectorNorm(n);
}

int rayShadowFilter(rayTraceDef *job, const rayDef *ray, float distance, rayColorDef *filter) {
  colorSet(filter, 255, 255, 255);
  rayTraceSceneDef *scene = sceneOf(job);
  if (scene->nbFaces == 0) return 1;
  nextStamp(scene);
  float inverse[3];
  inverseOf(ray, inverse);
  const float *origin = &ray->origin.x;
  int stack[RAY_STACK], top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const rayNodeDef *node = &scene->nodes[stack[--top]];
    if (nodeEntry(node, origin, inverse, distance) < 0) continue;
    if (node->count == 0) {
      stack[top++] = node->first + 1;
      stack[top++] = node->first;
      continue;
    }
    for (int i = node->first; i < node->first + node->count; i++) {
      const rayFaceDef *f = &scene->faces[i];
      rayHitDef hit;
      int k;
      if (!faceHit(f, scene->corners, ray, &hit.t, &hit.alpha, &hit.beta, &k)) continue;
      if (!(hit.t < distance) || !objectMet(job, scene, f->object, ray)) continue;
      hit.object = job->objects[f->object];
      hit.face = &hit.object->faces[f->face];
      const rawMaterialDef *mat = hit.face->material ? hit.face->material : &defaultMat;
      if (mat->transparency == 0) return 0;
      hit.corner0 = 0;
      hit.cornerK = k;
      hit.cornerK1 = k + 1;
      rayColorDef c;
      hitColor(job, &hit, 1, &c);
      float opacity = (255 - mat->transparency) / 255.0f;
      filter->red -= c.red * opacity;
      filter->green -= c.green * opacity;
      filter->blue -= c.blue * opacity;
    }
  }
  if (filter->red < 0) filter->red = 0;
  if (filter->green < 0) filter->green = 0;
  if (filter->blue < 0) filter->blue = 0;
  return 1;
}

/* The light's strength at squared distance q and direction l (from the
   lit point towards the light): fall-off, then the spot cone. */
static float lightAttenuation(const light3dDef *light, float q, const vector3d *l) {
  float a = light->intensity;
  if (light->fallOffStart >= 0 && light->fallOffEnd > 0) {
    if (q <= light->fallOffStart2)
      a = light->intensity;
    else if (q < light->fallOffEnd2)
      a = light->intensity * (light->fallOffEnd2 - q) / (light->fallOffEnd2 - light->fallOffStart2);
    else
      a = 0;
  }
  if (light->spot) {
    float s = -vectorDot(&light->direction.local, l);
    if (s <= light->cosOuter)
      a = 0;
    else if (s < light->cosInner)
      a *= (s - light->cosOuter) / (light->cosInner - light->cosOuter);
  }
  return a;
}

/* A ray leaving point p along unit direction d, moved off the surface. */
static void rayFrom(rayDef *ray, const vector3d *p, const vector3d *d) {
  ray->direction = *d;
  ray->origin.x = p->x + RAY_OFFSET * d->x;
  ray->origin.y = p->y + RAY_OFFSET * d->y;
  ray->origin.z = p->z + RAY_OFFSET * d->z;
}

void rayShade(rayTraceDef *job, const rayDef *ray, const rayHitDef *hit, float weight, int depth, rayColorDef *out) {
  const face3dDef *face = hit->face;
  const rawMaterialDef *mat = face->material ? face->material : &defaultMat;
  vector3d n;
  hitNormal(hit, &n);
  rayColorDef base;
  hitColor(job, hit, 0, &base);
  colorOfBytes(out, mat->ambientColor);
  for (int i = 0; i < job->nbLights && job->lights; i++) {
    const light3dDef *light = job->lights[i];
    if (!light) continue;
    vector3d l;
    vectorSub(&l, &light->position.local, &hit->point);
    float dist = vectorLen(&l);
    vectorNorm(&l);
    float cosine = vectorDot(&l, &n);
    if (!(cosine > 0)) continue;
    rayDef shadow;
    rayFrom(&shadow, &hit->point, &l);
    rayColorDef filter;
    if (!rayShadowFilter(job, &shadow, dist, &filter)) continue;
    float a = lightAttenuation(light, dist * dist, &l) / 65535.0f;
    rayColorDef lc;
    colorSet(&lc, light->red * a * filter.red, light->green * a * filter.green, light->blue * a * filter.blue);
    out->red += cosine * base.red * lc.red;
    out->green += cosine * base.green * lc.green;
    out->blue += cosine * base.blue * lc.blue;
    vector3d r = n;
    vectorScale(&r, 2 * vectorDot(&l, &n));
    vectorSub(&r, &l, &r);
    float sp = vectorDot(&r, &ray->direction);
    if (sp > 1) sp = 1;
    if (sp > 0) {
      sp = powf(sp, mat->shininess);
      out->red += mat->specularColor[0] * sp * lc.red;
      out->green += mat->specularColor[1] * sp * lc.green;
      out->blue += mat->specularColor[2] * sp * lc.blue;
    }
  }
  if (depth >= job->maxDepth || weight < RAY_MIN_WEIGHT) return;
  if (mat->reflexivity) {
    vector3d r = n;
    vectorScale(&r, 2 * vectorDot(&ray->direction, &n));
    vectorSub(&r, &ray->direction, &r);
    vectorNorm(&r);
    rayDef reflected;
    rayFrom(&reflected, &hit->point, &r);
    rayColorDef c;
    rayTraceRay(job, &reflected, weight * mat->reflexivity / 255.0f, depth + 1, &c);
    colorMix(out, &c, mat->reflexivity);
  }
  if (mat->transparency) {
    rayDef through;
    rayFrom(&through, &hit->point, &ray->direction);
    rayColorDef c;
    rayTraceRay(job, &through, weight * mat->transparency / 255.0f, depth + 1, &c);
    colorMix(out, &c, mat->transparency);
  }
}

/* What a ray that hits nothing sees. */
static void background(const rayTraceDef *job, int depth, rayColorDef *out) {
  if (job->backgroundMode == RAY_BACKGROUND_COLOR) {
    colorOfRgb(out, job->backgroundColor);
  } else if (job->backgroundMode == RAY_BACKGROUND_IMAGE && depth == 0 && job->backgroundRaster &&
             job->backgroundRaster->width > 0 && job->backgroundRaster->height > 0 && job->raster) {
    const rasterDef *bg = job->backgroundRaster;
    int w = job->raster->width, h = job->raster->height;
    float u = w > 1 ? (float)job->pixelX / (w - 1) * (bg->width - 1) : 0;
    float v = h > 1 ? (float)job->pixelY / (h - 1) * (bg->height - 1) : 0;
    sampleRaster(bg, u, v, out);
  } else {
    colorSet(out, 0, 0, 0);
  }
}

void rayTraceRay(rayTraceDef *job, const rayDef *ray, float weight, int depth, rayColorDef *out) {
  rayHitDef hit;
  if (rayNearestHit(job, ray, &hit))
    rayShade(job, ray, &hit, weight, depth, out);
  else
    background(job, depth, out);
}

/* A channel for the raster: negative and NaN give 0. */
static int channelOf(float c) { return c > 0 ? (int)c : 0; }

static int pixelOf(const rayColorDef *c) {
  float m = fmaxf(c->red, fmaxf(c->green, c->blue));
  float r = c->red, g = c->green, b = c->blue;
  if (m > 255) {
    float s = 255 / m;
    r *= s;
    g *= s;
    b *= s;
  }
  int red = channelOf(r), green = channelOf(g), blue = channelOf(b);
  return (red > 255 ? 255 : red) << 16 | (green > 255 ? 255 : green) << 8 | (blue > 255 ? 255 : blue);
}

int rayTracing(rayTraceDef *job) {
  if (!job || !job->raster || !job->camera) return 0;
  if (job->backgroundMode == RAY_BACKGROUND_IMAGE && !job->backgroundRaster) job->backgroundMode = RAY_BACKGROUND_COLOR;
  rayTracePrepare(job);
  const camera3dDef *cam = job->camera;
  vector3d right;
  vectorCross(&right, &cam->up.local, &cam->direction.local);
  int w = job->raster->width, h = job->raster->height;
  float m = (float)(w > h ? w : h);
  int cx = w / 2, cy = h / 2;
  int rows = h;
  for (int y = 0; y < h && rows; y++) {
    for (int x = 0; x < w; x++) {
      float c = (x - cx) / m, e = (cy - y) / m;
      rayDef ray;
      ray.origin = cam->position.local;
      for (int a = 0; a < 3; a++)
        vectorPtr(&ray.direction, a)[0] = job->focal * vectorVal(&cam->direction.local, a) + c * vectorVal(&right, a) +
                                          e * vectorVal(&cam->up.local, a);
      vectorNorm(&ray.direction);
      job->pixelX = x;
      job->pixelY = y;
      rayColorDef color;
      rayTraceRay(job, &ray, 1, 0, &color);
      job->raster->pixels[(size_t)y * w + x] = pixelOf(&color);
      if (job->progress && !job->progress(job)) {
        rows = 0;
        break;
      }
    }
  }
  rayTraceRelease(job);
  return rows;
}
