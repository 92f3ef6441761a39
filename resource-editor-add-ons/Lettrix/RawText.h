// The two conversions between a resource's raw bytes and the editable text
// of the string editors: bytes that cannot be shown as themselves become
// escape sequences starting with a backslash, and back.
//
// Both read only what they are given (length bytes; the text up to its
// NUL) and write only the counted characters. Callers measure with a null
// out, allocate, then convert.
#pragma once

#include <SupportDefs.h>

// Bytes written as a backslash and one letter (the backslash itself as
// two backslashes), in both directions.
struct RawTextEscape {
  uint8 byte;
  char letter;
};
extern const RawTextEscape kRawTextEscapes[6];

// The characters for the bytes, written to out unless it is null (no NUL
// is added). Printable ASCII but the backslash, a line feed or tab (when
// escapeLineBreaks is false), a NUL as the very last byte, and complete
// two- and three-byte UTF-8 sequences stay themselves; the table's bytes
// become a backslash and their letter; every other byte "\xHH" (upper
// case). -1 when the data is 512 MiB or longer (the count would not fit).
int32 ExpandRawText(char* out, const void* data, uint32 length, bool escapeLineBreaks);

// The bytes for the NUL-terminated text, its terminating NUL included (so
// at least 1), written to out unless it is null. A backslash and a table
// letter give its byte; "\x" takes up to two hex digits (either case; a
// non-digit in a digit's place counts as 0); a backslash before any other
// character gives that character. A text ending after the backslash or
// the x gives 0, after one digit that digit's value. A null text gives 1.
int32 ContractRawText(void* out, const char* text);
