/* The refresh routines of the main window (Info text, derived meshes of mirrored and subdivision objects, object list
 * and views, panels) and the view layout commands of the Views menu. */
#include "modredraw.h"

#include <stdio.h>
#include <string.h>

#include "3dtools.h"
#include "3deddraw.h"
#include "action3d.h"
#include "animwin.h"
#include "modcmd.h"
#include "morph3d.h"
#include "params3d.h"
#include "subdiv3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

void modeler3dEdit(int unused, const char *text) {
  (void)unused;
  if (text) strFormatBounded(win3d.info, WIN3D_INFO_SIZE, "%s", text);
  if (win3d.window.isOpen) {
    textDef *t = &win3d.infoText;
    setDrawWindow(win3d.window.id);
    setColor(grLightGrey);
    putRectangle(t->x, t->y, t->x + t->width, t->y + t->height);
    objDraw(t);
  }
  win3dUpdateParams();
}

int modeler3dUpdate(void) {
  modeler3dEdit(1, NULL);
  modeler3dRedraw();
  animWinRefresh();
  return win3dSetParams();
}

/* --- after every command --- */

/* What the panels, the Info box, the object list and the views follow,
   summed up: the action, the selection (its kind and entries) and the
   scene's objects with their sizes. A drag that moves what is selected
   changes none of it; adding, deleting, undoing, loading or choosing
   does. */
static uint32_t ptrBits(const void *p) {
  uint64_t u = (uint64_t)(uintptr_t)p;
  return (uint32_t)(u ^ (u >> 32));
}

static uint64_t followedFingerprint(void) {
  uint64_t h = 0xcbf29ce484222325ull;
  h = (h ^ (uint32_t)edit3d.action) * 0x100000001b3ull;
  h = (h ^ (uint32_t)edit3d.selectKind) * 0x100000001b3ull;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    const selected3dDef *e = (const selected3dDef *)l->element;
    const void *parts[] = {e->obj, e->face, e->bone, e->shape, e->curve, e->light, e->camera};
    for (const void *part : parts) h = (h ^ ptrBits(part)) * 0x100000001b3ull;
    h = (h ^ (uint32_t)e->index) * 0x100000001b3ull;
  }
  h = (h ^ 0xFFFFFFFFu) * 0x100000001b3ull;
  for (listDef *l = edit3d.objects; l; l = l->next) {
    const editObj3dDef *obj = (const editObj3dDef *)l->element;
    h = (h ^ ptrBits(obj)) * 0x100000001b3ull;
    h = (h ^ (uint32_t)obj->mesh.nbPoints) * 0x100000001b3ull;
    h = (h ^ (uint32_t)obj->mesh.nbFaces) * 0x100000001b3ull;
  }
  return h;
}

static uint64_t lastFollowed = 0;

void modeler3dCommandStart(void) { lastFollowed = followedFingerprint(); }

void modeler3dCommandEnded(int windowId) {
  if (!win3d.window.isOpen) return;
  uint64_t now = followedFingerprint();
  if (now == lastFollowed) return;
  lastFollowed = now;
  /* the Info box spoke of the scene as it was */
  win3d.info[0] = 0;
  modeler3dUpdate();
  /* the served window draws on as before */
  if (windowId != win3d.window.id) setDrawWindow(windowId);
}

/* --- derived meshes --- */

/* Kinds with a derived mesh: mirrored (64), subdivision control (19) and
   both (65). */
#define KIND_SDS 19
#define KIND_MIRROR 64
#define KIND_MIRROR_SDS 65

/* The fingerprint of what a derived mesh is made from: the kind, the
   level, the mirror's parameters, the cage's vertices (position, weight),
   faces (corners) and edges (ends, weight). Four independent multiply-xor
   lanes over 32-bit words, so that the redraw of an unchanged object costs
   a small part of one subdivision pass. */
#define FP_PRIME 0x100000001b3ull

static inline uint64_t fpMix(uint64_t lane, uint32_t word) { return (lane ^ word) * FP_PRIME; }

static inline uint32_t fpBits(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

static uint64_t derivedFingerprint(const editObj3dDef *obj) {
  const csg3dDef *c = &obj->csg3d;
  const obj3dDef *m = &obj->mesh;
  uint64_t l0 = 0xcbf29ce484222325ull, l1 = l0 ^ 1, l2 = l0 ^ 2, l3 = l0 ^ 3;
  l0 = fpMix(l0, (uint32_t)c->id);
  l1 = fpMix(l1, (uint32_t)c->intParams[0]);
  l2 = fpMix(l2, (uint32_t)c->intParams[13]);
  l3 = fpMix(l3, (uint32_t)c->intParams[14]);
  l0 = fpMix(l0, (uint32_t)c->intParams[15]);
  l1 = fpMix(l1, fpBits(c->floatParams[15]));
  l2 = fpMix(l2, (uint32_t)m->nbPoints);
  l3 = fpMix(l3, (uint32_t)m->nbFaces);
  l0 = fpMix(l0, (uint32_t)m->nbSegments);
  for (int i = 0; i < m->nbPoints; i++) {
    const point3dDef *p = &m->points[i];
    l0 = fpMix(l0, fpBits(p->local.x));
    l1 = fpMix(l1, fpBits(p->local.y));
    l2 = fpMix(l2, fpBits(p->local.z));
    l3 = fpMix(l3, p->weight);
  }
  for (int i = 0; i < m->nbFaces; i++) {
    const face3dDef *face = &m->faces[i];
    int n = face->points ? face->nbPoints : 0;
    l0 = fpMix(l0, (uint32_t)face->nbPoints);
    int k = 0;
    for (; k + 3 <= n; k += 3) {
      l1 = fpMix(l1, (uint32_t)face->points[k]);
      l2 = fpMix(l2, (uint32_t)face->points[k + 1]);
      l3 = fpMix(l3, (uint32_t)face->points[k + 2]);
    }
    for (; k < n; k++) l0 = fpMix(l0, (uint32_t)face->points[k]);
  }
  for (int i = 0; i < m->nbSegments; i++) {
    const segmentDef *s = &m->segments[i];
    l1 = fpMix(l1, (uint32_t)s->p1);
    l2 = fpMix(l2, (uint32_t)s->p2);
    l3 = fpMix(l3, s->weight);
  }
  return fpMix(fpMix(fpMix(l0, (uint32_t)(l1 >> 32) ^ (uint32_t)l1), (uint32_t)(l2 >> 32) ^ (uint32_t)l2),
               (uint32_t)(l3 >> 32) ^ (uint32_t)l3) ^
         l1 ^ (l2 << 1) ^ (l3 << 2);
}

/* The fingerprint of each object's derived mesh as built. Entries of
   objects no longer in the scene are dropped at every redraw. */
typedef struct {
  const editObj3dDef *obj;
  const obj3dDef *derived;
  uint64_t fingerprint;
} derivedCacheDef;

static derivedCacheDef *cache = NULL;
static int cacheCount = 0, cacheSize = 0;

static derivedCacheDef *cacheOf(const editObj3dDef *obj) {
  for (int i = 0; i < cacheCount; i++)
    if (cache[i].obj == obj) return &cache[i];
  return NULL;
}

static void cacheStore(const editObj3dDef *obj, uint64_t fingerprint) {
  derivedCacheDef *entry = cacheOf(obj);
  if (!entry) {
    if (cacheCount == cacheSize) {
      cacheSize = cacheSize ? 2 * cacheSize : 16;
      cache = (derivedCacheDef *)gReallocArray(cache, cacheSize, sizeof(derivedCacheDef));
    }
    entry = &cache[cacheCount++];
  }
  entry->obj = obj;
  entry->derived = obj->derivedMesh;
  entry->fingerprint = fingerprint;
}

/* Keeps the entries of the objects in the scene; frees the table when
   none is left. */
static void cachePrune(void) {
  int kept = 0;
  for (int i = 0; i < cacheCount; i++) {
    int found = 0;
    for (listDef *node = edit3d.objects; node && !found; node = node->next) found = node->element == cache[i].obj;
    if (found) cache[kept++] = cache[i];
  }
  cacheCount = kept;
  if (!cacheCount && cache) {
    gFree(cache);
    cache = NULL;
    cacheSize = 0;
  }
}

/* Every face holds its own index: the control-face index that mirrored and
   subdivided copies keep. */
static void markControlFaces(obj3dDef *mesh) {
  for (int i = 0; i < mesh->nbFaces; i++) mesh->faces[i].faceWord = (uint32_t)i;
}

void modeler3dForgetDerived(void) {
  if (cache) gFree(cache);
  cache = NULL;
  cacheCount = cacheSize = 0;
}

/* The mesh and its reflection in the plane through the three vertices
   named by intParams 13 to 15; null when they name no plane of the mesh
   (the control mesh is shown then). */
static obj3dDef *mirrorMesh(editObj3dDef *obj) {
  plane3dDef plane;
  if (!modeler3dMirorPlane(obj, &plane)) return NULL;
  markControlFaces(&obj->mesh);
  obj3dDef *mirrored = mirorObj3d(&obj->mesh, &plane, obj->csg3d.floatParams[15]);
  if (mirrored) initSegObj3d(mirrored, NULL);
  return mirrored;
}

/* The derived mesh made anew from the object's parameters. */
static obj3dDef *buildDerived(editObj3dDef *obj) {
  int kind = obj->csg3d.id;
  obj3dDef *mirrored = kind == KIND_MIRROR || kind == KIND_MIRROR_SDS ? mirrorMesh(obj) : NULL;
  if (kind == KIND_MIRROR) return mirrored;
  obj3dDef *base = mirrored;
  if (kind == KIND_SDS || !base) {
    markControlFaces(&obj->mesh);
    base = &obj->mesh;
  }
  obj3dDef *result = obj3dSubdivisionSurface(base);
  if (mirrored) freeObj3d(mirrored);
  for (int pass = 1; result && pass < obj->csg3d.intParams[0]; pass++) {
    obj3dDef *next = obj3dSubdivisionSurface(result);
    freeObj3d(result);
    result = next;
  }
  return result;
}

int modeler3dUpdateDerived(editObj3dDef *obj) {
  int kind = obj->csg3d.id;
  if (!obj->visible || (kind != KIND_SDS && kind != KIND_MIRROR && kind != KIND_MIRROR_SDS)) return 0;
  uint64_t fingerprint = derivedFingerprint(obj);
  derivedCacheDef *entry = cacheOf(obj);
  if (entry && obj->derivedMesh && entry->derived == obj->derivedMesh && entry->fingerprint == fingerprint) return 0;
  freeObj3d(obj->derivedMesh);
  obj->derivedMesh = buildDerived(obj);
  cacheStore(obj, fingerprint);
  return 1;
}

win3dDef *modeler3dRedraw(void) {
  if (edit3d.action == actionMorph && edit3d.morphObj) {
    obj3dMorphReset(&edit3d.morphObj->mesh);
    if (edit3d.morphTarget) obj3dMorph(&edit3d.morphObj->mesh, edit3d.morphTarget, 1.0f);
  }
  for (listDef *node = edit3d.objects; node; node = node->next) modeler3dUpdateDerived((editObj3dDef *)node->element);
  cachePrune();
  if (win3d.window.isOpen) {
    objDraw(&win3d.objList);
    for (int v = 0; v < win3d.nbViews && v < WIN3D_NB_VIEWS; v++) objDraw(&win3d.views[v]);
  }
  return &win3d;
}

/* --- layouts --- */

/* Views shown and layout code; views 2 to 4 registered only while shown;
   the window laid out again, redrawn, the focus on view 1. */
static int setLayout(int nbViews, int layout) {
  win3d.nbViews = nbViews;
  win3d.layout = layout;
  for (int v = 1; v < WIN3D_NB_VIEWS; v++) {
    delObject(&win3d.window, &win3d.views[v]);
    if (v < nbViews) addObject(&win3d.window, &win3d.views[v]);
  }
  if (win3d.window.isOpen) {
    setDrawWindow(win3d.window.id);
    /* the size a resize of the window reports, so that the layout is the
       same whether the user resized the window or chose a layout */
    win3dResize(getMaxX(), getMaxY());
    mainRedraw(win3d.window.id, 1);
    setFocus(&win3d.window, &win3d.views[0]);
  }
  ed3dFocusView = &win3d.views[0];
  return 1;
}

int modeler1ViewCallback(grObjDef *object) {
  (void)object;
  return setLayout(1, 0);
}

int modeler2VertViewCallback(grObjDef *object) {
  (void)object;
  return setLayout(2, 1);
}

int modeler2HorizViewCallback(grObjDef *object) {
  (void)object;
  return setLayout(2, 2);
}

int modeler3VertViewCallback(grObjDef *object) {
  (void)object;
  return setLayout(3, 3);
}

int modeler3HorizViewCallback(grObjDef *object) {
  (void)object;
  return setLayout(3, 4);
}

int modeler4ViewCallback(grObjDef *object) {
  (void)object;
  return setLayout(4, 5);
}

int modeler4StdViewCallback(grObjDef *object) {
  modeler4ViewCallback(object);
  win3dStandardViews(ED3D_FLAT, 1);
  if (win3d.window.isOpen) mainRedraw(win3d.window.id, 1);
  return 1;
}
