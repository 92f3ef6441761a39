/* L-systems: records, rewriting, the turtle, the plant mesh and chunks. */
#include "lsystem.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include "3dface.h"
#include "3dobject.h"
#include "3dsave.h"
#include "color.h"
#include "csg3d.h"
#include "fixed.h"
#include "objnew.h"
#include "scenechunk.h"
#include "texelem.h"
#include "util.h"
#include "zkmem.h"

/* --- records --- */

lsystemDef *newLsystem(void) {
  // Every field starts at zero, so counts, pointers and ownership flags already agree and
  // freeLsystem or the adding routines can be called on the record at once.
  lsystemDef *ls = (lsystemDef *)gMalloc((int)sizeof(lsystemDef));
  memset(ls, 0, sizeof *ls);
  return ls;
}

/* Frees the leaf with the texture maps and materials the symbol owns. */
static void freeLeaf(lsystemSymbolDef *symbol) {
  // Two table entries may hold the same map, so each is freed at its first use only: for the maps
  // A, A, B the loop frees A at 0, skips 1 and frees B at 2. With ownTextures 0 the maps are
  // borrowed and stay alive.
  obj3dDef *o = symbol->object;
  for (int i = 0; o && symbol->ownTextures && i < o->nbTextures; i++) {
    int first = 1;
    for (int j = 0; j < i && first; j++) first = o->textures[j] != o->textures[i];
    if (first && o->textures[i]) freeMidmap(o->textures[i]);
  }
  // The maps are released before this call because their table is read through the object.
  freeObj3d(o);
  freeRawMaterialList(&symbol->materials);
  symbol->object = NULL;
}

/* The copy's own maps and materials where the source owns them (the copy
   of the leaf still points to the source's). */
static void copyLeafOwnership(lsystemSymbolDef *copy, const lsystemSymbolDef *src) {
  // Expects copy->object to have the texture table of src->object, entry for entry, since both are
  // walked with the same index. Without an object nothing is copied and the materials list stays
  // empty, so freeLeaf cannot free the source's list through the copy.
  obj3dDef *o = copy->object;
  copy->materials = NULL;
  if (!o) return;
  for (int i = 0; copy->ownTextures && i < o->nbTextures; i++) {
    midmapDef *map = src->object->textures[i];
    int first = map != NULL;
    // Comparisons go to the source's table, which stays unchanged; the copy's entries are
    // overwritten as the loop goes on, so they can no longer tell which maps were shared. Sharing
    // survives: A, B, A becomes A', B', A'.
    for (int j = 0; j < i && first; j++) first = src->object->textures[j] != map;
    if (!first) continue; /* replaced with its first use */
    midmapDef *mine = dupMidmap(map);
    for (int j = i; j < o->nbTextures; j++)
      if (src->object->textures[j] == map) o->textures[j] = mine;
  }
  for (listDef *n = src->materials; n; n = n->next) {
    rawMaterialDef *material = (rawMaterialDef *)n->element, *mine = rawMaterialDup(material);
    // Faces refer to materials by pointer, so each face still holding the source's material moves
    // to the duplicate; otherwise it would dangle once the source's list is freed.
    for (int f = 0; f < o->nbFaces; f++)
      if (o->faces[f].material == material) o->faces[f].material = mine;
    addElem(&copy->materials, mine);
  }
  invertList(&copy->materials);
}

// Accepts null. The branch texture is freed only when ownTexture is set, as a borrowed one belongs
// to somebody else; the leaves decide the same for their maps in freeLeaf.
void freeLsystem(lsystemDef *ls) {
  if (!ls) return;
  for (int i = 0; i < ls->nbRules; i++)
    if (ls->rules[i].replacement) gFree(ls->rules[i].replacement);
  if (ls->rules) gFree(ls->rules);
  for (int i = 0; i < ls->nbSymbols; i++) freeLeaf(&ls->symbols[i]);
  if (ls->symbols) gFree(ls->symbols);
  if (ls->axiom) gFree(ls->axiom);
  if (ls->ownTexture) freeMidmap(ls->texture);
  gFree(ls);
}

// Builds a copy that can outlive its source as far as the source owns its data: rules, axiom, leaf
// objects and owned maps are duplicated, while borrowed maps remain shared pointers that neither
// record frees. Null gives null.
lsystemDef *lsystemDup(const lsystemDef *ls) {
  if (!ls) return NULL;
  lsystemDef *copy = (lsystemDef *)gMalloc((int)sizeof(lsystemDef));
  *copy = *ls;
  // The structure copy brought the source's array pointers along. They are cleared so that a
  // record with zero rules or symbols does not share an array that both sides would later free.
  copy->rules = NULL;
  copy->symbols = NULL;
  if (ls->nbRules > 0) {
    copy->rules = (lsystemRuleDef *)gMallocArray(ls->nbRules, sizeof(lsystemRuleDef));
    for (int i = 0; i < ls->nbRules; i++) {
      copy->rules[i].symbol = ls->rules[i].symbol;
      copy->rules[i].replacement = gStrdup(ls->rules[i].replacement ? ls->rules[i].replacement : "");
    }
  }
  if (ls->nbSymbols > 0) {
    copy->symbols = (lsystemSymbolDef *)gMallocArray(ls->nbSymbols, sizeof(lsystemSymbolDef));
    for (int i = 0; i < ls->nbSymbols; i++) {
      copy->symbols[i] = ls->symbols[i];
      copy->symbols[i].object = dupObj3d(ls->symbols[i].object);
      copyLeafOwnership(&copy->symbols[i], &ls->symbols[i]);
    }
  }
  copy->axiom = ls->axiom ? gStrdup(ls->axiom) : NULL;
  if (ls->ownTexture && ls->texture) {
    copy->texture = dupMidmap(ls->texture);
    // The flag follows the result: if no copy of the map was obtained, the record does not claim
    // to own one.
    copy->ownTexture = copy->texture != NULL;
  }
  return copy;
}

// Appends without looking for an earlier rule of the same symbol. Since ruleTable lets the first
// rule win, a second one has no effect until lsystemDelRule removes the first. A null replacement
// is stored as an empty string, which erases the symbol when rewriting and lets other code call
// strlen without a check.
lsystemDef *lsystemAddRule(lsystemDef *ls, int symbol, const char *replacement) {
  ls->rules = (lsystemRuleDef *)gReallocArray(ls->rules, (ls->nbRules + 1), sizeof(lsystemRuleDef));
  ls->rules[ls->nbRules].symbol = symbol;
  ls->rules[ls->nbRules].replacement = gStrdup(replacement ? replacement : "");
  ls->nbRules++;
  return ls;
}

// Ownership of object depends on the position: the first entry takes the object itself, a later
// one holds a duplicate and leaves the argument with the caller. Maps and materials count as
// borrowed in both cases. The array may move, so pointers to symbols kept in a tree from
// lsystemBuildTree are invalid afterwards.
lsystemDef *lsystemAddSymbol(lsystemDef *ls, int symbol, obj3dDef *object, const vector3d *origin,
                             const vector3d *direction) {
  ls->symbols = (lsystemSymbolDef *)gReallocArray(ls->symbols, (ls->nbSymbols + 1), sizeof(lsystemSymbolDef));
  lsystemSymbolDef *entry = &ls->symbols[ls->nbSymbols];
  entry->symbol = symbol;
  entry->object = ls->nbSymbols == 0 ? object : dupObj3d(object);
  entry->origin = *origin;
  entry->direction = *direction;
  entry->ownTextures = 0;
  entry->materials = NULL;
  ls->nbSymbols++;
  return ls;
}

// Removes the first rule of the symbol and closes the gap, which keeps the order of the others; a
// later rule for the same symbol then takes effect. An unknown symbol changes nothing.
lsystemDef *lsystemDelRule(lsystemDef *ls, int symbol) {
  for (int i = 0; i < ls->nbRules; i++) {
    if (ls->rules[i].symbol != symbol) continue;
    gFree(ls->rules[i].replacement);
    memmove(&ls->rules[i], &ls->rules[i + 1], sizeof(lsystemRuleDef) * (size_t)(ls->nbRules - i - 1));
    ls->nbRules--;
    break;
  }
  return ls;
}

// Removes the first leaf entry of the symbol with what it owns. The entries behind it move down
// one place, so symbol pointers held by an existing tree no longer match.
lsystemDef *lsystemDelSymbol(lsystemDef *ls, int symbol) {
  for (int i = 0; i < ls->nbSymbols; i++) {
    if (ls->symbols[i].symbol != symbol) continue;
    freeLeaf(&ls->symbols[i]);
    memmove(&ls->symbols[i], &ls->symbols[i + 1], sizeof(lsystemSymbolDef) * (size_t)(ls->nbSymbols - i - 1));
    ls->nbSymbols--;
    break;
  }
  return ls;
}

// Returns an allocated text for the caller to free, one rule a line in table order. No rules give
// an empty string, not null.
char *lsystemRulesToText(const lsystemDef *ls) {
  size_t total = 1;
  // Four characters are added to each replacement: the symbol, the two of the arrow and the
  // newline. A rule turning F into F+F gives "F->F+F" and a newline, 4 + 3 = 7 characters; the
  // initial 1 is the terminating zero.
  for (int i = 0; i < ls->nbRules; i++) total += 4 + strlen(ls->rules[i].replacement);
  char *text = (char *)gMalloc((int)total);
  char *at = text;
  for (int i = 0; i < ls->nbRules; i++) {
    size_t n = strlen(ls->rules[i].replacement);
    *at++ = (char)ls->rules[i].symbol;
    *at++ = '-';
    *at++ = '>';
    memcpy(at, ls->rules[i].replacement, n);
    at += n;
    *at++ = '\n';
  }
  *at = 0;
  return text;
}

/* --- rewriting --- */

/* The replacement of each character (the first rule's), null when none. */
static void ruleTable(const lsystemDef *ls, const char *table[256], size_t lengths[256]) {
  // Only the pointers are cleared: a length is set just where there is a rule, so callers must
  // test the table entry before they read lengths.
  for (int c = 0; c < 256; c++) table[c] = NULL;
  // Walking backwards lets an earlier rule overwrite a later one, so the first rule of a symbol is
  // the one left in the table. The cast to unsigned char keeps the index within 0 .. 255 for
  // characters above 127 too.
  for (int i = ls->nbRules - 1; i >= 0; i--) {
    unsigned char c = (unsigned char)ls->rules[i].symbol;
    table[c] = ls->rules[i].replacement;
    lengths[c] = strlen(ls->rules[i].replacement);
  }
}

// Applies the rules once to all characters in parallel: replacements are not rewritten again
// within the same generation. Characters without a rule are copied. The first pass measures, the
// second writes, so the buffer is exact. Null means bad arguments, an empty result or one above
// LSYSTEM_MAX_TEXT; lsystemText tells the last two apart with emptyGeneration.
char *lsystemComputeNextGeneration(const lsystemDef *ls, const char *text) {
  if (!ls || !text) return NULL;
  const char *table[256];
  size_t lengths[256];
  ruleTable(ls, table, lengths);
  uint64_t total = 0;
  for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
    total += table[*c] ? lengths[*c] : 1;
    // Checked at each character, so the sum stops soon after the limit and nothing of that size is
    // allocated.
    if (total > LSYSTEM_MAX_TEXT) return NULL;
  }
  if (total == 0) return NULL;
  char *next = (char *)gMalloc((int)total + 1);
  char *at = next;
  for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
    if (table[*c]) {
      memcpy(at, table[*c], lengths[*c]);
      at += lengths[*c];
    } else {
      *at++ = (char)*c;
    }
  }
  *at = 0;
  return next;
}

/* 1 when the generation after text would be empty (rather than too long). */
static int emptyGeneration(const lsystemDef *ls, const char *text) {
  const char *table[256];
  size_t lengths[256];
  ruleTable(ls, table, lengths);
  // A character without a rule survives, and one with a non-empty replacement leaves something
  // behind; either proves that the next generation has text.
  for (const unsigned char *c = (const unsigned char *)text; *c; c++)
    if (!table[*c] || lengths[*c] > 0) return 0;
  return 1;
}

// Rewrites the axiom up to ls->generations times and returns an allocated text. Null means no
// axiom, an axiom that is too long or a generation that came out empty. When a limit stops the
// growth, the last generation within it is returned and tooLong is set, so a caller may get both a
// text and the flag.
char *lsystemText(const lsystemDef *ls, int *tooLong) {
  if (tooLong) *tooLong = 0;
  if (!ls || !ls->axiom || !ls->axiom[0]) return NULL;
  if (strlen(ls->axiom) > LSYSTEM_MAX_TEXT) {
    if (tooLong) *tooLong = 1;
    return NULL;
  }
  char *text = gStrdup(ls->axiom);
  int64_t work = 0; /* characters written so far, bounded too */
  for (int g = 0; g < ls->generations; g++) {
    char *next = lsystemComputeNextGeneration(ls, text);
    if (!next) {
      if (emptyGeneration(ls, text)) { /* an empty generation builds no plant */
        gFree(text);
        return NULL;
      }
      if (tooLong) *tooLong = 1; /* the generation past the limit is not applied */
      break;
    }
    if (!strcmp(next, text)) { /* a fixed point: later generations change nothing */
      gFree(next);
      break;
    }
    // The sum covers all generations, not just the last. Doubling F for three generations writes 2
    // + 4 + 8 = 14 characters. This also bounds a text that stays short but keeps changing through
    // a huge number of generations.
    work += (int64_t)strlen(next);
    if (work > LSYSTEM_MAX_WORK) {
      gFree(next);
      if (tooLong) *tooLong = 1;
      break;
    }
    gFree(text);
    text = next;
  }
  return text;
}

/* --- the turtle --- */

/* The leaf symbol of a character (the first one), null when none. */
static lsystemSymbolDef *leafSymbol(const lsystemDef *ls, unsigned char c) {
  // Returns a pointer into ls->symbols, which holds only while that array is neither resized nor
  // shifted.
  for (int i = 0; i < ls->nbSymbols; i++)
    if ((unsigned char)ls->symbols[i].symbol == c) return &ls->symbols[i];
  return NULL;
}

// The test of c comes first because strchr also finds the terminating zero. These characters must
// match the cases of the switch in lsystemBuildTree; a leaf entry registered for one of them is
// never placed.
static int isCommand(unsigned char c) { return c && strchr("F+-&^<>|*/[]", c) != NULL; }

/* 1 + r / 100 with r drawn from -p .. p (a negative percentage counts as 0). */
static float randomFactor(int percent) {
  int p = percent < 0 ? 0 : percent;
  // The cap keeps 2 * p + 1 well inside an int.
  if (p > 1000000) p = 1000000;
  // For 20 percent there are 41 possible values, -20 .. 20, giving factors from 0.8 to 1.2. A
  // percentage of 0 still draws a number and gives exactly 1, so setting one percentage to 0 does
  // not shift the numbers that the following commands get.
  int r = zkRand() % (2 * p + 1) - p;
  return 1.0f + (float)r / 100.0f;
}

/* The turn angle of one command, in whole degrees 0 .. 359. */
static int turnAngle(const lsystemDef *ls) {
  float a = ls->angle * randomFactor(ls->angleRandom);
  if (!(a > -2147483520.0f && a < 2147483520.0f)) return 0; /* NaN or beyond an int */
  // The cast drops the fraction and the remainder keeps the sign: -90.5 becomes -90 and then 270.
  // Callers turn the other way by passing 360 minus this value.
  int degrees = (int)a % 360;
  return degrees < 0 ? degrees + 360 : degrees;
}

/* dir turned about the unit axis by degrees. */
static void turn(vector3d *dir, const vector3d *axis, int degrees) {
  matrix3d m;
  axeRotate(axis, degrees, &m);
  // Transformed into a separate vector, so the result never overwrites the input while it is being
  // read.
  vector3d turned;
  vectorTransform(&turned, dir, &m);
  *dir = turned;
}

// What a '[' saves and a ']' restores: direction, current thickness and step length, and the index
// of the node where the next segment starts. Restoring the node makes the following branch grow
// from the fork.
typedef struct {
  vector3d heading, left;
  float width, length;
  int node;
} turtleStateDef;

// Reads the text twice: first to count steps, leaves and the deepest nesting, then to walk the
// turtle and fill arrays of just those sizes. Both passes must classify characters alike, or the
// second writes past an array. The leaves point into ls->symbols, so the tree must not outlive ls
// or a change to its symbols.
lsystemTreeDef *lsystemBuildTree(const lsystemDef *ls, const char *text) {
  if (!ls || !text) return NULL;
  int forwards = 0, leaves = 0, depth = 0, deepest = 0;
  for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
    if (*c == 'F')
      forwards++;
    else if (*c == '[') {
      if (++depth > deepest) deepest = depth;
    } else if (*c == ']') {
      // An unmatched ']' is ignored here as in the second pass, so depth follows the later stack
      // level. For "]F[[F]" the deepest level is 2.
      if (depth > 0) depth--;
    } else if (!isCommand(*c) && leafSymbol(ls, *c)) {
      leaves++;
    }
  }
  lsystemTreeDef *tree = (lsystemTreeDef *)gMalloc((int)sizeof(lsystemTreeDef));
  tree->nbNodes = 1;
  // One node more than there are steps: node 0 is the root at the origin, and each F adds one node
  // and one segment.
  tree->nodes = (vector3d *)gMallocArray((forwards + 1), sizeof(vector3d));
  vectorZero(&tree->nodes[0]);
  tree->nbSegments = 0;
  tree->segments = forwards ? (lsystemSegmentDef *)gMallocArray(forwards, sizeof(lsystemSegmentDef)) : NULL;
  tree->nbLeaves = 0;
  tree->leaves = leaves ? (lsystemLeafDef *)gMallocArray(leaves, sizeof(lsystemLeafDef)) : NULL;
  turtleStateDef *stack = deepest ? (turtleStateDef *)gMallocArray(deepest, sizeof(turtleStateDef)) : NULL;
  int top = 0;

  // Seeding before the walk makes the random factors depend on the seed and the order of commands,
  // so a rebuild from the same data repeats the same plant.
  zkSrand((int)ls->seed);
  turtleStateDef t = {{0, 1, 0}, {1, 0, 0}, ls->width, ls->length, 0};
  for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
    switch (*c) {
      case 'F': {
        float step = t.length * randomFactor(ls->lengthRandom);
        vector3d d = t.heading;
        vectorScale(&d, step);
        int node = tree->nbNodes++;
        vectorAdd(&tree->nodes[node], &tree->nodes[t.node], &d);
        lsystemSegmentDef *s = &tree->segments[tree->nbSegments++];
        s->from = t.node;
        s->to = node;
        s->width = t.width;
        t.node = node;
        // The decrease applies to later steps, not to the one just made: length 10 with a decrease
        // of 10 gives steps of 10, 9 and 8.1, before random factors. A ']' brings back the length
        // saved at the fork.
        t.length = t.length * (1.0f - (float)ls->lengthDecrease / 100.0f);
        break;
      }
      case '+': turn(&t.heading, &t.left, turnAngle(ls)); break;
      case '-': turn(&t.heading, &t.left, 360 - turnAngle(ls)); break;
      case '&':
      case '^': {
        int a = turnAngle(ls);
        vector3d axis;
        /* unit axis and left vector: rounding must not pile up over
           thousands of turns */
        vectorNorm(vectorCross(&axis, &t.left, &t.heading));
        turn(&t.heading, &axis, *c == '&' ? a : 360 - a);
        vectorNorm(vectorCross(&t.left, &t.heading, &axis));
        break;
      }
      // A roll: only left turns, about the heading, so the branch goes on in the same direction
      // while later '+' and '-' bend it in another plane.
      case '<': turn(&t.left, &t.heading, turnAngle(ls)); break;
      case '>': turn(&t.left, &t.heading, 360 - turnAngle(ls)); break;
      case '|': vectorNeg(&t.heading); break;
      case '*':
      case '/': {
        float change = t.width * (float)ls->widthChange / 100.0f;
        t.width = (*c == '*' ? t.width + change : t.width - change) * randomFactor(ls->widthRandom);
        // Written as a negated comparison so that a NaN also ends at the minimum. With width 10
        // and a change of 20, '*' gives 12 and '/' gives 8 before the random factor.
        if (!(t.width >= 0.2f)) t.width = 0.2f;
        break;
      }
      // No bounds check is needed, as the stack was sized from the deepest nesting counted in the
      // first pass.
      case '[': stack[top++] = t; break;
      case ']':
        if (top > 0) t = stack[--top];
        break;
      default: {
        lsystemSymbolDef *symbol = leafSymbol(ls, *c);
        // A character that is neither a command nor a leaf symbol, such as a helper symbol used
        // only by the rules, draws nothing and leaves the turtle alone.
        if (!symbol) break;
        lsystemLeafDef *leaf = &tree->leaves[tree->nbLeaves++];
        leaf->position = tree->nodes[t.node];
        leaf->heading = t.heading;
        leaf->left = t.left;
        leaf->symbol = symbol;
      }
    }
  }
  if (stack) gFree(stack);
  return tree;
}

// Accepts null. The symbols named by the leaves belong to the L-system and are not touched.
void freeTree(lsystemTreeDef *tree) {
  if (!tree) return;
  if (tree->nodes) gFree(tree->nodes);
  if (tree->segments) gFree(tree->segments);
  if (tree->leaves) gFree(tree->leaves);
  gFree(tree);
}

/* --- the plant mesh --- */

/* A copy of a leaf face: indices raised by base, texture index by
   textureBase; the mesh has no vertex normals, so the face is flat. */
static void copyLeafFace(face3dDef *dst, const face3dDef *src, int base, int textureBase) {
  *dst = *src;
  // The structure copy left dst pointing at the source's arrays. Each is replaced by a new one or
  // by null, so the leaf object and the mesh can be freed independently.
  dst->points = (int *)gMallocArray(src->nbPoints, sizeof(int));
  for (int k = 0; k < src->nbPoints; k++) dst->points[k] = src->points[k] + base;
  dst->normals = NULL;
  dst->texturePos = NULL;
  if (src->texture >= 0) {
    // Texture numbers index the table of the leaf object, and the mesh has the tables of all
    // symbols joined together. With 2 maps in earlier symbols, a leaf's map 1 becomes map 3 of the
    // mesh.
    dst->texture = src->texture + textureBase;
    if (src->glossTexture >= 0) dst->glossTexture = src->glossTexture + textureBase;
    if (src->bumpTexture >= 0) dst->bumpTexture = src->bumpTexture + textureBase;
    if (src->texturePos) {
      dst->texturePos = (texturePosDef *)gMallocArray(src->nbPoints, sizeof(texturePosDef));
      memcpy(dst->texturePos, src->texturePos, sizeof(texturePosDef) * (size_t)src->nbPoints);
    }
  }
}

/* v made a unit vector; up (0, 1, 0) when it has no usable direction (a
   zero step, or values past the float range), so that the match matrix
   always has an axis. */
static void unitOrUp(vector3d *v) {
  float len = vectorLen(v);
  if (!(len > 1e-12f) || !isfinite(len) || !isfinite(v->x / len) || !isfinite(v->y / len) || !isfinite(v->z / len)) {
    *v = {0, 1, 0};
    return;
  }
  vectorNorm(v);
}

static void setEdge(segmentDef *e, int a, int b, face3dDef *f1, face3dDef *f2) {
  memset(e, 0, sizeof *e);
  // The lower vertex index always goes first, whichever way round the caller names the ends.
  e->p1 = a < b ? a : b;
  e->p2 = a < b ? b : a;
  e->face1 = f1;
  e->face2 = f2;
}

/* The work of one plant mesh, freed together by plantFreeWork; the mesh
   goes to the caller. */
typedef struct {
  lsystemDef *ls;
  lsystemTreeDef *tree;
  int n;                                  /* tube sides, 3 to 360 */
  int64_t points, faces, edges, textures; /* the mesh's counts */
  obj3dDef *mesh;
  int *leafBase; /* each leaf's first vertex; null without leaves */
  int v, f, e;   /* the next vertex, face and edge to fill */
} plantWorkDef;

/* The turtle's tree of the L-system's text, and edges for the leaf objects
   without them; 0 (nothing to free) when there is no text. */
static int plantInitWork(plantWorkDef *w, lsystemDef *ls, int sides) {
  char *text = lsystemText(ls, NULL);
  if (!text) return 0;
  w->ls = ls;
  w->tree = lsystemBuildTree(ls, text);
  gFree(text);
  // The upper bound also protects the section array of plantTubeVertices, which has 360 places.
  w->n = sides < 3 ? 3 : sides > 360 ? 360 : sides;
  w->mesh = NULL;
  w->leafBase = NULL;
  w->v = w->f = w->e = 0;
  // plantCount reads the number of edges and plantLeafFaces copies them, so they have to exist
  // before either runs. This changes the leaf objects of ls, which is why ls is not const.
  for (int i = 0; i < ls->nbSymbols; i++)
    if (ls->symbols[i].object && !ls->symbols[i].object->segments) initSegObj3d(ls->symbols[i].object, NULL);
  return 1;
}

static void plantFreeWork(plantWorkDef *w) {
  if (w->leafBase) gFree(w->leafBase);
  freeTree(w->tree);
}

/* The mesh's counts, in 64 bits: a text of millions of steps must not wrap
   them; 1 when its arrays stay within what the allocator takes. */
static int plantCount(plantWorkDef *w) {
  const lsystemTreeDef *tree = w->tree;
  // Each segment has two rings of n points, n quadrilaterals and three edges a side. Ten segments
  // with 6 sides make 120 points, 60 faces and 180 edges.
  w->points = 2 * (int64_t)w->n * tree->nbSegments;
  w->faces = (int64_t)w->n * tree->nbSegments;
  w->edges = 3 * (int64_t)w->n * tree->nbSegments;
  w->textures = 0;
  for (int i = 0; i < tree->nbLeaves; i++) {
    const obj3dDef *o = tree->leaves[i].symbol->object;
    if (!o) continue;
    w->points += o->nbPoints;
    w->faces += o->nbFaces;
    w->edges += o->nbSegments;
  }
  // Maps are counted once a symbol, not once a leaf: all leaves of a symbol share its part of the
  // texture table.
  for (int i = 0; i < w->ls->nbSymbols; i++)
    if (w->ls->symbols[i].object) w->textures += w->ls->symbols[i].object->nbTextures;
  return w->points <= INT_MAX / (int64_t)sizeof(point3dDef) && w->faces <= INT_MAX / (int64_t)sizeof(face3dDef) &&
         w->edges <= INT_MAX / (int64_t)sizeof(segmentDef);
}

/* The mesh with its arrays of the counted sizes and the leaves' texture
   maps, in symbol order. */
static void plantNewMesh(plantWorkDef *w) {
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->fog = 1;
  mesh->nbPoints = (int)w->points;
  mesh->points = w->points ? (point3dDef *)gMallocArray((int)w->points, sizeof(point3dDef)) : NULL;
  if (w->points) memset(mesh->points, 0, sizeof(point3dDef) * (size_t)w->points);
  mesh->nbFaces = (int)w->faces;
  mesh->faces = w->faces ? newFace3d((int)w->faces) : NULL;
  mesh->nbSegments = (int)w->edges;
  // The edges are left unset here; the tube and leaf steps together must fill exactly the counted
  // number.
  mesh->segments = w->edges ? (segmentDef *)gMallocArray((int)w->edges, sizeof(segmentDef)) : NULL;
  if (w->textures) {
    mesh->nbTextures = (int)w->textures;
    mesh->textures = (midmapDef **)gMallocArray((int)w->textures, sizeof(midmapDef *));
    int k = 0;
    for (int i = 0; i < w->ls->nbSymbols; i++) {
      const obj3dDef *o = w->ls->symbols[i].object;
      // Only the pointers are taken, so the mesh borrows the leaf maps. The order by symbol is
      // what plantLeafFaces relies on when it computes textureBase.
      for (int j = 0; o && j < o->nbTextures; j++) mesh->textures[k++] = o->textures[j];
    }
  }
  w->mesh = mesh;
}

/* Each segment's two rings of the cross-section (whole-degree points,
   centred, axis +z), scaled by its width and turned along it. */
static void plantTubeVertices(plantWorkDef *w) {
  const lsystemTreeDef *tree = w->tree;
  int n = w->n;
  vector3d section[360];
  float mx = 0, my = 0;
  for (int i = 0; i < n; i++) {
    // Integer division gives whole degrees: with 7 sides the angles are 0, 51, 102, 154, 205, 257
    // and 308. These are not evenly spaced, so the mean of the points is off the centre and is
    // subtracted below to keep the tube on its axis.
    section[i].x = floatCos(i * 360 / n);
    section[i].y = floatSin(i * 360 / n);
    section[i].z = 0;
    mx += section[i].x;
    my += section[i].y;
  }
  for (int i = 0; i < n; i++) {
    section[i].x -= mx / (float)n;
    section[i].y -= my / (float)n;
  }
  const vector3d origin = {0, 0, 0}, axis = {0, 0, 1};
  for (int s = 0; s < tree->nbSegments; s++) {
    const lsystemSegmentDef *seg = &tree->segments[s];
    vector3d d;
    vectorSub(&d, &tree->nodes[seg->to], &tree->nodes[seg->from]);
    unitOrUp(&d);
    for (int end = 0; end < 2; end++) {
      matrix3d m;
      // Both rings use the direction of their own segment, so they are parallel and the tube is
      // straight. Neighbouring segments do not share vertices, even where they meet at a node.
      getMatchMatrix(&origin, &axis, &tree->nodes[end ? seg->to : seg->from], &d, &m);
      for (int i = 0; i < n; i++) {
        vector3d p = section[i];
        vectorScale(&p, seg->width);
        // Written segment by segment, first ring then second, starting at vertex 0. plantTubeFaces
        // computes its indices from this layout.
        pointTransform(&w->mesh->points[w->v++].local, &p, &m);
      }
    }
  }
}

/* Each leaf's object turned from its symbol's direction to the leaf's
   heading, remembering where each leaf starts. */
static void plantLeafVertices(plantWorkDef *w) {
  const lsystemTreeDef *tree = w->tree;
  obj3dDef *mesh = w->mesh;
  w->leafBase = tree->nbLeaves ? (int *)gMallocArray(tree->nbLeaves, sizeof(int)) : NULL;
  for (int l = 0; l < tree->nbLeaves; l++) {
    const lsystemLeafDef *leaf = &tree->leaves[l];
    const obj3dDef *o = leaf->symbol->object;
    // Set even for a leaf without an object, so every entry of the array has a value.
    w->leafBase[l] = w->v;
    if (!o) continue;
    vector3d from = leaf->symbol->direction, to = leaf->heading;
    unitOrUp(&from);
    unitOrUp(&to);
    matrix3d m;
    getMatchMatrix(&leaf->symbol->origin, &from, &leaf->position, &to, &m);
    for (int i = 0; i < o->nbPoints; i++) {
      // The whole point record is copied first and then only its local position is replaced by the
      // transformed one.
      mesh->points[w->v] = o->points[i];
      pointTransform(&mesh->points[w->v++].local, &o->points[i].local, &m);
    }
  }
}

/* A quadrilateral of the branch colour between the rings for each side of
   each segment, and its three edges. */
static void plantTubeFaces(plantWorkDef *w) {
  const lsystemDef *ls = w->ls;
  obj3dDef *mesh = w->mesh;
  int n = w->n;
  int r = (ls->color >> 16) & 255, g = (ls->color >> 8) & 255, b = ls->color & 255;
  unsigned char cube = (unsigned char)rgbToColor(ls->color);
  for (int s = 0; s < w->tree->nbSegments; s++) {
    // With 6 sides, segment 1 starts at vertex 12: its rings are 12 .. 17 and 18 .. 23. For the
    // last side, j = 5, j1 wraps to 0 and the face is 17, 12, 18, 23.
    int base = 2 * s * n;
    for (int j = 0; j < n; j++) {
      int j1 = (j + 1) % n;
      face3dDef *face = &mesh->faces[w->f++];
      face->nbPoints = 4;
      face->points = (int *)gMallocArray(4, sizeof(int));
      face->points[0] = base + j;
      face->points[1] = base + j1;
      face->points[2] = base + j1 + n;
      face->points[3] = base + j + n;
      face->red = r;
      face->green = g;
      face->blue = b;
      face->color = cube;
      face->drawFunc = draw3dFaceFlat;
    }
    // A second loop after the faces, because the lengthwise edge also needs the next side's face.
    // The index s * n + j is right only while the tube faces come first in the mesh.
    for (int j = 0; j < n; j++) {
      int j1 = (j + 1) % n;
      face3dDef *face = &mesh->faces[s * n + j], *next = &mesh->faces[s * n + j1];
      // The edges around the two rings have a single neighbour, as the tube ends are open, so the
      // same face is entered on both sides.
      setEdge(&mesh->segments[w->e++], base + j, base + j1, face, face);
      setEdge(&mesh->segments[w->e++], base + j1, base + j1 + n, face, next);
      setEdge(&mesh->segments[w->e++], base + j1 + n, base + j + n, face, face);
    }
  }
}

/* Each leaf's faces and edges, moved to its vertices and its symbol's
   texture maps. */
static void plantLeafFaces(plantWorkDef *w) {
  const lsystemTreeDef *tree = w->tree;
  obj3dDef *mesh = w->mesh;
  for (int l = 0; l < tree->nbLeaves; l++) {
    const lsystemSymbolDef *symbol = tree->leaves[l].symbol;
    const obj3dDef *o = symbol->object;
    if (!o) continue;
    // Adds up the maps of the symbols before this one, matching the order in plantNewMesh. The
    // pointer comparison works because leaf symbols point into this same array.
    int textureBase = 0;
    for (const lsystemSymbolDef *k = w->ls->symbols; k < symbol; k++)
      if (k->object) textureBase += k->object->nbTextures;
    int firstFace = w->f;
    for (int i = 0; i < o->nbFaces; i++) copyLeafFace(&mesh->faces[w->f++], &o->faces[i], w->leafBase[l], textureBase);
    for (int i = 0; i < o->nbSegments; i++) {
      const segmentDef *src = &o->segments[i];
      segmentDef *dst = &mesh->segments[w->e++];
      *dst = *src;
      dst->p1 = src->p1 + w->leafBase[l];
      dst->p2 = src->p2 + w->leafBase[l];
      // An edge refers to its faces by pointer. The difference from o->faces gives the face's
      // index in the leaf object, and firstFace moves it to this leaf's copy in the mesh.
      dst->face1 = src->face1 ? &mesh->faces[firstFace + (src->face1 - o->faces)] : NULL;
      dst->face2 = src->face2 ? &mesh->faces[firstFace + (src->face2 - o->faces)] : NULL;
    }
  }
}

// Turns the L-system into one mesh, or null when there is no text or the mesh would be too large.
// Tubes must come before leaves among both vertices and faces, since their indices are computed
// from 0, and vertices of leaves before their faces, which need leafBase. The mesh borrows its
// texture maps from ls, so the caller must replace them or keep ls alive.
obj3dDef *lsystemBuild(lsystemDef *ls, int sides) {
  if (!ls || !ls->axiom) return NULL;
  plantWorkDef work;
  if (!plantInitWork(&work, ls, sides)) return NULL;
  if (plantCount(&work)) {
    plantNewMesh(&work);
    plantTubeVertices(&work);
    plantLeafVertices(&work);
    plantTubeFaces(&work);
    plantLeafFaces(&work);
    // Normals and the bounding sphere are derived from finished geometry, so they come last.
    initObj3dNormal(work.mesh);
    initObj3dBoundingSphere(work.mesh);
  }
  // Frees the tree and the leaf offsets but not the mesh, which is still null if the counts were
  // refused.
  plantFreeWork(&work);
  return work.mesh;
}

/* --- chunks --- */

#define BRANCH_FIELDS 28
// Bytes of the fixed values ahead of the child chunks: seven of four bytes make the 28 of the
// branch chunk, three make these 12. Changing a field means changing the size, the writer and the
// reader together.
#define PARAM_FIELDS 12

/* A payload size made of parts; -1 once a part is -1 or it leaves an int. */
static int64_t addChildSize(int64_t sum, int64_t payload) {
  // A failure sticks: once the sum is -1, each later call returns -1, so callers can chain calls
  // and test only the final result.
  if (sum < 0 || payload < 0) return -1;
  sum += payload + CHUNK_HEADER;
  return sum > INT_MAX ? -1 : sum;
}

// A texture is stored whether owned or borrowed; when read back, the record owns its copy.
int lsystemBranchChunkSize(const lsystemDef *ls) {
  return ls->texture ? (int)addChildSize(BRANCH_FIELDS, midmapChunkSize(ls->texture)) : BRANCH_FIELDS;
}

int writeLsystemBranchChunk(FILE *file, const lsystemDef *ls) {
  int size = lsystemBranchChunkSize(ls);
  if (size < 0 || !writeChunkHeader(file, "lsysbran", size)) return 0;
  int ok = writeBigFloat(file, ls->length) && writeBigInt32(file, ls->lengthDecrease) &&
           writeBigInt32(file, ls->lengthRandom) && writeBigFloat(file, ls->width) &&
           writeBigInt32(file, ls->widthChange) && writeBigInt32(file, ls->widthRandom) &&
           writeBigInt32(file, ls->color);
  return ok && (!ls->texture || writeMidmapChunk(file, ls->texture));
}

/* Walks the children of a payload after its fields, calling child for
   each; 0 when a child does not fit or child refuses it. */
typedef int (*childReaderFunc)(FILE *file, const chunkDef *child, void *target);

// The budget is the payload left after the fixed fields. Child readers return 1 for a tag they do
// not know, so unknown chunks are passed over and do not fail the read.
static int readChildren(FILE *file, int budget, childReaderFunc child, void *target) {
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, budget);
  while (ok && chunkWalkNext(&walk, &ok)) ok = child(file, &walk.child, target);
  return ok;
}

static int branchChild(FILE *file, const chunkDef *child, void *target) {
  lsystemDef *ls = (lsystemDef *)target;
  if (!chunkIs(child, "midmap  ")) return 1;
  midmapDef *map = NULL;
  if (!readMidmapChunk(file, child, &map)) return 0;
  // A repeated map replaces the one before, which is freed only if this record owned it.
  if (ls->ownTexture) freeMidmap(ls->texture);
  ls->texture = map;
  ls->ownTexture = map != NULL;
  return 1;
}

int readLsystemBranchChunk(FILE *file, const chunkDef *header, lsystemDef *ls) {
  if (header->length < BRANCH_FIELDS) return 0;
  int32_t ints[4];
  float length, width;
  // Values are read into locals first, so a short or non-finite field leaves ls as it was. The
  // order has to match writeLsystemBranchChunk.
  if (!readBigFloat(file, &length) || !readBigInt32(file, &ints[0]) || !readBigInt32(file, &ints[1]) ||
      !readBigFloat(file, &width) || !readBigInt32(file, &ints[2]) || !readBigInt32(file, &ints[3]))
    return 0;
  int32_t color;
  if (!readBigInt32(file, &color) || !isfinite(length) || !isfinite(width)) return 0;
  ls->length = length;
  ls->lengthDecrease = ints[0];
  // Negative random percentages are stored as 0, while the decrease and the width change keep
  // their sign: a negative decrease lengthens the steps.
  ls->lengthRandom = ints[1] < 0 ? 0 : ints[1];
  ls->width = width;
  ls->widthChange = ints[2];
  ls->widthRandom = ints[3] < 0 ? 0 : ints[3];
  ls->color = color;
  return readChildren(file, header->length - BRANCH_FIELDS, branchChild, ls);
}

int lsystemParamChunkSize(const lsystemDef *ls) {
  return ls->axiom ? (int)addChildSize(PARAM_FIELDS, stringChunkSize(ls->axiom)) : PARAM_FIELDS;
}

// An absent axiom writes no string child, so it comes back as whatever the record held before,
// null in a new one.
int writeLsystemParamChunk(FILE *file, const lsystemDef *ls) {
  int size = lsystemParamChunkSize(ls);
  if (size < 0 || !writeChunkHeader(file, "lsyspara", size) || !writeBigFloat(file, ls->angle) ||
      !writeBigInt32(file, ls->angleRandom) || !writeBigInt32(file, ls->generations))
    return 0;
  return !ls->axiom || writeStringChunk(file, ls->axiom);
}

static int paramChild(FILE *file, const chunkDef *child, void *target) {
  lsystemDef *ls = (lsystemDef *)target;
  if (!chunkIs(child, "string  ")) return 1;
  char *text = NULL;
  if (!readStringChunk(file, child, &text)) return 0;
  // The last string wins; the earlier one is freed so that repeated children do not leak.
  if (ls->axiom) gFree(ls->axiom);
  ls->axiom = text;
  return 1;
}

int readLsystemParamChunk(FILE *file, const chunkDef *header, lsystemDef *ls) {
  float angle;
  int32_t angleRandom, generations;
  if (header->length < PARAM_FIELDS || !readBigFloat(file, &angle) || !readBigInt32(file, &angleRandom) ||
      !readBigInt32(file, &generations) || !isfinite(angle))
    return 0;
  ls->angle = angle;
  ls->angleRandom = angleRandom < 0 ? 0 : angleRandom;
  // A negative count becomes 0, which leaves the axiom as the text.
  ls->generations = generations < 0 ? 0 : generations;
  return readChildren(file, header->length - PARAM_FIELDS, paramChild, ls);
}

// The 1 is the symbol byte ahead of the string child. The replacement must not be null here, which
// lsystemAddRule ensures.
int lsystemRuleChunkSize(const lsystemRuleDef *rule) {
  return (int)addChildSize(1, stringChunkSize(rule->replacement));
}

int writeLsystemRuleChunk(FILE *file, const lsystemRuleDef *rule) {
  unsigned char symbol = (unsigned char)rule->symbol;
  int size = lsystemRuleChunkSize(rule);
  return size >= 0 && writeChunkHeader(file, "lsysrule", size) && fwrite(&symbol, 1, 1, file) == 1 &&
         writeStringChunk(file, rule->replacement);
}

static int ruleChild(FILE *file, const chunkDef *child, void *target) {
  lsystemRuleDef *rule = (lsystemRuleDef *)target;
  if (!chunkIs(child, "string  ")) return 1;
  char *text = NULL;
  if (!readStringChunk(file, child, &text)) return 0;
  if (rule->replacement) gFree(rule->replacement);
  rule->replacement = text;
  return 1;
}

// The record must come in with a null or allocated replacement, because ruleChild frees what it
// finds. After a failure the replacement may already be set and is the caller's to free.
int readLsystemRuleChunk(FILE *file, const chunkDef *header, lsystemRuleDef *rule) {
  unsigned char symbol;
  if (header->length < 1 || fread(&symbol, 1, 1, file) != 1) return 0;
  rule->symbol = symbol;
  return readChildren(file, header->length - 1, ruleChild, rule);
}

int lsystemSymbolOrgChunkSize(void) { return vector3dChunkSize() + CHUNK_HEADER; }
int lsystemSymbolDirChunkSize(void) { return vector3dChunkSize() + CHUNK_HEADER; }

int writeLsystemSymbolOrgChunk(FILE *file, const vector3d *origin) {
  return writeVectorHolderChunk(file, "lsyssymo", origin);
}
int writeLsystemSymbolDirChunk(FILE *file, const vector3d *direction) {
  return writeVectorHolderChunk(file, "lsyssymd", direction);
}
static int finiteVector(const vector3d *v) { return isfinite(v->x) && isfinite(v->y) && isfinite(v->z); }

// Read into a local vector and checked before it is stored, so a NaN or an infinity never reaches
// the leaf's placement and the old value survives a failure.
int readLsystemSymbolOrgChunk(FILE *file, const chunkDef *header, vector3d *origin) {
  vector3d v;
  if (!readVectorHolderChunk(file, header, &v) || !finiteVector(&v)) return 0;
  *origin = v;
  return 1;
}
int readLsystemSymbolDirChunk(FILE *file, const chunkDef *header, vector3d *direction) {
  vector3d v;
  if (!readVectorHolderChunk(file, header, &v) || !finiteVector(&v)) return 0;
  *direction = v;
  return 1;
}

int lsystemSymbolChunkSize(const lsystemSymbolDef *symbol) {
  // The 1 is the symbol byte; a symbol without an object has no object chunk at all. Sums stay in
  // 64 bits until addChildSize has checked them.
  int64_t size = symbol->object ? addChildSize(1, obj3dChunkSize(symbol->object, NULL)) : 1;
  size = addChildSize(size, lsystemSymbolDirChunkSize());
  return (int)addChildSize(size, lsystemSymbolOrgChunkSize());
}

int writeLsystemSymbolChunk(FILE *file, const lsystemSymbolDef *symbol) {
  unsigned char c = (unsigned char)symbol->symbol;
  int size = lsystemSymbolChunkSize(symbol);
  if (size < 0 || !writeChunkHeader(file, "lsyssymb", size) || fwrite(&c, 1, 1, file) != 1) return 0;
  if (symbol->object && !write3dObjectChunk(file, symbol->object, NULL)) return 0;
  return writeLsystemSymbolDirChunk(file, &symbol->direction) && writeLsystemSymbolOrgChunk(file, &symbol->origin);
}

/* A symbol being read, with the children it already has. */
typedef struct {
  lsystemSymbolDef *symbol;
  int seen; /* bit 0 object, bit 1 direction, bit 2 origin */
} symbolReadDef;

static int symbolChild(FILE *file, const chunkDef *child, void *target) {
  symbolReadDef *read = (symbolReadDef *)target;
  if (chunkIs(child, "object3d")) {
    // A second object is refused, since it would overwrite the pointer to the first and lose it.
    // The bits do the same for a repeated direction or origin.
    if (read->seen & 1) return 0;
    read->seen |= 1;
    obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
    memset(mesh, 0, sizeof *mesh);
    char **names = NULL;
    listDef *materials = NULL;
    if (!read3dObjectChunk(file, child, mesh, &names, &materials)) {
      gFree(mesh);
      return 0;
    }
    /* the leaf keeps the maps and materials stored with it; texture names
       (a leaf written with a name table) name nothing here: dropped */
    if (names) {
      for (char **n = names; *n; n++) gFree(*n);
      gFree(names);
      for (int i = 0; i < mesh->nbTextures; i++)
        if (mesh->textures[i]) freeMidmap(mesh->textures[i]);
      if (mesh->textures) gFree(mesh->textures);
      mesh->textures = NULL;
      mesh->nbTextures = 0;
      // The table these indices referred to is gone, so the faces become untextured.
      for (int i = 0; i < mesh->nbFaces; i++) mesh->faces[i].texture = -1;
    }
    read->symbol->object = mesh;
    // From here freeLeaf releases the maps with the symbol. The materials list is handed over in
    // the same way, as the faces point into it.
    read->symbol->ownTextures = mesh->nbTextures > 0;
    read->symbol->materials = materials;
    return 1;
  }
  if (chunkIs(child, "lsyssymd")) {
    if (read->seen & 2) return 0;
    read->seen |= 2;
    return readLsystemSymbolDirChunk(file, child, &read->symbol->direction);
  }
  if (chunkIs(child, "lsyssymo")) {
    if (read->seen & 4) return 0;
    read->seen |= 4;
    return readLsystemSymbolOrgChunk(file, child, &read->symbol->origin);
  }
  return 1;
}

int readLsystemSymbolChunk(FILE *file, const chunkDef *header, lsystemSymbolDef *symbol) {
  unsigned char c;
  if (header->length < 1 || fread(&c, 1, 1, file) != 1) return 0;
  // The caller supplies defaults for what the chunk may lack. On failure the symbol can already
  // hold an object, so the caller has to release it, as lsystemChild does with freeLeaf.
  symbol->symbol = c;
  symbolReadDef read = {symbol, 0};
  return readChildren(file, header->length - 1, symbolChild, &read);
}

// Starts from the 4 bytes of the seed and must add up exactly what writeLsystemChunk writes,
// because the header with this size goes out before the children.
int lsystemChunkSize(const lsystemDef *ls) {
  int64_t size = addChildSize(4, lsystemBranchChunkSize(ls));
  size = addChildSize(size, lsystemParamChunkSize(ls));
  for (int i = 0; i < ls->nbRules; i++) size = addChildSize(size, lsystemRuleChunkSize(&ls->rules[i]));
  for (int i = 0; i < ls->nbSymbols; i++) size = addChildSize(size, lsystemSymbolChunkSize(&ls->symbols[i]));
  return (int)size;
}

int writeLsystemChunk(FILE *file, const lsystemDef *ls) {
  int size = lsystemChunkSize(ls);
  if (size < 0 || !writeChunkHeader(file, "lsyseme ", size) || !writeBigInt32(file, (int32_t)ls->seed) ||
      !writeLsystemBranchChunk(file, ls) || !writeLsystemParamChunk(file, ls))
    return 0;
  // Table order is kept in the file: it decides which of two rules for the same symbol applies,
  // and likewise which of two leaf entries.
  for (int i = 0; i < ls->nbRules; i++)
    if (!writeLsystemRuleChunk(file, &ls->rules[i])) return 0;
  for (int i = 0; i < ls->nbSymbols; i++)
    if (!writeLsystemSymbolChunk(file, &ls->symbols[i])) return 0;
  return 1;
}

static int lsystemChild(FILE *file, const chunkDef *child, void *target) {
  lsystemDef *ls = (lsystemDef *)target;
  if (chunkIs(child, "lsysbran")) return readLsystemBranchChunk(file, child, ls);
  if (chunkIs(child, "lsyspara")) return readLsystemParamChunk(file, child, ls);
  if (chunkIs(child, "lsysrule")) {
    lsystemRuleDef rule = {0, NULL};
    /* each rule read grows the table by one: a chunk of more than one
       block can hold is refused */
    int ok = gArrayFits(ls->nbRules + 1LL, sizeof(lsystemRuleDef)) && readLsystemRuleChunk(file, child, &rule);
    // lsystemAddRule stores a duplicate of the replacement, so the string read here is freed on
    // success as well as on failure.
    if (ok) lsystemAddRule(ls, rule.symbol, rule.replacement);
    if (rule.replacement) gFree(rule.replacement);
    return ok;
  }
  if (chunkIs(child, "lsyssymb")) {
    if (!gArrayFits(ls->nbSymbols + 1LL, sizeof(lsystemSymbolDef))) return 0;
    lsystemSymbolDef symbol;
    memset(&symbol, 0, sizeof symbol);
    // The default direction is up, for a symbol chunk without a direction child; the origin stays
    // at zero.
    symbol.direction.y = 1;
    if (!readLsystemSymbolChunk(file, child, &symbol)) {
      freeLeaf(&symbol);
      return 0;
    }
    /* the record takes the object read, whatever its position */
    ls->symbols = (lsystemSymbolDef *)gReallocArray(ls->symbols, (ls->nbSymbols + 1), sizeof(lsystemSymbolDef));
    ls->symbols[ls->nbSymbols++] = symbol;
    return 1;
  }
  return 1;
}

// Adds to the record it is given, so that should be a fresh one from newLsystem. When a child
// fails, the parts already read stay in ls and are released with freeLsystem.
int readLsystemChunk(FILE *file, const chunkDef *header, lsystemDef *ls) {
  int32_t seed;
  if (header->length < 4 || !readBigInt32(file, &seed)) return 0;
  ls->seed = (uint32_t)seed;
  return readChildren(file, header->length - 4, lsystemChild, ls);
}

/* --- the plant object --- */

/* The mesh's own copies of the leaf maps it borrows (one per distinct map). */
static void ownLeafMaps(obj3dDef *mesh) {
  for (int i = 0; i < mesh->nbTextures; i++) {
    midmapDef *map = mesh->textures[i];
    int first = map != NULL;
    // Entries already replaced hold the new copy, and so do their later duplicates. A duplicate
    // therefore finds an equal entry before it and is skipped, so no copy is copied again.
    for (int j = 0; j < i && first; j++) first = mesh->textures[j] != mesh->textures[i];
    if (!first) continue;
    midmapDef *mine = dupMidmap(map);
    for (int j = i; j < mesh->nbTextures; j++)
      if (mesh->textures[j] == map) mesh->textures[j] = mine;
  }
}

/* A rebuilt plant's mesh points at scene textures as every object's does:
   each leaf map that is no element of the scene gets an element of its own
   (a copy of its image), named after the object. */
static void plantSceneTextures(edit3dDef *edit, obj3dDef *mesh, const char *name) {
  for (int i = 0; i < mesh->nbTextures; i++) {
    midmapDef *map = mesh->textures[i];
    // Adding the element to the scene below also settles duplicates: their entries then hold the
    // map of that element, which is found here and left alone.
    if (!map || textureElemOfMidmap(edit, map)) continue;
    char *base = numberedName(name, i);
    char *unique = textureElemUniqueName(edit, base);
    gFree(base);
    textureElemDef *elem = midmapIsMonochrome(map) ? newMonoTextureElem(unique, midmapToMonoRaster(map))
                                                   : newTextureElem(unique, midmapToRaster(map));
    gFree(unique);
    addElem(&edit->textures, elem);
    for (int j = i; j < mesh->nbTextures; j++)
      if (mesh->textures[j] == map) mesh->textures[j] = elem->midmap;
  }
}

/* The mesh's textures are the scene's, never the leaf maps of an L-system
   (ls may be freed by the caller, the object's copy with its history): a
   new object makes scene textures of its mesh's maps and frees them, so it
   gets copies; a rebuilt one is pointed at scene textures here. */
void modelerNewPlant(edit3dDef *edit, lsystemDef *ls, editObj3dDef *object) {
  obj3dDef *mesh = lsystemBuild(ls, edit->splineRes);
  // Nothing is changed when no mesh can be built: an existing object keeps its shape and its
  // L-system.
  if (!mesh) return;
  if (!object)
    ownLeafMaps(mesh);
  else
    plantSceneTextures(edit, mesh, object->csg3d.name);
  // Duplicated before the object is touched, because ls may be the very record the object holds.
  lsystemDef *copy = lsystemDup(ls);
  object = modelerObjFromMesh(edit, object, CSG_LSYSTEM, "Plant ", mesh);
  // The object's former record is freed unless it is ls itself, which stays with the caller. The
  // object then holds its own copy, so later edits of ls do not reach it.
  if (object->csg3d.lsystem != ls) freeLsystem(object->csg3d.lsystem);
  object->csg3d.lsystem = copy;
}
