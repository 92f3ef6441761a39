/* The software renderer's state and render loop. One global record, lib3d,
   holds the target (an 8-bit canvas or a 32-bit raster with its depth
   buffer), the camera, the lights and the objects of the next frame, and
   the work areas the clipper and the rasterisers share (the clipped polygon
   and the two scan-line edge tables, both grown to fit the target and the
   polygon). A frame: set the target, the world-to-view matrix and the
   lights, add objects, call one of the render modes. Every render empties
   the object list; lights stay until lib3dRemoveLights. time3d gathers the
   milliseconds spent in each stage. */
#ifndef RENDER3D_H
#define RENDER3D_H

#include <stdint.h>

#include "3d.h"
#include "3dlight.h"
#include "canvas.h"
#include "raster.h"

/* One vertex of the clipped polygon: screen x, screen y, depth, then up to
   five attributes interpolated by the clipper. */
#define CLIP3D_FLOATS 8
typedef float clipPoint3d[CLIP3D_FLOATS];

/* One row of a scan-line edge table: the end of the row's span and the
   values interpolated along the polygon's edges (12-bit fixed point, but x,
   a pixel column, and dither, the row's dither pattern). A rasteriser writes
   the fields it uses for the rows of its own face only. */
typedef struct {
  int x;
  unsigned char *dither;
  int light;
  int u;
  int v;
  int coefA;
  int coefB;
  int red;
  int green;
  int blue;
  int depth;
} edge3dDef;

/* One object added for the next render. */
typedef struct {
  obj3dDef *object;
  matrix3d localToWorld; /* the caller's copy */
  matrix3d localToView;  /* computed by the render */
  int visible;           /* passed the bounding-sphere test */
} lib3dObjectDef;

/* Deepest view depth the renderer keeps: depth x 4096 must fit an int
   (fog distances and clipped vertex depths are held to it). */
#define LIB3D_MAX_DEPTH 262144.0f

/* One face to draw on the canvas, in painter's order. */
typedef struct {
  face3dDef *face;
  obj3dDef *object;
  draw3dFaceFunc drawFunc;
  float depth; /* mean view depth of the corners */
} drawFace3dDef;

typedef struct {
  int nbClipPoints;        /* vertices of the clipped polygon; < 3: nothing to draw */
  clipPoint3d *clipPoints; /* the polygon, maxClipPoints vertices of room */
  clipPoint3d *clipWork;   /* the clipper's scratch, as large */
  int maxClipPoints;
  edge3dDef *leftEdges; /* per target row, maxEdges rows of room */
  edge3dDef *rightEdges;
  int maxEdges;
  float fogStart;                          /* view depth where fog begins */
  float fogEnd;                            /* view depth beyond which objects are culled */
  float centerX, centerY;                  /* target width / 2, height / 2 (integer halves) */
  float maxX, maxY;                        /* last column and row */
  canvasDef *canvas;                       /* target of the canvas modes */
  rasterDef *raster;                       /* target of the RGB modes */
  unsigned char borderColor, borderColor2; /* canvas Border mode: back, outline */
  int borderRgb;                           /* RGB Border mode fill 0x00RRGGBB */
  int lineRgb;                             /* RGB Border outline; Cartoon silhouettes */
  int isoMode;                             /* isometric projection instead of perspective */
  int mipmap;                              /* texture rasterisers use mip levels */
  float fov;                               /* screen offset = view coordinate x fov / view z */
  float isoScale;
  canvasDef *tmpCanvas; /* 16 x 16 scratch of the bump rasteriser */
  matrix3d worldToView;
  int nbObjects, maxObjects;
  lib3dObjectDef *objects;
  int nbLights, maxLights;
  light3dDef *lights;
  int maxDrawFaces, nbDrawFaces;
  drawFace3dDef *drawFaces;
  uint64_t *drawOrder; /* sort keys of the pool: depth, then record index */
  int zBufferSize;     /* pixels of the current raster */
  int zBufferMax;      /* pixels the depth buffer holds */
  int *zBuffer;        /* view depth x 4096 per raster pixel; smaller is nearer */
} lib3dDef;

extern lib3dDef lib3d;

/* Milliseconds, wrapping; every stage adds its own interval. */
typedef struct {
  int start;
  int nbPolygons;
  int transform;
  int project;
  int sort;
  int clipping;
  int scan;
  int flatDraw;
  int gouraudDraw;
  int textureDraw;
  int totalDraw;
} time3dDef;

extern time3dDef time3d;

/* Milliseconds since start (a getTime value), across the clock's wrap. */
int time3dSince(int start);
time3dDef *time3dInit(void);
/* Appends the record to "3dtime.txt" in the current folder; 0 when the file
   cannot be opened or written. */
int write3dTime(const char *text);

/* State and targets. */
lib3dDef *lib3dInit(canvasDef *canvas);
void lib3dClean(void);
void lib3dSetFog(float start, float end);
void lib3dSetCanvas(canvasDef *canvas);
void lib3dSetRaster(rasterDef *raster);
canvasDef *lib3dGetCanvas(void);
void lib3dSetWorldToView(const matrix3d *m);
float lib3dGetFov(void);
void lib3dSetFov(float fov);
float lib3dGetIsoScale(void);
void lib3dSetIsoScale(float scale);

/* Work areas: makes room for a polygon of n vertices before clipping (the
   clipper grows them further as it cuts) and returns clipPoints. */
clipPoint3d *lib3dClipReserve(int n);

/* A white light of intensity 1 at the camera (its view position is the
   origin): what a render without lights, or a projection given none, uses. */
light3dDef *lib3dCameraLight(void);

/* Scene. */
void lib3dAddObject(obj3dDef *object, const matrix3d *localToWorld);
void lib3dRemoveObjects(void);
void lib3dAddLight(const light3dDef *light);
void lib3dRemoveLights(void);

/* Render modes: each returns the number of objects that passed the
   bounding-sphere test. Without a light, a white light of intensity 1 at
   the camera lights the scene. */
int lib3dProcess(void);
int lib3dProcessFlat(void);
int lib3dProcessBorder(int back, int outline, int iso);
int lib3dProcessRgb(void);
int lib3dProcessFlatRgb(void);
int lib3dProcessBorderRgb(int fill, int outline, int iso);
int lib3dProcessCartoonRgb(int edge);

/* The rasteriser a face's material, normals and texture call for on a
   target of bytesPerPixel (4: raster, anything else: canvas). */
draw3dFaceFunc face3dChooseDrawFunc(const face3dDef *face, int bytesPerPixel);
void obj3dSetDrawFuncs(obj3dDef *object, int bytesPerPixel);
/* Moves every face's drawFunc to the table of the other target, keeping
   its mode; a function already of the wanted target stays. */
void obj3dSwitchDrawFuncs(obj3dDef *object, int bytesPerPixel);

/* Painter's order: the faces are drawn by decreasing mean depth, and among
   equal depths the face added last first, so the earliest ends on top. */
float zsortFace3d(const face3dDef *face, const point3dDef *vertices);
/* Grows the pool by 512 records and returns it. */
drawFace3dDef *obj3dAllocDrawFace(void);
int countDrawFace3d(void);
/* Draws a list (list.h) of objects already transformed and projected into
   canvas, every visible face with its own drawFunc, back to front. */
void drawObj3d(canvasDef *canvas, listDef *list);

#endif
