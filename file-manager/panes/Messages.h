// The file manager's message codes and pane-list modes, shared by the panes,
// their lists and the main window.
#pragma once

#include <SupportDefs.h>

// What a pane list shows.
enum {
  MODE_QUERY = 1100,
  MODE_LOCAL = 1101,
  MODE_FTP = 1102,
  MODE_ARCHIVE = 1103,
};

// The list's own selection and invocation messages.
const uint32 MSG_LIST_SELECT = 1;
const uint32 MSG_LIST_INVOKE = 2;

// Main-window commands a list sends or puts in its context menu.
const uint32 MSG_OPEN = 100;
const uint32 MSG_NEW_FOLDER = 106;
const uint32 MSG_RENAME = 107;
const uint32 MSG_ADD_PANE = 120;
const uint32 MSG_REMOVE_PANE = 121;
const uint32 MSG_QUERY = 123;
const uint32 MSG_END_FTP = 125;
const uint32 MSG_SHOW_TREE = 129;
const uint32 MSG_OPEN_TRACKER = 130;
const uint32 MSG_OPEN_TERMINAL = 131;
const uint32 MSG_OPEN_TERMINAL_AT = 133;
const uint32 MSG_KEYBOARD_HELP = 140;
const uint32 MSG_IDENTIFY = 141;
const uint32 MSG_GET_INFO = 142;
const uint32 MSG_HIDE_TREE = 143;
const uint32 MSG_DELETE = 144;

// Main-window commands of its menu bar only.
const uint32 MSG_GET_SPACE = 102;
const uint32 MSG_ABOUT = 105;
const uint32 MSG_EMPTY_TRASH = 108;
const uint32 MSG_UP_LEVEL = 110;
const uint32 MSG_OPEN_LEFT = 111;
const uint32 MSG_OPEN_RIGHT = 112;
const uint32 MSG_DOWN_LEVEL = 113;
const uint32 MSG_DEFAULT_PANES = 122;
const uint32 MSG_FTP_CONNECTIONS = 124;
const uint32 MSG_PREFERENCES = 127;
const uint32 MSG_PERMISSIONS = 128;
const uint32 MSG_HELP = 139;
const uint32 MSG_ADD_ON = 613;
const uint32 MSG_ZOOM = 620;
// "Pane 1" ... "Pane 10": MSG_FOCUS_PANE + 0 ... 9.
const uint32 MSG_FOCUS_PANE = 1000;

// Replies other windows send the main window.
const uint32 MSG_NEW_FOLDER_NAME = 512;
const uint32 MSG_PREFS_CHANGED = 614;
const uint32 MSG_SET_PERMISSIONS = 617;

// Between a list, its pane and the main window.
const uint32 MSG_FTP_DISCONNECT = 208;
const uint32 MSG_LIST_CHANGED = 500;
const uint32 MSG_RENAME_DONE = 513;
const uint32 MSG_COLUMN_WIDTH = 600;
const uint32 MSG_QUERY_RESULTS = 601;
const uint32 MSG_FTP_SESSION = 602;
const uint32 MSG_FTP_STATUS = 603;
const uint32 MSG_RENAME_CANCEL = 605;
const uint32 MSG_PROGRESS_START = 607;
const uint32 MSG_PROGRESS_STOP = 608;
const uint32 MSG_PROGRESS_STEP = 609;
const uint32 MSG_PROGRESS_MAX = 610;
const uint32 MSG_PACK_ITEMS = 615;
const uint32 MSG_OPEN_ARCHIVE = 616;
const uint32 MSG_ARCHIVE_ITEMS = 618;
const uint32 MSG_TREE_SELECT = 621;
