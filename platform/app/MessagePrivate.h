// Between Message.cpp and MessageFlatten.cpp.
#pragma once

#include <SupportDefs.h>

#include <vector>

namespace platform {

// The item size of the fixed-size types the kit knows (bool 1, int32 4,
// point 8, rect 16, pointer 8, ...); 0 for every other type.
size_t known_item_size(type_code type);

// What one variable-size item of an unflattened message takes in memory
// beside its bytes: its record in the field and the heap's bookkeeping of
// its block.
constexpr uint64 kUnflattenItemBytes = sizeof(std::vector<uint8>) + 2 * sizeof(void*);
// What one field takes beside its items: its record and its name's node in
// the set of names the reader keeps (at least; checked where it is read).
constexpr uint64 kUnflattenFieldBytes = 160;
// The most bytes the field and item records of one unflattened message
// (those nested in it included) may take (2^31 - 1); sets it (0 restores 2^31 - 1) and returns the
// one before. A test seam, so that a refusal's boundary sits on a small message; one value shared
// by every thread.
uint64 set_unflatten_record_limit(uint64 bytes);

}  // namespace platform
