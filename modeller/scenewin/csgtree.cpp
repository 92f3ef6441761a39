/* The history tree of a scene object for the tree window. */
#include "csgtree.h"

#include <stdio.h>

#include "zkmem.h"

// Builds the graph in two passes: a recursive count that sizes it, then a depth-first fill driven
// by a node counter and a link counter shared by the whole recursion. Both passes skip null
// history entries and must go on skipping the same ones, or the fill would no longer match the
// size allocated.
static int countNodes(const csg3dDef *record) {
  int n = 1;
  for (int i = 0; i < record->nbHistory; i++)
    if (record->history[i]) n += countNodes(record->history[i]);
  return n;
}

static char *nodeLabel(const csg3dDef *record) {
  const char *kind = csg3dIdLabel(record->id), *name = record->name ? record->name : "";
  int size = snprintf(NULL, 0, "id  : %s\nname: %s", kind, name) + 1;
  char *label = (char *)gMalloc(size);
  snprintf(label, (size_t)size, "id  : %s\nname: %s", kind, name);
  return label;
}

/* Fills the next node with the record and its subtree; returns its index. */
static int fillNode(treeDrawDef *graph, csg3dDef *record, int *nextNode, int *nextLink) {
  int index = (*nextNode)++;
  treeNodeDef *node = &graph->nodes[index];
  node->label = nodeLabel(record);
  node->data = record;
  node->shape = treeShapeBox;
  node->fillColor = 215;
  node->lineColor = 0;
  for (int i = 0; i < record->nbHistory; i++) {
    if (!record->history[i]) continue;
    // The link index is taken before the recursion advances the same counter: a record with two
    // leaf parts gets links 0 and 1 between nodes 0, 1 and 2.
    int link = (*nextLink)++;
    int child = fillNode(graph, record->history[i], nextNode, nextLink);
    treeDrawLink(graph, link, index, child);
    graph->vertices[link].vertexType = TREE_LINK_PLAIN;
    graph->vertices[link].color = 0;
  }
  return index;
}

treeDrawDef *csg3dToTreeDraw(csg3dDef *record) {
  if (!record) return NULL;
  int nodes = countNodes(record);
  // Each node but the root has one link to its parent, so a lone record gives 1 node and 0 links.
  treeDrawDef *graph = newTreeDraw(nodes, nodes - 1);
  graph->gridStep = 10;
  int nextNode = 0, nextLink = 0;
  fillNode(graph, record, &nextNode, &nextLink);
  return graph;
}
