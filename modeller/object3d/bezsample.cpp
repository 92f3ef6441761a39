/* Sampling of quadratic and cubic curves by forward differences. */
#include "bezsample.h"

#include <string.h>

/* The difference loop; inlined with a constant dims, the coordinates run
   side by side in registers (the local copies cannot alias the output). A
   quadratic has a third difference of zero. */
static inline void differences(int dims, const float *value0, const float *first, const float *second,
                               const float *third, int count, unsigned char *out, size_t stride) {
  float value[3], d1[3], d2[3], d3[3];
  for (int i = 0; i < dims; i++) {
    value[i] = value0[i];
    d1[i] = first[i];
    d2[i] = second[i];
    d3[i] = third[i];
  }
  // The stride is in bytes and may exceed the size of a point, so samples can be written into a
  // field of larger records. A count of 0 writes nothing.
  for (int k = 0; k < count; k++, out += stride) {
    memcpy(out, value, sizeof(float) * (size_t)dims);
    for (int i = 0; i < dims; i++) {
      // Each term takes the old value of the next higher difference, so the order matters: 0 with
      // differences 1, 2, 0 yields 0, 1, 4, 9.
      value[i] += d1[i];
      d1[i] += d2[i];
      d2[i] += d3[i];
    }
  }
}

static void run(int dims, const float *value, const float *d1, const float *d2, const float *d3, int count, void *out,
                size_t stride) {
  unsigned char *o = (unsigned char *)out;
  if (dims == 2)
    differences(2, value, d1, d2, d3, count, o, stride);
  else if (dims == 3)
    differences(3, value, d1, d2, d3, count, o, stride);
  else
    differences(dims, value, d1, d2, d3, count, o, stride);
}

void cubicSamples(const float *a, const float *b, const float *c, const float *d, int dims, int n, int count, void *out,
                  size_t stride) {
  float fn = (float)n, value[3], d1[3], d2[3], d3[3];
  for (int i = 0; i < dims; i++) {
    // With h = 1/n these are b h^2 and a h^3, from which the differences at t = 0 follow. For t^3
    // and n = 2, h3 is 0.125 and the differences 0.125, 0.75, 0.75, giving 0, 0.125, 1.
    float h2 = b[i] / (fn * fn), h3 = a[i] / (fn * fn * fn);
    d1[i] = h3 + h2 + c[i] / fn;
    d2[i] = 6 * h3 + 2 * h2;
    d3[i] = 6 * h3;
    value[i] = d[i];
  }
  run(dims, value, d1, d2, d3, count, out, stride);
}

void bezierCubicSamples(const float *p0, const float *p1, const float *p2, const float *p3, int dims, int n, int count,
                        void *out, size_t stride) {
  float a[3], b[3], c[3];
  for (int i = 0; i < dims; i++) {
    // Converts the control points to power form; the constant term is p0 itself, passed on as d.
    a[i] = -p0[i] + 3 * p1[i] - 3 * p2[i] + p3[i];
    b[i] = 3 * p0[i] - 6 * p1[i] + 3 * p2[i];
    c[i] = -3 * p0[i] + 3 * p1[i];
  }
  cubicSamples(a, b, c, p0, dims, n, count, out, stride);
}

void bezierQuadraticSamples(const float *p0, const float *p1, const float *p2, int dims, int n, int count, void *out,
                            size_t stride) {
  float h = 1.0f / (float)n, value[3], d1[3], d2[3], d3[3] = {0, 0, 0};
  for (int i = 0; i < dims; i++) {
    float second = p0[i] - 2 * p1[i] + p2[i];
    // The control values 0, 1, 0 with n = 2 give second = -2, d1 = 0.5 and d2 = -1, hence the
    // samples 0, 0.5, 0.
    d1[i] = 2 * h * (p1[i] - p0[i]) + h * h * second;
    d2[i] = 2 * h * h * second;
    value[i] = p0[i];
  }
  run(dims, value, d1, d2, d3, count, out, stride);
}
