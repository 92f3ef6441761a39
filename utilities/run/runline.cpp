// Building the run tool's shell lines.
#include "runline.h"

namespace run {
namespace {

const char kFileWord[] = "$FILE";
// The array's size includes its terminating null, so 6 - 1 = 5.
constexpr size_t kFileWordLength = sizeof kFileWord - 1;

std::string CdPrefix(const std::string& folder) { return "cd " + ShellQuoted(folder) + " && "; }

}  // namespace

// Between single quotes the shell takes all but the quote itself literally. Empty text becomes '',
// which is still one word.
std::string ShellQuoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::vector<std::string> RunLines(const std::string& folder, const std::string& command,
                                  const std::vector<std::string>* files) {
  const std::string prefix = CdPrefix(folder);
  std::vector<std::string> lines;
  // Null differs from an empty list: null gives one line with "$FILE" left to the shell, an empty
  // list gives no lines.
  if (files == nullptr) {
    lines.push_back(prefix + command);
    return lines;
  }
  lines.reserve(files->size());
  for (const std::string& file : *files) {
    const std::string quoted = ShellQuoted(file);
    std::string line = prefix;
    size_t from = 0;
    for (size_t at = command.find(kFileWord); at != std::string::npos;
         at = command.find(kFileWord, from)) {
      line.append(command, from, at - from);
      line += quoted;
      from = at + kFileWordLength;
    }
    // The rest after the last match; without "$FILE" this is the whole command, repeated unchanged
    // for each file.
    line.append(command, from, std::string::npos);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace run
