/* Whether an edit's new arrays fit in what one tracked block can hold. The
   allocator's sizes are ints and a request past them ends the program, so
   an edit that grows a user's mesh counts its arrays in 64 bits and asks
   here before it takes or changes anything; it then refuses, leaving the
   mesh as it was. No allocation; the limit is one value shared by every
   thread, lowered only by tests. */
#ifndef MESHFITS_H
#define MESHFITS_H

#include <stddef.h>

/* 1 when count records of size bytes fit in one block; 0 for a negative
   count or more bytes than the limit (2^31 - 1 unless lowered). */
int meshArrayFits(long long count, size_t size);

/* Sets the most bytes meshArrayFits lets one block take (a value outside
   0 .. 2^31 - 1 restores 2^31 - 1) and returns the one before; for tests,
   which put a refusal's boundary on a small mesh. */
long long meshBlockLimit(long long bytes);
/* The most bytes one block may take now (2^31 - 1 unless lowered). */
long long meshBlockBytes(void);

#endif
