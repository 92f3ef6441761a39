// Storage kit constants: name and path lengths, open modes, node flavours
// and the node-monitor opcodes and watch flags.
#pragma once

#include <SupportDefs.h>

#include <fcntl.h>

// Lengths callers size their buffers by. Kit calls never cut a path: they
// return the full Linux path even past B_PATH_NAME_LENGTH.
#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH - 1)
#define B_MIME_TYPE_LENGTH (B_ATTR_NAME_LENGTH - 15)
#define B_MAX_SYMLINKS 16

// Open modes of BFile (Linux open flags, so they combine the same way).
enum {
  B_READ_ONLY = O_RDONLY,
  B_WRITE_ONLY = O_WRONLY,
  B_READ_WRITE = O_RDWR,
  B_FAIL_IF_EXISTS = O_EXCL,
  B_CREATE_FILE = O_CREAT,
  B_ERASE_FILE = O_TRUNC,
  B_OPEN_AT_END = O_APPEND
};

// What a file panel or a listing accepts.
enum node_flavor {
  B_FILE_NODE = 0x01,
  B_SYMLINK_NODE = 0x02,
  B_DIRECTORY_NODE = 0x04,
  B_ANY_NODE = 0x07
};

// Node monitor: what watch_node() watches, and the "opcode" of each notice.
enum {
  B_STOP_WATCHING = 0x0000,
  B_WATCH_NAME = 0x0001,
  B_WATCH_STAT = 0x0002,
  B_WATCH_ATTR = 0x0004,
  B_WATCH_DIRECTORY = 0x0008,
  B_WATCH_ALL = 0x000f,
  B_WATCH_MOUNT = 0x0010
};

enum {
  B_ENTRY_CREATED = 1,
  B_ENTRY_REMOVED = 2,
  B_ENTRY_MOVED = 3,
  B_STAT_CHANGED = 4,
  B_ATTR_CHANGED = 5,
  B_DEVICE_MOUNTED = 6,
  B_DEVICE_UNMOUNTED = 7
};

// The string type of the "BEOS:TYPE" attribute.
#define B_MIME_STRING_TYPE 'MIMS'
