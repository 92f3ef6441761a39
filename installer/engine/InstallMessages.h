// The messages of an install, with the codes both sides use: the window or
// tool that starts it, the engine that reports on it, and the status window
// and tool that show it. One table for senders and receivers. No state; any
// thread.
#pragma once

#include <SupportDefs.h>

enum InstallMessage : uint32 {
  // To the engine: install the "groups" to the "destinations"; to the progress
  // sink: extraction begins, with its "item count" and "bytes".
  kInstallExtract = 'Extr',
  // To the progress sink: extraction finished; to the window: the install is
  // over, with its "result" and whether to "close".
  kInstallDone = 'Done',
  // To the progress sink: "bytes" more were written.
  kInstallBytes = 'Uprg',
  // To the progress sink: the "filename" now being written, and its "mode".
  kInstallFile = 'CFln',
};
