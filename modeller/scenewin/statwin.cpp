/* The statistics window, the raster window and the drawing of texture coordinates. */
#include "statwin.h"

#include <stdio.h>
#include <string.h>

#include "3dgeom.h"
#include "askstring.h"
#include "csg3d.h"
#include "csgtree.h"
#include "dlgparts.h"
#include "edit3d.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grinput.h"
#include "grlist.h"
#include "grstatic.h"
#include "midmap.h"
#include "rasterdraw.h"
#include "treedraw.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zoom.h"

/* ---- statistics ---- */

#define STAT_TEXT_SIZE 256

// Runs two modal windows and draws the texture-coordinate polygons of a mesh. A window's opening
// function fills static widget records, blocks in mainBlockLoop while the callbacks work on the
// same static state, and cleans up once a callback has removed the window. The statistics
// callbacks find their object through the list's selection and write into text buffers that live
// as long as the window. The polygon drawing is separate: one walk over the faces hands edges to a
// line function, which puts them on the screen or into a raster. The screen version keeps a scaled
// picture of the texture until it is released.
static grWindowDef statWindow;
static promptDef arrowLabel, sceneFacesLabel, sceneSegmentsLabel, objectSegmentsLabel, listLabel;
static promptDef objectVerticesLabel, sceneObjectsLabel, sceneVerticesLabel, objectFacesLabel, minLabel, maxLabel;
static groupDef objectFrame, sceneFrame;
static inputDef sceneFaces, sceneVertices, sceneSegments, objectSegments, sceneObjects, objectVertices, objectFaces;
static selectDef objectList;
static textDef minText, maxText;
static buttonDef renameButton, historyButton, statOkButton;
// The caller's list, borrowed while the window runs and set back to null at the end. The callbacks
// depend on it, so it has to be set before the first showSelected.
static listDef *statObjects;
// One entry per object and a closing null. The entries point at the objects' own names or at a
// literal, so the array is freed but its strings are not.
static const char **statNames;
static char *minBuffer, *maxBuffer;
static int statOpen;

// Without a selection this gives 0, the first object. For an empty list that index is out of
// range, which selectedObject turns into null.
static int statSelected(void) {
  if (objectList.nbSelected > 0 && objectList.selected) return objectList.selected[0];
  return 0;
}

// Null means there is no object to work on, and the callbacks test for it before they touch
// anything.
static editObj3dDef *selectedObject(void) {
  int index = statSelected();
  if (index < 0 || index >= nbElem(statObjects)) return NULL;
  return (editObj3dDef *)getNthElem(&statObjects, index);
}

/* Shows the counts and box of the selected object. */
static int showSelected(grObjDef *) {
  editObj3dDef *obj = selectedObject();
  // The texts are emptied first, so that without an object the fields and both corners stay blank
  // instead of keeping old numbers.
  objectFaces.text[0] = objectSegments.text[0] = objectVertices.text[0] = 0;
  minBuffer[0] = maxBuffer[0] = 0;
  if (obj) {
    snprintf(objectFaces.text, GR_INPUT_SIZE, "%d", obj->mesh.nbFaces);
    snprintf(objectSegments.text, GR_INPUT_SIZE, "%d", obj->mesh.nbSegments);
    snprintf(objectVertices.text, GR_INPUT_SIZE, "%d", obj->mesh.nbPoints);
    vector3d min, max;
    obj3dExtent(&obj->mesh, &min, &max);
    snprintf(minBuffer, STAT_TEXT_SIZE, "x=%g\ny=%g\nz=%g", (double)min.x, (double)min.y, (double)min.z);
    snprintf(maxBuffer, STAT_TEXT_SIZE, "x=%g\ny=%g\nz=%g", (double)max.x, (double)max.y, (double)max.z);
  }
  // stat3dWinOpen calls this once before the window exists, just to fill the texts. Drawing has to
  // wait until there is a window to draw in.
  if (!statWindow.isOpen) return 1;
  objDraw(&objectFaces);
  objDraw(&objectSegments);
  objDraw(&objectVertices);
  setDrawWindow(statWindow.id);
  // Both corner texts are painted over with the background colour before they are drawn again. The
  // -1 keeps the rectangle inside the widget: x 530 with width 159 ends at 688.
  setColor(172);
  putRectangle(minText.x, minText.y, minText.x + minText.width - 1, minText.y + minText.height - 1);
  putRectangle(maxText.x, maxText.y, maxText.x + maxText.width - 1, maxText.y + maxText.height - 1);
  objDraw(&minText);
  objDraw(&maxText);
  return 1;
}

static int renameObject(grObjDef *) {
  editObj3dDef *obj = selectedObject();
  if (!obj) return 1;
  const char *answer = askString("Object Name", "Name :", obj->csg3d.name ? obj->csg3d.name : "");
  // The answer is copied before the old name is freed, because the old name was handed to the
  // prompt and the answer could still refer to it.
  char *name = gStrdup(answer ? answer : "");
  gFree(obj->csg3d.name);
  obj->csg3d.name = name;
  // The list's entry still points at the name just freed. It has to be replaced before the list is
  // drawn again.
  statNames[statSelected()] = name;
  objDraw(&objectList);
  return 1;
}

static int showHistory(grObjDef *) {
  editObj3dDef *obj = selectedObject();
  if (!obj) return 1;
  treeDrawDef *graph = csg3dToTreeDraw(&obj->csg3d);
  treeWinOpen(graph);
  // The graph was built for this one showing and is released as soon as treeWinOpen returns.
  freeTreeDraw(graph, 1, 0);
  objDraw(&objectList);
  return 1;
}

// Only removes the window. The buffers and the name array are freed by stat3dWinOpen after its
// loop ends, since the records still point at them here. The result is 0, where the callbacks that
// leave the window up give 1.
static int statOk(grObjDef *) {
  rmWindow(statWindow.id);
  return 0;
}

static void fillStatWindow(void) {
  grWindowDef *w = &statWindow;
  // Half a line height is taken off so that the arrow is centred on y 135, the middle of the two
  // frames, which run from 10 to 260.
  dlgLabel(&arrowLabel, w, 370, 135 - lineHeight / 2, 20, 14, "->");
  // The records are static, so each one placed here directly is first reset to a blank value.
  // Nothing from an earlier opening then carries over.
  objectFrame = groupDef();
  placeObject(&objectFrame, w, grGroup, 400, 10, 290, 250);
  objectFrame.title = "Object";
  sceneFrame = groupDef();
  placeObject(&sceneFrame, w, grGroup, 10, 10, 130, 250);
  sceneFrame.title = "All scene";
  dlgField(&sceneFaces, w, 20, 110, 110, 0);
  dlgLabel(&sceneFacesLabel, w, 20, 95, 20, 14, "Nb. Faces :");
  dlgField(&sceneVertices, w, 20, 220, 110, 0);
  dlgLabel(&sceneSegmentsLabel, w, 20, 150, 20, 14, "Nb. Segments :");
  dlgField(&sceneSegments, w, 20, 165, 110, 0);
  dlgLabel(&objectSegmentsLabel, w, 410, 95, 20, 14, "Nb. Segs :");
  dlgField(&objectSegments, w, 410, 110, 100, 0);
  dlgLabel(&listLabel, w, 160, 10, 20, 14, "Object list :");
  objectList = selectDef();
  placeObject(&objectList, w, grSelect, 160, 30, 200, 190);
  objectList.selected = SELECT_INITIAL(0);
  objectList.callback = showSelected;
  dlgLabel(&objectVerticesLabel, w, 410, 150, 20, 14, "Nb. Vertices :");
  dlgField(&sceneObjects, w, 20, 55, 110, 0);
  dlgLabel(&sceneObjectsLabel, w, 20, 40, 20, 14, "Nb. Objects :");
  dlgField(&objectVertices, w, 410, 165, 100, 0);
  dlgLabel(&sceneVerticesLabel, w, 20, 205, 20, 14, "Nb. vertices :");
  dlgField(&objectFaces, w, 410, 55, 100, 0);
  dlgLabel(&objectFacesLabel, w, 410, 40, 20, 14, "Nb. Faces :");
  dlgLabel(&minLabel, w, 530, 40, 100, 0, "Min :");
  minText = textDef();
  placeObject(&minText, w, grText, 530, 60, 159, 80);
  dlgLabel(&maxLabel, w, 530, 160, 100, 10, "Max :");
  maxText = textDef();
  placeObject(&maxText, w, grText, 530, 180, 159, 79);
  dlgButton(&renameButton, w, 160, 230, 70, "Name...", renameObject);
  dlgButton(&historyButton, w, 240, 230, 70, "csg...", showHistory);
  dlgButton(&statOkButton, w, 10, 270, 70, "Ok", statOk);
}

void stat3dWinOpen(listDef *objects) {
  // A second opening while the first is still blocked in its loop would overwrite the shared
  // records and buffers, so it is turned away.
  if (statOpen) return;
  statOpen = 1;
  statObjects = objects;
  fillStatWindow();
  // Both buffers have a fixed size and stay in place while the window runs. The text widgets keep
  // pointing at them, and showSelected rewrites their contents.
  minBuffer = (char *)gMalloc(STAT_TEXT_SIZE);
  maxBuffer = (char *)gMalloc(STAT_TEXT_SIZE);
  minBuffer[0] = maxBuffer[0] = 0;
  minText.text = minBuffer;
  maxText.text = maxBuffer;
  /* counts add up in 64 bits: a scene may hold more than 2^31 of them */
  long long count = 0, vertices = 0, faces = 0, segments = 0;
  for (listDef *n = objects; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    count++;
    vertices += obj->mesh.nbPoints;
    faces += obj->mesh.nbFaces;
    segments += obj->mesh.nbSegments;
  }
  snprintf(sceneObjects.text, GR_INPUT_SIZE, "%lld", count);
  snprintf(sceneVertices.text, GR_INPUT_SIZE, "%lld", vertices);
  snprintf(sceneFaces.text, GR_INPUT_SIZE, "%lld", faces);
  snprintf(sceneSegments.text, GR_INPUT_SIZE, "%lld", segments);
  // The extra entry holds the closing null. An empty list gives an array with just that null.
  statNames = (const char **)gMallocArray((count + 1), (long long)sizeof(char *));
  int i = 0;
  for (listDef *n = objects; n; n = n->next) {
    // An unnamed object gets an empty string, because a null entry would read as the end of the
    // names and hide the objects after it.
    const char *name = ((editObj3dDef *)n->element)->csg3d.name;
    statNames[i++] = name ? name : "";
  }
  statNames[i] = NULL;
  objectList.items = statNames;
  // Fills the fields and corners for the starting selection before the window is shown.
  showSelected(NULL);
  grObjDef *records[] = {&arrowLabel,
                         &objectFrame,
                         &sceneFrame,
                         &sceneFaces,
                         &sceneFacesLabel,
                         &sceneVertices,
                         &sceneSegmentsLabel,
                         &sceneSegments,
                         &objectSegmentsLabel,
                         &objectSegments,
                         &listLabel,
                         &objectList,
                         &objectVerticesLabel,
                         &sceneObjects,
                         &sceneObjectsLabel,
                         &objectVertices,
                         &sceneVerticesLabel,
                         &objectFaces,
                         &objectFacesLabel,
                         &minLabel,
                         &minText,
                         &maxLabel,
                         &maxText,
                         &renameButton,
                         &historyButton,
                         &statOkButton};
  for (grObjDef *record : records) addObject(&statWindow, record);
  statWindow.keyFn = NULL;
  statWindow.resizeFn = NULL;
  statWindow.closeFn = NULL;
  statWindow.fixedSize = 0;
  // When the window can't be opened the loop is skipped, and the cleanup below runs just the same.
  if (addWindow(&statWindow, CENTERED, CENTERED, "3dedit Statistics", 700, 300)) mainBlockLoop();
  // The window lets go of its records before the memory they refer to is freed below.
  cleanWindow(&statWindow);
  // The selection is an array to be freed only when something is selected. With a count of 0 the
  // pointer may still hold the starting value from SELECT_INITIAL.
  if (objectList.nbSelected > 0) gFree(objectList.selected);
  objectList.selected = NULL;
  objectList.nbSelected = 0;
  gFree(statNames);
  gFree(minBuffer);
  gFree(maxBuffer);
  statNames = NULL;
  minBuffer = maxBuffer = NULL;
  statObjects = NULL;
  // Cleared last, so a new opening is let in only after the old buffers are gone.
  statOpen = 0;
}

/* ---- raster ---- */

static grWindowDef rasterWindow;
static imageDef rasterImage;
static buttonDef saveButton, iconButton, rasterOkButton;
// The caller's raster, borrowed while the window runs. The save and icon callbacks read it from
// here.
static rasterDef *shownRaster;
static int rasterOpen;

void rstIconSize(int width, int height, int *iconWidth, int *iconHeight) {
  // Sizes below 1 count as 1, which keeps the divisions below away from zero.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  // A raster of 640 x 480 becomes 100 x 75, and one of 480 x 640 becomes 75 x 100. A square takes
  // the first branch and gives 100 x 100.
  if (width >= height) {
    *iconWidth = 100;
    *iconHeight = (int)(100 * ((float)height / (float)width));
  } else {
    *iconHeight = 100;
    *iconWidth = (int)(100 * ((float)width / (float)height));
  }
  // A very long raster can lose its short side to the rounding down: 1000 x 3 gives 0.3, cut to 0
  // and raised to 1 here.
  if (*iconWidth < 1) *iconWidth = 1;
  if (*iconHeight < 1) *iconHeight = 1;
}

static int saveShownRaster(grObjDef *) {
  const char *name = selectFileFiltered("*.tga", 1);
  // No name or an empty one means nothing was chosen, so nothing is written and no warning
  // appears.
  if (!name || !name[0]) return 1;
  if (!saveRaster(shownRaster, name)) displayWarningMsg("Save Raster", "Saving failed", "Ok", NULL, NULL);
  return 1;
}

static int setSceneIcon(grObjDef *) {
  int width, height;
  rstIconSize(shownRaster->width, shownRaster->height, &width, &height);
  rasterDef *icon = zoomRaster(shownRaster, width, height);
  // The scene's present icon is freed only after its replacement exists, so a failed scaling
  // leaves it as it was.
  if (!icon) return 1;
  if (edit3d.icon) freeRaster(edit3d.icon);
  edit3d.icon = icon;
  return 1;
}

static int rasterOk(grObjDef *) {
  rmWindow(rasterWindow.id);
  return 0;
}

void rstWinOpen(rasterDef *raster) {
  // One opening at a time, since the widgets and shownRaster are shared. A null raster opens
  // nothing.
  if (rasterOpen || !raster) return;
  rasterOpen = 1;
  shownRaster = raster;
  grWindowDef *w = &rasterWindow;
  rasterImage = imageDef();
  placeObject(&rasterImage, w, grImage, 130, 10, 185, 180);
  rasterImage.raster = raster;
  dlgButton(&saveButton, w, 5, 10, 120, "Save ...", saveShownRaster);
  dlgButton(&iconButton, w, 5, 40, 120, "Set scene icon", setSceneIcon);
  // The window is as high as the raster with 10 pixels above and below, but at least 70. A raster
  // 200 high gives 220, with the Ok button at 190.
  int height = raster->height + 20 > 2 * 20 + 30 ? raster->height + 20 : 2 * 20 + 30;
  dlgButton(&rasterOkButton, w, 5, height - 20 - 10, 120, "Ok", rasterOk);
  addObject(w, &rasterImage);
  addObject(w, &saveButton);
  addObject(w, &iconButton);
  addObject(w, &rasterOkButton);
  w->keyFn = NULL;
  w->resizeFn = NULL;
  w->closeFn = NULL;
  w->fixedSize = 0;
  // The picture starts at x 130, right of the buttons, and has a margin of 10 after it. A raster
  // 300 wide gives a window of 440.
  if (addWindow(w, CENTERED, CENTERED, "Raster", 130 + raster->width + 10, height)) mainBlockLoop();
  cleanWindow(w);
  shownRaster = NULL;
  rasterOpen = 0;
}

/* ---- texture coordinates ---- */

/* A texel coordinate brought into 0 .. size - 1. */
static int wrapTexel(int value, int size) {
  // A texture side below 1 has no texels, and the remainder below would divide by zero.
  if (size < 1) return 0;
  int wrapped = value % size;
  // The remainder takes the sign of the value in C++, so a negative one is moved up by one size.
  // With size 256, -3 becomes 253 and 256 becomes 0.
  return wrapped < 0 ? wrapped + size : wrapped;
}

// Receives one edge in wrapped texel coordinates. The user pointer is handed through unread, so
// each drawing brings its own target.
typedef void (*mappingLineFn)(void *user, int u0, int v0, int u1, int v1);

/* Every edge of the listed faces that have a texture, from each corner to
   the one before it, in wrapped texel coordinates. */
static void walkMapping(const textureMappingDef *mapping, mappingLineFn line, void *user) {
  const obj3dDef *mesh = mapping->mesh;
  if (!mesh || !mapping->texture) return;
  int width = mapping->texture->width, height = mapping->texture->height;
  for (listDef *n = mapping->faces; n; n = n->next) {
    int index = *(const int *)n->element;
    // The indexes come from the caller's list, so those that don't fit the mesh are passed over
    // before they are used.
    if (index < 0 || index >= mesh->nbFaces) continue;
    const face3dDef *face = &mesh->faces[index];
    // Faces without a texture or coordinates have nothing to draw. The point count is tested
    // because the last corner is read next.
    if (face->texture < 0 || !face->texturePos || face->nbPoints < 1) continue;
    // Starting at the last corner closes the polygon without a special case: a triangle gives the
    // edges 2-0, 0-1 and 1-2.
    const texturePosDef *last = &face->texturePos[face->nbPoints - 1];
    int u0 = wrapTexel(last->u, width), v0 = wrapTexel(last->v, height);
    for (int k = 0; k < face->nbPoints; k++) {
      // Each corner is wrapped on its own. In a texture 256 wide, an edge from u 250 to u 260 is
      // therefore drawn from 250 to 4.
      int u1 = wrapTexel(face->texturePos[k].u, width), v1 = wrapTexel(face->texturePos[k].v, height);
      line(user, u0, v0, u1, v1);
      u0 = u1;
      v0 = v1;
    }
  }
}

typedef struct {
  // The widget's corner and the texel-to-pixel factor, as screenLine needs them.
  int x, y;
  float scale;
} screenMappingDef;

static void screenLine(void *user, int u0, int v0, int u1, int v1) {
  const screenMappingDef *s = (const screenMappingDef *)user;
  // The 3 pixels are the margin at which the texture picture is put, so lines and picture line up.
  // With x 10 and scale 0.5, u 101 lands at 10 + 3 + 50 = 63.
  putLine(s->x + 3 + (int)((float)u0 * s->scale), s->y + 3 + (int)((float)v0 * s->scale),
          s->x + 3 + (int)((float)u1 * s->scale), s->y + 3 + (int)((float)v1 * s->scale));
}

void textureMappingDraw(grObjDef *widget) {
  textureMappingDef *mapping = (textureMappingDef *)((grUserDef *)widget)->data;
  setColor(172);
  putRectangle(widget->x, widget->y, widget->x + widget->width - 1, widget->y + widget->height - 1);
  drawDownBox(widget->x, widget->y, widget->width, widget->height);
  // The box is already drawn, so a widget without a texture still shows an empty frame. The size
  // test also guards the divisions below.
  if (!mapping || !mapping->texture || mapping->texture->width < 1 || mapping->texture->height < 1) return;
  const midmapDef *texture = mapping->texture;
  // Picture and scale are made together and kept for later draws. After a change of texture or
  // widget size, textureMappingRelease has to be called before the next draw, or the old ones stay
  // in use.
  if (!mapping->image) {
    // The 6 is the margin of 3 on both sides. The smaller factor wins so the whole texture fits: a
    // widget of 262 x 134 and a texture of 256 x 256 give 1 and 0.5, so the picture is 128 x 128.
    float scale = (float)(widget->width - 6) / (float)texture->width;
    float scaleY = (float)(widget->height - 6) / (float)texture->height;
    mapping->scale = scaleY < scale ? scaleY : scale;
    rasterDef *full = midmapToRaster(texture);
    if (full) {
      rasterDef *scaled = scaleRaster(full, (int)((float)texture->width * mapping->scale),
                                      (int)((float)texture->height * mapping->scale));
      if (scaled) mapping->image = rasterToImage(scaled);
      // Both rasters are steps on the way to the screen image, which is the part the mapping
      // keeps.
      freeRaster(scaled);
      freeRaster(full);
    }
  }
  // If the picture could not be made the edges are still drawn, and the next draw tries again.
  if (mapping->image) putImage(mapping->image, widget->x + 3, widget->y + 3);
  setColor(210);
  screenMappingDef screen = {widget->x, widget->y, mapping->scale};
  walkMapping(mapping, screenLine, &screen);
}

static void rasterLine(void *user, int u0, int v0, int u1, int v1) {
  // Texel coordinates are used as pixels, without margin or scale, so the raster should have the
  // size of the texture.
  lineRaster((rasterDef *)user, u0, v0, u1, v1, 0xFFFF00);
}

void textureMappingDrawOnRaster(textureMappingDef *mapping, rasterDef *raster) {
  if (!mapping || !raster) return;
  walkMapping(mapping, rasterLine, raster);
}

void textureMappingRelease(textureMappingDef *mapping) {
  if (!mapping || !mapping->image) return;
  freeImage(mapping->image);
  // The zero makes the next draw build the picture and scale afresh, and turns a second release
  // into no action.
  mapping->image = 0;
}
