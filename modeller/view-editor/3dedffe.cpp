/* The face-from-edges tool of the 3D views: drawing points and edges on a face, and building the faces they enclose. */
#include "3dedffe.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "3dedobj.h"
#include "3dedpick.h"
#include "3dface.h"
#include "3dgeom.h"
#include "3dvertex.h"
#include "action3d.h"
#include "meshface.h"
#include "objops.h"
#include "undo3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

ed3dFfeDragDef ed3dFfeDrag;

static const char *const POINT_TEXT = "x=%g\ny=%g\nz=%g";

void ed3ddrawFfeResetDrag(void) {
  ed3dFfeDrag.current = -1;
  ed3dFfeDrag.lastX = ed3dFfeDrag.lastY = 0;
}

void freeFaceIndex(void *face) {
  faceIndexDef *f = (faceIndexDef *)face;
  if (!f) return;
  if (f->points) gFree(f->points);
  gFree(f);
}

/* --- the face search --- */

static void unit2(float out[2], const float *from, const float *to) {
  out[0] = to[0] - from[0];
  out[1] = to[1] - from[1];
  float l = sqrtf(out[0] * out[0] + out[1] * out[1]);
  if (l > 0) {
    out[0] /= l;
    out[1] /= l;
  }
}

faceIndexDef *ed3ddrawFaceSearchFace(const ed3dFaceGraphDef *graph, float orientation, int a, int b) {
  int n = graph->nbPoints;
  if (a < 0 || a >= n || b < 0 || b >= n) return NULL;
  /* a cycle visits each point once at most: n + 1 entries bound the list */
  int *points = (int *)gMallocArray((n + 1), sizeof(int));
  int count = 0, prev = a, cur = b;
  for (;;) {
    int chosen = -1, straight = -1;
    float bestDot = 0;
    float d1[2];
    unit2(d1, graph->points + 2 * prev, graph->points + 2 * cur);
    for (int e = 0; e < graph->nbEdges; e++) {
      int e0 = graph->edges[2 * e], e1 = graph->edges[2 * e + 1];
      int other;
      if (e0 == cur && e1 != cur)
        other = e1;
      else if (e1 == cur && e0 != cur)
        other = e0;
      else
        continue;
      if (other < 0 || other >= n) continue;
      float d2[2];
      unit2(d2, graph->points + 2 * cur, graph->points + 2 * other);
      float cross = d1[0] * d2[1] - d1[1] * d2[0], dot = d1[0] * d2[0] + d1[1] * d2[1];
      if (orientation * cross > 0) {
        if (chosen < 0 || dot < bestDot) {
          chosen = other;
          bestDot = dot;
        }
      } else if (cross == 0 && dot == 1) {
        straight = other;
      }
    }
    if (chosen < 0) chosen = straight;
    if (chosen < 0 || count >= n) break;
    points[count++] = cur;
    prev = cur;
    cur = chosen;
    if (cur == a) {
      points[count++] = a;
      faceIndexDef *face = (faceIndexDef *)gMalloc((int)sizeof(faceIndexDef));
      face->nbPoints = count;
      face->points = points;
      return face;
    }
  }
  gFree(points);
  return NULL;
}

/* 1 when b is a's cycle in the same direction. */
static int sameCycle(const faceIndexDef *a, const faceIndexDef *b) {
  if (a->nbPoints != b->nbPoints || a->nbPoints == 0) return 0;
  int start = -1;
  for (int i = 0; i < b->nbPoints && start < 0; i++)
    if (b->points[i] == a->points[0]) start = i;
  if (start < 0) return 0;
  for (int i = 0; i < a->nbPoints; i++)
    if (a->points[i] != b->points[(start + i) % b->nbPoints]) return 0;
  return 1;
}

int ed3ddrawFaceAddFace(listDef **list, faceIndexDef *face) {
  for (listDef *n = *list; n; n = n->next)
    if (sameCycle((const faceIndexDef *)n->element, face)) return 0;
  addElem(list, face);
  return 1;
}

/* 1 when every point of inner occurs in outer. */
static int holdsAll(const faceIndexDef *outer, const faceIndexDef *inner) {
  for (int i = 0; i < inner->nbPoints; i++) {
    int found = 0;
    for (int j = 0; j < outer->nbPoints && !found; j++) found = outer->points[j] == inner->points[i];
    if (!found) return 0;
  }
  return 1;
}

/* One scan: removes the first face holding another; 1 when one went. */
static int removeOneHolder(listDef **list) {
  for (listDef *na = *list; na; na = na->next) {
    faceIndexDef *a = (faceIndexDef *)na->element;
    for (listDef *nb = na->next; nb; nb = nb->next) {
      faceIndexDef *b = (faceIndexDef *)nb->element;
      faceIndexDef *gone = NULL;
      if (a->nbPoints < b->nbPoints) {
        if (holdsAll(b, a)) gone = b;
      } else if (holdsAll(a, b)) {
        gone = a;
      }
      if (gone) {
        delElem(list, gone);
        freeFaceIndex(gone);
        return 1;
      }
    }
  }
  return 0;
}

void ed3ddrawFaceCheckFaces(listDef **list) {
  while (removeOneHolder(list)) {
  }
}

/* --- the tool's state --- */

/* The working mesh, its face and the counts, or 0 when the tool is not
   running on a sound state. */
static int toolState(obj3dDef **mesh, face3dDef **face) {
  obj3dDef *m = edit3d.polyFaceMesh;
  face3dDef *f = edit3d.polyFace;
  if (!m || !f || !edit3d.polyFaceSave || f < m->faces || f >= m->faces + m->nbFaces || f->nbPoints < 1) return 0;
  if (edit3d.polyFacePointStart < 0 || edit3d.polyFacePointStart > m->nbPoints || edit3d.polyFaceSegmentStart < 0 ||
      edit3d.polyFaceSegmentStart > m->nbSegments)
    return 0;
  for (int k = 0; k < f->nbPoints; k++)
    if (f->points[k] < 0 || f->points[k] >= edit3d.polyFacePointStart) return 0;
  *mesh = m;
  *face = f;
  return 1;
}

/* The point of the tool with that number: a vertex of the face (by its
   index in the mesh) or a drawn point. */
static const vector3d *pointAt(const obj3dDef *mesh, int index) { return &mesh->points[index].local; }

/* The first point of the tool whose box holds (sx, sy): the face's vertices
   in face order, then the drawn points; -1 for none. */
static int pointUnder(const grObjDef *view, const obj3dDef *mesh, const face3dDef *face, int sx, int sy) {
  for (int k = 0; k < face->nbPoints; k++)
    if (ed3dToolHandleHit(view, pointAt(mesh, face->points[k]), sx, sy, 0)) return face->points[k];
  for (int v = edit3d.polyFacePointStart; v < mesh->nbPoints; v++)
    if (ed3dToolHandleHit(view, pointAt(mesh, v), sx, sy, 0)) return v;
  return -1;
}

/* The side (k, k + 1) of the face whose nearest point to m has its box on
   (sx, sy): k and its parameter, or -1. */
static int sideUnder(const grObjDef *view, const obj3dDef *mesh, const face3dDef *face, const vector3d *m, int sx,
                     int sy, float *t) {
  for (int k = 0; k < face->nbPoints; k++) {
    vector3d nearest;
    float s = nearestPointOfSegment(&nearest, m, pointAt(mesh, face->points[k]),
                                    pointAt(mesh, face->points[(k + 1) % face->nbPoints]));
    if (ed3dToolHandleHit(view, &nearest, sx, sy, 0)) {
      *t = s;
      return k;
    }
  }
  return -1;
}

static void renumber(int *v, int from, int to) {
  if (*v == from)
    *v = to;
  else if (*v >= to && *v < from)
    (*v)++;
}

/* Told when the object cannot take a drawn point or edge more; what was
   drawn stays as it was. */
static void tooLarge(void) {
  modelerWarning("Face edges", "The object has too many vertices or edges to draw one more: it is left as it was.",
                 "Ok", NULL, NULL);
}

/* Inserts a vertex on side k at t in the saved copy and in the working
   mesh, where it becomes vertex F (the drawn points move up by one) and
   its new edge record edge G; F and G then grow by one. 0, both meshes as
   they were, when either cannot take it. */
static int insertOnSide(obj3dDef *mesh, face3dDef *face, int k, float t) {
  int a = face->points[k], b = face->points[(k + 1) % face->nbPoints];
  if (!obj3dTakesVertex(edit3d.polyFaceSave, a, b) || !obj3dTakesVertex(mesh, a, b)) {
    tooLarge();
    return 0;
  }
  int F = edit3d.polyFacePointStart, G = edit3d.polyFaceSegmentStart;
  int segments = mesh->nbSegments;
  obj3dAddVertex(edit3d.polyFaceSave, a, b, t);
  obj3dAddVertex(mesh, a, b, t);
  int V = mesh->nbPoints - 1;
  if (V > F) {
    point3dDef inserted = mesh->points[V];
    memmove(mesh->points + F + 1, mesh->points + F, sizeof(point3dDef) * (size_t)(V - F));
    mesh->points[F] = inserted;
    for (int f = 0; f < mesh->nbFaces; f++)
      for (int c = 0; c < mesh->faces[f].nbPoints; c++) renumber(&mesh->faces[f].points[c], V, F);
    for (int s = 0; s < mesh->nbSegments; s++) {
      renumber(&mesh->segments[s].p1, V, F);
      renumber(&mesh->segments[s].p2, V, F);
    }
  }
  if (mesh->nbSegments > segments && segments > G) {
    segmentDef added = mesh->segments[segments];
    memmove(mesh->segments + G + 1, mesh->segments + G, sizeof(segmentDef) * (size_t)(segments - G));
    mesh->segments[G] = added;
  }
  edit3d.polyFacePointStart = F + 1;
  if (mesh->nbSegments > segments) edit3d.polyFaceSegmentStart = G + 1;
  return 1;
}

/* Appends a drawn point at p; its index, or -1 (told) when the mesh cannot
   take one more. */
static int addPoint(obj3dDef *mesh, const vector3d *p) {
  if (!gArrayFits(mesh->nbPoints + 1LL, sizeof(point3dDef))) {
    tooLarge();
    return -1;
  }
  point3dDef *grown = (point3dDef *)gMallocArray((mesh->nbPoints + 1), sizeof(point3dDef));
  if (mesh->nbPoints) memcpy(grown, mesh->points, sizeof(point3dDef) * (size_t)mesh->nbPoints);
  memset(&grown[mesh->nbPoints], 0, sizeof(point3dDef));
  grown[mesh->nbPoints].local = *p;
  if (mesh->points) gFree(mesh->points);
  mesh->points = grown;
  return mesh->nbPoints++;
}

/* Appends a drawn edge a-b lying on the face. */
static void addEdge(obj3dDef *mesh, face3dDef *face, int a, int b) {
  if (!gArrayFits(mesh->nbSegments + 1LL, sizeof(segmentDef))) {
    tooLarge();
    return;
  }
  segmentDef *grown = (segmentDef *)gMallocArray((mesh->nbSegments + 1), sizeof(segmentDef));
  if (mesh->nbSegments) memcpy(grown, mesh->segments, sizeof(segmentDef) * (size_t)mesh->nbSegments);
  segmentDef *s = &grown[mesh->nbSegments];
  memset(s, 0, sizeof *s);
  s->p1 = a;
  s->p2 = b;
  s->face1 = s->face2 = face;
  if (mesh->segments) gFree(mesh->segments);
  mesh->segments = grown;
  mesh->nbSegments++;
}

/* 1 when a drawn edge uses the point. */
static int pointUsed(const obj3dDef *mesh, int v) {
  for (int s = edit3d.polyFaceSegmentStart; s < mesh->nbSegments; s++)
    if (mesh->segments[s].p1 == v || mesh->segments[s].p2 == v) return 1;
  return 0;
}

/* Removes drawn edge e, then every drawn point no drawn edge uses, the
   others moving down in order. */
static void removeEdge(obj3dDef *mesh, int e) {
  memmove(mesh->segments + e, mesh->segments + e + 1, sizeof(segmentDef) * (size_t)(mesh->nbSegments - e - 1));
  mesh->nbSegments--;
  int F = edit3d.polyFacePointStart, kept = F;
  for (int v = F; v < mesh->nbPoints; v++) {
    if (!pointUsed(mesh, v)) continue;
    for (int s = edit3d.polyFaceSegmentStart; s < mesh->nbSegments; s++) {
      if (mesh->segments[s].p1 == v) mesh->segments[s].p1 = kept;
      if (mesh->segments[s].p2 == v) mesh->segments[s].p2 = kept;
    }
    mesh->points[kept++] = mesh->points[v];
  }
  mesh->nbPoints = kept;
}

/* The drawn edge whose inner part passes within boxWidth pixels of m; -1. */
static int edgeUnder(const grObjDef *view, const obj3dDef *mesh, const vector3d *m) {
  for (int e = edit3d.polyFaceSegmentStart; e < mesh->nbSegments; e++) {
    const segmentDef *s = &mesh->segments[e];
    if (s->p1 < 0 || s->p1 >= mesh->nbPoints || s->p2 < 0 || s->p2 >= mesh->nbPoints) continue;
    vector3d nearest;
    float t = nearestPointOfSegment(&nearest, m, pointAt(mesh, s->p1), pointAt(mesh, s->p2));
    if (t <= 0 || t >= 1) continue;
    point3dDef q;
    int mx, my, nx, ny;
    ed3dToolProject(view, m, &q, &mx, &my);
    ed3dToolProject(view, &nearest, &q, &nx, &ny);
    long long dx = mx - nx, dy = my - ny;
    if (dx * dx + dy * dy < (long long)boxWidth * boxWidth) return e;
  }
  return -1;
}

/* --- the handler --- */

/* Press of action 192: picks a point, inserts one on a side, or places a
   snapped drawn point. */
static void addPress(grObjDef *view, obj3dDef *mesh, face3dDef *face, const vector3d *m, int sx, int sy) {
  ed3dFfeDragDef *d = &ed3dFfeDrag;
  int hit = pointUnder(view, mesh, face, sx, sy);
  float t;
  int side;
  if (hit >= 0) {
    d->current = hit;
    point3dDef q;
    ed3dToolProject(view, pointAt(mesh, hit), &q, &d->lastX, &d->lastY);
  } else if ((side = sideUnder(view, mesh, face, m, sx, sy, &t)) >= 0) {
    if (!insertOnSide(mesh, face, side, t)) {
      d->current = -1;
      return;
    }
    d->current = edit3d.polyFacePointStart - 1;
    point3dDef q;
    ed3dToolProject(view, pointAt(mesh, d->current), &q, &d->lastX, &d->lastY);
  } else {
    float p[3] = {m->x, m->y, m->z};
    ed3ddrawToGrid(view, p);
    vector3d snapped = {p[0], p[1], p[2]};
    d->current = addPoint(mesh, &snapped);
    if (d->current < 0) return;
    d->lastX = sx;
    d->lastY = sy;
    ed3ddrawDraw(view);
    ed3dToolDrawIn(view, selectedPartColor);
    putBox(sx, sy, boxWidth);
    ed3dToolVectorText(view, POINT_TEXT, &snapped);
  }
}

/* Release of action 192: finds or makes the end point and draws the edge. */
static void addRelease(grObjDef *view, obj3dDef *mesh, face3dDef *face, const vector3d *m, int sx, int sy) {
  ed3dFfeDragDef *d = &ed3dFfeDrag;
  int end = pointUnder(view, mesh, face, sx, sy);
  float t;
  int side;
  if (end < 0 && (side = sideUnder(view, mesh, face, m, sx, sy, &t)) >= 0) {
    /* no undo step here: it would hold the working mesh with its drawn
       points and, undone, leave the tool on a mesh it no longer has; the
       build pushes the one step of the tool */
    int drawn = d->current >= edit3d.polyFacePointStart;
    if (insertOnSide(mesh, face, side, t)) {
      if (drawn) d->current++;
      end = edit3d.polyFacePointStart - 1;
    }
  } else if (end < 0) {
    end = addPoint(mesh, m);
  }
  if (end >= 0 && d->current >= 0 && end != d->current) addEdge(mesh, face, d->current, end);
  d->current = -1;
  modelerUpdate();
}

int ed3ddrawFaceEdgeEv(int type, int x, int y, int key, grObjDef *view) {
  (void)key;
  ed3dFfeDragDef *d = &ed3dFfeDrag;
  obj3dDef *mesh;
  face3dDef *face;
  if (!toolState(&mesh, &face)) {
    d->current = -1;
    return 1;
  }
  if (d->current >= mesh->nbPoints) d->current = -1;
  ed3dToolDrawIn(view, selectedPartColor);
  float at[3];
  if (!ed3ddrawProjectToPlane(view, x, y, &face->normal, face->D, at)) return 1;
  vector3d m = {at[0], at[1], at[2]};
  point3dDef q;
  int sx, sy;
  ed3dToolProject(view, &m, &q, &sx, &sy);
  switch (edit3d.action) {
    case actionFacePolyAddEdge:
      if (type == grEvButtonDown) {
        d->current = -1;
        addPress(view, mesh, face, &m, sx, sy);
      } else if (type == grEvDrag && d->current >= 0) {
        int cx, cy;
        ed3dToolProject(view, pointAt(mesh, d->current), &q, &cx, &cy);
        xorLine(d->lastX, d->lastY, cx, cy);
        xorLine(sx, sy, cx, cy);
        d->lastX = sx;
        d->lastY = sy;
        ed3dToolVectorText(view, POINT_TEXT, &m);
      } else if (type == grEvButtonUp && d->current >= 0) {
        addRelease(view, mesh, face, &m, sx, sy);
      }
      break;
    case actionFacePolyDelEdge:
      if (type == grEvButtonUp) {
        int e = edgeUnder(view, mesh, &m);
        if (e >= 0) {
          removeEdge(mesh, e);
          d->current = -1;
          ed3ddrawDraw(view);
        }
      }
      break;
    case actionFacePolyMovePoint:
      if (type == grEvButtonDown) {
        d->current = -1;
        int hit = pointUnder(view, mesh, face, x, y);
        if (hit >= 0 && pointUsed(mesh, hit)) {
          d->current = hit;
          ed3dToolVectorText(view, POINT_TEXT, pointAt(mesh, hit));
        }
      } else if (type == grEvDrag && d->current >= 0) {
        ed3ddrawToGrid(view, at);
        mesh->points[d->current].local = {at[0], at[1], at[2]};
        ed3ddrawDraw(view);
        ed3dToolVectorText(view, POINT_TEXT, pointAt(mesh, d->current));
      } else if (type == grEvButtonUp && d->current >= 0) {
        d->current = -1;
        ed3ddrawDraw(view);
      }
      break;
    default: break;
  }
  return 1;
}

/* --- the build --- */

/* Copies into the saved copy the face's vertices that were dragged, and
   the planes of the faces around them. */
static void takeDraggedCorners(obj3dDef *save, const obj3dDef *mesh, const face3dDef *face) {
  for (int k = 0; k < face->nbPoints; k++) {
    int v = face->points[k];
    if (v >= save->nbPoints) continue;
    vector3d *to = &save->points[v].local;
    const vector3d *from = &mesh->points[v].local;
    if (to->x == from->x && to->y == from->y && to->z == from->z) continue;
    *to = *from;
    for (int f = 0; f < save->nbFaces; f++)
      for (int c = 0; c < save->faces[f].nbPoints; c++)
        if (save->faces[f].points[c] == v) {
          initFace3dNormal(save, &save->faces[f]);
          break;
        }
  }
}

/* The graph index of a point of the tool; -1 for neither. */
static int graphIndex(const face3dDef *face, int v, int F) {
  if (v >= F) return face->nbPoints + v - F;
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] == v) return k;
  return -1;
}

/* The faces of the graph, found from both directions of every edge and
   cleaned (a list of faceIndexDef). */
static listDef *findFaces(const ed3dFaceGraphDef *graph) {
  int n = graph->nbPoints;
  const float *p = graph->points;
  float orientation = 0;
  for (int i = 0; i < n; i++) {
    const float *p0 = p + 2 * i, *p1 = p + 2 * ((i + 1) % n), *p2 = p + 2 * ((i + 2) % n);
    orientation = (p2[1] - p1[1]) * (p1[0] - p0[0]) - (p2[0] - p1[0]) * (p1[1] - p0[1]);
    if (orientation != 0) break;
  }
  listDef *faces = NULL;
  for (int pass = 0; pass < 2; pass++)
    for (int e = 0; e < graph->nbEdges; e++) {
      int a = graph->edges[2 * e + pass], b = graph->edges[2 * e + 1 - pass];
      faceIndexDef *face = ed3ddrawFaceSearchFace(graph, orientation, a, b);
      if (face && !ed3ddrawFaceAddFace(&faces, face)) freeFaceIndex(face);
    }
  ed3ddrawFaceCheckFaces(&faces);
  return faces;
}

int ed3ddrawFaceProceed(grObjDef *view) {
  (void)view;
  obj3dDef *mesh;
  face3dDef *face;
  if (!toolState(&mesh, &face)) return 0;
  obj3dDef *save = edit3d.polyFaceSave;
  int F = edit3d.polyFacePointStart, G = edit3d.polyFaceSegmentStart, k = face->nbPoints;
  int index = (int)(face - mesh->faces);
  /* with no edge drawn nothing is built: the face would only lose its
     texture and normals */
  if (mesh->nbSegments <= G || save->nbPoints != F || index >= save->nbFaces) return 0;

  /* the face's frame: 2D coordinates across its plane */
  vector3d c = {0, 0, 0}, n = face->normal.local, u, w;
  for (int i = 0; i < k; i++) vectorAdd(&c, &c, pointAt(mesh, face->points[i]));
  vectorScale(&c, 1.0f / (float)k);
  vectorNeg(&n);
  vectorSub(&u, pointAt(mesh, face->points[1 % k]), pointAt(mesh, face->points[0]));
  vectorNorm(&u);
  vectorCross(&w, &u, &n);

  int nbPoints = k + mesh->nbPoints - F, nbEdges = 0;
  float *points = (float *)gMallocArray((long long)2 * nbPoints, sizeof(float));
  int *edges = (int *)gMallocArray((long long)2 * (k + mesh->nbSegments - G), sizeof(int));
  for (int i = 0; i < nbPoints; i++) {
    vector3d r;
    vectorSub(&r, pointAt(mesh, i < k ? face->points[i] : F + i - k), &c);
    points[2 * i] = vectorDot(&w, &r);
    points[2 * i + 1] = vectorDot(&u, &r);
  }
  for (int i = 0; i < k; i++) {
    edges[2 * nbEdges] = i;
    edges[2 * nbEdges++ + 1] = (i + 1) % k;
  }
  for (int s = G; s < mesh->nbSegments; s++) {
    int a = graphIndex(face, mesh->segments[s].p1, F), b = graphIndex(face, mesh->segments[s].p2, F);
    if (a < 0 || b < 0 || a >= nbPoints || b >= nbPoints) continue;
    edges[2 * nbEdges] = a;
    edges[2 * nbEdges++ + 1] = b;
  }
  ed3dFaceGraphDef graph = {nbPoints, points, nbEdges, edges};
  listDef *found = nbPoints >= 3 && nbEdges >= 3 ? findFaces(&graph) : NULL;
  int count = nbElem(found);
  if (count > 0) {
    takeDraggedCorners(save, mesh, face);
    /* the drawn points the new faces use, numbered after the saved copy's */
    int *newIndex = (int *)gMallocArray(nbPoints, sizeof(int));
    for (int i = 0; i < nbPoints; i++) newIndex[i] = i < k ? face->points[i] : -1;
    int nbAdded = 0;
    point3dDef *added = (point3dDef *)gMallocArray((nbPoints - k + 1), sizeof(point3dDef));
    const face3dDef *model = &save->faces[index];
    face3dDef *faces = newFace3d(count);
    int f = 0;
    for (listDef *node = found; node; node = node->next, f++) {
      const faceIndexDef *cycle = (const faceIndexDef *)node->element;
      face3dDef *out = &faces[f];
      int *corners = (int *)gMallocArray(cycle->nbPoints, sizeof(int));
      for (int i = 0; i < cycle->nbPoints; i++) {
        int g = cycle->points[i];
        if (newIndex[g] < 0) {
          newIndex[g] = save->nbPoints + nbAdded;
          memset(&added[nbAdded], 0, sizeof(point3dDef));
          added[nbAdded++].local = *pointAt(mesh, F + g - k);
        }
        corners[i] = newIndex[g];
      }
      *out = *model;
      out->nbPoints = cycle->nbPoints;
      out->points = corners;
      out->normals = NULL;
      out->texture = out->glossTexture = out->bumpTexture = -1;
      out->texturePos = NULL;
      out->drawFunc = draw3dFaceFlat;
    }
    if (!replace3dFace(save, index, faces, count, added, nbAdded, NULL, 0)) {
      tooLarge();
      count = 0;
    }
    gFree(faces);
    gFree(added);
    gFree(newIndex);
  }
  freeListAndElems(&found, freeFaceIndex);
  gFree(points);
  gFree(edges);
  return count;
}

/* --- start and end --- */

int ed3ddrawFacePolyBegin(void) {
  selected3dDef *first = ed3dPickFirst();
  if (!first || !first->obj || !ed3dToolObjInScene(first->obj) || !first->face) return 0;
  obj3dDef *mesh = &first->obj->mesh;
  if (first->face < mesh->faces || first->face >= mesh->faces + mesh->nbFaces || first->face->nbPoints < 3) return 0;
  ed3dPickKeepFirst();
  first->index = -1;
  freeObj3d(edit3d.polyFaceSave);
  edit3d.polyFaceSave = dupObj3d(mesh);
  edit3d.polyFaceMesh = mesh;
  edit3d.polyFace = first->face;
  edit3d.polyFacePointStart = mesh->nbPoints;
  edit3d.polyFaceSegmentStart = mesh->nbSegments;
  edit3d.selectKind = selKindVertex;
  edit3d.action = actionFacePolyAddEdge;
  ed3ddrawFfeResetDrag();
  modelerChangeAction();
  return 1;
}

/* Puts the record's arrays into the object's mesh in place of its own. */
static void takeMesh(editObj3dDef *obj, obj3dDef *record) {
  obj3dDef old = obj->mesh;
  obj->mesh = *record;
  gFree(record);
  obj3dDef *holder = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  *holder = old;
  freeObj3d(holder);
}

void ed3ddrawFacePolyEnd(int keep) {
  selected3dDef *first = ed3dPickFirst();
  obj3dDef *mesh;
  face3dDef *face;
  if (!toolState(&mesh, &face) || !first || !first->obj || &first->obj->mesh != mesh) return;
  editObj3dDef *obj = first->obj;
  obj3dDef *save = edit3d.polyFaceSave;
  /* the undo step holds the mesh before the build: the saved copy */
  obj3dDef *before = keep ? dupObj3d(save) : NULL;
  int index = (int)(face - mesh->faces), made = keep ? ed3ddrawFaceProceed(NULL) : 0;
  if (keep && !made) {
    freeObj3d(before);
    before = NULL;
    keep = 0;
  }
  edit3d.polyFaceSave = NULL;
  edit3d.polyFaceMesh = NULL;
  edit3d.polyFace = NULL;
  ed3ddrawFfeResetDrag();
  edit3d.selectKind = selKindFace;
  if (keep) {
    takeMesh(obj, before);
    first->face = obj->mesh.faces;
    ed3dToolPushUndo(UNDO_CHANGED, "Face insert polygons", actionFaceSelect);
  }
  takeMesh(obj, save);
  if (keep) {
    csg3dChangeId(CSG_MESH, 0, obj);
    /* the face was divided into the made faces, which take its place: the
       projectors that mapped it map them all, and the faces after it moved
       up */
    editObj3dFacesInserted(obj, index, made - 1, 1);
  }
  initObj3dBoundingSphere(&obj->mesh);
  editObj3dCenterMax(obj);
  first->face = obj->mesh.nbFaces > 0 ? obj->mesh.faces : NULL;
  first->index = 0;
  edit3d.action = actionFaceSelect;
  modelerChangeAction();
}

void ed3ddrawFfeRegister(void) {
  ed3ddrawRegisterTool(actionFacePolyAddEdge, actionFacePolyAddRegular, ed3ddrawFaceEdgeEv);
}
