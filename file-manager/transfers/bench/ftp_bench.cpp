// The FTP client beside curl on the same pyftpdlib server on 127.0.0.1: a
// 200 MiB download and upload, and a 100,000-entry LIST fetched (and, for
// ours, made into rows as it arrives). Each pair reports a row of the summary table
// (see bench_rows.h).
#include "DirListItem.h"
#include "GetEntries.h"
#include "clsFTP.h"

#include "../tests/ftp_peers.h"
#include "bench_rows.h"
#include "peer.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

namespace {

using ftptest::PyFtpServer;
using testsupport::shellQuote;

// The unit of this size is the 1 MiB block that the constructor below writes over and over, so the
// loop ends on exactly 200 * 1,048,576 = 209,715,200 bytes. A size that is no multiple of the
// block would leave a longer file than the throughput figures count.
const int64_t kLargeSize = 200LL << 20;  // whole blocks of 1 MiB
const int kEntries = 100000;

// The served folder with "large.bin" and "many/" (100,000 empty files),
// and the server, made once for every benchmark.
struct Served {
  testsupport::TempDir served;
  testsupport::TempDir local;
  // Declared after the folders because members are destroyed in reverse order: the server goes
  // first, while the folder it was given still exists.
  std::unique_ptr<PyFtpServer> server;

  Served() {
    std::string block(1 << 20, '\0');
    // The fixed seed gives the same bytes on every run, so two runs transfer the same data.
    std::mt19937 random(1);
    for (char& c : block) c = (char)(random() & 0xff);
    const int fd = open(served.file("large.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int64_t done = 0; fd >= 0 && done < kLargeSize; done += (int64_t)block.size())
      if (write(fd, block.data(), block.size()) != (ssize_t)block.size()) break;
    if (fd >= 0) close(fd);
    const std::string many = served.file("many");
    mkdir(many.c_str(), 0755);
    for (int i = 0; i < kEntries; i++) {
      const int file =
          open((many + "/entry-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
      if (file >= 0) close(file);
    }
    // Made last, when the files it is to serve are already in place.
    server.reset(new PyFtpServer(served.path()));
  }
};

// Built on the first call and destroyed at exit. The transfer benchmarks reach it before their
// timed loops, so making 100,000 files is not measured; the two that only parse a listing never
// call it and need no server.
Served& World() {
  static Served world;
  return world;
}

// The table's name for a transfer of "large.bin" in the mode `passive`.
std::string TransferWork(const char* direction, int64_t passive) {
  return std::string("FTP ") + direction + " of 200 MiB, " + (passive != 0 ? "passive" : "active");
}

const char kListWork[] = "FTP LIST of 100,000 entries";

// Gives null unless the login went through to the end: a result such as 331, where the server
// still waits for a password, is not 0 and counts as a failure too. The caller owns the client.
std::unique_ptr<clsFTP> LoggedIn() {
  std::unique_ptr<clsFTP> client(
      new clsFTP("127.0.0.1", World().server->port(), nullptr, 0, 60000, nullptr, nullptr));
  if (client->Connect(PyFtpServer::kUser, PyFtpServer::kPassword, nullptr) != 0) client.reset();
  return client;
}

void Download(benchmark::State& state) {
  const bool passive = state.range(0) != 0;
  // One login serves all iterations and lies outside the timed loop, so each iteration measures
  // the commands of one transfer and its data connection.
  std::unique_ptr<clsFTP> client = LoggedIn();
  if (!client) return state.SkipWithError("no login");
  for (auto _ : state) {
    if (client->Download("large.bin", World().local.path().c_str(), "down.bin", true, passive) != 0)
      return state.SkipWithError("download failed");
  }
  client->Disconnect();
  // Three iterations count 3 * 209,715,200 = 629,145,600 bytes, from which the library works out
  // the rate.
  state.SetBytesProcessed(state.iterations() * kLargeSize);
  bench_rows::Ours(state, TransferWork("download", state.range(0)));
}
// Argument 0 is active mode and 1 passive. Real time is used because much of a transfer is spent
// waiting for the server, which processor time would leave out.
BENCHMARK(Download)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void DownloadCurl(benchmark::State& state) {
  // curl uses passive mode unless told otherwise; "-P -" asks for active mode with the address of
  // its own control connection. Each iteration is a new curl process, so its time holds the
  // start-up and the login as well.
  const std::string command = std::string("curl -s ") + (state.range(0) != 0 ? "" : "-P - ") +
                              "-o " + shellQuote(World().local.file("curl.bin")) + " " +
                              shellQuote(World().server->url("large.bin"));
  for (auto _ : state)
    if (testsupport::run(command) != 0) return state.SkipWithError("curl failed");
  state.SetBytesProcessed(state.iterations() * kLargeSize);
  bench_rows::Peer(state, TransferWork("download", state.range(0)), "curl");
}
BENCHMARK(DownloadCurl)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Upload(benchmark::State& state) {
  const bool passive = state.range(0) != 0;
  std::unique_ptr<clsFTP> client = LoggedIn();
  if (!client) return state.SkipWithError("no login");
  // The source is the served "large.bin" itself, sent back under another name. The copy lands in
  // the top folder, so the entry count of "many" stays as the list benchmarks expect.
  const std::string source = World().served.file("large.bin");
  for (auto _ : state) {
    if (client->Upload(source.c_str(), "up.bin", true, passive) != 0)
      return state.SkipWithError("upload failed");
  }
  client->Disconnect();
  state.SetBytesProcessed(state.iterations() * kLargeSize);
  bench_rows::Ours(state, TransferWork("upload", state.range(0)));
}
BENCHMARK(Upload)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void UploadCurl(benchmark::State& state) {
  const std::string command = std::string("curl -s ") + (state.range(0) != 0 ? "" : "-P - ") +
                              "-T " + shellQuote(World().served.file("large.bin")) + " " +
                              shellQuote(World().server->url("up-curl.bin"));
  for (auto _ : state)
    if (testsupport::run(command) != 0) return state.SkipWithError("curl failed");
  state.SetBytesProcessed(state.iterations() * kLargeSize);
  bench_rows::Peer(state, TransferWork("upload", state.range(0)), "curl");
}
BENCHMARK(UploadCurl)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rows are made while the listing arrives, so the time covers the transfer and the building
// together. The colours are only there because the rows need some.
void ListMany(benchmark::State& state) {
  std::unique_ptr<clsFTP> client = LoggedIn();
  if (!client) return state.SkipWithError("no login");
  const rgb_color color = {0, 0, 0, 255};
  size_t rows = 0;
  for (auto _ : state) {
    FtpListRows listing(color, color, color, color);
    // The last argument asks for active mode, which the curl side of this pair uses as well.
    if (client->List("many", &listing, false) != 0) return state.SkipWithError("list failed");
    rows = listing.TakeRows().size();
  }
  client->Disconnect();
  // Checked after the loop, on the last iteration's count: a listing that lost lines must not
  // enter the table as a fast one.
  if (rows != (size_t)kEntries) return state.SkipWithError("rows missing");
  bench_rows::Ours(state, kListWork);
}
BENCHMARK(ListMany)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fetch alone, to tell the transfer from the building of rows.
void ListManyFetch(benchmark::State& state) {
  std::unique_ptr<clsFTP> client = LoggedIn();
  if (!client) return state.SkipWithError("no login");
  for (auto _ : state) {
    std::string text;
    if (client->List("many", &text, false) != 0) return state.SkipWithError("list failed");
  }
  client->Disconnect();
}
// With no curl counterpart this one reports no row of the summary table; its time is read against
// that of ListMany.
BENCHMARK(ListManyFetch)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 100,000-line listing as pyftpdlib sends it.
std::string ManyListing() {
  std::string text;
  for (int i = 0; i < kEntries; i++)
    text += "-rw-r--r--   1 owner    group           0 Dec 13 08:00 entry-" + std::to_string(i) +
            "\r\n";
  return text;
}

// The columns alone, then the rows built from them.
void ParseMany(benchmark::State& state) {
  const std::string text = ManyListing();
  size_t rows = 0;
  for (auto _ : state) {
    FtpListFields fields;
    // Reset for each iteration, so the check after the loop compares a single pass with 100,000
    // and not the sum of all passes.
    rows = 0;
    for (size_t at = 0; at < text.size();) {
      // Every line of the text ends in LF, so the search always succeeds and `at` finally lands on
      // text.size(), which ends the loop. The line is passed without its LF but with its CR.
      const size_t lf = text.find('\n', at);
      rows += ParseListLine(text.data() + at, lf - at, &fields);
      at = lf + 1;
    }
  }
  if (rows != (size_t)kEntries) state.SkipWithError("rows missing");
}
// No fixed iteration count and no real time here: the work is all in this process, so the library
// may repeat it until the processor time is steady.
BENCHMARK(ParseMany)->Unit(benchmark::kMillisecond);

void RowsMany(benchmark::State& state) {
  const std::string text = ManyListing();
  const rgb_color color = {0, 0, 0, 255};
  // DoNotOptimize keeps the compiler from dropping rows that nobody reads.
  for (auto _ : state) benchmark::DoNotOptimize(GetEntries(text, color, color, color, color));
}
BENCHMARK(RowsMany)->Unit(benchmark::kMillisecond);

void ListManyCurl(benchmark::State& state) {
  // The slash at the end of the path makes curl ask for a listing rather than a file, and "-P -"
  // puts it in active mode as in ListMany.
  const std::string command =
      "curl -s -P - -o /dev/null " + shellQuote(World().server->url("many/"));
  for (auto _ : state)
    if (testsupport::run(command) != 0) return state.SkipWithError("curl failed");
  bench_rows::Peer(state, kListWork, "curl");
}
BENCHMARK(ListManyCurl)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
