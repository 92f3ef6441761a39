// The node monitor: notices about entries, nodes and mounts, posted as
// B_NODE_MONITOR messages with an int32 "opcode" to the watcher's target,
// in the order the changes happened:
//   B_ENTRY_CREATED  {device, directory, node, name}
//   B_ENTRY_REMOVED  {device, directory, node, name}
//   B_ENTRY_MOVED    {device, "from directory", "to directory", node, name,
//                     "from name"}: one notice for a rename in a folder
//   B_STAT_CHANGED   {device, node}
//   B_DEVICE_MOUNTED {"new device", device, directory}
//   B_DEVICE_UNMOUNTED {device}
// device is int32, the others int64. inotify names entries, not nodes: the
// monitor looks the node up when it reads the change, so an entry that
// has already gone again by then has node -1 (in its removal too).
//
// On Linux one thread reads inotify. Moves are paired by cookie; a half
// whose other folder is not watched becomes a removal or a creation (a
// moved-out entry is reported a few milliseconds late, the time its
// partner gets to arrive). A
// name -> node map of every watched folder fills "node" of removals. Stat
// changes (IN_MODIFY | IN_ATTRIB) are coalesced: one notice per node for
// each batch of changes. Only folders take kernel watches: an entry other
// than a folder is watched through the watched folder that holds it (and
// its watch ends with that folder's), so watching every file of a listing
// costs nothing and the system's watch limit is spent on listings alone;
// past it a folder watch fails with B_NO_MORE_FDS. Mounts are found by
// polling the mount table (once a second, and at once after a fake volume
// comes or goes).
//
// Calls are thread-safe. Watches of a target whose looper has quit end at
// the next notice.
#pragma once

#include <Entry.h>

class BHandler;
class BLooper;
class BMessenger;

// flags: B_WATCH_NAME, B_WATCH_STAT, B_WATCH_ATTR, B_WATCH_DIRECTORY (for
// `node`), B_WATCH_MOUNT (node may be null), or B_STOP_WATCHING to end the
// target's watches of `node`. B_ENTRY_NOT_FOUND for a node the kit cannot
// find (folders must have been seen by the kit; files must lie in a
// watched or seen folder).
status_t watch_node(const node_ref* node, uint32 flags, BMessenger target);
status_t watch_node(const node_ref* node, uint32 flags, const BHandler* handler,
                    const BLooper* looper = nullptr);
// Ends every watch of the target (mount watch included).
status_t stop_watching(BMessenger target);
status_t stop_watching(const BHandler* handler, const BLooper* looper = nullptr);

namespace platform {

// Test seam: true when every change the kernel has reported is delivered
// (also registered as an idle predicate, so wait_until_idle covers it).
bool node_monitor_idle();
// Polls the mount table now (on the monitor's thread).
void poll_mounts_now();
// The kernel watches in use, and a lower limit than the system's for
// tests (0 restores the system's).
int32 node_monitor_watch_count();
void set_node_monitor_watch_limit(int32 limit);

}  // namespace platform
