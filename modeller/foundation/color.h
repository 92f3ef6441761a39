/* The colour cube: 6 x 6 x 6 = 216 colours named by 8-bit indices
   36*r + 6*g + b (level l stands for 51*l); index 255 means no colour.
   Full colours are 0x00RRGGBB, -1 meaning no colour. The fade patterns let
   the 8-bit render modes shade a cube colour towards black by table reads. */
#ifndef COLOR_H
#define COLOR_H

#define COLOR_CUBE_SIZE 216
#define COLOR_FADE_LEVELS 51
#define COLOR_NONE 255

typedef struct {
  int cube[COLOR_CUBE_SIZE];   /* 0x00RRGGBB by index */
  unsigned char redIndex[6];   /* 36 * level */
  unsigned char greenIndex[6]; /* 6 * level */
  /* four cube indices for a 2x2 block: byte 0 is the last dither choice */
  unsigned char fade[COLOR_CUBE_SIZE][COLOR_FADE_LEVELS][4];
} colorVarDef;

extern colorVarDef colorVar;

void initColorVar(void);

/* 0x00RRGGBB of a cube index, -1 for 216 to 255. */
int colorToRgb(unsigned char index);
void colorToRGB(int index, int *red, int *green, int *blue);
/* Rounding to the nearest level; -1 gives 255. */
int rgbToColor(int rgb);
/* Truncating each channel to its level. */
int RGBToColor(int red, int green, int blue);
int rgbQuantization(int value);
int getNearestColor(int rgb);
/* Four dither choices packed, first choice in the top byte. */
int getDitherPattern(int red, int green, int blue);
unsigned char *getDitherFade(int index, int level);

#endif
