// Fuzz target: BTextView::UnflattenRunArray on arbitrary bytes, and the
// array it accepts flattened again, read back and applied to a text view.
#include <TextView.h>

#include <stdlib.h>
#include <string.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  int32 length = (int32)size;
  text_run_array* runs = BTextView::UnflattenRunArray(data, &length);
  if (runs == nullptr) return 0;
  if (length != (int32)size) abort();
  int32 flatSize = 0;
  void* flat = BTextView::FlattenRunArray(runs, &flatSize);
  int32 again = flatSize;
  text_run_array* back = BTextView::UnflattenRunArray(flat, &again);
  if (back == nullptr || back->count != runs->count) abort();
  BTextView view(BRect(0, 0, 99, 49), "v", BRect(0, 0, 99, 49), B_FOLLOW_NONE);
  view.SetStylable(true);
  const std::string text(64, 'x');
  view.SetText(text.c_str(), (int32)text.size(), runs);
  view.Delete(3, 40);
  text_run_array* read = view.RunArray(0, view.TextLength());
  BTextView::FreeRunArray(read);
  BTextView::FreeRunArray(back);
  free(flat);
  BTextView::FreeRunArray(runs);
  return 0;
}
