/* The texture projector tools: the projector toolbox, new projectors, the guide, the four projector panels, the order
 * rules and the re-projection of an object's projectors. */
#include "3dmdptxt.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3dedfacs.h"
#include "3dedptxt.h"
#include "3dmdface.h"
#include "3dmdtobj.h"
#include "3dtxtobj.h"
#include "askstring.h"
#include "edit3d.h"
#include "fixed.h"
#include "grinput.h"
#include "grstatic.h"
#include "list.h"
#include "modlog.h"
#include "monoraster.h"
#include "rasterdraw.h"
#include "toolframe.h"
#include "undo3d.h"
#include "zkmem.h"
#include "zoom.h"
#include "util.h"

// Edits the ordered texture projectors of one object and maps its faces with them. The shared
// state is edit3d.projObj (the object), edit3d.projection (the current projector) and
// edit3d.guideObj (its wire figure). Tool callbacks change the projector and rebuild the guide
// from it, while the position and size panels change the guide and let updateTextureProjection
// carry that to the projector. OK drops the guide and applies the projectors in array order.
// textureProjInitTools connects panels, hooks and toolbox beforehand; the two hooks that start
// null are tested before each use.
textureProj3dHooksDef textureProj3dHooks = {askString, NULL, NULL};

// Without the hook nothing is highlighted and the callers carry on as usual.
static void highlightEntry(int entry) {
  if (textureProj3dHooks.highlightTool) textureProj3dHooks.highlightTool(entry);
}

/* The entry of the current projector's kind (entry = kind + 1). */
static void highlightKind(void) {
  if (edit3d.projection) highlightEntry(edit3d.projection->projType + 1);
}

/* The place of the current projector in the object's array; -1 when it is
   not one of the texture-projector object's. */
static int currentPlace(void) {
  // The projector is looked up by address, so one that belongs to another object, or an object
  // without an array, gives -1. Callers rely on this before they use edit3d.projection.
  const editObj3dDef *obj = edit3d.projObj;
  if (!obj || !edit3d.projection || !obj->textureProjections) return -1;
  for (int i = 0; i < obj->nbTextureProjections; i++)
    if (obj->textureProjections[i] == edit3d.projection) return i;
  return -1;
}

/* The callbacks that need a current projector: without one the projector
   action is entered again and 0 returned. */
static int needProjector(void) {
  // Callers leave at once on 0 and still return 1 to the toolbox.
  if (currentPlace() >= 0) return 1;
  toolEnterAction(actionTextureProj);
  return 0;
}

// The list element is the face number itself stored in the pointer, not an address. Face 0 is
// therefore a null element, and nothing may dereference or free the elements.
static int faceIndexOf(const listDef *node) { return (int)(intptr_t)node->element; }

/* --- the guide --- */

enum { GUIDE_CIRCLE = 24, GUIDE_RADIUS = 5 };

/* A wire mesh of that many vertices and edges (zeroed). */
static obj3dDef *newWireMesh(int nbPoints, int nbSegments) {
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  // Zeroing leaves each field not set below at 0 or null, so the mesh has no faces. The points and
  // segments are cleared too, as callers fill in only positions and edge ends.
  memset(mesh, 0, sizeof *mesh);
  mesh->nbPoints = nbPoints;
  mesh->points = (point3dDef *)gMallocArray(nbPoints, sizeof(point3dDef));
  memset(mesh->points, 0, (size_t)nbPoints * sizeof(point3dDef));
  mesh->nbSegments = nbSegments;
  mesh->segments = (segmentDef *)gMallocArray(nbSegments, sizeof(segmentDef));
  memset(mesh->segments, 0, (size_t)nbSegments * sizeof(segmentDef));
  return mesh;
}

static void setEdge(obj3dDef *mesh, int e, int a, int b) {
  // The lower vertex number goes first whichever way the edge is given: the closing edge from 23
  // to 0 is stored as 0, 23.
  mesh->segments[e].p1 = a < b ? a : b;
  mesh->segments[e].p2 = a < b ? b : a;
}

/* A circle of 24 vertices from vertex first and 24 edges from edge
   firstEdge: vertex k has 5 cos(15 k) on the component cosAxis, 5 sin(15 k)
   on sinAxis and the value fixed on the third component. */
static void textureProjGuideCircle(obj3dDef *mesh, int first, int firstEdge, int cosAxis, int sinAxis, float fixed) {
  for (int k = 0; k < GUIDE_CIRCLE; k++) {
    // The components are reached by index from x, so this needs x, y and z to lie one after
    // another as floats.
    float *p = &mesh->points[first + k].local.x;
    // The three axis numbers add up to 3, which gives the remaining one: cosAxis 1 and sinAxis 2
    // leave 0, so x gets the fixed value.
    p[3 - cosAxis - sinAxis] = fixed;
    // The angle is in degrees and 24 steps of 15 make the full 360. At k = 6 the angle is 90, so
    // the cosine component is 0 and the sine component 5.
    p[cosAxis] = GUIDE_RADIUS * floatCos(k * 15);
    p[sinAxis] = GUIDE_RADIUS * floatSin(k * 15);
    // The modulo closes the circle: for k = 23 the edge joins first + 23 to first + 0.
    setEdge(mesh, firstEdge + k, first + k, first + (k + 1) % GUIDE_CIRCLE);
  }
}

static void setPoint(obj3dDef *mesh, int i, float x, float y, float z) { mesh->points[i].local = vector3d{x, y, z}; }

// Builds the figure at a fixed extent of 10, from -5 to 5, and leaves real size, orientation and
// place to the guide's matrix. The result belongs to the caller; a null projector or an unknown
// kind gives null.
drawObj3dDef *textureProjectionToDrawObj3d(const textureProjectionDef *projector) {
  if (!projector) return NULL;
  obj3dDef *mesh;
  float handleHeight = GUIDE_RADIUS;
  switch (projector->projType) {
    case TXTPROJ_PLANE:
      mesh = newWireMesh(4, 4);
      setPoint(mesh, 0, -5, 5, 0);
      setPoint(mesh, 1, 5, 5, 0);
      setPoint(mesh, 2, 5, -5, 0);
      setPoint(mesh, 3, -5, -5, 0);
      for (int e = 0; e < 4; e++) setEdge(mesh, e, e, (e + 1) % 4);
      handleHeight = 0;
      break;
    case TXTPROJ_CYLINDER:
      // Two circles of 24 vertices plus the two ends of the axis make 50 vertices; the 48 circle
      // edges plus the axis make 49 edges.
      mesh = newWireMesh(2 * GUIDE_CIRCLE + 2, 2 * GUIDE_CIRCLE + 1);
      textureProjGuideCircle(mesh, 0, 0, 0, 1, 5);
      textureProjGuideCircle(mesh, GUIDE_CIRCLE, GUIDE_CIRCLE, 0, 1, -5);
      setPoint(mesh, 2 * GUIDE_CIRCLE, 0, 0, 5);
      setPoint(mesh, 2 * GUIDE_CIRCLE + 1, 0, 0, -5);
      setEdge(mesh, 2 * GUIDE_CIRCLE, 2 * GUIDE_CIRCLE, 2 * GUIDE_CIRCLE + 1);
      break;
    case TXTPROJ_SPHERE:
      // Three full circles, one in each coordinate plane, give 72 vertices and 72 edges. Vertices
      // where two circles cross are not shared.
      mesh = newWireMesh(3 * GUIDE_CIRCLE, 3 * GUIDE_CIRCLE);
      textureProjGuideCircle(mesh, 0, 0, 1, 2, 0);                               /* x = 0 */
      textureProjGuideCircle(mesh, GUIDE_CIRCLE, GUIDE_CIRCLE, 2, 0, 0);         /* y = 0 */
      textureProjGuideCircle(mesh, 2 * GUIDE_CIRCLE, 2 * GUIDE_CIRCLE, 0, 1, 0); /* z = 0 */
      break;
    default: return NULL;
  }
  // Three handles are given in the figure's own coordinates: the centre, a point on the x axis and
  // a corner. The corner has z = 5 for solid figures and 0 for the flat plane.
  point3dDef handles[3];
  memset(handles, 0, sizeof handles);
  handles[1].local = vector3d{5, 0, 0};
  handles[2].local = vector3d{5, 5, handleHeight};
  drawObj3dDef *guide = drawObj3dFromObj3d(mesh, 3, handles);
  freeObj3d(mesh);
  // The guide holds orientation, centre and a tenth of the size separately from the combined
  // matrix, so the panels can change one of them alone.
  guide->matrix2 = projector->matrix;
  guide->position1.local = projector->position.local;
  /* divided rather than scaled by 0.1, so that x 10 gives the extent back */
  guide->position2.local =
      vector3d{projector->size.local.x / 10, projector->size.local.y / 10, projector->size.local.z / 10};
  matrix3d t, s, rs;
  matrixSetUnit(&t);
  t.m[0][3] = guide->position1.local.x;
  t.m[1][3] = guide->position1.local.y;
  t.m[2][3] = guide->position1.local.z;
  matrixSetUnit(&s);
  // A size of 30 gives a scale of 3, which moves the figure's edge from 5 to 15 and makes it 30
  // wide.
  s.m[0][0] = guide->position2.local.x;
  s.m[1][1] = guide->position2.local.y;
  s.m[2][2] = guide->position2.local.z;
  // The scale is combined with the orientation first and the translation comes last. Matrix
  // products do not commute, so the order matters.
  matrix4x4Mul(&rs, &s, &guide->matrix2);
  matrix4x4Mul(&guide->matrix, &rs, &t);
  return guide;
}

// Replaces the guide by one made from the current projector. The old guide is freed first because
// edit3d.guideObj is the pointer overwritten; without a projector the guide simply becomes null.
void modeler3dTextureProjectorUpdate(void) {
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = textureProjectionToDrawObj3d(edit3d.projection);
  if (edit3d.guideObj) updateTextureProjection(&edit3d, edit3d.guideObj);
}

/* --- re-projection --- */

static vector3d matrixRow(const matrix3d *m, int r) { return vector3d{m->m[r][0], m->m[r][1], m->m[r][2]}; }

/* The projector's faces that the mesh still has, in list order (a new list
   whose nodes the caller frees); *none is 1 when a list was given but no
   face of it remains. */
static listDef *existingFaces(const obj3dDef *mesh, listDef *faces, int *none) {
  listDef *kept = NULL;
  for (listDef *n = faces; n; n = n->next) {
    // Face numbers can outlive the faces they were made for. With 6 faces left, a list of 2, 7, 4
    // becomes 2, 4.
    int f = faceIndexOf(n);
    if (f >= 0 && f < mesh->nbFaces) addElemAtEnd(&kept, n->element);
  }
  *none = faces && !kept;
  return kept;
}

static void applyProjector(obj3dDef *mesh, textureProjectionDef *p) {
  int none;
  listDef *faces = existingFaces(mesh, p->faces, &none);
  if (none) return; /* every face it was made for is gone: an empty list would mean all */
  // The caller has checked that colourTexture and its midmap are there; this function does not.
  midmapDef *map = p->colourTexture->midmap;
  // Row 0 of the orientation is the reference direction and row 2 the axis, which is the normal
  // for a plane projector.
  vector3d ref = matrixRow(&p->matrix, 0), axis = matrixRow(&p->matrix, 2), centre = p->position.local;
  const vector3d *size = &p->size.local;
  switch (p->projType) {
    case TXTPROJ_PLANE: {
      plane3dDef plane;
      memset(&plane, 0, sizeof plane);
      plane.normal.local = axis;
      // This distance makes the plane pass through the projector's centre: axis (0, 0, 1) and
      // centre (1, 2, 3) give 3.
      plane.d = vectorDot(&axis, &centre);
      // The mapping takes inverse sizes, so a width of 20 is passed as 0.05. A plane uses x and y
      // of the size, a cylinder only z, and a sphere none.
      texturePlaneObj3d(mesh, map, faces, &plane, &ref, &centre, 1 / size->x, 1 / size->y);
      break;
    }
    case TXTPROJ_CYLINDER: textureCylinderObj3d(mesh, map, faces, &axis, &ref, &centre, 1 / size->z, p->loops); break;
    case TXTPROJ_SPHERE: textureSphereObj3d(mesh, map, faces, &axis, &ref, &centre); break;
    default: break;
  }
  if (p->glossTexture && p->glossTexture->midmap && mesh->faces) {
    int index = obj3dTextureIndex(mesh, p->glossTexture->midmap);
    // A null list stands for the whole mesh here, so each face gets the gloss index; otherwise
    // only the listed faces do.
    if (!faces)
      for (int f = 0; f < mesh->nbFaces; f++) mesh->faces[f].glossTexture = index;
    for (listDef *n = faces; n; n = n->next) mesh->faces[faceIndexOf(n)].glossTexture = index;
  }
  // Only the filtered copy is freed; the projector keeps its own face list, including numbers that
  // were skipped.
  freeList(&faces);
}

// Applies the projectors from first to last, so where two set the same face's gloss texture the
// later one stays. A projector without a loaded colour texture is skipped whole, its gloss
// included. The object passed in is returned, also when null.
editObj3dDef *modelerObjUpdateTxtProj(editObj3dDef *object) {
  if (!object || !object->textureProjections) return object;
  for (int i = 0; i < object->nbTextureProjections; i++) {
    textureProjectionDef *p = object->textureProjections[i];
    if (p && p->colourTexture && p->colourTexture->midmap) applyProjector(&object->mesh, p);
  }
  return object;
}

/* --- new projectors and their order --- */

int modeler3dNewTextureProjector(void) {
  editObj3dDef *obj = edit3d.projObj;
  if (!obj) return 1;
  const char *name = textureProj3dHooks.askString
                         ? textureProj3dHooks.askString("Texture Projector", "Projector Name:", "projector")
                         : "projector";
  textureProjectionDef *p = newTextureProjection(NULL, name ? name : "");
  // Only a face selection limits the projector. In another selection mode, or when no selected
  // face belongs to this object, the list stays null and the projector covers the whole object.
  if (edit3d.selectKind == selKindFace)
    for (listDef *n = edit3d.selection; n; n = n->next) {
      const selected3dDef *entry = (const selected3dDef *)n->element;
      int f = entry->obj == obj ? ed3dFaceIndexOf(entry) : -1;
      if (f >= 0) addElem(&p->faces, (void *)(intptr_t)f);
    }
  int n = obj->nbTextureProjections;
  textureProjectionDef **array = (textureProjectionDef **)gMallocArray((n + 1), sizeof(textureProjectionDef *));
  // A projector for the whole object goes to the front and one with faces to the end, so that it
  // is applied after the others. With A and B present, a whole-object P gives P, A, B, and a face
  // projector gives A, B, P.
  if (n > 0) memcpy(p->faces ? array : array + 1, obj->textureProjections, (size_t)n * sizeof *array);
  array[p->faces ? n : 0] = p;
  // Only the old pointer array is freed; the projectors themselves now hang in the new one.
  if (obj->textureProjections) gFree(obj->textureProjections);
  obj->textureProjections = array;
  obj->nbTextureProjections = n + 1;
  edit3d.projection = p;
  modeler3dTextureProjectorUpdate();
  toolEnterAction(actionTextureProj);
  modelerUpdate();
  return 1;
}

// The first place is reserved while a projector without a face list holds it. Then place 1 gives
// -1 and place 2 gives 1; if the first one has faces, place 1 may go to 0.
int textureProjUpPlace(const editObj3dDef *object, int i) {
  if (!object || !object->textureProjections || i < 1 || i >= object->nbTextureProjections) return -1;
  if (i >= 2 || object->textureProjections[0]->faces) return i - 1;
  return -1;
}

// The mirror of the rule above: a whole-object projector at place 0 may not move down, and the
// last place has nowhere to go. With 3 projectors, place 1 gives 2 and place 2 gives -1.
int textureProjDownPlace(const editObj3dDef *object, int i) {
  if (!object || !object->textureProjections || i < 0 || i >= object->nbTextureProjections - 1) return -1;
  if (i >= 1 || object->textureProjections[0]->faces) return i + 1;
  return -1;
}

static int moveProjector(int up) {
  if (!needProjector()) return 1;
  editObj3dDef *obj = edit3d.projObj;
  int i = currentPlace();
  int j = up ? textureProjUpPlace(obj, i) : textureProjDownPlace(obj, i);
  if (j >= 0) {
    // Only the array order changes. edit3d.projection still points to the same projector, so it
    // stays current at its new place and can be moved again.
    textureProjectionDef *p = obj->textureProjections[i];
    obj->textureProjections[i] = obj->textureProjections[j];
    obj->textureProjections[j] = p;
  }
  highlightKind();
  modeler3dTextureProjectorUpdate();
  modelerUpdate();
  return 1;
}

int textureProjUpCallback(grObjDef *) { return moveProjector(1); }
int textureProjDownCallback(grObjDef *) { return moveProjector(0); }

/* --- the toolbox --- */

static int setKind(int kind) {
  if (!needProjector()) return 1;
  edit3d.projection->projType = kind;
  modeler3dTextureProjectorUpdate();
  modelerUpdate();
  return 1;
}

int textureProjPlaneCallback(grObjDef *) { return setKind(TXTPROJ_PLANE); }
int textureProjCylinderCallback(grObjDef *) { return setKind(TXTPROJ_CYLINDER); }
int textureProjSphereCallback(grObjDef *) { return setKind(TXTPROJ_SPHERE); }

// Without the list window hook there is no choice, which the callers treat like a choice that gave
// nothing.
static midmapDef *chooseTexture(const textureElemDef *preselected) {
  if (!textureProj3dHooks.textureListWinOpen) return NULL;
  return textureProj3dHooks.textureListWinOpen(preselected ? preselected->midmap : NULL);
}

int textureProjImageCallback(grObjDef *) {
  textureProjectionDef *p = edit3d.projection;
  if (currentPlace() < 0) {
    highlightEntry(1);
    modelerUpdate();
    return 1;
  }
  midmapDef *map = chooseTexture(p->colourTexture);
  textureElemDef *elem = map ? textureElemOfMidmap(&edit3d, map) : NULL;
  // The projector points to the scene's texture element, not to a copy. When no element is found,
  // the texture it had stays.
  if (elem) p->colourTexture = elem;
  highlightKind();
  modeler3dTextureProjectorUpdate();
  modelerUpdate();
  return 1;
}

static const char *const GLOSS_TITLE = "Texture Projector Gloss Map";

/* A new monochrome element "<name>_gloss" of the raster (grey levels taken),
   appended to the scene's textures. */
static textureElemDef *newGlossElem(const textureElemDef *source, const rasterDef *raster) {
  char name[256];
  // A source without a name gives "_gloss".
  strFormatBounded(name, sizeof name, "%s_gloss", source->name ? source->name : "");
  textureElemDef *elem = newMonoTextureElem(name, rasterToMonoRaster(raster));
  addElemAtEnd(&edit3d.textures, elem);
  return elem;
}

/* The gloss element the user's choice gives: a monochrome copy of a colour
   texture, sized like the diffuse texture; null when refused. */
static textureElemDef *glossCandidate(textureElemDef *chosen, const rasterDef *diffuse) {
  // The size comparison and the copies need the raster, so an element without one is refused
  // before any question is asked.
  if (!chosen->raster) return NULL;
  textureElemDef *candidate = chosen;
  int madeCopy = 0;
  if (chosen->kind != TEXTURE_ELEM_MONO) {
    if (modelerWarning(GLOSS_TITLE,
                       "The selected Texture is not a monochrome texture. Do you want to create a monochrome copy ?",
                       "Yes", "No", NULL) != 1)
      return NULL;
    // The copy joins the scene's textures here, before its size is checked, and it stays there
    // under its own element.
    candidate = newGlossElem(chosen, chosen->raster);
    madeCopy = 1;
  }
  if (candidate->raster->width == diffuse->width && candidate->raster->height == diffuse->height) return candidate;
  // A copy just made is resized in place without a second question, since nothing else uses it
  // yet. The old raster is freed only after the zoom has read it, and the element is recomputed
  // from the new one.
  if (madeCopy) {
    rasterDef *old = candidate->raster;
    candidate->raster = zoomRaster(old, diffuse->width, diffuse->height);
    freeRaster(old);
    textureElemRecompute(candidate);
    return candidate;
  }
  if (modelerWarning(GLOSS_TITLE,
                     "The selected Texture hasn't the same size than the Diffuse Texture. Do you want to resize it ?",
                     "Yes", "No", NULL) != 1)
    return NULL;
  // A monochrome texture the user picked is left unchanged, and a resized copy becomes the gloss
  // texture. With a 512 x 256 diffuse texture, a 128 x 128 choice gives a new 512 x 256 element.
  rasterDef *sized = zoomRaster(chosen->raster, diffuse->width, diffuse->height);
  candidate = newGlossElem(chosen, sized);
  // The temporary raster can go now because the new element was given a monochrome conversion of
  // it.
  freeRaster(sized);
  return candidate;
}

int textureProjGlossCallback(grObjDef *) {
  textureProjectionDef *p = edit3d.projection;
  if (currentPlace() < 0) {
    highlightEntry(1);
    return 1;
  }
  // The diffuse texture comes first because its raster sets the size the gloss texture must have.
  if (!p->colourTexture) {
    modelerWarning(GLOSS_TITLE, "Please, select a diffuse texture before.", "Ok", NULL, NULL);
    highlightKind();
    return 1;
  }
  midmapDef *map = chooseTexture(p->glossTexture);
  textureElemDef *chosen = map ? textureElemOfMidmap(&edit3d, map) : NULL;
  if (chosen && p->colourTexture->raster) {
    textureElemDef *candidate = glossCandidate(chosen, p->colourTexture->raster);
    // A refused question leaves the previous gloss texture in place.
    if (candidate) p->glossTexture = candidate;
  }
  highlightKind();
  modeler3dTextureProjectorUpdate();
  modelerUpdate();
  return 1;
}

int textureProjRmCallback(grObjDef *) {
  if (!needProjector()) return 1;
  editObj3dDef *obj = edit3d.projObj;
  int i = currentPlace();
  textureProjectionDef *p = obj->textureProjections[i];
  // Worked out before the projector is freed, as it reads the face list. Removing the last
  // projector returns to face selection if it had faces, otherwise to the objects.
  int leaveTo = obj->nbTextureProjections == 1 && p->faces ? actionFaceSelect : actionObjSelect;
  addModelerLogFile("texture proj: Remove");
  // The undo step is taken while the projector is still in the object's array.
  edit3dAddUndo(UNDO_CHANGED, "Remove texture projector", actionObjSelect);
  freeTextureProjection(p);
  int n = --obj->nbTextureProjections;
  // Closes the gap in the pointer array. Removing place 1 of 4 leaves n = 3 and moves 2 pointers
  // down; removing the last one moves none.
  memmove(obj->textureProjections + i, obj->textureProjections + i + 1, (size_t)(n - i) * sizeof p);
  if (n == 0) {
    gFree(obj->textureProjections);
    // An object without projectors has a null array, which the lookup and the order rules test
    // for.
    obj->textureProjections = NULL;
  }
  if (n > 0) {
    // The first remaining projector becomes current, so that edit3d.projection never keeps the
    // freed one.
    edit3d.projection = obj->textureProjections[0];
    highlightKind();
    modeler3dTextureProjectorUpdate();
  } else {
    edit3d.projection = NULL;
    freeDrawObj3d(edit3d.guideObj);
    edit3d.guideObj = NULL;
    toolEnterAction(leaveTo);
  }
  modelerUpdate();
  return 1;
}

int textureProjNameCallback(grObjDef *) {
  if (!needProjector()) return 1;
  textureProjectionDef *p = edit3d.projection;
  const char *answer =
      textureProj3dHooks.askString
          ? textureProj3dHooks.askString("Texture Projector", "Projector name :", p->name ? p->name : "")
          : NULL;
  if (answer && answer[0]) {
    // The answer is copied before the old name is freed, because the old name was handed to the
    // prompt as its default text and the answer could still refer to it. An empty or null answer
    // keeps the name.
    char *name = gStrdup(answer);
    if (p->name) gFree(p->name);
    p->name = name;
  }
  highlightKind();
  modelerUpdate();
  return 1;
}

// Draws the outlines of the projector's faces into the raster of its colour texture. The pixels
// themselves are changed, so everything that shares this texture element shows the lines.
void textureProjDrawFacesOnTexture(void) {
  textureProjectionDef *p = edit3d.projection;
  if (!p || !edit3d.projObj) return;
  textureElemDef *elem = p->colourTexture;
  if (!elem || !elem->raster) {
    modelerWarning("Texture Projector", "No texture associated with the selected projector", "Ok", NULL, NULL);
    return;
  }
  const obj3dDef *mesh = &edit3d.projObj->mesh;
  int none;
  listDef *faces = existingFaces(mesh, p->faces, &none);
  // A filtered list gives its own length, a list whose faces are all gone gives 0, and a projector
  // without a list covers each face of the mesh.
  int count = faces ? nbElem(faces) : (none ? 0 : mesh->nbFaces);
  listDef *node = faces;
  for (int k = 0; k < count; k++) {
    int f = faces ? faceIndexOf(node) : k;
    if (faces) node = node->next;
    const face3dDef *face = &mesh->faces[f];
    // Faces without a texture or texture positions have no outline to draw.
    if (face->texture < 0 || !face->texturePos || face->nbPoints < 1) continue;
    const texturePosDef *t = face->texturePos;
    // Starting with the last corner as a closes the polygon: a triangle gives the edges 2-0, 0-1
    // and 1-2.
    for (int a = face->nbPoints - 1, b = 0; b < face->nbPoints; a = b++)
      lineWarpRaster(elem->raster, t[a].u, t[a].v, t[b].u, t[b].v, 0xFFFF00);
  }
  freeList(&faces);
  // Once after all the lines, so that what the element derives from its raster matches the changed
  // pixels.
  textureElemRecompute(elem);
}

int textureProjDrawFacesCallback(grObjDef *) {
  if (!needProjector()) return 1;
  textureProjDrawFacesOnTexture();
  highlightKind();
  modelerUpdate();
  return 1;
}

int textureProjOkCallback(grObjDef *) {
  int action = edit3d.selectKind == selKindFace ? actionFaceSelect : actionObjSelect;
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = NULL;
  edit3d.projection = NULL;
  // The projectors are applied while projObj is still set; it is cleared just afterwards. The call
  // accepts null when no object was being edited.
  modelerObjUpdateTxtProj(edit3d.projObj);
  edit3d.projObj = NULL;
  addModelerLogFile("texture proj: Close");
  toolEnterAction(action);
  modelerUpdate();
  return 1;
}

/* The entries the material tools call: no argument. */
static void newTextureProjectorEntry(void) { modeler3dNewTextureProjector(); }

// The plane, cylinder and sphere entries must stay first and in the order of the kind values,
// because highlightKind finds the entry from projType + 1.
toolFuncDef textureProj3dFunc[TEXTUREPROJ3D_TOOLS] = {
    {NULL, NULL, textureProjPlaneCallback, "Plane texture projector", "textureProjPlane"},
    {NULL, NULL, textureProjCylinderCallback, "Cylinder texture projector", "textureProjCylinder"},
    {NULL, NULL, textureProjSphereCallback, "Sphere texture projector", "textureProjSphere"},
    {NULL, NULL, textureProjImageCallback, "Select the texture", "textureProjImage"},
    {NULL, NULL, textureProjGlossCallback, "Select the gloss texture", "textureProjGloss"},
    {NULL, NULL, emptyCallback, NULL, NULL},
    {NULL, NULL, textureProjRmCallback, "Delete the texture projector", "textureProjRm"},
    {"Nme", NULL, textureProjNameCallback, "Set the name of the projector", "textureProjName"},
    {NULL, NULL, textureProjUpCallback, "Move up the selected texture projector", "textureProjUp"},
    {NULL, NULL, textureProjDownCallback, "Move down the selected texture projector", "textureProjDown"},
    {NULL, NULL, textureProjDrawFacesCallback, "Draw the faces on the texture", "textureProjDraw"},
    {NULL, NULL, textureProjOkCallback, "Returns to the object toolbox", "textureProjOk"},
};

/* --- panels --- */

static paramsPanelDef paramsTextureProj, paramsTextureProjPos, paramsTextureProjPlane, paramsTextureProjCyl;
static promptDef typePrompt, onPrompt, texturePrompt, namePrompt;
// The input cells are at file level because the callbacks below read the typed values straight
// from them.
static inputDef projType, projOn, projTexture, projName;
static promptDef centerPrompt, posPrompts[3], sizePrompt, wPrompt, hPrompt, heightPrompt, loopsPrompt;
static ffvalInputDef posX, posY, posZ, planeW, planeH, cylHeight, cylLoops;

// A second call does nothing once the panel is built. The cells are listed row by row in two
// columns, and the left one is left empty here.
void paramsTextureProjInit(void) {
  if (paramsTextureProj.built) return;
  const paramsCellDef cells[2 * 8] = {
      paramsEmptyCell(), paramsPromptCell(&typePrompt, "Type:"),
      paramsEmptyCell(), paramsCellReadOnly(paramsDisplayCell(&projType, pfProjType, 80, 16)),
      paramsEmptyCell(), paramsPromptCell(&onPrompt, "On:"),
      paramsEmptyCell(), paramsCellReadOnly(paramsDisplayCell(&projOn, pfProjOn, 80, 16)),
      paramsEmptyCell(), paramsPromptCell(&texturePrompt, "Texture:"),
      paramsEmptyCell(), paramsCellReadOnly(paramsDisplayCell(&projTexture, pfProjTexture, 80, 16)),
      paramsEmptyCell(), paramsPromptCell(&namePrompt, "Name:"),
      paramsEmptyCell(), paramsDisplayCell(&projName, pfProjName, 80, 16),
  };
  paramsPanelBuild(&paramsTextureProj, "Projector", 2, 8, cells);
  // Only the name can be typed, the other three cells being read-only, so it alone gets a
  // callback.
  projName.changeCallback = paramsTextureProjCallback;
}

void paramsTextureProjPosInit(void) {
  if (paramsTextureProjPos.built) return;
  grCallbackFn cb = paramsTextureProjPosCallback;
  const paramsCellDef cells[2 * 4] = {
      paramsEmptyCell(),
      paramsPromptCell(&centerPrompt, "Center:"),
      paramsPromptCell(&posPrompts[0], "x:"),
      paramsFloatCell(&posX, pfPosX, 80, 16, cb),
      paramsPromptCell(&posPrompts[1], "y:"),
      paramsFloatCell(&posY, pfPosY, 80, 16, cb),
      paramsPromptCell(&posPrompts[2], "z:"),
      paramsFloatCell(&posZ, pfPosZ, 80, 16, cb),
  };
  paramsPanelBuild(&paramsTextureProjPos, "Position", 2, 4, cells);
}

void paramsTextureProjPlaneInit(void) {
  if (paramsTextureProjPlane.built) return;
  grCallbackFn cb = paramsTextureProjPlaneCallback;
  const paramsCellDef cells[2 * 3] = {
      paramsEmptyCell(),
      paramsPromptCell(&sizePrompt, "Size:"),
      paramsPromptCell(&wPrompt, "w:"),
      paramsFloatCell(&planeW, pfProjPlaneW, 80, 16, cb),
      paramsPromptCell(&hPrompt, "h:"),
      paramsFloatCell(&planeH, pfProjPlaneH, 80, 16, cb),
  };
  paramsPanelBuild(&paramsTextureProjPlane, "Plane proj.", 2, 3, cells);
}

void paramsTextureProjCylInit(void) {
  if (paramsTextureProjCyl.built) return;
  grCallbackFn cb = paramsTextureProjCylCallback;
  const paramsCellDef cells[1 * 4] = {
      paramsPromptCell(&heightPrompt, "height:"),
      paramsFloatCell(&cylHeight, pfProjCylHeight, 80, 16, cb),
      paramsPromptCell(&loopsPrompt, "# loops:"),
      paramsFloatCell(&cylLoops, pfProjCylLoops, 80, 16, cb),
  };
  paramsPanelBuild(&paramsTextureProjCyl, "Cylinder Proj.", 1, 4, cells);
}

void paramFreeTextureProj(void) {
  paramsPanelFree(&paramsTextureProj);
  paramsPanelFree(&paramsTextureProjPos);
  paramsPanelFree(&paramsTextureProjPlane);
  paramsPanelFree(&paramsTextureProjCyl);
}

/* After a typed value: the panels shown again and the scene redrawn. */
static int typedDone(void) {
  paramsAskRedraw();
  paramsRefresh();
  modelerUpdate();
  return 1;
}

int paramsTextureProjCallback(grObjDef *) {
  textureProjectionDef *p = edit3d.projection;
  if (!p) return 1;
  // The typed text is taken even when empty, unlike in the name tool, where an empty answer keeps
  // the old name.
  char *name = gStrdup(projName.text);
  if (p->name) gFree(p->name);
  p->name = name;
  return typedDone();
}

/* The guide's change carried over to the projector. */
static int guideChanged(void) {
  updateTextureProjection(&edit3d, edit3d.guideObj);
  return typedDone();
}

int paramsTextureProjPosCallback(grObjDef *) {
  if (!edit3d.projection || !edit3d.guideObj) return 1;
  // All three components are written whichever cell was edited, so the cells must hold the current
  // position when this runs.
  edit3d.guideObj->position1.local = vector3d{posX.value, posY.value, posZ.value};
  return guideChanged();
}

int paramsTextureProjPlaneCallback(grObjDef *) {
  if (!edit3d.projection || !edit3d.guideObj) return 1;
  // The guide stores a tenth of the size: a typed width of 30 becomes 3. The z component is left
  // as it was.
  edit3d.guideObj->position2.local.x = planeW.value / 10;
  edit3d.guideObj->position2.local.y = planeH.value / 10;
  return guideChanged();
}

int paramsTextureProjCylCallback(grObjDef *) {
  if (!edit3d.projection || !edit3d.guideObj) return 1;
  edit3d.guideObj->position2.local.z = cylHeight.value / 10;
  // The guide has no place for the loop count, so it goes straight to the projector, while the
  // height travels through the guide.
  edit3d.projection->loops = cylLoops.value;
  return guideChanged();
}

int textureProjInitTools(void) {
  // Each panel is registered with its build function.
  paramsRegisterPanel(pnTextureProj, &paramsTextureProj, paramsTextureProjInit, NULL);
  paramsRegisterPanel(pnTextureProjPos, &paramsTextureProjPos, paramsTextureProjPosInit, NULL);
  paramsRegisterPanel(pnTextureProjPlane, &paramsTextureProjPlane, paramsTextureProjPlaneInit, NULL);
  paramsRegisterPanel(pnTextureProjCyl, &paramsTextureProjCyl, paramsTextureProjCylInit, NULL);
  // The object and face tools both start a new projector through these hooks. The first goes
  // through the wrapper that drops the result, the second takes the function itself.
  obj3dDialogs.newTextureProjector = newTextureProjectorEntry;
  face3dHooks.newTextureProjector = modeler3dNewTextureProjector;
  modelerRegisterToolTable(toolsTextureProj3d, textureProj3dFunc, TEXTUREPROJ3D_TOOLS);
  return modelerInitTools(TEXTUREPROJ3D_TOOLS, textureProj3dFunc);
}
