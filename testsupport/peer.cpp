// Running outside programs from tests: finding them, running shell commands, quoting.
#include "peer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

bool haveTool(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  return run("command -v " + shellQuote(program) + " >/dev/null 2>&1") == 0;
}

std::string imageMagick() {
  for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "/usr/bin/convert";
}

std::string python3() {
  const char* system = "/usr/bin/python3";
  return access(system, X_OK) == 0 ? system : "python3";
}

int magickConvert(const std::string& from, const std::string& to, const std::string& options) {
  return run("MAGICK_THREAD_LIMIT=1 " + shellQuote(imageMagick()) + " " + shellQuote(from) + " " +
             options + (options.empty() ? "" : " ") + shellQuote(to));
}

int magickConvertAll(const std::vector<MagickJob>& jobs) {
  if (jobs.empty()) return 0;
  // Parentheses that keep their settings to themselves make each job alone;
  // the pictures stay in the list, which is written to nowhere at the end.
  std::string command =
      "MAGICK_THREAD_LIMIT=1 " + shellQuote(imageMagick()) + " -respect-parentheses";
  for (const MagickJob& job : jobs) {
    command += " '('";
    for (const std::string& from : job.from) command += " " + shellQuote(from);
    if (!job.options.empty()) command += " " + job.options;
    command += " -write " + shellQuote(job.to) + " ')'";
  }
  return run(command + " null:");
}

bool palettePng(const std::string& from, const std::string& to) {
  if (run("pnmtopng " + shellQuote(from) + " > " + shellQuote(to) + " 2>/dev/null") != 0)
    return false;
  // The colour type, after the signature and the header's length, name,
  // size and depth: 3 for a palette.
  FILE* file = fopen(to.c_str(), "rb");
  if (file == nullptr) return false;
  const bool palette = fseek(file, 25, SEEK_SET) == 0 && fgetc(file) == 3;
  fclose(file);
  return palette;
}

int run(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string runOutput(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int raw = pclose(pipe);
  if (status) *status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace testsupport
