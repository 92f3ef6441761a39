/* Generic float matrices: creation, copy, sum and product (genmatrix.h). */
#include "genmatrix.h"

#include <stdint.h>
#include <string.h>

#include "zkmem.h"

// Builds dense float matrices and combines them. Creation, copy, sum and product all allocate
// through newZeroMatrix, so the size limit and the zero fill are decided in one place, and a
// refused size comes back as NULL or 0. Sum and product only read their operands and hand the
// caller a new matrix to release with freeMatrix.
#define GENMATRIX_MAX_VALUES (1 << 26)

static genericMatrixDef *newZeroMatrix(int width, int height) {
  // The product is taken in 64 bits: two large sides would wrap an int before the comparison. Past
  // this test the count fits an int.
  if (width < 1 || height < 1 || (int64_t)width * height > GENMATRIX_MAX_VALUES) return NULL;
  genericMatrixDef *m = (genericMatrixDef *)gMalloc((int)sizeof(genericMatrixDef));
  m->width = width;
  m->height = height;
  m->count = width * height;
  m->values = (float *)gMallocArray(m->count, sizeof(float));
  memset(m->values, 0, sizeof(float) * (size_t)m->count);
  return m;
}

genericMatrixDef *newMatrix(int width, int height) {
  genericMatrixDef *m = newZeroMatrix(width, height);
  // Stops at the shorter side: 3 columns by 2 rows sets values 0 and 4.
  for (int i = 0; m && i < width && i < height; i++) m->values[i * width + i] = 1.0f;
  return m;
}

void freeMatrix(genericMatrixDef *m) {
  if (!m) return;
  gFree(m->values);
  gFree(m);
}

genericMatrixDef *genericMatrixDup(const genericMatrixDef *m) {
  if (!m) return NULL;
  genericMatrixDef *copy = newZeroMatrix(m->width, m->height);
  if (copy) memcpy(copy->values, m->values, sizeof(float) * (size_t)m->count);
  return copy;
}

int genericMatrixAdd(genericMatrixDef **result, const genericMatrixDef *a, const genericMatrixDef *b) {
  *result = NULL;
  if (!a || !b || a->width != b->width || a->height != b->height) return 0;
  *result = newZeroMatrix(a->width, a->height);
  if (!*result) return 0;
  for (int i = 0; i < a->count; i++) (*result)->values[i] = a->values[i] + b->values[i];
  return 1;
}

int genericMatrixMul(genericMatrixDef **result, const genericMatrixDef *a, const genericMatrixDef *b) {
  *result = NULL;
  if (!a || !b || a->width != b->height) return 0;
  // The operands' shared side disappears: 3 columns by 2 rows times 4 columns by 3 rows gives 4
  // columns by 2 rows.
  genericMatrixDef *m = newZeroMatrix(b->width, a->height);
  if (!m) return 0;
  for (int r = 0; r < a->height; r++)
    for (int c = 0; c < b->width; c++) {
      float sum = 0.0f;
      for (int l = 0; l < a->width; l++) sum += a->values[r * a->width + l] * b->values[l * b->width + c];
      m->values[r * m->width + c] = sum;
    }
  *result = m;
  return 1;
}
