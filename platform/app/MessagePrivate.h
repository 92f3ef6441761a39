// Between Message.cpp and MessageFlatten.cpp.
#pragma once

#include <SupportDefs.h>

namespace platform {

// The item size of the fixed-size types the kit knows (bool 1, int32 4,
// point 8, rect 16, pointer 8, ...); 0 for every other type.
size_t known_item_size(type_code type);

// The most memory one unflattened message may take, with the nested
// messages checked on the way: its fields and items take many times their
// flattened bytes (an empty item is 4 bytes flattened and a vector in
// memory), so outside bytes asking for more are refused, not allocated.
const uint64 kLargestMessageMemory = uint64(256) << 20;
// The limit in force (kLargestMessageMemory unless a test set another);
// thread-safe.
uint64 message_memory_limit();
// Sets the limit (0 restores kLargestMessageMemory) and returns the one
// it replaces. For tests, which lower it so that its boundary sits on a
// small input.
uint64 set_message_memory_limit(uint64 bytes);

}  // namespace platform
