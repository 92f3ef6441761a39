/* The construction history of a scene object as a graph for the tree
   window: a node per record, parents above the records they were made
   from. */
#ifndef CSGTREE_H
#define CSGTREE_H

#include "csg3d.h"
#include "treedraw.h"

/* A new graph of the record and its nested history, depth first, parent
   before children, children in history order: every node a box (fill 215,
   text 0) labelled "id  : <kind>\nname: <name>", its data the record;
   every link a plain black line from parent to child. The smallest node
   side is 10 and the layout is left to treeDrawCompute. The labels are
   tracked blocks: free with freeTreeDraw(graph, 1, 0). Null for null. */
treeDrawDef *csg3dToTreeDraw(csg3dDef *record);

#endif
