// The maze game's one way to report a fatal error, and the reporter names
// that open every message ("PelkWindow $ Cannot ...").
#pragma once

#include <typeinfo>

// What the game does with a fatal error. The application installs one that
// prints to standard error, shows the stop alert and quits; tests install
// one that records the text. Without a handler the text goes to stderr.
typedef void (*FatalHandler)(const char* text);
void SetFatalHandler(FatalHandler handler);

// Formats the text (printf style, bounded to 2048 bytes) and hands it to the
// handler. Never returns an error; callers unwind on their own afterwards.
void DisplayFatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of the last fatal error, empty when none happened since the
// last ClearFatalError; kept for the quit path and the tests.
const char* LastFatalError();
void ClearFatalError();

// The readable name of a type as the run-time type information spells it
// ("BitmapGrabber"); pointer valid for the whole run.
const char* TypeName(const std::type_info& type);
