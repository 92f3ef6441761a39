/* Colours, rasters, immediate drawing and device images of scripts: the
   type rgbColor (0x00RRGGBB, -1 transparent), zkgRaster (a modeller raster
   the script made), drawing into the toolkit's current window and zkgImage
   (a device image). Rasters and images belong to the script's machine and
   are freed with it when the script does not free them. */
#ifndef ZKSRGB_H
#define ZKSRGB_H

#include <stdint.h>

#include "raster.h"
#include "zkscript.h"

/* Scripts get no raster above this many pixels, nor one with a side <= 0. */
#define ZKS_RASTER_MAX_PIXELS (64 << 20)
int zksRasterSizeOk(int32_t width, int32_t height);

/* Colours. Getters of -1 give 0 (0.0); setters of -1 give 0; a set
   component is clamped to 0 .. 255 (0.0 .. 1.0, truncated) and clears the
   top byte. */
int32_t zksNewRgbColor(scriptMachineDef *m);
int32_t zksRgbColorToInt(scriptMachineDef *m, int32_t rgb);
int32_t zksIntToRgbColor(scriptMachineDef *m, int32_t color);
int32_t zksRgbColorRedInt(scriptMachineDef *m, int32_t rgb);
int32_t zksRgbColorGreenInt(scriptMachineDef *m, int32_t rgb);
int32_t zksRgbColorBlueInt(scriptMachineDef *m, int32_t rgb);
float zksRgbColorRedFloat(scriptMachineDef *m, int32_t rgb);
float zksRgbColorGreenFloat(scriptMachineDef *m, int32_t rgb);
float zksRgbColorBlueFloat(scriptMachineDef *m, int32_t rgb);
int32_t zksRgbColorSetRedInt(scriptMachineDef *m, int32_t rgb, int32_t v);
int32_t zksRgbColorSetGreenInt(scriptMachineDef *m, int32_t rgb, int32_t v);
int32_t zksRgbColorSetBlueInt(scriptMachineDef *m, int32_t rgb, int32_t v);
int32_t zksRgbColorSetRedFloat(scriptMachineDef *m, int32_t rgb, float f);
int32_t zksRgbColorSetGreenFloat(scriptMachineDef *m, int32_t rgb, float f);
int32_t zksRgbColorSetBlueFloat(scriptMachineDef *m, int32_t rgb, float f);
/* 255 (1.0) for -1, else 0 (0.0). */
int32_t zksRgbColorAlphaInt(scriptMachineDef *m, int32_t rgb);
float zksRgbColorAlphaFloat(scriptMachineDef *m, int32_t rgb);
/* alpha >= 128 (> 0.5) gives -1, else rgb with its top byte cleared. */
int32_t zksRgbColorSetAlphaInt(scriptMachineDef *m, int32_t rgb, int32_t alpha);
int32_t zksRgbColorSetAlphaFloat(scriptMachineDef *m, int32_t rgb, float alpha);
/* percent of rgb1 and 1 - percent of rgb2 per component (-1 reads as
   white), truncated and clamped. */
int32_t zksRgbColorBlend(scriptMachineDef *m, int32_t rgb1, int32_t rgb2, float percent);

/* Rasters: the rasterDef of a live raster handle, or null. A raster the
   script did not make (one a host library handed out) is never freed by
   zkgRasterFree. */
rasterDef *zksRaster(scriptMachineDef *m, uint32_t rst);
/* A raster a host library lends a script (a scene texture's own image):
   read and written like the script's own, never freed by it, and resolved
   only while the lender's check says it still lives; after that its handle
   is forgotten and gives null. The program has one lender: the last check
   given is the one asked. Null gives 0. */
typedef int (*zksLentRasterCheck)(const rasterDef *raster);
uint32_t zksRasterLend(scriptMachineDef *m, rasterDef *raster, zksLentRasterCheck lives);
/* The handle of a raster the machine now owns (tracked and freed with it);
   0 (and the raster freed) when the heap is full. Null gives 0. */
uint32_t zksRasterAdopt(scriptMachineDef *m, rasterDef *raster);
uint32_t zksRasterNew(scriptMachineDef *m, int32_t width, int32_t height, int32_t rgb);
void zksRasterFree(scriptMachineDef *m, uint32_t rst);
uint32_t zksRasterDup(scriptMachineDef *m, uint32_t rst);
int32_t zksRasterWidth(scriptMachineDef *m, uint32_t rst);
int32_t zksRasterHeight(scriptMachineDef *m, uint32_t rst);
uint32_t zksRasterLoad(scriptMachineDef *m, uint32_t fileName);
bool zksRasterSave(scriptMachineDef *m, uint32_t rst, uint32_t fileName);
/* The part of the rectangle that lies inside the raster; null when none
   does or for a size <= 0. */
uint32_t zksRasterSub(scriptMachineDef *m, uint32_t rst, int32_t left, int32_t top, int32_t width, int32_t height);
uint32_t zksRasterScale(scriptMachineDef *m, uint32_t rst, int32_t width, int32_t height);
void zksRasterSetPixel(scriptMachineDef *m, uint32_t rst, int32_t x, int32_t y, int32_t rgb);
int32_t zksRasterGetPixel(scriptMachineDef *m, uint32_t rst, int32_t x, int32_t y);

/* Drawing into the current window. */
void zksSetClipRectangle(scriptMachineDef *m, int32_t left, int32_t top, int32_t right, int32_t bottom);
void zksResetClipRectangle(scriptMachineDef *m);
void zksSetColor(scriptMachineDef *m, int32_t rgb);
void zksPutString(scriptMachineDef *m, uint32_t str, int32_t x, int32_t y);
int32_t zksStringWidth(scriptMachineDef *m, uint32_t str);
int32_t zksStringHeight(scriptMachineDef *m, uint32_t str);
void zksPutPixel(scriptMachineDef *m, int32_t x, int32_t y);
void zksPutLine(scriptMachineDef *m, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void zksFillRectangle(scriptMachineDef *m, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void zksPutEllipse(scriptMachineDef *m, int32_t xc, int32_t yc, int32_t a, int32_t b);
void zksFillEllipse(scriptMachineDef *m, int32_t xc, int32_t yc, int32_t a, int32_t b);
void zksPutArcEllipse(scriptMachineDef *m, int32_t xc, int32_t yc, int32_t a, int32_t b, float t1, float t2);
void zksXorLine(scriptMachineDef *m, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void zksXorArcEllipse(scriptMachineDef *m, int32_t xc, int32_t yc, int32_t a, int32_t b, float t1, float t2);
void zksPutDownBox(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height);
void zksPutUpBox(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height);

/* Images: null handles give 0 and do nothing. */
uint32_t zksImageGet(scriptMachineDef *m, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t zksImageWidth(scriptMachineDef *m, uint32_t img);
int32_t zksImageHeight(scriptMachineDef *m, uint32_t img);
void zksImagePut(scriptMachineDef *m, uint32_t img, int32_t left, int32_t top);
void zksImageFree(scriptMachineDef *m, uint32_t img);
uint32_t zksRasterToImage(scriptMachineDef *m, uint32_t rst);
uint32_t zksImageToRaster(scriptMachineDef *m, uint32_t img);
uint32_t zksRasterToImageQuick(scriptMachineDef *m, uint32_t rst);

/* The debugger's texts, new tracked texts. */
char *zksRgbColorDisplay(scriptMachineDef *m, const char *name, int value);
char *zksRasterDisplay(scriptMachineDef *m, const char *name, int value);

/* Releases the rasters and images the state tracks (with the machine). */
struct zkgStateDef;
void zksRgbRelease(struct zkgStateDef *state);

/* The colours, then zkscriptSetRasterLib, the drawing and the images. */
int zkscriptSetZkguiDrawLib(scriptMachineDef *m);
int zkscriptSetRasterLib(scriptMachineDef *m);

#endif
