// Fuzzes the help table "Pelk Help": any bytes as the table, whose pages the
// about window lays out and turns through, forwards past the last page and
// back past the first.
#include "AboutWindow.h"

#include <fuzzinput.h>

#include <stdio.h>
#include <stdlib.h>

#include <Message.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SUITE_BACKEND", "headless", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  const char* path = fuzzinput::ScratchFile(0);
  FILE* file = fopen(path, "wb");
  if (file == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, file) != size) abort();
  fclose(file);
  BResources pages;
  LoadHelpTable(path, &pages);
  const int16 count = CountHelpPages(pages);
  PelkAboutWindow* window = new PelkAboutWindow(BPoint(0, 0), 0, count, path, BMessenger());
  if (!window->Lock()) abort();
  BMessage next('nexH'), previous('preH');
  for (int i = 0; i <= count && i < 64; i++) window->DispatchMessage(&next, window);
  if (count > 0 && count < 64 && window->Page() != 1 % count) abort();
  for (int i = 0; i <= count && i < 64; i++) window->DispatchMessage(&previous, window);
  if (window->PageText() == nullptr) abort();
  window->Quit();
  return 0;
}
