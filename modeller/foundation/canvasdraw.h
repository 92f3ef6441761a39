/* Drawing into 8-bit canvases, clipped to the canvas: spans, lines,
   rectangles, ellipse outlines and discs; exclusive-or figures that a second
   drawing erases; and whole-canvas copies, nearest-pixel resizes and
   rotations by whole degrees. Colours are cube indices written as they are. */
#ifndef CANVASDRAW_H
#define CANVASDRAW_H

#include "canvas.h"

void hlineCanvas(canvasDef *canvas, int x1, int y, int x2, int index);
void vlineCanvas(canvasDef *canvas, int x, int y1, int y2, int index);
void lineCanvas(canvasDef *canvas, int x1, int y1, int x2, int y2, int index);
void rectCanvas(canvasDef *canvas, int x1, int y1, int x2, int y2, int index);
void ellipseCanvas(canvasDef *canvas, int cx, int cy, int rx, int ry, int index);
void discCanvas(canvasDef *canvas, int cx, int cy, int rx, int ry, int index);

void xorPlotCanvas(canvasDef *canvas, int x, int y, int value);
/* 4-connected Bresenham line; every pixel toggled once. */
void xorLineCanvas(canvasDef *canvas, int x1, int y1, int x2, int y2, int value);
/* The pixels the walk meets twice (where x or y is 0) end unchanged. */
void xorEllipseCanvas(canvasDef *canvas, int cx, int cy, int rx, int ry, int value);

/* A copy whose transparency flag is 0. */
canvasDef *dupCanvas(const canvasDef *canvas);
/* Nearest-pixel resize; sizes below 1 count as 1. */
canvasDef *scaleCanvas(const canvasDef *canvas, int width, int height);
/* Rotation by 0 to 90 whole degrees (clockwise on screen) into a canvas of
   ((c w + s h) >> 12) + 1 by ((s w + c h) >> 12) + 1 pixels that starts filled
   with the transparent index 255; any other angle gives a copy. */
canvasDef *rotateCanvas(const canvasDef *canvas, int degrees);
canvasDef *rotateCanvas0_45(const canvasDef *canvas, int degrees);
canvasDef *rotateCanvas45_90(const canvasDef *canvas, int degrees);

#endif
