/* The modeller's log file. It is a trace appended line by line and flushed
   after each, not a document replaced whole, so it is written in place. */
#include "modlog.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "edit3d.h"
#include "wholefile.h"
#include "zkmem.h"

#define LOG_LINE 256

static FILE *logFile;

void initModelerLogFile(void) {
  if (logFile) fclose(logFile);
  const char *folder = "";
  resourceDef *setting = edit3dResource ? resourceTableGetElem(edit3dResource, "logFile") : NULL;
  if (setting && setting->text) folder = setting->text;
  size_t length = strlen(folder);
  int slash = length > 0 && folder[length - 1] != '/';
  int size = (int)length + slash + (int)sizeof "modeler.log";
  char *path = (char *)gMalloc(size);
  snprintf(path, (size_t)size, "%s%smodeler.log", folder, slash ? "/" : "");
  /* Only a regular file: a FIFO at the name would hold the start-up. */
  logFile = openRegularFileToWrite(path);
  if (!logFile) fprintf(stderr, "Trelliant: %s is no regular file that can be written; no log is kept\n", path);
  gFree(path);
  time_t now = time(NULL);
  if (!logFile) return;
  fprintf(logFile, "###Trelliant version: %s, %s\n", __DATE__, __TIME__);
  fprintf(logFile, "###Trelliant start at: %s\n", ctime(&now));
  fflush(logFile);
}

void closeModelerLogFile(void) {
  if (!logFile) return;
  time_t now = time(NULL);
  fprintf(logFile, "###Trelliant end at: %s\n", ctime(&now));
  fclose(logFile);
  logFile = NULL;
}

/* One line as it is: only the formatting routines cut theirs, by formatting
   into a buffer of LOG_LINE bytes. */
static void writeLine(const char *line) {
  if (!logFile) return;
  fprintf(logFile, "%s\n", line);
  fflush(logFile);
}

void addModelerLogFile(const char *text) { writeLine(text ? text : ""); }

void add2ModelerLogFile(const char *format, const char *text) {
  char line[LOG_LINE];
  snprintf(line, sizeof line, format, text ? text : "");
  writeLine(line);
}

void addIntModelerLogFile(const char *format, int value) {
  char line[LOG_LINE];
  snprintf(line, sizeof line, format, value);
  writeLine(line);
}

void addFfvalModelerLogFile(const char *format, float value) {
  char line[LOG_LINE];
  snprintf(line, sizeof line, format, (double)value);
  writeLine(line);
}

void addVectorModelerLogFile(const char *text, const vector3d *v) {
  if (!logFile) return;
  fprintf(logFile, "%s (%g, %g, %g)\n", text ? text : "", (double)v->x, (double)v->y, (double)v->z);
  fflush(logFile);
}
