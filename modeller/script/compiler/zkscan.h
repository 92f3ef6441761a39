/* The script scanner: turns the source buffer (zksbuf.h) into the tokens of
   the grammar, keeping the line counters that every message and syntax
   node takes its line from. Module state of the one compilation running. */
#ifndef ZKSCAN_H
#define ZKSCAN_H

/* The current source line: the line of the last token read. The script
   file's first line is 1; registered declaration lines are 0 and below. */
extern int nuLine;
/* nuLine when the keyword "funcdef" was last read. */
extern int funcLine;

/* Starts reading at the beginning of the source buffer. */
void zksScanRestart(void);
/* Reads no more: the next token is the end of the text. */
void zksScanStop(void);
/* The next token (zero at the end of the text) with its value in
   zks_yylval: names and string literals as new tracked texts that the
   grammar frees; a name that the type table knows is a type token. */
int zks_yylex(void);

#endif
