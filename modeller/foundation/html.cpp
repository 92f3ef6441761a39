/* HTML contents and page splitting. Documents are read whole and handled as
   text; headings, titles and names are copied into blocks of their own size,
   and every page goes through a safe write, so a long heading or a failed
   write never damages what is already there. */
#include "html.h"

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "safefile.h"
#include "util.h"
#include "wholefile.h"
#include "zkmem.h"

static const char *const OPEN_MARK = "<TABLE_OF_CONTENT>";
static const char *const CLOSE_MARK = "</TABLE_OF_CONTENT>";

/* A heading that becomes an item of a contents list. */
typedef struct {
  int level;
  int skip;     /* lies above the opening marker */
  char *text;   /* null when the heading has none */
  char *anchor; /* the link target after the page name; null for none */
} htmlEntryDef;

typedef struct {
  int count;
  int capacity;
  htmlEntryDef *entries;
  int refused; /* an entry could not be held: the document is refused */
} htmlEntryListDef;

static inline int lowerAscii(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

char *stristr(const char *text, const char *pattern) {
  if (!text || !pattern || !*pattern) return NULL;
  for (; *text; text++) {
    const char *t = text, *p = pattern;
    while (*p && lowerAscii((unsigned char)*t) == lowerAscii((unsigned char)*p)) t++, p++;
    if (!*p) return (char *)text;
    if (!*t) return NULL; /* the text ran out: no later start can match */
  }
  return NULL;
}

char *zkHtmlRemoveSpaces(const char *text) {
  static char buffer[1024];
  if (!text) return NULL;
  size_t i = 0;
  for (; text[i] && i < sizeof buffer - 1; i++) buffer[i] = text[i] == ' ' ? '_' : text[i];
  buffer[i] = 0;
  return buffer;
}

/* A tracked copy of the characters from start up to end. */
static char *copyRange(const char *start, const char *end) {
  size_t n = (size_t)(end - start);
  char *copy = (char *)gMalloc((int)n + 1);
  memcpy(copy, start, n);
  copy[n] = 0;
  return copy;
}

/* Documents above this size are refused; within it, the text and the list of
   entries are refused (with the document) when they pass one block. */
#define HTML_MAX_DOCUMENT (INT_MAX / 16)

/* The whole file as one zero-terminated text; null when it cannot be read. */
static char *readDocument(const char *path, size_t *length) {
  int64_t size = 0;
  FILE *file = openRegularFile(path, &size);
  if (!file) return NULL;
  char *text = NULL;
  if (size < HTML_MAX_DOCUMENT && (text = (char *)gTryMallocArray(size + 1, 1))) {
    if (fread(text, 1, (size_t)size, file) != (size_t)size || ferror(file)) {
      gFree(text);
      text = NULL;
    } else {
      text[size] = 0;
      *length = (size_t)size;
    }
  }
  fclose(file);
  return text;
}

/* Takes text and anchor, also when the list cannot grow (it is then marked
   refused). */
static void addEntry(htmlEntryListDef *list, int level, int skip, char *text, char *anchor) {
  if (list->count == list->capacity) {
    int capacity = list->capacity ? 2 * list->capacity : 16;
    htmlEntryDef *grown =
        list->refused ? NULL : (htmlEntryDef *)gTryReallocArray(list->entries, capacity, sizeof(htmlEntryDef));
    if (!grown) {
      list->refused = 1;
      gFreeAny(text);
      gFreeAny(anchor);
      return;
    }
    list->entries = grown;
    list->capacity = capacity;
  }
  htmlEntryDef *e = &list->entries[list->count++];
  e->level = level;
  e->skip = skip;
  e->text = text;
  e->anchor = anchor;
}

static void freeEntries(htmlEntryListDef *list) {
  for (int i = 0; i < list->count; i++) {
    if (list->entries[i].text) gFree(list->entries[i].text);
    if (list->entries[i].anchor) gFree(list->entries[i].anchor);
  }
  if (list->entries) gFree(list->entries);
  list->entries = NULL;
  list->count = list->capacity = 0;
}

/* Formatted output to a safe write; a failed write marks the whole write failed. */
static void emit(safeFileDef *sf, const char *format, ...) {
  if (sf->failed) return;
  va_list args;
  va_start(args, format);
  if (vfprintf(sf->file, format, args) < 0) safeFileFail(sf);
  va_end(args);
}

/* The nested list of entries: "<UL>" and "</UL>" follow the levels, each
   item links to prefix followed by its anchor, and its font size is
   sizeBase - level, at least 1. */
static void emitList(safeFileDef *sf, const htmlEntryListDef *list, int sizeBase, const char *prefix) {
  int depth = 0;
  for (int i = 0; i < list->count; i++) {
    const htmlEntryDef *e = &list->entries[i];
    if (!e->text || e->skip) continue;
    for (; depth > e->level; depth--) emit(sf, "</UL>\n");
    for (; depth < e->level; depth++) emit(sf, "<UL>\n");
    int size = sizeBase - e->level < 1 ? 1 : sizeBase - e->level;
    emit(sf, "<LI><FONT SIZE=%d>", size);
    if (e->anchor) emit(sf, "<A HREF=\"%s%s\">", prefix, e->anchor);
    emit(sf, "%s", e->text);
    if (e->anchor) emit(sf, "</A>");
    emit(sf, "</FONT>\n");
  }
  for (; depth > 0; depth--) emit(sf, "</UL>\n");
}

/* ---- Table of contents ---- */

/* The text of a heading: after its opening tag and any tags that follow it
   directly, up to the next "<". Null when there is none. */
static char *headingText(const char *afterTag) {
  const char *p = afterTag;
  while (*p == '<') {
    const char *close = strchr(p, '>');
    if (!close) return NULL;
    p = close + 1;
  }
  const char *end = strchr(p, '<');
  if (!end) end = p + strlen(p);
  return end > p ? copyRange(p, end) : NULL;
}

/* The anchor of a line holding "<A NAME": between the first double quote
   after the next "=" and the following double quote. */
static char *lineAnchor(const char *line) {
  const char *a = stristr(line, "<A NAME");
  if (!a) return NULL;
  const char *eq = strchr(a, '=');
  const char *open = eq ? strchr(eq, '"') : NULL;
  const char *close = open ? strchr(open + 1, '"') : NULL;
  return close ? copyRange(open + 1, close) : NULL;
}

/* The entries of one line (terminated, without its line end): at most one
   per heading level 1 to 6. */
static void lineEntries(htmlEntryListDef *list, const char *line, int skip) {
  char *anchor = NULL;
  int anchorRead = 0;
  for (int n = 1; n <= 6; n++) {
    char open[8], close[8];
    snprintf(open, sizeof open, "<H%d>", n);
    snprintf(close, sizeof close, "</H%d>", n);
    const char *tag = stristr(line, open);
    if (!tag || !stristr(line, close)) continue;
    if (!anchorRead) {
      anchor = lineAnchor(line);
      anchorRead = 1;
    }
    addEntry(list, n, skip, headingText(tag + strlen(open)), anchor ? gStrdup(anchor) : NULL);
  }
  if (anchor) gFree(anchor);
}

/* Lines of the text: [start, next) including the line end; the searchable
   part is cut before "\r\n" or "\n". */
typedef struct {
  char *start;
  char *end;  /* end of the searchable part */
  char *next; /* start of the following line */
} htmlLineDef;

static int nextLine(char *text, char *textEnd, htmlLineDef *line) {
  if (text >= textEnd) return 0;
  char *nl = (char *)memchr(text, '\n', (size_t)(textEnd - text));
  line->start = text;
  line->next = nl ? nl + 1 : textEnd;
  line->end = nl ? nl : textEnd;
  if (line->end > text && line->end[-1] == '\r') line->end--;
  return 1;
}

/* Whether the line holds the pattern; the line is terminated for the search. */
static int lineHas(htmlLineDef *line, const char *pattern) {
  char saved = *line->end;
  *line->end = 0;
  int found = stristr(line->start, pattern) != NULL;
  *line->end = saved;
  return found;
}

int zkHtmlTableOfContent(const char *path) {
  size_t length = 0;
  char *doc = path ? readDocument(path, &length) : NULL;
  if (!doc) return 0;
  char *docEnd = doc + length;
  htmlEntryListDef list = {0, 0, NULL, 0};
  htmlLineDef line;

  /* First pass: the headings, the opening marker and a closing marker below it. */
  char *openLine = NULL, *closeLine = NULL;
  for (char *p = doc; nextLine(p, docEnd, &line); p = line.next) {
    if (!openLine && lineHas(&line, OPEN_MARK)) openLine = line.start;
    if (openLine && !closeLine && line.start != openLine && lineHas(&line, CLOSE_MARK)) {
      closeLine = line.start;
    }
    char saved = *line.end;
    *line.end = 0;
    lineEntries(&list, line.start, openLine == NULL);
    *line.end = saved;
  }

  /* Second pass: copy the document, the table after the opening marker's
     line replacing the old one. */
  safeFileDef sf;
  if (list.refused || !safeFileOpen(&sf, path, "wb")) {
    freeEntries(&list);
    gFree(doc);
    return 0;
  }
  char *href = (char *)gMalloc((int)strlen(fileWithoutPath(path)) + 2);
  sprintf(href, "%s#", fileWithoutPath(path));
  for (char *p = doc; nextLine(p, docEnd, &line); p = line.next) {
    safeFileWrite(&sf, line.start, (size_t)(line.next - line.start));
    if (line.start != openLine) continue;
    emitList(&sf, &list, 7, href);
    /* Without a closing marker the opening line closes the table again. */
    if (closeLine) nextLine(closeLine, docEnd, &line);
    safeFileWrite(&sf, line.start, (size_t)(line.next - line.start));
  }
  gFree(href);
  freeEntries(&list);
  gFree(doc);
  return safeFileClose(&sf);
}

/* ---- Splitting ---- */

static void emitHead(safeFileDef *sf, const char *title) {
  emit(sf, "<HTML>\n  <HEADER>\n    <TITLE>%s</TITLE>\n  </HEADER>\n", title);
}

static void emitEnd(safeFileDef *sf) { emit(sf, "</HTML>\n\n\n"); }

/* Opens the page of that name in the folder (null or "": the current one). */
static int openPage(safeFileDef *sf, const char *folder, const char *name) {
  if (!folder || !*folder) return safeFileOpen(sf, name, "wb") != NULL;
  size_t n = strlen(folder);
  int slash = folder[n - 1] != '/';
  char *path = (char *)gMalloc((int)(n + slash + strlen(name) + 1));
  memcpy(path, folder, n);
  if (slash) path[n] = '/';
  strcpy(path + n + slash, name);
  int ok = safeFileOpen(sf, path, "wb") != NULL;
  gFree(path);
  return ok;
}

static int writeIndexPage(const char *folder, const char *title) {
  safeFileDef sf;
  if (!openPage(&sf, folder, "index.html")) return 0;
  emitHead(&sf, title);
  emit(&sf,
       "  <FRAMESET COLS=\"250, *\">\n"
       "    <FRAME SRC=\"toc.html\" NAME=\"tocFrame\">\n"
       "    <FRAME SRC=\"empty.html\" NAME=\"docFrame\">\n"
       "  </FRAMESET>\n"
       "  <NOFRAME>\n"
       "    This web page requires a web browser\n"
       "    that supports frames.<BR>\n"
       "    Thank You.\n"
       "  </NOFRAME>\n");
  emitEnd(&sf);
  return safeFileClose(&sf);
}

static int writeEmptyPage(const char *folder, const char *title) {
  safeFileDef sf;
  if (!openPage(&sf, folder, "empty.html")) return 0;
  emitHead(&sf, title);
  emit(&sf, "  <BODY>\n  </BODY>\n");
  emitEnd(&sf);
  return safeFileClose(&sf);
}

static int writeSectionPage(const char *folder, const char *name, const char *title, const char *start,
                            const char *end) {
  safeFileDef sf;
  if (!openPage(&sf, folder, name)) return 0;
  emitHead(&sf, title);
  emit(&sf, "  <BODY>\n");
  safeFileWrite(&sf, start, (size_t)(end - start));
  emit(&sf, "  </BODY>\n");
  emitEnd(&sf);
  return safeFileClose(&sf);
}

static int writeTocPage(const char *folder, const char *title, const htmlEntryListDef *sections) {
  safeFileDef sf;
  if (!openPage(&sf, folder, "toc.html")) return 0;
  emitHead(&sf, title);
  emit(&sf, "  <BODY>\n    <BASE TARGET=\"docFrame\">\n    <H1>%s</H1>\n", title);
  emitList(&sf, sections, 5, "");
  emit(&sf, "  </BODY>\n");
  emitEnd(&sf);
  return safeFileClose(&sf);
}

/* The next heading from p: "<H" in either case, a digit 1 to 7 and ">". */
static const char *findHeading(const char *p) {
  while ((p = stristr(p, "<H")) != NULL) {
    if (p[2] >= '1' && p[2] <= '7' && p[3] == '>') return p;
    p++;
  }
  return NULL;
}

/* The text between start and end with every tag removed; a "<" without
   ">" cuts the text there. */
static char *sectionText(const char *start, const char *end) {
  char *text = copyRange(start, end);
  char *out = text;
  for (const char *p = text; *p; p++) {
    if (*p != '<') {
      *out++ = *p;
      continue;
    }
    const char *close = strchr(p, '>');
    if (!close) break;
    p = close;
  }
  *out = 0;
  return text;
}

int zkHTMLSplitDocument(const char *path, const char *folder) {
  size_t length = 0;
  char *doc = path ? readDocument(path, &length) : NULL;
  if (!doc) return 0;
  const char *docEnd = doc + strlen(doc);

  const char *titleStart = stristr(doc, "<TITLE>");
  const char *titleEnd = stristr(doc, "</TITLE>");
  char *title =
      titleStart && titleEnd && titleEnd >= titleStart + 7 ? copyRange(titleStart + 7, titleEnd) : copyRange(doc, doc);

  htmlEntryListDef sections = {0, 0, NULL, 0};
  int ok = writeIndexPage(folder, title) && writeEmptyPage(folder, title);

  const char *afterToc = stristr(doc, CLOSE_MARK);
  const char *heading = findHeading(afterToc ? afterToc + strlen(CLOSE_MARK) : doc);
  int counters[9] = {0};
  while (ok && heading) {
    int level = heading[2] - '0';
    const char *textEnd = stristr(heading + 4, "</H");
    const char *next = NULL;
    if (textEnd) {
      next = findHeading(docEnd - textEnd > 5 ? textEnd + 5 : docEnd);
    } else {
      textEnd = docEnd;
    }
    const char *sectionEnd = next ? next : docEnd;

    counters[level]++;
    for (int k = level + 1; k <= 8; k++) counters[k] = 0;
    char name[9 * 12 + 8];
    int used = snprintf(name, sizeof name, "%d", counters[1]);
    for (int k = 2; k <= level; k++) {
      used += snprintf(name + used, sizeof name - used, "_%d", counters[k]);
    }
    snprintf(name + used, sizeof name - used, ".html");

    addEntry(&sections, level, 0, sectionText(heading + 4, textEnd), gStrdup(name));
    ok = !sections.refused && writeSectionPage(folder, name, title, heading, sectionEnd);
    heading = next;
  }
  if (ok) ok = writeTocPage(folder, title, &sections);

  freeEntries(&sections);
  gFree(title);
  gFree(doc);
  return ok;
}
