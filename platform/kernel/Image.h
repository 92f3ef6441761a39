// Images: add-ons loaded into the running program (shared objects through
// the dynamic loader) and programs started as new teams (processes).
//
// load_add_on maps the shared object at an absolute path and runs its
// initialisers; a loaded add-on is never unloaded (its code may still run
// on some thread), and loading the same file again gives a new id for the
// same mapping. Failures: B_BAD_VALUE (null or relative path),
// B_ENTRY_NOT_FOUND (no such file), B_NOT_AN_EXECUTABLE (the loader
// refuses the file: not a shared object of this machine, missing
// libraries or symbols); the loader's reason goes to standard error.
//
// get_image_symbol finds an exported symbol of a loaded add-on:
// B_BAD_IMAGE_ID for an id load_add_on did not give, B_BAD_VALUE for a
// null name or location, B_MISSING_SYMBOL when the add-on does not export
// the name. The symbol type is accepted for the platform's sake; the
// loader does not tell text from data.
//
// load_image prepares a program for a new team: argv[0] is the program's
// path (used as given, never looked up in PATH), argv the team's argument
// vector and envp its environment (both copied, so the caller may free
// them at once). It returns the id of a kernel thread that has not run yet:
// resume_thread starts the program (the thread spawns the process and
// waits for it), and wait_for_thread gives the program's exit status (128 +
// the signal when a signal ended it, negative when the process could not be
// started). Failures before that: B_BAD_VALUE (argc < 1, null vectors),
// B_ENTRY_NOT_FOUND (no such file), B_NOT_AN_EXECUTABLE (not a regular
// file this user may execute), B_NO_MORE_THREADS. A thread that is never
// resumed keeps its copies and never starts the program.
//
// All three are thread-safe.
#pragma once

#include <OS.h>

// The platform's symbol types.
enum { B_SYMBOL_TYPE_DATA = 0x1, B_SYMBOL_TYPE_TEXT = 0x2, B_SYMBOL_TYPE_ANY = 0x5 };

image_id load_add_on(const char* path);
status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** location);
thread_id load_image(int32 argc, const char** argv, const char** envp);
