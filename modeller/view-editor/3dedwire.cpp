/* The drawing of a 3D view: scrollbars, the scene in its draw type, grid, lights, cameras, boxes, selection marks,
 * overlays, origin, axes gizmo and status text. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3deddraw.h"
#include "3dface.h"
#include "3dproject.h"
#include "3drender.h"
#include "3dvertex.h"
#include "action3d.h"
#include "color.h"
#include "grframe.h"
#include "grscroll.h"
#include "morph3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* --- markers --- */

void putBox(int x, int y, int c) {
  // c is the half side: with c = 2 around (10, 10) the corners are (8, 8) and (12, 12). The lines
  // go straight to the window, so pending batched lines must be flushed first; batchBox is the
  // batched twin.
  putLine(x - c, y - c, x + c, y - c);
  putLine(x + c, y - c, x + c, y + c);
  putLine(x + c, y + c, x - c, y + c);
  putLine(x - c, y + c, x - c, y - c);
}

void putStar(int x, int y, int c) {
  putLine(x - c, y - c, x + c, y + c);
  putLine(x - c, y + c, x + c, y - c);
  putLine(x - c, y, x + c, y);
  putLine(x, y - c, x, y + c);
}

// Inverting a pixel twice restores it, so the sides must not share corners. Each side stops one
// pixel short of the next one's start: with c = 2 there are four sides of 4 pixels, 16 in all, and
// each corner is inverted once. A size of zero or less inverts the single pixel (x, y). A second
// call with the same values takes the box off again.
void xorBox(int x, int y, int c) {
  if (c <= 0) {
    xorLine(x, y, x, y);
    return;
  }
  xorLine(x - c, y - c, x + c - 1, y - c);
  xorLine(x + c, y - c, x + c, y + c - 1);
  xorLine(x + c, y + c, x - c + 1, y + c);
  xorLine(x - c, y + c, x - c, y - c + 1);
}

// The same call made twice removes the star, as the strokes invert the same pixels again.
void xorStar(int x, int y, int c) {
  xorLine(x - c, y - c, x + c, y + c);
  xorLine(x - c, y + c, x + c, y - c);
  xorLine(x - c, y, x + c, y);
  xorLine(x, y - c, x, y + c);
}

// Both barbs start at the tip, go back half the line's length and aside by a quarter of it. For a
// line from (0, 0) to (40, 0) they end at (20, 10) and (20, -10). A line of no length has no
// direction and gets no head.
void ed3ddrawArrowHead(int x0, int y0, int x, int y) {
  int dx = x - x0, dy = y - y0;
  if (dx == 0 && dy == 0) return;
  putLine(x, y, x - (dy >> 2) - (dx >> 1), y + (dx >> 2) - (dy >> 1));
  putLine(x, y, x + (dy >> 2) - (dx >> 1), y - (dx >> 2) - (dy >> 1));
}

/* The marker pixel of a projected point: the offset truncated, then the
   integer centre added. */
static void markerPixel(const ed3dViewMapDef *map, const point3dDef *p, int *x, int *y) {
  *x = map->cx + ed3ddrawPixel((map->ox + p->view.x) * map->zoom);
  *y = map->cy - ed3ddrawPixel((map->oy + p->view.y) * map->zoom);
}

/* A world point projected with the view's scale, as a marker pixel. */
static void worldMarker(grObjDef *view, const ed3dViewMapDef *map, const vector3d *w, float scale, int *x, int *y) {
  // The record is cleared first because just its local position is filled here; the projected
  // position then comes back in p.view.
  point3dDef p;
  memset(&p, 0, sizeof p);
  p.local = *w;
  ed3ddrawPointCoord(view, &p, scale);
  markerPixel(map, &p, x, y);
}

/* A world point projected with the view's scale, as an object-drawer
   pixel (whole sum truncated). */
static void worldPixel(grObjDef *view, const vector3d *w, float scale, int *x, int *y) {
  point3dDef p;
  memset(&p, 0, sizeof p);
  p.local = *w;
  ed3ddrawPointCoord(view, &p, scale);
  ed3ddrawPointPixel(view, &p, x, y);
}

/* --- the wire drawers --- */

/* The white light of wire projections; its position is the view camera's
   direction record. */
static light3dDef wireLight(const edit3dDef *edit) {
  light3dDef light;
  memset(&light, 0, sizeof light);
  light.position = edit->viewCamera.direction;
  light.intensity = 1.0f;
  light.red = light.green = light.blue = 255;
  light.fallOffStart = -1.0f;
  return light;
}

// The result lands in the view fields of the mesh's own points, so a mesh holds the projection of
// one view at a time. The drawing call, ed3ddrawPutAllObj or ed3ddrawPutVisibleObj, must follow
// before the mesh is projected for something else.
void ed3ddrawProjectWire(const ed3dDrawDef *draw, obj3dDef *mesh, const matrix3d *localToView) {
  light3dDef light = wireLight(draw->edit);
  object3dToView(mesh, localToView);
  if (draw->isoView)
    projectIsoObject3d(mesh, &light);
  else
    projectObject3d(mesh, &light);
}

// Two separate flags are at work: hidden takes a face out of the display, visible says that it is
// turned towards the viewer. Both tests accept null, since an edge may lack one of its two faces.
static int faceShown(const face3dDef *face) { return face && !face->hidden; }
static int faceFacing(const face3dDef *face) { return face && face->visible; }
/* An edge faces the viewer, or is shown, through either of its faces. */
static int edgeFacing(const segmentDef *s) { return faceFacing(s->face1) || faceFacing(s->face2); }
static int edgeShown(const segmentDef *s) { return faceShown(s->face1) || faceShown(s->face2); }

/* The first selection entry whose object's own mesh is this mesh. */
static selected3dDef *selectionOf(const edit3dDef *edit, const obj3dDef *mesh) {
  // Meshes are matched by address, and just with the object's own mesh. A derived mesh or the
  // guide's mesh finds no entry here and is therefore drawn in the unselected colours, even when
  // its object is selected.
  for (listDef *node = edit->selection; node; node = node->next) {
    selected3dDef *entry = (selected3dDef *)node->element;
    if (entry->obj && &entry->obj->mesh == mesh) return entry;
  }
  return NULL;
}

// Marks belong to the first entry's object alone: when the selection spans several objects, the
// meshes of the others get selected colours through selectionOf but no marks.
static int firstEntryOwns(const edit3dDef *edit, const obj3dDef *mesh) {
  if (!edit->selection) return 0;
  const selected3dDef *first = (const selected3dDef *)edit->selection->element;
  return first->obj && &first->obj->mesh == mesh;
}

/* The projected points become float pixels in place. */
static void toPixels(const ed3dViewMapDef *map, obj3dDef *mesh) {
  // This may run once per projection: a second pass would treat pixels as projected units and map
  // them again. With cx = 200, cy = 150, no offset and zoom 2, the projected point (30, 30)
  // becomes (260, 90); y is subtracted because rows grow downwards.
  float cx = (float)map->cx, cy = (float)map->cy;
  for (int i = 0; i < mesh->nbPoints; i++) {
    vector3d *v = &mesh->points[i].view;
    v->x = cx + (map->ox + v->x) * map->zoom;
    v->y = cy - (map->oy + v->y) * map->zoom;
  }
}

static inline int px(float v) { return ed3ddrawPixel(v); }

/* The edges of a mesh go to the window in batches, under one lock each;
   the batch is flushed before any other drawing call. */
#define ED3D_LINE_BATCH 2048
// Four ints per line: x1, y1, x2, y2. The batch is shared by the drawers here and stores no
// colour, so the lines take the colour set when they are flushed; flush before calling setColor
// for something else.
static int lineBatch[ED3D_LINE_BATCH * 4];
static int lineBatchCount;

// Callers flush without checking for content, so the count handed to putLines may be 0.
static void flushLines(void) {
  putLines(lineBatch, lineBatchCount);
  lineBatchCount = 0;
}

static void batchLine(int x1, int y1, int x2, int y2) {
  // The full batch is emptied before the new line is stored, so the index stays within 0..2047 and
  // a mesh of any size can be drawn.
  if (lineBatchCount == ED3D_LINE_BATCH) flushLines();
  int *line = &lineBatch[lineBatchCount++ * 4];
  line[0] = x1;
  line[1] = y1;
  line[2] = x2;
  line[3] = y2;
}

/* A vertex marker (as putBox) into the batch. */
static void batchBox(int x, int y, int c) {
  // One marker takes four entries, so a batch holds 512 of them.
  batchLine(x - c, y - c, x + c, y - c);
  batchLine(x + c, y - c, x + c, y + c);
  batchLine(x + c, y + c, x - c, y + c);
  batchLine(x - c, y + c, x - c, y - c);
}

// The caller must have checked the edge with segmentValid and turned the points into pixels;
// neither is tested here.
static void segmentLine(const obj3dDef *mesh, const segmentDef *s) {
  const vector3d *a = &mesh->points[s->p1].view, *b = &mesh->points[s->p2].view;
  batchLine(px(a->x), px(a->y), px(b->x), px(b->y));
}

static int segmentValid(const obj3dDef *mesh, const segmentDef *s) {
  return s->p1 >= 0 && s->p1 < mesh->nbPoints && s->p2 >= 0 && s->p2 < mesh->nbPoints;
}

// The box sits half way between the two end pixels, which in perspective is not quite the
// projection of the edge's middle in space. It is drawn with putBox, outside the batch.
static void segmentMidBox(const obj3dDef *mesh, const segmentDef *s) {
  const vector3d *a = &mesh->points[s->p1].view, *b = &mesh->points[s->p2].view;
  putBox(px((a->x + b->x) / 2), px((a->y + b->y) / 2), 2);
}

// Starting from the last corner makes the first line the closing side, so n corners give n lines.
// The indexes must have passed faceIndexValid, and the test for no corners keeps points[n - 1]
// from reading before the array.
static void faceOutline(const obj3dDef *mesh, const face3dDef *face) {
  int n = face->nbPoints;
  if (n <= 0) return;
  const vector3d *a = &mesh->points[face->points[n - 1]].view;
  for (int i = 0; i < n; i++) {
    const vector3d *b = &mesh->points[face->points[i]].view;
    putLine(px(a->x), px(a->y), px(b->x), px(b->y));
    a = b;
  }
}

// The pointer is compared with the mesh's face array before the face is read, so a selection entry
// whose face lies outside that array is passed over without touching it. Then each corner index
// must name a point of the mesh.
static int faceIndexValid(const obj3dDef *mesh, const face3dDef *face) {
  if (!face || face < mesh->faces || face >= mesh->faces + mesh->nbFaces) return 0;
  for (int i = 0; i < face->nbPoints; i++)
    if (face->points[i] < 0 || face->points[i] >= mesh->nbPoints) return 0;
  return 1;
}

/* The digit of an edge's face, at the face's mean pixel. */
static void faceDigit(const obj3dDef *mesh, const face3dDef *face, char digit, int facingColor, int backColor) {
  // A face without corners has no mean and would divide by zero below.
  if (!faceIndexValid(mesh, face) || face->nbPoints == 0) return;
  float x = 0, y = 0;
  for (int i = 0; i < face->nbPoints; i++) {
    x += mesh->points[face->points[i]].view.x;
    y += mesh->points[face->points[i]].view.y;
  }
  setColor(faceFacing(face) ? facingColor : backColor);
  putChar(digit, px(x / face->nbPoints) - charWidth / 2, px(y / face->nbPoints) + lineHeight / 2);
}

/* Vertex normals of the tool of normals: a line from each normal's vertex
   to the pixel of vertex + 5 x normal. */
static void drawNormals(grObjDef *view, const obj3dDef *mesh, float scale) {
  // The index gives the vertex of each normal, in a new block freed at the end; without it nothing
  // is drawn. The points' view fields must already be pixels, as the line starts there, while the
  // tip is computed from the local position and needs its own projection.
  int *vertexOf = obj3dNormalsIndex(mesh);
  if (!vertexOf) return;
  setColor(selectedPartColor);
  for (int i = 0; i < mesh->nbNormals; i++) {
    int v = vertexOf[i];
    // A normal that no vertex of the mesh goes with is left out.
    if (v < 0 || v >= mesh->nbPoints) continue;
    const vector3d *p = &mesh->points[v].local, *n = &mesh->normals[i].local;
    vector3d tip = {p->x + 5 * n->x, p->y + 5 * n->y, p->z + 5 * n->z};
    int x, y;
    worldPixel(view, &tip, scale, &x, &y);
    putLine(px(mesh->points[v].view.x), px(mesh->points[v].view.y), x, y);
  }
  gFree(vertexOf);
}

static void drawEdgeSelection(const edit3dDef *edit, const obj3dDef *mesh, int visibleOnly) {
  // This counts the whole selection, entries of other objects included; the face digits below
  // appear just when it is 1.
  int selectedCount = 0;
  for (listDef *node = edit->selection; node; node = node->next) selectedCount++;
  // Three passes set what lies on top: middles of edges turned away, then middles of edges facing
  // the viewer, then the selected edges over both. With visibleOnly the first pass is dropped, and
  // selected edges turned away are skipped too.
  if (!visibleOnly) {
    setColor(selectedBackColor);
    for (int i = 0; i < mesh->nbSegments; i++) {
      const segmentDef *s = &mesh->segments[i];
      if (segmentValid(mesh, s) && !edgeFacing(s) && edgeShown(s)) segmentMidBox(mesh, s);
    }
  }
  setColor(selectedColor);
  for (int i = 0; i < mesh->nbSegments; i++) {
    const segmentDef *s = &mesh->segments[i];
    if (!segmentValid(mesh, s)) continue;
    // With visibleOnly an edge facing the viewer is enough; otherwise one of its faces must also
    // be shown.
    int facing = edgeFacing(s) && (visibleOnly || edgeShown(s));
    if (facing) segmentMidBox(mesh, s);
  }
  for (listDef *node = edit->selection; node; node = node->next) {
    const selected3dDef *entry = (const selected3dDef *)node->element;
    // In edge selection the entry's index counts segments, not points, hence the limit nbSegments.
    if (!entry->obj || &entry->obj->mesh != mesh || entry->index < 0 || entry->index >= mesh->nbSegments) continue;
    const segmentDef *s = &mesh->segments[entry->index];
    if (!segmentValid(mesh, s)) continue;
    int facing = edgeFacing(s);
    if (visibleOnly && !facing) continue;
    setColor(facing ? selectedPartColor : selectedPartBackColor);
    segmentMidBox(mesh, s);
    segmentLine(mesh, s);
    // The line has to go out now: the next entry may change the colour, and faceDigit sets its
    // own.
    flushLines();
    if (selectedCount == 1) {
      if (!visibleOnly || faceFacing(s->face1))
        faceDigit(mesh, s->face1, '1', selectedPartColor, selectedPartBackColor);
      // An edge may name the same face twice, as the segments built by ed3ddrawAdd3dSquare do; the
      // second digit would then be written over the first.
      if (s->face2 && s->face2 != s->face1 && (!visibleOnly || faceFacing(s->face2)))
        faceDigit(mesh, s->face2, '2', selectedPartColor, selectedPartBackColor);
    }
  }
}

/* The marks of the first selection entry's mesh. */
static void drawSelectionMarks(grObjDef *view, obj3dDef *mesh, int visibleOnly) {
  // Called by both mesh drawers after toPixels, since the marks are placed straight from the
  // points' view fields. What an entry means depends on selectKind: a face pointer, a vertex index
  // or a segment index.
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  const edit3dDef *edit = draw->edit;
  if (!firstEntryOwns(edit, mesh)) return;
  switch (edit->selectKind) {
    case selKindFace:
      for (listDef *node = edit->selection; node; node = node->next) {
        const selected3dDef *entry = (const selected3dDef *)node->element;
        if (!entry->obj || &entry->obj->mesh != mesh || !faceIndexValid(mesh, entry->face)) continue;
        // The face's outline is drawn whole, so the face itself must be turned towards the viewer
        // and not hidden. In Wire All a face turned away is still outlined, in the back colour.
        if (visibleOnly && (!faceFacing(entry->face) || entry->face->hidden)) continue;
        setColor(faceFacing(entry->face) ? selectedPartColor : selectedPartBackColor);
        faceOutline(mesh, entry->face);
      }
      break;
    case selKindVertex:
      if (visibleOnly) {
        /* One pass marks the vertices of visible faces, so a large
           selection costs no pass over the faces per entry. */
        unsigned char *shown = (unsigned char *)gMalloc(mesh->nbPoints > 0 ? mesh->nbPoints : 1);
        // One flag per vertex. The block has at least one byte, so a mesh without points does not
        // ask for an empty one.
        memset(shown, 0, mesh->nbPoints > 0 ? mesh->nbPoints : 1);
        for (int f = 0; f < mesh->nbFaces; f++) {
          const face3dDef *face = &mesh->faces[f];
          if (!face->visible) continue;
          for (int k = 0; k < face->nbPoints; k++)
            if (face->points[k] >= 0 && face->points[k] < mesh->nbPoints) shown[face->points[k]] = 1;
        }
        setColor(selectedPartColor);
        for (listDef *node = edit->selection; node; node = node->next) {
          const selected3dDef *entry = (const selected3dDef *)node->element;
          // The range test comes before the flag is read; the order of these conditions keeps a
          // stale index from reading outside the block.
          if (!entry->obj || &entry->obj->mesh != mesh || entry->index < 0 || entry->index >= mesh->nbPoints ||
              !shown[entry->index])
            continue;
          const vector3d *v = &mesh->points[entry->index].view;
          batchBox(px(v->x), px(v->y), 2);
        }
        flushLines();
        gFree(shown);
      } else if (edit->action == actionMorphEdit) {
        /* Only the target being edited, on the edited object's mesh. */
        const morph3dTargetDef *target = edit->morphTarget;
        // This leaves the whole switch, so without a target for this mesh the marks of the
        // selected vertices below are skipped as well.
        if (!edit->morphObj || &edit->morphObj->mesh != mesh || !target) break;
        setColor(selectedColor);
        for (int i = 0; i < target->nbVertices; i++) {
          int v = target->vertexIndexes[i];
          if (v >= 0 && v < mesh->nbPoints) batchBox(px(mesh->points[v].view.x), px(mesh->points[v].view.y), 2);
        }
        flushLines();
      } else {
        /* Every vertex is marked; the selected ones are marked again on
           top below, so their first mark is left out. */
        unsigned char *chosen = (unsigned char *)gMalloc(mesh->nbPoints > 0 ? mesh->nbPoints : 1);
        // The flags make the test of a vertex one lookup instead of a walk through the selection,
        // so the cost is the sum of the two counts and not their product.
        memset(chosen, 0, mesh->nbPoints > 0 ? mesh->nbPoints : 1);
        for (listDef *node = edit->selection; node; node = node->next) {
          const selected3dDef *entry = (const selected3dDef *)node->element;
          if (entry->obj && &entry->obj->mesh == mesh && entry->index >= 0 && entry->index < mesh->nbPoints)
            chosen[entry->index] = 1;
        }
        setColor(selectedColor);
        for (int i = 0; i < mesh->nbPoints; i++)
          if (!chosen[i]) batchBox(px(mesh->points[i].view.x), px(mesh->points[i].view.y), 2);
        flushLines();
        gFree(chosen);
      }
      // In Wire All the selected vertices come last, over the other marks, and this holds for the
      // morph target's marks too. In the visible type they were drawn above.
      if (!visibleOnly) {
        setColor(selectedPartColor);
        for (listDef *node = edit->selection; node; node = node->next) {
          const selected3dDef *entry = (const selected3dDef *)node->element;
          if (!entry->obj || &entry->obj->mesh != mesh || entry->index < 0 || entry->index >= mesh->nbPoints) continue;
          batchBox(px(mesh->points[entry->index].view.x), px(mesh->points[entry->index].view.y), 2);
        }
        flushLines();
      }
      // The batch has been flushed by now on both paths, so the change of colour in drawNormals
      // does not touch vertex marks.
      if (edit->action == actionVertexNormal) drawNormals(view, mesh, ed3ddrawScale(draw));
      break;
    case selKindEdge: drawEdgeSelection(edit, mesh, visibleOnly); break;
    default: break;
  }
}

/* The lines of the shown edges facing the viewer (facing set) or turned
   away. */
static void shownEdgeLines(const obj3dDef *mesh, int facing) {
  // facing must be exactly 0 or 1, because it is compared with the result of a logical or. The
  // flush at the end makes these lines take the colour the caller set just before the call.
  for (int i = 0; i < mesh->nbSegments; i++) {
    const segmentDef *s = &mesh->segments[i];
    if (segmentValid(mesh, s) && edgeFacing(s) == facing && edgeShown(s)) segmentLine(mesh, s);
  }
  flushLines();
}

// The mesh must have been projected for this view just before, with ed3ddrawProjectWire; its
// points are turned into pixels here and stay so until the next projection.
void ed3ddrawPutAllObj(grObjDef *view, obj3dDef *mesh) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  toPixels(&map, mesh);
  int selected = selectionOf(draw->edit, mesh) != NULL;
  int back = selected ? selectedBackColor : unselectedBackColor;
  int front = selected ? selectedColor : unselectedColor;
  // Back edges go first so that front edges cover them where they cross.
  setColor(back);
  shownEdgeLines(mesh, 0);
  setColor(front);
  shownEdgeLines(mesh, 1);
  if (draw->isoView && draw->showBoundingSpheres) {
    // toPixels handles the points alone, so sphere centres still hold view coordinates and go
    // through the same mapping here, times the iso scale. A radius has no offset: 10 units at iso
    // scale 1 and zoom 2 give 20 pixels.
    float iso = lib3dGetIsoScale();
    for (int i = 0; i < mesh->nbSpheres && i < 3; i++) {
      const vector3d *c = &mesh->sphereCentres[i].view;
      int x = px((float)map.cx + (map.ox + c->x * iso) * map.zoom);
      int y = px((float)map.cy - (map.oy + c->y * iso) * map.zoom);
      int r = px(iso * mesh->sphereRadii[i] * map.zoom);
      putEllipse(x, y, r, r);
    }
  }
  drawSelectionMarks(view, mesh, 0);
}

void ed3ddrawPutVisibleObj(grObjDef *view, obj3dDef *mesh) {
  // Same preconditions as ed3ddrawPutAllObj. An edge is kept when one of its faces is turned to
  // the viewer, so the outline of the front side stays complete.
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  toPixels(&map, mesh);
  int selected = selectionOf(draw->edit, mesh) != NULL;
  /* The front edges of Wire All, without the back ones. */
  setColor(selected ? selectedColor : unselectedColor);
  shownEdgeLines(mesh, 1);
  drawSelectionMarks(view, mesh, 1);
}

/* --- the grid --- */

/* The column of a projected x and the row of a projected y. */
static double gridColumn(const ed3dViewMapDef *map, double u) { return (double)map->cx + (map->ox + u) * map->zoom; }
// Rows use a minus sign because view heights grow upwards; a smaller v is therefore a lower line
// on the screen.
static double gridRow(const ed3dViewMapDef *map, double v) { return (double)map->cy - (map->oy + v) * map->zoom; }
static int gridPixel(double value) { return ed3ddrawPixel((float)value); }

static void screenGrid(grObjDef *view, const ed3dViewMapDef *map, float scale) {
  const edit3dDef *edit = ed3ddrawOf(view)->edit;
  // The base step is the smallest of the positive grid steps, at most 10. Steps of zero or less
  // are ignored, so b stays positive and can be divided by.
  double b = 10.0;
  const float steps[3] = {edit->gridStepX, edit->gridStepY, edit->gridStepZ};
  for (int i = 0; i < 3; i++)
    if (steps[i] > 0.0f && steps[i] < b) b = steps[i];
  double zoom = map->zoom;
  // Written this way the test turns down a zoom that is not a number as well as zero and negative
  // ones; the divisions below depend on it.
  if (!(zoom > 0.0)) return;
  /* The smallest multiple of b that is at least 10 pixels wide. */
  double k = ceil(10.0 / (zoom * b));
  if (k < 1.0) k = 1.0;
  while (k > 1.0 && (int)(zoom * (k - 1.0) * b) > 9) k -= 1.0;
  while ((int)(zoom * k * b) <= 9) k += 1.0;
  // Example: a step of 1 at zoom 3 gives 10 / 3, rounded up to k = 4; 3 steps would be 9 pixels,
  // too few, so d = 4 and the lines are 12 pixels apart. The two loops above settle cases where
  // the division was rounded to the wrong side.
  double d = k * b;
  // The world origin is projected so that a grid line passes through it; the grid thus moves with
  // the scene.
  point3dDef origin;
  memset(&origin, 0, sizeof origin);
  ed3ddrawPointCoord(view, &origin, scale);
  double px0 = origin.view.x, py0 = origin.view.y;
  // Lines are about 10 pixels or more apart, so this limit is not reached in normal use; it makes
  // the loops end even if adding d no longer changes u.
  int maxLines = map->w > map->h ? map->w + 2 : map->h + 2;
  /* Columns: the first line at or right of x0, found by a division. */
  double j = ceil((((double)map->x0 - map->cx) / zoom - map->ox - px0) / d);
  // With x0 = 0, cx = 200, zoom 3, d = 4 and no offsets, j = ceil(-66.67 / 4) = -16, so u = -64
  // and the first column is at pixel 200 - 192 = 8.
  double u = px0 + j * d;
  // The division can miss the first line by rounding; a few steps put that right, and the bound of
  // 4 keeps the loop short whatever the numbers are.
  for (int guard = 0; guard < 4 && gridPixel(gridColumn(map, u)) < map->x0; guard++) u += d;
  for (int n = 0; n < maxLines; n++) {
    int x = gridPixel(gridColumn(map, u));
    if (x >= map->x0 + map->w) break;
    if (x >= map->x0) batchLine(x, map->y0, x, map->y0 + map->h - 1);
    u += d;
  }
  /* Rows: the first line at or below y0, going down. */
  j = floor((((double)map->cy - map->y0) / zoom - map->oy - py0) / d);
  // With cy = 150, y0 = 0, zoom 3 and d = 4, j = floor(50 / 4) = 12, so v = 48 and the first row
  // is at pixel 150 - 144 = 6. Floor replaces ceil because v shrinks on the way down.
  double v = py0 + j * d;
  for (int guard = 0; guard < 4 && gridPixel(gridRow(map, v)) < map->y0; guard++) v -= d;
  for (int n = 0; n < maxLines; n++) {
    int y = gridPixel(gridRow(map, v));
    if (y >= map->y0 + map->h) break;
    if (y >= map->y0) batchLine(map->x0, y, map->x0 + map->w - 1, y);
    v -= d;
  }
  flushLines();
}

/* Most lines of the 3D grid, all directions together. */
#define ED3D_GRID3D_MAX_LINES 1000

static void grid3d(grObjDef *view, float scale) {
  const edit3dDef *edit = ed3ddrawOf(view)->edit;
  float g = edit->grid3dStep, S = edit->grid3dSize;
  // A step that is zero, negative or not a number draws nothing. A size of 0 is accepted and
  // shrinks the grid to the origin.
  if (!(g > 0.0f) || !(S >= 0.0f)) return;
  double count = trunc((double)S / g);
  // k cells on each side give 2k + 1 lines in both directions plus the vertical axis, 4k + 3 in
  // all. The limit is k = 249, which gives 999 lines.
  int maxK = (ED3D_GRID3D_MAX_LINES - 1) / 4;
  // The comparison is made on the double, so a huge size over a tiny step is cut to maxK before
  // the conversion to int could overflow.
  int k = count / 2 > maxK ? maxK : (int)count / 2;
  // The half extent is a whole number of cells. Size 100 and step 10 give count 10, k = 5 and e =
  // 50: 11 lines each way, from -50 to 50. A size of 110 gives the same, since the odd cell is
  // dropped.
  float e = (float)k * g;
  for (int axis = 0; axis < 2; axis++) {
    float t = -e;
    // The loop counts lines rather than comparing t with e, so rounding in t cannot lose the last
    // one. Line k is the one through the origin; it gets a colour of its own, 30 along y and 180
    // along x.
    for (int i = 0; i <= 2 * k; i++, t += g) {
      setColor(i == k ? (axis == 0 ? 30 : 180) : gridColor);
      vector3d a = axis == 0 ? vector3d{t, e, 0} : vector3d{e, t, 0};
      vector3d b = axis == 0 ? vector3d{t, -e, 0} : vector3d{-e, t, 0};
      int x1, y1, x2, y2;
      worldPixel(view, &a, scale, &x1, &y1);
      worldPixel(view, &b, scale, &x2, &y2);
      putLine(x1, y1, x2, y2);
    }
  }
  // The z axis, as long as the grid's half extent on both sides of the plane.
  setColor(5);
  vector3d a = {0, 0, e}, b = {0, 0, -e};
  int x1, y1, x2, y2;
  worldPixel(view, &a, scale, &x1, &y1);
  worldPixel(view, &b, scale, &x2, &y2);
  putLine(x1, y1, x2, y2);
}

void ed3ddrawDrawGrid(grObjDef *view) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  float scale = ed3ddrawScale(draw);
  // The 3D grid is a real plane in the scene and works from any angle; the screen grid is made of
  // straight rows and columns, which is why drawWire asks for it just when the view looks along an
  // axis.
  if (draw->edit->grid3d) {
    grid3d(view, scale);
  } else {
    setColor(gridColor);
    screenGrid(view, &map, scale);
  }
}

/* --- the guide object and the marker square --- */

void ed3ddrawPutTmpObj(grObjDef *view) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  drawObj3dDef *guide = draw->edit->guideObj;
  if (!guide || !guide->mesh) return;
  matrix3d localToView;
  // The guide's points are in its own space, so its matrix is joined with the view's. Scene
  // objects are drawn with worldToView alone.
  matrix4x4Mul(&localToView, &guide->matrix, &draw->worldToView);
  ed3ddrawProjectWire(draw, guide->mesh, &localToView);
  if (draw->drawType == ED3D_WIRE_VISIBLE)
    ed3ddrawPutVisibleObj(view, guide->mesh);
  else
    ed3ddrawPutAllObj(view, guide->mesh);
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  float scale = ed3ddrawScale(draw);
  for (int i = 0; i < guide->nbHandles; i++) {
    vector3d w;
    // Handles are taken to world space first, because worldMarker expects a world point; they are
    // drawn after the mesh and so lie on top of it.
    pointTransform(&w, &guide->handles[i].local, &guide->matrix);
    int x, y;
    worldMarker(view, &map, &w, scale, &x, &y);
    putBox(x, y, 2);
  }
}

// Builds a one-face mesh that the caller owns and frees with freeObj3d. s goes from the centre to
// the middle of a side, and n should be a unit vector at right angles to it, so that u is as long
// as s. With s = (1, 0, 0) and n = (0, 0, 1), u is (0, 1, 0) and the corners run (1, 1), (-1, 1),
// (-1, -1), (1, -1) around the centre.
obj3dDef *ed3ddrawAdd3dSquare(const vector3d *centre, const vector3d *n, const vector3d *s, int rgb) {
  vector3d u;
  vectorCross(&u, n, s);
  obj3dDef *square = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  // Fields not set below, such as pointers to parts this mesh lacks, must be null or zero for the
  // renderer and for freeObj3d.
  memset(square, 0, sizeof *square);
  square->nbPoints = 4;
  square->points = (point3dDef *)gMallocArray(4, sizeof(point3dDef));
  memset(square->points, 0, 4 * sizeof(point3dDef));
  const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (int i = 0; i < 4; i++)
    square->points[i].local = {centre->x + signs[i][0] * s->x + signs[i][1] * u.x,
                               centre->y + signs[i][0] * s->y + signs[i][1] * u.y,
                               centre->z + signs[i][0] * s->z + signs[i][1] * u.z};
  square->nbFaces = 1;
  square->faces = newFace3d(1);
  face3dDef *face = &square->faces[0];
  face->nbPoints = 4;
  face->points = (int *)gMallocArray(4, sizeof(int));
  for (int i = 0; i < 4; i++) face->points[i] = i;
  face->texture = -1;
  face->ambient = 180;
  face->diffuse = 70;
  // The colour is stored twice: as red, green and blue and as a palette index, for the two kinds
  // of drawing target.
  face->red = (rgb >> 16) & 255;
  face->green = (rgb >> 8) & 255;
  face->blue = rgb & 255;
  face->color = (unsigned char)rgbToColor(rgb);
  face->drawFunc = draw3dFaceFlat;
  // The normal is worked out from the corners, so points and face indexes must be in place before
  // this call.
  initFace3dNormal(square, face);
  square->nbSegments = 4;
  square->segments = (segmentDef *)gMallocArray(4, sizeof(segmentDef));
  memset(square->segments, 0, 4 * sizeof(segmentDef));
  for (int i = 0; i < 4; i++) {
    int a = i, b = (i + 1) % 4;
    // The lower index goes into p1: the closing side, from 3 to 0, is stored as 0 and 3.
    square->segments[i].p1 = a < b ? a : b;
    square->segments[i].p2 = a < b ? b : a;
    square->segments[i].face1 = square->segments[i].face2 = face;
  }
  square->nbSpheres = 1;
  square->sphereCentres[0].local = *centre;
  square->sphereRadii[0] = vectorLen(s);
  return square;
}

/* --- the status text and corner boxes --- */

const char *ed3ddrawBarText(const ed3dDrawDef *draw) {
  // The text lives in one static buffer: the next call overwrites it, so use or copy it before
  // asking for another view's.
  static char text[96];
  // A draw type outside the label table falls back to the first label.
  int type = draw->drawType >= 0 && draw->drawType < ED3D_NB_DRAW_TYPES ? draw->drawType : 0;
  if (draw->isoView) {
    // Enlargement is shown as a factor and reduction as its inverse: zoom 2 reads "x 2", zoom 0.25
    // reads "% 4". The zoom must not be zero here; ed3ddrawDraw replaces such values before
    // drawing.
    if (draw->zoom >= 1.0f)
      snprintf(text, sizeof text, "%s - || - x %g", ed3dDrawTypeLabels[type], draw->zoom);
    else
      snprintf(text, sizeof text, "%s - || - %% %g", ed3dDrawTypeLabels[type], 1.0f / draw->zoom);
  } else {
    snprintf(text, sizeof text, "%s - /\\", ed3dDrawTypeLabels[type]);
  }
  return text;
}

/* The two corner images, 15 x 15: the configuration box (a framed
   square) and the tool box (a cross of arrows). */
static int cornerPixels[2][15 * 15];
static rasterDef i_drawcfg = {15, 15, cornerPixels[0]};
static rasterDef i_drawtool = {15, 15, cornerPixels[1]};

static void buildCornerImages(void) {
  // The first pixel belongs to the frame, whose colour is not zero, so it doubles as the sign that
  // the images have been built.
  if (cornerPixels[0][0] != 0) return;
  for (int y = 0; y < 15; y++)
    for (int x = 0; x < 15; x++) {
      int edge = x == 0 || y == 0 || x == 14 || y == 14;
      int inner = x >= 4 && x <= 10 && y >= 4 && y <= 10 && (x == 4 || x == 10 || y == 4 || y == 10);
      cornerPixels[0][y * 15 + x] = edge ? 0x404040 : inner ? 0x2060C0 : 0xC8C8C8;
      int cross = (x == 7 && y >= 2 && y <= 12) || (y == 7 && x >= 2 && x <= 12) ||
                  (abs(x - 7) + abs(y - 2) == 2 && y >= 2 && y <= 4) || (abs(x - 7) + abs(y - 12) == 2 && y >= 10) ||
                  (abs(y - 7) + abs(x - 2) == 2 && x >= 2 && x <= 4) || (abs(y - 7) + abs(x - 12) == 2 && x >= 10);
      cornerPixels[1][y * 15 + x] = edge ? 0x404040 : cross ? 0xC02020 : 0xC8C8C8;
    }
}

static int axesColorOf(const grObjDef *view) { return view == ed3dFocusView ? axes3dColor : unselectedAxes3dColor; }

void ed3ddrawDrawBar(grObjDef *view) {
  const char *text = ed3ddrawBarText(ed3ddrawOf(view));
  int w, h;
  stringSize(text, &w, &h);
  setColor(axesColorOf(view));
  // The text is aligned to the right edge; 18 pixels leave room for the 15-pixel scrollbar and a
  // gap of 3.
  putString(text, view->x + view->width - w - 18, view->y + h + 1);
  buildCornerImages();
  grPutRaster(&i_drawcfg, view->x + 1, view->y + 1);
  // 17 is the first image's offset of 1, its height of 15 and one pixel between the two.
  grPutRaster(&i_drawtool, view->x + 1, view->y + 17);
}

/* --- the scene --- */

static int derivedKind(int id) { return id == 19 || id == 64 || id == 65; }

/* The mesh an edit object shows in the renderer. */
static obj3dDef *shownMesh(editObj3dDef *obj) {
  // Without a derived mesh the object's own one stands in, so a derived kind that has not been
  // computed yet still appears.
  return derivedKind(obj->csg3d.id) && obj->derivedMesh ? obj->derivedMesh : &obj->mesh;
}

/* Renderer set-up shared by the shaded types and Solid: the view's matrix,
   the light and the shown objects (their derived meshes when asked). */
static void addScene(const ed3dDrawDef *draw, int derived) {
  // The renderer is shared by the views, so what an earlier drawing left in it is removed before
  // this view's matrix, light and objects go in.
  lib3dSetWorldToView(&draw->worldToView);
  lib3dRemoveObjects();
  lib3dRemoveLights();
  if (draw->lightAtUser) {
    light3dDef light;
    memset(&light, 0, sizeof light);
    // The inverse takes view space to world space, and its translation column is therefore the
    // viewer's position in the world. A copy is inverted; the view's own matrix stays as it is.
    matrix3d inverse = draw->worldToView;
    invertTransform(&inverse);
    light.position.local = {inverse.m[0][3], inverse.m[1][3], inverse.m[2][3]};
    light.intensity = 1.0f;
    light.red = light.green = light.blue = 255;
    light.fallOffStart = -1.0f;
    lib3dAddLight(&light);
  } else if (draw->edit->lights) {
    // Just the first light of the scene lights the picture; with an empty list no light is added.
    lib3dAddLight(&((modelerLightDef *)draw->edit->lights->element)->lightDef);
  }
  for (listDef *node = draw->edit->objects; node; node = node->next) {
    editObj3dDef *obj = (editObj3dDef *)node->element;
    if (!obj->visible) continue;
    // The unit matrix is enough because the objects' points are already in world coordinates.
    lib3dAddObject(derived ? shownMesh(obj) : &obj->mesh, &matrixUnit);
  }
}

/* The view's canvas or raster of the drawing area's size. */
static canvasDef *viewCanvas(ed3dDrawDef *draw, int w, int h) {
  // The canvas is kept from one drawing to the next and replaced when the area's size changes. Its
  // old content stays in it, so callers clear it; they also test for null.
  if (draw->canvas && (draw->canvas->width != w || draw->canvas->height != h)) {
    freeCanvas(draw->canvas);
    draw->canvas = NULL;
  }
  if (!draw->canvas) draw->canvas = newCanvas(w, h);
  return draw->canvas;
}

static rasterDef *viewRaster(ed3dDrawDef *draw, int w, int h, int rgb) {
  // Same life as the canvas, but the background is filled in here: by newRaster for a new one, by
  // fillRaster for one that is reused.
  if (draw->raster && (draw->raster->width != w || draw->raster->height != h)) {
    freeRaster(draw->raster);
    draw->raster = NULL;
  }
  if (!draw->raster)
    draw->raster = newRaster(w, h, rgb);
  else
    fillRaster(draw->raster, rgb);
  return draw->raster;
}

static void putPicture(ed3dDrawDef *draw, int image, int x, int y) {
  // The handle is in the view's record just while the picture is being put and goes back to 0 once
  // the image is freed.
  draw->image = image;
  putImage(image, x, y);
  freeImage(image);
  draw->image = 0;
}

/* Gives the renderer back the targets it had before a view drew. */
static void restoreTargets(canvasDef *canvas, rasterDef *raster) {
  lib3dSetRaster(raster);
  if (canvas || !raster) lib3dSetCanvas(canvas);
}

/* Flat, Phong and Cartoon: a perspective picture through the renderer. */
static void drawShaded(grObjDef *view, const ed3dViewMapDef *map) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  // These two changes outlast the drawing: going back to a wire type afterwards finds the view in
  // perspective at zoom 1. They are also why ed3ddrawDraw reads the view map again.
  draw->isoView = 0;
  draw->zoom = 1.0f;
  int type = draw->drawType;
  canvasDef *savedCanvas = lib3dGetCanvas();
  rasterDef *savedRaster = lib3d.raster;
  // The longer side sets the field of view for both directions, so the picture is not stretched:
  // an 800 x 600 area gives 1600. The wire and Solid drawers use the same formula, which keeps the
  // projections alike.
  lib3dSetFov(2.0f * (float)(map->w > map->h ? map->w : map->h));
  // Cartoon is drawn in full colour even at depth 8.
  int eightBit = draw->edit->drawDepth == 8 && type != ED3D_CARTOON;
  if (eightBit) {
    canvasDef *canvas = viewCanvas(draw, map->w, map->h);
    if (canvas) {
      // A canvas pixel is one byte holding a palette index, so memset can paint the background.
      memset(canvas->pixels, shadedBackColor, (size_t)canvas->size);
      lib3dSetCanvas(canvas);
      addScene(draw, 1);
      if (type == ED3D_FLAT)
        lib3dProcessFlat();
      else
        lib3dProcess();
      putPicture(draw, canvasToImage(canvas), map->x0, map->y0);
    }
  } else {
    rasterDef *raster = viewRaster(draw, map->w, map->h, colorToRgb((unsigned char)shadedBackColor));
    if (raster) {
      lib3dSetRaster(raster);
      addScene(draw, type != ED3D_CARTOON);
      if (type == ED3D_FLAT)
        lib3dProcessFlatRgb();
      else if (type == ED3D_PHONG)
        lib3dProcessRgb();
      else
        lib3dProcessCartoonRgb(0);
      // Over a derived mesh the object's own mesh is drawn as a cage. It was not in the renderer's
      // scene, which held the derived one, so it is projected here; the lines go into the raster
      // before it is put in the window.
      if (type != ED3D_CARTOON) {
        int cage = colorToRgb((unsigned char)selectedPartColor);
        light3dDef light = wireLight(draw->edit);
        for (listDef *node = draw->edit->objects; node; node = node->next) {
          editObj3dDef *obj = (editObj3dDef *)node->element;
          if (!obj->visible || !derivedKind(obj->csg3d.id) || !obj->derivedMesh) continue;
          object3dToView(&obj->mesh, &draw->worldToView);
          projectObject3d(&obj->mesh, &light);
          for (int s = 0; s < obj->mesh.nbSegments; s++) draw3dEdgeRgb(&obj->mesh.segments[s], &obj->mesh, cage);
        }
      }
      putRaster(raster, map->x0, map->y0);
    }
  }
  // The scene's meshes are taken out again, so the renderer keeps no reference to them once the
  // picture is done.
  lib3dRemoveObjects();
  restoreTargets(savedCanvas, savedRaster);
}

/* Solid: faces filled and outlined into the view's canvas. */
static void drawSolid(grObjDef *view, const ed3dViewMapDef *map) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  edit3dDef *edit = draw->edit;
  canvasDef *canvas = viewCanvas(draw, map->w, map->h);
  if (!canvas) return;
  // The targets are noted before the view's canvas is set, so restoreTargets can put them back.
  canvasDef *savedCanvas = lib3dGetCanvas();
  rasterDef *savedRaster = lib3d.raster;
  memset(canvas->pixels, wireBackColor, (size_t)canvas->size);
  lib3dSetCanvas(canvas);
  if (!draw->isoView) lib3dSetFov(2.0f * (float)(map->w > map->h ? map->w : map->h));
  addScene(draw, 1);
  listDef *squares = NULL;
  if (edit->selectKind == selKindVertex) {
    // The rows of the view matrix are the view's axes in world space: row 2 is the direction of
    // sight and row 0 points right. With them the squares marking selected vertices can be made to
    // face the viewer.
    vector3d f = {draw->worldToView.m[2][0], draw->worldToView.m[2][1], draw->worldToView.m[2][2]};
    vector3d right = {draw->worldToView.m[0][0], draw->worldToView.m[0][1], draw->worldToView.m[0][2]};
    vector3d n = {-f.x, -f.y, -f.z};
    int rgb = colorToRgb((unsigned char)selectedPartColor);
    for (listDef *node = edit->selection; node; node = node->next) {
      selected3dDef *entry = (selected3dDef *)node->element;
      if (!entry->obj || entry->index < 0 || entry->index >= entry->obj->mesh.nbPoints) continue;
      const vector3d *p = &entry->obj->mesh.points[entry->index].local;
      // The square is moved 0.1 towards the viewer, so that the faces meeting at the vertex do not
      // cover it.
      vector3d c = {p->x - 0.1f * f.x, p->y - 0.1f * f.y, p->z - 0.1f * f.z};
      float size;
      if (draw->isoView) {
        // Half sides are chosen to come out near 2 pixels. In the iso view the zoom multiplies
        // them again: 2 / 4 = 0.5 units at zoom 4 is 2 pixels. In perspective the size grows with
        // the distance: z = 400 and a field of view of 1600 give 0.5.
        size = 2.0f / draw->zoom;
      } else {
        vector3d v;
        pointTransform(&v, &c, &draw->worldToView);
        size = 2.0f * v.z / lib3dGetFov();
      }
      vector3d s = {right.x * size, right.y * size, right.z * size};
      obj3dDef *square = ed3ddrawAdd3dSquare(&c, &n, &s, rgb);
      // The list keeps the squares until the renderer has drawn them; they are freed after that
      // and not before.
      addElem(&squares, square);
      lib3dAddObject(square, &matrixUnit);
    }
  }
  lib3dSetIsoScale(draw->zoom);
  edit3dColorSelectedfaces();
  lib3dProcessBorder(wireBackColor, unselectedBackColor, draw->isoView);
  edit3dRgbToColorFaces();
  // ed3ddrawDraw starts from an iso scale of 1 and divides by it for the axes gizmo, so the zoom
  // set for this pass is taken back.
  lib3dSetIsoScale(1.0f);
  while (squares) freeObj3d((obj3dDef *)rmNthElem(&squares, 0));
  putPicture(draw, canvasToImage(canvas), map->x0, map->y0);
  restoreTargets(savedCanvas, savedRaster);
  float scale = ed3ddrawScale(draw);
  // drawBoxes reads the projected centres of visible objects. The wire drawer projects them along
  // with the meshes; here it has to be done separately.
  for (listDef *node = edit->objects; node; node = node->next) {
    editObj3dDef *obj = (editObj3dDef *)node->element;
    if (obj->visible) ed3ddrawPointCoord(view, &obj->center, scale);
  }
}

/* Whether the view looks along a world axis: a projected unit point of the
   axes object lies on the centre. */
static int alongAxis(void) {
  // Points 1 to 3 are the ends of the x, y and z axes. They must hold the rotation-only projection
  // made at the start of ed3ddrawDraw; an axis seen end on falls on (0, 0).
  for (int i = 1; i < 4; i++) {
    const vector3d *v = &ed3dAxesObj->points[i].view;
    if (fabsf(v->x) < 0.001f && fabsf(v->y) < 0.001f) return 1;
  }
  return 0;
}

static void drawWire(grObjDef *view, const ed3dViewMapDef *map) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  edit3dDef *edit = draw->edit;
  setColor(wireBackColor);
  // The background is painted first, then the back picture, the grid and the objects, each
  // covering the one before.
  putRectangle(map->x0, map->y0, map->x0 + map->w - 1, map->y0 + map->h - 1);
  if (draw->backRaster) {
    int image = rasterToImageQuick(draw->backRaster);
    // The picture's middle goes to the view's centre, shifted by backImage: a picture 200 wide
    // starts 100 pixels to the left of that point.
    putPicture(draw, image, map->cx + draw->backImage.x - draw->backRaster->width / 2,
               map->cy + draw->backImage.y - draw->backRaster->height / 2);
  }
  if (!draw->isoView) lib3dSetFov(2.0f * (float)(map->w > map->h ? map->w : map->h));
  if (edit->grid3d || alongAxis()) ed3ddrawDrawGrid(view);
  float scale = ed3ddrawScale(draw);
  for (listDef *node = edit->objects; node; node = node->next) {
    editObj3dDef *obj = (editObj3dDef *)node->element;
    if (!obj->visible) continue;
    if (derivedKind(obj->csg3d.id) && obj->derivedMesh) {
      // The derived mesh is drawn first and the object's own mesh over it, so the edges and marks
      // being edited stay on top.
      ed3ddrawProjectWire(draw, obj->derivedMesh, &draw->worldToView);
      if (draw->drawType == ED3D_WIRE_VISIBLE)
        ed3ddrawPutVisibleObj(view, obj->derivedMesh);
      else
        ed3ddrawPutAllObj(view, obj->derivedMesh);
    }
    // The centre is projected here for drawBoxes, which draws later from the stored result.
    ed3ddrawPointCoord(view, &obj->center, scale);
    ed3ddrawProjectWire(draw, &obj->mesh, &draw->worldToView);
    if (draw->drawType == ED3D_WIRE_VISIBLE)
      ed3ddrawPutVisibleObj(view, &obj->mesh);
    else
      ed3ddrawPutAllObj(view, &obj->mesh);
  }
}

/* --- overlays --- */

static void drawLights(grObjDef *view, const ed3dViewMapDef *map, float scale) {
  const edit3dDef *edit = ed3ddrawOf(view)->edit;
  const modelerLightDef *chosen = NULL;
  // The element's light is read just in light selection, as entries of other kinds are not about
  // lights. With several lights selected the first one is shown as chosen.
  if (edit->selectKind == selKindLight && edit->selection)
    chosen = ((const selected3dDef *)edit->selection->element)->light;
  for (listDef *node = edit->lights; node; node = node->next) {
    const modelerLightDef *light = (const modelerLightDef *)node->element;
    int x, y;
    worldMarker(view, map, &light->lightDef.position.local, scale, &x, &y);
    setColor(light == chosen ? lightColor : unselectedLightColor);
    putStar(x, y, 4);
    if (!light->lightDef.spot) continue;
    // A chosen spot is joined to its target, with a box at both ends. Others show their direction
    // with an arrow 20 units long in the scene, so its length on the screen follows the zoom.
    if (light == chosen) {
      int tx, ty;
      worldMarker(view, map, &light->target.local, scale, &tx, &ty);
      putBox(x, y, 2);
      putLine(x, y, tx, ty);
      putBox(tx, ty, 2);
    } else {
      const vector3d *p = &light->lightDef.position.local, *d = &light->lightDef.direction.local;
      vector3d tip = {p->x + 20 * d->x, p->y + 20 * d->y, p->z + 20 * d->z};
      int tx, ty;
      worldMarker(view, map, &tip, scale, &tx, &ty);
      putLine(x, y, tx, ty);
      ed3ddrawArrowHead(x, y, tx, ty);
    }
  }
}

static void drawCameras(grObjDef *view, const ed3dViewMapDef *map, float scale) {
  const edit3dDef *edit = ed3ddrawOf(view)->edit;
  int cameraKind = edit->selectKind == selKindCamera;
  const modelerCameraDef *chosen = NULL;
  if (cameraKind && edit->selection) chosen = ((const selected3dDef *)edit->selection->element)->camera;
  for (listDef *node = edit->cameras; node; node = node->next) {
    const modelerCameraDef *camera = (const modelerCameraDef *)node->element;
    const vector3d *p = &camera->cameraDef.position.local;
    int x, y, tx, ty;
    worldMarker(view, map, p, scale, &x, &y);
    // In camera selection a camera shows its line to the target and its up vector; otherwise just
    // its direction.
    if (cameraKind) {
      setColor(camera == chosen ? cameraColor : unselectedCameraColor);
      putBox(x, y, 2);
      worldMarker(view, map, &camera->target.local, scale, &tx, &ty);
      putLine(x, y, tx, ty);
      putBox(tx, ty, 2);
      const vector3d *u = &camera->cameraDef.up.local;
      vector3d tip = {p->x + 20 * u->x, p->y + 20 * u->y, p->z + 20 * u->z};
      // tx and ty are used again for the tip of the up vector, so the arrow head drawn at the end
      // of the loop sits on the up line here and on the direction line in the other case.
      worldMarker(view, map, &tip, scale, &tx, &ty);
      putLine(x, y, tx, ty);
    } else {
      setColor(unselectedCameraColor);
      const vector3d *d = &camera->cameraDef.direction.local;
      vector3d tip = {p->x + 20 * d->x, p->y + 20 * d->y, p->z + 20 * d->z};
      worldMarker(view, map, &tip, scale, &tx, &ty);
      putLine(x, y, tx, ty);
      putBox(x, y, 2);
    }
    ed3ddrawArrowHead(x, y, tx, ty);
  }
}

static void drawBoxes(grObjDef *view, const ed3dViewMapDef *map, float scale) {
  const edit3dDef *edit = ed3ddrawOf(view)->edit;
  int action = edit->action;
  // During the actions of these two ranges no boxes are drawn, neither the objects' nor the
  // selection's.
  if ((action >= 768 && action <= 777) || (action >= 176 && action <= 191)) return;
  setColor(unselectedBoxColor);
  for (listDef *node = edit->objects; node; node = node->next) {
    const editObj3dDef *obj = (const editObj3dDef *)node->element;
    if (!obj->visible) continue;
    int x, y;
    // The centre's projection was stored by drawWire or drawSolid in this same drawing; for hidden
    // objects it was not renewed, which is why they are skipped first.
    markerPixel(map, &obj->center, &x, &y);
    putBox(x, y, 2);
  }
  if (!edit->selection) return;
  setColor(selectedBoxColor);
  int x, y;
  const selected3dDef *first = (const selected3dDef *)edit->selection->element;
  // While the pivot is edited its box takes the place of the two selection boxes at the barycentre
  // and the corner.
  if (action == actionObjPivot && first->obj) {
    worldMarker(view, map, &first->obj->pivot.local, scale, &x, &y);
    putBox(x, y, 2);
  } else {
    vector3d centre, corner;
    const vector3d zero = {0, 0, 0};
    computeBarycenter(&centre);
    computeMax(&corner, &zero);
    worldMarker(view, map, &centre, scale, &x, &y);
    putBox(x, y, 2);
    worldMarker(view, map, &corner, scale, &x, &y);
    putBox(x, y, 2);
  }
}

/* The polygons being drawn on a face: the added points and the face. */
static void drawFacePolygons(grObjDef *view, const ed3dViewMapDef *map, float scale) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  const edit3dDef *edit = draw->edit;
  const obj3dDef *mesh = edit->polyFaceMesh;
  if (!mesh) return;
  setColor(selectedPartColor);
  int x, y;
  // Points from polyFacePointStart on are the ones added by the tool; a negative start marks the
  // whole mesh's points.
  for (int i = edit->polyFacePointStart < 0 ? 0 : edit->polyFacePointStart; i < mesh->nbPoints; i++) {
    worldMarker(view, map, &mesh->points[i].local, scale, &x, &y);
    putBox(x, y, 2);
  }
  const face3dDef *face = edit->polyFace;
  // The face pointer must lie in this mesh's array and have corners before it is read.
  if (!face || face < mesh->faces || face >= mesh->faces + mesh->nbFaces || face->nbPoints <= 0) return;
  if (draw->drawType == ED3D_WIRE_VISIBLE) {
    vector3d n, p;
    vectorTransform(&n, &face->normal.local, &draw->worldToView);
    pointTransform(&p, &mesh->points[face->points[0]].local, &draw->worldToView);
    // In the iso view the sight lines are parallel and the sign of n.z decides. In perspective the
    // line from the viewer to the face counts: n = (0, 0, -1) and p = (0, 0, 10) give -10, so the
    // face is turned to the viewer.
    int facing = draw->isoView ? n.z <= 0.0f : vectorDot(&n, &p) <= 0.0f;
    if (!facing) return;
  } else if (draw->drawType != ED3D_WIRE_ALL) {
    // In the draw types other than the two wire ones the added points are marked but the face is
    // not outlined.
    return;
  }
  int lx = 0, ly = 0;
  // Round -1 just loads the last corner as the starting point; the rounds from 0 on draw a side
  // and a box, so the outline closes.
  for (int i = -1; i < face->nbPoints; i++) {
    int k = face->points[i < 0 ? face->nbPoints - 1 : i];
    if (k < 0 || k >= mesh->nbPoints) return;
    worldMarker(view, map, &mesh->points[k].local, scale, &x, &y);
    if (i >= 0) {
      putLine(lx, ly, x, y);
      putBox(x, y, 2);
    }
    lx = x;
    ly = y;
  }
}

// Kept as a function of the view because it is also handed to ed3ddrawRunOverlays for the overlays
// after the origin.
static void restoreAxesColor(grObjDef *view) { setColor(axesColorOf(view)); }

void ed3ddrawDraw(grObjDef *view) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  edit3dDef *edit = draw->edit;
  if (view->owner) setDrawWindow(view->owner->id);
  int x0 = view->x, y0 = view->y, w = view->width, h = view->height;
  // Draw types after the wire ones cannot be scrolled: both centres go back to 500 and the bars
  // are drawn disabled.
  if (draw->drawType > ED3D_WIRE_VISIBLE) draw->centerX = draw->centerY = 500;
  // The zoom is a divisor in several places, so zero, negative values and values that are not
  // numbers become 1.
  if (!(draw->zoom > 0.0f)) draw->zoom = 1.0f;

  scrollDef bars[2];
  // The bars exist for this drawing alone and get their values from the view's record; clearing
  // them first leaves the fields not set here at zero.
  memset(bars, 0, sizeof bars);
  bars[0].type = grVScroll;
  bars[0].x = x0 + w - 15;
  bars[0].y = y0;
  bars[0].width = 15;
  bars[0].height = h - 15;
  bars[0].value = draw->centerY;
  bars[1].type = grHScroll;
  bars[1].x = x0;
  bars[1].y = y0 + h - 15;
  bars[1].width = w - 15;
  bars[1].height = 15;
  bars[1].value = draw->centerX;
  for (int i = 0; i < 2; i++) {
    bars[i].owner = view->owner;
    bars[i].disabled = draw->drawType > ED3D_WIRE_VISIBLE;
    bars[i].callback = emptyCallback;
    objDraw(&bars[i]);
  }
  drawUpRoundedBox(x0 + w - 13, y0 + h - 13, 13, 13);

  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  // Nothing has been clipped yet, so a view too small for a drawing area can return without
  // undoing anything. After the next line each way out has to clear the clip rectangle.
  if (map.w <= 0 || map.h <= 0) return;
  setClipRectangle(x0, y0, x0 + map.w - 1, y0 + map.h - 1);

  lib3dSetIsoScale(1.0f);
  if (!ed3dAxesObj) ed3dAxesObj = buildAxes();
  matrix3d rotation = draw->worldToView;
  // Without its translation the matrix just turns the axes, so their projections spread around (0,
  // 0). alongAxis and the gizmo at the end both read them, so the axes object must not be
  // projected again in between.
  rotation.m[0][3] = rotation.m[1][3] = rotation.m[2][3] = 0.0f;
  light3dDef light = wireLight(edit);
  object3dToView(ed3dAxesObj, &rotation);
  projectIsoObject3d(ed3dAxesObj, &light);

  int action = edit->action;
  // Under these actions the tool's overlay takes the whole area: the scene, the origin, the gizmo
  // and the status text are left out.
  if (action >= 128 && action <= 143) {
    ed3ddrawRunOverlays(view, action, ED3D_OVERLAY_TOOL, NULL);
    setClipRectangle(0, 0, 0, 0);
    return;
  }

  int shaded = draw->drawType >= ED3D_FLAT && draw->drawType <= ED3D_CARTOON;
  if (shaded)
    drawShaded(view, &map);
  else if (draw->drawType == ED3D_SOLID)
    drawSolid(view, &map);
  else
    drawWire(view, &map);
  // Read again because drawShaded may have changed isoView and zoom; markers placed with the
  // earlier map would then miss the scene.
  ed3ddrawViewMap(view, &map);
  float scale = ed3ddrawScale(draw);

  // Lights, cameras, boxes and the tool's first overlays go over wire and Solid pictures but not
  // over the shaded ones.
  if (!shaded) {
    ed3ddrawRunOverlays(view, action, ED3D_OVERLAY_TOOL, NULL);
    if (action == actionVertexGrab && edit->selection) {
      const selected3dDef *first = (const selected3dDef *)edit->selection->element;
      if (first->obj && first->index >= 0 && first->index < first->obj->mesh.nbPoints) {
        int x, y;
        worldMarker(view, &map, &first->obj->mesh.points[first->index].local, scale, &x, &y);
        // The grab radius is in scene units: 10 units at scale 1 and zoom 3 make a circle of 30
        // pixels around the first selected vertex.
        int r = ed3ddrawPixel(scale * edit->grabRadius * draw->zoom);
        putEllipse(x, y, r, r);
      }
    }
    drawLights(view, &map, scale);
    ed3ddrawRunOverlays(view, action, ED3D_OVERLAY_AFTER_LIGHTS, NULL);
    drawCameras(view, &map, scale);
    drawBoxes(view, &map, scale);
    if (action >= actionFacePolyAddEdge && action <= actionFacePolyAddRegular) drawFacePolygons(view, &map, scale);
  }

  ed3ddrawRunOverlays(view, action, ED3D_OVERLAY_BEFORE_ORIGIN, NULL);
  restoreAxesColor(view);
  {
    const vector3d origin = {0, 0, 0};
    int x, y;
    worldMarker(view, &map, &origin, scale, &x, &y);
    putStar(x, y, 4);
  }
  if (action == actionGhostEllipse || action == actionGhostRectangle) {
    ed3ddrawPutTmpObj(view);
    // Drawing the guide changes the colour, and what follows expects the axes colour.
    restoreAxesColor(view);
  }
  ed3ddrawRunOverlays(view, action, ED3D_OVERLAY_AFTER_ORIGIN, restoreAxesColor);

  /* The axes gizmo. */
  float g = 20.0f / lib3dGetIsoScale();
  // The gizmo's centre is 25 pixels in from the left and from the bottom. Dividing g by the iso
  // scale undoes any scale still set, so an axis of one unit seen from the side is 20 pixels long.
  int ax = x0 + 25, ay = y0 + map.h - 25;
  static const char letters[3] = {'x', 'y', 'z'};
  restoreAxesColor(view);
  for (int i = 1; i < 4; i++) {
    const vector3d *p = &ed3dAxesObj->points[i].view;
    // Heights are subtracted, as in the scene's mapping; an axis pointing at the viewer shrinks to
    // its letter at the centre.
    int ex = ax + ed3ddrawPixel(g * p->x), ey = ay - ed3ddrawPixel(g * p->y);
    putLine(ax, ay, ex, ey);
    putChar(letters[i - 1], ex, ey);
  }
  // The clip is cleared before the status text and corner boxes, which are placed in the full
  // view, and so that later drawing is not cut to this view.
  setClipRectangle(0, 0, 0, 0);
  ed3ddrawDrawBar(view);
}
