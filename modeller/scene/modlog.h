/* The modeller's log "modeler.log": one line per tool, command and edit of
   a run, flushed at once so that the trace survives a crash. Opened once
   at start-up (truncating the previous run's log) in the folder the
   setting "logFile" names, or the current folder; closed at exit. When it
   cannot be opened every append does nothing, silently. Lines filled from a
   format with a string, an int or a float are cut at 255 bytes; plain text
   and vectors are written whole. Nothing reads the file back. */
#ifndef MODLOG_H
#define MODLOG_H

#include "3dmath.h"

/* Opens the log and writes the version and start lines. */
void initModelerLogFile(void);
/* Writes the end line and closes the log. */
void closeModelerLogFile(void);
/* The text, then a line end. */
void addModelerLogFile(const char *text);
/* The format filled with the text, the int or the float, cut at 255 bytes. */
void add2ModelerLogFile(const char *format, const char *text);
void addIntModelerLogFile(const char *format, int value);
void addFfvalModelerLogFile(const char *format, float value);
/* "%s (%g, %g, %g)": the text, a blank and the vector. */
void addVectorModelerLogFile(const char *text, const vector3d *v);

#endif
