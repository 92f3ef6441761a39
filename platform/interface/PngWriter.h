// Writes pixels to a PNG file (8-bit RGB) so that a person can look at what
// was drawn: a window surface, a bitmap, the screen. Any space the drawing
// code handles is converted; the alpha byte is not written.
#pragma once

#include <Bitmap.h>
#include <GraphicsDefs.h>

namespace interface_kit {

// B_OK, B_BAD_VALUE for pixels it cannot read, B_IO_ERROR when the file
// cannot be written (nothing is left at path then).
status_t WritePng(const char* path, const void* bits, int32 bytesPerRow, color_space space,
                  int32 width, int32 height);
status_t WritePng(const char* path, const BBitmap* bitmap);

}  // namespace interface_kit
