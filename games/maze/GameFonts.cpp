// The game's fonts and the check that they are installed.
#include "GameFonts.h"

#include "Fatal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const gameFont = "Swis721 BT";
const char* const gameFontStyle = "Bold";

const char* const kFontConfigName = "Mazlo Fonts.conf";

BFont ourBoldFont(*be_bold_font);
BFont ourFont(*be_plain_font);

// Folder and file name are joined without a separator, so appFolder must end in a slash. A
// FONTCONFIG_FILE already in the environment is replaced.
bool UseGameFontConfig(const char* appFolder) {
  const std::string path = std::string(appFolder) + kFontConfigName;
  if (access(path.c_str(), R_OK) != 0) return false;
  return setenv("FONTCONFIG_FILE", path.c_str(), 1) == 0;
}

bool FindFont(const char* family, const char* style, char (*familyOut)[64], char (*styleOut)[64]) {
  BFont font;
  if (font.SetFamilyAndStyle(family, style) != B_OK) return false;
  font_family foundFamily;
  font_style foundStyle;
  font.GetFamilyAndStyle(&foundFamily, &foundStyle);
  // B_OK alone is not enough: the names the font reports after being set must equal the requested
  // ones, letter case included.
  if (strcmp(foundFamily, family) != 0 || strcmp(foundStyle, style) != 0) return false;
  snprintf(*familyOut, sizeof *familyOut, "%s", foundFamily);
  snprintf(*styleOut, sizeof *styleOut, "%s", foundStyle);
  return true;
}

// Works in two stages, bold first. If only the Roman style is missing, ourBoldFont has already
// been changed while ourFont keeps its earlier family, and the caller gets false.
bool FindGameFonts(const char* reporter) {
  char family[64];
  char style[64];
  if (!FindFont(gameFont, gameFontStyle, &family, &style)) {
    DisplayFatalError("%s $ Cannot access required font '%s %s'.", reporter, gameFont,
                      gameFontStyle);
    return false;
  }
  ourBoldFont.SetFamilyAndStyle(family, style);
  if (!FindFont(gameFont, "Roman", &family, &style)) {
    DisplayFatalError("%s $ Cannot access required font '%s' in Roman style.", reporter, gameFont);
    return false;
  }
  ourFont.SetFamilyAndStyle(family, style);
  return true;
}
