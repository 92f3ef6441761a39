// The messages the install window's view handles, with the codes its
// senders (the volume and folder menus, the group list, the view itself)
// put in them: one table for both sides. No state; any thread.
#pragma once

#include <SupportDefs.h>

enum InstallViewMessage : uint32 {
  kVolumeChosen = 'VolS',  // a volume of the menu; "volume_id" names it
  kVolumeInfo = 'VInf',    // the free-space line is to follow the volume
  kFolderChosen = 'FolS',  // a folder of the menu, or "Other..."
  kGroupsChosen = 'ISel',  // the group list's selection, its texts and size
};
