/* The "Voxel" window: the voxel ray caster over a height field's heights and colours, its keys and its modal window. */
#include "voxelwin.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "grbutton.h"
#include "grframe.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* Fixed point: 12 fractional bits. */
#define VOXEL_SHIFT 12
#define VOXEL_ONE 4096
/* About 0.2 in the fixed point: the change of slope per step and per row. */
#define VOXEL_SLOPE_STEP 819
// Each step advances two map cells, so a ray sees at most 400 cells ahead.
#define VOXEL_STEPS 200

static int cosTable[VOXEL_ANGLES], sinTable[VOXEL_ANGLES];

// Entry i holds the cosine and sine of i/1920 of a turn, scaled by 4096 and truncated toward zero.
// Index 480, a quarter turn, gives 0 and 4096.
static void makeTables(void) {
  for (int i = 0; i < VOXEL_ANGLES; i++) {
    double a = 2.0 * M_PI * i / VOXEL_ANGLES;
    cosTable[i] = (int)(cos(a) * VOXEL_ONE);
    sinTable[i] = (int)(sin(a) * VOXEL_ONE);
  }
}

/* Any angle reduced into the tables. */
static int angleIndex(int a) {
  // The remainder keeps the sign of a, so -1 stays -1 here and the next line turns it into 1919.
  a %= VOXEL_ANGLES;
  return a < 0 ? a + VOXEL_ANGLES : a;
}

// Makes the map repeat: with a size of 256, -1 gives 255 and 256 gives 0. The size must be above
// 0, which newDrawVoxel ensures by refusing empty fields.
static int wrap(int64_t v, int size) {
  int64_t r = v % size;
  return (int)(r < 0 ? r + size : r);
}

drawVoxelDef *newDrawVoxel(const heightfieldDef *field) {
  if (!field || field->width < 1 || field->height < 1 || !field->samples) return NULL;
  makeTables();
  int w = field->width, h = field->height;
  drawVoxelDef *voxel = (drawVoxelDef *)gMalloc((int)sizeof(drawVoxelDef));
  *voxel = drawVoxelDef();
  voxel->screen = newCanvas(VOXEL_WIDTH, VOXEL_HEIGHT);
  voxel->heights = newCanvas(w, h);
  /* one colour per map cell: a texture of another size is resampled */
  rasterDef *texture = field->texture;
  // Holds just a raster made here by scaling, so that the field's own texture is never freed.
  rasterDef *resized = NULL;
  if (texture && (texture->width != w || texture->height != h)) texture = resized = scaleRaster(texture, w, h);
  if (texture) {
    voxel->colors = rasterToCanvas(texture);
  } else {
    voxel->colors = newCanvas(w, h);
    if (voxel->colors) memset(voxel->colors->pixels, 0, (size_t)voxel->colors->size);
  }
  if (resized) freeRaster(resized);
  // One failed canvas gives up the whole renderer; freeDrawVoxel skips the pointers that are null.
  if (!voxel->screen || !voxel->heights || !voxel->colors) {
    freeDrawVoxel(voxel);
    return NULL;
  }
  memset(voxel->screen->pixels, 0, (size_t)voxel->screen->size);
  for (int i = 0; i < w * h; i++) {
    // As examples, 300.7 becomes 300 and is stored as 44, and -1.5 becomes -1, stored as 255. NaN
    // fails both comparisons below and gives 0, so no undefined conversion happens.
    float s = field->samples[i];
    /* truncated, low 8 bits; out-of-range samples count as 0 */
    voxel->heights->pixels[i] = s > -2147483648.0f && s < 2147483648.0f ? (unsigned char)(int)s : 0;
  }
  // The camera starts over the middle of the map; angle 480 looks along growing y.
  voxel->camX = w / 2;
  voxel->camY = h / 2;
  voxel->camHeight = 700;
  voxel->horizon = 80;
  voxel->angle = 480;
  return voxel;
}

int freeDrawVoxel(drawVoxelDef *voxel) {
  if (!voxel) return 0;
  if (voxel->screen) freeCanvas(voxel->screen);
  if (voxel->colors) freeCanvas(voxel->colors);
  if (voxel->heights) freeCanvas(voxel->heights);
  gFree(voxel);
  return 1;
}

/* One screen column, cast from the camera along direction index a. */
static void renderColumn(drawVoxelDef *v, int column, int a) {
  const canvasDef *heights = v->heights, *colors = v->colors;
  int w = heights->width, h = heights->height;
  int64_t dx = cosTable[a], dy = sinTable[a];
  int64_t x = (int64_t)v->camX * VOXEL_ONE, y = (int64_t)v->camY * VOXEL_ONE;
  int64_t z = (int64_t)v->camHeight * VOXEL_ONE;
  // Slope of the bottom row's ray, per step: with horizon 80 it is 819 * -160 = -131040, about 32
  // height units down. Each filled row adds 819, so the level ray lies on screen row horizon - 1.
  int64_t slope = (int64_t)VOXEL_SLOPE_STEP * (v->horizon - VOXEL_HEIGHT);
  int64_t rise = 0;
  int rows = 0, pen = VOXEL_HEIGHT - 1;
  unsigned char *screen = v->screen->pixels;
  for (int step = 0; step < VOXEL_STEPS; step++) {
    int mx = wrap(x >> VOXEL_SHIFT, w), my = wrap(y >> VOXEL_SHIFT, h);
    // One height unit of the map equals 8 units of camHeight (8 * 4096 = 32768), so the starting
    // height of 700 is above samples up to 87.
    int64_t ground = (int64_t)heights->lines[my][mx] * 32768;
    if (z < ground) {
      unsigned char color = colors->lines[my][mx];
      // Fills upward while the ray is under the ground. Adding rise, which is 819 times the steps
      // taken, lifts z to the next row's ray at the same distance, so the march goes on from here
      // without starting again. At step 0 rise is 0, so a camera below the ground fills the whole
      // column with one colour.
      do {
        screen[pen * VOXEL_WIDTH + column] = color;
        slope += VOXEL_SLOPE_STEP;
        z += rise;
        pen--;
        if (++rows == VOXEL_HEIGHT) return;
      } while (z <= ground);
    }
    x += 2 * dx;
    y += 2 * dy;
    z += slope;
    rise += VOXEL_SLOPE_STEP;
  }
}

void voxelRender(drawVoxelDef *voxel) {
  if (!voxel || !voxel->screen || !voxel->heights || !voxel->colors) return;
  // Column 160 looks straight along the angle; column 0 is 160 entries, or 30 degrees, to the side
  // grKeyLeft turns to.
  for (int c = 0; c < VOXEL_WIDTH - 1; c++) renderColumn(voxel, c, angleIndex(voxel->angle + 160 - c));
}

void voxelKey(drawVoxelDef *voxel, int key) {
  if (!voxel || !voxel->screen) return;
  // Rendering leaves the pixels above the skyline untouched, so without this clearing the previous
  // view would show through there.
  memset(voxel->screen->pixels, 0, (size_t)voxel->screen->size);
  int a = angleIndex(voxel->angle);
  switch (key) {
    case grKeyLeft: voxel->angle = angleIndex(voxel->angle + 26); break;
    case grKeyRight: voxel->angle = angleIndex(voxel->angle - 26); break;
    case 'a': voxel->camHeight += 8; break;
    case 'z': voxel->camHeight -= 8; break;
    case grKeyPageUp: voxel->horizon += 2; break;
    case grKeyPageDown: voxel->horizon -= 2; break;
    case grKeyUp:
      // Walks 8 cells along the view: at index 480 camX stays and camY grows by 8.
      voxel->camX += (cosTable[a] * 8) >> VOXEL_SHIFT;
      voxel->camY += (sinTable[a] * 8) >> VOXEL_SHIFT;
      break;
    case grKeyDown:
      voxel->camX -= (cosTable[a] * 8) >> VOXEL_SHIFT;
      voxel->camY -= (sinTable[a] * 8) >> VOXEL_SHIFT;
      break;
    default: break;
  }
  /* the camera stays where the fixed point can hold it */
  const int far = 1 << 18;
  voxel->camHeight = voxel->camHeight < -far ? -far : voxel->camHeight > far ? far : voxel->camHeight;
  voxel->horizon = voxel->horizon < -far ? -far : voxel->horizon > far ? far : voxel->horizon;
  // Walking off one edge comes back at the other, which also keeps the position small.
  voxel->camX = wrap(voxel->camX, voxel->heights->width);
  voxel->camY = wrap(voxel->camY, voxel->heights->height);
}

void voxelDraw(grObjDef *widget) {
  drawVoxelDef *voxel = (drawVoxelDef *)((grUserDef *)widget)->data;
  if (!grDrawBegin(widget)) return;
  if (voxel && voxel->screen && voxel->colors && voxel->heights) {
    voxelRender(voxel);
    int image = canvasToImage(voxel->screen);
    putImage(image, widget->x, widget->y);
    freeImage(image);
  } else {
    setColor(0);
    /* corners inclusive: the widget and no pixel beside it */
    putRectangle(widget->x, widget->y, widget->x + VOXEL_WIDTH - 1, widget->y + VOXEL_HEIGHT - 1);
  }
  grDrawEnd(widget);
}

int voxelEvent(int type, int, int, int key, grObjDef *widget) {
  if (type != grEvKey) return 1;
  voxelKey((drawVoxelDef *)((grUserDef *)widget)->data, key);
  voxelDraw(widget);
  return 1;
}

static grWindowDef voxelWindow;
static grUserDef voxelView;
static buttonDef closeButton;

static int closeCallback(grObjDef *) {
  rmWindow(voxelWindow.id);
  return 0;
}

int voxelWinOpen(const heightfieldDef *field) {
  voxelView = grUserDef();
  voxelView.type = grUser;
  voxelView.owner = &voxelWindow;
  voxelView.x = voxelView.y = 10;
  voxelView.width = VOXEL_WIDTH;
  voxelView.height = VOXEL_HEIGHT;
  voxelView.drawFn = voxelDraw;
  voxelView.eventFn = voxelEvent;
  closeButton = buttonDef();
  closeButton.type = grButton;
  closeButton.owner = &voxelWindow;
  closeButton.x = 20;
  closeButton.y = 260;
  closeButton.width = 70;
  closeButton.height = 20;
  closeButton.text = "Close";
  closeButton.callback = closeCallback;
  drawVoxelDef *voxel = newDrawVoxel(field);
  voxelView.data = voxel;
  addObject(&voxelWindow, &voxelView);
  addObject(&voxelWindow, &closeButton);
  if (addWindow(&voxelWindow, CENTERED, CENTERED, "Voxel", 340, 290)) {
    setFocus(&voxelWindow, &voxelView);
    mainBlockLoop();
  }
  cleanWindow(&voxelWindow);
  // The view record is static, so its pointer is dropped before the renderer is freed. A refused
  // field has no renderer: the window then shows black and the result is 0.
  voxelView.data = NULL;
  return freeDrawVoxel(voxel);
}
