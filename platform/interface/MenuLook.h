// The look of menus and alerts: colours, spacing and the shortcut text,
// shared by the menu and alert files. Internal to the interface kit.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <string>

namespace interface_kit {

const rgb_color kMenuPanelColor = {219, 219, 219, 255};
const rgb_color kMenuSelectedColor = {160, 176, 208, 255};
const rgb_color kMenuTextColor = {0, 0, 0, 255};
const rgb_color kMenuDisabledColor = {128, 128, 128, 255};
const rgb_color kMenuShadowColor = {152, 152, 152, 255};
const rgb_color kMenuLightColor = {255, 255, 255, 255};

// Space above and below a label, the mark column left of labels in a
// column, the padding left and right of a title in a row, the gap before
// the shortcut column, the height of a separator.
const float kMenuItemPadding = 3;
const float kMenuMarkColumn = 16;
const float kMenuRowPadding = 8;
const float kMenuShortcutGap = 20;
const float kMenuSeparatorHeight = 8;

// Height of a text line of the plain font, without padding.
float menu_line_height();
// "Alt+Shift+N", "Alt+Up": how a shortcut reads in a menu (Command is
// the Alt key).
std::string shortcut_text(char shortcut, uint32 modifiers);

}  // namespace interface_kit
