/* The script editor window: its menus, text editor and status line, the file, search, replace and compile commands and
 * the keys that run them. */
#include "edit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "edit3d.h"
#include "gr_files.h"
#include "grinput.h"
#include "zkbe_main.h"
#include "zkevents.h"
#include "zkmem.h"

// Runs the modal script editor around one static record, which its menus, key handler and
// callbacks all share. Opening builds the widgets, loads the script's text and then stays in a
// nested loop until the window is gone; only after that are the editor and the owned texts
// released. Menu items and function keys reach the same commands, which work on the text, then
// redraw it, rewrite the status line and hand the keyboard back to the editor. Replace spans
// several key presses: the command finds the first match and returns, and later keys answer for
// each match.
scriptEditDef scriptEdit;

// The size is used twice, for the first layout in build() and for addWindow(), so both must take
// it from here or the widgets won't fit the window.
#define EDIT_WIDTH 730
#define EDIT_HEIGHT 500

// The old text is freed before the new one is copied, so the text passed in must not be the
// target's own. Null just releases the target, which is how the window's end uses it.
static void setText(char **target, const char *text) {
  if (*target) gFree(*target);
  *target = text ? gStrdup(text) : NULL;
}

// The text is also loaded before the window is added, when there is nothing to draw on yet.
static void redrawEditor(void) {
  if (scriptEdit.window.isOpen) textEditDraw(scriptEdit.editor);
}

// The row is shown counting from 1 and the column from 0: a caret at the very start reads
// "Line=0001, Row=00". The length is taken from rows[nbRows], the entry after the last row, so the
// row table must hold that end entry. Without an editor nothing is written.
void scriptEditStatus(void) {
  textEditDef *e = scriptEdit.editor;
  if (!e) return;
  char *s = scriptEdit.statusText;
  size_t size = sizeof scriptEdit.statusText;
  if (scriptEdit.confirming)
    snprintf(s, size, "Cursor : (Line=%04d, Row=%02d)  Replace ? Yes No All Cancel", e->cursorRow + 1, e->cursorCol);
  else
    snprintf(s, size, "Cursor : (Line=%04d, Row=%02d)  #lines=%d  Len=%d%s", e->cursorRow + 1, e->cursorCol, e->nbRows,
             (int)(e->rows[e->nbRows] - e->text) + 1, e->modified ? "  Modified  " : "  Not edited");
  if (scriptEdit.window.isOpen) objDraw(&scriptEdit.status);
}

static void notFound(const char *title) { modelerWarning(title, "the pattern wasn't found.", "Ok", NULL, NULL); }

/* The menu bar takes the keyboard when a menu is used, and a dialog takes
   it while open: each command gives it back to the text, whose key
   callback serves the function keys and the replace confirmation. */
static void focusEditor(void) {
  if (scriptEdit.window.isOpen) setFocus(&scriptEdit.window, scriptEdit.editor);
}

/* --- file commands --- */

static int askFileName(int save) {
  // A known name is kept, so the file box appears only while there is none. Cancelling it returns
  // 0 and leaves the name null.
  if (scriptEdit.fileName) return 1;
  const char *path = selectFileFiltered("*.zks", save);
  if (!path || !*path) return 0;
  setText(&scriptEdit.fileName, path);
  return 1;
}

int scriptEditReload(grObjDef *) {
  int named = askFileName(0);
  // Focus goes back before the test, so a cancelled file box returns the keyboard to the text as
  // well.
  focusEditor();
  if (!named) return 1;
  textEditLoad(scriptEdit.editor, scriptEdit.fileName);
  redrawEditor();
  scriptEditStatus();
  return 1;
}

int scriptEditSave(grObjDef *) {
  int named = askFileName(1);
  focusEditor();
  if (!named) return 1;
  // The modified flag falls only after a successful write. scriptEditClose() reads it again to
  // learn whether the save worked.
  if (textEditSave(scriptEdit.editor, scriptEdit.fileName)) scriptEdit.editor->modified = 0;
  scriptEditStatus();
  return 1;
}

// A modified text is written out before the script is reloaded. When the reload gives no script,
// the editor keeps the record it had.
int scriptEditCompile(grObjDef *) {
  if (scriptEdit.editor->modified) scriptEditSave(NULL);
  modelerScriptDef *fresh = modelerScriptReload(scriptEdit.script);
  if (fresh) scriptEdit.script = fresh;
  focusEditor();
  return 1;
}

// Returns 1 when the window stays and 0 once it is removed. Answer 1 is Yes and 2 is No; anything
// else keeps the window open. The editor itself is freed later, in modelerScriptEditWindow(), so
// this callback can still use it.
int scriptEditClose(grObjDef *) {
  if (scriptEdit.editor->modified) {
    int answer = modelerWarning("Exit Warning", "The file isn't saved.\n Save it?", "Yes", "No", "Cancel");
    if (answer != 1 && answer != 2) return 1;
    if (answer == 1) {
      scriptEditSave(NULL);
      if (scriptEdit.editor->modified) return 1; /* not saved: the text stays */
    }
  }
  if (scriptEdit.window.isOpen) rmWindow(scriptEdit.window.id);
  return 0;
}

/* --- edit commands --- */

static int selectAll(grObjDef *) {
  textEditDef *e = scriptEdit.editor;
  // The selection's end is the position of the text's terminating zero, so the last row is
  // included in full.
  textEditCoordDef end = textEditGetCoord(e, e->text + strlen(e->text));
  e->selStartCol = 0;
  e->selStartRow = 0;
  e->selEndCol = end.col;
  e->selEndRow = end.row;
  redrawEditor();
  focusEditor();
  return 1;
}

static int copyChosen(grObjDef *) {
  int length = 0;
  char *selected = textEditGetSelected(scriptEdit.editor, &length);
  // With nothing selected the clipboard keeps its former content.
  if (selected) setClipboard(selected, length);
  focusEditor();
  return 1;
}

static int deleteChosen(grObjDef *) {
  textEditDelSelected(scriptEdit.editor);
  redrawEditor();
  scriptEditStatus();
  focusEditor();
  return 1;
}

static int cutChosen(grObjDef *) {
  // The copy must come first, since the deletion removes the text it reads.
  copyChosen(NULL);
  return deleteChosen(NULL);
}

static int pasteChosen(grObjDef *) {
  char *text = getClipboard();
  if (text) {
    textEditAdd(scriptEdit.editor, text, 0);
    // The clipboard text is the caller's to free, here and in editMenuOpen().
    gFree(text);
  }
  redrawEditor();
  scriptEditStatus();
  focusEditor();
  return 1;
}

static int hasSelection(void) {
  int length = 0;
  return textEditGetSelected(scriptEdit.editor, &length) != NULL;
}

static int indentChosen(grObjDef *) {
  if (!hasSelection()) return 1;
  const char *answer = askString("Indent", "Nb of spaces to add or remove :", "2");
  textEditIndent(scriptEdit.editor, answer ? atoi(answer) : 0);
  redrawEditor();
  scriptEditStatus();
  focusEditor();
  return 1;
}

static int gotoChosen(grObjDef *) {
  const char *answer = askString("Goto", "Line number :", "0");
  focusEditor();
  textEditGoto(scriptEdit.editor, 0, answer ? atoi(answer) : 0);
  redrawEditor();
  scriptEditStatus();
  return 1;
}

/* --- search --- */

/* The mode of a search that goes on from the caret. */
static int nextMode(void) { return scriptEdit.area == 3 ? 4 : 1; }

int scriptEditFind(grObjDef *) {
  // Preset because findWindow() returns without setting the area when its dialog is already open.
  int area = 1;
  char *text = findWindow(scriptEdit.editor, &area);
  focusEditor();
  scriptEdit.area = area;
  if (scriptEdit.searchText) gFree(scriptEdit.searchText);
  // The dialog's copy is taken over without another copy. After a cancel this is null, and Find
  // next then does nothing.
  scriptEdit.searchText = text;
  if (!text) return 1;
  // The first search takes the area code itself as its mode; later ones take nextMode(). "All
  // file" (2) thus goes on with mode 1, while "Selected Area" (3) goes on with mode 4.
  if (textEditFind(scriptEdit.editor, text, area).found)
    redrawEditor();
  else
    notFound("Find");
  scriptEditStatus();
  return 1;
}

int scriptEditFindNext(grObjDef *) {
  focusEditor();
  if (!scriptEdit.searchText) return 1;
  if (textEditFind(scriptEdit.editor, scriptEdit.searchText, nextMode()).found)
    redrawEditor();
  else
    notFound("Find");
  scriptEditStatus();
  return 1;
}

// Puts back the editor state 2 that is set at opening; scriptEditReplace() holds it at 0 while the
// question stands.
static void leaveConfirmation(void) {
  scriptEdit.confirming = 0;
  scriptEdit.editor->editState = 2;
}

int scriptEditReplace(grObjDef *) {
  int area = 1;
  char *search = NULL, *replacement = NULL;
  replaceWindow(scriptEdit.editor, &area, &search, &replacement);
  focusEditor();
  scriptEdit.area = area;
  if (scriptEdit.searchText) gFree(scriptEdit.searchText);
  if (scriptEdit.replaceText) gFree(scriptEdit.replaceText);
  scriptEdit.searchText = search;
  scriptEdit.replaceText = replacement;
  if (!search) return 1;
  // The match is kept in the record because the replacement happens later, when a key arrives
  // through editorKey() and scriptEditConfirmKey().
  scriptEdit.lastFound = textEditFind(scriptEdit.editor, search, area);
  if (!scriptEdit.lastFound.found) {
    notFound("Replace");
    scriptEditStatus();
    return 1;
  }
  // From here the status line shows the question, and the command returns without waiting for the
  // answer.
  scriptEdit.confirming = 1;
  scriptEdit.editor->editState = 0;
  redrawEditor();
  scriptEditStatus();
  return 1;
}

/* Replaces the current match; the next search starts at the caret, which
   stands after the inserted text, so a replacement holding the pattern is
   never searched again. */
static void replaceCurrent(void) {
  textEditReplace(scriptEdit.editor, scriptEdit.lastFound, scriptEdit.replaceText, scriptEdit.area);
}

static int findNextMatch(void) {
  scriptEdit.lastFound = textEditFind(scriptEdit.editor, scriptEdit.searchText, nextMode());
  return scriptEdit.lastFound.found;
}

// Works on the match in lastFound, which is valid whenever confirming is set: each answer either
// finds another match or ends the confirmation.
void scriptEditConfirmKey(int key) {
  if (!scriptEdit.confirming) return;
  switch (key) {
    case 'y':
    case 'Y':
      replaceCurrent();
      if (!findNextMatch()) leaveConfirmation();
      break;
    case 'n':
    case 'N':
      if (!findNextMatch()) leaveConfirmation();
      break;
    case 'a':
    case 'A':
      // The current match is already found, so it is replaced before the next search. With three
      // matches the loop replaces three times, and the third search that follows finds nothing and
      // ends it.
      do replaceCurrent();
      while (findNextMatch());
      leaveConfirmation();
      break;
    case 'c':
    case 'C': leaveConfirmation(); break;
    // Other keys leave the question open and need no redraw.
    default: return;
  }
  redrawEditor();
  scriptEditStatus();
}

/* --- keys and menus --- */

static void editorKey(textEditDef *, int key) {
  // The codes count from F1, so grKeyF1 + 1 is F2, as the menu texts say. Keys not listed go to
  // the confirmation, which ignores them unless a replace is waiting.
  switch (key) {
    case grKeyF1 + 1: scriptEditSave(NULL); return;
    case grKeyF1 + 2: scriptEditReload(NULL); return;
    case grKeyF1 + 4: scriptEditFind(NULL); return;
    case grKeyF1 + 5: scriptEditFindNext(NULL); return;
    case grKeyF1 + 6: scriptEditReplace(NULL); return;
    case grKeyF1 + 7: gotoChosen(NULL); return;
    default: scriptEditConfirmKey(key); return;
  }
}

static int editorChanged(grObjDef *) {
  scriptEditStatus();
  return 1;
}

/* Cut, Copy, Delete and Indent need a selection, Past a clipboard text. */
static void editMenuOpen(menuDef *menu) {
  int selected = hasSelection();
  char *clip = getClipboard();
  // These are positions in editItems with the separators at 1 and 6 counted, and Past is 4. Adding
  // or moving an item there means changing them here.
  int kinds[] = {2, 3, 5, 7};
  for (int i : kinds) menu->items[i].kind = selected ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  menu->items[4].kind = clip && *clip ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  if (clip) gFree(clip);
}

static void fillMenu(menuDef *menu, const char *title, int x, const menuItemDef *items, int count) {
  *menu = menuDef();
  menu->type = grMenu;
  menu->owner = &scriptEdit.window;
  menu->title = title;
  menu->x = x;
  menu->y = 5;
  menu->width = 70;
  menu->height = 20;
  menu->openSub = -1;
  // The items are copied, so editMenuOpen() can disable entries without touching the constant
  // tables. The count must not exceed the room in menu->items.
  for (int i = 0; i < count; i++) menu->items[i] = items[i];
  menu->nbItems = count;
}

#define ITEM(text, callback) \
  { text, MENU_ITEM_NORMAL, callback, NULL, NULL }
#define SEPARATOR \
  { NULL, MENU_ITEM_NORMAL, NULL, NULL, NULL }
static const menuItemDef fileItems[] = {
    ITEM("Compile", scriptEditCompile),          SEPARATOR, ITEM("Reload         <F3>", scriptEditReload),
    ITEM("Save           <F2>", scriptEditSave), SEPARATOR, ITEM("Close     <Ctrl-Esc>", scriptEditClose)};
static const menuItemDef editItems[] = {ITEM("Select all file", selectAll),
                                        SEPARATOR,
                                        ITEM("Cut      <Ctrl-x>", cutChosen),
                                        ITEM("Copy     <Ctrl-c>", copyChosen),
                                        ITEM("Past     <Ctrl-v>", pasteChosen),
                                        ITEM("Delete", deleteChosen),
                                        SEPARATOR,
                                        ITEM("Indent...", indentChosen)};
static const menuItemDef searchItems[] = {
    ITEM("Find...       <F5>", scriptEditFind), ITEM("Find next     <F6>", scriptEditFindNext),
    ITEM("Replace...    <F7>", scriptEditReplace), ITEM("Goto line...  <F8>", gotoChosen)};
#undef ITEM
#undef SEPARATOR

/* The status line along the bottom, the editor down to 10 pixels above it. */
static void layout(int width, int height) {
  // The status line is placed first because the editor's height depends on it. With a height of
  // 500, an input height of 20 and the editor at y 25, the status line is at 479 and the editor is
  // 479 - 10 - 25 = 444 high.
  int input = inputHeight();
  scriptEdit.status.x = 0;
  scriptEdit.status.width = width - 1;
  scriptEdit.status.height = input;
  scriptEdit.status.y = height - input - 1;
  textEditDef *e = scriptEdit.editor;
  e->width = width - 10;
  e->height = scriptEdit.status.y - 10 - e->y;
}

static void resized(int width, int height) { layout(width, height); }

/* The platform has closed the window already: a modified text can still
   be saved, but no longer kept open. */
static void closeRequested(grWindowDef *) {
  if (scriptEdit.editor->modified &&
      modelerWarning("Exit Warning", "The file isn't saved.\n Save it?", "Yes", "No", NULL) == 1)
    scriptEditSave(NULL);
}

static void build(void) {
  grWindowDef *win = &scriptEdit.window;
  *win = grWindowDef();
  // Each menu is 70 wide with a gap of 5, which gives the x positions 5, 80 and 155.
  fillMenu(&scriptEdit.file, "File", 5, fileItems, (int)(sizeof fileItems / sizeof fileItems[0]));
  fillMenu(&scriptEdit.edit, "Edit", 80, editItems, (int)(sizeof editItems / sizeof editItems[0]));
  scriptEdit.edit.openCallback = editMenuOpen;
  fillMenu(&scriptEdit.search, "Search", 155, searchItems, (int)(sizeof searchItems / sizeof searchItems[0]));
  scriptEdit.bar = menuBarDef();
  scriptEdit.bar.type = grMenuBar;
  scriptEdit.bar.owner = win;
  scriptEdit.bar.x = 5;
  scriptEdit.bar.y = 0;
  scriptEdit.bar.width = 725;
  scriptEdit.bar.height = lineHeight + 6;
  scriptEdit.bar.spacing = 5;
  menuBarAdd(&scriptEdit.bar, &scriptEdit.file);
  menuBarAdd(&scriptEdit.bar, &scriptEdit.edit);
  menuBarAdd(&scriptEdit.bar, &scriptEdit.search);
  grObjDef head = grObjDef();
  head.owner = win;
  head.x = 5;
  head.y = scriptEdit.bar.y + scriptEdit.bar.height + 5;
  head.resize = 2;
  scriptEdit.editor = makeTextEdit(&head, NULL);
  scriptEdit.editor->callback = editorChanged;
  scriptEdit.editor->charFunc = editorKey;
  scriptEdit.status = stateBarDef();
  scriptEdit.status.type = grStateBar;
  scriptEdit.status.owner = win;
  scriptEdit.status.resize = 5;
  scriptEdit.statusText[0] = 0;
  // The status line points at the record's own buffer, so scriptEditStatus() only has to rewrite
  // the buffer and draw.
  scriptEdit.status.text = scriptEdit.statusText;
  // Needs the editor to exist with its y set, as its height is worked out from that.
  layout(EDIT_WIDTH, EDIT_HEIGHT);
  addObject(win, &scriptEdit.bar);
  addObject(win, scriptEdit.editor);
  addObject(win, &scriptEdit.status);
  win->resizeFn = resized;
  win->closeFn = closeRequested;
}

void modelerScriptEditWindow(modelerScriptDef *script) {
  // A second opening is refused, since it would overwrite the static record the open window is
  // using.
  if (!script || scriptEdit.window.isOpen) return;
  build();
  scriptEdit.script = script;
  setText(&scriptEdit.fileName, script->path);
  scriptEdit.area = 1;
  scriptEdit.confirming = 0;
  // The file name is set just before, so a script with a path loads without a file box.
  scriptEditReload(NULL);
  scriptEdit.editor->editState = 2;
  if (addWindow(&scriptEdit.window, 4, 4, "Edit", EDIT_WIDTH, EDIT_HEIGHT)) {
    setFocus(&scriptEdit.window, scriptEdit.editor);
    scriptEditStatus();
    // Returns after the window has closed. If the window could not be added the loop is skipped,
    // but the release below still runs.
    mainBlockLoop();
  }
  menuBarRemoveAll(&scriptEdit.bar);
  // The window is cleaned while the editor, one of its objects, still exists; the editor is freed
  // next and its pointer cleared.
  cleanWindow(&scriptEdit.window);
  freeTextEdit(scriptEdit.editor);
  scriptEdit.editor = NULL;
  setText(&scriptEdit.fileName, NULL);
  setText(&scriptEdit.searchText, NULL);
  setText(&scriptEdit.replaceText, NULL);
  scriptEdit.script = NULL;
}
