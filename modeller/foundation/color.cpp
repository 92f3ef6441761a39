/* The colour cube's tables: cube colours, conversions between indices and
   RGB, nearest cube colours and the fade dither patterns. */
#include "color.h"

// Static storage starts it as zeros, so initColorVar must run before the index and RGB conversions
// or getDitherFade; getNearestColor and getDitherPattern use arithmetic alone.
colorVarDef colorVar;

void initColorVar(void) {
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++) colorVar.cube[36 * r + 6 * g + b] = r * 0x330000 | g * 0x3300 | b * 51;
  for (int l = 0; l < 6; l++) {
    colorVar.redIndex[l] = (unsigned char)(36 * l);
    colorVar.greenIndex[l] = (unsigned char)(6 * l);
  }
  // Reads the cube, so it must follow the first loop. Level 0 keeps the full colour and level 50
  // reaches black.
  for (int c = 0; c < COLOR_CUBE_SIZE; c++) {
    int rgb = colorVar.cube[c];
    int red = rgb >> 16, green = (rgb >> 8) & 255, blue = rgb & 255;
    for (int n = 0; n < COLOR_FADE_LEVELS; n++) {
      int pattern = getDitherPattern(red - red * n / 50, green - green * n / 50, blue - blue * n / 50);
      for (int k = 0; k < 4; k++) colorVar.fade[c][n][k] = (unsigned char)(pattern >> (8 * k));
    }
  }
}

int colorToRgb(unsigned char index) { return index < COLOR_CUBE_SIZE ? colorVar.cube[index] : -1; }

/* Indices outside the cube give black. */
void colorToRGB(int index, int *red, int *green, int *blue) {
  int rgb = index >= 0 && index < COLOR_CUBE_SIZE ? colorVar.cube[index] : 0;
  *red = rgb >> 16;
  *green = (rgb >> 8) & 255;
  *blue = rgb & 255;
}

int rgbToColor(int rgb) {
  if (rgb == -1) return COLOR_NONE;
  // Adding 25 before dividing rounds: 25 gives level 0, 26 gives 1 and 255 gives 5.
  return colorVar.redIndex[(((rgb >> 16) & 255) + 25) / 51] + colorVar.greenIndex[(((rgb >> 8) & 255) + 25) / 51] +
         ((rgb & 255) + 25) / 51;
}

// Channels must lie in 0 to 255, as they are neither masked nor clamped before indexing the
// six-entry tables.
int RGBToColor(int red, int green, int blue) {
  return colorVar.redIndex[red / 51] + colorVar.greenIndex[green / 51] + blue / 51;
}

int rgbQuantization(int value) { return value - value % 51; }

int getNearestColor(int rgb) {
  int red = (rgb >> 16) & 255, green = (rgb >> 8) & 255, blue = rgb & 255;
  int r0 = red / 51, g0 = green / 51, b0 = blue / 51;
  int best = 0;
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first candidate is always
  // taken.
  int bestDistance = 0x30001;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int k = 0; k < 2; k++) {
        // Tries the levels below and above each channel; 255 is already level 5, so the upper one
        // is capped.
        int r = r0 + i < 5 ? r0 + i : 5, g = g0 + j < 5 ? g0 + j : 5, b = b0 + k < 5 ? b0 + k : 5;
        int dr = r * 51 - red, dg = g * 51 - green, db = b * 51 - blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
          bestDistance = distance;
          best = 36 * r + 6 * g + b;
        }
      }
  return best;
}

static int clampChannel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Carries each choice's error into the next. Red 20 alone sums to 20, 40, 9 and 29, choosing
// levels 0, 1, 0, 1.
int getDitherPattern(int red, int green, int blue) {
  int aRed = 0, aGreen = 0, aBlue = 0;
  unsigned result = 0;
  for (int step = 0; step < 4; step++) {
    aRed += red;
    aGreen += green;
    aBlue += blue;
    // Sums can leave 0 to 255; only the lookup is clamped, so the carried error stays whole.
    int n = getNearestColor(clampChannel(aRed) << 16 | clampChannel(aGreen) << 8 | clampChannel(aBlue));
    result = result << 8 | (unsigned)n;
    aRed -= n / 36 * 51;
    aGreen -= n / 6 % 6 * 51;
    aBlue -= n % 6 * 51;
  }
  return (int)result;
}

// Points into the shared table; index must be below 216 and level below 51, so COLOR_NONE is not
// allowed.
unsigned char *getDitherFade(int index, int level) { return colorVar.fade[index][level]; }
