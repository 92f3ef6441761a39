/* The size check of a mesh edit's new arrays against one block. */
#include "meshfits.h"

static long long blockLimit = 0x7fffffff;

long long meshBlockBytes(void) { return __atomic_load_n(&blockLimit, __ATOMIC_RELAXED); }

int meshArrayFits(long long count, size_t size) {
  long long most = meshBlockBytes();
  /* divided, not multiplied: a count near 2^63 must not wrap */
  return count >= 0 && (unsigned long long)count <= (unsigned long long)most / size;
}

long long meshBlockLimit(long long bytes) {
  long long before = __atomic_load_n(&blockLimit, __ATOMIC_RELAXED);
  __atomic_store_n(&blockLimit, bytes > 0x7fffffff || bytes < 0 ? 0x7fffffff : bytes, __ATOMIC_RELAXED);
  return before;
}
