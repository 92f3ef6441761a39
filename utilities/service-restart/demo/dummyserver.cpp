// A stand-in service for the restart tools' demo: a suite program under the
// signature of one service of the table that runs until it is told to end.
//
// Usage: sorvix-dummy-server SERVICE [LABEL...]
// SERVICE is a server's number (1..10), "tracker" or "deskbar"; the labels
// only show in the process list (the demo's input server carries the name
// the input wait looks for). Ends, leaving the registry, on SIGTERM, SIGINT
// or SIGHUP; exit status 2 for a bad service.
#include "services.h"

#include <Application.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

using namespace sorvix;

namespace {

Service ServiceOf(const char* word) {
  if (strcmp(word, "tracker") == 0) return kTracker;
  if (strcmp(word, "deskbar") == 0) return kDeskbar;
  char* end = nullptr;
  const long number = strtol(word, &end, 10);
  if (end == word || *end != 0 || number < 1 || number > kServerCount) return kServiceCount;
  return ServerByNumber((int32)number);
}

}  // namespace

int main(int argc, char** argv) {
  const Service service = argc >= 2 ? ServiceOf(argv[1]) : kServiceCount;
  if (service == kServiceCount) {
    fprintf(stderr, "usage: sorvix-dummy-server 1..10|tracker|deskbar [label...]\n");
    return 2;
  }
  // The ending signals are taken here, before any thread exists, so that
  // the application leaves the registry on its way out.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  BApplication app(kServices[service].signature);
  int received = 0;
  sigwait(&ending, &received);
  return 0;
}
