// The installer's alert functions over a replaceable sink.
#include "Alerts.h"

#include <String.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

// Sends errors, fatal errors and questions through one function pointer, which SetAlertSink swaps.
// Only the answer 0 makes askContinue true, so the default sink's 1 cancels.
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

std::string FormatText(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  // The first pass only measures, but it uses up args, so the second pass needs the copy. A
  // negative length (a formatting error) gives an empty text.
  const int length = vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? (size_t)length : 0, '\0');
  if (length > 0) vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

void FormatAlertText(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  utf8_vformat(buffer, size, format, args);
  va_end(args);
}
