/* The rendering speed test: the given meshes drawn into a 320 x 200 target
   from every triple of Euler angles (a < 180, b < 360, c < 360, by 360 /
   steps degrees) at a distance from the camera, timed, and the renderer's
   stage times appended to "3dtime.txt" unless the run was cancelled. */
#ifndef SPEED3D_H
#define SPEED3D_H

#include "3d.h"
#include "3dlight.h"
#include "list.h"

/* Called after every frame (the target is lib3d.canvas for 8 bits, else
   lib3d.raster) to show it and serve events; 0 cancels the run. */
typedef int (*speed3dFrameFunc)(int frame, void *data);

typedef struct {
  int frames;       /* frames rendered */
  int milliseconds; /* wall-clock time of the run */
  int angleStep;    /* degrees between frames */
  int recorded;     /* the timing record was appended */
} speed3dResultDef;

/* meshes: a list of obj3dDef; light: the scene's first light or null; bits:
   8 renders on the canvas, anything else on the raster; background: the
   canvas's colour-cube index between frames. The renderer's targets are
   none afterwards. */
speed3dResultDef speedTest3d(listDef *meshes, const light3dDef *light, int steps, int bits, float distance,
                             int background, speed3dFrameFunc frame, void *data);

#endif
