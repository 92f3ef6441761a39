// The porting layer's modal alert.
#pragma once

// Shows an alert titled "Ombrixdes alert" with the text and up to three
// button labels (null for none), waits on the calling thread and returns
// the index of the button chosen, or -1 when the alert cannot be made.
int QV_Alert(const char* text, const char* button1, const char* button2, const char* button3);
