/* Operations on whole scene objects, merging and splitting, and the
   "csgmerge" chunk. */
#include "objops.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "3dedge.h"
#include "3dproject.h"
#include "bone3d.h"
#include "fixed.h"
#include "meshface.h"
#include "morph3d.h"
#include "txtproj.h"
#include "scenechunk.h"
#include "zkmem.h"

/* --- transforms --- */

static void transformPoint(point3dDef *p, const matrix3d *m) {
  // The source is copied because input and output are the same point: the second coordinate needs
  // the old value of the first.
  point3d at = p->local;
  pointTransform(&p->local, &at, m);
}

/* A morph target moves vertices by fixed vectors: they turn and stretch
   with the mesh (the linear part only), or morphing a turned object would
   push its vertices the way they faced before. */
static void transformMorphTargets(editObj3dDef *obj, const matrix3d *m) {
  for (int t = 0; t < obj->nbMorphTargets; t++) {
    morph3dTargetDef *target = obj->morphTargets[t];
    for (int i = 0; target && i < target->nbVertices; i++) {
      vector3d d = target->displacements[i].local;
      vectorTransform(&target->displacements[i].local, &d, m);
    }
  }
}

/* A texture projector stands where it was put on the mesh: it moves, turns
   and stretches with it, or projecting again would slide the texture. Its
   axes stay unit vectors and its size takes their stretch. */
static void transformProjectors(editObj3dDef *obj, const matrix3d *m) {
  for (int p = 0; p < obj->nbTextureProjections; p++) {
    textureProjectionDef *projector = obj->textureProjections[p];
    if (!projector) continue;
    point3d at = projector->position.local;
    pointTransform(&projector->position.local, &at, m);
    float *size[3] = {&projector->size.local.x, &projector->size.local.y, &projector->size.local.z};
    for (int r = 0; r < 3; r++) {
      vector3d axis = {projector->matrix.m[r][0], projector->matrix.m[r][1], projector->matrix.m[r][2]}, turned;
      vectorTransform(&turned, &axis, m);
      // The stretch moves from the axis to the size: under a scale of 2 along x, axis (1, 0, 0)
      // becomes (2, 0, 0), so a size of 3 grows to 6 and the axis returns to (1, 0, 0). An axis
      // flattened to nothing is left alone, as it cannot be divided by its length.
      float length = vectorLen(&turned);
      if (length <= 0) continue;
      *size[r] *= length;
      projector->matrix.m[r][0] = turned.x / length;
      projector->matrix.m[r][1] = turned.y / length;
      projector->matrix.m[r][2] = turned.z / length;
    }
  }
}

// Translation, rotation, scaling and editObj3dMove end here, so that what stands on the mesh gets
// the same matrix as the mesh. Centre and max are carried as points, not measured again.
void editObj3dTransform(editObj3dDef *obj, const matrix3d *m) {
  transformObject(&obj->mesh, m);
  transformMorphTargets(obj, m);
  transformProjectors(obj, m);
  transformPoint(&obj->max, m);
  transformPoint(&obj->center, m);
  transformPoint(&obj->pivot, m);
  if (obj->bones) transformBone3d(obj->bones, m);
  // The accumulated matrix takes in m too, which lets editObj3dUpdate bring a rebuilt mesh to the
  // same place. The copy keeps the product from reading its own result.
  matrix3d old = obj->csg3d.matrix;
  matrix4x4Mul(&obj->csg3d.matrix, &old, m);
}

/* The skeleton is not rebuilt with the mesh: it already stands where every
   transform since it was made has carried it, so turning it by the whole
   matrix again would move it away from the mesh it drives. */
void editObj3dUpdate(editObj3dDef *obj) {
  // Meant for a mesh still in its own space: the matrix is kept, so a second call would apply it
  // twice. The pivot is left out because editObj3dTransform has already moved it.
  const matrix3d *m = &obj->csg3d.matrix;
  transformObject(&obj->mesh, m);
  transformPoint(&obj->max, m);
  transformPoint(&obj->center, m);
}

void editObj3dTranslate(editObj3dDef *obj, float dx, float dy, float dz) {
  matrix3d m = matrixUnit;
  m.m[0][3] = dx;
  m.m[1][3] = dy;
  m.m[2][3] = dz;
  editObj3dTransform(obj, &m);
}

/* The linear part m taken about the centre: x -> m (x - c) + c. */
static void aboutCentre(matrix3d *m, const vector3d *centre) {
  vector3d moved;
  // Clears the old offset; c - m c then puts the centre back on itself. With a scale of 2 and a
  // centre at x = 3, moved is 6 and the offset -3: 3 stays 3 and 4 goes to 5.
  m->m[0][3] = m->m[1][3] = m->m[2][3] = 0;
  vectorTransform(&moved, centre, m);
  m->m[0][3] = centre->x - moved.x;
  m->m[1][3] = centre->y - moved.y;
  m->m[2][3] = centre->z - moved.z;
}

static int wholeTurn(int degrees) {
  // The remainder keeps the sign of its operand, so -90 needs 360 added to give 270; the result
  // lies between 0 and 359.
  degrees %= 360;
  return degrees < 0 ? degrees + 360 : degrees;
}

void editObj3dRotate(editObj3dDef *obj, int ax, int ay, int az, const vector3d *centre) {
  matrix3d m = matrixUnit;
  /* the renderer's matrix takes its angles as (about -z, about x, about y) */
  makeRotateMatrix(&m, wholeTurn(-az), wholeTurn(ax), wholeTurn(ay));
  aboutCentre(&m, centre);
  editObj3dTransform(obj, &m);
}

void editObj3dScale(editObj3dDef *obj, float sx, float sy, float sz, const vector3d *centre) {
  matrix3d m = matrixUnit;
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  m.m[2][2] = sz;
  aboutCentre(&m, centre);
  editObj3dTransform(obj, &m);
}

/* Reverses the corner order of a face with its per-corner arrays. */
static void reverseFace(face3dDef *face) {
  // Swaps from both ends to the middle: corners 4, 7, 9 become 9, 7, 4. Normals and texture
  // positions belong to corners and must travel with them, or shading and texture would land on
  // the wrong ones.
  int n = face->nbPoints;
  for (int i = 0, j = n - 1; i < j; i++, j--) {
    int t = face->points[i];
    face->points[i] = face->points[j];
    face->points[j] = t;
    if (face->normals) {
      t = face->normals[i];
      face->normals[i] = face->normals[j];
      face->normals[j] = t;
    }
    if (face->texture >= 0 && face->texturePos) {
      texturePosDef p = face->texturePos[i];
      face->texturePos[i] = face->texturePos[j];
      face->texturePos[j] = p;
    }
  }
}

// Mirrors the mesh in the plane where the axis has the given value: at 5, a coordinate of 3
// becomes 7. An axis outside 0 to 2 changes nothing.
void obj3dSymetry(editObj3dDef *obj, int axis, float value) {
  if (axis < 0 || axis > 2) return;
  obj3dDef *mesh = &obj->mesh;
  for (int i = 0; i < mesh->nbPoints; i++) {
    float *c = vectorPtr(&mesh->points[i].local, axis);
    *c = 2 * value - *c;
  }
  for (int i = 0; i < mesh->nbNormals; i++) {
    float *c = vectorPtr(&mesh->normals[i].local, axis);
    *c = -*c;
  }
  for (int i = 0; i < mesh->nbFaces; i++) {
    // A mirror image reverses the winding, so the corners are turned round to agree with the
    // mirrored normal.
    reverseFace(&mesh->faces[i]);
    float *c = vectorPtr(&mesh->faces[i].normal.local, axis);
    *c = -*c;
  }
  initFace3dD(mesh);
  // Displacements are directions, so only their sign flips on this axis; the 2 * value shift
  // applies to positions.
  matrix3d flip = matrixUnit;
  flip.m[axis][axis] = -1;
  transformMorphTargets(obj, &flip);
  float *c = vectorPtr(&obj->center.local, axis);
  *c = 2 * value - *c;
  c = vectorPtr(&obj->max.local, axis);
  *c = 2 * value - *c;
}

void invert3dFaces(edit3dDef *edit) {
  for (listDef *n = edit->selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj) {
      obj3dDef *mesh = &obj->mesh;
      for (int i = 0; i < mesh->nbFaces; i++) {
        face3dDef *face = &mesh->faces[i];
        reverseFace(face);
        vectorNeg(&face->normal.local);
        // Normal and distance change sign together so that the plane stays put: (0, 0, 1) with D 4
        // and (0, 0, -1) with D -4 are both z = 4.
        face->D = -face->D;
      }
    }
    // For a selection of anything but objects the first entry alone is used; an object named by
    // two entries would be inverted twice and end up as it was.
    if (edit->selectKind != selKindObject) break;
  }
}

void editObj3dPerturb(editObj3dDef *obj, float amplitude) {
  obj3dDef *mesh = &obj->mesh;
  for (int i = 0; i < mesh->nbFaces; i++) {
    face3dDef *face = &mesh->faces[i];
    // k runs from 0 to 999, so d goes from -amplitude to just under +amplitude: for amplitude 1, k
    // = 0 gives -1 and k = 999 about 0.996.
    int k = (rand() >> 4) % 1000;
    float d = (float)k * 2 * amplitude / 1001 - amplitude;
    // The normal is copied because scaling works in place. Points shared by several faces take a
    // step from each, along the normals the faces had before the first step.
    vector3d step = face->normal.local;
    vectorScale(&step, d);
    for (int c = 0; c < face->nbPoints; c++) {
      vector3d *p = &mesh->points[face->points[c]].local;
      vectorAdd(p, p, &step);
    }
  }
  /* the face planes moved with their corners: the planarity test needs
     them as the corners now give them */
  initObj3dNormal(mesh);
  // The call's result is added to i and the face count is read afresh each round, so the loop
  // copes with a mesh whose faces change under it.
  for (int i = 0; i < mesh->nbFaces; i++) i += faceToPlanarFace(mesh, i);
  initObj3dNormal(mesh);
  initSegObj3d(mesh, NULL);
  phongObj3d(mesh, 45);
  editObj3dCenterMax(obj);
}

int editObj3dTriangulate(editObj3dDef *obj) { return obj3dTriangulate(&obj->mesh); }

void editObj3dTriangleAndQuadrangle(editObj3dDef *obj) {
  obj3dMoveInto(&obj->mesh, obj3dTriangleAndQuadrangle(&obj->mesh));
}

// Turns the object so that direction d faces along n, and shifts it so that point p lands on t.
// The axis is the cross product of the two directions; the angle comes from their dot product,
// rounded to a whole degree, so the match can be off by half a degree.
void editObj3dMove(editObj3dDef *obj, const vector3d *p, const vector3d *d, const vector3d *t, const vector3d *n) {
  vector3d from = *d, to = *n, axis;
  vectorNorm(&from);
  vectorNorm(&to);
  vectorCross(&axis, &from, &to);
  // Parallel directions, equal or opposite, have no usable cross product, so a perpendicular axis
  // serves: (0, 0, 1) onto (0, 0, -1) has cosine -1 and turns by 180 degrees. If no axis comes out
  // at all, the object stays where it is.
  if (vectorLen(&axis) < 0.001f) vectorOrtho(&from, &axis);
  if (vectorLen(&axis) < 0.001f) vectorOrtho(&to, &axis);
  if (vectorLen(&axis) < 0.001f) return;
  vectorNorm(&axis);
  float cosine = vectorDot(&from, &to);
  // Rounding can push the cosine slightly past 1 or -1, where acosf gives no number.
  cosine = cosine > 1 ? 1 : cosine < -1 ? -1 : cosine;
  int angle = (int)lrintf(acosf(cosine) * 180.0f / (float)M_PI);
  matrix3d r;
  axeRotate(&axis, wholeTurn(angle), &r);
  /* x -> R (x - p) + t: p lands on t */
  vector3d turned;
  vectorTransform(&turned, p, &r);
  r.m[0][3] = t->x - turned.x;
  r.m[1][3] = t->y - turned.y;
  r.m[2][3] = t->z - turned.z;
  editObj3dTransform(obj, &r);
}

static void faceMean(const obj3dDef *mesh, const face3dDef *face, vector3d *out) {
  vectorZero(out);
  for (int i = 0; i < face->nbPoints; i++) vectorAdd(out, out, &mesh->points[face->points[i]].local);
  if (face->nbPoints > 0) vectorScale(out, 1.0f / (float)face->nbPoints);
}

// Puts face fb of b against face fa of a: their corner means meet, and b's normal is turned to
// oppose a's, hence the negated n. An index out of range moves nothing.
void editObj3dStickFace(editObj3dDef *a, int fa, editObj3dDef *b, int fb) {
  if (fa < 0 || fa >= a->mesh.nbFaces || fb < 0 || fb >= b->mesh.nbFaces) return;
  const face3dDef *faceA = &a->mesh.faces[fa], *faceB = &b->mesh.faces[fb];
  vector3d p, t, n = faceA->normal.local;
  faceMean(&b->mesh, faceB, &p);
  faceMean(&a->mesh, faceA, &t);
  vectorNeg(&n);
  // The vectors passed on are copies, since editObj3dMove changes the very face they come from.
  vector3d d = faceB->normal.local;
  editObj3dMove(b, &p, &d, &t, &n);
}

void editObj3dCenterMax(editObj3dDef *obj) {
  vector3d min = {0, 0, 0}, max = {0, 0, 0};
  const obj3dDef *mesh = &obj->mesh;
  if (mesh->nbPoints > 0) {
    // The box starts from the first point, not from zero: for points from x = 2 to 6 the centre is
    // 4, where a start at 0 would give 3. An empty mesh keeps both results at 0.
    min = max = mesh->points[0].local;
    for (int i = 1; i < mesh->nbPoints; i++) {
      vectorMin(&min, &min, &mesh->points[i].local);
      vectorMax(&max, &max, &mesh->points[i].local);
    }
  }
  obj->center.local = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
  obj->max.local = max;
}

void delSelected3dObj(edit3dDef *edit) {
  if (edit->selectKind != selKindObject) return;
  while (edit->selection) {
    editObj3dDef *obj = ((selected3dDef *)edit->selection->element)->obj;
    if (!obj) {
      // An entry without an object is dropped here, or the loop would meet it again forever.
      freeSelectedElem(rmNthElem(&edit->selection, 0));
      continue;
    }
    edit3dForgetObj(edit, obj); /* also drops its selection entries */
    if (delElem(&edit->objects, obj)) freeEditObj3d(obj);
  }
}

/* --- merging --- */

/* Offsets of one part's records in a merged mesh. */
typedef struct {
  // Serves as total, as running write position and as read position; takePart negates it to turn
  // merged indexes back into local ones.
  int points, normals, faces, textures, segments;
} mergeOffsetDef;

static void *newArray(int count, size_t size) {
  if (count <= 0) return NULL;
  void *a = gMallocArray((size_t)count, size);
  memset(a, 0, (size_t)count * size);
  return a;
}

static int *shiftedInts(const int *src, int n, int shift) {
  if (!src || n <= 0) return NULL;
  int *dst = (int *)gMallocArray(n, sizeof(int));
  for (int i = 0; i < n; i++) dst[i] = src[i] + shift;
  return dst;
}

/* A texture index moved by shift; -1 stays -1. */
static int shiftedTexture(int index, int shift) { return index >= 0 ? index + shift : -1; }

/* The face copied whole with arrays of its own, its indexes moved by the
   offsets (negative offsets take a part out of a merged mesh). */
static void copyFace(face3dDef *dst, const face3dDef *src, const mergeOffsetDef *o) {
  *dst = *src;
  // The whole-record copy still shares the source's arrays, so the pointers are replaced before
  // both faces could free the same memory.
  dst->points = shiftedInts(src->points, src->nbPoints, o->points);
  dst->normals = shiftedInts(src->normals, src->nbPoints, o->normals);
  dst->texture = shiftedTexture(src->texture, o->textures);
  dst->glossTexture = shiftedTexture(src->glossTexture, o->textures);
  dst->bumpTexture = shiftedTexture(src->bumpTexture, o->textures);
  dst->texturePos = NULL;
  if (src->texture >= 0 && src->texturePos) {
    dst->texturePos = (texturePosDef *)gMallocArray(src->nbPoints, sizeof(texturePosDef));
    memcpy(dst->texturePos, src->texturePos, (size_t)src->nbPoints * sizeof(texturePosDef));
  } else {
    // Without texture positions the face comes out untextured: the gloss and bump maps are cleared
    // along with the texture.
    dst->texture = dst->glossTexture = dst->bumpTexture = -1;
  }
}

/* Bounding box, normals and spheres of a mesh put together here. */
static void finishObject(editObj3dDef *obj) {
  initObj3dNormal(&obj->mesh);
  initObj3dBoundingSphere(&obj->mesh);
  editObj3dCenterMax(obj);
  obj->pivot = obj->center;
}

// Works in two passes: the first adds up the sizes and records those of each source, the second
// copies the records behind each other and shifts their indexes. With parts of 8 and 6 points,
// corner index 0 of the second becomes 8. The sources are neither changed nor freed.
editObj3dDef *merge3dObjects(listDef *objects, const char *name) {
  editObj3dDef *merged = (editObj3dDef *)gMalloc((int)sizeof(editObj3dDef));
  memset(merged, 0, sizeof *merged);
  csg3dInit(&merged->csg3d, CSG_MERGE, name);
  merged->visible = 1;
  int n = nbElem(objects);
  csg3dMergeDef *merge = (csg3dMergeDef *)gMalloc((int)sizeof(csg3dMergeDef));
  merge->nbSources = n;
  merge->sources = (csg3dMergeObjDef *)newArray(n, sizeof(csg3dMergeObjDef));
  merged->csg3d.merge = merge;
  mergeOffsetDef total = {0, 0, 0, 0, 0};
  int i = 0;
  for (listDef *node = objects; node; node = node->next, i++) {
    const editObj3dDef *src = (editObj3dDef *)node->element;
    const obj3dDef *m = &src->mesh;
    merge->sources[i] = {m->nbPoints, m->nbNormals, m->nbFaces, m->nbTextures, m->nbSegments};
    // History entry i belongs to source i; unmerge3dObjects relies on the same order.
    csg3dAddHistory(&merged->csg3d, csg3dDup(&src->csg3d));
    total.points += m->nbPoints;
    total.normals += m->nbNormals;
    total.faces += m->nbFaces;
    total.textures += m->nbTextures;
    total.segments += m->nbSegments;
  }
  obj3dDef *mesh = &merged->mesh;
  mesh->nbPoints = total.points;
  mesh->points = (point3dDef *)newArray(total.points, sizeof(point3dDef));
  mesh->nbNormals = total.normals;
  mesh->normals = (point3dDef *)newArray(total.normals, sizeof(point3dDef));
  mesh->nbFaces = total.faces;
  mesh->faces = newFace3d(total.faces);
  mesh->nbTextures = total.textures;
  mesh->textures = (midmapDef **)newArray(total.textures, sizeof(midmapDef *));
  mesh->nbSegments = total.segments;
  mesh->segments = (segmentDef *)newArray(total.segments, sizeof(segmentDef));
  mergeOffsetDef at = {0, 0, 0, 0, 0};
  for (listDef *node = objects; node; node = node->next) {
    const obj3dDef *m = &((editObj3dDef *)node->element)->mesh;
    if (m->nbPoints) memcpy(mesh->points + at.points, m->points, (size_t)m->nbPoints * sizeof(point3dDef));
    if (m->nbNormals) memcpy(mesh->normals + at.normals, m->normals, (size_t)m->nbNormals * sizeof(point3dDef));
    // Only the pointers are copied: the merged mesh and its sources share the midmaps.
    if (m->nbTextures && m->textures)
      memcpy(mesh->textures + at.textures, m->textures, (size_t)m->nbTextures * sizeof(midmapDef *));
    for (int f = 0; f < m->nbFaces; f++) copyFace(&mesh->faces[at.faces + f], &m->faces[f], &at);
    for (int s = 0; s < m->nbSegments; s++) {
      segmentDef *dst = &mesh->segments[at.segments + s];
      *dst = m->segments[s];
      dst->p1 += at.points;
      dst->p2 += at.points;
      // A segment points at its faces, so each pointer becomes an index in the source's array and
      // then an address in the merged one.
      dst->face1 = mesh->faces + at.faces + (m->segments[s].face1 - m->faces);
      dst->face2 = mesh->faces + at.faces + (m->segments[s].face2 - m->faces);
    }
    at.points += m->nbPoints;
    at.normals += m->nbNormals;
    at.faces += m->nbFaces;
    at.textures += m->nbTextures;
    at.segments += m->nbSegments;
  }
  finishObject(merged);
  return merged;
}

static int inRange(int value, int from, int count) { return value >= from && value < from + count; }

/* 1 when the part's records lie in the mesh and refer only to each other. */
static int partFits(const obj3dDef *mesh, const mergeOffsetDef *o, const csg3dMergeObjDef *c) {
  // The recorded sizes may come from a file, so negative ones are refused first. The sums below
  // use 64 bits, as two large ints could overflow and seem to fit.
  if (c->nbPoints < 0 || c->nbNormals < 0 || c->nbFaces < 0 || c->nbTextures < 0 || c->nbSegments < 0) return 0;
  if ((int64_t)o->points + c->nbPoints > mesh->nbPoints || (int64_t)o->normals + c->nbNormals > mesh->nbNormals ||
      (int64_t)o->faces + c->nbFaces > mesh->nbFaces || (int64_t)o->textures + c->nbTextures > mesh->nbTextures ||
      (int64_t)o->segments + c->nbSegments > mesh->nbSegments)
    return 0;
  for (int f = o->faces; f < o->faces + c->nbFaces; f++) {
    const face3dDef *face = &mesh->faces[f];
    for (int k = 0; k < face->nbPoints; k++) {
      if (!inRange(face->points[k], o->points, c->nbPoints)) return 0;
      if (face->normals && !inRange(face->normals[k], o->normals, c->nbNormals)) return 0;
    }
    // Gloss and bump indexes are not tested here, as takePart clears those that fall outside.
    if (face->texture >= 0 && !inRange(face->texture, o->textures, c->nbTextures)) return 0;
  }
  for (int s = o->segments; s < o->segments + c->nbSegments; s++) {
    const segmentDef *seg = &mesh->segments[s];
    if (!inRange(seg->p1, o->points, c->nbPoints) || !inRange(seg->p2, o->points, c->nbPoints) ||
        !inRange((int)(seg->face1 - mesh->faces), o->faces, c->nbFaces) ||
        !inRange((int)(seg->face2 - mesh->faces), o->faces, c->nbFaces))
      return 0;
  }
  return 1;
}

/* The part at the offsets as an object of its own. */
static editObj3dDef *takePart(const editObj3dDef *merged, const mergeOffsetDef *o, const csg3dMergeObjDef *c,
                              const csg3dDef *history) {
  const obj3dDef *src = &merged->mesh;
  editObj3dDef *part = (editObj3dDef *)gMalloc((int)sizeof(editObj3dDef));
  memset(part, 0, sizeof *part);
  if (history) {
    // The duplicate's contents move into the part and only its outer record is freed, so the part
    // owns what the record points to.
    csg3dDef *head = csg3dDup(history);
    part->csg3d = *head;
    gFree(head);
  } else {
    csg3dInit(&part->csg3d, CSG_MESH, merged->csg3d.name);
  }
  obj3dDef *mesh = &part->mesh;
  mesh->nbPoints = c->nbPoints;
  mesh->points = (point3dDef *)newArray(c->nbPoints, sizeof(point3dDef));
  if (c->nbPoints) memcpy(mesh->points, src->points + o->points, (size_t)c->nbPoints * sizeof(point3dDef));
  mesh->nbNormals = c->nbNormals;
  mesh->normals = (point3dDef *)newArray(c->nbNormals, sizeof(point3dDef));
  if (c->nbNormals) memcpy(mesh->normals, src->normals + o->normals, (size_t)c->nbNormals * sizeof(point3dDef));
  mesh->nbTextures = c->nbTextures;
  mesh->textures = (midmapDef **)newArray(c->nbTextures, sizeof(midmapDef *));
  if (c->nbTextures) memcpy(mesh->textures, src->textures + o->textures, (size_t)c->nbTextures * sizeof(midmapDef *));
  mesh->nbFaces = c->nbFaces;
  mesh->faces = newFace3d(c->nbFaces);
  mergeOffsetDef back = {-o->points, -o->normals, 0, -o->textures, 0};
  for (int f = 0; f < c->nbFaces; f++) {
    copyFace(&mesh->faces[f], &src->faces[o->faces + f], &back);
    face3dDef *face = &mesh->faces[f];
    /* gloss and bump maps of other parts are not this part's */
    if (face->glossTexture >= c->nbTextures || face->glossTexture < -1) face->glossTexture = -1;
    // With the part's textures starting at 5, an index of 2 shifts to -3, which is why values
    // below -1 are caught too.
    if (face->bumpTexture >= c->nbTextures || face->bumpTexture < -1) face->bumpTexture = -1;
  }
  mesh->nbSegments = c->nbSegments;
  mesh->segments = (segmentDef *)newArray(c->nbSegments, sizeof(segmentDef));
  for (int s = 0; s < c->nbSegments; s++) {
    const segmentDef *from = &src->segments[o->segments + s];
    segmentDef *to = &mesh->segments[s];
    *to = *from;
    to->p1 -= o->points;
    to->p2 -= o->points;
    to->face1 = mesh->faces + (from->face1 - src->faces - o->faces);
    to->face2 = mesh->faces + (from->face2 - src->faces - o->faces);
  }
  finishObject(part);
  part->visible = merged->visible;
  return part;
}

// Gives all parts or none: at the first that does not fit, those already taken are freed and the
// list ends empty. The merged object is left as it is.
void unmerge3dObjects(const editObj3dDef *merged, listDef **out) {
  *out = NULL;
  const csg3dMergeDef *merge = merged->csg3d.merge;
  if (merged->csg3d.id != CSG_MERGE || !merge) return;
  mergeOffsetDef o = {0, 0, 0, 0, 0};
  for (int i = 0; i < merge->nbSources; i++) {
    const csg3dMergeObjDef *c = &merge->sources[i];
    if (!partFits(&merged->mesh, &o, c)) {
      while (*out) freeEditObj3d((editObj3dDef *)rmNthElem(out, 0));
      return;
    }
    // The history can be shorter than the list of sources; a part without an entry gets a plain
    // mesh record.
    const csg3dDef *history = i < merged->csg3d.nbHistory ? merged->csg3d.history[i] : NULL;
    addElem(out, takePart(merged, &o, c, history));
    // Parts lie one behind the other in source order, so the offsets are running sums of the
    // sizes.
    o.points += c->nbPoints;
    o.normals += c->nbNormals;
    o.faces += c->nbFaces;
    o.textures += c->nbTextures;
    o.segments += c->nbSegments;
  }
}

/* --- the "csgmerge" chunk --- */

#define MERGE_OBJ_PAYLOAD 20

// Payload only, without the chunk's own header: 4 bytes of count, then for each source five 4-byte
// numbers and a header.
int csg3dMergeChunkSize(const csg3dMergeDef *merge) {
  return 4 + (MERGE_OBJ_PAYLOAD + CHUNK_HEADER) * merge->nbSources;
}

int writeCsg3dMergeChunk(FILE *file, const csg3dMergeDef *merge) {
  if (!writeChunkHeader(file, "csgmerge", csg3dMergeChunkSize(merge)) || !writeBigInt32(file, merge->nbSources))
    return 0;
  for (int i = 0; i < merge->nbSources; i++) {
    const csg3dMergeObjDef *c = &merge->sources[i];
    // This order is the file format; readCsg3dMergeChunk fills its record in the same sequence.
    const int values[5] = {c->nbPoints, c->nbNormals, c->nbFaces, c->nbTextures, c->nbSegments};
    if (!writeChunkHeader(file, "csgmrgob", MERGE_OBJ_PAYLOAD)) return 0;
    for (int k = 0; k < 5; k++)
      if (!writeBigInt32(file, values[k])) return 0;
  }
  return 1;
}

int readCsg3dMergeChunk(FILE *file, const chunkDef *header, csg3dMergeDef *merge) {
  int32_t count;
  if (header->length < 4 || !readBigInt32(file, &count)) return 0;
  // Checked before allocating, so that a damaged count cannot ask for more sources than the
  // payload could hold.
  if (!chunkCountFits(count, MERGE_OBJ_PAYLOAD + CHUNK_HEADER, header->length - 4, sizeof(csg3dMergeObjDef))) return 0;
  csg3dMergeObjDef *sources = (csg3dMergeObjDef *)newArray(count, sizeof(csg3dMergeObjDef));
  int filled = 0, ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    if (chunkIs(&child, "csgmrgob") && filled < count) {
      int32_t v[5];
      ok = child.length >= MERGE_OBJ_PAYLOAD;
      for (int k = 0; ok && k < 5; k++) ok = readBigInt32(file, &v[k]);
      if (ok) sources[filled++] = {v[0], v[1], v[2], v[3], v[4]};
    }
  }
  if (!ok) {
    if (sources) gFree(sources);
    return 0;
  }
  // Fewer children than declared shrink the list: 3 declared and 2 found leave 2. The caller's
  // record is written only here, so a failed read leaves it alone.
  merge->nbSources = filled;
  merge->sources = sources;
  return 1;
}
