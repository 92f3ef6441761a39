/* The edge tools: the edge toolbox with its callbacks, and the four edge panels ("Sel. Edges", "Move Edges", "Bevel",
   "SdS Weight") with theirs.

   Every callback takes no argument (or the toolkit's caller, which it does
   not read) and returns 1. They work on the edge selection of the global
   edit state edit3d: entries of an object whose index names an edge of
   its mesh; entries naming no edge are passed over. Typed moves check the
   index first and make the object an edited mesh; several edges or objects
   are handled edge by edge, each found again by its two vertices after the
   mesh changed. The adding, removal, bevel and edge-path tools, with their
   moving vertices and clean-ups, are the view editor's (3dededge.h); the
   toolbox calls them. Everything runs on the logic thread. */
#ifndef MDEDGE_H
#define MDEDGE_H

#include "toolframe.h"

/* Most parts an edge is cut into from the toolbox. */
#define EDGE_CUT_TOOL_MAX_PARTS 1024

int select3dEdgeCallback(void);
int select3dEdgeByRectangleCallback(void);
int move3dEdgeCallback(void);
/* Asks the number of parts ("Cut edge") and cuts every selected edge. */
int cut3dEdgeCallback(void);
/* Cuts every selected edge into parts equal pieces (2 ..
   EDGE_CUT_TOOL_MAX_PARTS; other counts change nothing) and makes every
   object cut an edited mesh. Returns the number of edges cut. */
int cut3dSelectedEdges(int parts);
/* Adds a face on the first selected edge, asking which side when the edge
   has two faces ("Cancel" or a closed dialog adds nothing). */
int edge3dToFaceCallback(void);

/* --- tables and panels --- */

#define EDGE3D_TOOLS 12
extern toolFuncDef edge3dFunc[EDGE3D_TOOLS];
/* Registers the table with the action switch and the four panels, then
   loads the table's icons and tips from the settings. Returns the load's
   result. */
int edge3dInitTools(void);

extern paramsPanelDef paramsEdge, paramsMoveEdges, paramsBevelEdge, paramsWeightEdge;
void paramsEdgeInit(void);
void paramsMoveEdgesInit(void);
void paramsBevelEdgeInit(void);
void paramsWeightEdgeInit(void);
/* "Sel. Edges": the one selected edge moved so that its midpoint lands on
   the typed position, and the typed edge number selected. */
int paramsEdgeCallback(grObjDef *input);
/* "Move Edges" Proceed: every distinct end vertex of the selected edges
   moved by the typed vector (texts that are not numbers read 0). */
int paramsMoveEdgesCallback(grObjDef *button);
/* "Bevel": the pending edge bevel at the typed percentage (0 .. 100). */
int paramsBevelEdgeCallback(grObjDef *input);
/* Shows a percentage of the pending edge bevel in the "Bevel" input (once
   the panel is built), flagging it to be printed again and the parameter
   area to redraw: the bevel's start and the views' drag call it. */
void bevelEdgeShowPercentage(float percentage);
/* "SdS Weight": the first selected edge's weight, 0 .. 1 stored as 0 .. 255. */
int paramsWeightEdgeCallback(grObjDef *input);
/* Frees the built panels' child arrays (program end). */
void paramFreeEdges(void);

#endif
