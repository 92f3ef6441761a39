// Hostile files in the viewer: the text it would show and the image view
// it would build, in every scale mode, from whatever bytes the file holds.
// The text never exceeds its cap plus the note; a kept image is within the
// pixel limit; every scale stays positive and finite.
#include <Bitmap.h>

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "TImageView.h"
#include "ViewerWindow.h"

namespace {

// The one file every input is written to, removed at exit.
char path[] = "/tmp/viewer-fuzz-XXXXXX";

int OpenFile() {
  const int fd = mkstemp(path);
  if (fd < 0) abort();
  atexit([] { unlink(path); });
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = OpenFile();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) abort();

  const std::string text = ViewerWindow::LoadText(path);
  if (text.size() > size_t(kLargestViewedText) + strlen(kTextCutNote)) abort();
  if (size <= size_t(kLargestViewedText) && text != std::string((const char*)data, size)) abort();

  TImageView view(BRect(0, 20, 200, 200), path, 0.0f, TImageView::kFixedScale);
  if (const BBitmap* bitmap = view.Bitmap()) {
    const BRect bounds = bitmap->Bounds();
    if (uint64(bounds.IntegerWidth() + 1) * uint64(bounds.IntegerHeight() + 1) >
        kLargestViewedPixels)
      abort();
  }
  for (long mode : {2L, 1L, 3L, 0L}) {  // fit, stretch, refused, fixed
    view.SetImageScale(0.0f, mode);
    if (!(view.Scale() > 0) || !isfinite(view.Scale())) abort();
    float width = 0, height = 0;
    view.GetMaxSize(&width, &height);
  }
  return 0;
}
