// The porting layer's modal alert over BAlert.
#include "QVAlert.h"

#include <Alert.h>
#include <DisplayServer.h>

#include <stdio.h>

#include <new>

int QV_Alert(const char* text, const char* button1, const char* button2, const char* button3) {
  // Nobody could answer an alert no display shows: the text goes to
  // standard error, and no button is chosen.
  if (!interface_kit::display_usable()) {
    fprintf(stderr, "Vrellix: no display to show this on: %s\n", text);
    return -1;
  }
  BAlert* alert;
  try {
    alert = new BAlert("Ombrixdes alert", text, button1, button2, button3, B_WIDTH_AS_USUAL,
                       B_INFO_ALERT);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return (int)alert->Go();
}
