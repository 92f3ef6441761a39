// The installer's alert functions as the engine calls them: one-button
// errors, fatal errors and Continue/Cancel questions. They go to a sink
// that the application replaces with its modal alerts; the default sink
// writes to standard error and answers questions with Cancel. Tests
// install a recording sink (not thread-safe: set it before an install).
#pragma once

#include <SupportDefs.h>

#include <stdarg.h>
#include <stddef.h>

#include <string>

enum AlertKind { kAlertError = 0, kAlertFatal = 1, kAlertQuestion = 2 };

// Answers: 0 is the first button (OK, Continue), 1 the second (Cancel).
typedef int32 (*AlertSink)(AlertKind kind, const char* text);

// Replaces the sink; null restores the default. Returns the previous sink.
AlertSink SetAlertSink(AlertSink sink);

// The installer's one-button alert; returns 0.
int32 doError(const char* text);
// An error after which the program cannot go on; the caller unwinds.
void doFatal(const char* text);
// A Continue/Cancel question: true for Continue.
bool askContinue(const char* text);
// The text printf would make of `format` and `args`, whole however long.
std::string FormatText(const char* format, va_list args);
// Fills `buffer` (of `size` bytes, at least 1) as snprintf does, but a text
// too long is cut at a character boundary, never inside a UTF-8 sequence.
void FormatAlertText(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
