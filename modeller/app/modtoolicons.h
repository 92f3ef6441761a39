/* The built-in icons of the tool tables: which picture each tool of each family's table shows when the settings give it
   none.

   The icons are the static rasters of modicons.h (never freed); the tables
   are the families' static arrays, registered in toolTables. Logic thread
   only. Nothing fails: a table not registered is left alone. */
#ifndef MODTOOLICONS_H
#define MODTOOLICONS_H

/* The icon names of one tool table, entry by entry (null: the entry shows
   no picture, as a blank spacer). */
typedef struct {
  const char *table; /* the name of the table in toolTables */
  int count;
  const char *const *icons;
} toolIconTableDef;

extern const toolIconTableDef toolIconTables[];
extern const int nbToolIconTables;

/* Gives every entry of the registered tables that has no icon yet (none
   from a "<key>Bmp" setting) its built-in icon, and drops the label that
   stood in for it. Run once the families and the scripts registered their
   tables; running it again changes nothing. */
void modelerAttachToolIcons(void);

#endif
