// Answering file panels from tests: the user's choice in the panel shown
// last, or in the next one shown when none is shown now.
#pragma once

#include <Entry.h>

#include <string>
#include <vector>

namespace test_kit {

// An open panel chooses these entries (paths, mapped like any path given
// in); false when one of them has no ref (its folder is missing).
bool AnswerFilePanel(const std::vector<std::string>& paths);
// A save panel saves under `name` in the folder `folder`.
bool AnswerSavePanel(const char* folder, const char* name);
// The panel is dismissed (B_CANCEL).
void CancelFilePanel();
// The titles of the panels shown now, oldest first.
std::vector<std::string> ShownFilePanels();

}  // namespace test_kit
