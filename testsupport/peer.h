// Running the outside programs that judge our output: ImageMagick, netpbm,
// libtiff tools and the like.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// True when the program can be run (an absolute path, or found on PATH).
bool haveTool(const std::string& program);

// ImageMagick's convert. The real one, not a wrapper that may stand earlier
// on PATH.
std::string imageMagick();

// The Python that runs our tools and peer scripts, ready for a shell
// command: the system's /usr/bin/python3, where the peers' packages are
// installed, not a version manager's shim that may stand earlier on PATH
// (which lacks them and costs a second or more to start on a busy machine).
std::string python3();

// Converts `from` into `to` with imageMagick() on one thread (so results do
// not depend on the machine's cores), `options` standing between them;
// returns the exit status.
int magickConvert(const std::string& from, const std::string& to, const std::string& options = "");

// One conversion of magickConvertAll: the inputs (several make one file of
// several frames), the options applied to them, and the file written
// (with a coder prefix when wanted, as in "BMP3:name.bmp").
struct MagickJob {
  std::vector<std::string> from;
  std::string options;
  std::string to;
};

// Runs every job in one imageMagick() process on one thread, each job's
// options ending with it, and writes what each job's options and coder
// make, as a separate magickConvert of the job would. A process costs far
// more than a small picture, so tests with many files convert them at
// once. Making a palette (-type Palette, a GIF) costs ImageMagick a second
// or more each time it quantizes, which it does not for a picture read
// with a palette of few enough colours: tests give it a picture of few
// colours as a palette PNG (palettePng). A job may also write "mpr:name",
// kept for the later jobs to read. Returns the exit status.
int magickConvertAll(const std::vector<MagickJob>& jobs);

// Writes the PNM picture `from` as a PNG with a palette (netpbm's
// pnmtopng does, for at most 256 colours) at `to`; true when it did.
bool palettePng(const std::string& from, const std::string& to);

// Runs a shell command; returns its exit status (-1 when it could not run).
int run(const std::string& command);

// Runs a shell command and returns what it printed on standard output.
// status receives the exit status when given.
std::string runOutput(const std::string& command, int* status = nullptr);

// Quotes a text for the shell.
std::string shellQuote(const std::string& text);

}  // namespace testsupport

// Fails the current test with what to install when a peer program is missing.
#define REQUIRE_TOOL(program, package)                                                \
  do {                                                                                \
    if (!::testsupport::haveTool(program)) {                                          \
      FAIL() << (program) << " is missing: install the Debian package " << (package); \
    }                                                                                 \
  } while (0)
