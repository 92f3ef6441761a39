// The shell lines the run tool builds: the folder and each file path are
// single-quoted for the shell, the typed command is not (running it is the
// tool's job).
#pragma once

#include <string>
#include <vector>

namespace run {

// `text` with every "'" written as "'\''" and quotes around it.
std::string ShellQuoted(const std::string& text);

// One line per file of `files`; without a file list (null) one line:
// "cd 'FOLDER' && COMMAND", with every "$FILE" of the command replaced in
// one left-to-right pass by the file's quoted path (an inserted path is
// never scanned again). The "&&" keeps the command from running anywhere
// else when the folder cannot be entered.
std::vector<std::string> RunLines(const std::string& folder, const std::string& command,
                                  const std::vector<std::string>* files);

}  // namespace run
