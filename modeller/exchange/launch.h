/* Starting an outside renderer on a written scene without any shell, and the tracked formatted texts the scene writers
 * build their names and paths with. */
#ifndef LAUNCH_H
#define LAUNCH_H

#include "zkmem.h"

/* A command setting cut into arguments. The setting is split at blanks and
   tabs; '...' keeps its text as it is, "..." keeps its text with \" and \\
   read as " and \, and outside quotes a backslash keeps the next character.
   Exactly one argument holds the conversion %s, which is replaced by the
   path (so "+I%s" gives one argument "+I" + path); %% stands for a percent.
   The path is never split or read: blanks, ';', quotes and "$(...)" in it
   reach the program as they are.

   Returns a tracked, null-ended array of tracked texts (freed with
   launchFreeArgs) and its count in *count, or null when the setting is
   refused; *error then points at a static text saying why (no program, an
   unclosed quote, a conversion other than %s and %%, no %s or more than
   one). */
char **launchCmdArgs(const char *command, const char *path, int *count, const char **error);
void launchFreeArgs(char **args);

/* Runs the command setting on path (as launchCmdArgs cuts it) with
   posix_spawnp, searching the program in PATH, and waits for it: the
   calling thread is blocked until the program ends. Returns its exit
   status (0 to 255), 128 + the signal number when a signal ended it, or -1
   when the setting was refused or the program could not be started (*error
   then says why; error may be null). */
int launchCmd(const char *command, const char *path, const char **error);
/* launchCmd with the texts of extra (null-ended; null for none) added as
   arguments after the setting's, each as it is. */
int launchCmdWith(const char *command, const char *path, const char *const *extra, const char **error);

/* path with the suffix of its file name (from the last "." after the last
   "/") replaced by suffix, a new tracked text; a "." within a folder name
   is kept. */
char *launchPathWithSuffix(const char *path, const char *suffix);

/* A new tracked text formatted as printf does (the caller frees it with
   gFree); never null. */
char *launchText(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
