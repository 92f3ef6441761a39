// BNodeInfo: a node's MIME type, kept in its "BEOS:TYPE" attribute
// (B_MIME_STRING_TYPE, the type text and its NUL), and its icon. The node
// stays the caller's and must outlive the BNodeInfo. update_mime_info
// sniffs files with libmagic (one shared, locked handle: thread-safe) and
// writes that attribute.
#pragma once

#include <Mime.h>
#include <Node.h>

class BBitmap;

class BNodeInfo {
 public:
  BNodeInfo();
  explicit BNodeInfo(BNode* node);
  status_t SetTo(BNode* node);
  status_t InitCheck() const;

  // The type into a buffer of B_MIME_TYPE_LENGTH bytes. B_ENTRY_NOT_FOUND
  // when the node has none (nothing is sniffed here).
  status_t GetType(char* type) const;
  // A null type removes it; B_BAD_VALUE for a text of B_MIME_TYPE_LENGTH
  // bytes or more.
  status_t SetType(const char* type);

  // The kit's own icon for the node, by kind (folder, application ...)
  // and type, drawn into a CMAP8 bitmap of 16 x 16 (B_MINI_ICON) or
  // 32 x 32 (B_LARGE_ICON) pixels the caller owns; B_BAD_VALUE for any
  // other bitmap. The ref form marks links with an arrow and draws
  // dangling links too. Drawing needs the window kit, so these two are
  // defined with the file icons (FileIcons.h): a caller links
  // be_storage_display.
  status_t GetTrackerIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;
  static status_t GetTrackerIcon(const entry_ref* ref, BBitmap* icon,
                                 icon_size which = B_LARGE_ICON);

 private:
  BNode* fNode;  // not owned
};

// Sniffs the file at `path` (a folder with `recursive` everything below,
// links not followed, each node opened from its folder only while it is
// the one looked at, so a folder swapped for a link meanwhile is passed
// over; at any depth) and writes "BEOS:TYPE" where none is set or `force`
// is non-zero. Folders get B_DIRECTORY_MIME_TYPE. Always
// synchronous. B_ENTRY_NOT_FOUND for a missing path; files that cannot be
// written are skipped and the first failure is returned after the walk:
// B_NO_MORE_FDS for a tree deeper than the descriptors the process may
// hold, whose deepest folders are then left untyped.
status_t update_mime_info(const char* path, int recursive, int synchronous, int force);

namespace platform {

// The stored type of the node at `path`, links not followed, into a buffer
// of B_MIME_TYPE_LENGTH bytes: what BNodeInfo::GetType gives for that node,
// read without opening it (one attribute read), for listings.
status_t read_node_type(const std::string& path, char* type);

// As update_mime_info for the entry `name` of the open folder `folder`
// (no recursion): opened from that folder only while it is the node looked
// at, never through a link. With `type`, that type is written instead of
// the sniffed one.
status_t update_mime_info_at(int folder, const char* name, const char* type = nullptr,
                             bool force = false);

// The type libmagic gives for a file's content ("application/zip",
// "text/plain", ...), or "" when it cannot tell.
std::string sniff_mime_type(const char* path);
// The same for the open regular file `fd`, read from its start.
std::string sniff_mime_type_of(int fd);

}  // namespace platform
