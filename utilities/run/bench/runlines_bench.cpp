// The run tool's cost over the shell: building the lines for three files
// in a quoted folder and running them through the process table, against
// the shell run directly on the same lines.
#include "runline.h"

#include <ProcessTable.h>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const std::vector<std::string> kFiles = {"/tmp/it's here/a", "/tmp/it's here/b c",
                                         "/tmp/it's here/$(d)"};

void BM_BuildLines(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(run::RunLines("/tmp/it's here", "printf '%s\\n' $FILE", &kFiles));
}
BENCHMARK(BM_BuildLines);

// The tool: build the three lines and run each through the process table.
void BM_RunThroughTool(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& line : run::RunLines("/tmp", "true $FILE", &kFiles))
      platform::process_table()->RunShell("/bin/sh", line.c_str());
  }
}
BENCHMARK(BM_RunThroughTool)->Unit(benchmark::kMillisecond);

// The shell alone on the same three lines.
void BM_ShellDirect(benchmark::State& state) {
  const std::vector<std::string> lines = run::RunLines("/tmp", "true $FILE", &kFiles);
  for (auto _ : state) {
    for (const std::string& line : lines) {
      char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                      const_cast<char*>(line.c_str()), nullptr};
      pid_t pid;
      if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0) {
        int status;
        waitpid(pid, &status, 0);
      }
    }
  }
}
BENCHMARK(BM_ShellDirect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
