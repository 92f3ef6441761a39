/* The renderer's stage timing and the record it appends to "3dtime.txt". */
#include <stdio.h>
#include <time.h>

#include "3drender.h"
#include "wholefile.h"
#include "zksys.h"

time3dDef time3d;

int time3dSince(int start) { return (int)((unsigned)getTime() - (unsigned)start); }

time3dDef *time3dInit(void) {
  int start = time3d.start;
  time3d = time3dDef();
  time3d.start = start;
  return &time3d;
}

/* 1 when the whole record was appended (an fclose result of 0 would read
   as failure to callers that test for success). */
int write3dTime(const char *text) {
  /* A record in the working folder: a link or FIFO put at its name is
     neither followed nor waited on. */
  FILE *file = openRegularFileToAppend("3dtime.txt");
  if (!file) return 0;
  time_t now = time(NULL);
  char date[64];
  struct tm local;
  /* The classic 24-character form (day padded with a space) and its own
     newline, so an empty line follows the date. */
  if (!localtime_r(&now, &local) || !strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &local)) date[0] = 0;
  int ok = fprintf(file, "time3d :  date: %s\n", date) > 0;
  ok &= fprintf(file, "  %s\n", text ? text : "") > 0;
  ok &= fprintf(file, "  Nb. Polygons : %d\n", time3d.nbPolygons) > 0;
  ok &= fprintf(file, "  Transform time : %d\n", time3d.transform) > 0;
  ok &= fprintf(file, "  Project time : %d\n", time3d.project) > 0;
  ok &= fprintf(file, "  Sort time : %d\n", time3d.sort) > 0;
  ok &= fprintf(file, "  Clip time : %d\n", time3d.clipping) > 0;
  ok &= fprintf(file, "  Scan time : %d\n", time3d.scan) > 0;
  ok &= fprintf(file, "  Flat draw time : %d\n", time3d.flatDraw) > 0;
  ok &= fprintf(file, "  Gouraud draw time : %d\n", time3d.gouraudDraw) > 0;
  ok &= fprintf(file, "  Texture draw time : %d\n", time3d.textureDraw) > 0;
  ok &= fprintf(file, "  Total draw time : %d\n\n\n", time3d.totalDraw) > 0;
  ok &= !ferror(file);
  return (fclose(file) == 0) && ok;
}
