// The Terminal commands: the profile snippet, the Terminal's path and
// arguments, and the new team with FOLDER_PATH.
#include "Terminal.h"

#include <Alert.h>
#include <Entry.h>
#include <Errors.h>
#include <File.h>
#include <FindDirectory.h>
#include <Image.h>
#include <Mime.h>
#include <Path.h>
#include <PathMap.h>
#include <RegularFile.h>
#include <SafeSave.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DirView.h"

// Starts a terminal in a chosen folder by way of an environment variable. OpenTerminal gets the
// arguments from configure_argv and the folder from the list, and LaunchTerminal passes both to a
// new team with FOLDER_PATH added to a copy of this process's environment. The variable alone
// moves no shell: the lines that SetupTerminal puts into the profile read it, so the profile has
// to be set up before the shell starts. The two halves share nothing but that variable's name.
extern char** environ;

// A const at this level would be private to the file; the extern declaration in the header is what
// lets other files link to it.
const char kTerminalSignature[] = "application/x-vnd.be-shel";
// The six lines that move a shell into FOLDER_PATH (home when it is empty),
// inside a guard that leaves every shell we did not start where it is.
#define ZUBRANT_FOLDER_LINES                 \
  "if [ \"$FOLDER_PATH\" != \"\" ]; then \n" \
  "    cd \"$FOLDER_PATH\" \n"               \
  "    unset -v FOLDER_PATH \n"              \
  " else \n"                                 \
  "    cd \"$HOME\" \n"                      \
  " fi \n"
const char kProfileSnippet[] =
    "if [ \"${FOLDER_PATH+set}\" = set ]; then \n" ZUBRANT_FOLDER_LINES " fi \n";
const char kUnguardedProfileSnippet[] = ZUBRANT_FOLDER_LINES;
#undef ZUBRANT_FOLDER_LINES
const size_t kProfileLimit = 1 << 20;

namespace {

// Where the Terminal lies when its signature does not lead to it.
const char kTerminalPath[] = "/boot/beos/apps/Terminal";
const char kShell[] = "/bin/sh";
const char kLoginOption[] = "-l";
// Must name the same variable as the snippets; its "=" lets the folder be appended directly.
const char kFolderVariable[] = "FOLDER_PATH=";

// The suite's programs known by signature: the application file of each.
struct SuiteProgram {
  const char* signature;
  const char* path;
};
const SuiteProgram kSuitePrograms[] = {
    {kTerminalSignature, kTerminalPath},
};

void TerminalAlert(const char* text) {
  (new BAlert("Hey", text, "Damn!", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

}  // namespace

namespace {

// The length of a piece of `snippet` (its first line at least, not all of
// it) that ends `text` and starts one of its lines: what a write cut short
// by a full disk left behind. 0 when there is none.
size_t TrailingFragment(const std::string& text, const std::string& snippet) {
  // Counts the line feed, so it is at least 1 for both snippets, and the unsigned countdown below
  // stops before it could wrap. An empty text never enters the loop.
  const size_t firstLine = snippet.find('\n') + 1;
  // Longest first, so the whole leftover is found and not just a part of it. The full snippet is
  // left out, being no fragment.
  for (size_t length = std::min(snippet.size() - 1, text.size()); length >= firstLine; length--) {
    const size_t start = text.size() - length;
    // The piece has to begin a line; the same words behind other text on a line are not taken.
    if ((start == 0 || text[start - 1] == '\n') &&
        text.compare(start, length, snippet, 0, length) == 0)
      return length;
  }
  return 0;
}

}  // namespace

bool SetupTerminal() {
  BPath home;
  if (find_directory(B_USER_DIRECTORY, &home, false) != B_OK) return false;
  const std::string path = std::string(home.Path()) + "/.profile";
  std::string text;
  // One byte above the limit is asked for, so that the size check can tell a profile of exactly
  // 1048576 bytes from a longer one.
  const status_t status = read_regular_file(path.c_str(), kProfileLimit + 1, &text);
  // A missing profile is no failure: the text stays empty and the file is made with the snippet
  // alone.
  if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
    fprintf(stderr, "Zubrant: %s is no regular file that can be read (%s); it is left alone\n",
            path.c_str(), status_text(status));
    return false;
  }
  if (text.size() > kProfileLimit) {
    fprintf(stderr, "Zubrant: %s is larger than %zu bytes; it is left alone\n", path.c_str(),
            kProfileLimit);
    return false;
  }
  // Has to come before the search for the unguarded lines, which are contained in the guarded
  // snippet and would be found there and wrapped a second time.
  if (text.find(kProfileSnippet) != std::string::npos) return true;
  const size_t unguarded = text.find(kUnguardedProfileSnippet);
  if (unguarded != std::string::npos) {
    text.replace(unguarded, strlen(kUnguardedProfileSnippet), kProfileSnippet);
  } else {
    // If the text ends after the guard line and the first inner line, the guarded search matches
    // both and the unguarded one only the last. Taking the longer removes both.
    const size_t fragment = std::max(TrailingFragment(text, kProfileSnippet),
                                     TrailingFragment(text, kUnguardedProfileSnippet));
    text.resize(text.size() - fragment);
    // Without the line feed a last line such as "export A=1" would run into the snippet's first
    // line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += kProfileSnippet;
  }
  SafeSave save(path.c_str(), 0644, kSafeSaveThroughLink);
  save.Write(text.data(), text.size());
  // Commit's status alone decides the result; what Write returns is not looked at.
  const status_t saved = save.Commit();
  if (saved != B_OK)
    fprintf(stderr, "Zubrant: could not add the Terminal's lines to %s (%s)\n", path.c_str(),
            status_text(saved));
  return saved == B_OK;
}

// `*pathOut` is written only on success, so a caller may keep a default in it.
status_t get_app_from_sig(const char* signature, std::string* pathOut) {
  BMimeType type;
  if (signature == nullptr || type.SetTo(signature) != B_OK) return B_BAD_VALUE;
  const SuiteProgram* program = nullptr;
  for (const SuiteProgram& candidate : kSuitePrograms)
    if (type == candidate.signature) program = &candidate;
  if (program == nullptr) return B_ENTRY_NOT_FOUND;
  // BMimeType compares without regard to case, so "application/x-vnd.BE-SHEL" gets this far and is
  // refused here.
  if (strcmp(program->signature, signature) != 0) return B_BAD_VALUE;
  BEntry entry(program->path, false);
  BPath path;
  if (!entry.Exists()) return B_ENTRY_NOT_FOUND;
  if (entry.GetPath(&path) != B_OK) return B_BAD_VALUE;
  *pathOut = path.Path();
  return B_OK;
}

bool valid_file(const char* path) {
  BFile file(path, B_READ_ONLY);
  return file.InitCheck() == B_OK;
}

bool configure_argv(std::string argv[3]) {
  // The fixed path is the fallback; a path found by signature replaces it, and whichever remains
  // must open for reading. After a failure argv[0] is already changed.
  argv[0] = platform::map_path(kTerminalPath);
  std::string found;
  if (get_app_from_sig(kTerminalSignature, &found) == B_OK) argv[0] = found;
  if (!valid_file(argv[0].c_str())) {
    TerminalAlert("Couldn't locate the terminal");
    return false;
  }
  argv[1] = kShell;
  argv[2] = kLoginOption;
  return true;
}

std::vector<std::string> my_putenv(const char* const* environment, const char* entry) {
  const char* equals = strchr(entry, '=');
  // The "=" is part of the compared length, 12 for "FOLDER_PATH=/tmp", so a variable such as
  // FOLDER_PATH_OLD is kept.
  const size_t nameLength = equals != nullptr ? equals - entry + 1 : strlen(entry);
  std::vector<std::string> result;
  for (const char* const* at = environment; at != nullptr && *at != nullptr; at++)
    if (strncmp(*at, entry, nameLength) != 0) result.push_back(*at);
  result.push_back(entry);
  return result;
}

int32 LaunchTerminal(int argc, const char** argv, const char* folder) {
  const std::string variable = std::string(kFolderVariable) + folder;
  const std::vector<std::string> environment = my_putenv(environ, variable.c_str());
  std::vector<const char*> envp;
  envp.reserve(environment.size() + 1);
  // These pointers lead into the strings of `environment`, which must stay alive and unchanged
  // until load_image has returned.
  for (const std::string& entry : environment) envp.push_back(entry.c_str());
  envp.push_back(nullptr);
  const thread_id thread = load_image(argc, argv, envp.data());
  if (thread <= 0) {
    TerminalAlert("Couldn't launch the terminal");
    return -1;
  }
  // load_image hands the new team's main thread back suspended; without this call the Terminal
  // would never run.
  resume_thread(thread);
  return 1;
}

void OpenTerminal(DirView* list, bool atItem) {
  if (list == nullptr) return;
  std::string argv[3];
  // The alert has already been shown by configure_argv, so there is nothing more to report.
  if (!configure_argv(argv)) return;
  std::string folder = list->path;
  if (atItem) list->GetItemPath(&folder);
  const char* arguments[] = {argv[0].c_str(), argv[1].c_str(), argv[2].c_str()};
  LaunchTerminal(3, arguments, folder.c_str());
}
