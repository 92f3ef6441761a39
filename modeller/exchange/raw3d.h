/* The raw triangle-list reader: a text file of one triangle per line, nine
   numbers each, read into one mesh whose equal corners share a vertex. */
#ifndef RAW3D_H
#define RAW3D_H

#include <stddef.h>

#include "3d.h"

/* Fills the caller's zeroed mesh record: the distinct corner points in
   order of first appearance, one flat white face per triangle line, the
   last line's triangle first and each listing its corners third, second,
   first; then face normals and bounding spheres. A line is a triangle line
   when its first character after blanks and tabs is "-" or a digit; a
   missing number reads as 0; the last line counts without a line end.
   progress(position, size), when given, is called after every line.
   Returns 1, the mesh possibly without faces; 0 with the mesh left empty
   when the file cannot be read or the mesh cannot be held. */
int loadRaw3dObject(const char *path, obj3dDef *mesh, progress3dFunc progress);
/* The same on a text in memory (text[size] must be a zero byte; the text
   is cut into lines in place). */
int readRaw3dText(char *text, size_t size, obj3dDef *mesh, progress3dFunc progress);

/* Reads a number with strtod into *value and returns the position after
   it; with no number there, *value is 0 and text is returned. */
const char *stringToFloat(const char *text, float *value);

#endif
