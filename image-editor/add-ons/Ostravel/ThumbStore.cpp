// Reading, making and storing the thumbnails kept in image files'
// attributes.
#include "ThumbStore.h"

#include <cmath>
#include <vector>

#include <Bitmap.h>
#include <Message.h>
#include <Node.h>
#include <TranslatorRoster.h>
#include <TypeConstants.h>

#include "BitmapTools.h"

namespace {

const char* const kThumbAttr = "ROZIV:Thumbnail";
const char* const kWidthAttr = "ROZIV:Width";
const char* const kHeightAttr = "ROZIV:Height";

}  // namespace

// Rebuilds a bitmap from a flattened message, or returns NULL if any check fails. The caller owns
// the result.
BBitmap* ThumbFromArchive(const void* data, size_t size) {
  if (data == nullptr || size == 0 || size > size_t(kMaxStoredThumbSize)) return nullptr;
  BMessage archive;
  if (archive.Unflatten(static_cast<const char*>(data), ssize_t(size)) != B_OK) return nullptr;
  // The pixels must be there: a frame asking for more than the attribute
  // can hold is refused before any bitmap is made for it.
  BRect frame;
  if (archive.FindRect("_frame", &frame) != B_OK || !std::isfinite(frame.left) ||
      !std::isfinite(frame.top) || !std::isfinite(frame.right) || !std::isfinite(frame.bottom))
    return nullptr;
  // Bounds are inclusive, so a side has one pixel more than the difference of its edges; the extra
  // one leaves a margin. A frame of 0 to 95 counts as 97 by 97, or 9409. Doubles keep huge edges
  // from overflowing.
  const double pixels =
      (double(frame.right) - frame.left + 2) * (double(frame.bottom) - frame.top + 2);
  if (!(pixels > 0) || pixels > double(kMaxStoredThumbSize)) return nullptr;
  // Only 32-bit thumbnails are drawn and kept.
  int32 space = 0;
  if (archive.FindInt32("_cspace", &space) != B_OK || (space != B_RGB32 && space != B_RGBA32))
    return nullptr;
  BBitmap* thumb = BBitmap::Instantiate(&archive);
  if (thumb != nullptr && !thumb->IsValid()) {
    delete thumb;
    return nullptr;
  }
  return thumb;
}

stored_thumb_state ReadStoredThumb(BNode* node, BBitmap** thumb) {
  *thumb = nullptr;
  attr_info info;
  if (node->GetAttrInfo(kThumbAttr, &info) != B_OK) return STORED_THUMB_NONE;
  // The size is checked before the buffer is allocated, so an attribute cannot demand more memory
  // than the limit.
  if (info.size <= 0 || info.size > kMaxStoredThumbSize) return STORED_THUMB_REFUSED;
  std::vector<char> bytes(size_t(info.size));
  const ssize_t read = node->ReadAttr(kThumbAttr, B_MESSAGE_TYPE, 0, bytes.data(), bytes.size());
  // A short read leaves the end of the buffer as zeros, so it is refused before anything is
  // unflattened.
  if (read != ssize_t(info.size)) return STORED_THUMB_REFUSED;
  *thumb = ThumbFromArchive(bytes.data(), bytes.size());
  return *thumb != nullptr ? STORED_THUMB_READ : STORED_THUMB_REFUSED;
}

// Writes the thumbnail first, then the image's width and height, and stops at the first error.
// Attributes written before the error stay on the file.
status_t WriteStoredThumb(BNode* node, const BBitmap* thumb, int32 width, int32 height) {
  BMessage archive;
  status_t status = thumb->Archive(&archive, true);
  if (status != B_OK) return status;
  const ssize_t size = archive.FlattenedSize();
  if (size <= 0) return B_ERROR;
  std::vector<char> bytes(static_cast<size_t>(size));
  status = archive.Flatten(bytes.data(), size);
  if (status != B_OK) return status;
  ssize_t written = node->WriteAttr(kThumbAttr, B_MESSAGE_TYPE, 0, bytes.data(), bytes.size());
  if (written < 0) return status_t(written);
  written = node->WriteAttr(kWidthAttr, B_INT32_TYPE, 0, &width, sizeof width);
  if (written < 0) return status_t(written);
  written = node->WriteAttr(kHeightAttr, B_INT32_TYPE, 0, &height, sizeof height);
  return written < 0 ? status_t(written) : B_OK;
}

// Sets width and height only once the image has loaded, so callers must give them a value first,
// as SetPath does with 0. The caller owns the returned bitmap.
BBitmap* MakeThumb(const char* path, int32* width, int32* height) {
  BBitmap* image = BTranslationUtils::GetBitmapFile(path);
  if (image == nullptr) return nullptr;
  if (!image->IsValid()) {
    delete image;
    return nullptr;
  }
  // The edges are inclusive, so bounds of 0 to 639 make a width of 640.
  const BRect bounds = image->Bounds();
  *width = int32(std::ceil(bounds.right - bounds.left)) + 1;
  *height = int32(std::ceil(bounds.bottom - bounds.top)) + 1;
  BBitmap* thumb = GetThumb(kThumbEdge, image);
  delete image;
  return thumb;
}
