// Hostile entries planted at the name of a file a program reads or writes
// as it starts: a FIFO (an open blocks), a folder, a link to /dev/zero (a
// read never ends) and sparse files of 2 GB and 64 GB (a whole-file read
// exhausts time or memory). No state; any thread.
#pragma once

#include <string>

namespace testsupport {

enum class Hostile { kFifo, kFolder, kLinkToZero, kSparse2G, kSparse64G };

struct HostileKind {
  Hostile kind;
  const char* name;
};

// Every kind, in the order above: the rows of a start-up table.
extern const HostileKind kHostileKinds[5];

// What planting gave: the entry is in place; the file system refused a
// 64 GB sparse file (a small one does), so the row is skipped, as said on
// stderr; or anything else failed, a fault of the test, the reason in *why.
enum class Planted { kInPlace, kSkipped, kFailed };

// Replaces whatever lies at `path` by `kind` (its folder must exist).
Planted plantHostile(const std::string& path, const HostileKind& kind, std::string* why);

// What lies at `path` without following a link: its type, size and link
// text. Equal before and after a run when the program left it alone.
std::string describeEntry(const std::string& path);

}  // namespace testsupport
