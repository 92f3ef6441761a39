/* Shapes turned into geometry: a polygon per curve, a flat mesh filling the
   shape's outlines minus their holes, and a closed extruded solid. Holes are
   not triangulated: each is joined to its outline by two bridge edges that
   cut off one quadrilateral, so every outline with its holes becomes one
   (generally concave) face plus one quadrilateral per hole. Outlines are the
   counter-clockwise curves, holes the clockwise ones (as shape2dAdd
   arranges); a hole belongs to the innermost outline that contains it.
   Results are new and belong to the caller; the shape is not changed. */
#ifndef ZK2DSHAPFC_H
#define ZK2DSHAPFC_H

#include "2dpoly.h"
#include "2dshape.h"
#include "3d.h"

/* One polygon per curve in curve order, each curve flattened with steps per
   Bezier stretch (a curve that gives no point gives an empty polygon). Null
   for a null shape or one without curves. Free with freePolygon2dArray. */
polygon2dArrayDef *shape2dToPolygons(const shape2dDef *shape, int steps);

/* A flat mesh in the plane z = 0 whose faces face -z: vertex i is point i of
   the polygons taken one after the other; faces newest first (each outline's
   face before the bridge quadrilaterals made for it). The float is unused
   (callers pass 0). Null for a null or empty shape or when no face results.
   An outline keeps its face even when one of its holes cannot be bridged
   (that hole is then not cut out). */
obj3dDef *shapeToFacesObj(const shape2dDef *shape, int steps, float unused);

/* The same flat mesh from polygons already flattened and directed as a
   shape directs its curves (outlines counter-clockwise, holes clockwise):
   vertex i is point i of the polygons taken one after the other. The array
   is taken over and freed. Null for no array or when no face results. */
obj3dDef *polygonsToFacesObj(polygon2dArrayDef *polygons);

/* A closed mesh between z = -|depth|/2 and z = +|depth|/2: the faces of
   shapeToFacesObj at the back (z = -|depth|/2, facing -z), the same faces
   reversed at the front (facing +z), then one side quadrilateral per polygon
   edge, facing out. Null for a null or empty shape or when neither caps nor
   sides result. */
obj3dDef *shapeToExtrudeObj(const shape2dDef *shape, int steps, float depth);

#endif
