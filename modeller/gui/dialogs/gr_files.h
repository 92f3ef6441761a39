/* The modal file selector: the current folder, its sub-folders and its
   files, a file-name field, an optional filter and an optional preview.

   It works in the process's current folder: entering a folder in it
   changes the current folder of the whole program, and it stays there
   after the selector closes, so the next selector opens where this one
   ended and later relative names resolve there. Opening never changes the
   folder. A folder is entered by choosing the same folder entry twice in a
   row; a file is accepted by choosing the name already in the field (a
   second click, or Enter in the file list), or with Ok.

   The selector uses one static record: it cannot be opened from within
   itself (such a call returns an empty text at once). Results live in
   static buffers that the next call of the same entry point overwrites. */
#ifndef GR_FILES_H
#define GR_FILES_H

#include "raster.h"

/* Size of every text the selector returns, NUL included. */
#define GR_FILES_PATH_SIZE 1024

/* Paints a preview of the named file (relative to the current folder)
   into the raster; 1 when it drew one, 0 (with the raster cleared to
   black) when it could not. */
typedef int (*filePreviewFunc)(const char *name, rasterDef *raster);

/* Window "Load..." (save 0) or "Save..." (otherwise), 350 x 340, with a
   filter field starting at filter. Returns the current folder, "/" and the
   chosen name (a typed absolute path as it is), or an empty text for
   Cancel, an empty name, a current folder that no longer exists, or a path
   that would not fit GR_FILES_PATH_SIZE. */
char *selectFileFiltered(const char *filter, int save);
/* The same, 500 x 340, with a 100 x 100 preview that preview (when not
   null) paints for the name in the field. */
char *selectFilePreview(const char *filter, int save, filePreviewFunc preview);
/* Window "File" without a filter: the name alone, empty for Cancel. */
char *selectFile(void);

/* The image preview: the image scaled to fit the raster, aspect ratio
   kept, centred on light grey (0xCCCCCC). */
int previewRasterFunc(const char *name, rasterDef *raster);

/* 1 when the open selector's filter text accepts the name. */
int filterFile(const char *name);
/* The filter rule, case-blind in ASCII: "*" accepts everything; "*text*"
   names containing text; "*text" names ending in it; "text*" names
   beginning with it; anything else must equal the name's suffix from its
   last "." (so an empty filter accepts the names without a dot). */
int filterMatch(const char *filter, const char *name);
/* The order of the folder list (qsort on pointers to texts): names whose
   second character is ":" come last, ordered by their first character
   alone; the others as selectCmp orders them. */
int folderCmp(const void *a, const void *b);

#endif
