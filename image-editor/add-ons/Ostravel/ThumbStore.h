// The thumbnails that image files keep in their attributes ("ROZIV:Width",
// "ROZIV:Height" and "ROZIV:Thumbnail", a flattened message holding the
// deep archive of the thumbnail bitmap), shared with other programs that
// use them: reading them back with every length checked, making a missing
// one and storing it.
#pragma once

#include <SupportDefs.h>

class BBitmap;
class BNode;

// The largest stored thumbnail read; a bigger attribute is not read.
const off_t kMaxStoredThumbSize = 1024 * 1024;
// The edge of the thumbnails made here.
const int32 kThumbEdge = 80;

// The thumbnail of a flattened archive, or NULL for bytes that are not a
// whole, well-formed archive of a 32-bit bitmap. The caller owns it.
BBitmap* ThumbFromArchive(const void* data, size_t size);

// How a stored thumbnail was found.
enum stored_thumb_state {
  STORED_THUMB_NONE,     // the node has no "ROZIV:Thumbnail"
  STORED_THUMB_READ,     // *thumb is the stored one
  STORED_THUMB_REFUSED,  // oversized, short, corrupt or foreign
};
// Reads the node's stored thumbnail into *thumb (NULL unless READ).
stored_thumb_state ReadStoredThumb(BNode* node, BBitmap** thumb);

// Stores the thumbnail and the image's size on the node. B_OK or the
// first error (nothing more is written then).
status_t WriteStoredThumb(BNode* node, const BBitmap* thumb, int32 width, int32 height);

// A thumbnail made from the image file at `path`, or NULL when no
// translator reads it; *width and *height get the image's size.
BBitmap* MakeThumb(const char* path, int32* width, int32* height);
