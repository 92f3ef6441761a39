/* The expression evaluator, equation records, surfaces and "surfac3d". */
#include "equation3d.h"

#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "3dprim.h"
#include "edit3d.h"
#include "raster.h"
#include "scenechunk.h"
#include "util.h"
#include "zkmem.h"

// Turns a formula text into a number, samples a formula of two variables into a height-field mesh,
// and stores such formulas as scene chunks. evaluate feeds tokens to an operator stack kept in one
// static state; build3dSurface puts the sample position in this array, and equation3dGetVariable
// hands it back as x (element 0) and y (element 1). Since the state and the array are shared,
// evaluations must not nest or run on two threads at once.
double equation3dVar[2];

/* --- the evaluator --- */

typedef struct {
  // operators[i] waits with its left operand in values[i]. The operand being built is in value,
  // and present tells whether there is one yet; pushing an operator clears it.
  unsigned char operators[EQUATION_STACK];
  double values[EQUATION_STACK];
  int depth;
  double value;
  int present;
  int error;
} evalStateDef;

static evalStateDef state;

// A blank can serve as the end marker because evaluate skips blanks before it reads a token.
#define END_MARK ' '

// op is tested first because strchr also finds the terminating zero of its string.
static int isUnary(int op) { return op && strchr("~!qsctSCTlLefra", op) != NULL; }
static int isBinary(int op) { return op && strchr("+-*/%^<>{}=#&|", op) != NULL; }

static int precedence(int op) {
  switch (op) {
    case '(':
    case ')': return 1;
    // Ranks above the parentheses, so the end reduces waiting operators but stops at an unclosed
    // "(", which evaluate then notices by the depth.
    case END_MARK: return 2;
    case '&':
    case '|': return 3;
    case '<':
    case '>':
    case '{':
    case '}':
    case '=':
    case '#': return 4;
    case '+':
    case '-': return 5;
    case '*':
    case '/':
    case '%': return 6;
    case '^': return 7;
    default: return 8;
  }
}

/* Angles of the functions are in degrees. */
static const double evalPi = 3.141592653589793;

// s is the left operand and v the right one; unary operators use v alone. Division by zero and
// arguments outside the domain of a root, logarithm or arc function give 0 instead of an error,
// but pow can still yield NaN, as for -8 ^ 0.5.
static double reduce(int op, double s, double v) {
  switch (op) {
    case '+': return s + v;
    case '-': return s - v;
    case '*': return s * v;
    case '/': return v == 0 ? 0 : s / v;
    case '%': return v < 1 ? 0 : fmod(s, v);
    case '^': return pow(s, v);
    case '<': return s < v;
    case '>': return s > v;
    case '{': return s <= v;
    case '}': return s >= v;
    case '=': return s == v;
    case '#': return s != v;
    // Logic looks at the whole part only: 0.5 & 1 gives 0 because trunc(0.5) is 0.
    case '&': return trunc(s) != 0 && trunc(v) != 0;
    case '|': return trunc(s) != 0 || trunc(v) != 0;
    case '!': return trunc(v) == 0;
    case '~': return -v;
    case 'q': return v < 0 ? 0 : sqrt(v);
    case 's': return sin(v * evalPi / 180.0);
    case 'c': return cos(v * evalPi / 180.0);
    case 't': return tan(v * evalPi / 180.0);
    case 'S': return v < -1 || v > 1 ? 0 : asin(v) * 180.0 / evalPi;
    case 'C': return v < -1 || v > 1 ? 0 : acos(v) * 180.0 / evalPi;
    case 'T': return atan(v) * 180.0 / evalPi;
    case 'l': return v <= 0 ? 0 : log10(v);
    case 'L': return v <= 0 ? 0 : log(v);
    case 'e': return ceil(v);
    case 'f': return floor(v);
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    case 'r': return v >= 0 ? trunc(v + 0.5) : trunc(v - 0.5);
    case 'a': return fabs(v);
    default: return v; /* "(" */
  }
}

// Two values in a row are an error, so a product is never implied: "2x" fails where "2*x" works.
static void takeValue(double v) {
  if (state.present) {
    state.error = 1;
    return;
  }
  state.value = v;
  state.present = 1;
}

static void takeOperator(int op) {
  // A minus with no value before it is a negation. After a ")" present is still set, so "(3)-1"
  // subtracts.
  if (op == '-' && !state.present) op = '~';
  if (isBinary(op) && !state.present) {
    state.error = 1;
    return;
  }
  if (op != '(') {
    // Reduces what binds at least as tightly as op before op is pushed. In "2+3*4" the "*"
    // outranks "+" and is pushed with 3; the end then reduces 3*4 to 12 and 2+12 to 14.
    while (state.depth > 0) {
      int top = state.operators[state.depth - 1];
      // Equal ranks reduce at once, which makes binary operators left-associative: "10-4-3" is 3
      // and "2^3^2" is 64. A waiting unary operator goes before any binary one, so "-2^2" is 4.
      if (!isUnary(top) && precedence(top) < precedence(op)) break;
      // A unary operator still lacks its operand when another follows, as in "sin -30", so both
      // stay stacked and reduce from the inside out.
      if (isUnary(top) && isUnary(op)) break;
      state.depth--;
      state.value = reduce(top, state.values[state.depth], state.value);
      if (top == '(') return; /* only ")" reaches a "(": the pair is matched */
    }
    // The stack ran out without a "(" to match.
    if (op == ')') {
      state.error = 1;
      return;
    }
  }
  if (state.depth == EQUATION_STACK) { /* beyond the evaluator's limits */
    state.error = 1;
    return;
  }
  state.operators[state.depth] = (unsigned char)op;
  state.values[state.depth++] = state.value;
  state.value = 0;
  state.present = 0;
}

typedef struct {
  const char *name;
  int code; /* function operator, or 0 for a constant */
  double value;
} evalNameDef;

static const evalNameDef evalNames[] = {{"pi", 0, evalPi}, {"e", 0, 2.718281828459045},
                                        {"sqrt", 'q', 0},  {"sin", 's', 0},
                                        {"cos", 'c', 0},   {"tan", 't', 0},
                                        {"asin", 'S', 0},  {"acos", 'C', 0},
                                        {"atan", 'T', 0},  {"log", 'l', 0},
                                        {"ln", 'L', 0},    {"ceil", 'e', 0},
                                        {"floor", 'f', 0}, {"round", 'r', 0},
                                        {"abs", 'a', 0},   {NULL, 0, 0}};

/* Reads one token at *at (not a blank) and moves past it. */
static void readToken(const char **at, double (*variable)(const char *name)) {
  // On some errors *at stays where it is; the loop in evaluate ends on state.error, so it does not
  // read the same character again.
  const char *c = *at;
  if (*c == '!') {
    *at = c + (c[1] == '=' ? 2 : 1);
    takeOperator(c[1] == '=' ? '#' : '!');
    return;
  }
  if (strchr("%&()*+-/^|", *c)) {
    *at = c + 1;
    takeOperator(*c);
    return;
  }
  // Two-character comparisons become the one-character codes "{" and "}", which cannot be typed
  // directly: as input they end in the empty-name error below.
  if (*c == '<' || *c == '>') {
    int orEqual = c[1] == '=';
    *at = c + 1 + orEqual;
    takeOperator(*c == '<' ? (orEqual ? '{' : '<') : (orEqual ? '}' : '>'));
    return;
  }
  if (*c == '=') {
    if (c[1] != '=') {
      state.error = 1;
      return;
    }
    *at = c + 2;
    takeOperator('=');
    return;
  }
  if (*c == '0' && c[1] == 'x') {
    /* only the hexadecimal digits: strtol alone would also take a sign */
    const char *digits = c + 2, *end = digits;
    while (isxdigit((unsigned char)*end)) end++;
    // Zero-filled, so the copy of at most 31 digits stays terminated.
    char number[32] = "";
    size_t n = (size_t)(end - digits);
    memcpy(number, digits, n < sizeof number - 1 ? n : sizeof number - 1);
    *at = end;
    takeValue((double)strtol(number, NULL, 16));
    return;
  }
  // A number must begin with a digit and has no exponent form: "1e5" reads as 1 followed by the
  // constant e, which is an error.
  if (isdigit((unsigned char)*c)) {
    const char *end = c;
    while (isdigit((unsigned char)*end) || *end == '.') end++;
    char number[64];
    size_t n = (size_t)(end - c);
    if (n >= sizeof number) { /* more digits than a double holds: read them in place */
      takeValue(strtod(c, NULL));
    } else {
      memcpy(number, c, n);
      number[n] = 0;
      takeValue(atof(number));
    }
    *at = end;
    return;
  }
  char name[EQUATION_MAX_NAME + 1];
  size_t n = 0;
  while (isalpha((unsigned char)c[n]) || c[n] == '_') {
    if (n == EQUATION_MAX_NAME) {
      state.error = 1;
      return;
    }
    // Lowering makes names case-insensitive; the callback receives the lowered name too.
    name[n] = (char)tolower((unsigned char)c[n]);
    n++;
  }
  name[n] = 0;
  *at = c + n;
  if (n == 0) {
    state.error = 1;
    return;
  }
  for (const evalNameDef *k = evalNames; k->name; k++) {
    if (strcmp(k->name, name)) continue;
    if (k->code)
      takeOperator(k->code);
    else
      takeValue(k->value);
    return;
  }
  if (!strcmp(name, "rand")) {
    // Drawn anew at each evaluation, from 0 to 1 with both ends possible.
    takeValue((double)(zkRand() & 0xFFFF) / 65535.0);
    return;
  }
  if (!variable) {
    state.error = 1;
    return;
  }
  takeValue(variable(name));
}

double evaluate(const char *text, int *error, double (*variable)(const char *name)) {
  state.depth = 0;
  state.value = 0;
  state.present = 0;
  state.error = 0;
  const char *at = text ? text : "";
  while (*at && !state.error) {
    while (isspace((unsigned char)*at)) at++;
    if (!*at) break;
    readToken(&at, variable);
  }
  double result = 0;
  int failed = 1;
  // Without a pending value the text was empty or ended on an operator, as in "2+".
  if (!state.error && state.present) {
    takeOperator(END_MARK);
    // Pushing the end mark stores the final value in values[0]; a greater depth means a "(" was
    // left open.
    if (!state.error && state.depth == 1) {
      result = state.values[0];
      failed = 0;
    }
  }
  if (error) *error = failed;
  return failed ? 0 : result;
}

// Unknown names give 0 without an error, so a misspelt variable in a surface formula counts as 0.
double equation3dGetVariable(const char *name) {
  if (!name || !name[0] || name[1]) return 0;
  if (name[0] == 'x' || name[0] == 'X') return equation3dVar[0];
  if (name[0] == 'y' || name[0] == 'Y') return equation3dVar[1];
  return 0;
}

/* --- equation records --- */

void freeEquation3d(equation3dDef *eq) {
  if (!eq) return;
  if (eq->expression) gFree(eq->expression);
  gFree(eq);
}

equation3dDef *equation3dDup(const equation3dDef *eq) {
  if (!eq) return NULL;
  equation3dDef *copy = (equation3dDef *)gMalloc((int)sizeof(equation3dDef));
  *copy = *eq;
  // The structure copy shares the text; without its own duplicate, both records would free the
  // same string.
  copy->expression = eq->expression ? gStrdup(eq->expression) : NULL;
  return copy;
}

/* Samples along one axis, -1 when none or more than the limit. */
static int sampleCount(float from, float to, float step) {
  // The end of the range is not sampled: 0 to 10 by 1 gives 10 samples, 0 to 9. The limits are
  // checked before the cast to int, and a NaN or a reversed range fails them.
  double n = trunc(((double)to - (double)from) / (double)step);
  return n >= 1 && n <= EQUATION_MAX_SAMPLES ? (int)n : -1;
}

static obj3dDef *surfaceFailed(rasterDef *raster) {
  if (raster) freeRaster(raster);
  modelerWarning("Evalaute expression", "Error !", "Ok", NULL, NULL);
  return NULL;
}

obj3dDef *build3dSurface(equation3dDef *eq) {
  // The corrected steps are written back to the caller's record.
  if (eq->xStep < 0) eq->xStep = -eq->xStep;
  if (eq->yStep < 0) eq->yStep = -eq->yStep;
  if (eq->xStep == 0) eq->xStep = 1;
  if (eq->yStep == 0) eq->yStep = 1;
  int nx = sampleCount(eq->xMin, eq->xMax, eq->xStep), ny = sampleCount(eq->yMin, eq->yMax, eq->yStep);
  if (nx < 0 || ny < 0) return surfaceFailed(NULL);
  rasterDef *raster = newRaster(nx, ny, 0);
  if (!raster) return surfaceFailed(NULL);
  equation3dVar[1] = eq->yMin;
  for (int j = 0; j < ny; j++) {
    // x restarts on each row while y advances after it, matching the row-by-row layout of the
    // pixels.
    equation3dVar[0] = eq->xMin;
    for (int i = 0; i < nx; i++) {
      int error;
      double z = evaluate(eq->expression, &error, equation3dGetVariable);
      if (error) return surfaceFailed(raster);
      /* a height the raster cannot hold is clamped; no height for NaN */
      z = z != z ? 0 : z < INT_MIN ? INT_MIN : z > INT_MAX ? INT_MAX : z;
      // Heights are stored as integers, so the fraction is dropped.
      raster->pixels[j * nx + i] = (int)z;
      equation3dVar[0] += eq->xStep;
    }
    equation3dVar[1] += eq->yStep;
  }
  obj3dDef *mesh = build3dHighFieldFromRaster(raster, 1.0f, NULL);
  freeRaster(raster);
  return mesh;
}

/* --- "surfac3d" --- */

#define EQUATION_FIELDS 24

int equation3dChunkSize(const equation3dDef *eq) {
  // Six floats of four bytes, then the nested text chunk with its header; summed in 64 bits so
  // that a huge text gives -1 instead of wrapping.
  int64_t size = EQUATION_FIELDS + CHUNK_HEADER + (int64_t)stringChunkSize(eq->expression);
  return size > INT_MAX ? -1 : (int)size;
}

int writeEquation3dChunk(FILE *file, const equation3dDef *eq) {
  int size = equation3dChunkSize(eq);
  if (size < 0 || !writeChunkHeader(file, "surfac3d", size)) return 0;
  // The reader relies on this order.
  float fields[6] = {eq->xMin, eq->xMax, eq->xStep, eq->yMin, eq->yMax, eq->yStep};
  for (float f : fields)
    if (!writeBigFloat(file, f)) return 0;
  return writeStringChunk(file, eq->expression);
}

int readEquation3dChunk(FILE *file, const chunkDef *header, equation3dDef *eq) {
  // Read into a local array first, so a truncated record leaves eq unchanged.
  float fields[6];
  if (header->length < EQUATION_FIELDS) return 0;
  for (float &f : fields)
    if (!readBigFloat(file, &f)) return 0;
  eq->xMin = fields[0];
  eq->xMax = fields[1];
  eq->xStep = fields[2];
  eq->yMin = fields[3];
  eq->yMax = fields[4];
  eq->yStep = fields[5];
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - EQUATION_FIELDS);
  while (ok && chunkWalkNext(&walk, &ok)) {
    // Children of other kinds are passed over.
    if (!chunkIs(&walk.child, "string  ")) continue;
    char *text = NULL;
    ok = readStringChunk(file, &walk.child, &text);
    if (!ok) break;
    // The last text wins. On entry expression must be null or a gMalloc'd string, since it is
    // freed here; a failed read keeps the old one.
    if (eq->expression) gFree(eq->expression);
    eq->expression = text;
  }
  return ok;
}
