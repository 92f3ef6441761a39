/* HTML contents and page splitting, for the documentation and script
   reference the modeller writes: a nested table of contents generated
   between the "<TABLE_OF_CONTENT>" and "</TABLE_OF_CONTENT>" lines of a
   document, and the split of a document at its headings into one page per
   section with a two-frame "index.html", a "toc.html" and an "empty.html".
   Both work on plain text with a case-insensitive search. */
#ifndef HTML_H
#define HTML_H

/* First place in text where pattern occurs, ASCII letters compared without
   regard to case; null when absent, for an empty pattern or a null argument. */
char *stristr(const char *text, const char *pattern);

/* A copy of text with every blank replaced by "_", cut to 1023 characters,
   in a static buffer that the next call overwrites; null gives null. */
char *zkHtmlRemoveSpaces(const char *text);

/* Rewrites the document with a table of contents of its headings after the
   "<TABLE_OF_CONTENT>" line. 1, or 0 when it cannot be read or written (the
   document is then unchanged). */
int zkHtmlTableOfContent(const char *path);

/* Writes "index.html", "empty.html", one page per heading ("1.html",
   "1_1.html", ...) and "toc.html" into the folder (null or "": the current
   folder). 1, or 0 when the document cannot be read or a page cannot be
   written. */
int zkHTMLSplitDocument(const char *path, const char *folder);

#endif
