// The game's two fonts: bold for titles and the glowing texts, regular for
// the help text and the controls of its small windows.
#pragma once

#include <Font.h>

extern const char* const gameFont;       // "Swis721 BT"
extern const char* const gameFontStyle;  // "Bold"

// Valid for the whole run. Until FindGameFonts succeeds they hold the
// system's plain and bold families, so windows built in tests still draw.
extern BFont ourBoldFont;
extern BFont ourFont;

extern const char* const kFontConfigName;  // "Mazlo Fonts.conf", beside the program

// Points fontconfig at appFolder's kFontConfigName, which gives DejaVu Sans
// the game's family name. Must run before the first font is used; false
// (nothing changed) when the file is missing.
bool UseGameFontConfig(const char* appFolder);

// True when an installed family of exactly that name has a style of exactly
// that name; both names are copied out. A family that fontconfig only
// substitutes with another does not count.
bool FindFont(const char* family, const char* style, char (*familyOut)[64], char (*styleOut)[64]);
// Sets ourBoldFont to gameFont in "Bold" and ourFont to it in "Roman".
// Reports "<reporter> $ Cannot access required font '%s %s'." or
// "<reporter> $ Cannot access required font '%s' in Roman style." through
// DisplayFatalError and returns false when a style is missing.
bool FindGameFonts(const char* reporter);
