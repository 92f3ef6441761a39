/* Generic matrices: float matrices of any width and height stored row by
   row, with creation, copy, sum and product. Each matrix owns its values;
   freeMatrix accepts NULL. */
#ifndef GENMATRIX_H
#define GENMATRIX_H

typedef struct {
  int width;     /* columns */
  int height;    /* rows */
  int count;     /* width * height */
  float *values; /* row r, column c at values[r * width + c] */
} genericMatrixDef;

/* Zeros with 1 on the diagonal; NULL for a side below 1 or more than 2^26
   values. */
genericMatrixDef *newMatrix(int width, int height);
void freeMatrix(genericMatrixDef *m);
genericMatrixDef *genericMatrixDup(const genericMatrixDef *m);
/* 1 with *result = a + b when both exist with equal sizes; else 0, NULL. */
int genericMatrixAdd(genericMatrixDef **result, const genericMatrixDef *a, const genericMatrixDef *b);
/* 1 with *result = a x b (b's width, a's height) when a's width is b's
   height; else 0, NULL. Sums in single precision, in increasing l. */
int genericMatrixMul(genericMatrixDef **result, const genericMatrixDef *a, const genericMatrixDef *b);

#endif
