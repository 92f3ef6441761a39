// The file manager's small helpers: its own number texts, size texts, the
// volume of a mount point, the one-button alert and the process-wide flag
// for case-sensitive name sorting.
//
// Text outputs go to buffers the caller sizes (12 bytes hold any int, 21
// any long or size text); nothing here allocates text. In namespace fm
// because the program's own `atoi` differs from the C library's.
#pragma once

#include <Alert.h>
#include <SupportDefs.h>

class BVolume;

namespace fm {

// Decimal text of the value ("-42").
void itoa(int value, char* out);
void ltoa(long value, char* out);
// Reverses the text in place.
void reverse(char* text);
// The value of the leading decimal digits: no blank skipped, no sign, 0 for
// a text that begins otherwise; wraps at 32 bits.
int atoi(const char* text);
// The value with `decimals` digits after the point, truncated ("12.9").
void ftoa(float value, int decimals, char* out);
// "1024 Bytes", "1 K", "1024 K", "1 M", "4 G": truncated, one blank before
// the unit.
void GetSizeString(int64 bytes, char* out);
// The volume mounted at the path ("/boot" is the boot volume), or null. The
// caller owns it.
BVolume* GetVolume(const char* path);
// An alert titled "foo" with the text and one "OK" button; returns when it
// is dismissed.
void MsgBox(const char* text, alert_type type = B_INFO_ALERT);
// Names sort case-sensitively (false until the settings are first read).
bool GetbCaseSensitiveSort();
void SetbCaseSensitiveSort(bool on);

}  // namespace fm
