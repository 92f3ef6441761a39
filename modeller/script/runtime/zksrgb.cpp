/* The colours, rasters, drawing and device images of scripts. */
#include "zksrgb.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "color.h"
#include "grframe.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zksgrobj.h"
#include "zkslist.h"
#include "zksrst.h"

/* ---- colours ---- */

static int component(int32_t rgb, int shift) { return rgb == -1 ? 0 : (rgb >> shift) & 255; }

// Script integers may lie outside a byte. Without the clamp, setComponent would spill the excess
// bits into the neighbouring components: 300 becomes 255, -5 becomes 0.
static int clampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

/* f x 255 truncated within 0 .. 255; NaN gives 0. */
static int floatByte(float f) {
  // The test is written as a negation so that NaN, which fails every ordered comparison, is taken
  // here along with the negatives and never reaches the cast.
  if (!(f >= 0.0f)) return 0;
  if (f > 1.0f) return 255;
  // The fraction is dropped, not rounded: 0.5 gives 127.5 and so 127. Only 1.0 and values very
  // close to it reach 255.
  return (int)(f * 255.0f);
}

static int32_t setComponent(int32_t rgb, int shift, int c) {
  if (rgb == -1) return 0;
  // The mask clears the target byte and the unused top byte, then c is put in place: with rgb
  // 0x102030, shift 8 and c 0xFF, 0x100030 remains and the result is 0x10FF30. c must already be
  // within 0 .. 255, which clampByte and floatByte ensure.
  return (int32_t)(((uint32_t)rgb & 0xFFFFFFu & ~(0xFFu << shift)) | (uint32_t)c << shift);
}

// A colour is a plain word, 0xRRGGBB, with -1 set apart for transparent. It needs no heap object
// and no freeing.
int32_t zksNewRgbColor(scriptMachineDef *) { return 0; }
// Both conversions pass the word on unchanged, -1 included; they exist so that a script can move
// between its two types.
int32_t zksRgbColorToInt(scriptMachineDef *, int32_t rgb) { return rgb; }
int32_t zksIntToRgbColor(scriptMachineDef *, int32_t color) { return color; }
int32_t zksRgbColorRedInt(scriptMachineDef *, int32_t rgb) { return component(rgb, 16); }
int32_t zksRgbColorGreenInt(scriptMachineDef *, int32_t rgb) { return component(rgb, 8); }
int32_t zksRgbColorBlueInt(scriptMachineDef *, int32_t rgb) { return component(rgb, 0); }
// The division is by 255 so that a full component gives exactly 1.0. A transparent colour reads as
// 0 in each of the three components.
float zksRgbColorRedFloat(scriptMachineDef *, int32_t rgb) { return (float)(component(rgb, 16) / 255.0); }
float zksRgbColorGreenFloat(scriptMachineDef *, int32_t rgb) { return (float)(component(rgb, 8) / 255.0); }
float zksRgbColorBlueFloat(scriptMachineDef *, int32_t rgb) { return (float)(component(rgb, 0) / 255.0); }
int32_t zksRgbColorSetRedInt(scriptMachineDef *, int32_t rgb, int32_t v) { return setComponent(rgb, 16, clampByte(v)); }
int32_t zksRgbColorSetGreenInt(scriptMachineDef *, int32_t rgb, int32_t v) {
  return setComponent(rgb, 8, clampByte(v));
}
int32_t zksRgbColorSetBlueInt(scriptMachineDef *, int32_t rgb, int32_t v) { return setComponent(rgb, 0, clampByte(v)); }
int32_t zksRgbColorSetRedFloat(scriptMachineDef *, int32_t rgb, float f) { return setComponent(rgb, 16, floatByte(f)); }
int32_t zksRgbColorSetGreenFloat(scriptMachineDef *, int32_t rgb, float f) {
  return setComponent(rgb, 8, floatByte(f));
}
int32_t zksRgbColorSetBlueFloat(scriptMachineDef *, int32_t rgb, float f) { return setComponent(rgb, 0, floatByte(f)); }
// There are no levels in between: alpha is derived solely from whether the word is -1, and 255
// stands for transparent, not for opaque.
int32_t zksRgbColorAlphaInt(scriptMachineDef *, int32_t rgb) { return rgb == -1 ? 255 : 0; }
/* On the documented 0.0 to 1.0 scale, like the other float components and
   the setter (above 0.5 is transparent): 1.0, not 255.0, for transparent. */
float zksRgbColorAlphaFloat(scriptMachineDef *, int32_t rgb) { return rgb == -1 ? 1.0f : 0.0f; }
// From 128 up the colour turns into -1 and its components are lost. Below that the low 24 bits are
// kept, so making a transparent colour opaque yields white: -1 with alpha 0 gives 0xFFFFFF.
int32_t zksRgbColorSetAlphaInt(scriptMachineDef *, int32_t rgb, int32_t alpha) {
  return alpha < 128 ? (int32_t)((uint32_t)rgb & 0xFFFFFFu) : -1;
}
// The comparison is strict, so exactly 0.5 stays opaque, as does NaN. The components survive only
// on the opaque side, as in the integer setter.
int32_t zksRgbColorSetAlphaFloat(scriptMachineDef *, int32_t rgb, float alpha) {
  return alpha > 0.5f ? -1 : (int32_t)((uint32_t)rgb & 0xFFFFFFu);
}

/* c1 x percent + c2 x (1 - percent), truncated within 0 .. 255. */
static int blendByte(int c1, int c2, double percent) {
  // percent is a fraction, not a number out of 100. Outside 0 .. 1 the sum extrapolates beyond the
  // two components and is cut off below.
  double v = c1 * percent + c2 * (1.0 - percent);
  // Negated so that a NaN percent gives 0 instead of reaching the cast.
  if (!(v > 0.0)) return 0;
  return v >= 255.0 ? 255 : (int)v;
}

// The components are taken from the raw words, so a transparent colour takes part as white. The
// result has an empty top byte and can therefore never be -1, that is, transparent. Blending
// 0xFF0000 with 0x0000FF at 0.25 gives red 63.75, cut to 63, and blue 191.25, cut to 191:
// 0x3F00BF.
int32_t zksRgbColorBlend(scriptMachineDef *, int32_t rgb1, int32_t rgb2, float percent) {
  uint32_t a = (uint32_t)rgb1, b = (uint32_t)rgb2;
  int r = blendByte((int)(a >> 16 & 255), (int)(b >> 16 & 255), percent);
  int g = blendByte((int)(a >> 8 & 255), (int)(b >> 8 & 255), percent);
  int bl = blendByte((int)(a & 255), (int)(b & 255), percent);
  return r << 16 | g << 8 | bl;
}

/* ---- rasters ---- */

int zksRasterSizeOk(int32_t width, int32_t height) {
  // The signs are tested first, since two negative sides would give a positive product. The
  // product is formed in 64 bits: 65536 x 65536 would overflow 32 bits and could slip under the
  // limit.
  return width > 0 && height > 0 && (int64_t)width * height <= ZKS_RASTER_MAX_PIXELS;
}

// One check serves all lent rasters of all machines: every successful call of zksRasterLend
// replaces it, and a null check means that lent rasters are taken as live.
static zksLentRasterCheck lentRasterLives;

// Lending gives the script a handle but no ownership. The raster is not put into the state's list,
// so neither zksRasterFree nor zksRgbRelease frees it; that remains the lender's task.
uint32_t zksRasterLend(scriptMachineDef *m, rasterDef *raster, zksLentRasterCheck lives) {
  if (!raster) return 0;
  lentRasterLives = lives;
  return zksHostHandle(m, raster, RM_KIND_ZKG_LENT_RASTER);
}

// Resolves a handle of either kind, owned first and lent second, so the raster functions below
// need not know which one they were given. The pointer is good for the current call only; each
// function resolves its handle anew.
rasterDef *zksRaster(scriptMachineDef *m, uint32_t rst) {
  rasterDef *r = (rasterDef *)zksObject(m, rst, RM_KIND_ZKG_RASTER);
  // A null handle ends here, without a second lookup.
  if (r || !rst) return r;
  r = (rasterDef *)zksObject(m, rst, RM_KIND_ZKG_LENT_RASTER);
  // The check may be handed a pointer to a raster that has already been freed, so it must judge by
  // the address alone and not read through it.
  if (!r || (lentRasterLives && lentRasterLives(r))) return r;
  /* The lender freed it: the address may name something else by now. */
  zksForgetHost(m, r);
  // To the caller a vanished raster now looks like a null one.
  return NULL;
}

// Takes ownership of the raster in every case: it ends up either in the state's list with a
// handle, or freed with 0 returned. Callers therefore pass on a fresh raster without cleaning up,
// and a null from a failed creation simply becomes 0.
uint32_t zksRasterAdopt(scriptMachineDef *m, rasterDef *raster) {
  if (!raster) return 0;
  zkgStateDef *state = zksZkgState(m);
  uint32_t h = state ? zksHostHandle(m, raster, RM_KIND_ZKG_RASTER) : 0;
  if (!h) {
    freeRaster(raster);
    return 0;
  }
  // The list is the record of ownership: zksRasterFree frees only what it finds here, and
  // zksRgbRelease frees what the script left behind.
  addElem(&state->rasters, raster);
  return h;
}

/* A raster the script may have: only sizes within the bounds. */
static uint32_t adoptChecked(scriptMachineDef *m, rasterDef *raster) {
  // Used where the size is not known until the raster exists, as with one read from a file or from
  // the device. The excess raster is freed here because zksRasterAdopt, which would otherwise own
  // it, is not reached.
  if (raster && !zksRasterSizeOk(raster->width, raster->height)) {
    freeRaster(raster);
    return 0;
  }
  return zksRasterAdopt(m, raster);
}

uint32_t zksRasterNew(scriptMachineDef *m, int32_t width, int32_t height, int32_t rgb) {
  // The size comes straight from the script, so it is checked before any pixels are allocated.
  if (!zksRasterSizeOk(width, height)) return 0;
  return zksRasterAdopt(m, newDebugRaster(width, height, rgb, "zksrst", __LINE__));
}

void zksRasterFree(scriptMachineDef *m, uint32_t rst) {
  rasterDef *r = zksRaster(m, rst);
  zkgStateDef *state = r ? zksZkgState(m) : NULL;
  // Unlinking doubles as the ownership test: a lent raster is not in the list, so freeing it from
  // a script does nothing.
  if (!state || !delElem(&state->rasters, r)) return;
  // The handle must be dropped before the memory goes; otherwise it would still lead to the
  // address after it has been freed or reused.
  zksForgetHost(m, r);
  freeRaster(r);
}

uint32_t zksRasterDup(scriptMachineDef *m, uint32_t rst) {
  rasterDef *r = zksRaster(m, rst);
  // The copy belongs to the script even when the source was lent, so it outlives the lender's
  // raster and can be freed with zksRasterFree.
  return r ? zksRasterAdopt(m, dupDebugRaster(r, "zksrst", __LINE__)) : 0;
}

// A null or dead handle gives 0, a width no raster made by a script can have.
int32_t zksRasterWidth(scriptMachineDef *m, uint32_t rst) {
  rasterDef *r = zksRaster(m, rst);
  return r ? r->width : 0;
}

int32_t zksRasterHeight(scriptMachineDef *m, uint32_t rst) {
  rasterDef *r = zksRaster(m, rst);
  return r ? r->height : 0;
}

uint32_t zksRasterLoad(scriptMachineDef *m, uint32_t fileName) {
  const char *name = zksStrText(m, fileName);
  // A null or empty name is turned away before the loader sees it. The dimensions come from the
  // file, hence the check after loading.
  return name && *name ? adoptChecked(m, loadRaster(name)) : 0;
}

bool zksRasterSave(scriptMachineDef *m, uint32_t rst, uint32_t fileName) {
  rasterDef *r = zksRaster(m, rst);
  const char *name = zksStrText(m, fileName);
  // The tests run from left to right, so the writer is called only with a live raster and a name
  // that is not empty. Any missing piece gives false, just like a failed write.
  return r && name && *name && saveRaster(r, name) != 0;
}

uint32_t zksRasterSub(scriptMachineDef *m, uint32_t rst, int32_t left, int32_t top, int32_t width, int32_t height) {
  rasterDef *r = zksRaster(m, rst);
  // Only the size is tested here; left and top go to subRaster as they are.
  if (!r || width <= 0 || height <= 0) return 0;
  rasterDef *part = subRaster(r, left, top, width, height);
  // The part can come back empty although the requested size was positive. Such a raster is freed,
  // and the script gets null.
  if (part && (part->width <= 0 || part->height <= 0)) {
    freeRaster(part);
    return 0;
  }
  return adoptChecked(m, part);
}

uint32_t zksRasterScale(scriptMachineDef *m, uint32_t rst, int32_t width, int32_t height) {
  rasterDef *r = zksRaster(m, rst);
  // The target size is the script's choice, so it is bounded before scaleRaster allocates; the
  // result then needs no second check.
  if (!r || !zksRasterSizeOk(width, height)) return 0;
  return zksRasterAdopt(m, scaleRaster(r, width, height));
}

void zksRasterSetPixel(scriptMachineDef *m, uint32_t rst, int32_t x, int32_t y, int32_t rgb) {
  rasterDef *r = zksRaster(m, rst);
  // Pixels lie row by row from the top index on, so x must be checked against the width on its
  // own: x equal to the width would land in the next row. The cast widens y before the
  // multiplication. Writes outside the raster are ignored, and -1 is stored as it is.
  if (r && r->pixels && x >= 0 && x < r->width && y >= 0 && y < r->height) r->pixels[x + (size_t)y * r->width] = rgb;
}

// Outside the raster, or without one, the result is 0. That is also black, so a script has to
// compare with the width and height to tell the two apart.
int32_t zksRasterGetPixel(scriptMachineDef *m, uint32_t rst, int32_t x, int32_t y) {
  rasterDef *r = zksRaster(m, rst);
  if (r && r->pixels && x >= 0 && x < r->width && y >= 0 && y < r->height) return r->pixels[x + (size_t)y * r->width];
  return 0;
}

/* ---- drawing ---- */

void zksSetClipRectangle(scriptMachineDef *, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  setClipRectangle(left, top, right, bottom);
}
// Four zeros stand for no clipping, not for an empty rectangle.
void zksResetClipRectangle(scriptMachineDef *) { setClipRectangle(0, 0, 0, 0); }
// The drawing layer works with its own colour values, so the script's word is converted first.
void zksSetColor(scriptMachineDef *, int32_t rgb) { setColor(rgbToColor(rgb)); }
void zksPutString(scriptMachineDef *m, uint32_t str, int32_t x, int32_t y) {
  const char *t = zksStrText(m, str);
  if (t) putString(t, x, y);
}
// stringSize fills both measures at once; the one not asked for is dropped. They start at 0 so
// that a null string has no extent.
int32_t zksStringWidth(scriptMachineDef *m, uint32_t str) {
  const char *t = zksStrText(m, str);
  int w = 0, h = 0;
  if (t) stringSize(t, &w, &h);
  return w;
}
int32_t zksStringHeight(scriptMachineDef *m, uint32_t str) {
  const char *t = zksStrText(m, str);
  int w = 0, h = 0;
  if (t) stringSize(t, &w, &h);
  return h;
}
void zksPutPixel(scriptMachineDef *, int32_t x, int32_t y) { putPixel(x, y); }
void zksPutLine(scriptMachineDef *, int32_t x1, int32_t y1, int32_t x2, int32_t y2) { putLine(x1, y1, x2, y2); }
void zksFillRectangle(scriptMachineDef *, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  putRectangle(x1, y1, x2, y2);
}
void zksPutEllipse(scriptMachineDef *, int32_t xc, int32_t yc, int32_t a, int32_t b) { putEllipse(xc, yc, a, b); }
void zksFillEllipse(scriptMachineDef *, int32_t xc, int32_t yc, int32_t a, int32_t b) { putDisc(xc, yc, a, b); }
// Centre, half axes and both angles go to the drawing layer unchanged, without any range check
// here.
void zksPutArcEllipse(scriptMachineDef *, int32_t xc, int32_t yc, int32_t a, int32_t b, float t1, float t2) {
  putArcEllipse(xc, yc, a, b, t1, t2);
}
// Since XOR undoes itself, drawing the same line again in the same colour restores what was
// beneath it, which suits temporary outlines.
void zksXorLine(scriptMachineDef *, int32_t x1, int32_t y1, int32_t x2, int32_t y2) { xorLine(x1, y1, x2, y2); }
void zksXorArcEllipse(scriptMachineDef *, int32_t xc, int32_t yc, int32_t a, int32_t b, float t1, float t2) {
  xorArcEllipse(xc, yc, a, b, t1, t2);
}
void zksPutDownBox(scriptMachineDef *, int32_t left, int32_t top, int32_t width, int32_t height) {
  drawDownBox(left, top, width, height);
}
void zksPutUpBox(scriptMachineDef *, int32_t left, int32_t top, int32_t width, int32_t height) {
  drawUpBox(left, top, width, height);
}

/* ---- images ---- */

static zkgImageDef *image(scriptMachineDef *m, uint32_t img) {
  // Null for a null handle, a freed image or a handle of another kind; every image function tests
  // for it.
  return (zkgImageDef *)zksObject(m, img, RM_KIND_ZKG_IMAGE);
}

/* The handle of a new tracked record of the port image; the image is freed
   when no record can be made. */
static uint32_t adoptImage(scriptMachineDef *m, int id) {
  // The drawing layer names images by positive numbers; anything else reports a failed creation,
  // and there is nothing to free.
  if (id <= 0) return 0;
  zkgStateDef *state = zksZkgState(m);
  // Handles are tied to addresses, while the image is only a number. The small record gives it an
  // address and carries the number.
  zkgImageDef *rec = state ? (zkgImageDef *)gMalloc(sizeof(zkgImageDef)) : NULL;
  uint32_t h = 0;
  if (rec) {
    rec->id = id;
    h = zksHostHandle(m, rec, RM_KIND_ZKG_IMAGE);
  }
  // Reached when the state, the record or the handle could not be had. Whatever was made up to
  // then is undone, including the image itself, which this function took over from its caller.
  if (!h) {
    if (rec) gFree(rec);
    freeImage(id);
    return 0;
  }
  // Listed only once the handle exists, so each record in the list is complete and zksRgbRelease
  // can free both it and its image.
  addElem(&state->images, rec);
  return h;
}

uint32_t zksImageGet(scriptMachineDef *m, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Both edges belong to the image, hence the + 1: left 10 and right 19 make a width of 10. A
  // right edge left of the left one by more than a pixel gives a negative width and is refused.
  if (!zksRasterSizeOk(right - left + 1, bottom - top + 1)) return 0;
  return adoptImage(m, getImage(left, top, right, bottom));
}

// imageSize delivers width and height together. Both start at 0, which is the answer for a null or
// freed image.
int32_t zksImageWidth(scriptMachineDef *m, uint32_t img) {
  zkgImageDef *i = image(m, img);
  int w = 0, h = 0;
  if (i) imageSize(i->id, &w, &h);
  return w;
}

int32_t zksImageHeight(scriptMachineDef *m, uint32_t img) {
  zkgImageDef *i = image(m, img);
  int w = 0, h = 0;
  if (i) imageSize(i->id, &w, &h);
  return h;
}

void zksImagePut(scriptMachineDef *m, uint32_t img, int32_t left, int32_t top) {
  zkgImageDef *i = image(m, img);
  if (i) putImage(i->id, left, top);
}

void zksImageFree(scriptMachineDef *m, uint32_t img) {
  zkgImageDef *i = image(m, img);
  zkgStateDef *state = i ? zksZkgState(m) : NULL;
  // An image is freed only if its record could be taken out of the list, so no record is left
  // there for zksRgbRelease to free a second time.
  if (!state || !delElem(&state->images, i)) return;
  // The order matters: the handle goes while the address is still valid, then the image, whose
  // number is read from the record, and the record itself last.
  zksForgetHost(m, i);
  freeImage(i->id);
  gFree(i);
}

uint32_t zksRasterToImage(scriptMachineDef *m, uint32_t rst) {
  rasterDef *r = zksRaster(m, rst);
  // A raster without pixels has nothing to convert and gives null. The image is independent of the
  // raster, and each has to be freed by itself.
  return r && r->pixels ? adoptImage(m, rasterToImage(r)) : 0;
}

uint32_t zksRasterToImageQuick(scriptMachineDef *m, uint32_t rst) {
  rasterDef *r = zksRaster(m, rst);
  return r && r->pixels ? adoptImage(m, rasterToImageQuick(r)) : 0;
}

uint32_t zksImageToRaster(scriptMachineDef *m, uint32_t img) {
  zkgImageDef *i = image(m, img);
  // The size is the device's, so it is checked after the conversion. The image stays alive; the
  // raster is a new object owned by the script.
  return i ? adoptChecked(m, imageToRaster(i->id)) : 0;
}

// Frees what scripts adopted and did not free themselves. Elements are taken off the front until
// each list is empty, so the lists are left null. Lent rasters were never listed and stay with
// their lender. The handles are not dropped here, so they must not be used afterwards.
void zksRgbRelease(zkgStateDef *state) {
  while (state->rasters) {
    rasterDef *r = (rasterDef *)rmNthElem(&state->rasters, 0);
    freeRaster(r);
  }
  while (state->images) {
    zkgImageDef *i = (zkgImageDef *)rmNthElem(&state->images, 0);
    // The image must be freed before the record, which holds its number.
    freeImage(i->id);
    gFree(i);
  }
}

/* ---- the debugger's texts ---- */

static char *newText(const char *format, ...) {
  va_list args;
  va_start(args, format);
  // This first pass writes nothing and only measures the text, so that names of any length fit.
  int n = vsnprintf(NULL, 0, format, args);
  va_end(args);
  char *text = (char *)gMalloc(n + 1);
  // The first pass has used up the argument list, so it must be started again before the second
  // one.
  va_start(args, format);
  vsnprintf(text, (size_t)n + 1, format, args);
  va_end(args);
  // The text belongs to the caller, who releases it with gFree, as registerAll does.
  return text;
}

char *zksRgbColorDisplay(scriptMachineDef *, const char *name, int value) {
  // A transparent colour is shown as (0, 0, 0), the same as black, because component gives 0 for
  // it.
  return newText("%s = (%d, %d, %d)", name ? name : "", component(value, 16), component(value, 8), component(value, 0));
}

char *zksRasterDisplay(scriptMachineDef *m, const char *name, int value) {
  // The debugger passes the variable's word as an int; here it is a handle. A raster that has been
  // freed shows as NULL, like one that was never set.
  rasterDef *r = zksRaster(m, (uint32_t)value);
  if (!name) name = "";
  return r ? newText("%s\n  width = %d\n  height = %d", name, r->width, r->height) : newText("%s = NULL", name);
}

/* ---- registration ---- */

typedef struct {
  // Without the leading keywords and the closing semicolon, which registerAll adds.
  const char *signature;
  regHostFunc f;
  const char *doc;
} rgbFuncDef;

/* Each signature is declared as "extern funcdef <signature>;". */
static int registerAll(scriptMachineDef *m, const rgbFuncDef *funcs, size_t count) {
  // Stays 1 only for an empty table. Otherwise the result of the last registration is returned,
  // and earlier ones are overwritten.
  int result = 1;
  for (size_t i = 0; i < count; i++) {
    // The full declaration is needed only during the registration and is released straight after
    // it.
    char *decl = newText("extern funcdef %s;", funcs[i].signature);
    result = zkScriptRegisterFunc(m, funcs[i].f, decl, funcs[i].doc);
    gFree(decl);
  }
  return result;
}

// The setters return the new colour and leave their argument alone, since a colour is passed as a
// plain word: a script has to assign the result.
static const rgbFuncDef colorFuncs[] = {
    {"rgbColor rgbColorNew(void)", ZKS_HOST(zksNewRgbColor), "Returns a new rgb color (black)."},
    {"int rgbColorToInt(rgbColor rgb)", ZKS_HOST(zksRgbColorToInt), "Returns an integer that represent an rgb color."},
    {"rgbColor intToRgbColor(int color)", ZKS_HOST(zksIntToRgbColor), "Returns a rgbColor."},
    {"int rgbColorGetRed(rgbColor rgb)", ZKS_HOST(zksRgbColorRedInt),
     "Returns the red component of an rgb color (0 -> 255)."},
    {"float rgbColorGetRedFloat(rgbColor rgb)", ZKS_HOST(zksRgbColorRedFloat),
     "Returns the red component of an rgb color (0.0 -> 1.0)."},
    {"int rgbColorGetGreen(rgbColor rgb)", ZKS_HOST(zksRgbColorGreenInt),
     "Returns the green component of an rgb color (0 -> 255)."},
    {"float rgbColorGetGreenFloat(rgbColor rgb)", ZKS_HOST(zksRgbColorGreenFloat),
     "Returns the green component of an rgb color (0.0 -> 1.0)."},
    {"int rgbColorGetBlue(rgbColor rgb)", ZKS_HOST(zksRgbColorBlueInt),
     "Returns the blue component of an rgb color (0 -> 255)."},
    {"float rgbColorGetBlueFloat(rgbColor rgb)", ZKS_HOST(zksRgbColorBlueFloat),
     "Returns the blue component of an rgb color (0.0 -> 1.0)."},
    {"rgbColor rgbColorSetRed(rgbColor rgb, int red)", ZKS_HOST(zksRgbColorSetRedInt),
     "Sets the red component of an rgb color (0 -> 255)."},
    {"rgbColor rgbColorSetRedFloat(rgbColor rgb, float red)", ZKS_HOST(zksRgbColorSetRedFloat),
     "Sets the red component of an rgb color (0.0 -> 1.0)."},
    {"rgbColor rgbColorSetGreen(rgbColor rgb, int green)", ZKS_HOST(zksRgbColorSetGreenInt),
     "Sets the green component of an rgb color (0 -> 255)."},
    {"rgbColor rgbColorSetGreenFloat(rgbColor rgb, float green)", ZKS_HOST(zksRgbColorSetGreenFloat),
     "Sets the green component of an rgb color (0.0 -> 1.0)."},
    {"rgbColor rgbColorSetBlue(rgbColor rgb, int blue)", ZKS_HOST(zksRgbColorSetBlueInt),
     "Sets the blue component of an rgb color (0 -> 255)."},
    {"rgbColor rgbColorSetBlueFloat(rgbColor rgb, float blue)", ZKS_HOST(zksRgbColorSetBlueFloat),
     "Sets the blue component of an rgb color (0.0 -> 1.0)."},
    {"int rgbColorGetAlpha(rgbColor rgb)", ZKS_HOST(zksRgbColorAlphaInt),
     "Returns the alpha component of an rgb color (0 -> 255)."},
    {"rgbColor rgbColorSetAlpha(rgbColor rgb, int alpha)", ZKS_HOST(zksRgbColorSetAlphaInt),
     "Sets the alpha component of an rgb color (0 -> 255)."},
    {"float rgbColorGetAlphaFloat(rgbColor rgb)", ZKS_HOST(zksRgbColorAlphaFloat),
     "Returns the alpha component of an rgb color (0.0 -> 1.0)."},
    {"rgbColor rgbColorSetAlphaFloat(rgbColor rgb, float alpha)", ZKS_HOST(zksRgbColorSetAlphaFloat),
     "Sets the alpha component of an rgb color (0.0 -> 1.0)."},
    {"rgbColor rgbColorBlend(rgbColor rgb1, rgbColor rgb2, float percent)", ZKS_HOST(zksRgbColorBlend),
     "Returns a rgb color composed of <i>percent</i> of rgb1 and         (1-percent) of rgb2."},
};

// Functions that return a zkgRaster hand over a new one, which the script should free; what it
// forgets is freed by zksRgbRelease.
static const rgbFuncDef rasterFuncs[] = {
    {"zkgRaster zkgRasterNew(int width, int height, rgbColor rgb)", ZKS_HOST(zksRasterNew),
     "Creates a new raster, filled with the rgb color"},
    {"void zkgRasterFree(zkgRaster rst)", ZKS_HOST(zksRasterFree), "Frees a raster"},
    {"zkgRaster zkgRasterDup(zkgRaster rst)", ZKS_HOST(zksRasterDup), "Duplicates a raster"},
    {"int zkgRasterWidth(zkgRaster rst)", ZKS_HOST(zksRasterWidth), "Returns a raster width"},
    {"int zkgRasterHeight(zkgRaster rst)", ZKS_HOST(zksRasterHeight), "Returns the raster height"},
    {"zkgRaster zkgRasterLoad(string filName)", ZKS_HOST(zksRasterLoad),
     "Reads a raster from a file. The file extention determines the used reader. Returns null if "
     "failed."},
    {"bool zkgRasterSave(zkgRaster rst, string fileName)", ZKS_HOST(zksRasterSave),
     "Writes a raster to a file. The file extention determines the format. Returns false if "
     "failed"},
    {"zkgRaster zkgRasterSub(zkgRaster rst, int left, int top, int width, int height)", ZKS_HOST(zksRasterSub),
     "Returns a part of a raster"},
    {"zkgRaster zkgRasterScale(zkgRaster rst, int width, int height)", ZKS_HOST(zksRasterScale), "Scales a raster"},
    {"void zkgRasterSetPixel(zkgRaster rst, int x, int y, rgbColor rgb)", ZKS_HOST(zksRasterSetPixel),
     "Sets a raster pixel color"},
    {"rgbColor zkgRasterGetPixel(zkgRaster rst, int x, int y)", ZKS_HOST(zksRasterGetPixel),
     "Returns a raster pixel color"},
};

// None of these take a window or a colour: they act on the drawing layer's current ones, so
// setColor and setClipRectangle affect the calls that follow them.
static const rgbFuncDef drawFuncs[] = {
    {"void setClipRectangle(int left, int top, int right, int bottom)", ZKS_HOST(zksSetClipRectangle),
     "Defines the clip rectangles. No Drawing function will put something outside of this "
     "rectangle"},
    {"void resetClipRectangle(void)", ZKS_HOST(zksResetClipRectangle), "Removes the clip rectangle"},
    {"void setColor(rgbColor rgb)", ZKS_HOST(zksSetColor), "Sets the current drawing color"},
    {"void putString(string str, int x, int y)", ZKS_HOST(zksPutString), "Put a string"},
    {"int stringWidth(string str)", ZKS_HOST(zksStringWidth), "Returns the string width, in pixels"},
    {"int stringHeight(string str)", ZKS_HOST(zksStringHeight), "Returns the string heights, in pixel"},
    {"void putPixel(int x, int y)", ZKS_HOST(zksPutPixel), "Draws a pixel"},
    {"void putLine(int x1, int y1, int x2, int y2)", ZKS_HOST(zksPutLine), "Draws a line"},
    {"void fillRectangle(int x1, int y1, int x2, int y2)", ZKS_HOST(zksFillRectangle), "Draws a filled rectangle"},
    {"void putEllipse(int xc, int yc, int a, int b)", ZKS_HOST(zksPutEllipse), "Draws an ellipse"},
    {"void fillEllipse(int xc, int yc, int a, int b)", ZKS_HOST(zksFillEllipse), "Draws a filled ellipse"},
    {"void putArcEllipse(int xc, int yc, int a, int b, float teta1, float teta2)", ZKS_HOST(zksPutArcEllipse),
     "Draws an arc of ellipse"},
    {"void xorLine(int x1, int y1, int x2, int y2)", ZKS_HOST(zksXorLine),
     "Draws a line, XORing the current color with the actual colors"},
    {"void xorArcEllipse(int xc, int yc, int a, int b, float teta1, float teta2)", ZKS_HOST(zksXorArcEllipse),
     "Draws an arc of ellipse, XORing the current color with the actual colors"},
    {"void putDownBox(int left, int top, int width, int height)", ZKS_HOST(zksPutDownBox),
     "Draws a shaded box (borders of a pressed button)"},
    {"void putUpBox(int left, int top, int width, int height)", ZKS_HOST(zksPutUpBox),
     "Draws a shaded box (borders of a released button)"},
};

// The signatures name both zkgImage and zkgRaster, so this table is registered after both types.
static const rgbFuncDef imageFuncs[] = {
    {"zkgImage zkgImageGet(int left, int top, int right, int bottom)", ZKS_HOST(zksImageGet),
     "Returns an image of a part of the current window"},
    {"int zkgImageWidth(zkgImage img)", ZKS_HOST(zksImageWidth), "Returns the width of an image"},
    {"int zkgImageHeight(zkgImage img)", ZKS_HOST(zksImageHeight), "Returns ther height of an images"},
    {"void zkgImagePut(zkgImage img, int left, int top)", ZKS_HOST(zksImagePut),
     "Draws an image in the current window"},
    {"void zkgImageFree(zkgImage img)", ZKS_HOST(zksImageFree), "Frees an image"},
    {"zkgImage zkgImageFromRaster(zkgRaster rst)", ZKS_HOST(zksRasterToImage), "Returns an image built from a raster"},
    {"zkgRaster zkgRasterFromImage(zkgImage img)", ZKS_HOST(zksImageToRaster), "Returns aa raster built from an image"},
    {"zkgImage zkgImageFromRasterQuick(zkgRaster rst)", ZKS_HOST(zksRasterToImageQuick),
     "Returns an image built from a raster, but without taking care of transparencies"},
};

// Works on true arrays only; for a pointer the division would give a meaningless number.
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

int zkscriptSetRasterLib(scriptMachineDef *m) {
  zksDocHeading(m, 2, "zkgui_raster", "Raster");
  // The type comes before the functions and containers because their declarations name it. The
  // display function lets the debugger show the size instead of a bare handle.
  zkScriptRegisterType(m, "extern typedef zkgRaster;",
                       "Defines a raster. A raster is a generic image, independent from the drawing device",
                       zksRasterDisplay);
  registerAll(m, rasterFuncs, COUNT(rasterFuncs));
  zkscriptSetTypedListLib(m, "zkgRaster");
  // Only this result is returned; those of the type, the functions and the list family are not
  // looked at.
  int result = zkscriptSetTypedArrayLib(m, "zkgRaster");
  zksDocClose(m);
  return result;
}

int zkscriptSetZkguiDrawLib(scriptMachineDef *m) {
  zksDocHeading(m, 2, "zkgui_rgb", " RGB color Functions");
  // rgbColor has to be known first: the raster functions registered below and setColor use it in
  // their declarations.
  zkScriptRegisterType(m, "extern typedef rgbColor;", "Defines a rgb color", zksRgbColorDisplay);
  registerAll(m, colorFuncs, COUNT(colorFuncs));
  zksDocClose(m);
  // Called between two sections, after one is closed and before the next is opened, because it
  // opens and closes its own at the same level.
  zkscriptSetRasterLib(m);
  zksDocHeading(m, 2, "zkgui_draw", " Raw drawing Functions");
  zkScriptAddToDoc(m,
                   "All the drawing functions draw on the current window, with the current color, "
                   "inside the current clipping rectangle (if one is defined).");
  registerAll(m, drawFuncs, COUNT(drawFuncs));
  zksDocClose(m);
  zksDocHeading(m, 2, "zkgui_image", " Raw Images Functions");
  // No display function is given, unlike for rasters and colours.
  zkScriptRegisterType(m, "extern typedef zkgImage;",
                       "Defines an image. An image is an abstract object (dependant of the "
                       "device), that can be drawn in a window",
                       NULL);
  // The value returned for the whole library is that of the last image function.
  int result = registerAll(m, imageFuncs, COUNT(imageFuncs));
  zksDocClose(m);
  return result;
}
