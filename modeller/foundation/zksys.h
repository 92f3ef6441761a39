/* System services that are plain C-library code, below every layer that
   needs them: environment variables, the current folder and its listing,
   the clock. */
#ifndef ZKSYS_H
#define ZKSYS_H

/* The variable NAME_KEY (joined by "_", upper-cased), or null when either
   argument is null or empty or the variable is not set. */
char *zkGetEnv(const char *name, const char *key);
/* Sets the variable name_key (not upper-cased) to value; nothing happens
   when any argument is null or empty. */
void zkSetEnv(const char *name, const char *key, const char *value);

/* The current folder's path as a new tracked block (release with gFree),
   or null when it cannot be read. */
char *currentDir(void);
/* Makes path the current folder; 0 on success. */
int changeDir(const char *path);
/* Lists the current folder: *folders gets the names of its folders ("." and
   ".." first, then the others in byte order), *files the other entries (in
   byte order). Each is a tracked array ending with a null pointer whose
   names lie one after another in one tracked buffer that the first pointer
   starts: release the buffer through the first pointer (when not null),
   then the array. An unreadable folder gives two empty arrays. */
void getDirContent(char ***folders, char ***files);

/* A millisecond clock for measuring intervals (seconds x 1000 + the
   milliseconds of a clock that never steps back, to the millisecond),
   wrapping as an int: take differences of two readings in
   unsigned 32-bit arithmetic. */
int getTime(void);

#endif
