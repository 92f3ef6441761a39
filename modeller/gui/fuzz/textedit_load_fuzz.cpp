// A file of any content loaded into the script editor's text editor (on the
// port in memory): a refused file leaves the text as it was; a loaded one
// breaks into rows that cover it exactly, saves to a file that loads back
// to the same text, and takes the goto, find and indent operations and
// editing keys (picked by the text's first bytes) with its rows whole.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fakeport.h"
#include "gr_edit.h"
#include "kindtable.h"
#include "zkevents.h"

namespace {

/* A file of this process's own: in TMPDIR, else on the memory file system
   when there is one (each run saves and syncs). */
std::string scratch(const char *name) {
  const char *tmp = getenv("TMPDIR");
  struct stat shm;
  const char *base = tmp ? tmp : stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
  return std::string(base) + "/textedit-fuzz-" + std::to_string(getpid()) + "-" + name;
}

void rowsCoverTheText(const textEditDef *e) {
  if (e->nbRows < 1 || e->rows[0] != e->text || *e->rows[e->nbRows] != 0) __builtin_trap();
  for (int r = 0; r < e->nbRows; r++)
    if (e->rows[r + 1] < e->rows[r]) __builtin_trap();
  if ((int)strlen(e->text) >= e->textSize) __builtin_trap();
}

/* The keys the text's first bytes pick from. */
const int kKeys[] = {grKeyRight,  grKeyLeft, grKeyUp, grKeyDown, grKeyPageUp, grKeyPageDown, grKeyHome,     grKeyEnd,
                     grKeyDelete, 8,         'x',     13,        grKeyCut,    grKeyPaste,    grKeyKillLine, grKeyCopy};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ScopedKinds kinds;
  static grWindowDef window{};
  static int id = 0;
  static textEditDef *editor = [] {
    fakePortReset();
    kinds.install({grTextEdit, grVScroll});
    grObjDef head{};
    head.x = 10;
    head.y = 10;
    head.width = 24 + 41 * 7;
    head.height = 6 + 6 * 17;
    head.owner = &window;
    textEditDef *made = makeTextEdit(&head, "before");
    addObject(&window, made);
    id = addWindow(&window, 4, 4, "edit", 400, 200);
    /* A click makes it active: keys then reach it. */
    mainEvent(id, grEvButtonDown, 15, 15, 0);
    mainEvent(id, grEvButtonUp, 15, 15, 0);
    return made;
  }();
  static const std::string input = scratch("in.zks"), output = scratch("out.zks");
  static char inputPath[4096];
  if (!inputPath[0]) {
    snprintf(inputPath, sizeof inputPath, "%s", input.c_str());
    atexit([] { unlink(inputPath); });
  }
  fakeLog.clear();
  textEditSetContent(editor, "before");

  FILE *file = fopen(input.c_str(), "wb");
  if (!file) abort();
  if (size && fwrite(data, 1, size, file) != size) abort();
  fclose(file);
  if (!textEditLoad(editor, input.c_str())) {
    if (strcmp(editor->text, "before") != 0) __builtin_trap();
    return 0;
  }
  rowsCoverTheText(editor);
  const std::string loaded = editor->text;
  if (loaded.find('\r') != std::string::npos || loaded.find('\t') != std::string::npos) __builtin_trap();

  textEditGoto(editor, 0, editor->nbRows - 1);
  textEditMoveToPtr(editor, editor->text + loaded.size());
  textEditFind(editor, "  ", 2);
  textEditGetCoord(editor, editor->text + loaded.size() / 2);
  textEditDraw(editor);
  if (!textEditSave(editor, output.c_str())) abort();
  if (!textEditLoad(editor, output.c_str()) || loaded != editor->text) __builtin_trap();

  editor->selStartCol = 0;
  editor->selStartRow = 0;
  editor->selEndCol = 0;
  editor->selEndRow = editor->nbRows - 1;
  textEditIndent(editor, 2);
  textEditIndent(editor, -4);
  rowsCoverTheText(editor);
  for (size_t k = 0; k < size && k < 24; k++) {
    const int key = kKeys[data[k] % (sizeof kKeys / sizeof kKeys[0])];
    if (data[k] & 0x80) fakeHeldKeys.insert(grKeyLeftShift);
    mainEvent(id, grEvKey, 0, 0, key);
    fakeHeldKeys.clear();
    rowsCoverTheText(editor);
  }
  unlink(output.c_str());
  unlink(textEditBackupName(output.c_str()));
  return 0;
}
