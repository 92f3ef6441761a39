/* The rendering speed test behind the modeller's "Test speed" command. */
#include <stdio.h>
#include <string.h>

#include "3drender.h"
#include "3dspeed.h"
#include "zksys.h"

// Takes over the renderer for the run: its objects and lights are removed and not put back, and
// both targets are replaced by temporary ones. Each angle triple clears the targets, sets a new
// view, adds every mesh again and draws through the path chosen by bits, until the angles run out
// or the callback returns 0.
speed3dResultDef speedTest3d(listDef *meshes, const light3dDef *light, int steps, int bits, float distance,
                             int background, speed3dFrameFunc frame, void *data) {
  speed3dResultDef result = {0, 0, 0, 0};
  if (steps < 1) steps = 1;
  // Eight steps give 45 degrees and 4 * 8 * 8 = 256 frames. Above 360 steps the division gives 0,
  // which would keep the loops from advancing.
  int step = 360 / steps;
  if (step < 1) step = 1;
  result.angleStep = step;

  canvasDef *canvas = newCanvas(320, 200);
  rasterDef *raster = newRaster(320, 200, 0);
  lib3dSetCanvas(canvas);
  lib3dSetRaster(raster);
  lib3dRemoveObjects();
  lib3dRemoveLights();
  if (light) lib3dAddLight(light);
  int start = getTime();
  int record = 1;
  time3dInit();
  for (int a = 0; a < 180 && record; a += step)
    for (int b = 0; b < 360 && record; b += step)
      for (int c = 0; c < 360 && record; c += step) {
        lib3dSetCanvas(canvas);
        lib3dSetRaster(raster);
        memset(canvas->pixels, background, (size_t)canvas->size);
        fillRaster(raster, 0);
        matrix3d view;
        matrixSetUnit(&view);
        makeRotateMatrix(&view, a, b, c);
        view.m[2][3] = distance;
        lib3dSetWorldToView(&view);
        for (listDef *node = meshes; node; node = node->next) lib3dAddObject((obj3dDef *)node->element, &matrixUnit);
        if (bits == 8)
          lib3dProcess();
        else
          lib3dProcessRgb();
        result.frames++;
        if (frame && !frame(result.frames, data)) record = 0;
      }
  // The time includes whatever the callback spends.
  result.milliseconds = time3dSince(start);
  // The targets are detached before being freed so that lib3d keeps no pointer to them.
  lib3dSetCanvas(NULL);
  lib3dSetRaster(NULL);
  freeCanvas(canvas);
  freeRaster(raster);
  char text[96];
  snprintf(text, sizeof text, "setp: %d deg., dis: %g", step, (double)distance);
  if (record) result.recorded = write3dTime(text);
  return result;
}
