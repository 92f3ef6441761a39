/* The ray tracer: one ray per pixel from a scene camera into a 32-bit
   raster, the nearest front-facing polygon shaded with its material under
   every light, shadow rays filtered by transparent faces, mirror reflection
   and straight-through transparency followed up to a depth. Meshes are
   traced in their local coordinates (the caller hands world-placed copies).
   The job owns its object and light arrays (not the meshes and lights), its
   raster and its background image. Texture maps are only read: their
   storage type and levels are left as they are. A job traces through a
   bounding-volume hierarchy over all its faces: rayTracing builds it from
   the meshes as they are when it starts and frees it when it ends; the
   single-ray functions build it when the job has none and keep it until
   rayTraceRelease, rayTracing or freeRayTrace. Faces with fewer than three
   corners, an invalid vertex index or no plane normal are not traced. */
#ifndef RAYTRACE_H
#define RAYTRACE_H

#include "3d.h"
#include "3dlight.h"
#include "raster.h"

struct rayTraceDef;

/* Called after every pixel; 0 stops the work. */
typedef int (*rayProgressFunc)(struct rayTraceDef *job);

/* Background of rays that hit nothing (the backgroundMode field). */
#define RAY_BACKGROUND_COLOR 0
#define RAY_BACKGROUND_IMAGE 1

/* The acceleration structure of a prepared job; private to the tracer. */
typedef struct rayTraceSceneDef rayTraceSceneDef;

typedef struct rayTraceDef {
  int nbObjects;
  obj3dDef **objects; /* the job's array; the meshes are the caller's */
  int nbLights;
  light3dDef **lights;         /* the job's array; the lights are the caller's */
  camera3dDef *camera;         /* position, unit direction and unit up (local) */
  float focal;                 /* view-plane distance in units of the larger image side */
  int backgroundMode;          /* RAY_BACKGROUND_COLOR, RAY_BACKGROUND_IMAGE, else black */
  int backgroundColor;         /* 0x00RRGGBB */
  rasterDef *backgroundRaster; /* owned */
  int maxDepth;                /* reflection and transparency stop at this depth */
  rasterDef *raster;           /* the image, owned; its size is the image size */
  rayProgressFunc progress;
  int pixelX, pixelY;      /* the pixel being traced */
  rayTraceSceneDef *scene; /* the prepared hierarchy, or none */
} rayTraceDef;

typedef struct {
  vector3d origin;
  vector3d direction; /* unit */
} rayDef;

/* The nearest hit along a ray: in the fan triangle (corner 0, corner k,
   corner k + 1) of the face, alpha weighs corner k, beta corner k + 1 and
   corner 0 the rest. */
typedef struct {
  float t;
  vector3d point;
  obj3dDef *object;
  face3dDef *face;
  int corner0, cornerK, cornerK1; /* positions within the face */
  float alpha, beta;
} rayHitDef;

/* Channels on a 0..255 scale; sums may exceed it until a pixel is written. */
typedef struct {
  float red, green, blue;
} rayColorDef;

/* A job with every field zero. */
rayTraceDef *newDebugRayTrace(const char *file, int line);
#define newRayTrace() newDebugRayTrace(__FILE__, __LINE__)
/* Frees the object and light arrays, the raster, the background image, the
   prepared hierarchy and the record; null accepted. */
void freeRayTrace(rayTraceDef *job);
/* Builds the job's hierarchy from its meshes as they are now (again after
   they change); rayTraceRelease frees it. */
void rayTracePrepare(rayTraceDef *job);
void rayTraceRelease(rayTraceDef *job);
/* A progress function that never stops. */
int rayEmptyFunc(rayTraceDef *job);

/* Traces every pixel of the raster, row by row from the top. Returns the
   number of rows, or 0 when the progress function stopped the work (the
   pixels not reached keep what they held). Nothing happens (0) without a
   raster or a camera. A background-image mode without an image becomes the
   colour mode in the job. */
int rayTracing(rayTraceDef *job);

/* The colour seen along a ray (weight: its share of the pixel, which stops
   the recursion below 1/256). */
void rayTraceRay(rayTraceDef *job, const rayDef *ray, float weight, int depth, rayColorDef *out);
/* The colour of a hit seen along the ray. */
void rayShade(rayTraceDef *job, const rayDef *ray, const rayHitDef *hit, float weight, int depth, rayColorDef *out);
/* 0 when an opaque face lies closer than distance along the ray; otherwise
   1 with the light that passes the transparent faces in *filter (each
   channel 0..255). */
int rayShadowFilter(rayTraceDef *job, const rayDef *ray, float distance, rayColorDef *filter);
/* The nearest front-facing hit of the ray; 0 when it meets nothing. */
int rayNearestHit(rayTraceDef *job, const rayDef *ray, rayHitDef *hit);

#endif
