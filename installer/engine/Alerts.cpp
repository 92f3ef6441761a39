// The installer's alert functions over a replaceable sink.
#include "Alerts.h"

#include <stdio.h>

static int32 StderrSink(AlertKind kind, const char* text) {
  fprintf(stderr, "%s: %s\n", kind == kAlertFatal ? "fatal" : "installer", text);
  return kind == kAlertQuestion ? 1 : 0;
}

static AlertSink sSink = StderrSink;

AlertSink SetAlertSink(AlertSink sink) {
  AlertSink old = sSink;
  sSink = sink != nullptr ? sink : StderrSink;
  return old;
}

int32 doError(const char* text) {
  sSink(kAlertError, text);
  return 0;
}

void doFatal(const char* text) { sSink(kAlertFatal, text); }

bool askContinue(const char* text) { return sSink(kAlertQuestion, text) == 0; }
