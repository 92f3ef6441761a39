// The history tree of a scene object: a node per record, depth first,
// parent before children, children in history order.
#include <gtest/gtest.h>

#include <string>

#include "csgtree.h"
// The tree's records come with the toolkit, which links the port layer and
// so needs the program entry the port's harness supplies.
#include "porttest.h"
#include "zkmem.h"

namespace {

csg3dDef *record(int kind, const char *name) {
  csg3dDef *r = (csg3dDef *)gMalloc(sizeof(csg3dDef));
  *r = csg3dDef();
  csg3dInit(r, kind, name);
  return r;
}

}  // namespace

TEST(CsgTree, NodesFollowTheHistoryDepthFirstWithTheirKindsAndNames) {
  // A mesh made from a subdivided box and a sphere.
  csg3dDef *head = record(128, "Mesh 004");
  csg3dDef *subdivided = record(19, "Sds 002");
  csg3dAddHistory(subdivided, record(1, "Box 000"));
  csg3dAddHistory(head, subdivided);
  csg3dAddHistory(head, record(3, NULL));

  treeDrawDef *graph = csg3dToTreeDraw(head);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->nbNodes, 4);
  ASSERT_EQ(graph->nbVertices, 3);
  EXPECT_EQ(graph->gridStep, 10);
  const char *labels[] = {"id  : Mesh\nname: Mesh 004", "id  : Subdivision Surface\nname: Sds 002",
                          "id  : Box\nname: Box 000", "id  : Sphere\nname: "};
  const csg3dDef *data[] = {head, subdivided, subdivided->history[0], head->history[1]};
  const int children[] = {2, 1, 0, 0};
  for (int i = 0; i < 4; i++) {
    const treeNodeDef &n = graph->nodes[i];
    EXPECT_STREQ(n.label, labels[i]) << i;
    EXPECT_EQ(n.data, data[i]) << i;
    EXPECT_EQ(n.shape, (unsigned)treeShapeBox);
    EXPECT_EQ(n.fillColor, 215);
    EXPECT_EQ(n.lineColor, 0);
    EXPECT_EQ(n.nbChildren, children[i]) << i;
  }
  // Links from each parent to its children, in history order.
  EXPECT_EQ(graph->nodes[0].children[0]->to, &graph->nodes[1]);
  EXPECT_EQ(graph->nodes[0].children[1]->to, &graph->nodes[3]);
  EXPECT_EQ(graph->nodes[1].children[0]->to, &graph->nodes[2]);
  for (int v = 0; v < 3; v++) {
    EXPECT_EQ(graph->vertices[v].vertexType, TREE_LINK_PLAIN);
    EXPECT_EQ(graph->vertices[v].label, nullptr);
  }
  freeTreeDraw(graph, 1, 0);
  freeCsg3d(head);
  gFree(head);
}

TEST(CsgTree, AnUnknownKindIsLabelledSoAndNullGivesNoTree) {
  csg3dDef *odd = record(9999, "odd");
  treeDrawDef *graph = csg3dToTreeDraw(odd);
  ASSERT_NE(graph, nullptr);
  EXPECT_STREQ(graph->nodes[0].label, "id  : UnknowId\nname: odd");
  EXPECT_EQ(graph->nbVertices, 0);
  freeTreeDraw(graph, 1, 0);
  freeCsg3d(odd);
  gFree(odd);
  EXPECT_EQ(csg3dToTreeDraw(nullptr), nullptr);
}
