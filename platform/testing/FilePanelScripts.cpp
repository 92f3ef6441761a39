// Answering file panels from tests through the panel's script seam.
#include "FilePanelScripts.h"

#include <FilePanel.h>

namespace test_kit {

// Turns a test's choice into a FilePanelAnswer and hands it to the interface kit. Paths become
// refs first, so a path that gives no ref returns false before anything is handed over, even if
// earlier paths resolved. Cancelling needs no path and sets only a flag.
bool AnswerFilePanel(const std::vector<std::string>& paths) {
  interface_kit::FilePanelAnswer answer;
  for (const std::string& path : paths) {
    entry_ref ref;
    if (get_ref_for_path(path.c_str(), &ref) != B_OK) return false;
    answer.refs.push_back(ref);
  }
  interface_kit::AnswerFilePanel(answer);
  return true;
}

bool AnswerSavePanel(const char* folder, const char* name) {
  interface_kit::FilePanelAnswer answer;
  if (get_ref_for_path(folder, &answer.directory) != B_OK) return false;
  answer.name = name;
  interface_kit::AnswerFilePanel(answer);
  return true;
}

void CancelFilePanel() {
  interface_kit::FilePanelAnswer answer;
  answer.cancel = true;
  interface_kit::AnswerFilePanel(answer);
}

std::vector<std::string> ShownFilePanels() { return interface_kit::ShownFilePanels(); }

}  // namespace test_kit
