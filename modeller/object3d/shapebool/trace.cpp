/* The pieces an operation keeps traced into the curves of its result. */
#include <string.h>

#include <algorithm>

#include "shapebool.h"

namespace shapebool {

/* Whether a node's piece goes into the result, and which way it is run;
   `first` when the node is of the first operand. */
static int pieceRuleOf(int op, int first, const boolNodeDef *n) {
  if (n->shared) {
    /* of a stretch both run along, the first operand's copy bounds the
       union and the intersection when the regions lie on one side of it,
       the differences when they lie on opposite sides; the other copy
       never does, and neither bounds the exclusive or */
    int bounds =
        n->shared == SHARED_SAME ? op == SHAPE2D_UNION || op == SHAPE2D_INTERSECTION : op == SHAPE2D_DIFFERENCE;
    return bounds && first ? TRACE_FORWARD : TRACE_STOP;
  }
  switch (op) {
    case SHAPE2D_UNION: return n->side == 0 ? TRACE_FORWARD : TRACE_STOP;
    case SHAPE2D_INTERSECTION: return n->side == 1 ? TRACE_FORWARD : TRACE_STOP;
    case SHAPE2D_DIFFERENCE:
      if (n->side == 0 && first) return TRACE_FORWARD;
      return n->side == 1 && !first ? TRACE_BACKWARD : TRACE_STOP;
    default: return n->side == 0 ? TRACE_FORWARD : TRACE_BACKWARD;
  }
}

static int pieceRule(int op, const boolNodeDef *n) { return pieceRuleOf(op, n->curve->shape->id == 1, n); }

/* Whether a curve that meets nothing goes into the result whole. */
static int wholeCurveTaken(int op, const boolCurveDef *c) {
  int first = c->shape->id == 1;
  switch (op) {
    case SHAPE2D_UNION: return c->state == CURVE_OUTSIDE;
    case SHAPE2D_INTERSECTION: return c->state == CURVE_INSIDE;
    case SHAPE2D_DIFFERENCE: return first ? c->state == CURVE_OUTSIDE : c->state == CURVE_INSIDE;
    default: return 1;
  }
}

/* Whether a curve taken whole bounds the result from its other side: a
   curve of the second operand in a difference, a curve inside the other
   operand in an exclusive or. */
static int wholeCurveTurns(int op, const boolCurveDef *c) {
  if (op == SHAPE2D_DIFFERENCE) return c->shape->id == 2;
  return op == SHAPE2D_XOR && c->state == CURVE_INSIDE;
}

static boolNodeDef *pieceOwner(boolNodeDef *n, int direction) { return direction == TRACE_FORWARD ? n : prevNode(n); }

/* The first end at or before e, going round its junction's ring against
   the ends' order, that is not passed over; the junction must have one.
   The ends passed over on the way are pointed at it. */
static boolEndDef *takeableEnd(boolEndDef *e) {
  boolEndDef *found = e;
  while (found->skip != found) found = found->skip;
  while (e != found) {
    boolEndDef *next = e->skip;
    e->skip = found;
    e = next;
  }
  return found;
}

/* At a junction reached at *n going *direction: the first end below the one
   arrived by (turning clockwise round the ring) whose unused piece the rule
   takes in the end's own direction; stop when there is none. */
static void chooseWay(const boolOpDef *op, boolNodeDef **n, int *direction) {
  /* An end the rule refuses, or whose piece is used, stays so until the
     operation's tracing ends: it is passed over from then on, so that a
     junction where many outlines meet costs a look at each end once
     rather than at every end on every visit. */
  boolEndDef *e = (*direction == TRACE_FORWARD ? (*n)->endIn : (*n)->endOut)->prev;
  boolJunctionDef *j = e->junction;
  while (j->takeable > 0) {
    e = takeableEnd(e);
    boolNodeDef *owner = e->incoming ? prevNode(e->node) : e->node;
    int want = e->incoming ? TRACE_BACKWARD : TRACE_FORWARD;
    if (!owner->visited && pieceRule(op->op, owner) == want) {
      *n = e->node;
      *direction = want;
      return;
    }
    e->skip = e->prev;
    j->takeable--;
    e = e->prev;
  }
  *direction = TRACE_STOP;
}

/* The first `count` traced items as a closed curve of the result, turned
   so that it starts at an on-curve point; a trace without one is dropped. */
static void addTracedCurve(boolOpDef *op, int count) {
  const curve2dPtDef *traced = op->traced;
  int first = 0;
  while (first < count && traced[first].onCurve != 1) first++;
  if (first == count) return;
  curve2dDef *curve = newCurve2d(count);
  curve->closed = 1;
  memcpy(curve->points, traced + first, sizeof(curve2dPtDef) * (size_t)(count - first));
  memcpy(curve->points + (count - first), traced, sizeof(curve2dPtDef) * (size_t)first);
  curve2dUpdate(curve);
  shape2dAppend(op->result, curve);
}

/* Traces one result curve from node n; every piece it runs is marked used.
   At a junction only the node it leaves by is recorded. Between junctions
   the walk stays on one curve and goes on item by item until it meets a
   junction or a piece already used. */
static void traceFrom(boolOpDef *op, boolNodeDef *n, int direction) {
  curve2dPtDef *traced = op->traced;
  int count = 0;
  for (;;) {
    boolNodeDef *nodes = n->curve->nodes;
    const curve2dPtDef *items = n->curve->curve->points;
    const int last = n->curve->nbNodes - 1;
    int k = n->pointIndex;
    if (direction == TRACE_FORWARD)
      for (;;) {
        traced[count++] = items[k];
        nodes[k].visited = 1;
        k = k < last ? k + 1 : 0;
        if (nodes[k].endIn || nodes[k].visited) break;
      }
    else
      for (;;) {
        traced[count++] = items[k];
        k = k > 0 ? k - 1 : last;
        nodes[k].visited = 1;
        if (nodes[k].endIn || nodes[k > 0 ? k - 1 : last].visited) break;
      }
    n = &nodes[k];
    if (n->endIn) chooseWay(op, &n, &direction);
    if (direction == TRACE_STOP || pieceOwner(n, direction)->visited) break;
  }
  if (count > 2) addTracedCurve(op, count);
}

static void collectCurve(boolOpDef *op, boolCurveDef *c) {
  if (c->state != CURVE_MEETS) {
    if (!wholeCurveTaken(op->op, c)) return;
    curve2dDef *copy = curve2dDup(c->curve);
    if (wholeCurveTurns(op->op, c)) cuve2dInvert(copy);
    shape2dAppend(op->result, copy);
    return;
  }
  /* the rule for each way a piece of this curve can lie, looked up per node */
  int rule[3][2];
  for (int shared = 0; shared < 3; shared++)
    for (int side = 0; side < 2; side++) {
      boolNodeDef lying = {};
      lying.shared = (unsigned char)shared;
      lying.side = (unsigned char)side;
      rule[shared][side] = pieceRuleOf(op->op, c->shape->id == 1, &lying);
    }
  for (int i = 0; i < c->nbNodes; i++) {
    boolNodeDef *n = &c->nodes[i];
    if (n->visited) continue;
    int direction = rule[n->shared][n->side];
    if (direction == TRACE_FORWARD)
      traceFrom(op, n, TRACE_FORWARD);
    else if (direction == TRACE_BACKWARD)
      traceFrom(op, nextNode(n), TRACE_BACKWARD);
  }
}

/* The result of the operation in force from every curve, first operand first. */
shape2dDef *collectAll(boolOpDef *op) {
  op->result = newShape2d();
  if (!op->traced) {
    int nodes = 0;
    for (int s = 0; s < 2; s++)
      for (int i = 0; i < op->operands[s].nbCurves; i++) nodes += op->operands[s].curves[i].nbNodes;
    op->traced = (curve2dPtDef *)gMallocArray(std::max(1, nodes), sizeof(curve2dPtDef));
  }
  for (int i = 0; i < op->nbJunctions; i++) {
    boolJunctionDef *j = op->junctions[i];
    if (!j) continue;
    for (int k = 0; k < j->nbEnds; k++) j->ends[k].skip = &j->ends[k];
    j->takeable = j->nbEnds;
  }
  for (int i = 0; i < op->first->nbCurves; i++) collectCurve(op, &op->first->curves[i]);
  for (int i = 0; i < op->second->nbCurves; i++) collectCurve(op, &op->second->curves[i]);
  for (int s = 0; s < 2; s++)
    for (int i = 0; i < op->operands[s].nbCurves; i++) {
      boolCurveDef *c = &op->operands[s].curves[i];
      for (int k = 0; k < c->nbNodes; k++) c->nodes[k].visited = 0;
    }
  shape2dDef *result = op->result;
  op->result = NULL;
  return result;
}

}  // namespace shapebool
