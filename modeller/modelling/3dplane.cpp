/* The plane cut with its caps, vertices and edges by planes, plane helpers. */
#include "3dplane.h"

#include <math.h>
#include <string.h>

#include "2dshape.h"
#include "2dshapfc.h"
#include "3dgeom.h"
#include "meshface.h"
#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

enum { SIDE_BACK = -1, SIDE_ON = 0, SIDE_FRONT = 1 };

static int sideOf(const vector3d *p, const plane3dDef *plane) {
  float s = vectorDot(&plane->normal.local, p);
  if (s - plane->d > PLANE_CUT_TOLERANCE) return SIDE_FRONT;
  if (plane->d - s > PLANE_CUT_TOLERANCE) return SIDE_BACK;
  return SIDE_ON;
}

/* One edge of the source as the cut knows it: the new indexes at its ends
   (in the order of the source vertices v1, v2) and, for a crossed edge, the
   crossing's parameter from v1. */
typedef struct {
  int v1, v2;
  int i1, i2;
  float t;
} cutEdgeDef;

/* A corner of a cut face: a kept corner (a = b) or a crossing between
   corners a and b at parameter t from a. */
typedef struct {
  int vertex;
  int a, b;
  float t;
} cutCornerDef;

/* The working data of one cut, released before the result is returned. */
typedef struct {
  const obj3dDef *object;
  const plane3dDef *plane;
  signed char *side;
  int *newIndex;
  point3dDef *vertices;
  int nbVertices, roomVertices;
  point3dDef *normals;
  int nbNormals, roomNormals;
  cutEdgeDef *edges;
  int nbEdges, roomEdges;
  pairMapDef edgeOf;
  int *cuts; /* pairs of new indexes along the cut line */
  int nbCuts, roomCuts;
  pairMapDef cutSeen;
  face3dDef *faces; /* trimmed faces in source order */
  int nbFaces, roomFaces;
  cutCornerDef *corners;
  int roomCorners;
} planeCutDef;

/* Makes room for need records in a growable array. */
static void *reserve(void *array, int *room, int need, int size) {
  if (need <= *room) return array;
  int grown = *room ? *room : 16;
  while (grown < need) grown *= 2;
  void *bigger = gMallocArray(grown, size);
  if (array) {
    memcpy(bigger, array, (size_t)*room * (size_t)size);
    gFree(array);
  }
  *room = grown;
  return bigger;
}

static int addVertex(planeCutDef *cut, const point3dDef *record) {
  cut->vertices = (point3dDef *)reserve(cut->vertices, &cut->roomVertices, cut->nbVertices + 1, sizeof(point3dDef));
  cut->vertices[cut->nbVertices] = *record;
  return cut->nbVertices++;
}

static int keepVertex(planeCutDef *cut, int v) {
  if (cut->newIndex[v] < 0) cut->newIndex[v] = addVertex(cut, &cut->object->points[v]);
  return cut->newIndex[v];
}

static void addEdge(planeCutDef *cut, int v1, int v2, int i1, int i2, float t) {
  cut->edges = (cutEdgeDef *)reserve(cut->edges, &cut->roomEdges, cut->nbEdges + 1, sizeof(cutEdgeDef));
  cutEdgeDef entry = {v1, v2, i1, i2, t};
  pairMapPut(&cut->edgeOf, v1, v2, cut->nbEdges);
  cut->edges[cut->nbEdges++] = entry;
}

/* Step 2 of the cut for one edge: kept ends get their new indexes; a kept
   or crossed edge gets its entry. An edge that is not cut keeps both ends
   whatever their sides. */
static void cutEdge(planeCutDef *cut, int v1, int v2, int cutting) {
  const point3dDef *points = cut->object->points;
  int n = cut->object->nbPoints;
  if (v1 < 0 || v2 < 0 || v1 >= n || v2 >= n || v1 == v2 || pairMapGet(&cut->edgeOf, v1, v2) != -1) return;
  int s1 = cut->side[v1], s2 = cut->side[v2];
  if (!cutting) {
    /* the ends numbered in the edge's order, not in the order a compiler
       evaluates arguments */
    int i1 = keepVertex(cut, v1);
    int i2 = keepVertex(cut, v2);
    addEdge(cut, v1, v2, i1, i2, 0);
    return;
  }
  int i1 = s1 != SIDE_BACK ? keepVertex(cut, v1) : -1;
  int i2 = s2 != SIDE_BACK ? keepVertex(cut, v2) : -1;
  if (i1 >= 0 && i2 >= 0) {
    addEdge(cut, v1, v2, i1, i2, 0);
  } else if (s1 * s2 == -1) {
    const vector3d *n3 = &cut->plane->normal.local;
    float d1 = vectorDot(n3, &points[v1].local), d2 = vectorDot(n3, &points[v2].local);
    float t = (cut->plane->d - d1) / (d2 - d1);
    point3dDef x;
    memset(&x, 0, sizeof x);
    vectorSub(&x.local, &points[v2].local, &points[v1].local);
    vectorScale(&x.local, t);
    vectorAdd(&x.local, &x.local, &points[v1].local);
    int ix = addVertex(cut, &x);
    addEdge(cut, v1, v2, i1 >= 0 ? i1 : ix, i2 >= 0 ? i2 : ix, t);
  } else {
    /* seen, with nothing kept: a later record of the pair changes nothing */
    pairMapPut(&cut->edgeOf, v1, v2, -2);
  }
}

/* The crossing (or, on an uncut edge, the end) on corner b's side of the
   face edge between corners a and b, with that point's parameter from a.
   0 when the edge has no entry. */
static int crossing(planeCutDef *cut, const face3dDef *face, int a, int b, cutCornerDef *corner) {
  int va = face->points[a], vb = face->points[b];
  int e = pairMapGet(&cut->edgeOf, va, vb);
  if (e < 0) return 0;
  const cutEdgeDef *entry = &cut->edges[e];
  corner->vertex = entry->v1 == vb ? entry->i1 : entry->i2;
  corner->a = a;
  corner->b = b;
  if (corner->vertex == cut->newIndex[vb])
    corner->t = 1;
  else
    corner->t = entry->v1 == va ? entry->t : 1 - entry->t;
  return 1;
}

static void addCut(planeCutDef *cut, int from, int to) {
  if (from == to || pairMapPut(&cut->cutSeen, from, to, cut->nbCuts) != cut->nbCuts) return;
  cut->cuts = (int *)reserve(cut->cuts, &cut->roomCuts, 2 * (cut->nbCuts + 1), sizeof(int));
  cut->cuts[2 * cut->nbCuts] = from;
  cut->cuts[2 * cut->nbCuts + 1] = to;
  cut->nbCuts++;
}

static cutCornerDef *nextCorner(planeCutDef *cut, int *count) {
  cut->corners = (cutCornerDef *)reserve(cut->corners, &cut->roomCorners, *count + 1, sizeof(cutCornerDef));
  return &cut->corners[(*count)++];
}

/* The face built from the corners of a cut: the source face's record with
   arrays for those corners, normals and texture positions interpolated at
   the crossings. */
static void buildCutFace(planeCutDef *cut, const face3dDef *face, int count) {
  cut->faces = (face3dDef *)reserve(cut->faces, &cut->roomFaces, cut->nbFaces + 1, sizeof(face3dDef));
  face3dDef *out = &cut->faces[cut->nbFaces++];
  faceAllocLike(out, face, count);
  const point3dDef *normals = cut->object->normals;
  int nbSource = cut->object->nbNormals;
  for (int k = 0; k < count; k++) {
    const cutCornerDef *c = &cut->corners[k];
    out->points[k] = c->vertex;
    if (out->texturePos) {
      const texturePosDef *ta = &face->texturePos[c->a], *tb = &face->texturePos[c->b];
      out->texturePos[k].u = (int)((float)ta->u + c->t * (float)(tb->u - ta->u));
      out->texturePos[k].v = (int)((float)ta->v + c->t * (float)(tb->v - ta->v));
    }
    if (!out->normals) continue;
    int na = face->normals[c->a], nb = face->normals[c->b];
    if (c->a == c->b || na == nb || na < 0 || nb < 0 || na >= nbSource || nb >= nbSource) {
      out->normals[k] = na;
      continue;
    }
    point3dDef blend;
    memset(&blend, 0, sizeof blend);
    vectorSub(&blend.local, &normals[nb].local, &normals[na].local);
    vectorScale(&blend.local, c->t);
    vectorAdd(&blend.local, &blend.local, &normals[na].local);
    vectorNorm(&blend.local);
    cut->normals = (point3dDef *)reserve(cut->normals, &cut->roomNormals, cut->nbNormals + 1, sizeof(point3dDef));
    cut->normals[cut->nbNormals] = blend;
    out->normals[k] = cut->nbNormals++;
  }
}

/* Step 3 for one face: its kept corners and crossings in order from its
   first front corner, with the cut line's pieces, as a new face. A kept
   corner that no edge gave an index (one only ever next to itself) gets
   one here. */
static void cutFace(planeCutDef *cut, const face3dDef *face) {
  int n = face->nbPoints, first = -1;
  for (int k = 0; k < n; k++) {
    int v = face->points[k];
    if (v < 0 || v >= cut->object->nbPoints) return;
    if (first < 0 && cut->side[v] == SIDE_FRONT) first = k;
  }
  if (first < 0) return;
  int count = 0, exit = -1, pendingExit = 0;
  for (int step = 0; step < n; step++) {
    int a = (first + step) % n, b = (a + 1) % n;
    int sa = cut->side[face->points[a]], sb = cut->side[face->points[b]];
    if (sa != SIDE_BACK) {
      cutCornerDef *c = nextCorner(cut, &count);
      c->vertex = keepVertex(cut, face->points[a]);
      c->a = c->b = a;
      c->t = 0;
      if (sb == SIDE_ON && sa == SIDE_ON) addCut(cut, c->vertex, keepVertex(cut, face->points[b]));
    }
    if (sa == SIDE_FRONT && sb == SIDE_BACK) {
      if (!crossing(cut, face, a, b, nextCorner(cut, &count))) return;
      exit = cut->corners[count - 1].vertex;
      pendingExit = 1;
    } else if (sa == SIDE_ON && sb == SIDE_BACK) {
      exit = keepVertex(cut, face->points[a]);
      pendingExit = 1;
    } else if (sa == SIDE_BACK && sb != SIDE_BACK) {
      int entry;
      if (sb == SIDE_FRONT) {
        /* the crossing is read from b's side: swap the roles of the ends */
        cutCornerDef *c = nextCorner(cut, &count);
        if (!crossing(cut, face, b, a, c)) return;
        c->a = a;
        c->b = b;
        c->t = 1 - c->t;
        entry = c->vertex;
      } else {
        entry = keepVertex(cut, face->points[b]);
      }
      if (pendingExit) addCut(cut, exit, entry);
      pendingExit = 0;
    }
  }
  if (count >= 3) buildCutFace(cut, face, count);
}

/* Two unit axes of the plane with this normal; with the normal they make a
   right-handed frame, so a loop running counter-clockwise in (u, w) runs
   counter-clockwise seen from the normal's side. */
static void planeAxes(const vector3d *normal, vector3d *u, vector3d *w) {
  vectorOrtho(normal, u);
  vectorNorm(u);
  vectorCross(w, normal, u);
  vectorNorm(w);
}

/* The closed loops of the cut line, vertex after vertex, loop after loop. */
typedef struct {
  int *vertices;
  int nbVertices;
  int *ends; /* where each loop ends in vertices */
  int nbLoops;
} cutLoopsDef;

/* The cap faces over the loops, facing away from the kept part: each loop
   flattened in the plane and directed by the shapes' rule (counter-clockwise
   inside an even number of the other loops, clockwise as a hole inside an
   odd number), then every outline filled with its holes bridged in, as
   shapes become faces. Returns a new array of the faces (count in *nbCaps). */
static face3dDef *capLoops(planeCutDef *cut, cutLoopsDef *loops, int *nbCaps) {
  vector3d u, w;
  planeAxes(&cut->plane->normal.local, &u, &w);
  shape2dDef *rule = newShape2d();
  polygon2dArrayDef *flat = newPolygon2dArray();
  flat->nbPolygons = loops->nbLoops;
  flat->polygons = (polygon2dDef *)gMallocArray(loops->nbLoops, sizeof(polygon2dDef));
  for (int l = 0, first = 0; l < loops->nbLoops; first = loops->ends[l++]) {
    polygon2dDef *polygon = &flat->polygons[l];
    polygon->nbPoints = loops->ends[l] - first;
    polygon->points = (point2dDef *)gMallocArray(polygon->nbPoints, sizeof(point2dDef));
    for (int k = 0; k < polygon->nbPoints; k++) {
      const vector3d *p = &cut->vertices[loops->vertices[first + k]].local;
      polygon->points[k].x = vectorDot(p, &u);
      polygon->points[k].y = vectorDot(p, &w);
    }
    shape2dAdd(rule, curve2dFromPolygon2d(polygon, 1, 0));
  }
  /* the loop turned round where the rule turned its curve */
  for (int l = 0, first = 0; l < loops->nbLoops; first = loops->ends[l++]) {
    polygon2dDef *polygon = &flat->polygons[l];
    vector3d area;
    polygon2dNormal(polygon, &area);
    if ((area.z >= 0.0f) == (rule->curves[l]->orientation == 0)) continue;
    for (int a = 0, b = polygon->nbPoints - 1; a < b; a++, b--) {
      point2dDef p = polygon->points[a];
      polygon->points[a] = polygon->points[b];
      polygon->points[b] = p;
      int v = loops->vertices[first + a];
      loops->vertices[first + a] = loops->vertices[first + b];
      loops->vertices[first + b] = v;
    }
  }
  freeShape2d(rule);
  obj3dDef *filled = polygonsToFacesObj(flat);
  *nbCaps = filled ? filled->nbFaces : 0;
  if (*nbCaps == 0) {
    if (filled) freeObj3d(filled);
    return NULL;
  }
  /* faces facing -z in (u, w) face away from the normal, out of the kept part */
  const face3dDef *model = &cut->object->faces[0];
  face3dDef *caps = (face3dDef *)gMallocArray(*nbCaps, sizeof(face3dDef));
  for (int c = 0; c < *nbCaps; c++) {
    face3dDef *cap = &caps[c];
    face3dDef *defaults = newFace3d(1);
    *cap = *defaults;
    gFree(defaults);
    cap->normal = model->normal;
    cap->D = model->D;
    cap->ambient = model->ambient;
    cap->diffuse = model->diffuse;
    cap->thirdLevel = model->thirdLevel;
    cap->red = model->red;
    cap->green = model->green;
    cap->blue = model->blue;
    cap->color = model->color;
    cap->material = model->material;
    cap->nbPoints = filled->faces[c].nbPoints;
    cap->points = (int *)gMallocArray(cap->nbPoints, sizeof(int));
    for (int k = 0; k < cap->nbPoints; k++) cap->points[k] = loops->vertices[filled->faces[c].points[k]];
  }
  freeObj3d(filled);
  return caps;
}

/* The cut line's pieces at each of the cut's vertices. */
static void cutAdjacency(const planeCutDef *cut, adjacencyDef *around) {
  around->nbNodes = cut->nbVertices;
  around->start = (int *)gMallocArray((cut->nbVertices + 1), sizeof(int));
  memset(around->start, 0, sizeof(int) * (size_t)(cut->nbVertices + 1));
  for (int i = 0; i < 2 * cut->nbCuts; i++) around->start[cut->cuts[i]]++;
  int total = 0;
  for (int v = 0; v < cut->nbVertices; v++) {
    int c = around->start[v];
    around->start[v] = total;
    total += c;
  }
  around->start[cut->nbVertices] = total;
  around->items = (int *)gMallocArray(total, sizeof(int));
  workArray<int> fill(cut->nbVertices + 1);
  memcpy(fill.get(), around->start, sizeof(int) * (size_t)(cut->nbVertices + 1));
  for (int s = 0; s < cut->nbCuts; s++) {
    around->items[fill[cut->cuts[2 * s]]++] = s;
    around->items[fill[cut->cuts[2 * s + 1]]++] = s;
  }
}

/* Step 4: the cut line's pieces chained into closed loops, and the caps over
   them. Returns a new array of the caps (count in *nbCaps). */
static face3dDef *makeCaps(planeCutDef *cut, int *nbCaps) {
  *nbCaps = 0;
  if (cut->nbCuts == 0 || cut->object->nbFaces <= 0) return NULL;
  adjacencyDef around;
  cutAdjacency(cut, &around);

  workArray<char> used(cut->nbCuts);
  used.fill(0);
  /* every piece is in at most one loop, every loop has a piece per vertex */
  workArray<int> loopVertices(cut->nbCuts + 1), loopEnds(cut->nbCuts + 1);
  cutLoopsDef loops;
  loops.vertices = loopVertices.get();
  loops.ends = loopEnds.get();
  loops.nbVertices = loops.nbLoops = 0;
  int low = 0, high = cut->nbCuts - 1;
  for (int search = 0;; search++) {
    /* the remaining pieces are taken in alternating order, search by search */
    int forward = search % 2 == 0;
    while (low <= high && used[low]) low++;
    while (high >= low && used[high]) high--;
    if (low > high) break;
    int start = forward ? low : high;
    used[start] = 1;
    int *loop = loops.vertices + loops.nbVertices;
    int a = cut->cuts[2 * start], current = cut->cuts[2 * start + 1], length = 0, closed = 0;
    loop[length++] = a;
    while (loops.nbVertices + length <= cut->nbCuts) {
      if (current == a) {
        closed = 1;
        break;
      }
      loop[length++] = current;
      int pick = -1;
      for (int k = around.start[current]; k < around.start[current + 1]; k++) {
        int s = around.items[k];
        if (!used[s] && (pick < 0 || (forward ? s < pick : s > pick))) pick = s;
      }
      if (pick < 0) break;
      used[pick] = 1;
      current = cut->cuts[2 * pick] == current ? cut->cuts[2 * pick + 1] : cut->cuts[2 * pick];
    }
    /* a chain that does not close makes no cap; the others still do */
    if (!closed || length < 3) continue;
    loops.nbVertices += length;
    loops.ends[loops.nbLoops++] = loops.nbVertices;
  }
  freeAdjacency(&around);
  return loops.nbLoops > 0 ? capLoops(cut, &loops, nbCaps) : NULL;
}

static void freePlaneCut(planeCutDef *cut) {
  void *blocks[] = {cut->side,  cut->newIndex, cut->vertices, cut->normals,
                    cut->edges, cut->cuts,     cut->faces,    cut->corners};
  for (size_t i = 0; i < sizeof blocks / sizeof blocks[0]; i++)
    if (blocks[i]) gFree(blocks[i]);
  pairMapFree(&cut->edgeOf);
  pairMapFree(&cut->cutSeen);
}

/* The cut; listed (one flag per edge of the mesh) restricts the cutting to
   the flagged edges, none cuts every edge. */
static obj3dDef *planeCut(const obj3dDef *object, const plane3dDef *plane, const char *listed) {
  planeCutDef cut;
  memset(&cut, 0, sizeof cut);
  cut.object = object;
  cut.plane = plane;
  int nV = object->nbPoints;
  cut.side = (signed char *)gMalloc(nV + 1);
  cut.newIndex = (int *)gMallocArray((nV + 1), sizeof(int));
  for (int v = 0; v < nV; v++) {
    cut.side[v] = (signed char)sideOf(&object->points[v].local, plane);
    cut.newIndex[v] = -1;
  }
  pairMapInit(&cut.edgeOf, object->nbSegments + 16);
  pairMapInit(&cut.cutSeen, 64);
  if (object->nbNormals > 0 && object->normals) {
    cut.normals = (point3dDef *)reserve(NULL, &cut.roomNormals, object->nbNormals, sizeof(point3dDef));
    memcpy(cut.normals, object->normals, sizeof(point3dDef) * (size_t)object->nbNormals);
    cut.nbNormals = object->nbNormals;
  }

  for (int pass = 0; pass < (listed ? 2 : 1); pass++)
    for (int s = 0; s < object->nbSegments; s++)
      if (!listed || listed[s] == (pass == 0))
        cutEdge(&cut, object->segments[s].p1, object->segments[s].p2, !listed || pass == 0);
  /* Face edges the edge list lacks (a stale list) are edges all the same.
     Only a side that would need an entry or a new index is looked at: a
     side from front to back is read by the face walk, whether it is cut or
     (in a restricted cut) kept whole. */
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    for (int k = 0; k < face->nbPoints; k++) {
      int a = face->points[k], b = face->points[(k + 1) % face->nbPoints];
      if (a < 0 || b < 0 || a >= nV || b >= nV) continue;
      int missing = cut.side[a] * cut.side[b] == -1 || (listed ? cut.newIndex[a] < 0 || cut.newIndex[b] < 0
                                                               : (cut.side[a] != SIDE_BACK && cut.newIndex[a] < 0) ||
                                                                     (cut.side[b] != SIDE_BACK && cut.newIndex[b] < 0));
      if (missing) cutEdge(&cut, a, b, !listed);
    }
  }
  for (int f = 0; f < object->nbFaces; f++) cutFace(&cut, &object->faces[f]);
  int nbCaps;
  face3dDef *caps = makeCaps(&cut, &nbCaps);

  obj3dDef *result = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(result, 0, sizeof(obj3dDef));
  result->nbPoints = cut.nbVertices;
  result->points = cut.vertices;
  cut.vertices = NULL;
  result->nbNormals = cut.nbNormals;
  result->normals = cut.nbNormals > 0 ? cut.normals : NULL;
  if (result->normals) cut.normals = NULL;
  if (object->nbTextures > 0 && object->textures) {
    result->nbTextures = object->nbTextures;
    result->textures = (midmapDef **)gMallocArray(object->nbTextures, sizeof(midmapDef *));
    memcpy(result->textures, object->textures, sizeof(midmapDef *) * (size_t)object->nbTextures);
  }
  result->nbFaces = nbCaps + cut.nbFaces;
  result->faces = newFace3d(result->nbFaces);
  for (int c = 0; c < nbCaps; c++) result->faces[c] = caps[nbCaps - 1 - c];
  for (int f = 0; f < cut.nbFaces; f++) result->faces[nbCaps + f] = cut.faces[cut.nbFaces - 1 - f];
  if (caps) gFree(caps);
  freePlaneCut(&cut);

  initObj3d(result);
  initSegObj3d(result, NULL);
  for (int c = nbCaps - 1; c >= 0; c--) concaveFaceToConvexFaces(result, c);
  return result;
}

obj3dDef *obj3dPlaneCut(const obj3dDef *object, const plane3dDef *plane) {
  if (!object || !plane) return NULL;
  return planeCut(object, plane, NULL);
}

obj3dDef *segListPlaneCut(const obj3dDef *object, listDef *edges, const plane3dDef *plane) {
  if (!object || !plane) return NULL;
  char *listed = (char *)gMalloc(object->nbSegments + 1);
  memset(listed, 0, (size_t)object->nbSegments + 1);
  for (listDef *node = edges; node; node = node->next) {
    const segmentDef *edge = (const segmentDef *)node->element;
    if (object->segments && edge >= object->segments && edge < object->segments + object->nbSegments)
      listed[edge - object->segments] = 1;
  }
  obj3dDef *result = planeCut(object, plane, listed);
  gFree(listed);
  return result;
}

listDef *planeSegList(const obj3dDef *object, const plane3dDef *plane, listDef *vertices) {
  if (!object || !plane || !vertices) return NULL;
  int nV = object->nbPoints;
  workArray<char> state(nV + 1); /* 1 waiting, 2 visited */
  state.fill(0);
  workArray<char> gathered(object->nbSegments + 1);
  gathered.fill(0);
  listDef *waiting = NULL, *result = NULL;
  for (listDef *node = vertices; node; node = node->next) {
    int v = elemToInt(node->element);
    if (v < 0 || v >= nV || state[v]) continue;
    state[v] = 1;
    addElem(&waiting, intToElem(v));
  }
  adjacencyDef around;
  vertexSegmentsAdjacency(object, &around);
  while (waiting) {
    int v = elemToInt(rmNthElem(&waiting, 0));
    state[v] = 2;
    for (int k = around.start[v]; k < around.start[v + 1]; k++) {
      int s = around.items[k];
      if (gathered[s]) continue;
      gathered[s] = 1;
      segmentDef *edge = &object->segments[s];
      addElem(&result, edge);
      int far = edge->p1 == v ? edge->p2 : edge->p1;
      if (far < 0 || far >= nV || state[far] || sideOf(&object->points[far].local, plane) == SIDE_FRONT) continue;
      state[far] = 1;
      addElem(&waiting, intToElem(far));
    }
  }
  freeAdjacency(&around);
  return result;
}

static int inFront(const obj3dDef *object, int v, const plane3dDef *plane) {
  return vectorDot(&plane->normal.local, &object->points[v].local) - plane->d > 0;
}

listDef *verticesInsidePlane(const obj3dDef *object, const plane3dDef *plane) {
  listDef *list = NULL;
  if (!object || !plane) return NULL;
  for (int v = 0; v < object->nbPoints; v++)
    if (inFront(object, v, plane)) addElem(&list, intToElem(v));
  return list;
}

listDef *verticesInsidePlaneList(const obj3dDef *object, listDef *planes) {
  if (!object || !planes) return NULL;
  listDef *inside = verticesInsidePlane(object, (const plane3dDef *)planes->element);
  for (listDef *node = planes->next; node && inside; node = node->next) {
    const plane3dDef *plane = (const plane3dDef *)node->element;
    for (listDef **at = &inside; *at;)
      if (inFront(object, elemToInt((*at)->element), plane))
        at = &(*at)->next;
      else
        rmNthElem(at, 0);
  }
  return inside;
}

int planeThrough3Points(const vector3d *p0, const vector3d *p1, const vector3d *p2, plane3dDef *plane) {
  vector3d a, b;
  vectorSub(&a, p0, p1);
  vectorSub(&b, p0, p2);
  vectorCross(&plane->normal.local, &a, &b);
  if (vectorLen(&plane->normal.local) < 0.001f) return 0;
  vectorNorm(&plane->normal.local);
  plane->d = vectorDot(&plane->normal.local, p0);
  return 1;
}

/* The point stands n . p - d in front of the plane (n . p = d on it), so
   it moves back that far along the normal. Moving it by n . p + d would
   land it on the plane only for d = 0: the step for planes written
   n . p + d = 0, which ours are not. */
vector3d *projectPoint(vector3d *p, const plane3dDef *plane) {
  vector3d step = plane->normal.local;
  vectorScale(&step, vectorDot(&plane->normal.local, p) - plane->d);
  return vectorSub(p, p, &step);
}

int pointsTo2dViewCoord(int count, point3dDef *points, const vector3d *normal) {
  vector3d u, w;
  planeAxes(normal, &u, &w);
  for (int i = 0; i < count; i++) {
    points[i].view.x = vectorDot(&points[i].local, &u);
    points[i].view.y = vectorDot(&points[i].local, &w);
  }
  return count;
}
