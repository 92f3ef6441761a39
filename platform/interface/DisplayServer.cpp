// The display server the window kit talks to, as the server installed it.
#include <DisplayServer.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>

namespace {

std::atomic<interface_kit::DisplayServer* (*)()> gStarter{nullptr};

}  // namespace

bool interface_kit::InstallDisplayServer(DisplayServer* (*starter)()) {
  gStarter.store(starter);
  return true;
}

bool interface_kit::display_usable() { return display_server()->Usable(); }

interface_kit::DisplayServer* interface_kit::display_server() {
  DisplayServer* (*starter)() = gStarter.load();
  if (starter == nullptr) {
    fprintf(stderr, "no display server: this program makes windows without platform/server\n");
    abort();
  }
  return starter();
}
