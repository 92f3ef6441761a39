/* The tree graph: labelled nodes and links laid out top-down, its scrolled view and the "Tree Draw" window. */
#ifndef TREEDRAW_H
#define TREEDRAW_H

#include "graphobj.h"

/* Node shapes. Other values draw nothing. */
enum treeNodeShape {
  treeShapeText = 16,
  treeShapeEllipse = 17,
  treeShapeBox = 18,
  treeShapeDiamond = 19,
  treeShapeButton = 20
};

/* Link kinds: an arrow head at the child's end, or a plain line. */
#define TREE_LINK_PLAIN 32
#define TREE_LINK_ARROW 33

struct treeVertexDef;

typedef struct treeNodeDef {
  int x, y;                           /* the centre in layout coordinates (treeDrawCompute) */
  int nbLines, maxLineLen;            /* of the label, in lines and characters (treeDrawCompute) */
  void *data;                         /* the caller's; not used here */
  char *label;                        /* may be null; lines split at newlines */
  unsigned int shape;                 /* treeNodeShape */
  unsigned char fillColor, lineColor; /* cube indices: fill; outline and text */
  unsigned int highlighted;           /* non-zero: filled in red */
  int nbChildren;
  struct treeVertexDef **children; /* the links to the children, owned by the node */
} treeNodeDef;

typedef struct treeVertexDef {
  treeNodeDef *from, *to;   /* parent and child */
  char *label;              /* may be null */
  int vertexType;           /* TREE_LINK_PLAIN or TREE_LINK_ARROW */
  unsigned char color;      /* line and label */
  unsigned int highlighted; /* non-zero: drawn in red */
} treeVertexDef;

typedef struct treeDrawDef {
  int nbNodes;
  treeNodeDef *nodes; /* node 0 is the root of the layout */
  int nbVertices;
  treeVertexDef *vertices;
  treeNodeDef *dragNode;                          /* the node picked by a secondary press, or null */
  int gridStep;                                   /* above 1: grid lines, snapping, and the smallest node side */
  int hScroll, vScroll;                           /* 0 .. 1000 */
  int width, height;                              /* the extent of the layout (treeDrawCompute) */
  void (*nodeFunc)(treeNodeDef *node, int index); /* a button node was clicked; may be null */
} treeDrawDef;

/* A graph of n nodes and v links, every field zero (labels, shapes and
   colours are the caller's to set); null when either count is negative.
   Free it with freeTreeDraw. */
treeDrawDef *newDebugTreeDraw(int nbNodes, int nbVertices, const char *file, int line);
#define newTreeDraw(n, v) newDebugTreeDraw((n), (v), __FILE__, __LINE__)
/* Makes link v lead from node `from` to node `to`, appended to the
   parent's children. Indices out of range do nothing. */
void treeDrawLink(treeDrawDef *graph, int v, int from, int to);
/* Frees every node's children array, with freeLabels every node's label,
   with freeVertexLabels every link's label (labels are tracked blocks),
   the arrays and the record. Null is ignored. */
void freeTreeDraw(treeDrawDef *graph, int freeLabels, int freeVertexLabels);

/* Lays the tree out from node 0, depth first (gap pixels between leaves,
   levelStep pixels between levels), after measuring every label; returns
   the layout's width. Links that loop back (a cycle) are followed no
   deeper than the number of nodes. */
int treeDrawCompute(treeDrawDef *graph, int gap, int levelStep);
/* The recursive step: lays out node and its subtree from the running x at
   that depth; returns the next free x. */
int treeDrawCalcLoop(treeDrawDef *graph, treeNodeDef *node, int x, int depth, int gap, int levelStep);

/* The node's rectangle in layout coordinates: left, top, right, bottom. */
void treeNodeRect(const treeDrawDef *graph, const treeNodeDef *node, int rect[4]);
/* Where a link meets the node: the centre of its rectangle horizontally,
   its bottom edge when its top lies above (*x, *y), the other end's
   centre, else its top edge. */
void treeNodeLink(grUserDef *view, const treeNodeDef *node, int *x, int *y);

/* The view: a user object (grUser) whose data is the graph. */
void treeDrawDraw(grObjDef *view);
/* Scrollbars; a primary release on a button node calls nodeFunc; a
   secondary press picks a node, a drag shows its outline and the release
   moves it there (on the grid lines when gridStep > 1). Returns 1. */
int treeDrawEvent(int type, int x, int y, int key, grObjDef *view);
/* The picking and dragging of treeDrawEvent, inside the drawing area. */
int treeMoveEvent(int type, int x, int y, grObjDef *view);
void treeNodeDraw(grUserDef *view, const treeNodeDef *node, int originX, int originY);
void treeVertexDraw(grUserDef *view, const treeVertexDef *vertex, int originX, int originY);
void treeVertexLabelDraw(grUserDef *view, const treeVertexDef *vertex, int originX, int originY);

/* Lays the graph out and shows it in the modal window "Tree Draw" with a
   "Close" button; returns when it is closed. The graph stays the caller's.
   A null graph, or a call while the window is open, returns at once. */
void treeWinOpen(treeDrawDef *graph);

#endif
