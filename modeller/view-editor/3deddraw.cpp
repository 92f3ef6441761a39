/* The view record, the mapping between scene points and view pixels, the view orientations, the view colours and the
 * tool and overlay tables. */
#include "3deddraw.h"

#include <math.h>
#include <string.h>

#include "3dface.h"
#include "3dproject.h"
#include "3drender.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Maps scene points to view pixels and back, orients a view's worldToView matrix, and looks up
// tools and overlays by action number. A point passes through worldToView and the projection in
// ed3ddrawPointCoord, then through scroll, zoom and a y flip in ed3ddrawPointPixel; viewPlane and
// viewToWorld undo those steps in reverse order. The orientation functions choose an eye and three
// axes and rewrite the matrix. Scroll, zoom and matrix belong to each record, while the colours,
// the axes object and both tables are shared by all views.
const char *const ed3dDrawTypeLabels[ED3D_NB_DRAW_TYPES] = {"Wire All", "Wire Visible", "Solid",
                                                            "Flat",     "Phong",        "Cartoon"};
const char *const drawTypeList[ED3D_NB_DRAW_TYPES + 1] = {"wire, all", "wire, visible", "wire hidden", "flat shaded",
                                                          "textured",  "cartoon",       NULL};

/* --- colours --- */

int unselectedBackColor, selectedColor, selectedBackColor, selectedPartBackColor;
int cameraColor, unselectedCameraColor, lightColor, unselectedLightColor;
int axes3dColor, unselectedAxes3dColor, unselectedBoxColor, selectedBoxColor;
int wireBackColor, shadedBackColor, gridColor;
int boxWidth = 3;
grObjDef *ed3dFocusView;

// Each row points at the live variable, so a loop can set the globals without naming them. A
// colour without a row is not touched by ed3ddrawDefaultColors.
const ed3dColorDef ed3dViewColors[] = {
    {"unselectedColor", &unselectedColor, 5},
    {"unselectedBackColor", &unselectedBackColor, 2},
    {"selectedColor", &selectedColor, 210},
    {"selectedBackColor", &selectedBackColor, 84},
    {"selectedPartColor", &selectedPartColor, 30},
    {"selectedPartBackColor", &selectedPartBackColor, 12},
    {"cameraColor", &cameraColor, 210},
    {"unselectedCameraColor", &unselectedCameraColor, 215},
    {"lightColor", &lightColor, 210},
    {"unselectedLightColor", &unselectedLightColor, 215},
    {"axes3dColor", &axes3dColor, 180},
    {"unselectedAxes3dColor", &unselectedAxes3dColor, 5},
    {"unselectedBoxColor", &unselectedBoxColor, 35},
    {"selectedBoxColor", &selectedBoxColor, 185},
    {"wireBackColor", &wireBackColor, 0},
    {"shadedBackColor", &shadedBackColor, 0},
    {"gridColor", &gridColor, 172},
};
const int ed3dNbViewColors = (int)(sizeof ed3dViewColors / sizeof ed3dViewColors[0]);

void ed3ddrawDefaultColors(void) {
  for (int i = 0; i < ed3dNbViewColors; i++) *ed3dViewColors[i].color = ed3dViewColors[i].byDefault;
  boxWidth = 3;
}

/* --- the record --- */

/* The axes object shared by all views. */
obj3dDef *ed3dAxesObj;

// Vertex 0 is the origin and vertices 1 to 3 end the x, y and z axes; buildAxes relies on this
// order when it joins 0 to i + 1.
static const vector3d ed3dDrawAxesVertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

obj3dDef *buildAxes(void) {
  obj3dDef *axes = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(axes, 0, sizeof *axes);
  axes->nbPoints = 4;
  axes->points = (point3dDef *)gMallocArray(4, sizeof(point3dDef));
  memset(axes->points, 0, 4 * sizeof(point3dDef));
  for (int i = 0; i < 4; i++) axes->points[i].local = ed3dDrawAxesVertices[i];
  axes->nbFaces = 3;
  axes->faces = newFace3d(3);
  axes->nbSegments = 3;
  axes->segments = (segmentDef *)gMallocArray(3, sizeof(segmentDef));
  memset(axes->segments, 0, 3 * sizeof(segmentDef));
  for (int i = 0; i < 3; i++) {
    face3dDef *face = &axes->faces[i];
    face->nbPoints = 2;
    face->points = (int *)gMallocArray(2, sizeof(int));
    face->points[0] = 0;
    face->points[1] = i + 1;
    face->color = 180;
    face->red = 255;
    face->green = face->blue = 0;
    face->drawFunc = draw3dFaceEdge;
    segmentDef *segment = &axes->segments[i];
    segment->p1 = 0;
    segment->p2 = i + 1;
    // An axis borders a single face, so both sides name it; code walking face1 and face2 meets the
    // same face twice.
    segment->face1 = segment->face2 = face;
  }
  return axes;
}

ed3dDrawDef *newEd3dDraw(edit3dDef *edit, void (*editCallback)(int kind, const char *text)) {
  ed3dDrawDef *draw = (ed3dDrawDef *)gMalloc(sizeof(ed3dDrawDef));
  // The zero fill leaves the rasters null and the image 0, which is how freeEd3dDraw knows that
  // they do not exist yet. It also makes the view a perspective one.
  memset(draw, 0, sizeof *draw);
  draw->centerX = draw->centerY = 500;
  draw->zoom = 1.0f;
  matrixSetUnit(&draw->worldToView);
  draw->worldToView.m[2][3] = -150.0f;
  draw->drawType = ED3D_SOLID;
  draw->backImage.scaleX = draw->backImage.scaleY = 1.0f;
  draw->edit = edit;
  draw->editCallback = editCallback;
  return draw;
}

void freeEd3dDraw(ed3dDrawDef *draw) {
  freeObj3d(ed3dAxesObj);
  // Other records may outlive this one, so the shared pointer must not go on naming freed memory.
  ed3dAxesObj = NULL;
  if (!draw) return;
  freeCanvas(draw->canvas);
  if (draw->raster) freeRaster(draw->raster);
  if (draw->image) freeImage(draw->image);
  if (draw->backRaster) freeRaster(draw->backRaster);
  if (draw->backImage.raster) freeRaster(draw->backImage.raster);
  gFree(draw);
}

void ed3ddrawInitObject(grUserDef *object, ed3dDrawDef *draw) {
  object->type = grUser;
  object->resize = GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT | GR_RESIZE_X | GR_RESIZE_Y;
  object->data = draw;
  object->eventFn = ed3ddrawEvent;
  object->drawFn = ed3ddrawDraw;
}

// The object's type is not checked: view must be a grUserDef whose data is a view record, as
// ed3ddrawInitObject sets it.
ed3dDrawDef *ed3ddrawOf(const grObjDef *view) { return (ed3dDrawDef *)((const grUserDef *)view)->data; }

/* --- the mapping --- */

void ed3ddrawViewMap(const grObjDef *view, ed3dViewMapDef *map) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  map->x0 = view->x;
  map->y0 = view->y;
  // The strip comes off before the centre is taken, so the projection is centred in the visible
  // area: a width of 418 gives w 400 and cx = x0 + 200.
  map->w = view->width - ED3D_SCROLL_STRIP;
  map->h = view->height - ED3D_SCROLL_STRIP;
  map->cx = map->x0 + map->w / 2;
  map->cy = map->y0 + map->h / 2;
  // The signs differ because pixel y grows downwards. A centerX of 600 gives ox -100 and moves the
  // scene left; a centerY of 600 gives oy 100 and moves it up. Both are applied before the zoom,
  // so at zoom 2 that is 200 pixels.
  map->ox = (float)(500 - draw->centerX);
  map->oy = (float)(draw->centerY - 500);
  map->zoom = draw->zoom;
}

float ed3ddrawScale(const ed3dDrawDef *draw) { return draw->isoView ? lib3dGetIsoScale() : lib3dGetFov(); }

int ed3ddrawPixel(float value) {
  // The test is negated so that a NaN, which fails every comparison, is also held at the lower
  // limit; converting it to int would be undefined.
  if (!(value > -ED3D_PIXEL_LIMIT)) return -(int)ED3D_PIXEL_LIMIT;
  if (value > ED3D_PIXEL_LIMIT) return (int)ED3D_PIXEL_LIMIT;
  return (int)value;
}

void ed3ddrawPointCoord(const grObjDef *view, point3dDef *p, float scale) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  vector3d v;
  pointTransform(&v, &p->local, &draw->worldToView);
  if (draw->isoView) {
    v.x *= scale;
    v.y *= scale;
  } else if (v.z == 0.0f) {
    // There is no quotient at depth 0, so just the sign of each coordinate is kept, zero counting
    // as positive: (0, -3, 0) becomes (1024, -1024).
    v.x = v.x >= 0.0f ? 1024.0f : -1024.0f;
    v.y = v.y >= 0.0f ? 1024.0f : -1024.0f;
  } else {
    // An x of 10 at depth 200 with scale 400 gives 20. A negative depth flips both signs, so a
    // point behind the eye still gets a position, and callers have to look at view z to tell.
    v.x = v.x * scale / v.z;
    v.y = v.y * scale / v.z;
  }
  p->view = v;
}

// With cx 200, cy 150, no scroll and zoom 2, the view point (10, 5) gives the pixel (220, 140).
void ed3ddrawPointPixel(const grObjDef *view, const point3dDef *p, int *x, int *y) {
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  *x = ed3ddrawPixel((float)map.cx + (map.ox + p->view.x) * map.zoom);
  *y = ed3ddrawPixel((float)map.cy - (map.oy + p->view.y) * map.zoom);
}

/* The view-plane coordinates of a pixel, before the projection's scale. */
static void viewPlane(const grObjDef *view, int x, int y, float *vx, float *vy) {
  // Undoes the zoom first and the scroll second, so the zoom must not be 0. With the numbers of
  // ed3ddrawPointPixel, the pixel (220, 140) returns to (10, 5).
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  *vx = (float)(x - map.cx) / map.zoom - map.ox;
  *vy = (float)(map.cy - y) / map.zoom - map.oy;
}

/* A view point taken back into the world. */
static void viewToWorld(const ed3dDrawDef *draw, const vector3d *v, vector3d *out) {
  // invertTransform overwrites its argument, so a copy is inverted and the view keeps its matrix.
  matrix3d inverse = draw->worldToView;
  invertTransform(&inverse);
  pointTransform(out, v, &inverse);
}

// Reads the depth from p's view z, which must be filled beforehand, and overwrites p's local
// position. View x and y keep their old values, so p needs ed3ddrawPointCoord again before it is
// drawn.
void ed3ddrawInvertTrans(const grObjDef *view, int x, int y, point3dDef *p) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  float s = ed3ddrawScale(draw);
  vector3d v;
  viewPlane(view, x, y, &v.x, &v.y);
  v.z = p->view.z;
  if (draw->isoView) {
    v.x /= s;
    v.y /= s;
  } else if (v.z != 0.0f) {
    // Reverses x * scale / z: 20 at depth 200 with scale 400 gives 10 again. Depth 0 is left out
    // because its projection kept no more than signs.
    v.x *= v.z / s;
    v.y *= v.z / s;
  }
  viewToWorld(draw, &v, &p->local);
}

// Writes the line of sight as start + t * direction in the world and solves n.X = d for t. A
// negative t is accepted, so a plane behind the eye also returns 1; a caller that wants what is in
// front must test the depth of the result.
int ed3ddrawProjectToPlane(const grObjDef *view, int x, int y, const point3dDef *normal, float d, float out[3]) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  float s = ed3ddrawScale(draw);
  vector3d plane, start, direction;
  viewPlane(view, x, y, &plane.x, &plane.y);
  if (draw->isoView) {
    // Parallel lines of sight share the forward row as direction, so the pixel moves just the
    // start, taken at depth 0.
    vector3d v = {plane.x / s, plane.y / s, 0.0f};
    viewToWorld(draw, &v, &start);
    direction = {draw->worldToView.m[2][0], draw->worldToView.m[2][1], draw->worldToView.m[2][2]};
  } else {
    // A point at depth s projects to itself, as x * s / s is x, so (plane.x, plane.y, s) lies on
    // the ray from the eye through the pixel.
    vector3d eye = {0, 0, 0}, v = {plane.x, plane.y, s}, toward;
    viewToWorld(draw, &eye, &start);
    viewToWorld(draw, &v, &toward);
    vectorNorm(vectorSub(&direction, &toward, &start));
  }
  const vector3d *n = &normal->local;
  float k = vectorDot(n, &direction);
  // With a unit normal and direction, k is the sine of the angle between line and plane; below
  // 0.001, about 0.06 degrees, t would become huge.
  if (fabsf(k) < 0.001f) return 0;
  // For the plane y = 0, a start at y 10 and a direction with y -0.5 give t = -10 / -0.5 = 20.
  float t = (d - vectorDot(n, &start)) / k;
  out[0] = start.x + t * direction.x;
  out[1] = start.y + t * direction.y;
  out[2] = start.z + t * direction.z;
  return 1;
}

void ed3ddrawToGrid(const grObjDef *view, float p[3]) {
  const edit3dDef *edit = ed3ddrawOf(view)->edit;
  const float steps[3] = {edit->gridStepX, edit->gridStepY, edit->gridStepZ};
  for (int i = 0; i < 3; i++) {
    float g = steps[i];
    if (g == 0.0f) continue;
    float c = p[i];
    // Rounds to the nearest step, halves away from 0, alike on both sides: with step 10, 14 gives
    // 10, 15 gives 20 and -15 gives -20.
    p[i] = c >= 0.0f ? g * truncf((c + g / 2) / g) : g * truncf((c - g / 2) / g);
  }
}

/* --- orientations --- */

/* Writes the three rows and their translations -(row . eye). */
static void setRows(ed3dDrawDef *draw, const vector3d *right, const vector3d *up, const vector3d *forward,
                    const vector3d *eye) {
  const vector3d *rows[3] = {right, up, forward};
  for (int r = 0; r < 3; r++) {
    draw->worldToView.m[r][0] = rows[r]->x;
    draw->worldToView.m[r][1] = rows[r]->y;
    draw->worldToView.m[r][2] = rows[r]->z;
    // This makes the eye itself map to (0, 0, 0). With forward (0, 0, 1) and the eye at (0, 0,
    // -50) the translation is 50, the depth of the world origin.
    draw->worldToView.m[r][3] = -vectorDot(rows[r], eye);
  }
}

void ed3ddrawLookFrom(ed3dDrawDef *draw, const vector3d *e, const vector3d *z) {
  vector3d y, x;
  // When z is vertical its cross product with the world's y axis has no length and cannot be
  // normalised, hence the other branch.
  if (z->x != 0.0f || z->z != 0.0f) {
    const vector3d worldUp = {0, 1, 0};
    vector3d side;
    vectorCross(&side, &worldUp, z);
    // z x (worldUp x z) is worldUp without its part along z, so the view stays upright however it
    // is tilted.
    vectorNorm(vectorCross(&y, z, &side));
  } else {
    vectorNorm(vectorOrtho(z, &y));
  }
  // y and z are perpendicular units, so x needs no normalising.
  vectorCross(&x, &y, z);
  setRows(draw, &x, &y, z, e);
}

static vector3d viewRow(const ed3dDrawDef *draw, int r) {
  return {draw->worldToView.m[r][0], draw->worldToView.m[r][1], draw->worldToView.m[r][2]};
}

void ed3ddrawRotateView(ed3dDrawDef *draw, const vector3d *axis, int angle, const vector3d *centre) {
  // The remainder keeps the sign of the angle, so 360 is added and reduced again: -90 becomes 270.
  angle = ((angle % 360) + 360) % 360;
  matrix3d toOrigin, rotation, back, a, b;
  matrixSetUnit(&toOrigin);
  toOrigin.m[0][3] = -centre->x;
  toOrigin.m[1][3] = -centre->y;
  toOrigin.m[2][3] = -centre->z;
  axeRotate(axis, angle, &rotation);
  matrixSetUnit(&back);
  back.m[0][3] = centre->x;
  back.m[1][3] = centre->y;
  back.m[2][3] = centre->z;
  // The operands stand in the order they are applied: centre to origin, turn, back, then the old
  // view. The turn therefore acts on the world, and the centre keeps its place on the screen.
  matrix4x4Mul(&a, &toOrigin, &rotation);
  matrix4x4Mul(&b, &a, &back);
  matrix4x4Mul(&a, &b, &draw->worldToView);
  draw->worldToView = a;
  // Repeated turns add up rounding errors; without this the rows would drift from unit length and
  // right angles, and the view would skew.
  matrixNorm(&draw->worldToView);
}

void ed3ddrawRotationCentre(vector3d *out) { computeBarycenter(out); }

void ed3ddrawSetView(grObjDef *view, int key) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  const camera3dDef *camera = &draw->edit->viewCamera;
  const vector3d *P = &camera->position.local, *D = &camera->direction.local;
  float m = (float)(view->width < view->height ? view->width : view->height);
  float f = lib3dGetFov();
  switch (key) {
    case 'c':
    case 'C': ed3ddrawLookFrom(draw, P, D); break;
    case 'f':
    case 'F': {
      // viewRow returns a copy, which matters because the rotation rewrites the matrix while using
      // this axis. Half a turn about it shows the scene from the other side with the same up.
      vector3d up = viewRow(draw, 1);
      const vector3d origin = {0, 0, 0};
      ed3ddrawRotateView(draw, &up, 180, &origin);
      break;
    }
    case 'x':
    case 'X':
    case 'y':
    case 'Y':
    case 'z':
    case 'Z': {
      // One set per key, x, y and z, each as right, up and forward; forward is the named axis and
      // right x up equals forward in all three.
      static const vector3d rows[3][3] = {
          {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      // Setting bit 0x20 turns an upper-case letter into lower case, so 'Y' and 'y' both give k 1.
      int k = (key | 0x20) - 'x';
      float length = vectorLen(P);
      // A length of 100, f 400 and m 800 give 100 + 50 = 150. An object without size skips the
      // division.
      float e = m > 0.0f ? length + f * length / m : length;
      for (int r = 0; r < 3; r++) {
        draw->worldToView.m[r][0] = rows[k][r].x;
        draw->worldToView.m[r][1] = rows[k][r].y;
        draw->worldToView.m[r][2] = rows[k][r].z;
        // Just the depth is shifted, so the world origin lands in the middle of the unscrolled
        // view and the camera position counts only through its distance.
        draw->worldToView.m[r][3] = r == 2 ? e : 0.0f;
      }
      break;
    }
    default: break;
  }
}

// Picks an eye E, a direction D and an up vector U from the first selected entry, then writes them
// as rows. The view camera supplies E and D when nothing is selected or no branch accepts the
// entry.
void ed3dDrawResetMatrix(grObjDef *view) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  edit3dDef *edit = draw->edit;
  float m = (float)(view->width < view->height ? view->width : view->height);
  if (m <= 0.0f) m = 1.0f;
  float f = lib3dGetFov();
  vector3d E = edit->viewCamera.position.local, D = edit->viewCamera.direction.local, U;
  selected3dDef *first = edit->selection ? (selected3dDef *)edit->selection->element : NULL;
  int upFromDirection = 1;
  if (first && edit->selectKind == selKindObject) {
    vector3d B, Q;
    const vector3d zero = {0, 0, 0};
    computeBarycenter(&B);
    computeMax(&Q, &zero);
    float r = vectorLen(&Q);
    // The eye backs off from the barycentre by e along the camera's direction, so the barycentre
    // ends up at depth e: f 400, r 50 and m 800 give 25 + 50 = 75.
    float e = f * r / m + r;
    E = {B.x - e * D.x, B.y - e * D.y, B.z - e * D.z};
  } else if (first && first->obj && edit->selectKind == selKindFace && first->face && first->face->nbPoints >= 2) {
    const obj3dDef *mesh = &first->obj->mesh;
    const face3dDef *face = first->face;
    vector3d C = {0, 0, 0};
    for (int i = 0; i < face->nbPoints; i++) vectorAdd(&C, &C, &mesh->points[face->points[i]].local);
    vectorScale(&C, 1.0f / (float)face->nbPoints);
    const vector3d *n = &face->normal.local;
    float R = mesh->nbSpheres > 0 ? mesh->sphereRadii[0] : 0.0f;
    float g = f * R / m;
    E = {C.x + g * n->x, C.y + g * n->y, C.z + g * n->z};
    D = {-n->x, -n->y, -n->z};
    // The first edge lies in the face and so is perpendicular to its normal, which makes it usable
    // as up without correction.
    vectorNorm(vectorSub(&U, &mesh->points[face->points[1]].local, &mesh->points[face->points[0]].local));
    upFromDirection = 0;
  } else if (first && first->obj && edit->selectKind == selKindVertex && first->index >= 0 &&
             first->index < first->obj->mesh.nbPoints) {
    const obj3dDef *mesh = &first->obj->mesh;
    vector3d B, a;
    computeBarycenter(&B);
    const vector3d *V = &mesh->points[first->index].local;
    vectorNorm(vectorSub(&a, V, &B));
    vectorNorm(vectorOrtho(&a, &U));
    float R = mesh->nbSpheres > 0 ? mesh->sphereRadii[0] : 0.0f;
    // The added 1 keeps the eye off the vertex when the mesh has no bounding sphere and R is 0.
    float g = f * R / m + 1.0f;
    E = {V->x + g * a.x, V->y + g * a.y, V->z + g * a.z};
    D = {-a.x, -a.y, -a.z};
    upFromDirection = 0;
  }
  if (upFromDirection) {
    if (D.y != 0.0f || D.z != 0.0f) {
      // Perpendicular to D by construction, as -D.y * D.z + D.z * D.y is 0; D (0, 0, -1) gives (0,
      // 1, 0). A D along the x axis would give a zero vector, so it takes the y axis instead.
      U = {0.0f, -D.z, D.y};
      vectorNorm(&U);
    } else {
      U = {0, 1, 0};
    }
  }
  vector3d right;
  vectorCross(&right, &U, &D);
  setRows(draw, &right, &U, &D, &E);
}

/* --- the tool and overlay tables --- */

typedef struct {
  // Both ends are included; a single action is written twice, as in 560, 560.
  int first, last;
  ed3ddrawToolFn fn;
} ed3dToolEntryDef;

// Overlays whose ranges overlap all run, whereas an action gets a single tool handler.
typedef struct {
  int first, last;
  ed3dOverlayStage stage;
  ed3ddrawOverlayFn fn;
} ed3dOverlayEntryDef;

// The table's own four rows count towards this limit, leaving 124 for other modules.
#define ED3D_MAX_TOOLS 128
#define ED3D_MAX_OVERLAYS 64

/* The navigation tools of the view itself come first. */
static const ed3dToolEntryDef ed3dOwnTools[] = {
    {560, 560, ed3ddrawViewRotateFreeEv},
    {561, 563, ed3ddrawViewRotateEv},
    {564, 564, ed3ddrawViewZoomEv},
    {565, 565, ed3ddrawViewPanEv},
};
#define ED3D_NB_OWN_TOOLS ((int)(sizeof ed3dOwnTools / sizeof ed3dOwnTools[0]))

// Holds the rows of ed3dOwnTools from the start, so the navigation tools work before any reset; a
// change to one list has to be made in the other.
static ed3dToolEntryDef ed3dTools[ED3D_MAX_TOOLS] = {
    {560, 560, ed3ddrawViewRotateFreeEv},
    {561, 563, ed3ddrawViewRotateEv},
    {564, 564, ed3ddrawViewZoomEv},
    {565, 565, ed3ddrawViewPanEv},
};
static int ed3dNbTools = ED3D_NB_OWN_TOOLS;
static ed3dOverlayEntryDef ed3dOverlays[ED3D_MAX_OVERLAYS];
static int ed3dNbOverlays;

// A null handler is refused with 0 as well. The range is not checked: with first above last it
// takes a slot and matches no action.
int ed3ddrawRegisterTool(int first, int last, ed3ddrawToolFn fn) {
  if (ed3dNbTools == ED3D_MAX_TOOLS || !fn) return 0;
  ed3dTools[ed3dNbTools++] = {first, last, fn};
  return 1;
}

ed3ddrawToolFn ed3ddrawToolOf(int action) {
  // Searching from the end lets the latest registration win: one for 561 alone takes that action,
  // while 562 and 563 still reach ed3ddrawViewRotateEv.
  for (int i = ed3dNbTools - 1; i >= 0; i--)
    if (ed3dTools[i].first <= action && action <= ed3dTools[i].last) return ed3dTools[i].fn;
  return NULL;
}

// Duplicates are not detected, so an overlay registered twice runs twice. A null fn returns 0.
int ed3ddrawRegisterOverlay(int first, int last, ed3dOverlayStage stage, ed3ddrawOverlayFn fn) {
  if (ed3dNbOverlays == ED3D_MAX_OVERLAYS || !fn) return 0;
  ed3dOverlays[ed3dNbOverlays++] = {first, last, stage, fn};
  return 1;
}

void ed3ddrawResetTables(void) {
  for (int i = 0; i < ED3D_NB_OWN_TOOLS; i++) ed3dTools[i] = ed3dOwnTools[i];
  // Lowering the counts is what drops the other modules' entries, as rows beyond them are not
  // read; those modules must register again.
  ed3dNbTools = ED3D_NB_OWN_TOOLS;
  ed3dNbOverlays = 0;
}

/* Runs the overlays of the stage for the current action, in the order of
   their registration; after is called after each (restoring a colour). */
void ed3ddrawRunOverlays(grObjDef *view, int action, ed3dOverlayStage stage, void (*after)(grObjDef *view)) {
  for (int i = 0; i < ed3dNbOverlays; i++) {
    const ed3dOverlayEntryDef *entry = &ed3dOverlays[i];
    if (entry->stage != stage || action < entry->first || action > entry->last) continue;
    entry->fn(view);
    if (after) after(view);
  }
}
