// Add-ons and teams: the loader's refusals, symbols of a real add-on, and a
// program that starts only on resume with exactly the given arguments and
// environment, its exit status coming back through wait_for_thread.
#include <Errors.h>
#include <Image.h>
#include <OS.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "kernelthreads.h"
#include "tempdir.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

TEST(AddOns, RefusedFilesGiveTheirReasons) {
  testsupport::TempDir dir;
  // The script exists, so its refusal in the table below must come from what it holds, not from a
  // missing file.
  ASSERT_TRUE(writeFile(dir.file("script"), "#!/bin/sh\n"));
  const struct {
    std::string path;
    status_t expected;
  } cases[] = {
      {"", B_BAD_VALUE},
      {"relative/answer.so", B_BAD_VALUE},
      {dir.file("missing.so"), B_ENTRY_NOT_FOUND},
      {dir.path(), B_NOT_AN_EXECUTABLE},
      {dir.file("script"), B_NOT_AN_EXECUTABLE},
      {NON_ELF_FILE, B_NOT_AN_EXECUTABLE},
  };
  for (const auto& c : cases) EXPECT_EQ(load_add_on(c.path.c_str()), c.expected) << c.path;
  // Null gets its own check because the table keeps its paths as std::string, which cannot hold a
  // null pointer.
  EXPECT_EQ(load_add_on(nullptr), B_BAD_VALUE);
}

TEST(AddOns, ExportedFunctionsAreFoundAndMissingOnesRefused) {
  const image_id image = load_add_on(TEST_ADDON);
  ASSERT_GT(image, 0);
  void* symbol = nullptr;
  ASSERT_EQ(get_image_symbol(image, "answer_addon_value", B_SYMBOL_TYPE_TEXT, &symbol), B_OK);
  // Calling through the address shows it is the add-on's own function: 42 + 1 gives 43.
  EXPECT_EQ(reinterpret_cast<int (*)(int)>(symbol)(1), 43);
  EXPECT_EQ(get_image_symbol(image, "process_refs", B_SYMBOL_TYPE_TEXT, &symbol), B_MISSING_SYMBOL);
  EXPECT_EQ(get_image_symbol(image, nullptr, B_SYMBOL_TYPE_TEXT, &symbol), B_BAD_VALUE);
  EXPECT_EQ(get_image_symbol(image + 1000, "answer_addon_value", B_SYMBOL_TYPE_ANY, &symbol),
            B_BAD_IMAGE_ID);
  EXPECT_EQ(get_image_symbol(0, "answer_addon_value", B_SYMBOL_TYPE_ANY, &symbol), B_BAD_IMAGE_ID);
  // A second load gives a new id for the same code.
  const image_id again = load_add_on(TEST_ADDON);
  // The first image is still loaded here, so the larger id is a new one and not the old one handed
  // out again.
  ASSERT_GT(again, image);
  void* second = nullptr;
  ASSERT_EQ(get_image_symbol(again, "answer_addon_value", B_SYMBOL_TYPE_ANY, &second), B_OK);
  EXPECT_EQ(second, symbol);
}

TEST(Teams, ProgramStartsOnResumeWithItsArgumentsAndEnvironment) {
  testsupport::TempDir dir;
  const std::string out = dir.file("out");
  // With -c, the shell takes the word after the script as $0, so "sh" fills that place, "a b'$c"
  // becomes $1 and the output path $2. The array has no closing null; the count of 6 passed to
  // load_image gives its length.
  const char* argv[] = {"/bin/sh",
                        "-c",
                        "printf '%s|%s|%s' \"$1\" \"$GREETING\" \"${HOME-unset}\" > \"$2\"; exit 7",
                        "sh",
                        "a b'$c",
                        out.c_str()};
  // No count goes with the environment, so a null ends it. HOME is left out on purpose: the script
  // prints "unset" only if nothing leaks in from the test's own environment.
  const char* envp[] = {"GREETING=hello \"there\" $x", nullptr};
  const thread_id thread = load_image(6, argv, envp);
  ASSERT_GT(thread, 0);
  struct stat info;
  // The shell creates this file by its redirection, so its absence shows that the script has not
  // run yet.
  EXPECT_NE(stat(out.c_str(), &info), 0) << "started before resume";
  ASSERT_EQ(resume_thread(thread), B_OK);
  status_t exitValue = -1;
  ASSERT_TRUE(testsupport::kernelThreadEnds(thread, 30, &exitValue));
  EXPECT_EQ(exitValue, 7);
  // Quotes, blanks and dollar signs must arrive untouched; the shell does not expand the results
  // of its own expansions again.
  EXPECT_EQ(readFile(out), "a b'$c|hello \"there\" $x|unset");
}

TEST(Teams, UnstartableProgramsAreRefusedBeforeAThreadExists) {
  testsupport::TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("plain"), "#!/bin/sh\n"));
  // An empty environment is an array holding just the null, unlike a null pointer, which is
  // refused below.
  const char* empty[] = {nullptr};
  const struct {
    std::string program;
    status_t expected;
  } cases[] = {
      {dir.file("missing"), B_ENTRY_NOT_FOUND},
      {dir.file("plain"), B_NOT_AN_EXECUTABLE},
      {dir.path(), B_NOT_AN_EXECUTABLE},
  };
  for (const auto& c : cases) {
    const char* argv[] = {c.program.c_str()};
    EXPECT_EQ(load_image(1, argv, empty), c.expected) << c.program;
  }
  // The argument array is sound, so each refusal below comes from the one value that is wrong in
  // its call.
  const char* argv[] = {"/bin/true"};
  EXPECT_EQ(load_image(0, argv, empty), B_BAD_VALUE);
  EXPECT_EQ(load_image(1, argv, nullptr), B_BAD_VALUE);
  EXPECT_EQ(load_image(1, nullptr, empty), B_BAD_VALUE);
}

TEST(Teams, ExitBySignalIsReportedAbove128) {
  // The shell replaces $$ with its own process id and so ends itself by SIGTERM.
  const char* argv[] = {"/bin/sh", "-c", "kill -TERM $$"};
  const char* envp[] = {nullptr};
  const thread_id thread = load_image(3, argv, envp);
  ASSERT_GT(thread, 0);
  ASSERT_EQ(resume_thread(thread), B_OK);
  status_t exitValue = 0;
  ASSERT_TRUE(testsupport::kernelThreadEnds(thread, 30, &exitValue));
  // SIGTERM is signal 15, so the status is 143, as shells report it too.
  EXPECT_EQ(exitValue, 128 + 15);
}

}  // namespace
