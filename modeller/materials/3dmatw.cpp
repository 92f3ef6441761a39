/* The face texture question, the multifractal window and the dialog table. */
#include "3dmatw.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dmat.h"
#include "3dmattxt.h"
#include "3drender.h"
#include "colordlg.h"
#include "csg3d.h"
#include "edit3d.h"
#include "gr_files.h"
#include "imgedit.h"
#include "grbutton.h"
#include "grinput.h"
#include "grscroll.h"
#include "grstatic.h"
#include "meshface.h"
#include "modlog.h"
#include "txtlstw.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* Records draw only inside a window on screen. */
static void drawIfOpen(grObjDef *object) {
  // The owner check lets the bars and texts be changed while no window is on screen: the records
  // take their new values and nothing is painted.
  if (object && object->owner && object->owner->isOpen) objDraw(object);
}

static char *selectImageFile(const char *filter) { return selectFilePreview(filter, 0, previewRasterFunc); }

static rasterDef *editImageCopy(const rasterDef *raster) { return imgeditWinOpen(dupRaster(raster)); }

// The initialisers are positional, so they must follow the field order of materialDialogsDef; a
// field inserted there needs its entry at the same place here.
materialDialogsDef materialDialogs = {selectFileFiltered, selectImageFile, askMultipleStrings, askString,
                                      colorSelectWinOpen, editImageCopy,   textureListWinOpen, materialTextureWinOpen};

/* --- the face texture question --- */

static int meshTextureIndex(obj3dDef *mesh, midmapDef *map) {
  // Textures are matched by pointer, not by content, so faces sharing a map share one table entry.
  for (int i = 0; i < mesh->nbTextures; i++)
    if (mesh->textures[i] == map) return i;
  // The table grows by one and may move, so a pointer kept to the old table is stale after this.
  // With two entries present, the new map lands at index 2, which is also what is returned.
  mesh->textures = (midmapDef **)gReallocArray(mesh->textures, (mesh->nbTextures + 1), sizeof(midmapDef *));
  mesh->textures[mesh->nbTextures] = map;
  return mesh->nbTextures++;
}

// A negative texture marks an untextured face. The mesh's texture table is left alone because
// other faces may still index it.
static void untextureFace(face3dDef *face) {
  if (face->texture < 0) return;
  face->texture = -1;
  if (face->texturePos) gFree(face->texturePos);
  face->texturePos = NULL;
}

/* A texture from the list with the face's plane projection as positions;
   0 when no texture was chosen or the face cannot be projected (the face
   is then as it was: a texture index with no positions to place the
   texture by would leave the face half textured). */
static int textureFace(obj3dDef *mesh, int index) {
  face3dDef *face = &mesh->faces[index];
  midmapDef *map = materialDialogs.textureList(NULL);
  if (!map) return 0;
  polygon2dDef *polygon = faceToPolygon2d(mesh, index);
  // There must be exactly one projected point per vertex, since the loop below reads the polygon
  // with the face's own count.
  if (!polygon || polygon->nbPoints != face->nbPoints || face->nbPoints <= 0) {
    freePolygon2d(polygon);
    return 0;
  }
  texturePosDef *positions = (texturePosDef *)gMallocArray(face->nbPoints, sizeof(texturePosDef));
  for (int i = 0; i < face->nbPoints; i++) {
    // Scaling by width - 1 maps 0 to the first pixel and 1 to the last: on a map 256 wide, x = 0.5
    // gives 127.5, truncated to 127.
    positions[i].u = (int)((map->width - 1) * polygon->points[i].x);
    positions[i].v = (int)((map->height - 1) * polygon->points[i].y);
  }
  freePolygon2d(polygon);
  // The old positions are released only now, when every step that can give up is past, so a failed
  // attempt leaves the face as it was.
  if (face->texturePos) gFree(face->texturePos);
  face->texturePos = positions;
  face->texture = meshTextureIndex(mesh, map);
  return 1;
}

/* Smoothed normals, and the rasterisers of textured and plain faces. */
static void refreshMesh(obj3dDef *mesh) {
  matSmoothObj3d(mesh);
  obj3dSetDrawFuncs(mesh, edit3d.drawDepth / 8);
}

// The first selected element alone decides the mesh and the face to texture, while the "No"
// branches walk the whole selection. Any answer other than 1 or 2 changes no texture and goes
// straight to the refresh at the end.
int materialWinOpen(int kind, listDef *selection) {
  if (!selection) return 1;
  selected3dDef *first = (selected3dDef *)selection->element;
  if (!first || !first->obj) return 1;
  obj3dDef *mesh = &first->obj->mesh;
  int index = 0;
  // The index comes from pointer subtraction, so the selected face has to lie in this mesh's own
  // face array.
  if (kind == selKindFace && first->face) index = (int)(first->face - mesh->faces);
  // This also turns away a mesh with no faces, where index 0 is already out of range.
  if (index < 0 || index >= mesh->nbFaces) return 1;
  int answer =
      modelerWarning("Material", "Do you want to use a texture for the diffuse color ?", "Yes", "No", "Cancel");
  if (answer == 1) {
    face3dDef *face = &mesh->faces[index];
    // A face that already has both an index and positions keeps its placement, and the texture
    // list is not shown.
    int ready = face->texture >= 0 && face->texturePos;
    // Giving up in the texture list returns here, before the change of id and the refresh.
    if (!ready && !textureFace(mesh, index)) return 1;
    csg3dChangeId(CSG_MESH, edit3d.action, first->obj);
    if (kind == selKindFace) {
      addModelerLogFile("material : faces texture");
      if (!selection->next) {
        addModelerLogFile("material : 1 face => uv edit");
        materialDialogs.placement(mesh, index);
      }
    }
  } else if (answer == 2 && kind == selKindFace) {
    addModelerLogFile("material : face untexture");
    for (listDef *node = selection; node; node = node->next) {
      selected3dDef *s = (selected3dDef *)node->element;
      if (s && s->face) untextureFace(s->face);
    }
  } else if (answer == 2) {
    addModelerLogFile("material : object untexture");
    for (listDef *node = selection; node; node = node->next) {
      selected3dDef *s = (selected3dDef *)node->element;
      if (!s || !s->obj) continue;
      obj3dDef *m = &s->obj->mesh;
      for (int i = 0; i < m->nbFaces; i++) untextureFace(&m->faces[i]);
      // Every face has dropped its index by now, so none points into the freed table. Only the
      // array of pointers is released, not the maps it lists.
      if (m->textures) gFree(m->textures);
      m->textures = NULL;
      m->nbTextures = 0;
    }
  }
  if (kind == selKindFace) {
    refreshMesh(mesh);
    return 1;
  }
  for (listDef *node = selection; node; node = node->next) {
    selected3dDef *s = (selected3dDef *)node->element;
    if (s && s->obj) refreshMesh(&s->obj->mesh);
  }
  return 1;
}

/* --- the multifractal window --- */

#define MULTIFRACTAL_VALUES 4

typedef struct {
  grWindowDef window;
  promptDef labels[MULTIFRACTAL_VALUES];
  inputDef texts[MULTIFRACTAL_VALUES];
  scrollDef bars[MULTIFRACTAL_VALUES];
  buttonDef close;
  int built;
} multifractalWinDef;

// There is a single set of records, shared by all openings; the texts in it hold the values
// between loading and reading back.
static multifractalWinDef multifractalWin;

/* Bar positions per unit: dimension and lacunarity in thousandths,
   octaves and offset in hundredths. */
static const int multifractalScale[MULTIFRACTAL_VALUES] = {1000, 1000, 100, 100};
static const char *const multifractalLabels[MULTIFRACTAL_VALUES] = {
    "Fractal dimension :", "Lacunarity :", "Octaves :", "Offset :"};

void multifractalWinInit(void) {
  multifractalWinDef *m = &multifractalWin;
  // Building again would reset the texts and bars to their defaults.
  if (m->built) return;
  for (int i = 0; i < MULTIFRACTAL_VALUES; i++) {
    // Each value takes an 80 pixel row: the tops are 10, 90, 170 and 250, and the last bar ends at
    // 320, above the "Close" button at 350.
    int y = 10 + 80 * i;
    m->labels[i] = promptDef();
    placeObject(&m->labels[i], &m->window, grPrompt, 10, y, 20, 14);
    m->labels[i].text = multifractalLabels[i];
    m->texts[i] = inputDef();
    placeObject(&m->texts[i], &m->window, grInput, 10, y + 20, 100, 27);
    m->texts[i].editable = 0;
    m->texts[i].enterCallback = emptyCallback;
    m->bars[i] = scrollDef();
    placeObject(&m->bars[i], &m->window, grHScroll, 10, y + 55, 200, 15);
    m->bars[i].callback = multifractalWinUpdate;
  }
  m->close = buttonDef();
  placeObject(&m->close, &m->window, grButton, 10, 350, 70, 20);
  m->close.text = "Close";
  m->close.callback = multifractalWinCloseCallback;
  m->built = 1;
}

void multifractalSetScrolls(void) {
  /* a typed value no int holds ("1e30", "inf") is taken as the nearest
     one, and no number at all ("nan") as 0, before it becomes whole */
  for (int i = 0; i < MULTIFRACTAL_VALUES; i++) {
    const float scaled = strtof(multifractalWin.texts[i].text, NULL) * (float)multifractalScale[i];
    // The upper bound is strict because INT_MAX has no exact float and rounds up to 2147483648,
    // which would overflow the conversion. NaN fails every comparison and reaches the final 0. As
    // an ordinary case, octaves "7.129" scales to about 712.9 and gives bar 712.
    multifractalWin.bars[i].value = scaled >= -2147483648.0f && scaled < 2147483648.0f ? (int)scaled
                                    : scaled > 0                                       ? INT_MAX
                                    : scaled < 0                                       ? INT_MIN
                                                                                       : 0;
  }
}

// All four texts are rewritten whichever bar moved, so each takes its bar's precision: octaves
// loaded as "7.129" sit at bar 712 and become "7.12" even when another bar is dragged.
int multifractalWinUpdate(grObjDef *) {
  for (int i = 0; i < MULTIFRACTAL_VALUES; i++) {
    float value = (float)multifractalWin.bars[i].value / (float)multifractalScale[i];
    snprintf(multifractalWin.texts[i].text, GR_INPUT_SIZE, "%g", value);
    drawIfOpen(&multifractalWin.texts[i]);
  }
  return 1;
}

int multifractalWinCloseCallback(grObjDef *) {
  rmWindow(multifractalWin.window.id);
  return 0;
}

const char *multifractalText(int index) {
  // The pointer is to the live text buffer, so its contents change with the next update or load.
  return index >= 0 && index < MULTIFRACTAL_VALUES ? multifractalWin.texts[index].text : "";
}

int multifractalBar(int index) {
  return index >= 0 && index < MULTIFRACTAL_VALUES ? multifractalWin.bars[index].value : 0;
}

// The position is stored without limits, then goes through the same path as a drag: index 3 at
// position 75 gives the text "0.75".
void multifractalSetBar(int index, int position) {
  if (index < 0 || index >= MULTIFRACTAL_VALUES) return;
  multifractalWin.bars[index].value = position;
  multifractalWinUpdate(&multifractalWin.bars[index]);
}

void multifractalWinLoad(float dimension, float lacunarity, float octaves, float offset) {
  const float values[MULTIFRACTAL_VALUES] = {dimension, lacunarity, octaves, offset};
  multifractalWinInit();
  for (int i = 0; i < MULTIFRACTAL_VALUES; i++) snprintf(multifractalWin.texts[i].text, GR_INPUT_SIZE, "%g", values[i]);
  // Only the bars are set from the texts here; the texts keep their finer "%g" digits until a bar
  // moves.
  multifractalSetScrolls();
}

void multifractalWinRead(float *dimension, float *lacunarity, float *octaves, float *offset) {
  float *values[MULTIFRACTAL_VALUES] = {dimension, lacunarity, octaves, offset};
  // The pointers are written without a test, so a direct caller must pass four valid ones.
  for (int i = 0; i < MULTIFRACTAL_VALUES; i++) *values[i] = strtof(multifractalWin.texts[i].text, NULL);
}

void multifractalWinOpen(float *dimension, float *lacunarity, float *octaves, float *offset) {
  if (!dimension || !lacunarity || !octaves || !offset) return;
  multifractalWinDef *m = &multifractalWin;
  // A second opening would reload the shared records and overwrite the values being edited.
  if (m->window.isOpen) return;
  multifractalWinLoad(*dimension, *lacunarity, *octaves, *offset);
  /* The records are added for each opening so that nothing stays
     allocated between openings. */
  for (int i = 0; i < MULTIFRACTAL_VALUES; i++) {
    addObject(&m->window, &m->labels[i]);
    addObject(&m->window, &m->texts[i]);
    addObject(&m->window, &m->bars[i]);
  }
  addObject(&m->window, &m->close);
  m->window.fixedSize = 0;
  if (addWindow(&m->window, CENTERED, CENTERED, "multifractal Parameters", 220, 380)) mainBlockLoop();
  cleanWindow(&m->window);
  // This runs even when the window could not be added, and "%g" keeps six significant digits, so
  // 1.2345678 comes back as 1.23457 with no bar touched.
  multifractalWinRead(dimension, lacunarity, octaves, offset);
}
