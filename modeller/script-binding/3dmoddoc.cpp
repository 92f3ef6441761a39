/* The toolbox documentation builder and its "Generate Documentation" window. */
#include "3dmoddoc.h"

#include <Errors.h>
#include <RegularFile.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "3dmodtbx.h"
#include "askstring.h"
#include "edit3d.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grinput.h"
#include "grmenu.h"
#include "grstatic.h"
#include "html.h"
#include "safefile.h"
#include "zkbe_main.h"
#include "util.h"

modelerToolboxesDef modelerToolboxes;

/* A document grows by one section per toolbox: far below this. */
static const size_t kMaxDocumentBytes = 64u << 20;

/* ---- the section ---- */

/* The text with < > & and " written as entities, so that a tip, help text
   or title shows as written and cannot open a tag or end an attribute. */
static std::string escaped(const char *text) {
  std::string out;
  for (const char *c = text ? text : ""; *c; c++) switch (*c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += *c;
    }
  return out;
}

/* The settings text named by the key followed by "Help", or null. */
static const char *helpText(const char *key) {
  if (!key || !edit3dResource) return NULL;
  std::string name = std::string(key) + "Help";
  resourceDef *r = resourceTableGetElem(edit3dResource, name.c_str());
  return r && r->kind == RESOURCE_STRING ? r->text : NULL;
}

/* The numbered pictures of one section. */
typedef struct {
  const char *prefix;
  int number;
} pictureCounterDef;

/* Takes the next number and writes the raster (null: nothing) under its
   name. The name when the file was written, else "": the page links only
   pictures that exist, since a link to one never written shows as a broken
   image; the number stays used, so later pictures keep their names. */
static std::string savePicture(pictureCounterDef *counter, const rasterDef *raster) {
  char name[1100];
  const int length = snprintf(name, sizeof name, "%s%02d.jpg", counter->prefix, ++counter->number);
  if (length >= (int)sizeof name) return ""; /* a cut name is another file */
  if (!raster || raster->width <= 0 || raster->height <= 0) return "";
  return saveRaster(raster, name) ? name : "";
}

/* An icon's picture: transparent pixels become light grey. */
static std::string saveIcon(pictureCounterDef *counter, const rasterDef *icon) {
  if (!icon) return savePicture(counter, NULL);
  rasterDef *copy = dupRaster(icon);
  rasterReplaceColor(copy, -1, 0xCCCCCC);
  std::string name = savePicture(counter, copy);
  freeRaster(copy);
  return name;
}

static void writeTab(FILE *file, const toolGrpDef *tools, const char *title, pictureCounterDef *counter) {
  const toolGrpItemDef *tab =
      tools->selected >= 0 && tools->selected < tools->nbTools ? &tools->tools[tools->selected] : NULL;
  std::string icon = saveIcon(counter, tab ? tab->image : NULL);
  const char *anchor = zkHtmlRemoveSpaces(title ? title : "");
  fprintf(file, "<H2><A NAME=\"%s\">", escaped(anchor).c_str());
  if (!icon.empty()) fprintf(file, "<IMG SRC=\"%s\"> ", escaped(icon.c_str()).c_str());
  fprintf(file, "%s</A></H2>\n", escaped(title).c_str());
  const char *key = tab ? toolboxEntryKey(tab) : NULL;
  if (const char *help = helpText(key))
    fprintf(file, "      %s<BR>\n", escaped(help).c_str());
  else if (tab && tab->tip)
    fprintf(file, "%s<BR><BR>\n", escaped(tab->tip).c_str());
  fprintf(file, "<FONT SIZE=2><B>rc Key:</B>%s</FONT><BR><BR>\n", escaped(key).c_str());
}

static void writeTool(FILE *file, const toolGrpItemDef *tool, int i, pictureCounterDef *counter) {
  fputs("        <TR>\n          <TD VALIGN=TOP>\n", file);
  if (tool->image) {
    std::string icon = saveIcon(counter, tool->image);
    if (!icon.empty()) fprintf(file, "            <IMG SRC=\"%s\">\n", escaped(icon.c_str()).c_str());
  } else {
    fprintf(file, "            <PRE><B>%s</B></PRE>\n", escaped(tool->label).c_str());
  }
  fputs("          </TD>\n          <TD VALIGN=TOP>\n", file);
  if (tool->tip) fprintf(file, "            %s<BR>\n", escaped(tool->tip).c_str());
  const char *key = toolboxEntryKey(tool);
  if (const char *help = helpText(key)) fprintf(file, "            %s<BR>\n", escaped(help).c_str());
  fprintf(file, "            <FONT SIZE=2><B>rc Key:</B>%s</FONT><BR>\n", escaped(key).c_str());
  if (i < modelerToolboxes.nbShortcutLetters && modelerToolboxes.shortcutLetters) {
    int letter = modelerToolboxes.shortcutLetters[i];
    if (letter >= 0 && letter < 26)
      fprintf(file, "            <FONT SIZE=2><B>shortkey:</B> CTRL-%c</FONT><BR>\n", 'A' + letter);
  }
  fputs("          </TD>\n        </TR>\n", file);
}

/* The document is kept whole: what it holds and the new section go to a
   new file that replaces it only once written, so a failure half way leaves
   it as it was. A link or anything but a regular file at the name is
   refused. The new file, holding the document so far, or NULL. */
static FILE *openToAppend(safeFileDef *save, const char *path) {
  std::string before;
  const status_t read = read_regular_file(path, kMaxDocumentBytes + 1, &before, O_NOFOLLOW);
  if ((read != B_OK && read != B_ENTRY_NOT_FOUND) || before.size() > kMaxDocumentBytes) return NULL;
  FILE *file = safeFileOpen(save, path, "w");
  if (file) safeFileWrite(save, before.data(), before.size());
  return file;
}

int modelerBuildDoc(const char *path, const char *title, const char *prefix) {
  const toolGrpDef *tools = modelerToolboxes.tools, *funcs = modelerToolboxes.funcs;
  if (!path || !tools || !funcs) return 0;
  safeFileDef save;
  FILE *file = openToAppend(&save, path);
  if (!file) return 0;
  pictureCounterDef counter = {prefix ? prefix : "", 0};
  writeTab(file, tools, title, &counter);
  fputs("<TABLE>\n  <TR>\n    <TD VALIGN=TOP>\n", file);

  rasterDef *shot = modelerToolboxes.capture ? modelerToolboxes.capture(funcs->x, funcs->y, funcs->x + funcs->width,
                                                                        funcs->y + funcs->height)
                                             : NULL;
  std::string picture = savePicture(&counter, shot);
  if (shot) freeRaster(shot);
  if (!picture.empty()) fprintf(file, "      <IMG SRC=\"%s\">\n", escaped(picture.c_str()).c_str());
  fputs("    </TD>\n    <TD VALIGN=TOP>\n      <TABLE>\n", file);

  int count = funcs->nbTools < TOOLGRP_MAX_TOOLS ? funcs->nbTools : TOOLGRP_MAX_TOOLS;
  for (int i = 0; i < count; i++) {
    const toolGrpItemDef *tool = &funcs->tools[i];
    if (tool->image || (tool->label && tool->label[0])) writeTool(file, tool, i, &counter);
  }
  fputs("      </TABLE>\n    </TD>\n  </TR>\n</TABLE>\n", file);
  return safeFileClose(&save);
}

/* ---- the menus ---- */

/* The items of a menu as a list: separators skipped, an item carrying a
   data word (a script's, or a developer item's) left out but the items of
   its submenu kept. */
static void writeItems(std::string *out, const menuItemDef *items, int count) {
  *out += "<UL>\n";
  for (int i = 0; i < count && i < MENU_MAX_ITEMS; i++) {
    const menuItemDef *item = &items[i];
    if (!item->text || !item->text[0]) continue;
    if (!item->data) *out += "<LI><B>" + escaped(item->text) + "</B>\n";
    if (item->subMenu) writeItems(out, item->subMenu->items, item->subMenu->nbItems);
  }
  *out += "</UL>\n";
}

int modelerBuildMenuDoc(const char *path, const menuBarDef *bar) {
  if (!path || !bar) return 0;
  std::string text = "<H1><A NAME=\"menu\">Menus</A></H1>\n";
  for (const listDef *node = bar->menus; node; node = node->next) {
    const menuDef *menu = (const menuDef *)node->element;
    const char *title = menu->title ? menu->title : "";
    text += "<H2><A NAME=\"" + escaped(zkHtmlRemoveSpaces(title)) + "\">" + escaped(title) + "</A></H2>\n";
    writeItems(&text, menu->items, menu->nbItems);
  }
  safeFileDef save;
  if (!openToAppend(&save, path)) return 0;
  safeFileWrite(&save, text.data(), text.size());
  return safeFileClose(&save);
}

/* ---- the window ---- */

static grWindowDef docWindow;
static promptDef fileLabel, titleLabel, prefixLabel;
static inputDef fileInput, titleInput, prefixInput;
static buttonDef browseButton, okButton, cancelButton;
static int docResult;

// The selector answers an empty text rather than a path it cannot hold, so
// whatever it answers fits the field whole.
static_assert(GR_FILES_PATH_SIZE <= GR_INPUT_SIZE, "a chosen page path fits the file field");

static int docBrowse(grObjDef *) {
  const char *chosen = selectFileFiltered("*.html", 1);
  if (chosen && chosen[0]) {
    strCopyWhole(fileInput.text, chosen, GR_INPUT_SIZE);
    fileInput.scroll = fileInput.cursor = 0;
    objDraw(&fileInput);
  }
  return 1;
}

static int docClose(grObjDef *button) {
  docResult = button == &okButton;
  rmWindow(docWindow.id);
  return 0;
}

static void label(promptDef *p, int y, const char *text) {
  *p = promptDef();
  placeObject(p, &docWindow, grPrompt, 5, y, 70, 14);
  p->text = text;
}

static void field(inputDef *input, int y) {
  *input = inputDef();
  placeObject(input, &docWindow, grInput, 80, y, 150, 20);
  input->editable = 1;
  input->enterCallback = emptyCallback;
}

static void button(buttonDef *b, int x, int y, int width, const char *text, grCallbackFn callback) {
  *b = buttonDef();
  placeObject(b, &docWindow, grButton, x, y, width, 20);
  b->text = text;
  b->callback = callback;
}

void modDocWinInit(void) {
  label(&fileLabel, 10, "HTML File:");
  field(&fileInput, 8);
  button(&browseButton, 235, 8, 20, "..", docBrowse);
  label(&titleLabel, 40, "Title:");
  field(&titleInput, 38);
  label(&prefixLabel, 70, "prefix:");
  field(&prefixInput, 68);
  button(&okButton, 5, 110, 70, "Ok", docClose);
  button(&cancelButton, 90, 110, 70, "Cancel", docClose);
}

int modDocWinOpen(void) {
  modDocWinInit();
  docResult = 0;
  grObjDef *objects[] = {&fileLabel,   &fileInput,   &browseButton, &titleLabel,  &titleInput,
                         &prefixLabel, &prefixInput, &okButton,     &cancelButton};
  for (grObjDef *o : objects) addObject(&docWindow, o);
  docWindow.keyFn = NULL;
  docWindow.resizeFn = NULL;
  docWindow.closeFn = NULL;
  if (addWindow(&docWindow, CENTERED, CENTERED, "Generate Documentation", 265, 140)) mainBlockLoop();
  cleanWindow(&docWindow);
  if (docResult != 1 || !fileInput.text[0] || !prefixInput.text[0]) return 0;
  return modelerBuildDoc(fileInput.text, titleInput.text, prefixInput.text);
}
