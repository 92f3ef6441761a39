// Typing into a number input of a tool panel: its text replaced by what is
// typed, then committed as Enter commits it (held within the input's range,
// then handed to the panel's callback).
#pragma once

#include <stdio.h>

#include "grinput.h"

template <typename Input>
inline void commitTyped(Input *input, const char *typed) {
  snprintf(input->text, sizeof input->text, "%s", typed);
  ffvalInputCommit(input);
}
