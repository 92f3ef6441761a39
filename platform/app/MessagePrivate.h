// Between Message.cpp and MessageFlatten.cpp.
#pragma once

#include <SupportDefs.h>

namespace platform {

// The item size of the fixed-size types the kit knows (bool 1, int32 4,
// point 8, rect 16, pointer 8, ...); 0 for every other type.
size_t known_item_size(type_code type);

}  // namespace platform
