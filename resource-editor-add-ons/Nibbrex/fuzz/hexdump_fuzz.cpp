// Fuzzes the hex dump editor: any bytes as the item, then edits taken from
// the input (selections, keys, hex digits, deletions, moves of the
// selection, points turned into offsets) with the dump drawn after each.
// The selection stays within the data and the item holds what the editor
// shows.
#include <HexDumpAddon.h>
#include <HexDumpFullEditor.h>
#include <HexDumpView.h>
#include <HostWindow.h>

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SUITE_BACKEND", "headless", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  // The first byte counts the edits, three bytes each; the rest is the item.
  const size_t edits = data[0] % 32;
  const size_t script = 1 + 3 * edits;
  if (size < script) return 0;
  BResourceCollection collection;
  const BResourceHandle item = collection.Load('BITS', 1, "bits", data + script, size - script);
  ResourceAddonLoader loader(&collection);
  loader.Adopt(new HexDumpAddon(BResourceAddonArgs(&collection)));
  ResourceHostWindow* window = new ResourceHostWindow(&collection, &loader, "hex dump");
  if (!window->Lock()) abort();
  window->ShowItem(item);
  HexDumpFullEditor* editor = dynamic_cast<HexDumpFullEditor*>(window->FullEditor());
  HexDumpView* view = editor != nullptr ? editor->DumpView() : nullptr;
  if (view == nullptr) abort();
  for (size_t i = 0; i < edits; i++) {
    const uint8* edit = data + 1 + 3 * i;
    const uint32 limit = editor->Size() + 3;
    switch (edit[0] % 8) {
      case 0:
        view->Select(edit[1] % limit, edit[2] % limit);
        break;
      case 1: {
        const char key[2] = {(char)edit[1], 0};
        view->KeyDown(key, 1);
        break;
      }
      case 2:
        view->InsertHexDigit(edit[1] & 15, "typing");
        break;
      case 3:
        view->Delete("delete");
        break;
      case 4:
        view->BumpSelectionBy((int8)edit[1], edit[2] & 1, edit[2] & 2);
        break;
      case 5:
        view->Insert(reinterpret_cast<const char*>(edit + 1), 2, "typing");
        break;
      case 6:
        view->PointToOffset(BPoint(edit[1] * 3.f, edit[2] * 2.f), edit[1] & 1);
        break;
      default: {
        const char key[4] = {(char)B_FUNCTION_KEY, (char)edit[1], (char)edit[2], 0};
        view->KeyDown(key, 3);
        break;
      }
    }
    view->Draw(view->Bounds());
    uint32 start = 0, end = 0;
    view->GetSelection(&start, &end);
    if (start > end || end > editor->Size()) abort();
  }
  window->Quit();
  return 0;
}
